// The report callbacks handed to the device library, and their hand-off to the
// main window.
//
// The library calls them on the thread of the device call that provoked the
// report (before that call returns), or on its own reader thread for reports
// nobody asked for (the weight stream). Each callback copies its arguments at
// once (texts decoded from GBK) and passes them to the receiver: directly when
// it already runs on the receiver's thread, else queued to that thread. No
// exception ever leaves a callback into the library.
//
// The hand-off state belongs to this layer and lives as long as the process:
// the link stays open at exit, so a stream report may arrive while the window
// is being destroyed or after it is gone. Registration, delivery and queueing
// take one lock, so once a registration has ended no report reaches its
// receiver, and a report queued before that is dropped.
//
// The display reports (weight and text weight) are numbered as they arrive.
// A queued one that is older than one already shown is dropped: a provoked
// report is shown at once, and the stream report queued before it must not
// step the display back.
#pragma once

#include "rules/WeightReport.h"
#include "wegrix/include/wegrix.h"

#include <QString>

#include <cstdint>

class QObject;

namespace kq3 {

// What the reports go to: the main window.
class ReportReceiver {
public:
    virtual void OnIgnoredReport(std::int32_t value) = 0;
    virtual void OnWeightReport(const WeightReport& report) = 0;
    virtual void OnOpBoxInfoReport(std::int32_t softUnlocked, std::int32_t hardUnlocked,
                                   std::int32_t mainUnit, std::int32_t scaleType,
                                   std::int32_t precision, std::int32_t gravityMicro) = 0;
    virtual void OnVersionReport(const QString& versionText, std::int32_t date1, std::int32_t date2,
                                 std::int32_t date3) = 0;
    virtual void OnTextWeightReport(const QString& stateText, const QString& headText,
                                    const QString& valueText, const QString& tailText,
                                    std::int32_t indicators) = 0;
    virtual void OnTemperatureReport(std::int32_t compensating, std::int32_t compensationLevel,
                                     std::int32_t pointCount,
                                     const WgTemperaturePoints& points) = 0;
    virtual void OnCountryCodeReport(std::int32_t countryCode) = 0;

protected:
    ~ReportReceiver() = default;
};

// Routes every later report to `receiver`, on the thread of `context`, for as
// long as the registration lives; a later registration takes over from it.
// Without a registration, reports are dropped. The receiver and the context
// must outlive the registration: a window keeps its registration as its last
// member, so the registration ends before anything of the window is destroyed.
class ReportRegistration {
public:
    ReportRegistration() = default;
    ReportRegistration(ReportReceiver* receiver, QObject* context);
    ReportRegistration(ReportRegistration&& other) noexcept;
    ReportRegistration& operator=(ReportRegistration&& other) noexcept;
    ReportRegistration(const ReportRegistration&) = delete;
    ReportRegistration& operator=(const ReportRegistration&) = delete;
    ~ReportRegistration();

    // Ends the registration now; no report reaches the receiver afterwards.
    void end() noexcept;

private:
    std::uint64_t id_ = 0; // 0: ended or never registered
};

// The library's link settings the tool asks for at start-up.
inline constexpr std::int32_t kByteGapMs = 5;
inline constexpr std::int32_t kAnswerTimeoutMs = 2000;
inline constexpr std::int32_t kAttempts = 1;

// __Config with the link settings and the six report callbacks, then
// __SetCallBackFunc with the country-code callback.
void registerReportCallbacks();

} // namespace kq3

// The callbacks themselves, as the library sees them.
void OnIgnoredReport(std::int32_t value) noexcept;
void OnWeightReport(double net, double tare, double gross, std::int32_t kind, std::int32_t decimals,
                    std::int32_t unitIndex, std::int32_t rawAd, std::int32_t filteredAd,
                    std::int32_t zeroAd, std::int32_t weightAd, std::int32_t status) noexcept;
void OnOpBoxInfoReport(std::int32_t softUnlocked, std::int32_t hardUnlocked, std::int32_t mainUnit,
                       std::int32_t scaleType, std::int32_t precision,
                       std::int32_t gravityMicro) noexcept;
void OnVersionReport(const char* versionText, std::int32_t date1, std::int32_t date2,
                     std::int32_t date3) noexcept;
void OnTextWeightReport(const char* stateText, const char* headText, const char* valueText,
                        const char* tailText, std::int32_t indicators) noexcept;
void OnTemperatureReport(std::int32_t compensating, std::int32_t compensationLevel,
                         std::int32_t pointCount, WgTemperaturePoints points) noexcept;
void OnCountryCodeReport(std::int32_t countryCode) noexcept;
