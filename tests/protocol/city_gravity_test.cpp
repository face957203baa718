/*
 * Tests the local gravity formula, the city table's codes and the gravity each city code yields.
 */
#include "protocol/city_gravity.h"

#include <gtest/gtest.h>

TEST(Gravity, FormulaAtTheEquatorThePoleAndAltitude) {
    // At latitude 0 and height 0 both sine terms vanish, leaving the constant 9.780318 m/s².
    EXPECT_NEAR(wire::localGravity(0, 0), 9.780318, 1e-9);
    // sin^2 90 = 1, sin^2 180 = 0
    EXPECT_NEAR(wire::localGravity(90, 0), 9.780318 * 1.0053024, 1e-9);
    // At 45 degrees sin²45 = 0.5 and sin²90 = 1, so both latitude corrections appear.
    EXPECT_NEAR(wire::localGravity(45, 0), 9.780318 * (1 + 0.0053024 * 0.5 - 0.0000058), 1e-9);
    // Climbing 1000 m lowers g by 0.003085, which is 3.085e-6 per metre.
    EXPECT_NEAR(wire::localGravity(0, 0) - wire::localGravity(0, 1000), 0.003085, 1e-9);
    // Latitude enters only through squared sines, so south and north give the same value.
    EXPECT_DOUBLE_EQ(wire::localGravity(-33.9, 40), wire::localGravity(33.9, 40));
}

TEST(Gravity, CityCodesFollowTheTableRows) {
    const auto all = wire::cities();
    ASSERT_EQ(all.size(), 121u);
    // Rows 0 to 77 carry codes 0 to 77, and every later row is offset by 50. The last of the 121
    // rows, row 120, therefore carries code 170, and codes 78 to 127 are unused.
    for (std::size_t row = 0; row < all.size(); ++row)
        EXPECT_EQ(all[row].code, row < 78 ? row : row + 50) << "row " << row;
    EXPECT_FALSE(wire::cityByCode(78));
    EXPECT_FALSE(wire::cityByCode(127));
    EXPECT_FALSE(wire::cityByCode(wire::kNoCity));
    EXPECT_EQ(wire::cityByCode(170)->name, "Russia.Moscow");
}

TEST(Gravity, LowlandCitiesGiveTheirMeasuredGravityToAFewTenThousandths) {
    // Measured gravity, m/s^2, of cities where the local anomaly is small; the
    // formula cannot know anomalies (Shanghai, Lhasa are off by 0.002).
    const std::vector<std::pair<int, double>> known = {
        {1, 9.8015},   // Beijing
        {5, 9.8066},   // Harbin
        {52, 9.7883},  // Guangzhou
        {152, 9.8119}, // London
        {150, 9.7807}, // Singapore
    };
    for (auto [code, g] : known)
        EXPECT_NEAR(*wire::cityGravityMicro(code) / 1e6, g, 0.0008) << "city " << code;
    EXPECT_EQ(wire::factoryGravityMicro(), *wire::cityGravityMicro(wire::kFactoryCity));
}
