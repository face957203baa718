/*
 * Drives the simulator's text control channel, which changes the world around the modelled box
 * (load, temperature, noise, shock, gravity, faults, power) and reports the whole state as one
 * JSON line. The fixture builds the box model, the output queue, the fault injector, the front end
 * and the channel in turn, each given the ones before it. ControlLineReader cuts incoming bytes
 * into lines and flags overlong ones. A second fixture hands the channel a manual clock, so
 * advance and settle move only the box's time while the output is drained as a host would.
 */
#include "opbox/frontend/control_channel.h"
#include "opbox/frontend/control_lines.h"
#include "protocol/city_gravity.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>

using namespace opbox;

namespace {

class ControlTest : public ::testing::Test {
protected:
    // Passes 0 as the current time and keeps only the reply text, so commands that need a clock
    // are refused here.
    std::string run(std::string_view line) { return control.execute(line, 0).reply; }

    // Members are built in declaration order and the later ones are given earlier ones, so this
    // order has to stay.
    OpBoxModel box{factoryDefaults(), 1};
    OutputQueue out{0};
    FaultInjector faults{out, 1};
    FrontEnd fe{box, faults, 0};
    ControlChannel control{box, fe, faults};
};

} // namespace

TEST_F(ControlTest, CommandsChangeTheWorldAroundTheBox) {
    EXPECT_EQ(run("load 1234.5"), "ok load 1234.5");
    EXPECT_DOUBLE_EQ(box.cell().loadGrams(), 1234.5);
    EXPECT_EQ(run("temperature 35"), "ok temperature 35");
    EXPECT_DOUBLE_EQ(box.cell().temperatureC(), 35);
    EXPECT_EQ(run("noise 0"), "ok noise 0");
    EXPECT_EQ(run("shock 500"), "ok shock 500");
    EXPECT_DOUBLE_EQ(box.cell().shockCounts(), 500);
    // The expected reply takes its gravity from the city table, not from a literal; values are in
    // millionths of m/s², so 9800000 is 9.8.
    const std::int32_t beijing = *wire::cityGravityMicro(1);
    EXPECT_EQ(run("city 1"), "ok city 1 gravity " + std::to_string(beijing));
    EXPECT_EQ(box.cell().siteGravityMicro(), beijing);
    EXPECT_EQ(run("gravity 9800000"), "ok gravity 9800000");
    EXPECT_EQ(run("hardunlock on"), "ok hardunlock on");
    EXPECT_TRUE(box.hardUnlocked());
    EXPECT_EQ(run("diag on"), "ok diag on");
    EXPECT_TRUE(box.diagnostics());
}

TEST_F(ControlTest, FaultsAreSetAndCleared) {
    EXPECT_EQ(run("fault busy 2"), "ok fault busy 2");
    EXPECT_EQ(run("fault badcrc 3 any"), "ok fault badcrc 3 any");
    EXPECT_EQ(run("fault delay 250"), "ok fault delay 250");
    EXPECT_EQ(run("fault hang"), "ok fault hang");
    auto j = faults.describe();
    EXPECT_EQ(j["busy"], 2);
    EXPECT_EQ(j["bad_crc"], 3);
    EXPECT_EQ(j["bad_crc_any"], true);
    EXPECT_EQ(j["delay_ms"], 250);
    EXPECT_EQ(j["hang"], true);
    EXPECT_EQ(run("fault disconnect"), "ok fault disconnect");
    // A disconnect is not one of the described settings; it is read back through takeDisconnect.
    EXPECT_TRUE(faults.takeDisconnect());
    EXPECT_EQ(run("fault clear"), "ok fault clear");
    j = faults.describe();
    EXPECT_EQ(j["busy"], 0);
    EXPECT_EQ(j["hang"], false);
}

TEST_F(ControlTest, BadInputGetsAReasonAndChangesNothing) {
    // Covers an empty line, a missing argument, a non-number, a number beyond double range,
    // negative noise, an out-of-range temperature, city and gravity, a bad switch word, bad fault
    // forms and an unknown command.
    const std::vector<std::string> bad = {
        "",        "load",       "load ten",   "load 1e999", "noise -1",     "temperature 200",
        "city 78", "gravity 12", "diag maybe", "fault",      "fault busy x", "fault wobble 3",
        "weigh 3",
    };
    for (const auto& line : bad)
        EXPECT_TRUE(run(line).starts_with("error ")) << "'" << line << "'";
    // After every refusal, the load and the busy fault still hold their starting values.
    EXPECT_DOUBLE_EQ(box.cell().loadGrams(), 0);
    EXPECT_EQ(faults.describe()["busy"], 0);
}

TEST_F(ControlTest, StateIsOneJsonLineAndQuitEnds) {
    run("load 500");
    const std::string reply = run("state");
    ASSERT_TRUE(reply.starts_with("ok {"));
    EXPECT_EQ(reply.find('\n'), std::string::npos);
    // The first three characters are "ok " and are dropped before parsing.
    const auto j = nlohmann::json::parse(reply.substr(3));
    EXPECT_DOUBLE_EQ(j["world"]["load_g"].get<double>(), 500);
    EXPECT_TRUE(j.contains("link"));
    EXPECT_TRUE(j.contains("faults"));
    EXPECT_TRUE(j.contains("reading"));
    // Only quit sets the quit flag; other commands leave it clear.
    EXPECT_TRUE(control.execute("quit", 0).quit);
    EXPECT_FALSE(control.execute("state", 0).quit);
}

TEST_F(ControlTest, PowerCycleResetsVolatileState) {
    // The factory login is volatile state and does not survive a power cycle.
    box.loginFactory();
    EXPECT_EQ(run("power"), "ok power");
    EXPECT_FALSE(box.factoryMode());
}

TEST(ControlLines, LinesAreCutAndOverlongOnesRefusedWithBoundedMemory) {
    using Line = ControlLineReader::Line;
    struct Case {
        const char* what;
        std::string input;
        std::vector<Line> lines;
    };
    // A line of exactly kMaxControlLine characters is accepted, and one more character makes it
    // overlong; an overlong line comes back as empty text with the flag set, and the line after it
    // is still read. A CR inside the line counts toward the length.
    const std::string longest(kMaxControlLine, 'x');
    const std::vector<Case> cases = {
        {"two lines, CR dropped", "load 5\r\nstate\n", {{"load 5"}, {"state"}}},
        {"no end yet", "load 5", {}},
        {"longest line", longest + "\r\n", {{longest}}},
        {"one byte over", longest + "x\nstate\n", {{"", true}, {"state"}}},
        {"CR inside at the limit", longest + "\rx\n", {{"", true}}},
    };
    for (const auto& c : cases) {
        ControlLineReader reader;
        reader.append(c.input);
        std::vector<Line> got;
        while (auto l = reader.next())
            got.push_back(*l);
        EXPECT_EQ(got, c.lines) << c.what;
    }
    // Endless input without a newline is refused once its end comes.
    ControlLineReader reader;
    // About 4 MB with no newline yields no line at all; the newline then yields one refused line.
    for (int i = 0; i < 1000; ++i)
        reader.append(std::string(4096, 'z'));
    EXPECT_FALSE(reader.next());
    reader.append("\n");
    EXPECT_EQ(reader.next(), (Line{"", true}));
}

TEST_F(ControlTest, NonFiniteNumbersAreRefusedAndHugeOnesHeldAtTheCellsLimits) {
    // Infinities, NaN and 1e400, which is past the largest double, are refused, and the shock
    // count stays 0.
    for (const char* line : {"load inf", "load nan", "shock -inf", "shock nan", "noise inf",
                             "temperature nan", "shock 1e400"})
        EXPECT_TRUE(run(line).starts_with("error ")) << line;
    EXPECT_EQ(box.cell().shockCounts(), 0);
    // Huge finite values are accepted; shock is given twice, and after a tick the state must still
    // show a positive gross reading and a finite shock count.
    EXPECT_EQ(run("load 1e300"), "ok load 1e300");
    EXPECT_EQ(run("shock 1e308"), "ok shock 1e308");
    EXPECT_EQ(run("shock 1e308"), "ok shock 1e308");
    box.tick(1000);
    const auto j = nlohmann::json::parse(run("state").substr(3));
    EXPECT_GT(j["reading"]["gross_g"].get<double>(), 0);
    EXPECT_TRUE(std::isfinite(j["world"]["shock_counts"].get<double>()));
}

TEST_F(ControlTest, TheCellsVibrationThermalLagAndZeroTrackingAreSet) {
    EXPECT_EQ(run("vibration 4"), "ok vibration 4");
    EXPECT_DOUBLE_EQ(box.cell().vibrationCounts(), 4);
    EXPECT_EQ(run("thermal 0"), "ok thermal 0");
    EXPECT_DOUBLE_EQ(box.cell().thermalSeconds(), 0);
    EXPECT_EQ(run("zerotrack on"), "ok zerotrack on");
    EXPECT_TRUE(box.zeroTracking());
    // Each refusal leaves the vibration set above in place.
    for (const char* line :
         {"vibration -1", "vibration inf", "thermal 100000", "thermal x", "zerotrack maybe"})
        EXPECT_TRUE(run(line).starts_with("error ")) << line;
    EXPECT_DOUBLE_EQ(box.cell().vibrationCounts(), 4);
    const auto j = nlohmann::json::parse(run("state").substr(3));
    EXPECT_EQ(j["world"]["vibration_counts"], 4);
    EXPECT_EQ(j["box"]["zero_tracking"], true);
}

namespace {

// The front end on a manual clock, as the process runs it, without I/O.
class ManualClockTest : public ControlTest {
protected:
    // From here on, commands are given the manual clock's current time instead of 0.
    ManualClockTest() { control.useManualClock(clock); }
    std::string now(std::string_view line) { return control.execute(line, clock.nowUs()).reply; }
    // "ok settle time T after A gross_g G" as {T, A, G}.
    static std::array<double, 3> settled(const std::string& reply) {
        std::istringstream in(reply);
        std::string ok, cmd, time, after, gross;
        // Starts at -1, so a reply too short to parse shows as -1 values and fails the word check
        // below.
        std::array<double, 3> v{-1, -1, -1};
        in >> ok >> cmd >> time >> v[0] >> after >> v[1] >> gross >> v[2];
        EXPECT_EQ(ok + " " + cmd + " " + time + " " + after + " " + gross,
                  "ok settle time after gross_g")
            << reply;
        return v;
    }

    // Each moment the box's output goes to a host that reads it all.
    ManualClock clock{[this](std::int64_t t) {
                          fe.advance(t);
                          while (!out.ready(t).empty())
                              out.consume(out.ready(t).size());
                      },
                      [this](std::int64_t) { return fe.nextWakeUs(); }};
};

} // namespace

TEST_F(ControlTest, TheClockCommandsNeedTheManualClock) {
    // Without a manual clock, both clock commands are refused with the reason.
    EXPECT_EQ(run("advance 10"), "error advance needs --clock manual");
    EXPECT_EQ(run("settle"), "error settle needs --clock manual");
}

TEST_F(ManualClockTest, AdvanceMovesOnlyTheBoxsTime) {
    const auto uptime = box.uptimeMs();
    EXPECT_EQ(now("advance 250"), "ok advance 250 time 250");
    EXPECT_EQ(box.uptimeMs(), uptime + 250);
    // Refused forms are a missing argument, a negative or fractional count, a non-number, more
    // than 86400000 ms (24 h) and an extra argument.
    for (const char* bad : {"advance", "advance -1", "advance 1.5", "advance x", "advance 86400001",
                            "advance 10 20"}) {
        EXPECT_TRUE(now(bad).starts_with("error ")) << bad;
    }
    EXPECT_EQ(box.uptimeMs(), uptime + 250) << "a refused advance moves nothing";
    // Advancing by 0 is accepted and reports the unchanged time.
    EXPECT_EQ(now("advance 0"), "ok advance 0 time 250");
}

TEST_F(ManualClockTest, SettleRunsUntilTheReadingIsStableAndSaysWhen) {
    EXPECT_EQ(now("noise 0"), "ok noise 0");
    now("advance 1000");
    ASSERT_TRUE(box.stable());
    EXPECT_EQ(now("load 5000"), "ok load 5000");
    const auto [time, after, gross] = settled(now("settle"));
    EXPECT_TRUE(box.stable());
    EXPECT_NEAR(gross, 5000, 1);
    EXPECT_NEAR(box.reading().grossGrams, gross, 0.001);
    // A reading stable before the load took effect does not count: the box
    // samples a whole stability window first.
    EXPECT_GE(after, kStableWindowMs);
    EXPECT_EQ(time, 1000 + after);
    EXPECT_EQ(box.uptimeMs(), static_cast<std::uint64_t>(time));
}

TEST_F(ManualClockTest, SettleWhileStreamingEndsWithAReportOfTheStableReading) {
    // Attaching at time 0 starts the report stream, so reports fall on every 100 ms.
    fe.attach(clock.nowUs());
    now("noise 0");
    now("load 12000");
    const auto reportsBefore = fe.stats().reports;
    const auto [time, after, gross] = settled(now("settle"));
    EXPECT_GT(fe.stats().reports, reportsBefore);
    // The stream runs at 10 a second from the attach at 0: the settle ends on a report.
    EXPECT_EQ(static_cast<long long>(time) % 100, 0) << time;
    EXPECT_NEAR(gross, 12000, 1);
}

TEST_F(ManualClockTest, APlatformThatNeverRestsIsGivenUpAfterTheLimit) {
    now("noise 2000");
    // With noise at 2000 the reading never rests; settle gives up at kSettleLimitMs and leaves the
    // clock there, in microseconds.
    EXPECT_EQ(now("settle"), "error not stable within 60000 ms (time 60000)");
    EXPECT_EQ(clock.nowUs(), kSettleLimitMs * 1000);
}
