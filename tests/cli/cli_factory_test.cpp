// Ctrl+C or SIGTERM while a factory command runs: the command stops and the
// bracket still closes.
#include "cli_fixture.h"

#include <chrono>
#include <optional>
#include <signal.h>

namespace kq3::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class CliFactory : public CliTest {
protected:
    // When an ask saw what it waited for: it happened after `notYet` (the
    // last ask that did not see it was sent then) and before `seen`.
    struct Seen {
        Clock::time_point notYet;
        Clock::time_point seen;
    };

    // Asks the box until `holds` is true of its state; what it waits for
    // happens after `since`.
    template <class Holds>
    std::optional<Seen> askUntil(const Holds& holds, Clock::time_point since) {
        auto notYet = since;
        for (int asked = 0; asked < 100000; ++asked) {
            const auto sent = Clock::now();
            if (holds(state())) {
                return Seen{notYet, sent};
            }
            notYet = sent;
        }
        return std::nullopt;
    }

    struct Interrupted {
        Finished run;
        bool beforeTheAnswer; // the signal was raised while the box still held the answer
    };

    // Runs kq3-cli with `args` while the box holds every answer `hold`, and
    // raises `signal` in it once the box has taken the request that comes
    // `after` (0 or 1) the one that set `marker` in the box.
    //
    // A request is taken only once the answer before it has come, so each
    // answer comes at least `hold` after the box saw the one before; the
    // times of the asks bound when the box took each request.
    Interrupted interruptAfter(const std::vector<std::string>& args, int signal, const char* marker,
                               int after, std::chrono::milliseconds hold) {
        EXPECT_EQ(sim_.command("fault delay " + std::to_string(hold.count())).rfind("ok", 0), 0u);
        std::vector<std::string> all{"--port", sim_.endpoint()};
        all.insert(all.end(), args.begin(), args.end());
        const auto started = Clock::now();
        ChildProcess child(KQ3_CLI_PATH, all, dir_.path());
        long long markedAt = 0;
        const auto marked = askUntil(
            [&](const nlohmann::json& now) {
                markedAt = now["link"]["requests"].get<long long>();
                return now["box"][marker].get<bool>();
            },
            started);
        EXPECT_TRUE(marked) << marker << " never set";
        auto taken = marked;
        // Seen before the marked request's answer came: no later request counted yet.
        bool inTime = marked && marked->seen < marked->notYet + hold;
        if (after > 0 && marked) {
            taken = askUntil(
                [&](const nlohmann::json& now) {
                    return now["link"]["requests"].get<long long>() >= markedAt + after;
                },
                marked->notYet);
            EXPECT_TRUE(taken) << "request " << markedAt + after << " never came";
        }
        EXPECT_EQ(::kill(child.pid(), signal), 0);
        // Raised before the taken request's answer came: kq3-cli sees the
        // signal before it reads that answer.
        inTime = inTime && taken && Clock::now() < taken->notYet + hold;
        Interrupted result{child.wait(), inTime};
        EXPECT_EQ(sim_.command("fault clear").rfind("ok", 0), 0u);
        return result;
    }

    void expectLockedOutOfFactoryModeAndStreaming() {
        const auto box = state()["box"];
        EXPECT_FALSE(box["factory_mode"].get<bool>());
        EXPECT_FALSE(box["soft_unlocked"].get<bool>());
        EXPECT_EQ(box["rate"].get<int>(), 10);
    }
};

// The machine may be too busy to raise the signal while the box holds an
// answer; then the hold doubles, up to a second and a half (the command
// times out after two).
const std::chrono::milliseconds kHolds[] = {200ms, 400ms, 800ms, 1500ms};

struct SignalCase {
    int signal;
    const char* name;
};

class CliFactorySignal : public CliFactory, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(CliFactorySignal, DuringTheInnerCommandItStopsAndTheBracketCloses) {
    // Where gravity is 9.81 m/s2 a correction would change the box's usage gravity.
    ASSERT_EQ(sim_.command("gravity 9810000"), "ok gravity 9810000");
    settleAt(10000);
    const auto gravity = state()["nonvolatile"]["usage_gravity"].get<long long>();
    for (const auto hold : kHolds) {
        // The gravity correction's first inner call is its weight request,
        // the first request after the unlock.
        const auto interrupted =
            interruptAfter({"--factory", "correct-gravity", "--reference", "10000"},
                           GetParam().signal, "soft_unlocked", 1, hold);
        expectLockedOutOfFactoryModeAndStreaming();
        if (!interrupted.beforeTheAnswer) {
            continue;
        }
        const Finished& run = interrupted.run;
        EXPECT_EQ(run.status, 130) << run.out << run.err;
        EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
        EXPECT_EQ(state()["nonvolatile"]["usage_gravity"].get<long long>(), gravity)
            << "the correction was not sent";
        return;
    }
    FAIL() << "the signal never went out while the box held its answer";
}

TEST_P(CliFactorySignal, WhileTheBracketOpensTheInnerCommandIsNotSent) {
    for (const auto hold : kHolds) {
        // The box entered factory mode and holds the answer to it.
        const auto interrupted = interruptAfter({"--factory", "learn", "zero"}, GetParam().signal,
                                                "factory_mode", 0, hold);
        expectLockedOutOfFactoryModeAndStreaming();
        if (!interrupted.beforeTheAnswer) {
            continue;
        }
        const Finished& run = interrupted.run;
        EXPECT_EQ(run.status, 130) << run.out << run.err;
        EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
        return;
    }
    FAIL() << "the signal never went out while the box held its answer";
}

INSTANTIATE_TEST_SUITE_P(Signals, CliFactorySignal,
                         ::testing::Values(SignalCase{SIGINT, "CtrlC"},
                                           SignalCase{SIGTERM, "Sigterm"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliFactory, InterruptEndsAWatchAsInterrupted) {
    ChildProcess child(KQ3_CLI_PATH, {"--port", sim_.endpoint(), "weight", "--watch"}, dir_.path());
    // Wait until it streams: the box counts the report rate request.
    for (int asked = 0; asked < 100000 && state()["link"]["requests"].get<long long>() < 1;
         ++asked) {
    }
    ASSERT_EQ(::kill(child.pid(), SIGINT), 0);
    const Finished run = child.wait();
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
}

} // namespace
} // namespace kq3::testing
