// The status and version reports as the box delivers them through the
// callbacks the window registered with the (fake) library.
#include "support/main_window_fixture.h"

#include "wegrix/fake/wegrix_fake.h"

#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {

// Starts the window in its constructor; linesAfter clears the memo first, so it returns only the
// lines the report itself wrote.
class StatusReportTest : public MainWindowTest {
protected:
    StatusReportTest() { start(); }
    QStringList linesAfter(const std::function<void()>& report) {
        form->memo()->clear();
        report();
        return memoLines();
    }
};

// The arguments are the soft and hardware unlock states, the unit index, the scale-type index, the
// precision and the gravity in millionths: 9794000 is printed as 9.794000 and kept as 9.794, and
// scale type 3 is "1.5Kg", which gives a capacity of 1500 g.
TEST_F(StatusReportTest, SixLinesAndTheValuesTheCorrectionReads) {
    const auto lines =
        linesAfter([] { wegrix_fake::callbacks().opBoxInfo(1, 0, 6, 3, 5, 9794000); });
    EXPECT_EQ(lines, (QStringList{u"OP盒被软件解锁"_s, u"OP盒没有被硬件解锁"_s, u"主单位:磅"_s,
                                  u"称类型:1.5Kg"_s, u"精度:5"_s, u"重力加速度:9.794000"_s}));
    EXPECT_DOUBLE_EQ(form->opBoxGravity(), 9.794);
    EXPECT_EQ(form->opBoxCapacityGrams(), 1500);
}

// States 2, -1 and 0 all read as locked. A gravity of 0 prints as 0.000000 and is kept as 0.
TEST_F(StatusReportTest, OnlyExactlyOneCountsAsUnlocked) {
    for (int state : {2, -1, 0}) {
        const auto lines =
            linesAfter([state] { wegrix_fake::callbacks().opBoxInfo(state, state, 0, 0, 0, 0); });
        EXPECT_EQ(lines.mid(0, 2), (QStringList{u"OP盒没有被软件解锁"_s, u"OP盒没有被硬件解锁"_s}))
            << state;
    }
    const auto lines = linesAfter([] { wegrix_fake::callbacks().opBoxInfo(0, 1, 0, 20, 0, 0); });
    EXPECT_EQ(lines[1], u"OP盒被硬件解锁"_s);
    EXPECT_EQ(lines[3], u"称类型:600T"_s);
    EXPECT_EQ(lines[5], u"重力加速度:0.000000"_s);
    EXPECT_EQ(form->opBoxGravity(), 0.0);
}

// Type 7 first sets a capacity of 30000. Unit 8 and scale type 21 are shown in brackets, and the
// capacity drops to 0 instead of keeping the old value; -1 millionths prints as -0.000001, and
// negative indices also give 0.
TEST_F(StatusReportTest, ValuesOutsideTheTablesAreShownNotLookedUp) {
    wegrix_fake::callbacks().opBoxInfo(0, 0, 0, 7, 0, 0);
    ASSERT_EQ(form->opBoxCapacityGrams(), 30000);
    const auto lines = linesAfter([] { wegrix_fake::callbacks().opBoxInfo(0, 0, 8, 21, -3, -1); });
    EXPECT_EQ(lines[2], u"主单位:[unit 8]"_s);
    EXPECT_EQ(lines[3], u"称类型:[scale type 21]"_s);
    EXPECT_EQ(lines[4], u"精度:-3"_s);
    EXPECT_EQ(lines[5], u"重力加速度:-0.000001"_s);
    EXPECT_EQ(form->opBoxCapacityGrams(), 0);
    linesAfter([] { wegrix_fake::callbacks().opBoxInfo(0, 0, -1, -1, 0, 0); });
    EXPECT_EQ(form->opBoxCapacityGrams(), 0);
}

// The version gets a point after its first digit and keeps at most three digits after it ("123456"
// gives "1.234", "" gives "."). The date is not zero-padded.
TEST_F(StatusReportTest, VersionDigitsGetTheirPoint) {
    struct Case {
        const char* text;
        QString line;
    } cases[] = {
        {"1234", u"版本:1.234  日期:2013-5-8"_s},   {"12", u"版本:1.2  日期:2013-5-8"_s},
        {"2", u"版本:2.  日期:2013-5-8"_s},         {"", u"版本:.  日期:2013-5-8"_s},
        {"123456", u"版本:1.234  日期:2013-5-8"_s},
    };
    for (const auto& c : cases) {
        const auto lines =
            linesAfter([&] { wegrix_fake::callbacks().version(c.text, 2013, 5, 8); });
        EXPECT_EQ(lines, QStringList{c.line}) << c.text;
    }
}

} // namespace
