// The trend's window-free rules: the bounded history, its reduction to the
// chart's columns, the CSV rows and the log file.
#include "weighing/CsvLogFile.h"
#include "weighing/NetAxisTicks.h"
#include "weighing/TrendDecimation.h"
#include "weighing/WeightCsv.h"
#include "weighing/WeightHistory.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using namespace Qt::StringLiterals;
using kq3::TrendSample;
using kq3::WeightHistory;

namespace {

// Collects the nets in index order, oldest first, so the expectations read in arrival order.
std::vector<double> netsOf(const WeightHistory& history) {
    std::vector<double> nets;
    for (std::size_t i = 0; i < history.size(); ++i)
        nets.push_back(history[i].net);
    return nets;
}

TEST(WeightHistory, KeepsTheNewestSamplesUpToItsCapacity) {
    // With capacity 4, the fifth push overwrites the oldest sample.
    WeightHistory history(4);
    for (int i = 0; i < 3; ++i)
        history.push({.seconds = i * 0.01, .net = double(i), .stable = true});
    EXPECT_EQ(netsOf(history), (std::vector<double>{0, 1, 2}));
    for (int i = 3; i < 11; ++i)
        history.push({.seconds = i * 0.01, .net = double(i), .stable = true});
    EXPECT_EQ(history.size(), 4u);
    EXPECT_EQ(history.capacity(), 4u);
    // Eleven pushes into four slots overwrite the start twice, yet index 0 is still the oldest
    // sample kept, 7.
    EXPECT_EQ(netsOf(history), (std::vector<double>{7, 8, 9, 10})) << "wrapped twice";
    EXPECT_EQ(history.newest().net, 10);
    // clear empties the history, and the next push becomes index 0 again.
    history.clear();
    EXPECT_TRUE(history.empty());
    history.push({.seconds = 1, .net = 5});
    EXPECT_EQ(netsOf(history), (std::vector<double>{5}));
}

TEST(WeightHistory, FindsTheFirstSampleOfATimeAcrossTheWrap) {
    WeightHistory history(5);
    for (int i = 0; i < 8; ++i) // holds seconds 3..7
        history.push({.seconds = double(i), .net = double(i)});
    // Gives the index, from the oldest kept sample, of the first one stamped at or after the time.
    // 3.5 falls between seconds 3 and 4, so it gives 1. A time before all samples gives 0, and one
    // after all gives size(), 5.
    const std::vector<std::pair<double, std::size_t>> cases{{0, 0}, {3, 0}, {3.5, 1},
                                                            {5, 2}, {7, 4}, {7.1, 5}};
    for (const auto& [seconds, index] : cases)
        EXPECT_EQ(history.firstAtOrAfter(seconds), index) << seconds;
}

TEST(WeightHistory, ASampleStampedTooEarlyKeepsTheOrder) {
    WeightHistory history(3);
    history.push({.seconds = 2, .net = 1});
    // A stamp earlier than the newest is raised to the newest stamp, so seconds never decrease
    // from index 0 upward.
    history.push({.seconds = 1, .net = 2});
    EXPECT_EQ(history[1].seconds, 2);
}

TEST(TrendDecimation, KeepsEveryColumnsExtremesInTimeOrder) {
    // Ten minutes at 100 reports a second: a slow ramp with noise, one spike
    // up and one down, unstable while the spikes last.
    WeightHistory history;
    const int count = 60'000;
    for (int i = 0; i < count; ++i) {
        // A ramp from about 10 to 16 with a ±0.01 wiggle, so the two spikes are the only values
        // far outside it.
        double net = 10.0 + i * 1e-4 + 0.01 * std::sin(i * 0.7);
        bool stable = true;
        if (i == 31'337) {
            net = 99.0;
            stable = false;
        } else if (i == 45'001) {
            net = -42.0;
            stable = false;
        }
        history.push({.seconds = i * 0.01, .net = net, .stable = stable});
    }
    // to is the stamp of the last sample, 599.99 s. Point x values are seconds relative to it, so
    // they are zero or negative.
    const double to = (count - 1) * 0.01;
    // A 600 s span in 800 columns gives 0.75 s per column, about 75 samples each here.
    const kq3::TrendPoints points = kq3::decimate(history, to, 600.0, 800);

    // Each column gives at least one point and at most two, its lowest and highest, so 800 columns
    // give 800 to 1600 points.
    EXPECT_LE(points.net.size(), 1600);
    EXPECT_GE(points.net.size(), 800);
    const auto [low, high] =
        std::minmax_element(points.net.begin(), points.net.end(),
                            [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
    EXPECT_EQ(high->y(), 99.0);
    EXPECT_EQ(low->y(), -42.0);
    // The spike keeps its own time: 313.37 s minus to.
    EXPECT_DOUBLE_EQ(high->x(), 31'337 * 0.01 - to);
    EXPECT_EQ(points.highest, 99.0);
    EXPECT_EQ(points.lowest, -42.0);
    EXPECT_TRUE(std::is_sorted(points.net.begin(), points.net.end(),
                               [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
    const double column = 600.0 / 800;
    EXPECT_LT(points.net.front().x(), -to + column) << "the line starts in the first column";
    EXPECT_GT(points.net.back().x(), -column) << "and ends in the last";
    // Only unstable samples become unstable points, here just the two spikes, in time order.
    ASSERT_EQ(points.unstable.size(), 2);
    EXPECT_EQ(points.unstable[0].y(), 99.0);
    EXPECT_EQ(points.unstable[1].y(), -42.0);
}

TEST(TrendDecimation, DrawsOnlyTheSpanAndEverySampleWhenColumnsAreMany) {
    WeightHistory history;
    for (int i = 0; i < 10; ++i)
        history.push({.seconds = double(i), .net = double(i * i), .stable = i % 2 == 0});
    // A span of 4 s ending at 9 s keeps seconds 5 to 9. With 1000 columns every sample is its own
    // point, at x = seconds − 9.
    const kq3::TrendPoints points = kq3::decimate(history, 9.0, 4.0, 1000);
    const QList<QPointF> expected{{-4, 25}, {-3, 36}, {-2, 49}, {-1, 64}, {0, 81}};
    EXPECT_EQ(points.net, expected);
    // Odd seconds are unstable, so 5, 7 and 9 are marked.
    EXPECT_EQ(points.unstable, (QList<QPointF>{{-4, 25}, {-2, 49}, {0, 81}}));
    // lowest and highest cover only the drawn span, not the whole history of 0 to 81.
    EXPECT_EQ(points.lowest, 25);
    EXPECT_EQ(points.highest, 81);

    // Ending at 30 with a span of 4 keeps nothing, since the newest sample is at 9; an empty
    // history gives no points either.
    EXPECT_TRUE(kq3::decimate(history, 30.0, 4.0, 100).net.isEmpty()) << "all older than the span";
    EXPECT_TRUE(kq3::decimate(WeightHistory(), 1.0, 4.0, 100).net.isEmpty());
}

// A field is quoted only when it holds a comma, a double quote, LF or CR. Inner quotes are
// doubled, and spaces alone never cause quoting.
TEST(WeightCsv, QuotesOnlyTheFieldsThatNeedIt) {
    const std::vector<std::pair<QString, QString>> cases{
        {u"公斤"_s, u"公斤"_s},
        {u""_s, u""_s},
        {u"a,b"_s, u"\"a,b\""_s},
        {u"5\" disc"_s, u"\"5\"\" disc\""_s},
        {u"two\nlines"_s, u"\"two\nlines\""_s},
        {u"cr\r"_s, u"\"cr\r\""_s},
        {u" blank "_s, u" blank "_s},
    };
    for (const auto& [text, field] : cases)
        EXPECT_EQ(kq3::csvField(text), field) << text.toStdString();
}

class WeightCsvRow : public ::testing::Test {
protected:
    // A locale whose decimal separator is a comma, as a spreadsheet user's may be.
    WeightCsvRow() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    // The default is set back to the C locale so later tests in this process do not inherit the
    // comma decimals.
    ~WeightCsvRow() override { QLocale::setDefault(QLocale::c()); }

    // Its 25 milliseconds must appear as .025 in the first field.
    const QDateTime arrival{QDate(2026, 12, 13), QTime(14, 49, 7, 25)};
};

TEST_F(WeightCsvRow, HoldsTheWholeReportWithPointDecimals) {
    EXPECT_EQ(kq3::weightCsvHeader(), u"time,net,tare,gross,unit,decimals,kind,status,stable,"
                                      "overflow,raw_ad,filtered_ad,zero_ad,weight_ad"_s);
    const kq3::WeightReport report{.net = 1234.5,
                                   .tare = 0.25,
                                   .gross = 1234.75,
                                   .kind = 1,
                                   .decimals = 3,
                                   .unitIndex = 1,
                                   .rawAd = -12,
                                   .filteredAd = 8388607,
                                   .zeroAd = 100,
                                   .weightAd = 654321,
                                   .status = 0x41};
    // Numbers use a point despite the comma locale. Net, tare and gross get exactly the report's 3
    // decimals, and status 0x41 is written as 65. Stable is 1 from bit 0 and overflow is 0 from
    // bit 1.
    EXPECT_EQ(kq3::weightCsvRow(arrival, report, u"公斤"_s),
              u"2026-12-13 14:49:07.025,1234.500,0.250,1234.750,公斤,3,1,65,1,0,-12,8388607,100,"
              "654321"_s);
}

TEST_F(WeightCsvRow, QuotesTheUnitAndKeepsOddReportsReadable) {
    const kq3::WeightReport overflow{.net = -7.0, .kind = 127, .decimals = 0, .status = 0x02};
    // Zero decimals prints -7 with no point, status 2 gives stable 0 and overflow 1, and a unit
    // containing a comma is quoted.
    EXPECT_EQ(kq3::weightCsvRow(arrival, overflow, u"kg, net"_s),
              u"2026-12-13 14:49:07.025,-7,0,0,\"kg, net\",0,127,2,0,1,0,0,0,0"_s);
    const kq3::WeightReport damaged{.net = 1.5, .decimals = -1, .status = 0x01};
    // A decimals count of -1 makes the numbers take their shortest form, 1.5 and 0, while the
    // column still holds -1.
    EXPECT_EQ(kq3::weightCsvRow(arrival, damaged, u"[unit 17]"_s),
              u"2026-12-13 14:49:07.025,1.5,0,0,[unit 17],-1,0,1,1,0,0,0,0,0"_s);
}

class CsvLogFileTest : public ::testing::Test {
protected:
    // Reads the whole file through a separate handle, so the test sees what is on disk, not the
    // log object's state.
    QByteArray contents(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }
    QTemporaryDir dir;
    kq3::CsvLogFile log;
};

TEST_F(CsvLogFileTest, EachLineIsInTheFileAsSoonAsItIsAppended) {
    const QString path = dir.filePath(u"weights.csv"_s);
    // open returns nullopt on success. The file begins with three fixed bytes, then the header and
    // CR LF.
    EXPECT_EQ(log.open(path, u"a,b"_s), std::nullopt);
    EXPECT_EQ(contents(path), QByteArray("\xEF\xBB\xBF"
                                         "a,b\r\n"));
    EXPECT_EQ(log.append(u"1,公斤"_s), std::nullopt);
    // Read back while the file is still open: nothing waits in a buffer.
    EXPECT_EQ(contents(path), QByteArray("\xEF\xBB\xBF"
                                         "a,b\r\n") +
                                  u"1,公斤\r\n"_s.toUtf8());
    // lines counts appended rows; the header is not one of them.
    EXPECT_EQ(log.lines(), 1);
    EXPECT_TRUE(log.isOpen());
    log.close();
    EXPECT_FALSE(log.isOpen());

    // Opening an existing path truncates it and sets the count back to zero.
    EXPECT_EQ(log.open(path, u"c"_s), std::nullopt) << "a new log replaces the file";
    EXPECT_EQ(log.lines(), 0);
    EXPECT_EQ(contents(path), QByteArray("\xEF\xBB\xBF"
                                         "c\r\n"));
}

TEST_F(CsvLogFileTest, AFileThatCannotBeMadeSaysWhy) {
    const QString path = dir.filePath(u"no-such-folder/weights.csv"_s);
    // A missing folder is not created: open fails with the path and a non-empty reason, and the
    // log stays closed.
    const auto failure = log.open(path, u"a"_s);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->path, path);
    EXPECT_FALSE(failure->reason.isEmpty());
    EXPECT_FALSE(log.isOpen());
}

TEST_F(CsvLogFileTest, AFailedWriteIsReportedAndClosesTheLog) {
    // Every write to this device fails: the disk is full.
    const auto failure = log.open(u"/dev/full"_s, u"a"_s);
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->reason.contains(u"space"_s, Qt::CaseInsensitive))
        << failure->reason.toStdString();
    EXPECT_FALSE(log.isOpen());
    // append on a closed log returns a failure instead of writing.
    EXPECT_TRUE(log.append(u"1"_s).has_value()) << "nothing is taken while closed";
}

// Every label of the net axis, printed with the report's decimals, differs
// from the others, the range holds the points, and the ticks stay few.
TEST(NetAxisTicks, LabelsAtTheReportsDecimalsAreAllDifferent) {
    const struct {
        double lowest, highest;
        int decimals;
    } cases[] = {
        {1.4995, 1.5015, 3}, // a steady 1.500 kg with one display step of room
        {1.500, 1.500, 3},   {-0.002, 0.001, 3}, {0.0, 30.0, 3},   {1499.0, 1502.0, 0},
        {-5.0, 5.0, 1},      {9.99, 10.01, 2},   {0.0, 600000, 0}, {12.3456, 12.3461, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lowest) + ".." + std::to_string(c.highest) + " with " +
                     std::to_string(c.decimals) + " decimals");
        // The axis must cover the data within 1e-12, have between 2 and kMostNetTicks ticks, and
        // give evenly spaced labels that differ once rounded to the report's decimals.
        const kq3::NetAxisTicks axis = kq3::netAxisTicks(c.lowest, c.highest, c.decimals);
        EXPECT_LE(axis.lowest, c.lowest + 1e-12);
        EXPECT_GE(axis.highest, c.highest - 1e-12);
        EXPECT_GE(axis.count, 2);
        EXPECT_LE(axis.count, kq3::kMostNetTicks);
        std::set<QString> labels;
        // The ticks are taken as evenly spaced from lowest to highest.
        const double step = (axis.highest - axis.lowest) / (axis.count - 1);
        for (int i = 0; i < axis.count; ++i) {
            labels.insert(QString::number(axis.lowest + i * step, 'f', c.decimals));
        }
        EXPECT_EQ(labels.size(), static_cast<std::size_t>(axis.count));
    }
}

TEST(NetAxisTicks, StepsFollowTheOneTwoFiveSeriesOfDisplaySteps) {
    // At 3 decimals the display step is 0.001, and 1.4995..1.5015 widens outward to whole steps,
    // 1.499..1.502. That gives 4 ticks 0.001 apart.
    const kq3::NetAxisTicks steady = kq3::netAxisTicks(1.4995, 1.5015, 3);
    EXPECT_NEAR(steady.lowest, 1.499, 1e-12);
    EXPECT_NEAR(steady.highest, 1.502, 1e-12);
    EXPECT_EQ(steady.count, 4);
    const kq3::NetAxisTicks wide = kq3::netAxisTicks(0.0, 30.0, 3);
    EXPECT_NEAR(wide.lowest, 0.0, 1e-12);
    EXPECT_NEAR(wide.highest, 30.0, 1e-12);
    // Seven ticks over 0..30 make six gaps, each 5000 display steps of 0.001.
    EXPECT_EQ(wide.count, 7); // a step of 5
}

} // namespace
