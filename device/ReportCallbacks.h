// The report callbacks handed to the device library, and their hand-off to the
// main window.
//
// The library calls them on the thread of the device call that provoked the
// report (before that call returns), or on its own reader thread for reports
// nobody asked for (the weight stream). Each callback copies its arguments at
// once (texts decoded from GBK) and passes them to the receiver: directly when
// it already runs on the receiver's thread, else queued to that thread. No
// exception ever leaves a callback into the library.
#pragma once

#include "wegrix/include/wegrix.h"

#include <QString>

#include <cstdint>

class QObject;

namespace kq3 {

// What the reports go to: the main window. Its methods run on the thread of
// reportContext(); a queued report is dropped when that object is gone.
class ReportReceiver {
public:
    virtual QObject* reportContext() = 0;

    virtual void OnIgnoredReport(std::int32_t value) = 0;
    virtual void OnWeightReport(double net, double tare, double gross, std::int32_t kind,
                                std::int32_t decimals, std::int32_t unitIndex, std::int32_t rawAd,
                                std::int32_t filteredAd, std::int32_t zeroAd, std::int32_t weightAd,
                                std::int32_t status) = 0;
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

// Routes every later report to `receiver`. The receiver must outlive its
// registration; without one, reports are dropped.
void setReportReceiver(ReportReceiver* receiver);
// Ends the registration of `receiver` if it is the current one.
void clearReportReceiver(ReportReceiver* receiver);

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
