/*
 * Calls the free callbacks such as OnWeightReport the way the library would, and checks what
 * ReportRegistration forwards to a ReportReceiver. A call on the GUI thread reaches the receiver
 * before it returns. A call from another thread is queued, with its text arguments copied, and
 * runs later on the GUI thread. A queued report is dropped when its receiver or registration is
 * gone, and ending a replaced registration leaves the current one in place. A throwing receiver
 * never lets the exception out of a callback, and registerReportCallbacks hands all seven
 * callbacks to the library.
 */
#include "device/ReportCallbacks.h"
#include "text/Gbk.h"
#include "wegrix/fake/wegrix_fake.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Writes each report it gets as one line, with the thread it ran on.
class RecordingReceiver : public QObject, public kq3::ReportReceiver {
public:
    // lines_ is borrowed, so the list must outlive the receiver; the fixture declares lines first
    // to keep that order.
    explicit RecordingReceiver(QStringList* lines) : lines_(lines) {}

    // When set, each handler throws after recording its line, to check that the callbacks contain
    // the exception.
    bool throwOnEveryReport = false;
    // One entry per report, in arrival order, later compared with the application's thread.
    std::vector<QThread*> threads;

    void OnIgnoredReport(std::int32_t value) override { note(u"ignored %1"_s.arg(value)); }
    void OnWeightReport(const kq3::WeightReport& r) override {
        // The structured binding needs WeightReport to have exactly eleven elements in this order,
        // so a change to its fields stops this from compiling.
        const auto& [net, tare, gross, kind, decimals, unitIndex, rawAd, filteredAd, zeroAd,
                     weightAd, status] = r;
        note(u"weight %1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11"_s.arg(net)
                 .arg(tare)
                 .arg(gross)
                 .arg(kind)
                 .arg(decimals)
                 .arg(unitIndex)
                 .arg(rawAd)
                 .arg(filteredAd)
                 .arg(zeroAd)
                 .arg(weightAd)
                 .arg(status));
    }
    void OnOpBoxInfoReport(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                           std::int32_t e, std::int32_t f) override {
        note(u"info %1 %2 %3 %4 %5 %6"_s.arg(a).arg(b).arg(c).arg(d).arg(e).arg(f));
    }
    void OnVersionReport(const QString& text, std::int32_t d1, std::int32_t d2,
                         std::int32_t d3) override {
        note(u"version %1 %2 %3 %4"_s.arg(text).arg(d1).arg(d2).arg(d3));
    }
    void OnTextWeightReport(const QString& state, const QString& head, const QString& value,
                            const QString& tail, std::int32_t indicators) override {
        // Passing four strings to one arg call fills %1 to %4 together, so a % inside a value is
        // not read again as a placeholder.
        note(u"text [%1][%2][%3][%4] %5"_s.arg(state, head, value, tail).arg(indicators));
    }
    void OnTemperatureReport(std::int32_t compensating, std::int32_t level, std::int32_t count,
                             const WgTemperaturePoints& points) override {
        // Only the first point and the last point's temperature are printed; point 14 holds
        // temperature 14 - 5 = 9 from samplePoints.
        note(u"temperature %1 %2 %3 first %4/%5/%6 last %7"_s.arg(compensating)
                 .arg(level)
                 .arg(count)
                 .arg(points.points[0].temperature)
                 .arg(points.points[0].zeroAd)
                 .arg(points.points[0].span)
                 .arg(points.points[14].temperature));
    }
    void OnCountryCodeReport(std::int32_t code) override { note(u"country %1"_s.arg(code)); }

private:
    void note(const QString& line) {
        threads.push_back(QThread::currentThread());
        lines_->append(line);
        if (throwOnEveryReport) {
            throw std::runtime_error("display failed");
        }
    }

    QStringList* lines_;
};

WgTemperaturePoints samplePoints() {
    WgTemperaturePoints points{};
    for (int i = 0; i < WG_TEMPERATURE_POINTS; ++i) {
        // Temperature i - 5, zero AD 1000 + i and span 1234.5: point 0 reads -5/1000/1234.5.
        points.points[i] = {i - 5, 1000 + i, 1234.5};
    }
    return points;
}

// Calls each of the seven callbacks once, in the order of kEveryReport.
void fireEveryReport() {
    OnIgnoredReport(7);
    OnWeightReport(1.5, 0.25, 1.75, 1, 2, 1, 10, 11, 12, 13, 0x41);
    OnOpBoxInfoReport(1, 0, 2, 3, 4, 9793600);
    OnVersionReport("V2.1", 2024, 5, 6);
    const QByteArray state = kq3::toGbk(u"稳"_s);
    // The state is passed as GBK bytes and head as null; the expected line shows 稳 and an empty
    // field.
    OnTextWeightReport(state.constData(), nullptr, " 12.5", "kg", 0x30);
    OnTemperatureReport(1, 2, 3, samplePoints());
    OnCountryCodeReport(3);
}

// Integers print in decimal, so status 0x41 shows as 65 and indicators 0x30 as 48.
const QStringList kEveryReport{
    u"ignored 7"_s,
    u"weight 1.5 0.25 1.75 1 2 1 10 11 12 13 65"_s,
    u"info 1 0 2 3 4 9793600"_s,
    u"version V2.1 2024 5 6"_s,
    u"text [稳][][ 12.5][kg] 48"_s,
    u"temperature 1 2 3 first -5/1000/1234.5 last 9"_s,
    u"country 3"_s,
};

class ReportCallbacksTest : public ::testing::Test {
protected:
    QStringList lines;
    RecordingReceiver receiver{&lines};
    // Built after receiver and destroyed before it, so forwarding ends while the receiver still
    // exists; the same object is passed for both parameters.
    kq3::ReportRegistration registration{&receiver, &receiver};
};

TEST_F(ReportCallbacksTest, ReportsOnTheGuiThreadArriveBeforeTheCallbackReturns) {
    fireEveryReport();
    EXPECT_EQ(lines, kEveryReport);
    for (QThread* thread : receiver.threads) {
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    }
}

TEST_F(ReportCallbacksTest, ReportsFromTheLibrarysThreadAreQueuedToTheGuiThread) {
    std::thread reader([] {
        fireEveryReport();
        char state[] = "U"; // the library's buffer, reused as soon as the callback returns
        OnTextWeightReport(state, "+", "3.1", "kg", 0x20);
        // Overwriting the buffer once the callback has returned checks that the queued report
        // holds its own copy: the expected line still reads U.
        std::strcpy(state, "X");
    });
    reader.join();
    // Queued reports run only when the GUI thread processes events, which qWaitFor does next.
    EXPECT_TRUE(lines.isEmpty()) << "nothing may run on the reader thread";
    // Waits for all eight reports, the seven from fireEveryReport plus the U report, or fails on
    // qWaitFor's timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines.size() == kEveryReport.size() + 1; }));
    EXPECT_EQ(lines.mid(0, kEveryReport.size()), kEveryReport);
    EXPECT_EQ(lines.back(), u"text [U][+][3.1][kg] 32"_s);
    for (QThread* thread : receiver.threads) {
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    }
}

TEST_F(ReportCallbacksTest, AFailingHandlerNeverThrowsIntoTheLibrary) {
    receiver.throwOnEveryReport = true;
    fireEveryReport(); // the callbacks are noexcept: an escaping exception would terminate
    // Each line is recorded before its handler throws, so all seven still appear.
    EXPECT_EQ(lines, kEveryReport);
    std::thread reader([] { OnCountryCodeReport(4); });
    reader.join();
    // The queued path must contain the exception as well; the wait only succeeds if event
    // processing goes on after the throw.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines.size() == kEveryReport.size() + 1; }));
}

TEST_F(ReportCallbacksTest, WithoutAReceiverReportsAreDropped) {
    QStringList otherLines;
    RecordingReceiver other(&otherLines);
    kq3::ReportRegistration replaced{&other, &other};
    kq3::ReportRegistration current{&receiver, &receiver};
    // Ends the older registration after a newer one has taken over; forwarding must stay with the
    // current receiver.
    replaced.end();
    OnCountryCodeReport(1);
    EXPECT_EQ(lines, QStringList{u"country 1"_s})
        << "ending a replaced registration changes nothing";
    EXPECT_TRUE(otherLines.isEmpty());
    current.end();
    OnCountryCodeReport(2);
    EXPECT_EQ(lines, QStringList{u"country 1"_s});
}

TEST_F(ReportCallbacksTest, AQueuedReportIsDroppedWhenItsReceiverIsGone) {
    QStringList otherLines;
    auto* shortLived = new RecordingReceiver(&otherLines);
    auto shortRegistration = std::make_unique<kq3::ReportRegistration>(shortLived, shortLived);
    std::thread reader([] { OnCountryCodeReport(5); });
    reader.join();
    // The registration ends before the receiver is deleted; the report queued while it was current
    // must then be dropped when events run.
    shortRegistration.reset();
    delete shortLived;
    QCoreApplication::processEvents();
    EXPECT_TRUE(otherLines.isEmpty());
}

TEST_F(ReportCallbacksTest, AQueuedReportIsDroppedWhenItsRegistrationEnds) {
    std::thread reader([] { OnCountryCodeReport(6); });
    reader.join();
    // Ended after queuing but before delivery, so delivery itself must check the registration.
    registration.end();
    QCoreApplication::processEvents();
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(ReportCallbacksTest, AQueuedDisplayReportOlderThanTheShownOneIsDropped) {
    std::thread reader([] {
        OnWeightReport(1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0);
        OnTextWeightReport("S", "", "1", "", 0);
        OnCountryCodeReport(1);
    });
    reader.join();
    // Provoked by a call on the GUI thread: shown at once, before the queue runs.
    OnWeightReport(2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0);
    // Only the queued weight report is dropped, because it was fired before the weight report
    // already shown directly; the text and country reports still run.
    QCoreApplication::processEvents();
    // The text weight and the memo report are not older than anything shown.
    EXPECT_EQ(lines, (QStringList{u"weight 2 0 2 0 0 0 0 0 0 0 0"_s, u"text [S][][1][] 0"_s,
                                  u"country 1"_s}));

    // A weight report queued after the shown one is newer and is delivered.
    std::thread later([] { OnWeightReport(3, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0); });
    later.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(lines.last(), u"weight 3 0 3 0 0 0 0 0 0 0 0"_s);
}

TEST_F(ReportCallbacksTest, RegistersTheSixCallbacksAndTheCountryCodeCallback) {
    wegrix_fake::reset();
    // wegrix_fake records each call with its arguments as text: __Config gets 5, 2000 and 1 and
    // then the six callbacks, and __SetCallBackFunc gets the country code callback under its key.
    kq3::registerReportCallbacks();
    using wegrix_fake::callbackArg;
    const std::vector<wegrix_fake::Call> expected{
        {"__Config",
         {"5", "2000", "1", callbackArg(&OnIgnoredReport), callbackArg(&OnWeightReport),
          callbackArg(&OnOpBoxInfoReport), callbackArg(&OnVersionReport),
          callbackArg(&OnTextWeightReport), callbackArg(&OnTemperatureReport)}},
        {"__SetCallBackFunc", {"OPBOXCOUNTRYCODEINFO", callbackArg(&OnCountryCodeReport)}},
    };
    EXPECT_EQ(wegrix_fake::calls(), expected);

    // What the library calls back reaches the receiver.
    const wegrix_fake::Callbacks registered = wegrix_fake::callbacks();
    registered.weight(2.0, 0, 2.0, 0, 1, 1, 0, 0, 0, 0, 0);
    registered.countryCode()(2);
    EXPECT_EQ(lines, (QStringList{u"weight 2 0 2 0 1 1 0 0 0 0 0"_s, u"country 2"_s}));
}

} // namespace
