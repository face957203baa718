#include "rules/VerificationResults.h"
#include "rules/VerificationRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kq3::verification;

namespace {

// Class III, Max 30 kg, e = 5 g: MPE 2.5 g to 2 500 g, 5 g to 10 kg, 7.5 g above.
Instrument scale30kg() {
    return Instrument{AccuracyClass::III, {{30000, 5}}};
}

Plan upAndDown() {
    Plan plan;
    plan.instrument = scale30kg();
    plan.loadsGrams = {0, 15000, 30000};
    return plan; // up 0, 15000, 30000, down 15000, 0
}

Reading stable(double grams) {
    return {grams, true, false};
}
Reading moving(double grams) {
    return {grams, false, false};
}
Reading overflowing(double grams) {
    return {grams, true, true};
}

// Feeds the reports and returns the events that said something.
std::vector<Event> feed(Runner& runner, const std::vector<Reading>& readings) {
    std::vector<Event> events;
    for (const auto& r : readings) {
        const Event e = runner.feed(r);
        if (e != Event::None)
            events.push_back(e);
    }
    return events;
}

std::vector<Reading> held(double grams, int count = Runner::kHoldReports) {
    return std::vector<Reading>(static_cast<std::size_t>(count), stable(grams));
}

// Holds `grams` until the point is taken and the next step (or the end) is
// announced.
std::vector<Event> takePoint(Runner& runner, double grams) {
    auto readings = held(grams);
    readings.push_back(stable(grams)); // the report that brings the next prompt
    return feed(runner, readings);
}

const std::vector<Event> kNext = {Event::PointTaken, Event::Prompt};
const std::vector<Event> kLast = {Event::PointTaken, Event::Finished};

} // namespace

TEST(VerificationRunner, CleanRunPassesWithEveryPoint) {
    Runner runner(upAndDown());
    EXPECT_FALSE(runner.running());
    EXPECT_EQ(runner.feed(stable(0)), Event::None); // before start
    ASSERT_EQ(runner.start(), Event::Prompt);
    EXPECT_TRUE(runner.running());
    EXPECT_EQ(runner.stepCount(), 5u);

    const std::vector<double> readings = {0, 15005, 29995, 15000, 0};
    for (std::size_t i = 0; i < readings.size(); ++i) {
        ASSERT_TRUE(runner.currentStep());
        EXPECT_EQ(runner.stepIndex(), i);
        const double nominal = runner.currentStep()->nominalGrams;
        EXPECT_EQ(takePoint(runner, readings[i]), i + 1 < readings.size() ? kNext : kLast)
            << "step " << i << " at " << nominal;
    }
    EXPECT_FALSE(runner.running());
    EXPECT_FALSE(runner.currentStep());
    EXPECT_EQ(runner.feed(stable(0)), Event::None);

    const Results& r = runner.results();
    ASSERT_EQ(r.points.size(), 5u);
    EXPECT_EQ(r.points[2].step.kind, StepKind::Up);
    EXPECT_EQ(r.points[3].step.kind, StepKind::Down);
    EXPECT_DOUBLE_EQ(r.points[1].errorGrams, 5);
    EXPECT_DOUBLE_EQ(r.points[1].mpeGrams, 7.5);
    EXPECT_DOUBLE_EQ(r.points[2].errorGrams, -5);
    EXPECT_DOUBLE_EQ(r.points[0].mpeGrams, 2.5);
    EXPECT_EQ(r.verdict(runner.plan()), Verdict::Passed);
    EXPECT_TRUE(r.endReason.empty());
    EXPECT_FALSE(r.repeatability(runner.plan()));
}

TEST(VerificationRunner, PointOutsideItsErrorFailsTheRun) {
    Runner runner(upAndDown());
    runner.start();
    // 15 010 g at 15 kg: 10 g off where 7.5 g is allowed, yet the right weight.
    for (double g : {0.0, 15010.0, 30000.0, 15000.0, 0.0})
        takePoint(runner, g);
    const Results& r = runner.results();
    ASSERT_EQ(r.points.size(), 5u);
    EXPECT_FALSE(r.points[1].passed());
    EXPECT_TRUE(r.points[0].passed());
    EXPECT_TRUE(r.points[3].passed());
    EXPECT_EQ(r.verdict(runner.plan()), Verdict::Failed);
}

TEST(VerificationRunner, ErrorOnTheLimitPasses) {
    Plan plan;
    plan.instrument = Instrument{AccuracyClass::II, {{3000, 0.1}}};
    plan.loadsGrams = {500, 2000.1};
    plan.upAndDown = false;
    Runner runner(plan);
    runner.start();
    takePoint(runner, 500.05);  // 0.05 g: half an e at 5 000 e
    takePoint(runner, 2000.25); // 0.15 g: 1.5 e past 20 000 e
    ASSERT_EQ(runner.results().points.size(), 2u);
    EXPECT_TRUE(runner.results().points[0].passed());
    EXPECT_TRUE(runner.results().points[1].passed());
    EXPECT_EQ(runner.results().verdict(plan), Verdict::Passed);
}

TEST(VerificationRunner, WrongWeightIsSaidOnceThenTheRightOneIsTaken) {
    Runner runner(upAndDown());
    runner.start();
    takePoint(runner, 0);
    ASSERT_EQ(runner.currentStep()->nominalGrams, 15000);

    // 7.5 kg on the platform where 15 kg belongs, flickering by an interval.
    EXPECT_EQ(feed(runner, {stable(7500), stable(7500), stable(7505), stable(7500), stable(7500),
                            stable(7505), stable(7500)}),
              std::vector<Event>{Event::WrongWeight});
    EXPECT_DOUBLE_EQ(runner.lastWrongGrams(), 7500);
    // Lifted and another wrong weight put on: said again.
    EXPECT_EQ(feed(runner, {moving(9000), moving(10000), stable(10000), stable(10000)}),
              std::vector<Event>{Event::WrongWeight});
    EXPECT_DOUBLE_EQ(runner.lastWrongGrams(), 10000);
    // The right weight: taken after a full hold, no wrong weight on the way.
    EXPECT_EQ(feed(runner, {moving(14000)}), std::vector<Event>{});
    EXPECT_EQ(takePoint(runner, 15000), kNext);
    EXPECT_DOUBLE_EQ(runner.results().points.back().readingGrams, 15000);
    EXPECT_EQ(runner.results().points.size(), 2u);
}

TEST(VerificationRunner, AcceptanceBandIsTenPercentOrTwentyIntervals) {
    const Instrument i = scale30kg();
    EXPECT_DOUBLE_EQ(Runner::acceptanceBandGrams(i, 15000), 1500);
    EXPECT_DOUBLE_EQ(Runner::acceptanceBandGrams(i, 100), 100); // 20 e
    EXPECT_DOUBLE_EQ(Runner::acceptanceBandGrams(i, 0), 100);

    // Just inside the band is the right weight (and a failing point); just outside a wrong one.
    Runner runner(upAndDown());
    runner.start();
    takePoint(runner, 0);
    EXPECT_EQ(feed(runner, held(16501)), std::vector<Event>{Event::WrongWeight});
    EXPECT_EQ(feed(runner, {moving(16000)}), std::vector<Event>{});
    EXPECT_EQ(takePoint(runner, 16500), kNext);
    EXPECT_FALSE(runner.results().points.back().passed());
}

TEST(VerificationRunner, UnstableOrMovedReadingDuringTheHoldRestartsTheStep) {
    Runner runner(upAndDown());
    runner.start();
    // Unstable before any hold: nothing to restart.
    EXPECT_EQ(feed(runner, {moving(3), moving(0)}), std::vector<Event>{});
    // Three reports held, then it turns unstable: restarted, and a full hold is needed again.
    EXPECT_EQ(feed(runner, {stable(0), stable(0), stable(0), moving(0)}),
              std::vector<Event>{Event::Restarted});
    EXPECT_EQ(feed(runner, held(0, Runner::kHoldReports - 1)), std::vector<Event>{});
    EXPECT_EQ(feed(runner, {stable(0)}), std::vector<Event>{Event::PointTaken});
    EXPECT_EQ(feed(runner, {stable(0)}), std::vector<Event>{Event::Prompt});

    // Moved by an interval (more than half an e) while stable: the new value begins the hold.
    EXPECT_EQ(feed(runner, {stable(15000), stable(15000), stable(15005)}),
              std::vector<Event>{Event::Restarted});
    EXPECT_EQ(feed(runner, held(15005, Runner::kHoldReports - 2)), std::vector<Event>{});
    EXPECT_EQ(feed(runner, {stable(15005)}), std::vector<Event>{Event::PointTaken});
    EXPECT_DOUBLE_EQ(runner.results().points.back().readingGrams, 15005);
    EXPECT_EQ(feed(runner, {stable(15005)}), std::vector<Event>{Event::Prompt});

    // Pulled far off during the hold: a restart, then a wrong weight.
    EXPECT_EQ(feed(runner, {stable(30000), stable(30000), stable(20000), stable(20000)}),
              (std::vector<Event>{Event::Restarted, Event::WrongWeight}));
    EXPECT_EQ(runner.results().points.size(), 2u);
}

TEST(VerificationRunner, OverflowNeverMakesAReading) {
    Runner runner(upAndDown());
    runner.start();
    EXPECT_EQ(feed(runner, std::vector<Reading>(10, overflowing(0))), std::vector<Event>{});
    EXPECT_EQ(feed(runner, {stable(0), stable(0), overflowing(0)}),
              std::vector<Event>{Event::Restarted});
    EXPECT_TRUE(runner.results().points.empty());
    EXPECT_EQ(takePoint(runner, 0), kNext);
}

TEST(VerificationRunner, EndingMidRunKeepsThePointsAndLeavesItIncomplete) {
    Runner runner(upAndDown());
    runner.start();
    takePoint(runner, 0);
    takePoint(runner, 15000);
    feed(runner, held(30000, 2));
    EXPECT_EQ(runner.results().verdict(runner.plan()), Verdict::Incomplete); // steps remain

    runner.end("the link to the box is lost");
    EXPECT_FALSE(runner.running());
    EXPECT_FALSE(runner.currentStep());
    runner.end("cancelled"); // only the first reason counts
    EXPECT_EQ(runner.feed(stable(30000)), Event::None);
    const Results& r = runner.results();
    EXPECT_EQ(r.points.size(), 2u);
    EXPECT_EQ(r.endReason, "the link to the box is lost");
    EXPECT_EQ(r.verdict(runner.plan()), Verdict::Incomplete);
}

TEST(VerificationRunner, EndingRightAfterTheLastPointOrAfterTheEndChangesNothing) {
    Plan plan = upAndDown();
    plan.upAndDown = false;
    for (bool afterFinished : {false, true}) {
        Runner runner(plan);
        runner.start();
        takePoint(runner, 0);
        takePoint(runner, 15000);
        feed(runner, held(30000)); // the last point, Finished not yet said
        if (afterFinished) {
            EXPECT_EQ(runner.feed(stable(30000)), Event::Finished);
        }
        runner.end("cancelled");
        EXPECT_TRUE(runner.results().endReason.empty());
        EXPECT_EQ(runner.results().verdict(plan), Verdict::Passed);
    }
    // Ended with no reason given still says it ended.
    Runner early(plan);
    early.start();
    early.end("");
    EXPECT_FALSE(early.results().endReason.empty());
    EXPECT_EQ(early.results().verdict(plan), Verdict::Incomplete);
}

TEST(VerificationRunner, RepeatabilityLoadingsFollowAnEmptiedPlatform) {
    Plan plan;
    plan.instrument = scale30kg();
    plan.loadsGrams = {0, 30000};
    plan.upAndDown = false;
    plan.repeatLoadGrams = 15000;
    plan.repeatCount = 3;
    Runner runner(plan);
    runner.start();
    takePoint(runner, 0);
    takePoint(runner, 30000);

    ASSERT_EQ(runner.currentStep()->kind, StepKind::Unload);
    // Still loaded: the platform is not empty.
    EXPECT_EQ(feed(runner, held(30000)), std::vector<Event>{Event::WrongWeight});
    // Emptied: the next loading is asked for at once, with no point.
    EXPECT_EQ(feed(runner, {moving(100)}), std::vector<Event>{});
    EXPECT_EQ(feed(runner, held(5)), std::vector<Event>{Event::Prompt});
    EXPECT_EQ(runner.currentStep()->kind, StepKind::Repeatable);
    EXPECT_EQ(runner.currentStep()->repetition, 1);
    EXPECT_EQ(takePoint(runner, 15000), kNext);
    EXPECT_EQ(feed(runner, held(0)), std::vector<Event>{Event::Prompt});
    EXPECT_EQ(takePoint(runner, 15005), kNext);
    EXPECT_EQ(feed(runner, held(0)), std::vector<Event>{Event::Prompt});
    EXPECT_EQ(runner.currentStep()->repetition, 3);
    EXPECT_EQ(takePoint(runner, 14995), kLast);

    const Results& r = runner.results();
    EXPECT_EQ(r.points.size(), 5u);
    const auto spread = r.repeatability(plan);
    ASSERT_TRUE(spread);
    EXPECT_EQ(spread->readingsGrams, (std::vector<double>{15000, 15005, 14995}));
    EXPECT_DOUBLE_EQ(spread->spreadGrams, 10);
    EXPECT_DOUBLE_EQ(spread->mpeGrams, 7.5);
    EXPECT_FALSE(spread->passed());
    // Every point is within its error; the spread alone fails the run.
    for (const auto& p : r.points)
        EXPECT_TRUE(p.passed());
    EXPECT_EQ(r.verdict(plan), Verdict::Failed);
}

TEST(VerificationResults, SpreadOnTheLimitPasses) {
    Plan plan;
    plan.instrument = scale30kg();
    plan.loadsGrams = {0};
    plan.repeatLoadGrams = 15000;
    plan.repeatCount = 2;
    Results r;
    r.points.push_back({{StepKind::Up, 0, 0}, 0, 0, 2.5});
    for (double g : {14995.0, 15000.0})
        r.points.push_back({{StepKind::Repeatable, 15000, 1}, g, g - 15000, 7.5});
    ASSERT_TRUE(r.repeatability(plan));
    EXPECT_DOUBLE_EQ(r.repeatability(plan)->spreadGrams, 5);
    EXPECT_TRUE(r.repeatability(plan)->passed());
    EXPECT_EQ(r.verdict(plan), Verdict::Passed);
    r.points.pop_back(); // a loading missing
    EXPECT_EQ(r.verdict(plan), Verdict::Incomplete);
}

TEST(VerificationResults, CsvOfASmallRun) {
    Runner runner(upAndDown());
    runner.start();
    for (double g : {0.0, 15005.0, 30010.0, 15000.0, -5.0})
        takePoint(runner, g);
    EXPECT_EQ(pointsCsv(runner.results()), "step,nominal_g,reading_g,error_g,mpe_g,verdict\r\n"
                                           "up,0,0,0,2.5,pass\r\n"
                                           "up,15000,15005,5,7.5,pass\r\n"
                                           "up,30000,30010,10,7.5,fail\r\n"
                                           "down,15000,15000,0,7.5,pass\r\n"
                                           "down,0,-5,-5,2.5,fail\r\n");
}

TEST(VerificationResults, CsvNumbersCarryNoRoundingNoise) {
    Results r;
    r.points.push_back({{StepKind::Up, 500, 0}, 500.1, 500.1 - 500, 0.1});
    r.points.push_back({{StepKind::Repeatable, 0.3, 2}, 0.1 + 0.2, (0.1 + 0.2) - 0.3, 0.00025});
    EXPECT_EQ(pointsCsv(r), "step,nominal_g,reading_g,error_g,mpe_g,verdict\r\n"
                            "up,500,500.1,0.1,0.1,pass\r\n"
                            "repeat,0.3,0.3,0,0.00025,pass\r\n");
    EXPECT_EQ(pointsCsv(Results{}), "step,nominal_g,reading_g,error_g,mpe_g,verdict\r\n");
}
