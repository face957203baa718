// Faults the simulator injects on the line: each call ends with its code
// within its time-out, nothing hangs, and the next call works again.
#include "api_fixture.h"
#include "failing_allocations.h"
#include "temp_dir.h"

#include <future>

namespace wegrix::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The answer time-out for the fault cases; a call may take up to 700 ms longer than this before it
// counts as hanging.
constexpr int kTimeoutMs = 300;

// One injected fault: the simulator command that arms it and the result the next call must end
// with.
struct FaultCase {
    const char* command;
    std::int32_t code;
};

class FaultTest : public ApiTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, EndsTheCallWithItsCodeAndTheLinkRecovers) {
    openSim();
    quietStream();
    // Only one attempt is allowed, so no repeat hides the fault and the time-out bounds the call.
    configureLibrary(5, kTimeoutMs, 1);
    // rfind("ok", 0) == 0 checks that the simulator's reply starts with "ok".
    ASSERT_EQ(sim_->command(GetParam().command).rfind("ok", 0), 0u);

    const auto began = Clock::now();
    const bool ok = __Frequency(0, kPassword);
    const auto took = Clock::now() - began;
    EXPECT_EQ(__WegrixLastResult(), GetParam().code);
    EXPECT_EQ(ok, GetParam().code == WG_RESULT_OK);
    EXPECT_LT(took, std::chrono::milliseconds(kTimeoutMs) + 700ms);

    // After the fault is cleared, a fresh call with a longer time-out must succeed without __Open,
    // so the link has recovered on its own.
    ASSERT_EQ(sim_->command("fault clear"), "ok fault clear");
    configureLibrary(5, 2000, 1);
    EXPECT_TRUE(__Frequency(0, kPassword)) << __WegrixLastResult();
    EXPECT_EQ(__IdentifyHard(), 0);
}

// A damaged checksum ends with BUSY and the box's busy answer with BOX_BUSY. Lost, delayed,
// dribbled or missing answers end with TIMEOUT, and the call still succeeds under the garbage
// fault.
INSTANTIATE_TEST_SUITE_P(Faults, FaultTest,
                         ::testing::Values(FaultCase{"fault badcrc 1", WG_RESULT_BUSY},
                                           FaultCase{"fault lost 1", WG_RESULT_TIMEOUT},
                                           FaultCase{"fault delay 800", WG_RESULT_TIMEOUT},
                                           FaultCase{"fault dribble 40", WG_RESULT_TIMEOUT},
                                           FaultCase{"fault busy 1", WG_RESULT_BOX_BUSY},
                                           FaultCase{"fault hang", WG_RESULT_TIMEOUT},
                                           FaultCase{"fault garbage 300", WG_RESULT_OK}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             // "fault badcrc 1" -> "badcrc_1"
                             std::string name = std::string(info.param.command).substr(6);
                             // Parameter names may hold only letters, digits and underscores. So
                             // once the six characters of "fault " are dropped, the remaining
                             // spaces become underscores.
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

// With two attempts, a single busy or damaged answer is asked for again once: the call succeeds
// and the simulator counts exactly two requests.
TEST_F(ApiTest, RepeatsADamagedOrBusyAnswerWhenConfiguredTo) {
    openSim();
    quietStream();
    configureLibrary(5, kTimeoutMs, 2);
    for (const char* fault : {"fault busy 1", "fault badcrc 1"}) {
        const auto before = sim_->stateNumber("link.requests");
        ASSERT_EQ(sim_->command(fault).rfind("ok", 0), 0u);
        EXPECT_TRUE(__Frequency(0, kPassword)) << fault << ": " << __WegrixLastResult();
        EXPECT_EQ(sim_->stateNumber("link.requests"), before + 2) << fault;
    }
}

// There is no quietStream here: after the garbage, the stream must still deliver five weight
// reports within the default ten-second wait.
TEST_F(ApiTest, GarbageInTheStreamDoesNotStopIt) {
    openSim();
    ASSERT_EQ(sim_->command("fault garbage 500"), "ok fault garbage 500");
    Reports::log().clear();
    EXPECT_TRUE(Reports::log().waitFor(ReportKind::Weight, 5));
}

// The link drops while a call waits for its answer.
class DisconnectTest : public ApiTest, public ::testing::WithParamInterface<const char*> {};

// The 5000 ms time-out and 3000 ms answer delay both lie beyond the 2 s wait, so only the
// disconnect can end the call, with WRITE_ERROR. The last call succeeds without __Open, so the
// library opens the link again itself.
TEST_P(DisconnectTest, FailsTheWaitingCallAtOnceAndOpensTheLinkAgain) {
    TempDir dir;
    if (std::string(GetParam()) == "tcp") {
        openSim();
    } else {
        const auto link = (dir.path() / "ttyOP").string();
        sim_.emplace(std::vector<std::string>{"--pty", link, "--baud", "0"});
        ASSERT_TRUE(__Open(link.c_str(), 115200));
    }
    quietStream();
    configureLibrary(5, 5000, 1);
    ASSERT_EQ(sim_->command("fault delay 3000"), "ok fault delay 3000");
    const auto asked = sim_->stateNumber("link.requests");
    const auto began = Clock::now();
    // The call runs on another thread so this one can cut the line while the call waits.
    auto call = std::async(std::launch::async, [] {
        const bool ok = __Frequency(0, kPassword);
        return std::make_pair(ok, __WegrixLastResult());
    });
    // Once the box holds the request, the line goes.
    while (sim_->stateNumber("link.requests") == asked)
        ASSERT_LT(Clock::now() - began, 5s);
    ASSERT_EQ(sim_->command("fault disconnect"), "ok fault disconnect");
    ASSERT_EQ(call.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(call.get(), std::make_pair(false, std::int32_t{WG_RESULT_WRITE_ERROR}));
    EXPECT_LT(Clock::now() - began, 2500ms);

    ASSERT_EQ(sim_->command("fault clear"), "ok fault clear");
    EXPECT_TRUE(__Frequency(0, kPassword)) << __WegrixLastResult();
    EXPECT_EQ(__IdentifyHard(), 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, DisconnectTest, ::testing::Values("tcp", "pty"));

// Nothing that goes wrong inside the library crosses into its C caller as an
// exception: running out of memory ends the call with its failure and "retry".
TEST_F(ApiTest, RunningOutOfMemoryFailsTheCallWithoutAnException) {
    // The name is longer than a std::string's inline buffer, so any string holding it must
    // allocate on the heap.
    const std::string port = "/dev/a-port-name-too-long-to-be-kept-inline";
    char* list = nullptr;
    // Void functions are wrapped to return false, so for them only the recorded result is checked.
    struct Call {
        const char* name;
        std::function<bool()> call;
    };
    const std::vector<Call> calls{
        {"__Open", [&] { return __Open(port.c_str(), 9600); }},
        {"__Weight", [] { return __Weight(kPassword); }},
        {"__SetUsbDeviceStr",
         [&] {
             __SetUsbDeviceStr(port.c_str());
             return false;
         }},
        {"__EnumUsbDeviceStr",
         [&] {
             __EnumUsbDeviceStr(&list);
             return false;
         }},
        {"__DownloadProgramme",
         [&] {
             __DownloadProgramme("/no/such/firmware-file.hex", port.c_str(), 9600, nullptr);
             return false;
         }},
    };
    for (const Call& c : calls) {
        std::optional<bool> result;
        try {
            // The object is scoped to the try block, so it is gone before the gtest checks below,
            // which allocate.
            FailingAllocations outOfMemory;
            result = c.call();
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << " let through: " << e.what();
            // continue skips the checks, because result holds nothing after an exception.
            continue;
        }
        EXPECT_EQ(result, false) << c.name;
        EXPECT_EQ(__WegrixLastResult(), WG_RESULT_BUSY) << c.name;
    }
    // Nothing was left half done: the library works as before.
    openSim();
    EXPECT_EQ(__IdentifyHard(), 0);
}

} // namespace
} // namespace wegrix::testing
