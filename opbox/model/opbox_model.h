// The OP box as a device: the load cell and converter, the filter, zero, tare,
// units, calibration, gravity, learning, locks, seals and bootloader. Plain
// state and methods: no I/O and no clock of its own; time moves only through
// tick(), so a test decides exactly what the box has seen.
#pragma once

#include "opbox/model/bootloader.h"
#include "opbox/model/civil_date.h"
#include "opbox/model/digital_filter.h"
#include "opbox/model/load_cell.h"
#include "opbox/model/nonvolatile.h"
#include "protocol/commands.h"
#include "protocol/scale_tables.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace opbox {

using wire::Status;

inline constexpr int kSampleMs = 10;             // one AD conversion every 10 ms
inline constexpr int kStableWindowMs = 300;      // stable: 300 ms of filtered values in band
inline constexpr double kFullScaleCount = 30000; // weight AD of a full-capacity load
inline constexpr int kPowerOnRate = 10;
inline constexpr int kMaxRate = 100;
// Initial zero-setting: 20 % of the capacity in all, from 5 % below the learnt
// zero (a lighter platform) to 15 % above it (a heavier one).
inline constexpr double kPowerOnZeroBelow = 0.05; // of capacity
inline constexpr double kPowerOnZeroAbove = 0.15; // of capacity
inline constexpr double kZeroKeyRange = 0.02;     // of capacity, either side of power-on zero
// Zero tracking follows a drifting empty platform within ±0.5 e of zero, by at
// most 0.5 e a second, inside the zero key's ±2 % (4 % of the capacity in all
// for zero-setting and tracking together).
inline constexpr double kZeroTrackingBand = 0.5; // first-range divisions
inline constexpr double kZeroTrackingRate = 0.5; // first-range divisions a second
// The anti-drop repair takes a zero moved by up to 10 % of the span; a cell
// bent further is damaged and the repair is refused.
inline constexpr double kRehabRange = 0.10;
inline constexpr double kOverflowDivisions = 9; // overflow above Max + 9 e
inline constexpr double kMinLearntSpan = 1000;  // counts; less is no weight at all

// What the box shows at this moment, in every form it reports it.
struct Reading {
    // In the current weighing unit, rounded to the shown decimals.
    double net = 0;
    double tare = 0;
    double gross = 0;
    std::uint8_t kind = wire::kKindNet;
    std::uint8_t decimals = 0;
    std::uint8_t unit = 1; // weighing-unit row
    std::int32_t rawAd = 0;
    std::int32_t filteredAd = 0;
    std::int32_t zeroAd = 0;
    std::int32_t weightAd = 0;
    std::uint16_t status = 0;

    // The displayed value (net, or gross with no tare) as the text protocols show it.
    bool fault = false; // overflow or no power-on zero
    bool stable = false;
    bool atZero = false;
    bool tareInUse = false;
    bool negative = false;
    std::string valueText; // digits and point, e.g. "12.500"

    double grossGrams = 0; // unrounded, for the control channel
    double divisionGrams = 0;
};

struct OpBoxInfo {
    std::int32_t softUnlocked = 0;
    std::int32_t hardUnlocked = 0;
    std::int32_t mainUnit = 0;
    std::int32_t scaleType = 0; // capacity row
    std::int32_t precision = 0; // precision row
    std::int32_t gravityMicro = 0;
};

struct TemperatureReport {
    std::int32_t compensating = 0;
    std::int32_t level = 0;
    std::int32_t count = 0;
    std::array<TemperaturePoint, kTemperaturePoints> points{};
};

class OpBoxModel {
public:
    OpBoxModel(NonVolatile nv, std::uint32_t seed, LoadCellRating rating = {});

    // The world around the box: what the control channel sets.
    void setLoadGrams(double grams);
    void setTemperatureC(double c);
    void setNoiseCounts(double sigma);
    void setSiteGravityMicro(std::int32_t g);
    void shock(double counts);
    void setVibrationCounts(double rms) { cell_.setVibrationCounts(rms); }
    void setThermalSeconds(double seconds) { cell_.setThermalSeconds(seconds); }
    // Automatic zero tracking; off at the factory, a switch on the board.
    void setZeroTracking(bool on) { zeroTracking_ = on; }
    bool zeroTracking() const { return zeroTracking_; }
    void setHardUnlock(bool on) { hardUnlock_ = on; }
    void setDiagnostics(bool on) { diagnostics_ = on; }
    void setToday(CivilDate d) { today_ = d; }
    // A protocol that every power-on uses instead of the stored one.
    void setProtocolOverride(std::optional<int> p) { protocolOverride_ = p; }
    const LoadCell& cell() const { return cell_; }

    // Power cycle: volatile state back to its power-on values, power-on zero.
    void powerOn();
    void tick(int ms);
    std::uint64_t uptimeMs() const { return uptimeMs_; }

    Reading reading() const;

    // Commands. Each returns the status of the box's answer.
    bool passwordMatches(std::string_view pw) const { return pw == nv_.password; }
    Status connect();
    Status disconnect();
    Status changeProtocol(int protocol);
    Status switchProtocol(int what);
    Status setRate(std::int32_t perSecond);
    Status zero();
    Status tare();
    Status presetTare(std::int32_t divisions);
    Status setUnit(std::int32_t mainUnit);
    Status loginFactory();
    Status logoutFactory();
    Status unlock();
    Status lock();
    Status zeroStudy();
    Status fullWeightStudy();
    Status study25();
    Status linearityStudy();
    Status clearTemperature();
    Status temperatureSwitch(std::int32_t on);
    Status rehab();
    Status clearParameters();
    Status setCountry(std::int32_t code);
    Status setWindLevel(std::int32_t level);
    Status setCapacity(std::int32_t row);
    Status setPrecision(std::int32_t row);
    Status adjust(int siteMode, int calibrationCity, std::int32_t calibrationGravity, int usageCity,
                  std::int32_t usageGravity);
    std::uint16_t bootEnter();
    Status bootWrite(std::uint32_t address, std::span<const std::uint8_t> data);
    // Leaves the bootloader and restarts, with the new programme on success.
    Bootloader::Outcome bootFinish(std::uint32_t length, std::uint32_t crc);
    // A download that stopped halfway: the box restarts with the programme it had.
    void bootAbandon();

    OpBoxInfo info() const;
    // The gravity the status report gives: the usage gravity referred to a
    // calibration in the factory's city (city 0). Equal to the usage gravity
    // while the calibration site is that city.
    std::int32_t reportedGravityMicro() const;
    TemperatureReport temperatureReport() const;
    std::string certificationSealText() const { return nv_.certificationSeal.text(); }
    std::string actualSealText() const { return nv_.actualSeal.text(); }

    // State for the front end and the control channel.
    const NonVolatile& nonVolatile() const { return nv_; }
    // Grows with every change of the non-volatile parameters.
    std::uint64_t nvRevision() const { return nvRevision_; }
    int protocol() const { return protocol_; }
    int rate() const { return rate_; }
    bool connected() const { return connected_; }
    bool factoryMode() const { return factoryMode_; }
    bool softUnlocked() const { return softUnlock_; }
    bool hardUnlocked() const { return hardUnlock_; }
    bool diagnostics() const { return diagnostics_; }
    bool bootActive() const { return bootloader_.active(); }
    const Bootloader& bootloader() const { return bootloader_; }
    bool powerOnZeroDone() const { return powerOnZeroDone_; }
    bool stable() const;
    std::int32_t temperatureSensorC() const;
    const wire::RangePlan& rangePlan() const { return plan_; }
    double capacityGramsNow() const { return plan_.capacity(); }
    std::int32_t calibrationGravity() const { return nv_.calibrationGravityMicro; }
    std::int32_t usageGravity() const { return nv_.usageGravityMicro; }

private:
    void restart(bool keepProtocol);
    void sample();
    void applyScale();
    void applyWindLevel();
    void nvChanged() { ++nvRevision_; }
    void sealChange();
    Status require(bool factory, bool unlocked) const;
    bool tryPowerOnZero();
    void trackZero();
    void clearTare();

    double baseZero() const;
    double baseSpan() const;
    double zeroCounts() const { return baseZero() + zeroOffset_; }
    // The cell's output above the learnt zero, as a fraction of the span.
    double cellFraction(double counts, double span) const { return (counts - baseZero()) / span; }
    // The learnt linearity correction, applied to the cell's own curve.
    double linearised(double cellFraction) const;
    // Gross load above the operating zero as a fraction of the capacity, for
    // the given span: linearised from the learnt zero, then corrected for
    // gravity.
    double fractionWithSpan(double span) const;
    double fraction() const { return fractionWithSpan(baseSpan()); }
    double grossGrams() const { return fraction() * plan_.capacity(); }
    double stabilityTolerance() const;
    bool overflow() const;
    // Largest tare: Max1 on a multi-interval instrument, else the capacity.
    double tareLimit() const { return plan_.firstRangeLimit(); }
    // Usage gravity over calibration gravity: what a load learnt here weighs in
    // the calibration's terms.
    double siteToCalibration() const;
    // The span with which the present load reads `target` of the capacity
    // here, after the gravity correction.
    std::optional<double> spanFor(double target) const;

    NonVolatile nv_;
    std::uint64_t nvRevision_ = 0;
    TemperatureTable temperatures_;
    LoadCell cell_;
    MovingAverage filter_;
    StabilityDetector stability_;
    wire::RangePlan plan_;
    Bootloader bootloader_;
    CivilDate today_;

    std::int32_t lastRaw_ = 0;
    double filtered_ = 0;
    int pendingMs_ = 0;
    std::uint64_t uptimeMs_ = 0;

    bool powerOnZeroDone_ = false;
    double zeroOffset_ = 0;        // operating zero minus base zero, counts
    double powerOnZeroOffset_ = 0; // the same at the power-on zero
    std::optional<double> tareGrams_;
    bool presetTare_ = false;

    int protocol_ = 3;
    std::optional<int> protocolOverride_;
    int rate_ = kPowerOnRate;
    bool connected_ = false;
    bool factoryMode_ = false;
    bool softUnlock_ = false;
    bool hardUnlock_ = false;
    bool diagnostics_ = false;
    bool zeroTracking_ = false;
};

} // namespace opbox
