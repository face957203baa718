/*
 * Checks the weighing model of the box. A simulated load cell with noise, vibration, ringing,
 * creep, hysteresis, temperature drift and shocks feeds an indicator that zeroes, tares, rounds to
 * divisions, converts units and applies gravity, linearity and temperature corrections learnt in
 * factory mode. The fixture builds one box with a fixed seed and a quiet cell, sets a calendar day
 * for seal dates and powers it on, so every test starts zeroed. place then ticks 5 s so that
 * readings are settled. Learning and adjustment need factoryAccess first, and some tests build
 * their own OpBoxModel with other settings.
 */
#include "opbox/model/opbox_model.h"
#include "protocol/city_gravity.h"
#include "wegrix/include/wegrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace opbox;

namespace {

// A fixed seed makes every noisy or vibrating run repeat exactly.
constexpr std::uint32_t kSeed = 7;

// A box on a 30 kg, 6000 e scale (e = 5 g, kg with 3 decimals), in the
// factory's city, and a cell without noise or vibration unless a test wants
// them. A placed load is read after the platform has stopped ringing.
class Box : public ::testing::Test {
protected:
    explicit Box(NonVolatile nv = factoryDefaults(), LoadCellRating rating = {})
        : box(std::move(nv), kSeed, rating) {
        box.setNoiseCounts(0);
        box.setVibrationCounts(0);
        // The seal texts read this day as their date once a change is counted.
        box.setToday({2025, 1, 2});
        box.powerOn(); // zeroed on a noiseless sample
    }
    void place(double grams) {
        box.setLoadGrams(grams);
        // 5 s outlasts the platform's ring, which the ring test sees die away in under 3 s.
        box.tick(kSettleMs);
    }
    // The cell takes the ambient temperature.
    void soak(double c) {
        box.setTemperatureC(c);
        // The thermal test shows a 600 s time constant, so an hour brings the cell within a
        // fraction of a degree of the ambient temperature.
        box.tick(kSoakMs);
    }
    static constexpr int kSettleMs = 5000;
    static constexpr int kSoakMs = 3'600'000;
    // Learning and adjustment need factory mode and an unlocked box; the test stops if either is
    // refused.
    void factoryAccess() {
        ASSERT_EQ(box.loginFactory(), Status::Ok);
        ASSERT_EQ(box.unlock(), Status::Ok);
    }
    double gross() const { return box.reading().gross; }

    OpBoxModel box;
};

// Factory defaults with the linearity correction replaced. 0 leaves the cell's bow uncorrected, as
// the unlinearised test shows.
NonVolatile withLinearity(double a) {
    NonVolatile nv = factoryDefaults();
    nv.linearity = a;
    return nv;
}

// The rows pick capacity and division from their tables; the cases below give what each pair
// means.
NonVolatile withRows(int capacityRow, int precisionRow) {
    NonVolatile nv = factoryDefaults();
    nv.capacityRow = capacityRow;
    nv.precisionRow = precisionRow;
    return nv;
}

// A cell whose rated span differs from the default rating.
LoadCellRating cellWithSpan(double counts) {
    LoadCellRating rating;
    rating.ratedSpanCounts = counts;
    return rating;
}

} // namespace

TEST_F(Box, FreshBoxWeighsTrueInTheFactoryCity) {
    place(10000);
    const Reading r = box.reading();
    // Exactly 10 kg, because no gravity difference, noise or drift is in play.
    EXPECT_DOUBLE_EQ(r.gross, 10.0);
    EXPECT_DOUBLE_EQ(r.net, 10.0);
    EXPECT_DOUBLE_EQ(r.tare, 0.0);
    EXPECT_EQ(r.kind, wire::kKindNetTareGross);
    EXPECT_EQ(r.decimals, 3);
    EXPECT_EQ(r.unit, 1);
    // On this scale the weight AD counts grams.
    EXPECT_EQ(r.weightAd, 10000);
    EXPECT_EQ(r.status & WG_STATUS_STABLE, WG_STATUS_STABLE);
    EXPECT_EQ(r.valueText, "10.000");
}

// Each unit shows e = 5 g at its own interval of 1, 2 or 5 x 10^k of that
// unit, so the last digit steps evenly.
TEST_F(Box, MainUnitsConvertWithTheirTrueFactorsAtTheirOwnInterval) {
    struct Case {
        int mainUnit;
        int unitRow;
        int decimals;
        double step;  // the unit's interval for e = 5 g
        double gross; // 10 kg
    };
    const std::vector<Case> cases = {
        {0, 1, 3, 0.005, 10.0},  {1, 0, 0, 5, 10000.0},   {2, 6, 2, 0.01, 16.53},
        {3, 5, 1, 0.2, 264.6},   {4, 11, 2, 0.01, 16.67}, {5, 10, 1, 0.2, 266.6},
        {6, 14, 2, 0.02, 22.04}, {7, 13, 1, 0.2, 352.8},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(box.setUnit(c.mainUnit), Status::Ok);
        place(10000);
        const Reading r = box.reading();
        EXPECT_EQ(r.unit, c.unitRow) << "main unit " << c.mainUnit;
        EXPECT_EQ(r.decimals, c.decimals) << "main unit " << c.mainUnit;
        EXPECT_NEAR(r.gross, c.gross, 1e-9) << "main unit " << c.mainUnit;
        // Every shown value in 0..50 g is a whole number of the unit's intervals.
        for (double g = 0; g <= 50; g += 0.5) {
            place(g);
            const double steps = box.reading().gross / c.step;
            EXPECT_NEAR(steps, std::round(steps), 1e-6)
                << "main unit " << c.mainUnit << " at " << g;
        }
    }
    // Main unit 8 is past the table.
    EXPECT_EQ(box.setUnit(8), Status::IllegalData);
}

// 20 % of the capacity in all: from 5 % below the learnt zero to 15 % above.
TEST_F(Box, PowerOnZeroOnlyWithinTwentyPercentOfCapacityInAll) {
    const std::vector<std::pair<double, bool>> cases = {
        {0, true}, {4400, true}, {4600, false}, {-1400, true}, {-1600, false}, {6100, false}};
    // Each case powers the same box on again, so the band is measured from the learnt zero, not
    // from the last power-on zero. For 30 kg it spans -1500 to +4500 g, which takes 4400 and -1400
    // but not 4600, -1600 or 6100.
    for (auto [load, zeroed] : cases) {
        box.setLoadGrams(load);
        box.powerOn();
        const Reading r = box.reading();
        EXPECT_EQ(box.powerOnZeroDone(), zeroed) << load;
        // An unzeroed box reports a fault and sets the no-power-on-zero status bit.
        EXPECT_EQ(r.fault, !zeroed) << load;
        EXPECT_EQ((r.status & WG_STATUS_NO_POWER_ON_ZERO) != 0, !zeroed) << load;
        if (zeroed) {
            EXPECT_DOUBLE_EQ(r.gross, 0.0) << load;
        }
    }
}

TEST_F(Box, UnzeroedBoxZeroesOnceThePlatformIsBackInRange) {
    box.setLoadGrams(6100);
    box.powerOn();
    place(6100);
    // While 6100 g stays out of range, no zero is taken.
    EXPECT_FALSE(box.powerOnZeroDone());
    place(0);
    // Taking the load off lets the box take its power-on zero by itself.
    EXPECT_TRUE(box.powerOnZeroDone());
    EXPECT_DOUBLE_EQ(gross(), 0.0);
}

TEST_F(Box, OverflowAboveCapacityPlusNineDivisions) {
    place(30040); // Max + 9 e = 30045 g
    EXPECT_EQ(box.reading().status & WG_STATUS_OVERFLOW, 0);
    EXPECT_FALSE(box.reading().fault);
    // 30050 g is past the 30045 g limit.
    place(30050);
    EXPECT_EQ(box.reading().status & WG_STATUS_OVERFLOW, WG_STATUS_OVERFLOW);
    EXPECT_TRUE(box.reading().fault);
}

TEST_F(Box, StableOnlyAfterTheReadingSettles) {
    // A little noise gives the stability check something to judge.
    box.setNoiseCounts(3);
    place(0);
    box.setLoadGrams(10000);
    // 50 ms after the load lands, the reading is still moving.
    box.tick(50);
    EXPECT_FALSE(box.reading().stable);
    box.tick(kSettleMs);
    EXPECT_TRUE(box.reading().stable);
    EXPECT_DOUBLE_EQ(gross(), 10.0);
}

TEST_F(Box, ZeroOnlyWhenStableAndWithinTwoPercent) {
    box.setLoadGrams(300);
    box.tick(100);
    // Asked 100 ms after the load lands, the zero is refused as unstable.
    EXPECT_EQ(box.zero(), Status::InvalidCommand) << "unstable";
    const std::vector<std::pair<double, Status>> cases = {
        {300, Status::Ok}, {-500, Status::Ok}, {700, Status::InvalidCommand}};
    for (auto [load, expected] : cases) {
        place(load);
        EXPECT_EQ(box.zero(), expected) << load;
        if (expected == Status::Ok) {
            EXPECT_DOUBLE_EQ(gross(), 0.0) << load;
        }
    }
}

TEST_F(Box, TareTakesTheGrossAndAnEmptyPlatformClearsIt) {
    place(2000);
    ASSERT_EQ(box.tare(), Status::Ok);
    place(5000);
    Reading r = box.reading();
    EXPECT_EQ(r.kind, wire::kKindNetTareGross);
    EXPECT_DOUBLE_EQ(r.tare, 2.0);
    // The net is 5 kg gross less the 2 kg tare.
    EXPECT_DOUBLE_EQ(r.net, 3.0);
    EXPECT_DOUBLE_EQ(r.gross, 5.0);
    EXPECT_TRUE(r.tareInUse);
    place(0);
    // A tare on an empty platform clears the tare in use.
    ASSERT_EQ(box.tare(), Status::Ok);
    r = box.reading();
    EXPECT_EQ(r.kind, wire::kKindNetTareGross);
    EXPECT_DOUBLE_EQ(r.tare, 0.0);
    EXPECT_FALSE(r.tareInUse);
}

TEST_F(Box, TareRefusedOnANegativeGross) {
    place(300);
    // Zeroing with 300 g on makes that the zero, so lifting it leaves a gross of -300 g.
    ASSERT_EQ(box.zero(), Status::Ok);
    place(0);
    EXPECT_EQ(box.tare(), Status::InvalidCommand);
}

TEST_F(Box, PresetTareCountsFirstRangeDivisions) {
    place(3000);
    ASSERT_EQ(box.presetTare(100), Status::Ok); // 100 e = 500 g
    Reading r = box.reading();
    EXPECT_EQ(r.kind, wire::kKindPresetTare);
    EXPECT_DOUBLE_EQ(r.tare, 0.5);
    EXPECT_DOUBLE_EQ(r.net, 2.5);
    // On this scale 30 kg holds 6000 divisions of 5 g, so 6001 is past capacity.
    EXPECT_EQ(box.presetTare(6001), Status::InvalidData);
    EXPECT_EQ(box.presetTare(-1), Status::InvalidData);
    // A preset of 0 clears it and the tare kind returns to the plain one.
    ASSERT_EQ(box.presetTare(0), Status::Ok);
    EXPECT_EQ(box.reading().kind, wire::kKindNetTareGross);
    EXPECT_DOUBLE_EQ(box.reading().tare, 0.0);
}

TEST_F(Box, IndicationCorrectedByCalibrationToUsageGravity) {
    const std::int32_t beijing = *wire::cityGravityMicro(1);
    box.setSiteGravityMicro(beijing);
    place(10000);
    // Calibrated for the factory's gravity, the box reads heavy in Beijing.
    const double heavy = 10000.0 * beijing / wire::factoryGravityMicro();
    EXPECT_NEAR(box.reading().grossGrams, heavy, 0.5);
    // Gravity adjustment is refused while the box is locked.
    EXPECT_EQ(box.adjust(1, wire::kNoCity, 0, 1, 0), Status::InvalidCommand) << "locked";
    factoryAccess();
    // Mode 1 with no calibration site keeps the factory gravity and names city 1 as the usage
    // site, so the indication is scaled back to true.
    ASSERT_EQ(box.adjust(1, wire::kNoCity, 0, 1, 0), Status::Ok);
    EXPECT_EQ(box.calibrationGravity(), wire::factoryGravityMicro()) << "kept";
    EXPECT_EQ(box.usageGravity(), beijing);
    EXPECT_NEAR(box.reading().grossGrams, 10000.0, 0.5);
    EXPECT_EQ(box.info().gravityMicro, beijing);
}

TEST_F(Box, GravityCorrectionFromAReferenceWeightFindsTheSiteGravity) {
    const std::int32_t site = *wire::cityGravityMicro(5); // Harbin
    box.setSiteGravityMicro(site);
    place(10000);
    // What the tool computes from the stable weight AD and the reported gravity.
    const Reading r = box.reading();
    // The correction a tool derives: the AD times the reported gravity, scaled from the 10 kg
    // reference against full-scale counts. It comes within 600 of the site's value.
    const double d = std::round(1e6 * r.weightAd * (box.info().gravityMicro / 1e6) *
                                box.capacityGramsNow() / (10000.0 * kFullScaleCount));
    EXPECT_NEAR(d, site, 600);
    factoryAccess();
    // Calibrating against city 0 with usage gravity d brings 10 kg back to 10.000.
    ASSERT_EQ(box.adjust(1, 0, 0, wire::kNoCity, static_cast<std::int32_t>(d)), Status::Ok);
    EXPECT_DOUBLE_EQ(gross(), 10.0);
}

// The status report's gravity is what a correction that names city 0 as its
// calibration site needs: the reference reads right after any calibration.
TEST_F(Box, ACorrectionAfterAnyCalibrationReadsTheReferenceRight) {
    const struct {
        const char* name;
        int mode, calCity;
        std::int32_t calGravity;
        int useCity;
        std::int32_t useGravity;
    } calibrations[] = {
        {"factory state", 1, wire::kNoCity, 0, wire::kNoCity, 0},
        {"same city Beijing", 0, 1, 0, wire::kNoCity, 0},
        {"Beijing to Harbin", 1, 1, 0, 5, 0},
        {"gravity values", 1, wire::kNoCity, 9800000, wire::kNoCity, 9790000},
        {"a gravity to Guangzhou", 1, wire::kNoCity, 9720000, 52, 0},
    };
    factoryAccess();
    for (const auto& c : calibrations) {
        SCOPED_TRACE(c.name);
        // Back to the factory's sites, as a fresh box has them.
        ASSERT_EQ(box.adjust(0, wire::kFactoryCity, 0, wire::kNoCity, 0), Status::Ok);
        box.setSiteGravityMicro(*wire::cityGravityMicro(2)); // it stands in Shanghai
        ASSERT_EQ(box.adjust(c.mode, c.calCity, c.calGravity, c.useCity, c.useGravity), Status::Ok);
        // When the calibration site is the factory city, or no site and no gravity are given, the
        // reported gravity equals the usage gravity.
        if (c.calCity == wire::kFactoryCity || (c.calCity == wire::kNoCity && c.calGravity == 0)) {
            EXPECT_EQ(box.info().gravityMicro, box.usageGravity());
        }
        place(10000);
        const Reading r = box.reading();
        const double d = std::round(1e6 * r.weightAd * (box.info().gravityMicro / 1e6) *
                                    box.capacityGramsNow() / (10000.0 * kFullScaleCount));
        // The correction uses the derived gravity, as in the previous test.
        ASSERT_EQ(box.adjust(1, 0, 0, wire::kNoCity, static_cast<std::int32_t>(d)), Status::Ok);
        place(10000);
        EXPECT_NEAR(box.reading().grossGrams, 10000.0, 0.5);
    }
}

TEST_F(Box, AdjustResolvesSitesAndRefusesUnknownValues) {
    factoryAccess();
    ASSERT_EQ(box.adjust(0, 52, 0, 1, 0), Status::Ok); // same city: usage fields ignored
    EXPECT_EQ(box.usageGravity(), *wire::cityGravityMicro(52));
    EXPECT_EQ(box.calibrationGravity(), *wire::cityGravityMicro(52));
    ASSERT_EQ(box.adjust(1, 1, 9793600, wire::kNoCity, 9800000), Status::Ok); // value wins
    EXPECT_EQ(box.calibrationGravity(), 9793600);
    EXPECT_EQ(box.usageGravity(), 9800000);
    // An unknown city, a gravity out of range and an unknown mode are all refused.
    EXPECT_EQ(box.adjust(1, 78, 0, wire::kNoCity, 0), Status::IllegalData);
    EXPECT_EQ(box.adjust(1, wire::kNoCity, 9600000, wire::kNoCity, 0), Status::IllegalData);
    EXPECT_EQ(box.adjust(2, wire::kNoCity, 0, wire::kNoCity, 0), Status::IllegalData);
    EXPECT_EQ(box.calibrationGravity(), 9793600) << "refusals change nothing";
}

TEST_F(Box, LearningNeedsFactoryModeAndUnlock) {
    EXPECT_EQ(box.zeroStudy(), Status::InvalidCommand);
    ASSERT_EQ(box.loginFactory(), Status::Ok);
    EXPECT_EQ(box.zeroStudy(), Status::InvalidCommand) << "still locked";
    box.setHardUnlock(true);
    // Hard unlock alone lets learning run in factory mode, and its status bit shows.
    EXPECT_EQ(box.zeroStudy(), Status::Ok);
    EXPECT_EQ(box.reading().status & WG_STATUS_HARD_UNLOCKED, WG_STATUS_HARD_UNLOCKED);
    EXPECT_EQ(box.unlock(), Status::Ok);
    box.logoutFactory();
    EXPECT_FALSE(box.softUnlocked()) << "leaving factory mode locks";
    EXPECT_EQ(box.unlock(), Status::InvalidCommand) << "soft unlock only in factory mode";
}

class MiscalibratedBox : public Box {
protected:
    // The box reads about 3.3 % heavy: at 10 counts a gram, 30 kg should span 300000 counts, so 15
    // kg shows about 15.5 kg.
    MiscalibratedBox() : Box(factoryDefaults(), cellWithSpan(310000)) {}
};

TEST_F(MiscalibratedBox, ZeroAndFullWeightLearningFixTheSpan) {
    place(15000);
    EXPECT_NEAR(box.reading().grossGrams, 15500, 10);
    factoryAccess();
    place(0);
    ASSERT_EQ(box.zeroStudy(), Status::Ok);
    // Full-weight learning refuses an empty platform.
    EXPECT_EQ(box.fullWeightStudy(), Status::InvalidData) << "nothing on the platform";
    place(30000);
    ASSERT_EQ(box.fullWeightStudy(), Status::Ok);
    place(15000);
    EXPECT_DOUBLE_EQ(gross(), 15.0);
}

TEST_F(MiscalibratedBox, TwoFifthsLearningFixesTheSpan) {
    factoryAccess();
    place(0);
    ASSERT_EQ(box.zeroStudy(), Status::Ok);
    // 12 kg is two fifths of the 30 kg capacity.
    place(12000);
    ASSERT_EQ(box.study25(), Status::Ok);
    place(30000);
    EXPECT_DOUBLE_EQ(gross(), 30.0);
}

class UnlinearisedBox : public Box {
protected:
    UnlinearisedBox() : Box(withLinearity(0)) {}
};

TEST_F(UnlinearisedBox, LinearityLearningAtHalfLoadRemovesTheBow) {
    place(15000);
    // Without correction the cell's bow adds about 15 g at half load.
    EXPECT_NEAR(box.reading().grossGrams, 15015, 1) << "the cell's bow shows";
    factoryAccess();
    place(3000);
    // 3 kg is not half of 30 kg.
    EXPECT_EQ(box.linearityStudy(), Status::InvalidData) << "not half the capacity";
    place(15000);
    ASSERT_EQ(box.linearityStudy(), Status::Ok);
    // The learnt value matches the nonlinearity the cell was built with.
    EXPECT_NEAR(box.nonVolatile().linearity, LoadCellRating{}.nonlinearity, 1e-5);
    EXPECT_DOUBLE_EQ(gross(), 15.0);
    place(30000);
    EXPECT_DOUBLE_EQ(gross(), 30.0);
}

// A cell that drifts ten times more than the simulated one, and linearly.
LoadCellRating driftingCell() {
    LoadCellRating rating;
    // 10 counts per °C gives 200 counts between the two learnt points 20 °C apart, as the test
    // checks.
    rating.zeroDriftCountsPerC = 10;
    rating.zeroDriftCountsPerC2 = 0;
    rating.spanDriftPerC = 20e-6;
    rating.spanDriftPerC2 = 0;
    return rating;
}

class DriftingBox : public Box {
protected:
    DriftingBox() : Box(factoryDefaults(), driftingCell()) {}
};

TEST_F(DriftingBox, TemperatureCompensationFromTwoLearntTemperatures) {
    factoryAccess();
    // At each temperature both zero and full weight are learnt, giving one compensation point.
    for (double t : {20.0, 40.0}) {
        place(0);
        soak(t);
        ASSERT_EQ(box.zeroStudy(), Status::Ok);
        place(30000);
        ASSERT_EQ(box.fullWeightStudy(), Status::Ok);
    }
    TemperatureReport report = box.temperatureReport();
    EXPECT_EQ(report.count, 2);
    EXPECT_EQ(report.level, 2);
    // Learning points does not switch compensation on.
    EXPECT_EQ(report.compensating, 0);
    EXPECT_EQ(report.points[0].temperatureC, 20);
    EXPECT_EQ(report.points[1].temperatureC, 40);
    EXPECT_EQ(report.points[1].zeroAd - report.points[0].zeroAd, 200);

    soak(20);
    place(10000);
    // Before compensation is switched on, the reading strays by at least 15 g.
    EXPECT_GE(std::fabs(box.reading().grossGrams - 10000), 15) << "uncompensated drift";
    ASSERT_EQ(box.temperatureSwitch(1), Status::Ok);
    soak(30);
    place(10000);
    // At 30 °C, between the learnt points, the compensated reading is true.
    EXPECT_DOUBLE_EQ(gross(), 10.0);
    EXPECT_EQ(box.temperatureReport().compensating, 1);
    // Switch value 2 is refused.
    EXPECT_EQ(box.temperatureSwitch(2), Status::IllegalData);
    ASSERT_EQ(box.clearTemperature(), Status::Ok);
    EXPECT_EQ(box.temperatureReport().count, 0);
}

TEST_F(Box, AntiDropRepairRederivesTheZeroAfterAShock) {
    box.shock(-20000); // 6.7 % of the span down: beyond the power-on zero range
    box.powerOn();
    EXPECT_TRUE(box.reading().fault);
    // The repair needs factory access.
    EXPECT_EQ(box.rehab(), Status::InvalidCommand);
    factoryAccess();
    ASSERT_EQ(box.rehab(), Status::Ok);
    EXPECT_FALSE(box.reading().fault);
    EXPECT_DOUBLE_EQ(gross(), 0.0);
    place(10000);
    EXPECT_DOUBLE_EQ(gross(), 10.0);
    box.setLoadGrams(0);
    box.powerOn();
    // The repaired zero survives a power-on.
    EXPECT_TRUE(box.powerOnZeroDone()) << "the repair is kept";
}

TEST_F(Box, SettingsCheckTheirTables) {
    factoryAccess();
    // Values just past each table are refused. A rate of 101 is InvalidData, not IllegalData.
    EXPECT_EQ(box.setCapacity(21), Status::IllegalData);
    EXPECT_EQ(box.setPrecision(10), Status::IllegalData);
    EXPECT_EQ(box.setWindLevel(4), Status::IllegalData);
    EXPECT_EQ(box.setCountry(-1), Status::IllegalData);
    EXPECT_EQ(box.setRate(101), Status::InvalidData);
    ASSERT_EQ(box.setCapacity(3), Status::Ok);
    ASSERT_EQ(box.setPrecision(4), Status::Ok);
    EXPECT_DOUBLE_EQ(box.rangePlan().topDivision(), 0.1);
    EXPECT_EQ(box.info().scaleType, 3);
    EXPECT_EQ(box.info().precision, 4);
    ASSERT_EQ(box.setWindLevel(3), Status::Ok);
    ASSERT_EQ(box.setCountry(4), Status::Ok);
    EXPECT_EQ(box.nonVolatile().countryCode, 4);
}

TEST_F(Box, ClearParametersRestoresDefaultsButKeepsIdentityAndAuditTrail) {
    factoryAccess();
    ASSERT_EQ(box.setCapacity(3), Status::Ok);
    ASSERT_EQ(box.setUnit(6), Status::Ok);
    // The seal count before clearing, to see that clearing counts one change.
    const auto sealsBefore = box.nonVolatile().actualSeal.count;
    ASSERT_EQ(box.clearParameters(), Status::Ok);
    const NonVolatile& nv = box.nonVolatile();
    EXPECT_EQ(nv.capacityRow, factoryDefaults().capacityRow);
    EXPECT_EQ(nv.mainUnit, 0);
    // The stored password is kept.
    EXPECT_EQ(nv.password, "480913");
    EXPECT_EQ(nv.actualSeal.count, sealsBefore + 1);
}

TEST_F(Box, SealsCountChangesAndLeavingFactoryModeCertifies) {
    EXPECT_EQ(box.actualSealText(), "COUNT=0;DATE=2024-01-01");
    factoryAccess();
    // The adjustment counts one change and stamps the actual seal with the set day.
    ASSERT_EQ(box.adjust(1, 1, 0, 1, 0), Status::Ok);
    EXPECT_EQ(box.actualSealText(), "COUNT=1;DATE=2025-01-02");
    EXPECT_EQ(box.certificationSealText(), "COUNT=0;DATE=2024-01-01");
    // Leaving factory mode copies the actual seal into the certification seal.
    ASSERT_EQ(box.logoutFactory(), Status::Ok);
    EXPECT_EQ(box.certificationSealText(), "COUNT=1;DATE=2025-01-02");
}

TEST_F(Box, PowerOnProtocolSavedRestoredAndOverridden) {
    // changeProtocol sets the running protocol; switchProtocol sets the one used at power-on.
    ASSERT_EQ(box.changeProtocol(1), Status::Ok);
    ASSERT_EQ(box.switchProtocol(1), Status::Ok);
    box.powerOn();
    EXPECT_EQ(box.protocol(), 1);
    ASSERT_EQ(box.switchProtocol(2), Status::Ok);
    box.powerOn();
    // After switchProtocol(2) the box starts in protocol 3 at power-on.
    EXPECT_EQ(box.protocol(), 3);
    // The override wins over the stored power-on protocol.
    box.setProtocolOverride(2);
    box.powerOn();
    EXPECT_EQ(box.protocol(), 2);
    EXPECT_EQ(box.changeProtocol(4), Status::IllegalData);
    EXPECT_EQ(box.switchProtocol(3), Status::IllegalData);
}

TEST_F(Box, PasswordIsTheStoredOne) {
    EXPECT_TRUE(box.passwordMatches("480913"));
    EXPECT_FALSE(box.passwordMatches("480914"));
    // An empty password never matches.
    EXPECT_FALSE(box.passwordMatches(""));
}

TEST_F(Box, NonVolatileRevisionGrowsOnlyWithStoredChanges) {
    const auto before = box.nvRevision();
    place(1000);
    ASSERT_EQ(box.tare(), Status::Ok);
    ASSERT_EQ(box.setRate(20), Status::Ok);
    // Tare and rate are not stored, so the revision stays; a wind level change is stored and
    // raises it.
    EXPECT_EQ(box.nvRevision(), before);
    ASSERT_EQ(box.setWindLevel(2), Status::Ok);
    EXPECT_GT(box.nvRevision(), before);
}

TEST_F(Box, DiagnosticsMarkReportsAsAdValues) {
    box.setDiagnostics(true);
    place(1000);
    const Reading r = box.reading();
    EXPECT_EQ(r.kind, wire::kKindAdDiagnostic);
    // filteredAd less zeroAd is in raw counts, while the weight AD stays in grams.
    EXPECT_NEAR(r.filteredAd - r.zeroAd, 10000, 25); // 10 counts a gram, and the bow
    EXPECT_EQ(r.weightAd, 1000);
}

// ---------------------------------------------------------------- metrology

// Berlin's gravity: 0.24 % above the factory city's.
constexpr std::int32_t kBerlinGravity = 9812600;

class FieldCalibratedBox : public Box {
protected:
    // The box is moved to Berlin and told so, then recalibrated there.
    void moveToBerlin() {
        // The site gravity is the true one, and adjust tells the box that Berlin's gravity is its
        // usage gravity before zero is learnt there.
        box.setSiteGravityMicro(kBerlinGravity);
        factoryAccess();
        ASSERT_EQ(box.adjust(1, wire::kNoCity, 0, wire::kNoCity, kBerlinGravity), Status::Ok);
        place(0);
        ASSERT_EQ(box.zeroStudy(), Status::Ok);
    }
};

TEST_F(FieldCalibratedBox, SpanLearntAtTheUsageSiteMakesTheTrueLoadReadTrueThere) {
    struct Case {
        const char* how;
        double load;
        // A pointer to the learning method lets both span learnings share one body.
        Status (OpBoxModel::*learn)();
    };
    const std::vector<Case> cases = {{"full weight", 30000, &OpBoxModel::fullWeightStudy},
                                     {"two fifths", 12000, &OpBoxModel::study25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The box is not rebuilt between cases; moveToBerlin redoes the adjustment and zero
        // learning first.
        moveToBerlin();
        place(c.load);
        ASSERT_EQ((box.*c.learn)(), Status::Ok);
        for (double load : {30000.0, 10000.0}) {
            place(load);
            EXPECT_DOUBLE_EQ(gross(), load / 1000) << load;
        }
    }
}

TEST_F(FieldCalibratedBox, LinearityLearntAtTheUsageSiteKeepsHalfAndFullLoadTrue) {
    moveToBerlin();
    place(30000);
    ASSERT_EQ(box.fullWeightStudy(), Status::Ok);
    place(0);
    place(15000); // from below: on the way down the cell's hysteresis would show
    ASSERT_EQ(box.linearityStudy(), Status::Ok);
    EXPECT_NEAR(box.nonVolatile().linearity, LoadCellRating{}.nonlinearity, 1e-4);
    for (double load : {15000.0, 30000.0, 7500.0}) {
        place(load);
        EXPECT_DOUBLE_EQ(gross(), load / 1000) << load;
    }
}

// 30 kg at e = 1 g: the bow correction must hold whatever zero the operator set.
class FineBox : public Box {
protected:
    FineBox() : Box(withRows(7, 9)) {}
};

TEST_F(FineBox, LinearityCorrectionFollowsTheCellNotTheOperatingZero) {
    struct Case {
        const char* how;
        double deadLoad;
        bool byZeroKey;
    };
    const std::vector<Case> cases = {{"power-on zero 14 % up", 4200, false},
                                     {"power-on zero 4 % down", -1200, false},
                                     {"zero key 1.8 % up", 540, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The dead load goes on either before power-on or by the zero key afterwards.
        box.setLoadGrams(c.byZeroKey ? 0 : c.deadLoad);
        box.powerOn();
        ASSERT_TRUE(box.powerOnZeroDone());
        if (c.byZeroKey) {
            place(c.deadLoad);
            ASSERT_EQ(box.zero(), Status::Ok);
        }
        for (double load : {7500.0, 15000.0, 22500.0}) {
            place(c.deadLoad + load);
            EXPECT_NEAR(box.reading().grossGrams, load, 0.5) << load; // within 0.5 e
        }
    }
}

TEST_F(Box, TareKeptAtInternalResolution) {
    struct Case {
        double tareLoad;
        double added;
    };
    // e = 5 g: tares that would round away from their true value.
    const std::vector<Case> cases = {
        {2002.4, 2.2}, {2002.4, 3.2}, {1997.6, 1.8}, {1997.6, 2.9}, {3001.0, 1001.4}};
    for (const auto& c : cases) {
        // Emptying the platform first makes every tare load come from below.
        place(0);
        place(c.tareLoad);
        // The unrounded gross at tare time is what net is measured from.
        const double tareGross = box.reading().grossGrams;
        ASSERT_EQ(box.tare(), Status::Ok);
        place(c.tareLoad + c.added);
        const double trueNet = box.reading().grossGrams - tareGross;
        // With e = 5 g, a tare of 2002.4 g would show as 2000. Adding 2.2 g makes a gross of
        // 2004.6, which rounds to 2005, so subtracting rounded values would show 5 g. The true net
        // of 2.2 g rounds to 0.
        EXPECT_DOUBLE_EQ(box.reading().net, std::round(trueNet / 5) * 5 / 1000)
            << c.tareLoad << " + " << c.added;
    }
}

// 30 kg in three partial ranges: 2 g to 6 kg, 5 g to 15 kg, 10 g to 30 kg.
class MultiIntervalBox : public Box {
protected:
    MultiIntervalBox() : Box(withRows(7, 2)) {}
};

TEST_F(MultiIntervalBox, TareOnlyUpToTheFirstPartialRange) {
    // 3001 × 2 g is 6002 g, above the 6 kg of the first range.
    EXPECT_EQ(box.presetTare(3001), Status::InvalidData) << "6002 g is above Max1";
    EXPECT_EQ(box.presetTare(3000), Status::Ok);
    place(7000);
    EXPECT_EQ(box.tare(), Status::InvalidCommand) << "7 kg is above Max1";
    place(5990);
    EXPECT_EQ(box.tare(), Status::Ok);
}

TEST_F(MultiIntervalBox, NetRoundedOnceToTheIntervalItFallsIn) {
    struct Case {
        double load;
        std::int32_t tareDivisions; // of 2 g
        double e;                   // of the net value
    };
    // For example 20003 − 6000 = 14003 g falls in the 5 g range and shows 14.005; 9003.4 − 6000 =
    // 3003.4 g falls in the 2 g range and shows 3.004; 25007 − 1000 = 24007 g falls in the 10 g
    // range and shows 24.01.
    const std::vector<Case> cases = {
        {20003, 3000, 5}, {9003.4, 3000, 2}, {16004, 1000, 5}, {25007, 500, 10}};
    for (const auto& c : cases) {
        ASSERT_EQ(box.presetTare(c.tareDivisions), Status::Ok);
        place(c.load);
        const Reading r = box.reading();
        // The tare is counted in 2 g divisions of the first range.
        const double trueNet = r.grossGrams - 2.0 * c.tareDivisions;
        EXPECT_NEAR(r.net, std::round(trueNet / c.e) * c.e / 1000, 1e-9) << c.load;
        // The 10 g range shows two decimals, the others three.
        EXPECT_EQ(r.decimals, c.e < 10 ? 3 : 2);
    }
}

TEST_F(Box, MinimumCapacityFollowsTheAccuracyClass) {
    struct Case {
        int capacityRow;
        int precisionRow;
        double minimumGrams;
    };
    const std::vector<Case> cases = {
        {7, 5, 100}, // class III, e = 5 g: 20 e
        {7, 1, 200}, // class III, e = 10 g: 20 e
        {7, 9, 50},  // class II, e = 1 g: 50 e
        {7, 3, 50},  // class II, two ranges, e1 = 1 g: 50 e
        {0, 9, 0.1}, // class II, e = 5 mg: 20 e
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("capacity row " + std::to_string(c.capacityRow) + ", precision row " +
                     std::to_string(c.precisionRow));
        OpBoxModel b(withRows(c.capacityRow, c.precisionRow), kSeed);
        b.setNoiseCounts(0);
        for (auto [load, below] :
             {std::pair{c.minimumGrams * 0.9, true}, std::pair{c.minimumGrams * 1.1, false}}) {
            b.setLoadGrams(load);
            b.tick(5000);
            EXPECT_EQ((b.reading().status & WG_STATUS_BELOW_MINIMUM) != 0, below) << load;
        }
    }
}

TEST_F(Box, InsideTheZeroBandTheWeightIsPlusZero) {
    for (int unit : {0, 1, 6}) {
        ASSERT_EQ(box.setUnit(unit), Status::Ok);
        // Small loads of either sign inside the zero band must show as plus zero in every unit.
        for (double load : {-1.0, -2.0, 1.0}) {
            place(load);
            const Reading r = box.reading();
            EXPECT_FALSE(std::signbit(r.gross)) << unit << " at " << load;
            EXPECT_FALSE(std::signbit(r.net)) << unit << " at " << load;
            EXPECT_FALSE(r.negative);
            char text[32];
            // The first character is '0' only when no minus sign is printed, and a negative zero
            // would get one.
            std::snprintf(text, sizeof text, "%.3f", r.net);
            EXPECT_EQ(text[0], '0') << text;
        }
    }
}

TEST_F(Box, PhysicalInputsAreHeldAtWhatTheCellCanTake) {
    place(1e300);
    Reading r = box.reading();
    // A huge load drives the raw AD to its top and never wraps round to negative.
    EXPECT_GT(r.grossGrams, 30000) << "a huge load never reads negative";
    EXPECT_EQ(r.status & WG_STATUS_OVERFLOW, WG_STATUS_OVERFLOW);
    EXPECT_EQ(r.rawAd, kAdMax);
    place(-1e300);
    EXPECT_EQ(box.reading().rawAd, kAdMin);
    place(std::nan(""));
    // Not a number is ignored, so the load stays at the previous -1e300 g.
    EXPECT_EQ(box.cell().loadGrams(), -1e300) << "not a number changes nothing";
    place(0);
    // Huge shocks and noise must stay finite through the clamps.
    box.shock(1e308);
    box.shock(1e308);
    box.setNoiseCounts(1e308);
    box.tick(1000);
    r = box.reading();
    EXPECT_TRUE(std::isfinite(box.cell().shockCounts()));
    EXPECT_TRUE(std::isfinite(r.grossGrams));
    EXPECT_EQ(r.rawAd, kAdMax);
    box.shock(-1e308);
    box.shock(-1e308);
    box.shock(-1e308);
    box.tick(1000);
    EXPECT_TRUE(std::isfinite(box.reading().grossGrams));
}

// ---------------------------------------------------------------- the cell

namespace {

// The instrument's maximum permissible error for a load, in grams.
double mpeGrams(const OpBoxModel& b, double grams) {
    // The division of the partial range the load falls in; the error limit comes in divisions and
    // is multiplied by it.
    const double e = b.rangePlan().divisionFor(grams);
    return wire::maximumPermissibleErrorDivisions(b.rangePlan().accuracy(), grams / e) * e;
}

// The fitted cell's allowance at the rated load, in grams.
double cellAllowanceGrams(const OpBoxModel& b) {
    // The allowance is a fraction of the capacity.
    return b.cell().memory().allowance() * b.capacityGramsNow();
}

} // namespace

TEST_F(Box, ALoadSetDownRingsAndStabilityWaitsForTheRing) {
    box.setLoadGrams(10000);
    double highest = 0;
    bool moving = false;
    int firstStableMs = -1;
    // Steps of 10 ms over 5 s, noting the first stable reading after the reading has moved.
    for (int ms = 10; ms <= 5000; ms += 10) {
        box.tick(10);
        highest = std::max(highest, box.reading().grossGrams);
        moving = moving || !box.reading().stable;
        if (moving && firstStableMs < 0 && box.reading().stable)
            firstStableMs = ms;
    }
    EXPECT_GT(highest, 10500) << "the platform overshoots";
    EXPECT_GT(firstStableMs, 1000) << "stable only once the ring has died away";
    EXPECT_LT(firstStableMs, 3000);
    EXPECT_DOUBLE_EQ(gross(), 10.0);
}

TEST_F(Box, VibrationShakesTheReadingsReproduciblyBesideTheNoise) {
    auto rawSpread = [](double vibration, std::uint32_t seed) {
        // A fresh box with no noise, so only vibration spreads the samples; returns their standard
        // deviation over 1000 samples.
        OpBoxModel b(factoryDefaults(), seed);
        b.setNoiseCounts(0);
        b.setVibrationCounts(vibration);
        std::vector<double> raw;
        for (int i = 0; i < 1000; ++i) {
            b.tick(kSampleMs);
            raw.push_back(b.reading().rawAd);
        }
        const double mean = std::accumulate(raw.begin(), raw.end(), 0.0) / raw.size();
        double sq = 0;
        for (double v : raw)
            sq += (v - mean) * (v - mean);
        return std::sqrt(sq / raw.size());
    };
    EXPECT_EQ(rawSpread(0, 3), 0);
    const double spread = rawSpread(5, 3);
    EXPECT_GT(spread, 2.5);
    EXPECT_LT(spread, 10);
    // The same seed gives exactly the same spread.
    EXPECT_EQ(rawSpread(5, 3), spread) << "the same seed shakes the same way";
}

TEST_F(Box, CreepStaysWithinTheCellsAllowanceAndRecovers) {
    // Each row has its own division and so its own allowance.
    for (int row : {1, 5, 9, 3}) {
        SCOPED_TRACE("precision row " + std::to_string(row));
        OpBoxModel b(withRows(7, row), kSeed);
        b.setNoiseCounts(0);
        b.setVibrationCounts(0);
        const double allowance = cellAllowanceGrams(b);
        const double e1 = b.rangePlan().firstDivision();
        b.setLoadGrams(30000);
        b.tick(kSettleMs);
        const double start = b.reading().grossGrams;
        b.tick(20 * 60'000 - kSettleMs);
        const double at20 = b.reading().grossGrams;
        // Held at full load to 20 minutes and then to 30.
        b.tick(10 * 60'000);
        const double at30 = b.reading().grossGrams;
        EXPECT_GT(at30 - start, 0.2 * allowance) << "it creeps";
        EXPECT_LE(at30 - start, allowance);
        // Creep slows: the last 10 minutes add no more than 15 % of the allowance.
        EXPECT_LE(at30 - at20, 0.15 * allowance);
        b.setLoadGrams(0);
        b.tick(kSettleMs);
        const double returned = b.reading().grossGrams;
        EXPECT_GT(returned, 0) << "the zero returns late";
        // The late zero stays within half of the first range's division.
        EXPECT_LE(returned, 0.5 * e1);
        b.tick(30 * 60'000);
        EXPECT_LT(b.reading().grossGrams, 0.02 * e1) << "and recovers";
    }
}

TEST_F(Box, ALoadingCycleShowsHysteresisWithinTheErrorLimits) {
    for (int row : {1, 5, 9, 3}) {
        SCOPED_TRACE("precision row " + std::to_string(row));
        OpBoxModel b(withRows(7, row), kSeed);
        b.setNoiseCounts(0);
        b.setVibrationCounts(0);
        // Up to Max and down again; step i down mirrors step 8 - i up.
        const std::vector<double> loads = {0, 7500, 15000, 22500, 30000, 22500, 15000, 7500};
        std::vector<double> errors;
        for (std::size_t i = 0; i < loads.size(); ++i) {
            b.setLoadGrams(loads[i]);
            b.tick(kSettleMs);
            errors.push_back(b.reading().grossGrams - loads[i]);
            EXPECT_LE(std::fabs(errors[i]), mpeGrams(b, loads[i])) << loads[i];
            // The upward steps are only checked against the error limit.
            if (i <= 4)
                continue;
            // Down reads higher than up, by no more than the cell may err there.
            const double rise = errors[i] - errors[8 - i];
            // Only the cell's share of the error limit is allowed for hysteresis.
            const double cellMpe = kLoadCellErrorShare * mpeGrams(b, loads[i]);
            EXPECT_GT(rise, 0.05 * cellMpe) << loads[i];
            EXPECT_LE(rise, cellMpe) << loads[i];
        }
    }
}

TEST_F(FineBox, LinearityLearningLeavesAResidualWithinADivision) {
    NonVolatile nv = withRows(7, 9);
    nv.linearity = 0;
    OpBoxModel b(nv, kSeed);
    b.setNoiseCounts(0);
    b.setVibrationCounts(0);
    // Each reading goes up from empty, so hysteresis is the same at every point.
    auto errorAt = [&](double load) {
        b.setLoadGrams(0);
        b.tick(kSettleMs);
        b.setLoadGrams(load);
        b.tick(kSettleMs);
        return b.reading().grossGrams - load;
    };
    EXPECT_GT(errorAt(7500), 5) << "the bow shows";
    ASSERT_EQ(b.loginFactory(), Status::Ok);
    ASSERT_EQ(b.unlock(), Status::Ok);
    // 15 kg, half the capacity, is on the platform when the bow is learnt.
    errorAt(15000);
    ASSERT_EQ(b.linearityStudy(), Status::Ok);
    for (double load : {7500.0, 22500.0}) {
        const double error = std::fabs(errorAt(load));
        EXPECT_LT(error, 0.5) << load << ": within half a division";
        EXPECT_GT(error, 0.05) << load << ": but not cancelled to nothing";
    }
}

TEST_F(Box, TheCellFollowsTheAmbientTemperatureWithATimeConstant) {
    box.setTemperatureC(40);
    box.tick(60'000);
    // The cell warms from 20 toward 40 °C. After 60 s it is at 20 + 20(1 − e^−0.1), which means a
    // 600 s time constant.
    EXPECT_NEAR(box.cell().cellTemperatureC(), 20 + 20 * (1 - std::exp(-0.1)), 0.05);
    EXPECT_EQ(box.temperatureSensorC(), 40) << "the board's sensor is quick";
    box.tick(kSoakMs);
    EXPECT_NEAR(box.cell().cellTemperatureC(), 40, 0.1);
    // A time constant of 0 makes the cell take the ambient temperature at the next sample.
    box.setThermalSeconds(0);
    box.setTemperatureC(-10);
    box.tick(kSampleMs);
    EXPECT_DOUBLE_EQ(box.cell().cellTemperatureC(), -10);
}

TEST_F(Box, ThreeThousandDivisionsNeedNoCompensationSixThousandDo) {
    struct Case {
        int precisionRow;
        bool compensated;
        bool withinMpe;
    };
    // Precision row 1 stays within the limit uncompensated. Row 5 exceeds it unless three
    // temperature points are learnt and compensation is switched on.
    const std::vector<Case> cases = {{1, false, true}, {5, false, false}, {5, true, true}};
    for (const auto& c : cases) {
        OpBoxModel b(withRows(7, c.precisionRow), kSeed);
        b.setNoiseCounts(0);
        b.setVibrationCounts(0);
        // Soaked at the temperature with an empty platform, then loaded and settled.
        auto settleAt = [&](double temperature, double load) {
            b.setLoadGrams(0);
            b.setTemperatureC(temperature);
            b.tick(kSoakMs);
            b.setLoadGrams(load);
            b.tick(kSettleMs);
        };
        if (c.compensated) {
            ASSERT_EQ(b.loginFactory(), Status::Ok);
            ASSERT_EQ(b.unlock(), Status::Ok);
            for (double t : {-10.0, 20.0, 40.0}) {
                settleAt(t, 0);
                ASSERT_EQ(b.zeroStudy(), Status::Ok);
                settleAt(t, 30000);
                ASSERT_EQ(b.fullWeightStudy(), Status::Ok);
            }
            ASSERT_EQ(b.temperatureSwitch(1), Status::Ok);
        }
        bool within = true;
        for (double t : {-10.0, 5.0, 30.0, 40.0}) {
            settleAt(t, 0);
            b.powerOn(); // zero-set at the temperature of the test
            b.setLoadGrams(30000);
            b.tick(kSettleMs);
            const double error = b.reading().grossGrams - 30000;
            within = within && std::fabs(error) <= mpeGrams(b, 30000);
            // 5 °C lies between learnt points, where the curved drift leaves some error.
            if (c.compensated && t == 5.0) {
                EXPECT_GT(std::fabs(error), 0.1) << "the curved drift is not compensated perfectly";
            }
        }
        EXPECT_EQ(within, c.withinMpe)
            << "precision row " << c.precisionRow << (c.compensated ? ", compensated" : "");
    }
}

TEST_F(Box, AShockBeyondWhatTheRepairCanAbsorbIsADamagedCell) {
    box.shock(40000); // 13 % of the span: the power-on zero still takes it
    box.powerOn();
    ASSERT_TRUE(box.powerOnZeroDone());
    factoryAccess();
    // A 13 % offset is more than the repair may absorb.
    EXPECT_EQ(box.rehab(), Status::InvalidData);
    const auto seals = box.nonVolatile().actualSeal.count;
    box.shock(-15000); // 8.3 % left: still repairable
    place(0);
    EXPECT_EQ(box.rehab(), Status::Ok);
    // The repair counts as one sealed change.
    EXPECT_EQ(box.nonVolatile().actualSeal.count, seals + 1);
}

TEST_F(Box, TheSealCountsAWindLevelChange) {
    const auto seals = box.nonVolatile().actualSeal.count;
    ASSERT_EQ(box.setWindLevel(2), Status::Ok);
    EXPECT_EQ(box.nonVolatile().actualSeal.count, seals + 1);
    EXPECT_EQ(box.actualSealText(), "COUNT=1;DATE=2025-01-02");
    // Setting the same level again changes nothing and counts nothing.
    ASSERT_EQ(box.setWindLevel(2), Status::Ok);
    EXPECT_EQ(box.nonVolatile().actualSeal.count, seals + 1) << "no change, no count";
}

TEST_F(Box, ZeroTrackingFollowsASlowDriftWithinItsBudget) {
    // 20 counts = 2 g = 0.4 e: inside the tracking band.
    box.shock(20);
    place(0);
    EXPECT_NEAR(box.reading().grossGrams, 2, 0.1) << "off: the drift shows";
    box.setZeroTracking(true);
    box.tick(10'000);
    EXPECT_NEAR(box.reading().grossGrams, 0, 0.05);
    box.shock(40); // 0.8 e at once: a load, not a drift
    box.tick(10'000);
    EXPECT_NEAR(box.reading().grossGrams, 4, 0.2);
    // The 40 counts are taken back before the slow drift.
    box.shock(-40);
    // 2 % of the capacity is 6000 counts; drift 8000 in small steps.
    for (int i = 0; i < 400; ++i) {
        box.shock(20);
        box.tick(2000);
    }
    // 8000 − 6000 = 2000 counts are left untracked, 200 g at 10 counts a gram, hence a reading
    // between 150 and 250.
    EXPECT_GT(box.reading().grossGrams, 150) << "tracking stops at the zero-setting budget";
    EXPECT_LT(box.reading().grossGrams, 250);
}
