#include "opbox/model/opbox_model.h"

#include "protocol/city_gravity.h"
#include "protocol/weighing_units.h"
#include "wegrix/include/wegrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace opbox {

namespace {

constexpr std::array<std::size_t, 4> kFilterLengthByWindLevel = {4, 8, 16, 32};
constexpr std::size_t kStableSamples = kStableWindowMs / kSampleMs;
// Band of the stability test never narrower than the converter's own jitter.
constexpr double kMinStableBand = 2.0;

double roundTo(double value, double step) {
    return std::round(value / step) * step;
}

// Counts as a report field; wider than the converter so that derived values
// (weight AD of an overload) still show, and never undefined.
std::int32_t toAd(double counts) {
    if (std::isnan(counts))
        return 0;
    return static_cast<std::int32_t>(
        std::clamp(std::round(counts), double(kAdMin) * 16, double(kAdMax) * 16));
}

// An extrapolated span never reaches zero, whatever the learnt points say.
constexpr double kMinSpan = 1.0;

} // namespace

OpBoxModel::OpBoxModel(NonVolatile nv, std::uint32_t seed, LoadCellRating rating)
    : nv_(std::move(nv)), cell_(rating, seed), filter_(kFilterLengthByWindLevel[1]),
      stability_(kStableSamples),
      plan_(*wire::capacityGrams(nv_.capacityRow), *wire::precisionClass(nv_.precisionRow)) {
    temperatures_.setPoints(nv_.temperaturePoints);
    applyScale();
    applyWindLevel();
    powerOn();
}

// ---------------------------------------------------------------- the world

void OpBoxModel::setLoadGrams(double grams) {
    cell_.setLoadGrams(grams);
}

void OpBoxModel::setTemperatureC(double c) {
    cell_.setTemperatureC(c);
}

void OpBoxModel::setNoiseCounts(double sigma) {
    cell_.setNoiseCounts(std::max(0.0, sigma));
}

void OpBoxModel::setSiteGravityMicro(std::int32_t g) {
    cell_.setSiteGravityMicro(g);
}

void OpBoxModel::shock(double counts) {
    cell_.addShockCounts(counts);
}

// ---------------------------------------------------------------- time

void OpBoxModel::powerOn() {
    restart(false);
}

void OpBoxModel::restart(bool keepProtocol) {
    if (!keepProtocol)
        protocol_ = protocolOverride_.value_or(nv_.powerOnProtocol);
    rate_ = kPowerOnRate;
    connected_ = false;
    factoryMode_ = false;
    softUnlock_ = false;
    clearTare();
    zeroOffset_ = 0;
    powerOnZeroOffset_ = 0;
    powerOnZeroDone_ = false;
    // The box settles before it first reports: the platform is at rest, and
    // filter and stability window start full of the first conversion.
    cell_.settle();
    lastRaw_ = cell_.sample();
    filter_.prime(lastRaw_);
    filtered_ = lastRaw_;
    stability_.prime(filtered_);
    tryPowerOnZero();
}

void OpBoxModel::tick(int ms) {
    if (ms <= 0)
        return;
    uptimeMs_ += static_cast<std::uint64_t>(ms);
    pendingMs_ += ms;
    while (pendingMs_ >= kSampleMs) {
        pendingMs_ -= kSampleMs;
        sample();
    }
}

void OpBoxModel::sample() {
    cell_.advance(kSampleMs / 1000.0);
    lastRaw_ = cell_.sample();
    filtered_ = filter_.push(lastRaw_);
    stability_.push(filtered_);
    // A box that could not zero at power-on keeps trying until the platform
    // is back within the power-on zero range.
    if (!powerOnZeroDone_ && stable())
        tryPowerOnZero();
    else if (zeroTracking_)
        trackZero();
}

void OpBoxModel::trackZero() {
    if (!powerOnZeroDone_ || tareGrams_ || !stable() || overflow())
        return;
    const double e1Counts = plan_.firstDivision() / plan_.capacity() * baseSpan();
    const double offset = filtered_ - baseZero();
    const double drift = offset - zeroOffset_;
    if (std::fabs(drift) > kZeroTrackingBand * e1Counts)
        return;
    const double maxStep = kZeroTrackingRate * e1Counts * kSampleMs / 1000.0;
    const double limit = kZeroKeyRange * baseSpan();
    zeroOffset_ = std::clamp(zeroOffset_ + std::clamp(drift, -maxStep, maxStep),
                             powerOnZeroOffset_ - limit, powerOnZeroOffset_ + limit);
}

bool OpBoxModel::tryPowerOnZero() {
    const double offset = filtered_ - baseZero();
    if (offset < -kPowerOnZeroBelow * baseSpan() || offset > kPowerOnZeroAbove * baseSpan())
        return false;
    zeroOffset_ = offset;
    powerOnZeroOffset_ = offset;
    powerOnZeroDone_ = true;
    return true;
}

// ---------------------------------------------------------------- arithmetic

double OpBoxModel::baseZero() const {
    if (nv_.temperatureCompensation && temperatures_.canCompensate())
        return temperatures_.zeroAt(temperatureSensorC());
    return nv_.zeroAd;
}

double OpBoxModel::baseSpan() const {
    if (nv_.temperatureCompensation && temperatures_.canCompensate())
        return std::max(kMinSpan, temperatures_.spanAt(temperatureSensorC()));
    return nv_.span;
}

double OpBoxModel::linearised(double x) const {
    return x - nv_.linearity * x * (1 - x);
}

double OpBoxModel::siteToCalibration() const {
    return static_cast<double>(nv_.usageGravityMicro) /
           static_cast<double>(nv_.calibrationGravityMicro);
}

double OpBoxModel::fractionWithSpan(double span) const {
    // The bow belongs to the cell, so it is corrected on the cell's curve from
    // the learnt zero; the operating zero (a dead load, a zeroing) is then
    // taken off the corrected values.
    const double load = linearised(cellFraction(filtered_, span));
    const double deadLoad = linearised(cellFraction(zeroCounts(), span));
    return (load - deadLoad) / siteToCalibration();
}

std::optional<double> OpBoxModel::spanFor(double target) const {
    const double counts = filtered_ - zeroCounts();
    if (LoadCell::saturated(lastRaw_) || counts < kMinLearntSpan * target)
        return std::nullopt;
    // The reading is nearly inversely proportional to the span: a few rounds
    // of rescaling find the span at which it is the target exactly.
    double span = counts / target;
    for (int i = 0; i < 50; ++i) {
        const double f = fractionWithSpan(span);
        if (f <= 0)
            return std::nullopt;
        const double next = span * f / target;
        if (std::fabs(next - span) < 1e-9 * span)
            return next;
        span = next;
    }
    return span;
}

double OpBoxModel::stabilityTolerance() const {
    const double e1Counts = plan_.firstDivision() / plan_.capacity() * baseSpan();
    return std::max(kMinStableBand, e1Counts);
}

bool OpBoxModel::stable() const {
    return stability_.stable(stabilityTolerance());
}

bool OpBoxModel::overflow() const {
    return LoadCell::saturated(lastRaw_) ||
           grossGrams() > plan_.capacity() + kOverflowDivisions * plan_.topDivision();
}

std::int32_t OpBoxModel::temperatureSensorC() const {
    return static_cast<std::int32_t>(std::lround(cell_.temperatureC()));
}

Reading OpBoxModel::reading() const {
    Reading r;
    const double grossG = grossGrams();
    const double e = plan_.divisionFor(grossG);
    const double e1 = plan_.firstDivision();
    const int unitRow = *wire::weighingUnitOfMainUnit(nv_.mainUnit);

    // Tare is kept at internal resolution; each shown value is rounded once,
    // to the interval of the range it falls in.
    const double tareG = tareGrams_.value_or(0.0);
    const double netG = grossG - tareG;
    const double eNet = tareGrams_ ? plan_.divisionFor(netG) : e;
    const double eFinest = std::min(e, eNet);
    const int decimals = wire::decimalsFor(eFinest, unitRow);

    r.gross = wire::roundedInUnit(grossG, e, unitRow);
    r.tare = wire::roundedInUnit(tareG, e1, unitRow);
    r.net = wire::roundedInUnit(netG, eNet, unitRow);
    r.decimals = static_cast<std::uint8_t>(decimals);
    r.unit = static_cast<std::uint8_t>(unitRow);
    r.rawAd = lastRaw_;
    r.filteredAd = toAd(filtered_);
    r.zeroAd = toAd(zeroCounts());
    r.weightAd = toAd(fraction() * kFullScaleCount);
    // Net, tare and gross always travel (tare 0 without one), so the host
    // shows the gross weight too.
    r.kind = diagnostics_  ? wire::kKindAdDiagnostic
             : presetTare_ ? wire::kKindPresetTare
                           : wire::kKindNetTareGross;

    const bool isOverflow = overflow();
    r.stable = stable();
    r.fault = isOverflow || !powerOnZeroDone_;
    r.atZero = std::fabs(grossG) <= 0.25 * e1;
    r.tareInUse = tareGrams_.has_value();
    r.negative = r.net < 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(r.net));
    r.valueText = text;
    r.grossGrams = grossG;
    r.divisionGrams = e;

    std::uint16_t s = 0;
    if (r.stable)
        s |= WG_STATUS_STABLE;
    if (isOverflow)
        s |= WG_STATUS_OVERFLOW;
    if (!powerOnZeroDone_)
        s |= WG_STATUS_NO_POWER_ON_ZERO;
    if (grossG < wire::minimumDivisions(plan_.accuracy(), e1) * e1)
        s |= WG_STATUS_BELOW_MINIMUM;
    if (softUnlock_)
        s |= WG_STATUS_SOFT_UNLOCKED;
    if (hardUnlock_)
        s |= WG_STATUS_HARD_UNLOCKED;
    if (wire::lastDigitAlwaysZero(eFinest, unitRow))
        s |= WG_STATUS_LAST_DIGIT_ZERO;
    r.status = s;
    return r;
}

// ---------------------------------------------------------------- helpers

void OpBoxModel::applyScale() {
    plan_ = wire::RangePlan(*wire::capacityGrams(nv_.capacityRow),
                            *wire::precisionClass(nv_.precisionRow));
    // The fitted cell is of the class the instrument needs: its error at the
    // rated load is its share of the instrument's maximum permissible error,
    // counted in first-range divisions.
    const double e1 = plan_.firstDivision();
    const double mpe =
        wire::maximumPermissibleErrorDivisions(plan_.accuracy(), plan_.capacity() / e1);
    cell_.fitFor(plan_.capacity(), kLoadCellErrorShare * mpe * e1 / plan_.capacity());
}

void OpBoxModel::applyWindLevel() {
    filter_.setLength(kFilterLengthByWindLevel[static_cast<std::size_t>(nv_.windLevel)]);
}

void OpBoxModel::sealChange() {
    ++nv_.actualSeal.count;
    nv_.actualSeal.date = today_;
    nvChanged();
}

Status OpBoxModel::require(bool factory, bool unlocked) const {
    if (factory && !factoryMode_)
        return Status::InvalidCommand;
    if (unlocked && !softUnlock_ && !hardUnlock_)
        return Status::InvalidCommand;
    return Status::Ok;
}

void OpBoxModel::clearTare() {
    tareGrams_.reset();
    presetTare_ = false;
}

// ---------------------------------------------------------------- link and weighing

Status OpBoxModel::connect() {
    connected_ = true;
    return Status::Ok;
}

Status OpBoxModel::disconnect() {
    connected_ = false;
    return Status::Ok;
}

Status OpBoxModel::changeProtocol(int protocol) {
    if (protocol < 1 || protocol > 3)
        return Status::IllegalData;
    protocol_ = protocol;
    return Status::Ok;
}

Status OpBoxModel::switchProtocol(int what) {
    int stored = 0;
    if (what == 1)
        stored = protocol_;
    else if (what == 2)
        stored = static_cast<int>(wire::Protocol::Digital);
    else
        return Status::IllegalData;
    if (nv_.powerOnProtocol != stored) {
        nv_.powerOnProtocol = stored;
        nvChanged();
    }
    return Status::Ok;
}

Status OpBoxModel::setRate(std::int32_t perSecond) {
    if (perSecond < 0 || perSecond > kMaxRate)
        return Status::InvalidData;
    rate_ = perSecond;
    return Status::Ok;
}

Status OpBoxModel::zero() {
    if (!powerOnZeroDone_ || !stable() || overflow())
        return Status::InvalidCommand;
    const double offset = filtered_ - baseZero();
    if (std::fabs(offset - powerOnZeroOffset_) > kZeroKeyRange * baseSpan())
        return Status::InvalidCommand;
    zeroOffset_ = offset;
    clearTare();
    return Status::Ok;
}

Status OpBoxModel::tare() {
    if (!powerOnZeroDone_ || !stable() || overflow())
        return Status::InvalidCommand;
    const double gross = grossGrams();
    const double shown = roundTo(gross, plan_.divisionFor(gross));
    if (shown < 0 || shown > tareLimit())
        return Status::InvalidCommand;
    clearTare();
    // Taring an empty platform takes the tare off.
    if (shown > 0)
        tareGrams_ = gross;
    return Status::Ok;
}

Status OpBoxModel::presetTare(std::int32_t divisions) {
    const double grams = divisions * plan_.firstDivision();
    if (divisions < 0 || grams > tareLimit())
        return Status::InvalidData;
    clearTare();
    if (divisions > 0) {
        tareGrams_ = grams;
        presetTare_ = true;
    }
    return Status::Ok;
}

Status OpBoxModel::setUnit(std::int32_t mainUnit) {
    if (!wire::weighingUnitOfMainUnit(mainUnit))
        return Status::IllegalData;
    if (nv_.mainUnit != mainUnit) {
        nv_.mainUnit = mainUnit;
        nvChanged();
    }
    return Status::Ok;
}

// ---------------------------------------------------------------- protection

Status OpBoxModel::loginFactory() {
    factoryMode_ = true;
    return Status::Ok;
}

Status OpBoxModel::logoutFactory() {
    factoryMode_ = false;
    softUnlock_ = false;
    // Leaving factory mode certifies the box as it now stands.
    if (nv_.certificationSeal != nv_.actualSeal) {
        nv_.certificationSeal = nv_.actualSeal;
        nvChanged();
    }
    return Status::Ok;
}

Status OpBoxModel::unlock() {
    if (auto s = require(true, false); s != Status::Ok)
        return s;
    softUnlock_ = true;
    return Status::Ok;
}

Status OpBoxModel::lock() {
    softUnlock_ = false;
    return Status::Ok;
}

// ---------------------------------------------------------------- learning

Status OpBoxModel::zeroStudy() {
    if (auto s = require(true, true); s != Status::Ok)
        return s;
    if (!stable())
        return Status::InvalidCommand;
    if (LoadCell::saturated(lastRaw_))
        return Status::InvalidData;
    nv_.zeroAd = toAd(filtered_);
    temperatures_.learn(temperatureSensorC(), nv_.zeroAd, nv_.span);
    nv_.temperaturePoints = temperatures_.points();
    zeroOffset_ = 0;
    powerOnZeroOffset_ = 0;
    powerOnZeroDone_ = true;
    clearTare();
    sealChange();
    return Status::Ok;
}

Status OpBoxModel::fullWeightStudy() {
    if (auto s = require(true, true); s != Status::Ok)
        return s;
    if (!stable())
        return Status::InvalidCommand;
    // Learnt where the box stands: the full load must read full here, with
    // the gravity correction applied (it is part of the reading).
    const auto span = spanFor(1.0);
    if (!span)
        return Status::InvalidData;
    nv_.span = *span;
    temperatures_.learn(temperatureSensorC(), toAd(zeroCounts()), nv_.span);
    nv_.temperaturePoints = temperatures_.points();
    sealChange();
    return Status::Ok;
}

Status OpBoxModel::study25() {
    if (auto s = require(true, true); s != Status::Ok)
        return s;
    if (!stable())
        return Status::InvalidCommand;
    const auto span = spanFor(0.4);
    if (!span)
        return Status::InvalidData;
    nv_.span = *span;
    temperatures_.learn(temperatureSensorC(), toAd(zeroCounts()), nv_.span);
    nv_.temperaturePoints = temperatures_.points();
    sealChange();
    return Status::Ok;
}

Status OpBoxModel::linearityStudy() {
    if (auto s = require(true, true); s != Status::Ok)
        return s;
    if (!stable())
        return Status::InvalidCommand;
    // The load must be half the capacity; the bow measured there fixes the
    // quadratic correction that is exact at zero, half and full load of the
    // cell's curve, whatever dead load the operating zero holds.
    const double x = cellFraction(filtered_, baseSpan());
    const double x0 = cellFraction(zeroCounts(), baseSpan());
    if (x - x0 < 0.3 || x - x0 > 0.7)
        return Status::InvalidData;
    const double target = 0.5 * siteToCalibration();
    nv_.linearity = (x - x0 - target) / (x * (1 - x) - x0 * (1 - x0));
    sealChange();
    return Status::Ok;
}

Status OpBoxModel::clearTemperature() {
    if (auto s = require(false, true); s != Status::Ok)
        return s;
    temperatures_.clear();
    nv_.temperaturePoints.clear();
    sealChange();
    return Status::Ok;
}

Status OpBoxModel::temperatureSwitch(std::int32_t on) {
    if (auto s = require(false, true); s != Status::Ok)
        return s;
    if (on != 0 && on != 1)
        return Status::IllegalData;
    nv_.temperatureCompensation = on == 1;
    sealChange();
    return Status::Ok;
}

Status OpBoxModel::rehab() {
    if (auto s = require(true, true); s != Status::Ok)
        return s;
    if (!stable())
        return Status::InvalidCommand;
    // The platform is empty: whatever the zero moved by since it was learnt is
    // the shock's, and every learnt zero moves with it. The span is kept. A
    // cell bent further than the repair can honestly absorb is damaged.
    const double shift = filtered_ - baseZero();
    if (LoadCell::saturated(lastRaw_) || std::fabs(shift) > kRehabRange * baseSpan())
        return Status::InvalidData;
    const auto counts = toAd(shift);
    nv_.zeroAd += counts;
    temperatures_.shiftZero(counts);
    nv_.temperaturePoints = temperatures_.points();
    zeroOffset_ = filtered_ - baseZero();
    powerOnZeroOffset_ = zeroOffset_;
    powerOnZeroDone_ = true;
    clearTare();
    sealChange();
    return Status::Ok;
}

Status OpBoxModel::clearParameters() {
    if (auto s = require(true, true); s != Status::Ok)
        return s;
    // Identity, programme and the audit trail survive a reset.
    NonVolatile fresh = factoryDefaults();
    fresh.password = nv_.password;
    fresh.hardwareId = nv_.hardwareId;
    fresh.firmware = nv_.firmware;
    fresh.certificationSeal = nv_.certificationSeal;
    fresh.actualSeal = nv_.actualSeal;
    nv_ = fresh;
    temperatures_.clear();
    applyScale();
    applyWindLevel();
    clearTare();
    powerOnZeroDone_ = false;
    zeroOffset_ = 0;
    powerOnZeroOffset_ = 0;
    tryPowerOnZero();
    sealChange();
    return Status::Ok;
}

// ---------------------------------------------------------------- settings

Status OpBoxModel::setCountry(std::int32_t code) {
    if (auto s = require(true, false); s != Status::Ok)
        return s;
    if (code < 0 || code > 255)
        return Status::IllegalData;
    if (nv_.countryCode != code) {
        nv_.countryCode = code;
        nvChanged();
    }
    return Status::Ok;
}

Status OpBoxModel::setWindLevel(std::int32_t level) {
    if (level < 0 || level > 3)
        return Status::IllegalData;
    // The filter decides what the box calls stable, so the seal counts it.
    if (nv_.windLevel != level) {
        nv_.windLevel = level;
        applyWindLevel();
        sealChange();
    }
    return Status::Ok;
}

Status OpBoxModel::setCapacity(std::int32_t row) {
    if (auto s = require(true, true); s != Status::Ok)
        return s;
    if (!wire::capacityGrams(row))
        return Status::IllegalData;
    nv_.capacityRow = row;
    applyScale();
    clearTare();
    sealChange();
    return Status::Ok;
}

Status OpBoxModel::setPrecision(std::int32_t row) {
    if (auto s = require(true, true); s != Status::Ok)
        return s;
    if (!wire::precisionClass(row))
        return Status::IllegalData;
    nv_.precisionRow = row;
    applyScale();
    clearTare();
    sealChange();
    return Status::Ok;
}

Status OpBoxModel::adjust(int siteMode, int calibrationCity, std::int32_t calibrationGravity,
                          int usageCity, std::int32_t usageGravity) {
    if (auto s = require(false, true); s != Status::Ok)
        return s;
    if (siteMode != 0 && siteMode != 1)
        return Status::IllegalData;
    struct Site {
        int city;
        std::int32_t gravity;
    };
    // A gravity value wins over a city; neither keeps what the box had.
    auto resolve = [](int city, std::int32_t g, Site current) -> std::optional<Site> {
        if (g != wire::kNoGravity) {
            if (g < wire::kMinSiteGravity || g > wire::kMaxSiteGravity)
                return std::nullopt;
            return Site{wire::kNoCity, g};
        }
        if (city != wire::kNoCity) {
            const auto cg = wire::cityGravityMicro(city);
            if (!cg)
                return std::nullopt;
            return Site{city, *cg};
        }
        return current;
    };
    const auto cal = resolve(calibrationCity, calibrationGravity,
                             {nv_.calibrationCity, nv_.calibrationGravityMicro});
    if (!cal)
        return Status::IllegalData;
    // In same-city mode the usage site is the calibration site.
    const auto use = siteMode == 0
                         ? cal
                         : resolve(usageCity, usageGravity, {nv_.usageCity, nv_.usageGravityMicro});
    if (!use)
        return Status::IllegalData;
    nv_.siteMode = siteMode;
    nv_.calibrationCity = cal->city;
    nv_.calibrationGravityMicro = cal->gravity;
    nv_.usageCity = use->city;
    nv_.usageGravityMicro = use->gravity;
    sealChange();
    return Status::Ok;
}

// ---------------------------------------------------------------- bootloader

std::uint16_t OpBoxModel::bootEnter() {
    bootloader_.enter();
    return Bootloader::kMaxBlock;
}

Status OpBoxModel::bootWrite(std::uint32_t address, std::span<const std::uint8_t> data) {
    if (!bootloader_.active())
        return Status::InvalidCommand;
    return bootloader_.write(address, data);
}

Bootloader::Outcome OpBoxModel::bootFinish(std::uint32_t length, std::uint32_t crc) {
    if (!bootloader_.active())
        return {Status::InvalidCommand, std::nullopt};
    auto outcome = bootloader_.finish(length, crc);
    if (outcome.status == Status::Ok) {
        if (outcome.version)
            nv_.firmware = *outcome.version;
        sealChange();
    }
    restart(true);
    return outcome;
}

void OpBoxModel::bootAbandon() {
    if (!bootloader_.active())
        return;
    bootloader_.abandon();
    restart(true);
}

// ---------------------------------------------------------------- reports

OpBoxInfo OpBoxModel::info() const {
    return {softUnlock_ ? 1 : 0, hardUnlock_ ? 1 : 0, nv_.mainUnit,
            nv_.capacityRow,     nv_.precisionRow,    reportedGravityMicro()};
}

std::int32_t OpBoxModel::reportedGravityMicro() const {
    // The usage gravity that, with the factory's city as the calibration site,
    // weighs as the box weighs now. A gravity correction names that city as
    // its calibration site and scales this value by reference / reading, so
    // it corrects the reading whatever calibration came before.
    if (nv_.calibrationGravityMicro == 0)
        return nv_.usageGravityMicro;
    return static_cast<std::int32_t>(std::lround(static_cast<double>(wire::factoryGravityMicro()) *
                                                 static_cast<double>(nv_.usageGravityMicro) /
                                                 static_cast<double>(nv_.calibrationGravityMicro)));
}

TemperatureReport OpBoxModel::temperatureReport() const {
    TemperatureReport r;
    r.compensating = nv_.temperatureCompensation && temperatures_.canCompensate() ? 1 : 0;
    r.level = temperatures_.level();
    r.count = temperatures_.count();
    std::copy(temperatures_.points().begin(), temperatures_.points().end(), r.points.begin());
    return r;
}

} // namespace opbox
