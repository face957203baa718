#include "opbox/model/gravity.h"
#include "opbox/model/opbox_model.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace opbox;

namespace {

constexpr std::uint32_t kSeed = 7;

// A box on a 30 kg, 6000 e scale (e = 5 g, kg with 3 decimals), in the
// factory's city, and a noiseless cell unless a test wants noise.
class Box : public ::testing::Test {
protected:
    explicit Box(NonVolatile nv = factoryDefaults(), LoadCellRating rating = {})
        : box(std::move(nv), kSeed, rating) {
        box.setNoiseCounts(0);
        box.setToday({2025, 1, 2});
        box.powerOn(); // zeroed on a noiseless sample
    }
    void place(double grams) {
        box.setLoadGrams(grams);
        box.tick(1000);
    }
    void factoryAccess() {
        ASSERT_EQ(box.loginFactory(), Status::Ok);
        ASSERT_EQ(box.unlock(), Status::Ok);
    }
    double gross() const { return box.reading().gross; }

    OpBoxModel box;
};

NonVolatile withLinearity(double a) {
    NonVolatile nv = factoryDefaults();
    nv.linearity = a;
    return nv;
}

LoadCellRating cellWithSpan(double counts) {
    LoadCellRating rating;
    rating.ratedSpanCounts = counts;
    return rating;
}

} // namespace

TEST_F(Box, FreshBoxWeighsTrueInTheFactoryCity) {
    place(10000);
    const Reading r = box.reading();
    EXPECT_DOUBLE_EQ(r.gross, 10.0);
    EXPECT_DOUBLE_EQ(r.net, 10.0);
    EXPECT_DOUBLE_EQ(r.tare, 0.0);
    EXPECT_EQ(r.kind, wire::kKindNetTareGross);
    EXPECT_EQ(r.decimals, 3);
    EXPECT_EQ(r.unit, 1);
    EXPECT_EQ(r.weightAd, 10000);
    EXPECT_EQ(r.status & wire::kStatusStable, wire::kStatusStable);
    EXPECT_EQ(r.valueText, "10.000");
}

TEST_F(Box, MainUnitsConvertWithTheirTrueFactors) {
    struct Case {
        int mainUnit;
        int unitRow;
        int decimals;
        double gross;
    };
    const std::vector<Case> cases = {
        {0, 1, 3, 10.0},    {1, 0, 0, 10000.0}, {2, 6, 3, 16.535}, {3, 5, 1, 264.6},
        {4, 11, 3, 16.667}, {5, 10, 1, 266.7},  {6, 14, 2, 22.05}, {7, 13, 1, 352.7},
    };
    place(10000);
    for (const auto& c : cases) {
        ASSERT_EQ(box.setUnit(c.mainUnit), Status::Ok);
        const Reading r = box.reading();
        EXPECT_EQ(r.unit, c.unitRow) << "main unit " << c.mainUnit;
        EXPECT_EQ(r.decimals, c.decimals) << "main unit " << c.mainUnit;
        EXPECT_NEAR(r.gross, c.gross, 1e-9) << "main unit " << c.mainUnit;
    }
    EXPECT_EQ(box.setUnit(8), Status::IllegalData);
}

TEST_F(Box, PowerOnZeroOnlyWithinTwentyPercentOfCapacity) {
    const std::vector<std::pair<double, bool>> cases = {{0, true}, {5900, true}, {6100, false}};
    for (auto [load, zeroed] : cases) {
        box.setLoadGrams(load);
        box.powerOn();
        const Reading r = box.reading();
        EXPECT_EQ(box.powerOnZeroDone(), zeroed) << load;
        EXPECT_EQ(r.fault, !zeroed) << load;
        EXPECT_EQ((r.status & wire::kStatusNoPowerOnZero) != 0, !zeroed) << load;
        if (zeroed) {
            EXPECT_DOUBLE_EQ(r.gross, 0.0) << load;
        }
    }
}

TEST_F(Box, UnzeroedBoxZeroesOnceThePlatformIsBackInRange) {
    box.setLoadGrams(6100);
    box.powerOn();
    place(6100);
    EXPECT_FALSE(box.powerOnZeroDone());
    place(0);
    EXPECT_TRUE(box.powerOnZeroDone());
    EXPECT_DOUBLE_EQ(gross(), 0.0);
}

TEST_F(Box, OverflowAboveCapacityPlusNineDivisions) {
    place(30040); // Max + 9 e = 30045 g
    EXPECT_EQ(box.reading().status & wire::kStatusOverflow, 0);
    EXPECT_FALSE(box.reading().fault);
    place(30050);
    EXPECT_EQ(box.reading().status & wire::kStatusOverflow, wire::kStatusOverflow);
    EXPECT_TRUE(box.reading().fault);
}

TEST_F(Box, StableOnlyAfterTheReadingSettles) {
    box.setNoiseCounts(3);
    place(0);
    box.setLoadGrams(10000);
    box.tick(50);
    EXPECT_FALSE(box.reading().stable);
    box.tick(kStableWindowMs + 500);
    EXPECT_TRUE(box.reading().stable);
    EXPECT_DOUBLE_EQ(gross(), 10.0);
}

TEST_F(Box, ZeroOnlyWhenStableAndWithinTwoPercent) {
    box.setLoadGrams(300);
    box.tick(20);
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
    EXPECT_DOUBLE_EQ(r.net, 3.0);
    EXPECT_DOUBLE_EQ(r.gross, 5.0);
    EXPECT_TRUE(r.tareInUse);
    place(0);
    ASSERT_EQ(box.tare(), Status::Ok);
    r = box.reading();
    EXPECT_EQ(r.kind, wire::kKindNetTareGross);
    EXPECT_DOUBLE_EQ(r.tare, 0.0);
    EXPECT_FALSE(r.tareInUse);
}

TEST_F(Box, TareRefusedOnANegativeGross) {
    place(300);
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
    EXPECT_EQ(box.presetTare(6001), Status::InvalidData);
    EXPECT_EQ(box.presetTare(-1), Status::InvalidData);
    ASSERT_EQ(box.presetTare(0), Status::Ok);
    EXPECT_EQ(box.reading().kind, wire::kKindNetTareGross);
    EXPECT_DOUBLE_EQ(box.reading().tare, 0.0);
}

TEST_F(Box, IndicationCorrectedByCalibrationToUsageGravity) {
    const std::int32_t beijing = *cityGravityMicro(1);
    box.setSiteGravityMicro(beijing);
    place(10000);
    // Calibrated for the factory's gravity, the box reads heavy in Beijing.
    const double heavy = 10000.0 * beijing / factoryGravityMicro();
    EXPECT_NEAR(box.reading().grossGrams, heavy, 0.5);
    EXPECT_EQ(box.adjust(1, kNoCity, 0, 1, 0), Status::InvalidCommand) << "locked";
    factoryAccess();
    ASSERT_EQ(box.adjust(1, kNoCity, 0, 1, 0), Status::Ok);
    EXPECT_EQ(box.calibrationGravity(), factoryGravityMicro()) << "kept";
    EXPECT_EQ(box.usageGravity(), beijing);
    EXPECT_NEAR(box.reading().grossGrams, 10000.0, 0.5);
    EXPECT_EQ(box.info().gravityMicro, beijing);
}

TEST_F(Box, GravityCorrectionFromAReferenceWeightFindsTheSiteGravity) {
    const std::int32_t site = *cityGravityMicro(5); // Harbin
    box.setSiteGravityMicro(site);
    place(10000);
    // What the tool computes from the stable weight AD and the reported gravity.
    const Reading r = box.reading();
    const double d = std::round(1e6 * r.weightAd * (box.info().gravityMicro / 1e6) *
                                box.capacityGramsNow() / (10000.0 * kFullScaleCount));
    EXPECT_NEAR(d, site, 600);
    factoryAccess();
    ASSERT_EQ(box.adjust(1, 0, 0, kNoCity, static_cast<std::int32_t>(d)), Status::Ok);
    EXPECT_DOUBLE_EQ(gross(), 10.0);
}

TEST_F(Box, AdjustResolvesSitesAndRefusesUnknownValues) {
    factoryAccess();
    ASSERT_EQ(box.adjust(0, 52, 0, 1, 0), Status::Ok); // same city: usage fields ignored
    EXPECT_EQ(box.usageGravity(), *cityGravityMicro(52));
    EXPECT_EQ(box.calibrationGravity(), *cityGravityMicro(52));
    ASSERT_EQ(box.adjust(1, 1, 9793600, kNoCity, 9800000), Status::Ok); // value wins
    EXPECT_EQ(box.calibrationGravity(), 9793600);
    EXPECT_EQ(box.usageGravity(), 9800000);
    EXPECT_EQ(box.adjust(1, 78, 0, kNoCity, 0), Status::IllegalData);
    EXPECT_EQ(box.adjust(1, kNoCity, 9600000, kNoCity, 0), Status::IllegalData);
    EXPECT_EQ(box.adjust(2, kNoCity, 0, kNoCity, 0), Status::IllegalData);
    EXPECT_EQ(box.calibrationGravity(), 9793600) << "refusals change nothing";
}

TEST_F(Box, LearningNeedsFactoryModeAndUnlock) {
    EXPECT_EQ(box.zeroStudy(), Status::InvalidCommand);
    ASSERT_EQ(box.loginFactory(), Status::Ok);
    EXPECT_EQ(box.zeroStudy(), Status::InvalidCommand) << "still locked";
    box.setHardUnlock(true);
    EXPECT_EQ(box.zeroStudy(), Status::Ok);
    EXPECT_EQ(box.reading().status & wire::kStatusHardUnlocked, wire::kStatusHardUnlocked);
    EXPECT_EQ(box.unlock(), Status::Ok);
    box.logoutFactory();
    EXPECT_FALSE(box.softUnlocked()) << "leaving factory mode locks";
    EXPECT_EQ(box.unlock(), Status::InvalidCommand) << "soft unlock only in factory mode";
}

class MiscalibratedBox : public Box {
protected:
    MiscalibratedBox() : Box(factoryDefaults(), cellWithSpan(310000)) {}
};

TEST_F(MiscalibratedBox, ZeroAndFullWeightLearningFixTheSpan) {
    place(15000);
    EXPECT_NEAR(box.reading().grossGrams, 15500, 10);
    factoryAccess();
    place(0);
    ASSERT_EQ(box.zeroStudy(), Status::Ok);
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
    EXPECT_NEAR(box.reading().grossGrams, 15015, 1) << "the cell's bow shows";
    factoryAccess();
    place(3000);
    EXPECT_EQ(box.linearityStudy(), Status::InvalidData) << "not half the capacity";
    place(15000);
    ASSERT_EQ(box.linearityStudy(), Status::Ok);
    EXPECT_NEAR(box.nonVolatile().linearity, LoadCellRating{}.nonlinearity, 1e-5);
    EXPECT_DOUBLE_EQ(gross(), 15.0);
    place(30000);
    EXPECT_DOUBLE_EQ(gross(), 30.0);
}

TEST_F(Box, TemperatureCompensationFromTwoLearntTemperatures) {
    factoryAccess();
    for (double t : {20.0, 40.0}) {
        box.setTemperatureC(t);
        place(0);
        ASSERT_EQ(box.zeroStudy(), Status::Ok);
        place(30000);
        ASSERT_EQ(box.fullWeightStudy(), Status::Ok);
    }
    TemperatureReport report = box.temperatureReport();
    EXPECT_EQ(report.count, 2);
    EXPECT_EQ(report.level, 2);
    EXPECT_EQ(report.compensating, 0);
    EXPECT_EQ(report.points[0].temperatureC, 20);
    EXPECT_EQ(report.points[1].temperatureC, 40);
    EXPECT_EQ(report.points[1].zeroAd - report.points[0].zeroAd, 200);

    box.setTemperatureC(20);
    place(10000);
    EXPECT_GE(std::fabs(box.reading().grossGrams - 10000), 15) << "uncompensated drift";
    ASSERT_EQ(box.temperatureSwitch(1), Status::Ok);
    box.setTemperatureC(30);
    place(10000);
    EXPECT_DOUBLE_EQ(gross(), 10.0);
    EXPECT_EQ(box.temperatureReport().compensating, 1);
    EXPECT_EQ(box.temperatureSwitch(2), Status::IllegalData);
    ASSERT_EQ(box.clearTemperature(), Status::Ok);
    EXPECT_EQ(box.temperatureReport().count, 0);
}

TEST_F(Box, AntiDropRepairRederivesTheZeroAfterAShock) {
    box.shock(80000); // a quarter of the span: beyond the power-on zero range
    box.powerOn();
    EXPECT_TRUE(box.reading().fault);
    EXPECT_EQ(box.rehab(), Status::InvalidCommand);
    factoryAccess();
    ASSERT_EQ(box.rehab(), Status::Ok);
    EXPECT_FALSE(box.reading().fault);
    EXPECT_DOUBLE_EQ(gross(), 0.0);
    place(10000);
    EXPECT_DOUBLE_EQ(gross(), 10.0);
    box.setLoadGrams(0);
    box.powerOn();
    EXPECT_TRUE(box.powerOnZeroDone()) << "the repair is kept";
}

TEST_F(Box, SettingsCheckTheirTables) {
    factoryAccess();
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
    const auto sealsBefore = box.nonVolatile().actualSeal.count;
    ASSERT_EQ(box.clearParameters(), Status::Ok);
    const NonVolatile& nv = box.nonVolatile();
    EXPECT_EQ(nv.capacityRow, factoryDefaults().capacityRow);
    EXPECT_EQ(nv.mainUnit, 0);
    EXPECT_EQ(nv.password, "480913");
    EXPECT_EQ(nv.actualSeal.count, sealsBefore + 1);
}

TEST_F(Box, SealsCountChangesAndLeavingFactoryModeCertifies) {
    EXPECT_EQ(box.actualSealText(), "COUNT=0;DATE=2024-01-01");
    factoryAccess();
    ASSERT_EQ(box.adjust(1, 1, 0, 1, 0), Status::Ok);
    EXPECT_EQ(box.actualSealText(), "COUNT=1;DATE=2025-01-02");
    EXPECT_EQ(box.certificationSealText(), "COUNT=0;DATE=2024-01-01");
    ASSERT_EQ(box.logoutFactory(), Status::Ok);
    EXPECT_EQ(box.certificationSealText(), "COUNT=1;DATE=2025-01-02");
}

TEST_F(Box, PowerOnProtocolSavedRestoredAndOverridden) {
    ASSERT_EQ(box.changeProtocol(1), Status::Ok);
    ASSERT_EQ(box.switchProtocol(1), Status::Ok);
    box.powerOn();
    EXPECT_EQ(box.protocol(), 1);
    ASSERT_EQ(box.switchProtocol(2), Status::Ok);
    box.powerOn();
    EXPECT_EQ(box.protocol(), 3);
    box.setProtocolOverride(2);
    box.powerOn();
    EXPECT_EQ(box.protocol(), 2);
    EXPECT_EQ(box.changeProtocol(4), Status::IllegalData);
    EXPECT_EQ(box.switchProtocol(3), Status::IllegalData);
}

TEST_F(Box, PasswordIsTheStoredOne) {
    EXPECT_TRUE(box.passwordMatches("480913"));
    EXPECT_FALSE(box.passwordMatches("480914"));
    EXPECT_FALSE(box.passwordMatches(""));
}

TEST_F(Box, NonVolatileRevisionGrowsOnlyWithStoredChanges) {
    const auto before = box.nvRevision();
    place(1000);
    ASSERT_EQ(box.tare(), Status::Ok);
    ASSERT_EQ(box.setRate(20), Status::Ok);
    EXPECT_EQ(box.nvRevision(), before);
    ASSERT_EQ(box.setWindLevel(2), Status::Ok);
    EXPECT_GT(box.nvRevision(), before);
}

TEST_F(Box, DiagnosticsMarkReportsAsAdValues) {
    box.setDiagnostics(true);
    place(1000);
    const Reading r = box.reading();
    EXPECT_EQ(r.kind, wire::kKindAdDiagnostic);
    EXPECT_NEAR(r.filteredAd - r.zeroAd, 10000, 25); // 10 counts a gram, and the bow
    EXPECT_EQ(r.weightAd, 1000);
}
