/*
 * Checks the text helpers behind the weighing reports. Each test calls one free function with
 * fixed inputs and compares the string, message array or optional it returns against literals. No
 * window or device is involved, so the tests need no set-up and can run in any order.
 */
#include "weighing/ReportFormats.h"

#include <gtest/gtest.h>

using namespace kq3;

TEST(FormatWeight, FixedDecimalsThenUnit) {
    EXPECT_EQ(formatWeight(1.5, 3, QStringLiteral("公斤")), QStringLiteral("1.500公斤"));
    EXPECT_EQ(formatWeight(0.0, 2, QStringLiteral("公斤")), QStringLiteral("0.00公斤"));
    // With an empty unit only the number is left, and 123456.789 at one decimal rounds up to .8.
    EXPECT_EQ(formatWeight(123456.789, 1, QString()), QStringLiteral("123456.8"));
    // Zero decimals drops the point entirely, and the unit follows the digits with no space
    // between them.
    EXPECT_EQ(formatWeight(-2.25, 0, QStringLiteral("g")), QStringLiteral("-2g"));
    // Exactly `decimals` digits for every count the wire can carry.
    for (const int decimals : {10, 15, 17, 40, 255}) {
        const QString shown = formatWeight(1.5, decimals, QStringLiteral("g"));
        // The expected text is 1.5 padded with decimals-1 zeros (10 gives 1.5000000000g), so even
        // a count of 255 must print every requested digit and nothing else.
        EXPECT_EQ(shown, QStringLiteral("1.5") + QString(decimals - 1, u'0') + u'g') << decimals;
    }
    // A damaged decimals count still shows the true value.
    EXPECT_EQ(formatWeight(1.25, -1, QStringLiteral("g")), QStringLiteral("1.25g"));
    // Both -1 and the largest int fall back to the shortest form of the value instead of failing
    // or padding.
    EXPECT_EQ(formatWeight(1.25, 2147483647, QStringLiteral("g")), QStringLiteral("1.25g"));
    // A unit index without a known title is shown as its number in square brackets.
    EXPECT_EQ(unknownUnitTitle(17), QStringLiteral("[unit 17]"));
}

TEST(FormatGeneral, ShortestFormAndScientificOnlyAtTheEnds) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1234.5, "1234.5"},
        {80, "80"},
        {0.000001, "1E-6"},
        {1.5e20, "1.5E20"},
        {0, "0"},
        {-0.5, "-0.5"},
        {0.00001, "0.00001"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {0.1 + 0.2, "0.3"},
        {-2.5e-7, "-2.5E-7"},
        {1.0 / 3, "0.333333333333333"},
    };
    // Each row marks a boundary. 1E-6 and smaller go scientific, while 0.00001 stays plain. A
    // 15-digit integer stays plain, while 1E15 does not. 0.1+0.2 and 1/3 show that at most 15
    // significant digits are printed.
    for (const auto& c : cases)
        EXPECT_EQ(formatGeneral(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST(StatusPanels, EachBitPicksItsPairOfMessages) {
    // Only bit 2 is set. Bit 2 gives NotZeroedAtPowerOn, every other bit gives its clear-bit
    // message, and bit 0 clear makes stable false.
    auto p = statusPanels(0x04);
    EXPECT_EQ(p.messages, (std::array<Message, 7>{
                              Message::Unstable, Message::NoOverflow, Message::NotZeroedAtPowerOn,
                              Message::AboveMinimumRange, Message::NotSoftUnlockedNow,
                              Message::NotHardUnlockedNow, Message::LowestDigitMayBeNonZero}));
    EXPECT_FALSE(p.stable);
    // Bit 7 lies outside the seven pairs. With it set, the array still holds the set-bit message
    // of each of bits 0 to 6.
    p = statusPanels(0x7F | 0x80);
    EXPECT_EQ(p.messages, (std::array<Message, 7>{
                              Message::Stable, Message::Overflow, Message::NotZeroedAtPowerOn,
                              Message::BelowMinimumRange, Message::SoftUnlockedNow,
                              Message::HardUnlockedNow, Message::LowestDigitAlwaysZero}));
    EXPECT_TRUE(p.stable);
    EXPECT_TRUE(p.overflow);
}

TEST(LedText, JoinsTrimsAndDashesFaults) {
    // Status, sign, value and unit are joined after surrounding whitespace is trimmed from each,
    // so a blank sign disappears.
    EXPECT_EQ(ledText("S", " ", "  12.5", "kg "), QStringLiteral("12.5kg"));
    // State F replaces the whole text with ten dashes, whatever the value is.
    EXPECT_EQ(ledText("F", "+", "1.25", "kg"), QStringLiteral("----------"));
    // Lower-case s is not the fault state, and tab and CR LF around the sign and unit are trimmed
    // too.
    EXPECT_EQ(ledText("s", "\t+", "1", "\r\n"), QStringLiteral("+1"));
}

TEST(TareAllowed, OnlyTheTareIndicatorRecomputesIt) {
    struct Case {
        int indicators;
        const char* state;
        const char* value;
        std::optional<bool> expected;
    } cases[] = {
        {0x20, "U", "0.00", true},        {0x20, "U", "3.1", false},  {0x20, "S", "3.1", true},
        {0x00, "U", "3.1", std::nullopt}, {0x30, "U", " -1.0", true}, {0x20, "U", "x", false},
        {0x10, "S", "0", std::nullopt},
    };
    // Only indicator bit 0x20 produces a value; without it the answer is nullopt (rows 0x00 and
    // 0x10). With it, tare is allowed when stable, or when unstable and the value parses to zero
    // or below. An unparsable value such as x means not allowed.
    for (const auto& c : cases)
        EXPECT_EQ(tareAllowedAfter(c.indicators, c.state, c.value), c.expected)
            << c.indicators << c.state << c.value;
}

TEST(WeightStatusMessage, ExactCaseSensitiveLetters) {
    // Letters must match exactly, so lower case or a repeated letter gives no message.
    EXPECT_EQ(weightStatusMessage("F"), Message::TextOverflowOrNotZeroed);
    EXPECT_EQ(weightStatusMessage("S"), Message::TextStable);
    EXPECT_EQ(weightStatusMessage("U"), Message::TextUnstable);
    EXPECT_EQ(weightStatusMessage("s"), std::nullopt);
    EXPECT_EQ(weightStatusMessage("SS"), std::nullopt);
}
