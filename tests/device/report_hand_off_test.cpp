// The main window destroyed while the library's reader thread floods it with
// stream reports: no report may reach the window once its destruction begins.
// scripts/test.sh runs it under AddressSanitizer as well.
#include "support/main_window_fixture.h"

#include "wegrix/fake/wegrix_fake.h"

#include <QCoreApplication>
#include <QLabel>
#include <QtTest/QTest>

#include <atomic>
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
                weight(1.5, 0, 1.5, 1, 2, 1, 0, 0, 0, 0, 0x01);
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

} // namespace
