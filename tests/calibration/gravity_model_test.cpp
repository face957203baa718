// The gravity model without a window: the latitude-altitude formula, the
// integer gravity value, the city lookup and the reading of both sites.
#include "rules/GravityModel.h"
#include "rules/NumberParsing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using kq3::SiteEntry;
using kq3::SiteParameters;

namespace {

// Each helper sets one mode flag on an otherwise default SiteEntry and fills in only that mode's
// texts.
SiteEntry byGravity(const QString& text) {
    SiteEntry entry;
    entry.byGravity = true;
    entry.gravityText = text;
    return entry;
}

SiteEntry byLatitudeAltitude(const QString& latitude, const QString& altitude) {
    SiteEntry entry;
    entry.byLatitudeAltitude = true;
    entry.latitudeText = latitude;
    entry.altitudeText = altitude;
    return entry;
}

SiteEntry byCity(const QString& name) {
    SiteEntry entry;
    entry.byCity = true;
    entry.cityName = name;
    return entry;
}

// Runs read and returns the ConversionError's message, or "(no error)" if nothing was thrown; any
// other exception passes through.
QString conversionMessage(const std::function<void()>& read) {
    try {
        read();
    } catch (const kq3::ConversionError& e) {
        return e.message();
    }
    return u"(no error)"_s;
}

// The sign of the latitude does not matter (90 and -90 give the same value), altitude lowers
// gravity (1000 gives 9777593 against 9780662 at 0), and a negative altitude raises it. The usage
// site is a city looked up in an empty table, which does not throw.
TEST(GravityModelTest, LatitudeInDegreesAndAltitudeGiveTheGravityValue) {
    struct Case {
        const char* latitude;
        const char* altitude;
        std::int32_t value;
    } cases[] = {
        {"0", "0", 9780662},    {"0", "1000", 9777593},  {"0", "-100", 9780969},
        {"90", "0", 9832638},   {"-90", "0", 9832638},   {"45", "0", 9806650},
        {"39.9", "0", 9802048}, {"39.9", "44", 9801913},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.latitude) + " " + c.altitude);
        const auto sites = kq3::readSites(
            byLatitudeAltitude(QString::fromUtf8(c.latitude), QString::fromUtf8(c.altitude)),
            byCity(u"nowhere"_s), {});
        EXPECT_EQ(sites.calibration, (SiteParameters{kq3::kNoCity, c.value}));
    }
    // The unrounded formula at the equator and altitude 0 gives 9.7806623775; times 1,000,000 that
    // is 9780662.3775, which rounds to 9780662 as in the first case.
    EXPECT_DOUBLE_EQ(kq3::gravityAtLatitudeAltitude(0, 0), 9.7806623775);
}

// A typed gravity becomes millionths as an integer, e.g. "9.7936" gives 9793600 and "-9.8" gives
// -9800000.
TEST(GravityModelTest, TypedGravityBecomesMillionthsThroughFifteenDigits) {
    struct Case {
        const char* typed;
        std::int32_t value;
    } cases[] = {{"9.8", 9800000}, {"9.7936", 9793600}, {"9.806650", 9806650},
                 {"0", 0},         {"-9.8", -9800000},  {"9.999999", 9999999}};
    for (const auto& c : cases) {
        const auto sites = kq3::readSites(byCity(u""_s), byGravity(QString::fromUtf8(c.typed)), {});
        EXPECT_EQ(sites.usage, (SiteParameters{kq3::kNoCity, c.value})) << c.typed;
    }
}

// A typed gravity must give a whole number of millionths that fits in int32: "9.79361234" gives
// 9793612.34, which is not whole, and "3000" gives 3000000000, which is above 2147483647. An empty
// text is not a number at all.
TEST(GravityModelTest, TextsThatAreNoNumberOrNoWholeGravityAreConversionErrors) {
    struct Case {
        SiteEntry calibration;
        SiteEntry usage;
        QString message;
    } cases[] = {
        {byGravity(u"9.79361234"_s), byGravity(u"9.8"_s),
         u"'9793612.34' is not a valid integer value"_s},
        {byGravity(u"3000"_s), byGravity(u"9.8"_s), u"'3000000000' is not a valid integer value"_s},
        {byGravity(u""_s), byGravity(u"9.8"_s), u"'' is not a valid floating point value"_s},
        {byLatitudeAltitude(u"north"_s, u"0"_s), byGravity(u"9.8"_s),
         u"'north' is not a valid floating point value"_s},
        {byLatitudeAltitude(u"0"_s, u"10 m"_s), byGravity(u"9.8"_s),
         u"'10 m' is not a valid floating point value"_s},
        // Typed gravities are read before any latitude, and the calibration
        // site's before the usage site's.
        {byLatitudeAltitude(u"x"_s, u"0"_s), byGravity(u"y"_s),
         u"'y' is not a valid floating point value"_s},
        {byGravity(u"a"_s), byGravity(u"b"_s), u"'a' is not a valid floating point value"_s},
        {byGravity(u"9.1234567"_s), byGravity(u"9.7654321"_s),
         u"'9123456.7' is not a valid integer value"_s},
    };
    // Every case must throw a ConversionError with exactly its message; "(no error)" would fail
    // the comparison.
    for (const auto& c : cases) {
        EXPECT_EQ(conversionMessage([&] { kq3::readSites(c.calibration, c.usage, {}); }),
                  c.message);
    }
}

// The code equals the row index for rows 0 to 77 and is 50 more from row 78 on (78 gives 128, 100
// gives 150, 120 gives 170). Matching is on the exact text, so a trailing space finds nothing, and
// with duplicate texts the first row wins.
TEST(GravityModelTest, CityNamesGiveTheirCodeAndNoGravity) {
    const kq3::TextTables texts;
    const auto& cities = texts.cities();
    EXPECT_EQ(kq3::LookupCityCode(cities, cities[0].text), 0);
    EXPECT_EQ(kq3::LookupCityCode(cities, cities[77].text), 77);
    EXPECT_EQ(kq3::LookupCityCode(cities, cities[78].text), 128);
    EXPECT_EQ(kq3::LookupCityCode(cities, cities[120].text), 170);
    EXPECT_EQ(kq3::LookupCityCode(cities, u"Atlantis"_s), kq3::kNoCity);
    EXPECT_EQ(kq3::LookupCityCode(cities, u""_s), kq3::kNoCity);
    EXPECT_EQ(kq3::LookupCityCode(cities, cities[5].text + u' '), kq3::kNoCity);

    kq3::CityTable renamed = cities;
    renamed[3].text = renamed[90].text;
    EXPECT_EQ(kq3::LookupCityCode(renamed, cities[90].text), 3); // the first equal row

    // A site given by city carries the city's code and a gravity of 0.
    const auto sites = kq3::readSites(byCity(cities[1].text), byCity(cities[100].text), cities);
    EXPECT_EQ(sites.calibration, (SiteParameters{1, 0}));
    EXPECT_EQ(sites.usage, (SiteParameters{150, 0}));
}

// An exact .5 goes to the even neighbour, in both directions from zero; anything past .5 rounds
// away.
TEST(GravityModelTest, RoundingGoesToTheEvenNeighbourOnATie) {
    EXPECT_EQ(kq3::roundHalfEven(9780662.5), 9780662);
    EXPECT_EQ(kq3::roundHalfEven(9780663.5), 9780664);
    EXPECT_EQ(kq3::roundHalfEven(-2.5), -2);
    EXPECT_EQ(kq3::roundHalfEven(9780662.5000001), 9780663);
}

// A weight reading of 10010 against a reference of 10000 moves 9.7936 up by the same 0.1%, to
// 9803394. The accepted range is 9750000 to 9832700 inclusive, a negative reference gives a
// negative value that is rejected, and a zero capacity or reference throws ArithmeticError.
TEST(GravityModelTest, CorrectedGravityFromTheReferenceWeight) {
    struct Case {
        std::int32_t weightAd;
        double boxGravity;
        std::int32_t capacity;
        std::int32_t reference;
        double value;
        bool accepted;
    } cases[] = {
        {10010, 9.7936, 30000, 10000, 9803394, true},
        {10000, 9.75, 30000, 10000, 9750000, true},
        {10000, 9.8327, 30000, 10000, 9832700, true},
        {10000, 9.749999, 30000, 10000, 9749999, false},
        {10000, 9.832701, 30000, 10000, 9832701, false},
        {10010, 9.7936, 30000, -10000, -9803394, false},
        {5000, 9.8, 1500, 250, 9800000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const double value =
            kq3::correctedGravityValue(c.weightAd, c.boxGravity, c.capacity, c.reference);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(kq3::isAcceptedGravityValue(value), c.accepted);
    }
    for (auto [capacity, reference] : {std::pair{30000, 0}, std::pair{0, 10000}}) {
        try {
            kq3::correctedGravityValue(10010, 9.7936, capacity, reference);
            ADD_FAILURE() << "no division error";
        } catch (const kq3::ArithmeticError& e) {
            EXPECT_STREQ(e.what(), "Floating point division by zero");
        }
    }
}

} // namespace
