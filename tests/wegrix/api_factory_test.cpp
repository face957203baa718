// The factory functions of libwegrix.so against a real opbox-sim.
#include "api_fixture.h"

#include <ctime>

namespace wegrix::testing {
namespace {

// Each test starts on a simulator whose physics move only through settleAt, with the stream
// already stopped, so every report logged later comes from the test's own calls.
class FactoryTest : public ApiTest {
protected:
    void SetUp() override {
        // The base SetUp configures the library and clears the log, so it must run before the
        // simulator is opened. quietStream needs the open link because it sends __Frequency.
        ApiTest::SetUp();
        openSimOnManualClock();
        quietStream();
    }
    // Login must come before unlock: outside factory mode the box refuses __UnlockSafe with
    // INVALID_COMMAND. An ASSERT that fails here ends only this helper, not the calling test.
    void enterFactory() {
        ASSERT_TRUE(__LoginfactoryMode(kPassword)) << __WegrixLastResult();
        ASSERT_TRUE(__UnlockSafe(kPassword)) << __WegrixLastResult();
    }
    // Clears the log so that the one OpBoxInfo report of this call is the only one counted. Index
    // 0 reads 1 while unlocked and 0 while locked, 3 is the capacity row, 4 the precision row and
    // 5 the gravity. With no report it returns six -1 values, so callers can still index every
    // field and their checks fail instead of crashing.
    std::vector<double> info() {
        Reports::log().clear();
        EXPECT_TRUE(__GetOpBoxInfo(kPassword)) << __WegrixLastResult();
        const auto got = Reports::log().of(ReportKind::OpBoxInfo);
        EXPECT_EQ(got.size(), 1u);
        return got.empty() ? std::vector<double>(6, -1) : got[0].numbers;
    }
    // Expects `call` to fail with the box's status `code`.
    void refused(bool result, std::int32_t code, const char* what) {
        EXPECT_FALSE(result) << what;
        EXPECT_EQ(__WegrixLastResult(), code) << what;
    }
};

// The log is empty after SetUp, so exactly the two reports of this call are seen, both delivered
// on the test's thread before __GetOpBoxInfo returns.
TEST_F(FactoryTest, GetOpBoxInfoReportsStatusThenVersionBeforeReturning) {
    EXPECT_TRUE(__GetOpBoxInfo(kPassword));
    const auto all = Reports::log().all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].kind, ReportKind::OpBoxInfo);
    EXPECT_EQ(all[1].kind, ReportKind::Version);
    for (const auto& r : all)
        EXPECT_EQ(r.thread, std::this_thread::get_id());
    EXPECT_EQ(all[0].numbers[3], 7);       // scale type: capacity row
    EXPECT_EQ(all[0].numbers[5], 9789129); // gravity, millionths
    EXPECT_EQ(all[1].texts[0], "1203");
    EXPECT_EQ(all[1].numbers, (std::vector<double>{2024, 3, 18}));
    refused(__GetOpBoxInfo("123456"), WG_RESULT_ILLEGAL_DATA, "wrong password");
}

// __lockSafe locks the box while factory mode stays on, which is why the second __UnlockSafe needs
// no new login. Logging out then locks the box as well.
TEST_F(FactoryTest, ProtectionFollowsLoginUnlockLockAndLogout) {
    refused(__UnlockSafe(kPassword), WG_RESULT_INVALID_COMMAND, "unlock outside factory mode");
    EXPECT_EQ(info()[0], 0);
    enterFactory();
    EXPECT_EQ(info()[0], 1);
    EXPECT_TRUE(__lockSafe(kPassword));
    EXPECT_EQ(info()[0], 0);
    ASSERT_TRUE(__UnlockSafe(kPassword));
    EXPECT_TRUE(__LogoutfactoryMode(kPassword));
    EXPECT_EQ(info()[0], 0) << "leaving factory mode locks the box";
    // The simulator's own state shows that factory mode itself was left, not only the lock.
    EXPECT_EQ(sim_->stateNumber("box.factory_mode"), 0);
}

// Each learning step runs on a settled, noise-free load: zero at 0 g, full weight at 30000 g, the
// 25 step at 12000 g and linearity at 15000 g, half the full weight. Linearity at 1000 g is
// refused with INVALID_DATA.
TEST_F(FactoryTest, LearningNeedsFactoryModeAndTheRightLoad) {
    refused(__ZeroStudy(kPassword), WG_RESULT_INVALID_COMMAND, "zero study while locked");
    enterFactory();
    settleAt(0);
    EXPECT_TRUE(__ZeroStudy(kPassword)) << __WegrixLastResult();
    settleAt(30000);
    EXPECT_TRUE(__FullWeightStudy(kPassword)) << __WegrixLastResult();
    settleAt(12000);
    EXPECT_TRUE(__study25weight(kPassword)) << __WegrixLastResult();
    settleAt(15000);
    EXPECT_TRUE(__LinearityStudy(kPassword)) << __WegrixLastResult();
    settleAt(1000);
    refused(__LinearityStudy(kPassword), WG_RESULT_INVALID_DATA, "linearity far from half load");
}

// Capacity and precision rows are written only in factory mode, and the status report echoes them
// at indexes 3 and 4. Row 21 and precision 10 are refused with ILLEGAL_DATA.
TEST_F(FactoryTest, CapacityAndPrecisionShowInTheStatusReport) {
    refused(__FullWeightf(3, kPassword), WG_RESULT_INVALID_COMMAND, "capacity while locked");
    enterFactory();
    EXPECT_TRUE(__FullWeightf(3, kPassword));
    EXPECT_TRUE(__PrecisionValue(4, kPassword));
    const auto status = info();
    EXPECT_EQ(status[3], 3);
    EXPECT_EQ(status[4], 4);
    refused(__FullWeightf(21, kPassword), WG_RESULT_ILLEGAL_DATA, "capacity row 21");
    refused(__PrecisionValue(10, kPassword), WG_RESULT_ILLEGAL_DATA, "precision row 10");
}

// onTemperature flattens the report into three header numbers (compensating, level, count) and
// then three numbers per point. So 3 + 15 × 3 = 48 entries means 15 points. Compensation reads 0
// even after it is switched on with 1, because the table was just cleared.
TEST_F(FactoryTest, TemperatureCompensationIsClearedSwitchedAndRead) {
    enterFactory();
    EXPECT_TRUE(__ClearTemperatureValue(kPassword));
    EXPECT_TRUE(__TemperatureExpiation(1, kPassword));
    refused(__TemperatureExpiation(2, kPassword), WG_RESULT_ILLEGAL_DATA, "switch value 2");
    Reports::log().clear();
    EXPECT_TRUE(__Temperatureex(kPassword));
    const auto table = Reports::log().of(ReportKind::Temperature);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].thread, std::this_thread::get_id());
    EXPECT_EQ(table[0].numbers[0], 0) << "no points, so nothing to compensate with";
    EXPECT_EQ(table[0].numbers[2], 0);
    EXPECT_EQ(table[0].numbers.size(), 3u + 15 * 3);
}

// The code comes back through the country callback that configureLibrary registers. It arrives on
// the calling thread before __GetOpBoxCountryCode returns.
TEST_F(FactoryTest, CountryCodeIsSetAndReportedBack) {
    enterFactory();
    EXPECT_TRUE(__SetOpBoxCountryCode(5, kPassword));
    refused(__SetOpBoxCountryCode(-1, kPassword), WG_RESULT_ILLEGAL_DATA, "no country chosen");
    Reports::log().clear();
    EXPECT_TRUE(__GetOpBoxCountryCode(kPassword));
    const auto got = Reports::log().of(ReportKind::Country);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].numbers[0], 5);
    EXPECT_EQ(got[0].thread, std::this_thread::get_id());
}

// The wind level and both seal fetches succeed while the box is still locked. Rehab runs in
// factory mode with the scale at rest at 0 g, and __Clearparameter turns capacity row 3 back into
// 7, the row the first status test expects.
TEST_F(FactoryTest, WindLevelSealsRehabAndClearParameters) {
    EXPECT_TRUE(__SetWindLevel(2, kPassword));
    EXPECT_EQ(sim_->stateNumber("nonvolatile.wind_level"), 2);
    refused(__SetWindLevel(4, kPassword), WG_RESULT_ILLEGAL_DATA, "wind level 4");
    EXPECT_TRUE(__Getleadinfo(kPassword));
    EXPECT_TRUE(__GetleadinfoEx(kPassword));
    enterFactory();
    settleAt(0);
    EXPECT_TRUE(__Rehab(kPassword)) << __WegrixLastResult();
    EXPECT_TRUE(__FullWeightf(3, kPassword));
    EXPECT_TRUE(__Clearparameter(kPassword));
    EXPECT_EQ(info()[3], 7) << "clearing restores the factory capacity";
}

// The site gravities are in millionths and are stored as calibration and usage gravity. A locked
// box refuses with INVALID_COMMAND. Once unlocked, site mode 2 and a usage gravity of 1 are
// refused with ILLEGAL_DATA.
TEST_F(FactoryTest, AdjustSendsBothSites) {
    refused(__Adjust(1, 255, 0, 255, 9794000, kPassword), WG_RESULT_INVALID_COMMAND,
            "adjust while locked");
    enterFactory();
    EXPECT_TRUE(__Adjust(1, 255, 9801000, 255, 9794000, kPassword)) << __WegrixLastResult();
    EXPECT_EQ(sim_->stateNumber("nonvolatile.calibration_gravity"), 9801000);
    EXPECT_EQ(sim_->stateNumber("nonvolatile.usage_gravity"), 9794000);
    // The box reports the usage gravity referred to a calibration in the
    // factory's city (9789129): 9789129 × 9794000 / 9801000.
    EXPECT_EQ(info()[5], 9782137);
    refused(__Adjust(2, 255, 0, 255, 0, kPassword), WG_RESULT_ILLEGAL_DATA, "site mode 2");
    refused(__Adjust(1, 255, 0, 255, 1, kPassword), WG_RESULT_ILLEGAL_DATA, "gravity 1");
}

// The local date as the simulator records it.
std::vector<int> localDate() {
    // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1. localtime_r fills the
    // caller's struct rather than a shared static one.
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

TEST_F(FactoryTest, TheFetchedSealRecordIsHandedToTheCaller) {
    WgSealRecord record{};
    // Zeroes the record before each fetch so that a value left over from an earlier fetch cannot
    // pass, then copies out the stored record. The plain function pointer fits both __Getleadinfo
    // and __GetleadinfoEx.
    const auto fetched = [&](bool (*fetch)(const char*)) {
        record = WgSealRecord{};
        EXPECT_TRUE(fetch(kPassword)) << __WegrixLastResult();
        EXPECT_TRUE(__WegrixLastSealRecord(&record)) << __WegrixLastResult();
        EXPECT_EQ(__WegrixLastResult(), WG_RESULT_OK);
        return std::vector<int>{record.seal, record.changeCount};
    };
    // Before any change, the certification record counts 0 and carries the date the simulator
    // starts with.
    EXPECT_EQ(fetched(__Getleadinfo), (std::vector<int>{WG_SEAL_CERTIFICATION, 0}));
    EXPECT_EQ((std::vector<int>{record.year, record.month, record.day}),
              (std::vector<int>{2024, 1, 1}));
    EXPECT_FALSE(__WegrixLastSealRecord(nullptr));

    // A change of a metrological parameter counts in the actual record at once
    // and in the certification record once factory mode is left.
    enterFactory();
    // The date is taken before and after the change, so a day rollover during the call still
    // matches one of them.
    const auto before = localDate();
    ASSERT_TRUE(__FullWeightf(3, kPassword)) << __WegrixLastResult();
    const auto after = localDate();
    EXPECT_EQ(fetched(__GetleadinfoEx), (std::vector<int>{WG_SEAL_ACTUAL, 1}));
    const std::vector<int> changed{record.year, record.month, record.day};
    EXPECT_TRUE(changed == before || changed == after);
    EXPECT_EQ(fetched(__Getleadinfo), (std::vector<int>{WG_SEAL_CERTIFICATION, 0}));
    ASSERT_TRUE(__LogoutfactoryMode(kPassword));
    EXPECT_EQ(fetched(__Getleadinfo), (std::vector<int>{WG_SEAL_CERTIFICATION, 1}));

    // A failed fetch leaves no record behind, so an old one is never taken
    // for its answer.
    refused(__GetleadinfoEx("123456"), WG_RESULT_ILLEGAL_DATA, "seal with a wrong password");
    EXPECT_FALSE(__WegrixLastSealRecord(&record));
    EXPECT_EQ(__WegrixLastResult(), WG_RESULT_INVALID_DATA);
    EXPECT_EQ(record.changeCount, 1) << "the caller's record is left alone";
}

} // namespace
} // namespace wegrix::testing
