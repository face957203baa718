/*
 * Forwards each library report to the registered receiver through one process-wide hand-off state
 * under a single mutex. deliver calls the receiver directly when it already runs on the context's
 * thread. Otherwise it queues a call to that thread, and the call rechecks, under the lock, that
 * the same registration is still current. ReportRegistration sets and clears the receiver, context
 * and id under that lock.
 */
#include "device/ReportCallbacks.h"

#include "text/Gbk.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <exception>
#include <mutex>
#include <utility>

namespace kq3 {
namespace {

// The display reports whose queued copies may be stale.
enum class Stream : std::size_t { Weight, TextWeight, None };
// Only Weight and TextWeight have slots; Stream::None is never used as an index, so every .at()
// index stays below 2.
constexpr std::size_t kStreams = 2;

// lastRegistration only grows, so each registration gets a fresh id and an ended id is never
// reused; registration holds the live one or 0.
struct HandOff {
    std::mutex mutex;
    ReportReceiver* receiver = nullptr;
    QObject* context = nullptr;
    std::uint64_t registration = 0; // the current one; 0: none
    std::uint64_t lastRegistration = 0;
    // arrived counts each display stream's reports as they come; shown holds the number of the
    // newest one put on display.
    std::array<std::uint64_t, kStreams> arrived{};
    std::array<std::uint64_t, kStreams> shown{};
};

// Never destroyed: the library's reader thread may still deliver a report
// while the program's static objects are being destroyed.
HandOff& handOff() {
    static HandOff* const state = new HandOff;
    return *state;
}

// Catches every exception from a report's work and only logs it with the report's name, because
// the callbacks are noexcept.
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
template <class Handle>
void deliver(const char* report, Stream stream, const Handle& handle) noexcept {
    runReportGuarded(report, [&] {
        HandOff& state = handOff();
        std::unique_lock lock(state.mutex);
        // Without a registration the report is dropped before it is numbered, so the counters only
        // advance while someone listens.
        if (state.receiver == nullptr) {
            return;
        }
        const auto index = static_cast<std::size_t>(stream);
        // Numbering under the lock gives each report its own number. For example, a stream report
        // numbered 7 is queued, then a provoked one numbered 8 is shown directly; when the queued
        // 7 runs, it is dropped.
        const std::uint64_t number = stream == Stream::None ? 0 : ++state.arrived.at(index);
        if (QThread::currentThread() == state.context->thread()) {
            if (stream != Stream::None) {
                state.shown.at(index) = number;
            }
            ReportReceiver* receiver = state.receiver;
            // A handler may call the library, which may deliver reports again.
            lock.unlock();
            handle(*receiver);
            return;
        }
        // The captured id lets the queued call tell whether the registration it was queued for has
        // since ended or been replaced.
        const std::uint64_t registration = state.registration;
        QMetaObject::invokeMethod(
            state.context,
            [report, stream, number, registration, handle] {
                ReportReceiver* receiver = nullptr;
                {
                    HandOff& current = handOff();
                    std::lock_guard relock(current.mutex);
                    // The receiver and context may be gone by now, so nothing of them is touched
                    // unless the same registration is still current.
                    if (current.registration != registration) {
                        return;
                    }
                    if (stream != Stream::None) {
                        auto& shown = current.shown.at(static_cast<std::size_t>(stream));
                        if (number < shown) {
                            return; // a newer report is already on display
                        }
                        shown = number;
                    }
                    receiver = current.receiver;
                }
                runReportGuarded(report, [&] { handle(*receiver); });
            },
            Qt::QueuedConnection);
    });
}

} // namespace

ReportRegistration::ReportRegistration(ReportReceiver* receiver, QObject* context) {
    HandOff& state = handOff();
    std::lock_guard lock(state.mutex);
    // Pre-increment makes the first id 1, keeping 0 for none. A new registration takes over
    // without ending the older object, whose end later finds a different id and leaves the state
    // alone.
    id_ = ++state.lastRegistration;
    state.registration = id_;
    state.receiver = receiver;
    state.context = context;
}

ReportRegistration::ReportRegistration(ReportRegistration&& other) noexcept
    : id_(std::exchange(other.id_, 0)) {}

ReportRegistration& ReportRegistration::operator=(ReportRegistration&& other) noexcept {
    if (this != &other) {
        end();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

ReportRegistration::~ReportRegistration() {
    end();
}

void ReportRegistration::end() noexcept {
    if (id_ == 0) {
        return;
    }
    HandOff& state = handOff();
    std::lock_guard lock(state.mutex);
    // The state is cleared only if this registration is still current; a later one that took over
    // stays in force.
    if (state.registration == id_) {
        state.registration = 0;
        state.receiver = nullptr;
        state.context = nullptr;
    }
    id_ = 0;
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
    kq3::deliver("OnIgnoredReport", kq3::Stream::None,
                 [=](ReportReceiver& r) { r.OnIgnoredReport(value); });
}

void OnWeightReport(double net, double tare, double gross, std::int32_t kind, std::int32_t decimals,
                    std::int32_t unitIndex, std::int32_t rawAd, std::int32_t filteredAd,
                    std::int32_t zeroAd, std::int32_t weightAd, std::int32_t status) noexcept {
    const kq3::WeightReport report = kq3::weightReportOf(
        net, tare, gross, kind, decimals, unitIndex, rawAd, filteredAd, zeroAd, weightAd, status);
    kq3::deliver("OnWeightReport", kq3::Stream::Weight,
                 [=](ReportReceiver& r) { r.OnWeightReport(report); });
}

void OnOpBoxInfoReport(std::int32_t softUnlocked, std::int32_t hardUnlocked, std::int32_t mainUnit,
                       std::int32_t scaleType, std::int32_t precision,
                       std::int32_t gravityMicro) noexcept {
    kq3::deliver("OnOpBoxInfoReport", kq3::Stream::None, [=](ReportReceiver& r) {
        r.OnOpBoxInfoReport(softUnlocked, hardUnlocked, mainUnit, scaleType, precision,
                            gravityMicro);
    });
}

void OnVersionReport(const char* versionText, std::int32_t date1, std::int32_t date2,
                     std::int32_t date3) noexcept {
    // Decoding may throw, so it runs under its own guard, and the handler captures the decoded
    // strings rather than the library's char pointers.
    kq3::runReportGuarded("OnVersionReport", [&] {
        const QString version = kq3::fromGbk(versionText);
        kq3::deliver("OnVersionReport", kq3::Stream::None,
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
        kq3::deliver("OnTextWeightReport", kq3::Stream::TextWeight, [=](ReportReceiver& r) {
            r.OnTextWeightReport(state, head, value, tail, indicators);
        });
    });
}

void OnTemperatureReport(std::int32_t compensating, std::int32_t compensationLevel,
                         std::int32_t pointCount, WgTemperaturePoints points) noexcept {
    kq3::deliver("OnTemperatureReport", kq3::Stream::None, [=](ReportReceiver& r) {
        r.OnTemperatureReport(compensating, compensationLevel, pointCount, points);
    });
}

void OnCountryCodeReport(std::int32_t countryCode) noexcept {
    kq3::deliver("OnCountryCodeReport", kq3::Stream::None,
                 [=](ReportReceiver& r) { r.OnCountryCodeReport(countryCode); });
}
