// The link functions of libwegrix.so against a real opbox-sim.
#include "api_fixture.h"
#include "temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/stat.h>

namespace wegrix::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// No simulator is needed: without an open link, both __Close and a box command fail with
// PORT_NOT_OPEN.
TEST_F(ApiTest, CloseWithNothingOpenFails) {
    EXPECT_FALSE(__Close());
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_PORT_NOT_OPEN);
    EXPECT_FALSE(__Zero(kPassword));
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_PORT_NOT_OPEN);
}

TEST_F(ApiTest, OpenFailsClearlyForAPortThatIsNotThere) {
    // A missing device, loopback TCP port 1, an empty name and a malformed COM name all fail the
    // same way and leave the link closed.
    for (const char* port : {"/dev/no-such-port", "127.0.0.1:1", "", "COM3x:1"}) {
        EXPECT_FALSE(__Open(port, 9600)) << port;
        EXPECT_EQ(__WegrixLastResult(), WG_RESULT_PORT_OPEN_FAILED) << port;
        EXPECT_EQ(__WegrixLinkState(), WG_LINK_CLOSED) << port;
    }
    EXPECT_FALSE(__Close());
}

TEST_F(ApiTest, AFailedOpenSaysWhyAndTheNextCallForgetsIt) {
    EXPECT_FALSE(__Open("/dev/no-such-port", 9600));
    EXPECT_STREQ(__WegrixLastReason(),
                 "no such device: /dev/no-such-port is not there (is the adapter plugged in?)");
    // Reading it changes neither the reason nor the result.
    EXPECT_STREQ(__WegrixLastReason(),
                 "no such device: /dev/no-such-port is not there (is the adapter plugged in?)");
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_PORT_OPEN_FAILED);
    // The failing __Close is the next call, and it resets the reason to empty.
    EXPECT_FALSE(__Close());
    EXPECT_STREQ(__WegrixLastReason(), "");
}

// Stream reports arrive on a thread other than the test's. After __Close, a second close fails and
// box calls report PORT_NOT_OPEN.
TEST_F(ApiTest, OpenStartsTheStreamAndCloseEndsIt) {
    EXPECT_EQ(__WegrixLinkState(), WG_LINK_CLOSED);
    openSim();
    EXPECT_EQ(__WegrixLinkState(), WG_LINK_UP);
    // The box streams as soon as a host is on the line, on the library's thread.
    ASSERT_TRUE(Reports::log().waitFor(ReportKind::Weight, 3));
    EXPECT_NE(Reports::log().of(ReportKind::Weight)[0].thread, std::this_thread::get_id());
    EXPECT_TRUE(__Close());
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_OK);
    EXPECT_EQ(__WegrixLinkState(), WG_LINK_CLOSED);
    EXPECT_FALSE(__Close());
    EXPECT_FALSE(__Weight(kPassword));
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_PORT_NOT_OPEN);
}

// Opening without closing moves the link: the simulator started first sees no request and the
// second sees exactly one.
TEST_F(ApiTest, OpeningAgainReplacesTheOpenLink) {
    openSim();
    SimProcess second({"--tcp", "127.0.0.1:0", "--baud", "0"});
    ASSERT_TRUE(__Open(second.endpoint().c_str(), 9600));
    ASSERT_EQ(__IdentifyHard(), 0);
    EXPECT_EQ(second.stateNumber("link.requests"), 1);
    EXPECT_EQ(sim_->stateNumber("link.requests"), 0);
}

// The connected event comes through the Ignored callback on the calling thread before __Connection
// returns.
TEST_F(ApiTest, ConnectionWithThePasswordReportsTheEventBeforeReturning) {
    openSim();
    quietStream();
    EXPECT_TRUE(__Connection(kPassword));
    const auto events = Reports::log().of(ReportKind::Ignored);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].numbers[0], 2); // connected
    EXPECT_EQ(events[0].thread, std::this_thread::get_id());
    EXPECT_TRUE(__Disconnection(kPassword));
}

TEST_F(ApiTest, AWrongPasswordIsRefused) {
    openSim();
    // A wrong six-digit password, an empty one and seven digits are all refused by the box with
    // ILLEGAL_DATA.
    for (const char* pw : {"000000", "", "4809131"}) {
        EXPECT_FALSE(__Connection(pw)) << pw;
        EXPECT_EQ(__WegrixLastResult(), WG_RESULT_ILLEGAL_DATA) << pw;
    }
    // One the wire cannot carry is refused without asking the box.
    const auto asked = sim_->stateNumber("link.requests");
    EXPECT_FALSE(__Connection(std::string(33, '4').c_str()));
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_ILLEGAL_DATA);
    EXPECT_EQ(sim_->stateNumber("link.requests"), asked);
    // The right password is still accepted after the refusals.
    EXPECT_TRUE(__Connection(kPassword));
}

// __ChangeProtocol returns non-zero on success and 0 on failure, and the last result gives the
// reason. Protocol 1 streams text lines on the library's thread, and protocol 3 weight reports
// again. The log is cleared after that switch so the count starts there.
TEST_F(ApiTest, ChangeProtocolSwitchesWhatTheBoxStreams) {
    openSim();
    EXPECT_NE(__ChangeProtocol(1), 0);
    ASSERT_TRUE(Reports::log().waitFor(ReportKind::TextWeight, 2));
    const auto line = Reports::log().of(ReportKind::TextWeight)[0];
    EXPECT_EQ(line.texts[0], "S");
    EXPECT_EQ(line.texts[3], "kg");
    EXPECT_NE(line.thread, std::this_thread::get_id());

    EXPECT_NE(__ChangeProtocol(3), 0);
    Reports::log().clear();
    ASSERT_TRUE(Reports::log().waitFor(ReportKind::Weight, 2));

    EXPECT_EQ(__ChangeProtocol(0), 0);
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_ILLEGAL_DATA);
    EXPECT_EQ(__ChangeProtocol(300), 0);
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_INVALID_DATA);
}

// Unlike __ChangeProtocol, __SwitchProtocol returns 0 on success and the result code on failure.
// With protocol 2 active, mode 1 stores 2 as the power-on protocol and mode 2 stores 3.
TEST_F(ApiTest, SwitchProtocolSavesAndRestoresThePowerOnProtocol) {
    openSim();
    ASSERT_NE(__ChangeProtocol(2), 0);
    EXPECT_EQ(__SwitchProtocol(1), 0);
    EXPECT_EQ(sim_->stateNumber("nonvolatile.power_on_protocol"), 2);
    EXPECT_EQ(__SwitchProtocol(2), 0);
    EXPECT_EQ(sim_->stateNumber("nonvolatile.power_on_protocol"), 3);
    EXPECT_EQ(__SwitchProtocol(5), WG_RESULT_ILLEGAL_DATA);
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_ILLEGAL_DATA);
}

TEST_F(ApiTest, IdentifyHardAnswersZero) {
    openSim();
    EXPECT_EQ(__IdentifyHard(), 0);
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_OK);
}

// The box's identification text reaches the caller for the thread's last
// identification only; a failed one leaves none behind.
TEST_F(ApiTest, TheIdentificationTextIsHandedToTheCaller) {
    // The simulator starts from a state file that sets its hardware id. The text is kept per
    // thread, so a thread that identified nothing gets INVALID_DATA and its pointer untouched.
    // After __Close, __IdentifyHard returns PORT_NOT_OPEN as its int result, and that failed
    // identification leaves no text.
    TempDir dir;
    const auto state = dir.write("box.json", R"({"hardware_id": "OPBOX-HW30-004711"})");
    sim_.emplace(
        std::vector<std::string>{"--tcp", "127.0.0.1:0", "--baud", "0", "--state", state.string()});
    ASSERT_TRUE(__Open(sim_->endpoint().c_str(), 115200));
    const char* text = nullptr;
    ASSERT_EQ(__IdentifyHard(), 0);
    ASSERT_TRUE(__WegrixLastHardwareId(&text)) << __WegrixLastResult();
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_OK);
    EXPECT_STREQ(text, "OPBOX-HW30-004711");
    EXPECT_FALSE(__WegrixLastHardwareId(nullptr));

    // A thread that identified nothing gets nothing.
    std::thread([] {
        const char* other = "untouched";
        EXPECT_FALSE(__WegrixLastHardwareId(&other));
        EXPECT_EQ(__WegrixLastResult(), WG_RESULT_INVALID_DATA);
        EXPECT_STREQ(other, "untouched");
    }).join();

    ASSERT_TRUE(__Close());
    EXPECT_EQ(__IdentifyHard(), WG_RESULT_PORT_NOT_OPEN);
    text = "untouched";
    EXPECT_FALSE(__WegrixLastHardwareId(&text));
    EXPECT_STREQ(text, "untouched");
}

// In USB mode, __Open ignores the port name and opens the device string set by __SetUsbDeviceStr;
// with an empty string it fails. Serial mode is restored at the end.
TEST_F(ApiTest, UsbModeOpensTheChosenDeviceWhateverThePortName) {
    sim_.emplace(std::vector<std::string>{"--tcp", "127.0.0.1:0", "--baud", "0"});
    __SetCommMode(WG_MODE_USB);
    __SetUsbDeviceStr(sim_->endpoint().c_str());
    ASSERT_TRUE(__Open("COM9", 9600));
    EXPECT_EQ(__IdentifyHard(), 0);
    __SetUsbDeviceStr("");
    EXPECT_FALSE(__Open("COM9", 9600));
    __SetCommMode(WG_MODE_SERIAL);
}

TEST_F(ApiTest, EnumUsbDeviceStrListsTheAdaptersOfTheSysfsTree) {
    TempDir sys;
    namespace fs = std::filesystem;
    // A fake sysfs tree: a USB interface folder holds ttyUSB0 with a subsystem link to bus/usb.
    // The class/tty entries for ttyUSB0 and ttyS0 both have device links to that ttyUSB0 folder,
    // yet only /dev/ttyUSB0 is listed.
    const auto usb = sys.path() / "devices/usb1/1-1/1-1:1.0";
    fs::create_directories(usb / "ttyUSB0");
    fs::create_directories(sys.path() / "bus/usb");
    fs::create_directory_symlink(sys.path() / "bus/usb", usb / "subsystem");
    for (const char* name : {"ttyUSB0", "ttyS0"}) {
        fs::create_directories(sys.path() / "class/tty" / name);
        fs::create_directory_symlink(usb / "ttyUSB0", sys.path() / "class/tty" / name / "device");
    }
    ::setenv("WEGRIX_SYSFS_ROOT", sys.path().c_str(), 1);
    char* list = nullptr;
    __EnumUsbDeviceStr(&list);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list, "/dev/ttyUSB0");

    // With udev's stable name beside the device.
    TempDir dev;
    fs::create_symlink("../../ttyUSB0",
                       dev.path() / "usb-FTDI_FT232R_USB_UART_A10K5T2Q-if00-port0");
    ::setenv("WEGRIX_SERIAL_BY_ID", dev.path().c_str(), 1);
    // Both variables are removed before the checks, so a failing ASSERT cannot leave them set for
    // later tests. The stable name's full path follows the device, separated by a space.
    __EnumUsbDeviceStr(&list);
    ::unsetenv("WEGRIX_SERIAL_BY_ID");
    ::unsetenv("WEGRIX_SYSFS_ROOT");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::string(list),
              "/dev/ttyUSB0 " +
                  (dev.path() / "usb-FTDI_FT232R_USB_UART_A10K5T2Q-if00-port0").string());
}

// Under /dev/serial/by-id udev links each adapter's stable name to its tty.
TEST_F(ApiTest, APortOpensThroughALinkToItAsWell) {
    // __Open follows the symlink to the simulator's pseudo-terminal, and the reason is printed if
    // it fails.
    TempDir dir;
    const std::string tty = (dir.path() / "ttyOP0").string();
    sim_.emplace(std::vector<std::string>{"--pty", tty, "--baud", "0"});
    const std::filesystem::path stable = dir.path() / "usb-OPBOX_sim-if00-port0";
    std::filesystem::create_symlink(tty, stable);
    ASSERT_TRUE(__Open(stable.c_str(), 9600)) << __WegrixLastReason();
    EXPECT_EQ(__IdentifyHard(), 0);
    EXPECT_TRUE(__Close());
}

TEST_F(ApiTest, APseudoTerminalLinkWorksLikeASerialPort) {
    TempDir dir;
    const std::string link = (dir.path() / "ttyOP0").string();
    sim_.emplace(std::vector<std::string>{"--pty", link, "--baud", "0"});
    // On a pseudo-terminal, the endpoint is the requested link path itself.
    EXPECT_EQ(sim_->endpoint(), link);
    ASSERT_TRUE(__Open(link.c_str(), 56700)) << __WegrixLastResult();
    ASSERT_TRUE(Reports::log().waitFor(ReportKind::Weight, 2));
    quietStream();
    // After quietStream, one __Weight yields exactly one weight report.
    EXPECT_TRUE(__Weight(kPassword));
    EXPECT_EQ(Reports::log().of(ReportKind::Weight).size(), 1u);
    EXPECT_TRUE(__Close());
    // The port can be opened again at once.
    ASSERT_TRUE(__Open(link.c_str(), 9600)) << __WegrixLastResult();
    EXPECT_EQ(__IdentifyHard(), 0);
}

class AliasTest : public ApiTest, public ::testing::WithParamInterface<const char*> {};

// The alias folder is set before the simulator starts. Its arguments name only the alias COM3, so
// it takes the folder from the inherited environment. The file it writes there is gone once it
// stops. The variable is removed right after __Open so a failing ASSERT cannot leave it set.
TEST_P(AliasTest, ComNameOpensThePortTheSimulatorPublished) {
    TempDir aliases;
    ::setenv("WEGRIX_ALIAS_DIR", aliases.path().c_str(), 1);
    const std::string transport = GetParam();
    std::vector<std::string> args{"--alias", "COM3", "--baud", "0"};
    if (transport == "tcp") {
        args.insert(args.end(), {"--tcp", "127.0.0.1:0"});
    } else {
        args.insert(args.end(), {"--pty", (aliases.path() / "ttyOP3").string()});
    }
    sim_.emplace(args);
    EXPECT_TRUE(std::filesystem::exists(aliases.path() / "COM3"));
    const bool opened = __Open("COM3", 115200);
    ::unsetenv("WEGRIX_ALIAS_DIR");
    ASSERT_TRUE(opened) << __WegrixLastResult();
    EXPECT_EQ(__IdentifyHard(), 0);
    EXPECT_TRUE(__Close());
    sim_.reset();
    EXPECT_FALSE(std::filesystem::exists(aliases.path() / "COM3"));
}

INSTANTIATE_TEST_SUITE_P(Transports, AliasTest, ::testing::Values("tcp", "pty"));

// A FIFO in the alias folder once held __Open (and the tool's window) until
// something wrote into it.
TEST_F(ApiTest, AnAliasThatIsAFifoFailsTheOpenAtOnceAndTheTraceSaysWhy) {
    // The open runs on another thread and gets 5 s. If it is still blocked, writing a line into
    // the FIFO lets it finish; otherwise the std::async future's destructor would wait for it. The
    // variables are removed before the ASSERT.
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir.path() / "COM7").c_str(), 0600), 0);
    const auto trace = dir.path() / "wire.log";
    ::setenv("WEGRIX_ALIAS_DIR", dir.path().c_str(), 1);
    ::setenv("WEGRIX_TRACE", trace.c_str(), 1);
    auto opening = std::async(std::launch::async, [] {
        const bool ok = __Open("COM7", 9600);
        return std::make_pair(ok, __WegrixLastResult());
    });
    const bool returned = opening.wait_for(5s) == std::future_status::ready;
    if (!returned) {
        std::ofstream(dir.path() / "COM7") << "/dev/null\n"; // lets the open go on
    }
    ::unsetenv("WEGRIX_ALIAS_DIR");
    ::unsetenv("WEGRIX_TRACE");
    ASSERT_TRUE(returned);
    // Besides failing, the open must leave the alias name and the reason in the trace.
    EXPECT_EQ(opening.get(), std::make_pair(false, std::int32_t{WG_RESULT_PORT_OPEN_FAILED}));
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("the alias of COM7: the alias file "), std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("/COM7 is not a regular file"), std::string::npos) << text.str();
}

// The trace file is taken from the environment when the link opens. The variable is removed right
// after openSim, yet the later __Weight exchange is still written.
TEST_F(ApiTest, TraceRecordsEveryExchange) {
    TempDir dir;
    const auto file = dir.path() / "wire.log";
    ::setenv("WEGRIX_TRACE", file.c_str(), 1);
    openSim();
    ::unsetenv("WEGRIX_TRACE");
    quietStream();
    ASSERT_TRUE(__Weight(kPassword));
    ASSERT_TRUE(__Close());
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const auto trace = text.str();
    EXPECT_NE(trace.find(" -- link open: 127.0.0.1:"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" TX A5 5A 07 00 "), std::string::npos) << trace;
    // Each of the weight request, the report it provokes and the answer gets its own entry with
    // its seq number.
    EXPECT_NE(trace.find("| Weight seq="), std::string::npos) << trace;
    EXPECT_NE(trace.find("| WeightReport seq="), std::string::npos) << trace;
    EXPECT_NE(trace.find("| WeightAnswer seq="), std::string::npos) << trace;
    // The password travels but never reaches the file.
    EXPECT_NE(trace.find(" 06 2A 2A 2A 2A 2A 2A "), std::string::npos) << trace;
    EXPECT_EQ(trace.find("34 38 30 39 31 33"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("480913"), std::string::npos) << trace;
}

// The weight report of __Weight is delivered inside the call on the test's thread, so the queued
// action runs there. The nested __Zero is refused at once with BUSY instead of waiting for the
// outer call.
TEST_F(ApiTest, ACallFromInsideACallbackIsRefusedAtOnce) {
    openSim();
    quietStream();
    std::optional<bool> nestedResult;
    std::int32_t nestedCode = 0;
    Reports::log().onNext(ReportKind::Weight, [&] {
        nestedResult = __Zero(kPassword);
        nestedCode = __WegrixLastResult();
    });
    EXPECT_TRUE(__Weight(kPassword));
    ASSERT_TRUE(nestedResult.has_value());
    EXPECT_FALSE(*nestedResult);
    EXPECT_EQ(nestedCode, WG_RESULT_BUSY);
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_OK) << "the outer call keeps its own result";
}

// The action runs on the library's stream thread, so its result comes back through a promise. Its
// __Close is refused with BUSY, and new weight reports still arrive afterwards.
TEST_F(ApiTest, ACallFromAStreamCallbackIsRefusedAndTheStreamGoesOn) {
    openSim();
    std::promise<std::pair<bool, std::int32_t>> nested;
    Reports::log().onNext(ReportKind::Weight, [&] {
        const bool ok = __Close();
        nested.set_value({ok, __WegrixLastResult()});
    });
    auto result = nested.get_future();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), std::make_pair(false, std::int32_t{WG_RESULT_BUSY}));
    Reports::log().clear();
    EXPECT_TRUE(Reports::log().waitFor(ReportKind::Weight, 2));
}

// A box that no longer answers and a stream callback that does not return must
// not hold __Close: it ends the waiting call at once with "port not open" and
// leaves the callback to finish on its own.
TEST_F(ApiTest, CloseEndsAWaitingCallAtOnceAndDoesNotWaitForAStreamCallback) {
    // With a 10 s time-out, only __Close can end the waiting call within the 2 s checks below.
    configureLibrary(20, 10000, 1);
    openSim();
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The callback signals that it started, then holds the library's reader thread until the test
    // releases it.
    Reports::log().onNext(ReportKind::Weight, [&entered, released] {
        entered.set_value();
        released.wait();
    });
    ASSERT_EQ(entered.get_future().wait_for(10s), std::future_status::ready);

    // The answer to this request waits behind the blocked reader thread.
    const auto requestsBefore = sim_->stateNumber("link.requests");
    auto waiting = std::async(std::launch::async, [] {
        const bool ok = __Weight(kPassword);
        return std::make_pair(ok, __WegrixLastResult());
    });
    const auto limit = Clock::now() + 10s;
    // Spins until the simulator has counted the request, for at most 10 s.
    while (sim_->stateNumber("link.requests") == requestsBefore && Clock::now() < limit) {
    }
    ASSERT_LT(Clock::now(), limit) << "the request never reached the box";

    auto closing = std::async(std::launch::async, [] {
        const bool ok = __Close();
        return std::make_pair(ok, __WegrixLastResult());
    });
    const bool closedAtOnce = closing.wait_for(2s) == std::future_status::ready;
    const bool callEndedAtOnce = waiting.wait_for(2s) == std::future_status::ready;
    // Released before any get(), so the blocked callback can return whatever the timing checks
    // found.
    release.set_value();
    EXPECT_TRUE(closedAtOnce);
    EXPECT_TRUE(callEndedAtOnce);
    EXPECT_EQ(closing.get(), std::make_pair(true, std::int32_t{WG_RESULT_OK}));
    EXPECT_EQ(waiting.get(), std::make_pair(false, std::int32_t{WG_RESULT_PORT_NOT_OPEN}));

    // The library is ready for the next link.
    openSim();
    EXPECT_EQ(__IdentifyHard(), 0);
}

TEST_F(ApiTest, CallsFromTwoThreadsTakeTurns) {
    openSim();
    // Twenty __IdentifyHard calls on a second thread run alongside twenty __Tare calls here. A
    // tare the box refuses with INVALID_COMMAND still counts, because it was answered, so all
    // forty calls must get an answer although they run at once.
    auto other = std::async(std::launch::async, [] {
        int ok = 0;
        for (int i = 0; i < 20; ++i)
            ok += __IdentifyHard() == 0;
        return ok;
    });
    int ok = 0;
    for (int i = 0; i < 20; ++i)
        ok += __Tare(kPassword) || __WegrixLastResult() == WG_RESULT_INVALID_COMMAND;
    EXPECT_EQ(ok, 20);
    EXPECT_EQ(other.get(), 20);
}

TEST_F(ApiTest, TheSimulatorKilledMidStreamFailsCallsQuicklyWithoutHanging) {
    configureLibrary(20, 3000, 1);
    openSim();
    ASSERT_TRUE(Reports::log().waitFor(ReportKind::Weight, 2));
    EXPECT_EQ(__WegrixLinkState(), WG_LINK_UP);
    sim_->kill();
    // The reader sees the far end go without any call being made; polling
    // the state leaves the last result alone.
    const auto killed = Clock::now();
    while (__WegrixLinkState() == WG_LINK_UP && Clock::now() - killed < 5s)
        std::this_thread::yield();
    EXPECT_EQ(__WegrixLinkState(), WG_LINK_LOST);
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_OK);

    const auto began = Clock::now();
    // The next call fails at once with WRITE_ERROR rather than waiting out the 3 s time-out, and
    // __Close still succeeds on a lost link.
    EXPECT_FALSE(__Weight(kPassword));
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_WRITE_ERROR);
    EXPECT_LT(Clock::now() - began, 2s);
    EXPECT_EQ(__WegrixLinkState(), WG_LINK_LOST);
    EXPECT_TRUE(__Close());
    EXPECT_EQ(__WegrixLinkState(), WG_LINK_CLOSED);
}

} // namespace
} // namespace wegrix::testing
