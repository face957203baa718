// The weighing functions of libwegrix.so against a real opbox-sim.
#include "api_fixture.h"

#include <nlohmann/json.hpp>

namespace wegrix::testing {
namespace {

using namespace std::chrono_literals;

using WeighingTest = ApiTest;

// With the stream quieted, the report that weigh() returns is the one the call itself produced.
TEST_F(WeighingTest, WeightProvokesOneReportOnTheCallingThreadBeforeItReturns) {
    openSim();
    quietStream();
    const auto r = weigh();
    // The reply to a plain weigh carries unit 1 (kg) and three decimals.
    EXPECT_EQ(r.numbers[kUnit], 1); // kg
    EXPECT_EQ(r.numbers[kDecimals], 3);
}

TEST_F(WeighingTest, TheStreamArrivesAtTheRateSet) {
    openSim();
    // At rate 20 the bounds below take one report per 50 ms.
    ASSERT_TRUE(__Frequency(20, kPassword));
    Reports::log().clear();
    // Counted on the box's own clock: a busy machine may hold the simulator
    // back, and the box then skips the reports it is late for (and counts
    // them), but it never sends faster than the rate, nor slower unless it skips.
    const auto before = nlohmann::json::parse(sim_->command("state").substr(3));
    // Waiting for 21 reports gives a window of about a second of box time.
    ASSERT_TRUE(Reports::log().waitFor(ReportKind::Weight, 21));
    const auto after = nlohmann::json::parse(sim_->command("state").substr(3));
    // Gives how far a counter of the box's state moved between the two snapshots.
    const auto change = [&](const char* part, const char* name) {
        return after[part][name].get<long long>() - before[part][name].get<long long>();
    };
    const long long elapsedMs = change("box", "uptime_ms");
    const long long sent = change("link", "reports");
    const long long skipped = change("link", "skipped_reports");
    // For example, with 1050 ms elapsed, at most 22 reports may be sent, and at least 20 when none
    // were skipped.
    EXPECT_LE(sent, elapsedMs / 50 + 1) << "in " << elapsedMs << " ms";
    if (skipped == 0) {
        EXPECT_GE(sent, elapsedMs / 50 - 1) << "in " << elapsedMs << " ms";
    }
    // The log was cleared before the first snapshot, so it holds at least the `sent` reports made
    // between the snapshots.
    EXPECT_TRUE(Reports::log().waitFor(ReportKind::Weight, std::size_t(sent)))
        << "every report the box sent arrives";

    // Rate 0 stops the stream: no report may come within 400 ms.
    ASSERT_TRUE(__Frequency(0, kPassword));
    Reports::log().clear();
    EXPECT_FALSE(Reports::log().waitFor(ReportKind::Weight, 1, 400ms));
    // 101 is out of range, and the call is refused with INVALID_DATA.
    EXPECT_FALSE(__Frequency(101, kPassword));
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_INVALID_DATA);
}

TEST_F(WeighingTest, TareZeroAndPresetTareShowInTheNextReport) {
    openSimOnManualClock();
    quietStream();
    // A settled load of 1000 gives a net of 1.0 at three decimals; 0.006 allows for rounding.
    settleAt(1000);
    EXPECT_NEAR(weigh().numbers[kNet], 1.0, 0.006);

    ASSERT_TRUE(__Tare(kPassword)) << __WegrixLastResult();
    auto r = weigh();
    // Taring sets the report kind to 1 and moves the whole load into the tare.
    EXPECT_EQ(r.numbers[kKind], 1);
    EXPECT_NEAR(r.numbers[kTare], 1.0, 0.006);
    EXPECT_NEAR(r.numbers[kNet], 0.0, 0.006);

    // A preset tare replaces the measured one: 40 × 5 g = 0.2 kg, and the kind becomes 2.
    ASSERT_TRUE(__Taref(40, kPassword)) << __WegrixLastResult(); // 40 divisions of 5 g
    r = weigh();
    EXPECT_EQ(r.numbers[kKind], 2);
    EXPECT_NEAR(r.numbers[kTare], 0.2, 0.001);
    // A negative preset is refused as invalid data.
    EXPECT_FALSE(__Taref(-1, kPassword));
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_INVALID_DATA);

    // The load is brought back to 0 before zeroing.
    settleAt(0);
    ASSERT_TRUE(__Zero(kPassword)) << __WegrixLastResult();
    r = weigh();
    EXPECT_EQ(r.numbers[kKind], 1); // zeroing cleared every tare
    EXPECT_EQ(r.numbers[kTare], 0.0);
    EXPECT_NEAR(r.numbers[kNet], 0.0, 0.006);
}

TEST_F(WeighingTest, SetUnitValueChangesTheUnitOfTheReports) {
    openSim();
    quietStream();
    struct Case {
        int mainUnit;
        int weighingUnit;
    };
    for (const auto c : {Case{1, 0}, Case{6, 14}, Case{7, 13}, Case{0, 1}}) {
        // Each main unit maps to the unit code that the reports carry; the last case sets the
        // scale back to kg.
        ASSERT_TRUE(__SetUnitValue(c.mainUnit, kPassword)) << c.mainUnit;
        EXPECT_EQ(weigh().numbers[kUnit], c.weighingUnit) << c.mainUnit;
    }
    // Main unit 8 is refused with ILLEGAL_DATA, not INVALID_DATA.
    EXPECT_FALSE(__SetUnitValue(8, kPassword));
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_ILLEGAL_DATA);
}

TEST_F(WeighingTest, GetWeightPBReturnsTheWeightAsText) {
    openSimOnManualClock();
    quietStream();
    settleAt(1000);
    // The text is ten characters: three spaces of padding, "1.000" and "kg".
    EXPECT_STREQ(__GetWeightPB(), "   1.000kg");
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_OK);
}

TEST_F(WeighingTest, ThePassiveProtocolAnswersReadTareAndZeroLines) {
    openSimOnManualClock();
    settleAt(1000);
    // A non-zero result means the box accepted protocol 2.
    ASSERT_NE(__ChangeProtocol(2), 0);
    // Clearing first makes sure the one TextWeight report below comes from this read.
    Reports::log().clear();
    const std::string line = __udeWeight();
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_OK);
    EXPECT_EQ(line, "ST,GS,--,+   1.000kg");
    const auto text = Reports::log().of(ReportKind::TextWeight);
    ASSERT_EQ(text.size(), 1u) << "the line is reported before __udeWeight returns";
    EXPECT_EQ(text[0].thread, std::this_thread::get_id());
    // The report splits the line into its parts: status letter, sign, number and unit.
    EXPECT_EQ(text[0].texts, (std::vector<std::string>{"S", "+", "1.000", "kg"}));

    EXPECT_TRUE(__udeTare());
    // After a tare, the second field of the line changes from GS to NT.
    EXPECT_EQ(std::string(__udeWeight()).substr(0, 5), "ST,NT");
    EXPECT_TRUE(__uCleart());
    // "Z" has no answer: a request after it shows the box has read it.
    EXPECT_EQ(__IdentifyHard(), 0);
    // The four text calls above, two reads, the tare and the clear, each count once.
    EXPECT_EQ(sim_->stateNumber("link.text_commands"), 4);
}

TEST_F(WeighingTest, UdeWeightTimesOutWhenNoLineComes) {
    openSim();
    quietStream();
    // The library is set up so that a missing line ends the wait soon, without stalling the test.
    configureLibrary(20, 300, 1);
    // After "fault hang" the simulator sends no further line.
    ASSERT_EQ(sim_->command("fault hang"), "ok fault hang");
    // A timed-out read returns an empty string, and the reason is left in the last result.
    EXPECT_STREQ(__udeWeight(), "");
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_TIMEOUT);
}

TEST_F(WeighingTest, AdDiagnosticReportsCarryTheCounts) {
    openSim();
    quietStream();
    ASSERT_EQ(sim_->command("diag on"), "ok diag on");
    const auto r = weigh();
    // Diagnostic reports have kind 127, and their raw and zero A/D counts are filled in.
    EXPECT_EQ(r.numbers[kKind], 127);
    EXPECT_NE(r.numbers[kRawAd], 0);
    EXPECT_NE(r.numbers[kZeroAd], 0);
}

} // namespace
} // namespace wegrix::testing
