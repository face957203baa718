/*
 * Tests the in-memory, TCP and serial transports against one read, write and close contract.
 * checkBothWays holds the checks any pair of connected ends must pass. Listener stands in for a
 * device server on a loopback port, and Pty supplies a pseudo-terminal whose master the test holds
 * while openSerial opens the slave. Reads go through readSome, which collects bytes until it has
 * enough or the link reports something other than Data. The serial tests also cover raw mode at
 * several rates, hang-up, reopening, restoring the terminal settings, and the reasons given for
 * refusal.
 */
#include "memory_transport.h"
#include "serial_transport.h"
#include "tcp_transport.h"

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace wegrix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> bytesOf(std::string_view s) {
    return {s.begin(), s.end()};
}

// Reads until `count` bytes came or the link says no more.
std::string readSome(Transport& t, std::size_t count) {
    std::string out;
    std::uint8_t buffer[256];
    while (out.size() < count) {
        // Each read waits up to 2 s, and a Timeout or Closed result ends the loop, so a missing
        // byte shows up as a short string instead of a hung test.
        const auto got = t.read(buffer, 2s);
        if (got.status != ReadStatus::Data)
            break;
        out.append(reinterpret_cast<const char*>(buffer), got.size);
    }
    return out;
}

// The checks every transport must pass, given its two ends.
void checkBothWays(Transport& a, Transport& b) {
    // ASSERT in a void helper only returns from the helper; the calling test continues.
    ASSERT_TRUE(a.write(bytesOf("ping"), 1s));
    EXPECT_EQ(readSome(b, 4), "ping");
    ASSERT_TRUE(b.write(bytesOf("pong!"), 1s));
    EXPECT_EQ(readSome(a, 5), "pong!");

    std::uint8_t buffer[16];
    const auto began = Clock::now();
    EXPECT_EQ(a.read(buffer, 50ms).status, ReadStatus::Timeout);
    // The lower bound shows the read actually waited about its 50 ms limit instead of returning at
    // once.
    EXPECT_GE(Clock::now() - began, 45ms);

    // close() wakes a reader blocked without a time limit.
    std::thread reader([&] { EXPECT_EQ(a.read(buffer, -1ms).status, ReadStatus::Closed); });
    a.close();
    reader.join();
    // After close, write reports failure rather than sending.
    EXPECT_FALSE(a.write(bytesOf("x"), 100ms));
}

TEST(MemoryTransport, CarriesBytesBothWaysAndCloses) {
    auto [a, b] = makeMemoryPair();
    checkBothWays(*a, *b);
}

// Bytes written before close must still be readable at the other end; only after them does read
// report Closed.
TEST(MemoryTransport, TheOtherEndReadsWhatWasSentThenClosed) {
    auto [a, b] = makeMemoryPair();
    ASSERT_TRUE(a->write(bytesOf("last"), 1s));
    a->close();
    EXPECT_EQ(readSome(*b, 4), "last");
    std::uint8_t buffer[4];
    EXPECT_EQ(b->read(buffer, 1s).status, ReadStatus::Closed);
}

// Binds with port 0, since addr is value-initialized, so the kernel picks a free loopback port;
// getsockname reads the chosen port back. The backlog is 1 because each test connects once.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 1);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~Listener() { ::close(fd_); }
    std::uint16_t port() const { return port_; }
    // Returns the connected peer socket, or -1 on failure.
    int accept() { return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); }

private:
    int fd_;
    std::uint16_t port_ = 0;
};

TEST(TcpTransport, ConnectsToHostAndPort) {
    Listener listener;
    auto link = openTcp(TcpPort{"127.0.0.1", listener.port()}, 1s);
    ASSERT_TRUE(link) << link.reason();
    EXPECT_EQ((*link)->name(), "127.0.0.1:" + std::to_string(listener.port()));
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);

    ASSERT_TRUE((*link)->write(bytesOf("abc"), 1s));
    char got[3];
    ASSERT_EQ(::read(peer, got, 3), 3);
    EXPECT_EQ(std::string(got, 3), "abc");
    ASSERT_EQ(::write(peer, "xyz", 3), 3);
    EXPECT_EQ(readSome(**link, 3), "xyz");

    ::close(peer); // the device server goes away
    std::uint8_t buffer[4];
    // The peer closing its socket must reach the transport as Closed within 2 s, not as a Timeout.
    EXPECT_EQ((*link)->read(buffer, 2s).status, ReadStatus::Closed);
}

TEST(TcpTransport, FailsClearlyWhenNobodyListens) {
    std::uint16_t port;
    {
        Listener gone;
        port = gone.port();
    }
    // The port belonged to a listener that was just destroyed, so nothing is listening there and
    // the connection is refused.
    const auto link = openTcp(TcpPort{"127.0.0.1", port}, 1s);
    ASSERT_FALSE(link);
    EXPECT_NE(link.reason().find("cannot connect to 127.0.0.1:"), std::string::npos)
        << link.reason();
    // The .invalid domain never resolves, so this exercises the name lookup failure path.
    EXPECT_FALSE(openTcp(TcpPort{"no-such-host.invalid", 1}, 1s));
}

// A pseudo-terminal: the test holds the master, the transport opens the slave.
class Pty {
public:
    // posix_openpt, grantpt and unlockpt must run in this order before the slave can be opened;
    // ptsname gives the slave's path.
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ::grantpt(master_);
        ::unlockpt(master_);
        slave_ = ::ptsname(master_);
    }
    ~Pty() { closeMaster(); }
    int master() const { return master_; }
    const std::string& slave() const { return slave_; }
    void closeMaster() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    std::string slave_;
};

// The test parameter is the baud rate passed to openSerial.
class SerialRate : public ::testing::TestWithParam<int> {};

TEST_P(SerialRate, OpensAPseudoTerminalInRawMode) {
    Pty pty;
    auto link = openSerial(pty.slave(), GetParam());
    ASSERT_TRUE(link) << link.reason();
    // Raw mode: CR, LF and 0xFF pass untouched, nothing is echoed.
    const std::string raw("\r\n\xFF\x03\x11", 5);
    ASSERT_TRUE((*link)->write(bytesOf(raw), 1s));
    char got[8];
    // One read on the master is expected to return all 5 bytes; the buffer is larger so no extra
    // bytes could slip by unseen.
    ASSERT_EQ(::read(pty.master(), got, sizeof got), 5);
    EXPECT_EQ(std::string(got, 5), raw);
    ASSERT_EQ(::write(pty.master(), raw.data(), raw.size()), 5);
    EXPECT_EQ(readSome(**link, 5), raw);
}

// 56700 has no B-constant and takes the termios2 way.
INSTANTIATE_TEST_SUITE_P(Rates, SerialRate, ::testing::Values(9600, 115200, 56700));

TEST(SerialTransport, SeesTheOtherEndHangUp) {
    Pty pty;
    auto link = openSerial(pty.slave(), 9600);
    ASSERT_TRUE(link) << link.reason();
    // Closing the master is a hang-up for the slave, which the link must report as Closed.
    pty.closeMaster();
    std::uint8_t buffer[4];
    EXPECT_EQ((*link)->read(buffer, 2s).status, ReadStatus::Closed);
}

TEST(SerialTransport, CanBeOpenedAgainAfterClose) {
    Pty pty;
    for (int i = 0; i < 2; ++i) {
        // Each link is destroyed at the end of its loop pass, so the second open sees the port
        // after a full close.
        auto link = openSerial(pty.slave(), 19200);
        ASSERT_TRUE(link) << "round " << i << ": " << link.reason();
    }
}

// The port may be a terminal that something else uses afterwards: the raw mode
// the link needs must not outlive it.
TEST(SerialTransport, PutsTheTerminalSettingsBackOnClose) {
    Pty pty;
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.master(), &before), 0); // the slave's settings
    ASSERT_NE(before.c_lflag & ICANON, 0u) << "a fresh pty starts in canonical mode";
    {
        auto link = openSerial(pty.slave(), 57600);
        ASSERT_TRUE(link) << link.reason();
        termios raw{};
        ASSERT_EQ(::tcgetattr(pty.master(), &raw), 0);
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
    }
    // The link's scope has ended, so these settings are read after its destructor ran.
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.master(), &after), 0);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
    EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
}

TEST(SerialTransport, RefusesWhatIsNoSerialDevice) {
    // Each tuple is a path, a rate and a piece of the expected reason: /dev/null opens but is no
    // terminal, a missing path is named in the reason, and rate 0 is refused.
    for (const auto& [path, baud, reason] :
         {std::tuple{"/dev/null", 9600, "not a serial device"},
          std::tuple{"/dev/no-such-port", 9600, "no such device: /dev/no-such-port is not there"},
          std::tuple{"/dev/null", 0, "is not a rate"}}) {
        const auto link = openSerial(path, baud);
        ASSERT_FALSE(link) << path;
        EXPECT_NE(link.reason().find(reason), std::string::npos) << link.reason();
    }
}

} // namespace
} // namespace wegrix
