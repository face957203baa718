/*
 * Tests the JSON form of the box's non-volatile parameters and the snapshot that describe builds
 * from a running model. Set values must survive toJson, a text dump and a parse back. Missing keys
 * fall back to factory defaults. Each unusable value must raise std::invalid_argument whose
 * message names the field or rule. The password must never appear in a refusal or in a snapshot.
 */
#include "opbox/model/opbox_model.h"
#include "opbox/model/state_json.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace opbox;
using nlohmann::json;

// The value goes through dump() and parse() rather than straight from toJson, so every set field
// must also survive as JSON text.
TEST(StateJson, NonVolatileParametersRoundTrip) {
    NonVolatile nv = factoryDefaults();
    nv.password = "123456";
    nv.firmware = {"1307", {2025, 6, 30}};
    nv.capacityRow = 12;
    nv.precisionRow = 2;
    nv.mainUnit = 6;
    nv.windLevel = 3;
    nv.countryCode = 4;
    nv.powerOnProtocol = 1;
    nv.zeroAd = 90001;
    nv.span = 301234.5;
    nv.linearity = 0.0017;
    nv.siteMode = 0;
    nv.calibrationCity = 1;
    nv.calibrationGravityMicro = 9801500;
    nv.usageCity = wire::kNoCity;
    nv.usageGravityMicro = 9793600;
    nv.temperatureCompensation = true;
    nv.temperaturePoints = {{20, 84210, 300000}, {40, 84410, 300120.25}};
    nv.certificationSeal = {3, {2025, 1, 2}};
    nv.actualSeal = {5, {2025, 2, 3}};
    EXPECT_EQ(nonVolatileFromJson(json::parse(toJson(nv).dump())), nv);
}

TEST(StateJson, MissingKeysKeepFactoryDefaults) {
    const NonVolatile nv = nonVolatileFromJson(json{{"wind_level", 2}});
    NonVolatile expected = factoryDefaults();
    expected.windLevel = 2;
    EXPECT_EQ(nv, expected);
}

TEST(StateJson, UnusableStateIsRefusedWithItsReason) {
    // Each case pairs an input with a word its error message must contain. Later cases hold values
    // that a conversion would silently change: 4294967303 is 2^32 + 7, which wraps to 7 in 32
    // bits, and 7.9 would truncate to 7. The date 2023-02-29 falls in a year that is not a leap
    // year.
    const std::vector<std::pair<json, std::string>> cases = {
        {json{{"capacity_row", 21}}, "capacity"},
        {json{{"power_on_protocol", 0}}, "protocol"},
        {json{{"usage_gravity", 5}}, "gravity"},
        {json{{"span", "big"}}, "type"},
        {json{{"firmware_date", "2025/1/1"}}, "yyyy-mm-dd"},
        {json::array(), "object"},
        // Nothing is narrowed, wrapped or rounded on the way in.
        {json{{"capacity_row", 4294967303u}}, "capacity_row"},
        {json{{"capacity_row", 7.9}}, "capacity_row"},
        {json{{"zero_ad", 99999999999}}, "zero_ad"},
        {json{{"zero_ad", 1e30}}, "zero_ad"},
        {json{{"span", 1e300}}, "span"},
        {json{{"linearity", 7}}, "linearity"},
        {json{{"actual_seal", {{"count", -1}, {"date", "2024-01-01"}}}}, "actual_seal.count"},
        {json{{"certification_seal", {{"count", 1}}}}, "certification_seal"},
        {json{{"firmware_date", "2024-99-99"}}, "firmware_date"},
        {json{{"firmware_date", "2023-02-29"}}, "firmware_date"},
        {json{{"firmware_version", "12a3"}}, "firmware_version"},
        {json{{"hardware_id", std::string(256, 'H')}}, "hardware_id"},
        {json{{"password", std::string("4809\0"
                                       "13",
                                       7)}},
         "password"},
        {json{{"temperature_compensation", 1}}, "temperature_compensation"},
        {json{{"usage_city", 300}}, "usage_city"},
        {json{{"temperature_points", {{{"temperature", 20}, {"zero_ad", 1e12}, {"span", 3e5}}}}},
         "temperature_points[0].zero_ad"},
    };
    // An accepted case only adds a failure and the loop goes on, so one run reports every input
    // that slipped through.
    for (const auto& [j, word] : cases) {
        try {
            nonVolatileFromJson(j);
            ADD_FAILURE() << j.dump() << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(word), std::string::npos)
                << j.dump() << ": " << e.what();
        }
    }
}

// The message must not contain four sevens in a row, so it may name the field but never echo the
// value.
TEST(StateJson, RefusalNeverShowsThePassword) {
    try {
        nonVolatileFromJson(json{{"password", std::string(40, '7')}});
        ADD_FAILURE() << "a 40-byte password was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()).find("7777"), std::string::npos) << e.what();
    }
}

TEST(StateJson, SnapshotShowsWorldBoxAndReading) {
    // Noise is set to zero so the reading is exact. A load of 2500 g must show as a gross of 2.5,
    // and tick(5000) lets the platform settle before describe reads it.
    OpBoxModel box(factoryDefaults(), 1);
    box.setNoiseCounts(0);
    box.setLoadGrams(2500);
    box.tick(5000); // the platform stops ringing
    const json j = describe(box);
    EXPECT_DOUBLE_EQ(j["world"]["load_g"].get<double>(), 2500);
    EXPECT_EQ(j["box"]["protocol"], 3);
    EXPECT_DOUBLE_EQ(j["reading"]["gross"].get<double>(), 2.5);
    EXPECT_EQ(j["nonvolatile"]["capacity_row"], 7);
    EXPECT_EQ(j["nonvolatile"]["password_set"], true);
    // password_set reports that a password exists, while the whole dump must not contain the text
    // 480913.
    EXPECT_EQ(j.dump().find("480913"), std::string::npos) << "the password is never shown";
}
