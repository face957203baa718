// A test's script for the recording fake must name a function of the library:
// a misspelt name fails the test instead of scripting nothing.
#include "wegrix/fake/wegrix_fake.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Resets the fake's shared script and call record before and after each test, so scripted results
// and recorded calls never carry into the next test.
class WegrixFakeTest : public ::testing::Test {
protected:
    WegrixFakeTest() { wegrix_fake::reset(); }
    ~WegrixFakeTest() override { wegrix_fake::reset(); }
};

TEST_F(WegrixFakeTest, UnknownFunctionNamesAreRefused) {
    // Each name differs from a known function only in spelling or case, and the empty name is
    // included too. Every entry point of the fake that takes a name must throw
    // std::invalid_argument for all of them.
    for (const char* misspelt : {"__Opne", "__open", "Open", "__Temperatureexpiation", ""}) {
        SCOPED_TRACE(misspelt);
        EXPECT_THROW(wegrix_fake::setResult(misspelt, 0), std::invalid_argument);
        EXPECT_THROW(wegrix_fake::setText(misspelt, "x"), std::invalid_argument);
        EXPECT_THROW(wegrix_fake::onCall(misspelt, [](const wegrix_fake::Call&) {}),
                     std::invalid_argument);
        EXPECT_THROW(wegrix_fake::callsTo(misspelt), std::invalid_argument);
    }
}

TEST_F(WegrixFakeTest, ResultsAndTextsOnlyForFunctionsThatReturnThem) {
    // These names are known, yet they are refused: a function with no result takes no scripted
    // result, and one that returns no text takes no scripted text.
    EXPECT_THROW(wegrix_fake::setResult("__SetCommMode", 1), std::invalid_argument);
    EXPECT_THROW(wegrix_fake::setResult("__udeWeight", 1), std::invalid_argument);
    EXPECT_THROW(wegrix_fake::setText("__Open", "x"), std::invalid_argument);
}

TEST_F(WegrixFakeTest, KnownNamesScriptTheirCalls) {
    wegrix_fake::setResult("__Open", 0);
    wegrix_fake::setResult("__SwitchProtocol", 7);
    wegrix_fake::setText("__udeWeight", "12.5kg");
    int actions = 0;
    wegrix_fake::onCall("__SetCommMode", [&](const wegrix_fake::Call&) { ++actions; });

    // __Open was scripted to return 0, which reads as false here.
    EXPECT_FALSE(__Open("COM1", 9600));
    EXPECT_EQ(__SwitchProtocol(1), 7);
    EXPECT_STREQ(__udeWeight(), "12.5kg");
    __SetCommMode(WG_MODE_USB);
    EXPECT_EQ(actions, 1);
    // __SetCommMode ran its action once and was recorded once. A function never called gives an
    // empty record instead of throwing.
    EXPECT_EQ(wegrix_fake::callsTo("__SetCommMode").size(), 1u);
    EXPECT_TRUE(wegrix_fake::callsTo("__Close").empty());
}

} // namespace
