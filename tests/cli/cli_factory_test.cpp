// Ctrl+C during a factory command: the bracket still closes.
#include "cli_fixture.h"

#include <signal.h>

namespace kq3::testing {
namespace {

class CliFactory : public CliTest {};

TEST_F(CliFactory, InterruptDuringAFactoryCommandLeavesTheBoxLockedAndOutOfFactoryMode) {
    // Every answer is held, so the command is still running when the box
    // has entered factory mode.
    ASSERT_EQ(sim_.command("fault delay 300").rfind("ok", 0), 0u);
    ChildProcess child(KQ3_CLI_PATH, {"--port", sim_.endpoint(), "--factory", "learn", "zero"},
                       dir_.path());
    bool entered = false;
    for (int asked = 0; asked < 100000 && !entered; ++asked) {
        entered = state()["box"]["factory_mode"].get<bool>();
    }
    ASSERT_TRUE(entered);
    ASSERT_EQ(::kill(child.pid(), SIGINT), 0);
    const Finished run = child.wait();
    EXPECT_EQ(run.status, 130) << run.out << run.err;
    EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;

    const auto box = state()["box"];
    EXPECT_FALSE(box["factory_mode"].get<bool>());
    EXPECT_FALSE(box["soft_unlocked"].get<bool>());
    EXPECT_EQ(box["rate"].get<int>(), 10);
}

TEST_F(CliFactory, InterruptEndsAWatchCleanly) {
    ChildProcess child(KQ3_CLI_PATH, {"--port", sim_.endpoint(), "weight", "--watch"}, dir_.path());
    // Wait until it streams: the box counts the report rate request.
    for (int asked = 0; asked < 100000 && state()["link"]["requests"].get<long long>() < 1;
         ++asked) {
    }
    ASSERT_EQ(::kill(child.pid(), SIGINT), 0);
    const Finished run = child.wait();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
}

} // namespace
} // namespace kq3::testing
