// The main window destroyed while the library's reader thread floods it with
// stream reports: no report may reach the window once its destruction begins.
// scripts/test.sh runs it under AddressSanitizer as well.
#include "support/main_window_fixture.h"

#include "device/ReportCallbacks.h"
#include "wegrix/fake/wegrix_fake.h"

#include <QCoreApplication>
#include <QLabel>
#include <QtTest/QTest>

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

class ReportHandOffTest : public MainWindowTest {};

TEST_F(ReportHandOffTest, WindowDestroyedUnderAFloodOfStreamReports) {
    constexpr int kWindows = 10;
    for (int round = 0; round < kWindows; ++round) {
        start();
        const WgWeightReport weight = wegrix_fake::callbacks().weight;
        std::atomic<bool> stop = false;
        std::atomic<long> fired = 0;
        std::thread reader([&] {
            while (!stop.load()) {
                weight(1.5, 0, 1.5, 1, 2, 1, 0, 0, 0, 0, WG_STATUS_STABLE);
                fired.fetch_add(1);
            }
        });
        auto* net = child<QLabel>("lbl3");
        ASSERT_TRUE(QTest::qWaitFor([&] { return net->text() == u"1.50公斤"_s; }));

        // Destroyed with reports in the queue and the reader still firing.
        form.reset();
        accessCodeDialog.reset();
        const long atDestruction = fired.load();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fired.load() > atDestruction + 1000; }));
        stop = true;
        reader.join();
        QCoreApplication::processEvents();
    }
}

// Stands in for the window: counts the reports it gets, and those it gets once
// its registration has ended, as the window's ends first when it is destroyed.
// It stays alive itself, so the toolkit's dropping of events for a destroyed
// object cannot hide a report the hand-off lets through.
class CountingWindow : public QObject, public kq3::ReportReceiver {
public:
    std::atomic<long> delivered = 0;
    long afterEnd = 0; // touched on the GUI thread only
    bool ended = false;

    void OnWeightReport(const kq3::WeightReport&) override { count(); }
    void OnTextWeightReport(const QString&, const QString&, const QString&, const QString&,
                            std::int32_t) override {
        count();
    }
    void OnIgnoredReport(std::int32_t) override { count(); }
    void OnOpBoxInfoReport(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                           std::int32_t) override {
        count();
    }
    void OnVersionReport(const QString&, std::int32_t, std::int32_t, std::int32_t) override {
        count();
    }
    void OnTemperatureReport(std::int32_t, std::int32_t, std::int32_t,
                             const WgTemperaturePoints&) override {
        count();
    }
    void OnCountryCodeReport(std::int32_t) override { count(); }

private:
    void count() {
        delivered.fetch_add(1);
        if (ended) {
            ++afterEnd;
        }
    }
};

TEST_F(ReportHandOffTest, NoReportReachesAWindowOnceItsRegistrationHasEnded) {
    start();
    const WgWeightReport weight = wegrix_fake::callbacks().weight;
    const WgTextWeightReport text = wegrix_fake::callbacks().textWeight;
    form.reset();
    accessCodeDialog.reset();
    for (int round = 0; round < 10; ++round) {
        CountingWindow window;
        auto registration = std::make_unique<kq3::ReportRegistration>(&window, &window);
        std::atomic<bool> stop = false;
        std::atomic<long> fired = 0;
        std::thread reader([&] {
            while (!stop.load()) {
                weight(1.5, 0, 1.5, 1, 2, 1, 0, 0, 0, 0, WG_STATUS_STABLE);
                text("ST", "GS", "1.50", "kg", 0);
                fired.fetch_add(2);
            }
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.delivered.load() > 100; }));

        // Ended with reports in the queue and the reader still firing.
        registration.reset();
        window.ended = true;
        const long atEnd = fired.load();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fired.load() > atEnd + 1000; }));
        stop = true;
        reader.join();
        QCoreApplication::processEvents();
        EXPECT_EQ(window.afterEnd, 0) << "reports delivered after the registration ended";
    }
}

} // namespace
