#include "device/ReportCallbacks.h"

#include "text/Gbk.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <exception>

namespace kq3 {
namespace {

std::atomic<ReportReceiver*> currentReceiver{nullptr};

template <class Handler>
void runReportGuarded(const char* report, const Handler& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& error) {
        qWarning("%s failed: %s", report, error.what());
    } catch (...) {
        qWarning("%s failed", report);
    }
}

// `handle` holds copies of the report's arguments and calls the receiver.
template <class Handle> void deliver(const char* report, const Handle& handle) noexcept {
    runReportGuarded(report, [&] {
        ReportReceiver* receiver = currentReceiver.load();
        if (receiver == nullptr) {
            return;
        }
        QObject* context = receiver->reportContext();
        if (QThread::currentThread() == context->thread()) {
            handle(*receiver);
            return;
        }
        QMetaObject::invokeMethod(
            context,
            [report, receiver, handle] { runReportGuarded(report, [&] { handle(*receiver); }); },
            Qt::QueuedConnection);
    });
}

} // namespace

void setReportReceiver(ReportReceiver* receiver) {
    currentReceiver.store(receiver);
}

void clearReportReceiver(ReportReceiver* receiver) {
    currentReceiver.compare_exchange_strong(receiver, nullptr);
}

void registerReportCallbacks() {
    __Config(kByteGapMs, kAnswerTimeoutMs, kAttempts, ::OnIgnoredReport, ::OnWeightReport,
             ::OnOpBoxInfoReport, ::OnVersionReport, ::OnTextWeightReport, ::OnTemperatureReport);
    __SetCallBackFunc(WG_CALLBACK_COUNTRY_CODE,
                      reinterpret_cast<WgCallback>(::OnCountryCodeReport));
}

} // namespace kq3

using kq3::ReportReceiver;

void OnIgnoredReport(std::int32_t value) noexcept {
    kq3::deliver("OnIgnoredReport", [=](ReportReceiver& r) { r.OnIgnoredReport(value); });
}

void OnWeightReport(double net, double tare, double gross, std::int32_t kind, std::int32_t decimals,
                    std::int32_t unitIndex, std::int32_t rawAd, std::int32_t filteredAd,
                    std::int32_t zeroAd, std::int32_t weightAd, std::int32_t status) noexcept {
    kq3::deliver("OnWeightReport", [=](ReportReceiver& r) {
        r.OnWeightReport(net, tare, gross, kind, decimals, unitIndex, rawAd, filteredAd, zeroAd,
                         weightAd, status);
    });
}

void OnOpBoxInfoReport(std::int32_t softUnlocked, std::int32_t hardUnlocked, std::int32_t mainUnit,
                       std::int32_t scaleType, std::int32_t precision,
                       std::int32_t gravityMicro) noexcept {
    kq3::deliver("OnOpBoxInfoReport", [=](ReportReceiver& r) {
        r.OnOpBoxInfoReport(softUnlocked, hardUnlocked, mainUnit, scaleType, precision,
                            gravityMicro);
    });
}

void OnVersionReport(const char* versionText, std::int32_t date1, std::int32_t date2,
                     std::int32_t date3) noexcept {
    kq3::runReportGuarded("OnVersionReport", [&] {
        const QString version = kq3::fromGbk(versionText);
        kq3::deliver("OnVersionReport",
                     [=](ReportReceiver& r) { r.OnVersionReport(version, date1, date2, date3); });
    });
}

void OnTextWeightReport(const char* stateText, const char* headText, const char* valueText,
                        const char* tailText, std::int32_t indicators) noexcept {
    kq3::runReportGuarded("OnTextWeightReport", [&] {
        const QString state = kq3::fromGbk(stateText);
        const QString head = kq3::fromGbk(headText);
        const QString value = kq3::fromGbk(valueText);
        const QString tail = kq3::fromGbk(tailText);
        kq3::deliver("OnTextWeightReport", [=](ReportReceiver& r) {
            r.OnTextWeightReport(state, head, value, tail, indicators);
        });
    });
}

void OnTemperatureReport(std::int32_t compensating, std::int32_t compensationLevel,
                         std::int32_t pointCount, WgTemperaturePoints points) noexcept {
    kq3::deliver("OnTemperatureReport", [=](ReportReceiver& r) {
        r.OnTemperatureReport(compensating, compensationLevel, pointCount, points);
    });
}

void OnCountryCodeReport(std::int32_t countryCode) noexcept {
    kq3::deliver("OnCountryCodeReport",
                 [=](ReportReceiver& r) { r.OnCountryCodeReport(countryCode); });
}
