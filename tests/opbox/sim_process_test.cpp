// The real opbox-sim process: ready line, alias file, control channel, a raw
// loopback TCP client, a clean stop by SIGTERM, and the box on the manual clock.
#include "protocol/commands.h"
#include "protocol/frame_codec.h"
#include "protocol/payload.h"
#include "tests/support/sim_process.h"
#include "wegrix/include/wegrix.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using opbox::testing::SimProcess;

using Clock = std::chrono::steady_clock;
// Wall-clock budget for each wait on the client socket. until gives up after this long, so a
// silent simulator fails the test instead of hanging it.
constexpr auto kPatience = std::chrono::seconds(5);

// Returns the milliseconds from now to the deadline, clamped at zero so poll never gets a negative
// timeout. A deadline already 300 ms past gives 0, and poll then returns at once.
int msLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Raw TCP client for the simulator's loopback port. It encodes frames going out and feeds received
// bytes to a FrameParser, which keeps partial frames between reads.
class Client {
public:
    explicit Client(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed connect does not throw; callers check connected() before relying on the socket.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Client() { ::close(fd_); }
    bool connected() const { return connected_; }
    void send(const wire::Frame& f) {
        const auto bytes = wire::encodeFrame(f);
        // The encoded frame goes out in a single write, and a short write fails the test rather
        // than being retried.
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Reads frames until one satisfies `want`.
    std::optional<wire::Frame> until(const std::function<bool(const wire::Frame&)>& want) {
        const auto deadline = Clock::now() + kPatience;
        for (;;) {
            // Frames already parsed by earlier reads are checked before reading again, so a frame
            // that came in the same read as an earlier match is still found. Frames that do not
            // match are dropped.
            while (auto m = parser_.next()) {
                // Parser results that are not a Frame are skipped.
                if (auto* f = std::get_if<wire::Frame>(&*m); f && want(*f))
                    return *f;
            }
            pollfd p{fd_, POLLIN, 0};
            // A timeout or a poll error ends the wait with nullopt. The remaining time is
            // recomputed each round, so one call stays within kPatience in total.
            if (::poll(&p, 1, msLeft(deadline)) <= 0)
                return std::nullopt;
            std::uint8_t buf[4096];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            // A read of zero means the simulator closed the connection.
            if (n <= 0)
                return std::nullopt;
            parser_.push(std::span(buf, std::size_t(n)));
        }
    }
    // Parser counters, used below to count frames that arrived with a bad CRC.
    const wire::ParserStats& stats() const { return parser_.stats(); }

private:
    int fd_ = -1;
    bool connected_ = false;
    wire::FrameParser parser_;
};

// Payload holding the password text that Connect, Lock and the unit change below all send.
std::vector<std::uint8_t> password() {
    return wire::PayloadWriter().text("480913").take();
}

std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int portOf(const std::string& ready) {
    return std::stoi(ready.substr(ready.rfind(':') + 1));
}

// Command bytes of streamed weight reports and event reports, compared against Frame::cmd.
constexpr std::uint8_t kWeight = static_cast<std::uint8_t>(wire::Report::Weight);
constexpr std::uint8_t kEvent = static_cast<std::uint8_t>(wire::Report::Event);

// A weight report's gross weight and status bits.
struct WeightSeen {
    double gross = 0;
    std::uint16_t status = 0;
};

// Decodes only weight reports. It skips two f64 fields, reads gross, skips three u8 and four i32
// fields, then reads the status word. A short payload gives 0 through value_or, so stableAt then
// returns false instead of failing.
std::optional<WeightSeen> weightOf(const wire::Frame& f) {
    if (f.cmd != kWeight)
        return std::nullopt;
    wire::PayloadReader r(f.payload);
    r.f64();
    r.f64();
    WeightSeen w;
    w.gross = r.f64().value_or(0);
    for (int i = 0; i < 3; ++i)
        r.u8();
    for (int i = 0; i < 4; ++i)
        r.i32();
    w.status = r.u16().value_or(0);
    return w;
}

bool stableAt(const wire::Frame& f, double kilograms) {
    const auto w = weightOf(f);
    // Needs gross to equal the given kilograms exactly and the stable bit to be set.
    return w && w->gross == kilograms && (w->status & WG_STATUS_STABLE);
}

} // namespace

TEST(SimProcess, ServesALoopbackClientUnderControlAndStopsCleanly) {
    // The pid in the name keeps concurrent runs of this test from sharing alias files.
    const auto aliasDir =
        std::filesystem::temp_directory_path() / ("opbox-sim-test-" + std::to_string(::getpid()));
    ::setenv("WEGRIX_ALIAS_DIR", aliasDir.c_str(), 1);
    // Port 0 lets the system choose a free port, which the ready line then reports.
    SimProcess sim({"--tcp", "127.0.0.1:0", "--alias", "COM7", "--seed", "3"});

    const std::string ready = sim.readyLine();
    const std::string prefix = "listening 127.0.0.1:";
    ASSERT_TRUE(ready.starts_with(prefix)) << ready;
    const std::string portText = ready.substr(prefix.size());
    ASSERT_FALSE(portText.empty());
    // Only digits may follow the prefix, so nothing trails the port number on the ready line.
    ASSERT_EQ(portText.find_first_not_of("0123456789"), std::string::npos) << ready;
    const int port = std::stoi(portText);
    ASSERT_GT(port, 0);
    EXPECT_EQ(sim.readLine(), "alias COM7 " + (aliasDir / "COM7").string());
    std::string aliasTarget;
    // The alias file's first line holds the TCP address the alias points to.
    std::getline(std::ifstream(aliasDir / "COM7"), aliasTarget);
    EXPECT_EQ(aliasTarget, "127.0.0.1:" + std::to_string(port));

    Client host(port);
    ASSERT_TRUE(host.connected());
    // A weight report with seq 0 arrives without any request, as soon as the client connects.
    ASSERT_TRUE(host.until([](auto& f) { return f.cmd == kWeight && f.seq == 0; }))
        << "the stream starts on connection";

    // The load is given in grams: 10000 later reads as a stable 10 kg gross.
    EXPECT_EQ(sim.command("load 10000"), "ok load 10000");
    ASSERT_TRUE(host.until([](const wire::Frame& f) { return stableAt(f, 10.0); }))
        << "a stable 10 kg report";

    const auto j = sim.state();
    EXPECT_DOUBLE_EQ(j["reading"]["gross"].get<double>(), 10.0);
    EXPECT_EQ(j["link"]["attached"], true);
    // Without --clock manual, advance and settle are refused with an error reply.
    EXPECT_EQ(sim.command("advance 10"), "error advance needs --clock manual");
    EXPECT_EQ(sim.command("settle"), "error settle needs --clock manual");

    host.send({1, 0x01, password()});
    // After Connect, two frames carry seq 1: first an event (cmd 0xE6), then the reply 0x81 with
    // status 0. The second until resumes from where the parser stopped after the first.
    const auto event = host.until([](auto& f) { return f.seq == 1; });
    ASSERT_TRUE(event);
    EXPECT_EQ(event->cmd, 0xE6);
    const auto connected = host.until([](auto& f) { return f.seq == 1; });
    ASSERT_TRUE(connected);
    EXPECT_EQ(*connected, (wire::Frame{1, 0x81, {0x00}}));

    // The fault corrupts the CRC of one outgoing frame, and the first Lock reply is the one hit.
    EXPECT_EQ(sim.command("fault badcrc 1"), "ok fault badcrc 1");
    host.send({2, 0x13, password()}); // Lock
    host.send({3, 0x13, password()});
    // The parser drops the damaged reply, so the first 0x93 seen answers seq 3.
    const auto next = host.until([](auto& f) { return f.cmd == 0x93; });
    ASSERT_TRUE(next);
    EXPECT_EQ(next->seq, 3) << "the answer to 2 arrived damaged";
    EXPECT_EQ(host.stats().crcErrors, 1u);

    // Exit status 0 is expected, and the alias file must be gone afterwards.
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(aliasDir / "COM7")) << "alias removed on SIGTERM";
    std::filesystem::remove_all(aliasDir);
}

TEST(SimProcess, RefusesAPortItWouldNotListenOnExactly) {
    for (const char* address :
         {"127.0.0.1:99999", "127.0.0.1:", "127.0.0.1:65536", "127.0.0.1:-1", "127.0.0.1:80x"}) {
        // Each port that is out of range, empty, negative or not purely numeric makes startup fail
        // with status 1.
        EXPECT_EQ(SimProcess::refusedStart({"--tcp", address}), 1) << address;
    }
    // An unpaced line is what lets a request be answered without an advance.
    EXPECT_EQ(
        SimProcess::refusedStart({"--tcp", "127.0.0.1:0", "--clock", "manual", "--baud", "115200"}),
        2);
    // An unknown clock name is refused with its own status, 105.
    EXPECT_EQ(SimProcess::refusedStart({"--tcp", "127.0.0.1:0", "--clock", "sundial"}), 105);
}

TEST(SimProcess, StateFileIsWrittenOnlyOnChangeAndAFailedWriteRefusesTheChange) {
    namespace fs = std::filesystem;
    const auto dir = fs::temp_directory_path() / ("opbox-sim-state-" + std::to_string(::getpid()));
    const auto log =
        fs::temp_directory_path() / ("opbox-sim-stderr-" + std::to_string(::getpid()) + ".log");
    fs::create_directories(dir);
    const auto state = dir / "box.json";
    const std::string original = R"({"wind_level":2,"bay":"4"})";
    // The state file starts with fields the simulator must leave byte-for-byte untouched when
    // nothing changes.
    std::ofstream(state) << original;
    {
        SimProcess sim({"--tcp", "127.0.0.1:0", "--state", state.string()});
        EXPECT_EQ(sim.command("quit"), "ok quit");
        EXPECT_EQ(sim.stop(), 0);
        EXPECT_EQ(fileText(state), original) << "nothing changed, nothing written";
    }
    // This run's stderr goes to the log file so refusals can be counted afterwards.
    SimProcess sim({"--tcp", "127.0.0.1:0", "--state", state.string()}, log.string());
    Client host(portOf(sim.readyLine()));
    ASSERT_TRUE(host.connected());
    // Removing the directory makes every later state write fail.
    fs::remove_all(dir); // the box's EEPROM fails
    // The payload is unit code 6 followed by the password.
    const auto setUnit = wire::PayloadWriter().i32(6).text("480913").take();
    // The same change is sent twice. Each attempt is refused with status 3, and the stored unit
    // stays 0.
    for (std::uint8_t seq : {1, 2}) {
        host.send({seq, 0x0B, setUnit});
        const auto answer = host.until([&](auto& f) { return f.seq == seq; });
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, (wire::Frame{seq, 0x8B, {0x03}})) << "refused: the box cannot keep it";
    }
    const auto reply = sim.command("state");
    ASSERT_TRUE(reply.starts_with("ok {"));
    // Skips the "ok " prefix so the rest parses as JSON.
    const auto j = nlohmann::json::parse(reply.substr(3));
    EXPECT_EQ(j["nonvolatile"]["main_unit"], 0) << "the old value stays";
    EXPECT_EQ(j["nonvolatile"]["wind_level"], 2);
    EXPECT_EQ(reply.find("480913"), std::string::npos) << "the password is never shown";
    EXPECT_EQ(sim.command("quit"), "ok quit");
    // Exit status 1 reports that a change could not be saved.
    EXPECT_EQ(sim.stop(), 1) << "changes were lost";
    const std::string errors = fileText(log);
    // Counts occurrences of "refused" in stderr. Exactly one is expected, although two requests
    // were refused.
    std::size_t refusals = 0;
    for (auto at = errors.find("refused"); at != std::string::npos;
         at = errors.find("refused", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 1u) << errors;
    fs::remove(log);
}

TEST(SimProcess, OnTheManualClockTheBoxMovesOnlyWhenToldAndAnswersAtOnce) {
    // On the manual clock, box time moves only through advance and settle.
    SimProcess sim({"--tcp", "127.0.0.1:0", "--clock", "manual", "--seed", "3"});
    ASSERT_TRUE(sim.manualClock());
    Client host(portOf(sim.readyLine()));
    ASSERT_TRUE(host.connected());

    // A request is answered without the box's time moving.
    host.send({1, 0x01, password()});
    // Counts streamed weight reports (seq 0) as the until callbacks below see them.
    int streamed = 0;
    const auto countStream = [&](const wire::Frame& f) {
        streamed += f.cmd == kWeight && f.seq == 0;
    };
    // While waiting for the Connect reply, the callback also counts any stream frames it passes.
    const auto connected = host.until([&](const wire::Frame& f) {
        countStream(f);
        return f.cmd == 0x81;
    });
    ASSERT_TRUE(connected);
    EXPECT_EQ(*connected, (wire::Frame{1, 0x81, {0x00}}));
    EXPECT_EQ(streamed, 0) << "no report is due before the clock moves";
    EXPECT_EQ(sim.stateNumber("box.uptime_ms"), 0);

    // Ten reports a second of box time, each at its own moment.
    EXPECT_EQ(sim.command("advance 1000"), "ok advance 1000 time 1000");
    // advance(0) reports the current box time without moving it.
    EXPECT_EQ(sim.advance(0), 1000);
    EXPECT_EQ(sim.stateNumber("box.uptime_ms"), 1000);
    ASSERT_TRUE(host.until([&](const wire::Frame& f) {
        countStream(f);
        return streamed == 10;
    }));
    // link.reports counts every report sent: ten weight reports plus Connect's event.
    EXPECT_EQ(sim.stateNumber("link.reports"), 10 + 1) << "ten streamed, and Connect's event";

    // Settling takes box time, at least one stability window; the host has a
    // report of the stable reading when the reply comes.
    const auto settled = sim.settleAt(10000);
    EXPECT_NEAR(settled.grossGrams, 10000, 1);
    // Settling took at least 1300 ms of box time but less than 4000 ms.
    EXPECT_GE(settled.timeMs, 1300);
    EXPECT_LT(settled.timeMs, 4000);
    EXPECT_TRUE(host.until([](const wire::Frame& f) { return stableAt(f, 10.0); }));
    // Box uptime equals the time settle reported, so settling moved the clock no further than
    // that.
    EXPECT_EQ(sim.stateNumber("box.uptime_ms"), static_cast<long long>(settled.timeMs));

    // The bootloader's idle time-out runs on the box's clock too.
    host.send({2, 0x30, {}}); // BootEnter
    const auto entered = host.until([](const wire::Frame& f) { return f.cmd == 0xB0; });
    ASSERT_TRUE(entered);
    ASSERT_EQ(entered->payload.at(0), 0) << "BootEnter taken";
    sim.advance(5000);
    EXPECT_EQ(sim.stateNumber("box.bootloader.active"), 1) << "5 s without a word is not yet idle";
    // One more millisecond ends it, so the idle time-out lies between 5000 and 5001 ms of box
    // time.
    sim.advance(1);
    EXPECT_EQ(sim.stateNumber("box.bootloader.active"), 0);
    EXPECT_TRUE(host.until([](const wire::Frame& f) { return f.cmd == kEvent && f.seq == 0; }))
        << "the abandoned download restarts the box";

    // A platform that never comes to rest is given up after a minute of box time.
    EXPECT_EQ(sim.command("noise 2000"), "ok noise 2000");
    const std::string never = sim.command("settle");
    EXPECT_TRUE(never.starts_with("error not stable within 60000 ms (time ")) << never;
    // A negative step is refused, and the reply quotes the allowed range and the rejected text.
    EXPECT_EQ(sim.command("advance -1"),
              "error advance takes whole milliseconds 0..86400000, got '-1'");
    EXPECT_EQ(sim.stop(), 0);
}
