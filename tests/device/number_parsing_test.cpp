/*
 * Pins down parseInteger and parseFloat: which texts each accepts, the value it returns, and the
 * ConversionError it throws for every other text, whose message quotes the text. parseFloat also
 * takes an optional decimal separator, which replaces the point rather than being accepted beside
 * it.
 */
#include "rules/NumberParsing.h"

#include <gtest/gtest.h>

using kq3::ConversionError;
using kq3::parseFloat;
using kq3::parseInteger;

TEST(ParseInteger, AcceptsWhatTheRuntimeAccepts) {
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {{"9600", 9600},
                 {"  56700 ", 56700},
                 {"-5", -5},
                 {"+7", 7},
                 {"$FF", 255},
                 {"0x10", 16},
                 {"2147483647", INT32_MAX},
                 {"-2147483648", INT32_MIN},
                 {"$FFFFFFFF", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(parseInteger(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(ParseInteger, RefusesOtherTextsWithTheTextInTheMessage) {
    // 2147483648 is one past INT32_MAX and -2147483649 one below INT32_MIN, so decimal overflow is
    // refused. A blank after the sign, a lone $ and full-width digits are refused too.
    for (const char* text :
         {"", "   ", "abc", "12a", "1.5", "2147483648", "-2147483649", "$", "- 5", "１２"}) {
        try {
            parseInteger(QString::fromUtf8(text));
            // Reached only when no exception was thrown; an exception of any other type escapes
            // the catch and fails the test.
            ADD_FAILURE() << "accepted " << text;
        } catch (const ConversionError& e) {
            EXPECT_EQ(
                e.message(),
                QStringLiteral("'%1' is not a valid integer value").arg(QString::fromUtf8(text)));
        }
    }
}

TEST(ParseFloat, AcceptsDecimalsAndExponents) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"9.7936", 9.7936}, {" 0 ", 0.0},      {"-100", -100.0}, {"+1.5", 1.5},
                 {"1E3", 1000.0},    {"2.5e-2", 0.025}, {".5", 0.5},      {"5.", 5.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(parseFloat(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(ParseFloat, RefusesOtherTexts) {
    // 1e999 overflows a double and is refused rather than turned into infinity, and the texts nan
    // and inf are refused as well.
    for (const char* text : {"", "abc", "9,8", "1e", "1.2.3", ".", "-", "1e999", "nan", "inf"}) {
        try {
            parseFloat(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted " << text;
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid floating point value")
                                       .arg(QString::fromUtf8(text)));
        }
    }
}

TEST(ParseFloat, TakesTheGivenDecimalSeparatorAndOnlyIt) {
    EXPECT_DOUBLE_EQ(parseFloat(QStringLiteral("9,7936"), u','), 9.7936);
    EXPECT_DOUBLE_EQ(parseFloat(QStringLiteral(" -1,5E2 "), u','), -150.0);
    EXPECT_DOUBLE_EQ(parseFloat(QStringLiteral("42"), u','), 42.0);
    // Once a comma is given, the point is no longer a separator, so 9.7936 fails; a second comma,
    // or a comma with no digits, fails as the point would.
    for (const char* text : {"9.7936", "9,79,36", "1.000,5", ","}) {
        try {
            parseFloat(QString::fromUtf8(text), u',');
            ADD_FAILURE() << "accepted " << text;
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid floating point value")
                                       .arg(QString::fromUtf8(text)));
        }
    }
}
