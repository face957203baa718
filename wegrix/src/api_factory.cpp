// Factory operations: learning, protection, settings, seals, temperature
// compensation, gravity adjustment.
#include "api_commands.h"
#include "c_boundary.h"
#include "call_context.h"
#include "library_state.h"
#include "seal_record.h"

#include <optional>

using wegrix::passwordCommand;
using wegrix::valueCommand;
using wire::Command;

namespace {

// The record this thread's last seal fetch brought; none after a failed one,
// so a caller never takes an old record for the answer to its last call.
thread_local std::optional<WgSealRecord> tLastSealRecord;

// Sends the password-only command, expects the answer to decode as text, and reads a record for
// the given seal from it. The record is kept in tLastSealRecord for __WegrixLastSealRecord to copy
// out. Apart from a refused call, every path sets the thread's result here: BUSY for an answer
// that is not text, INVALID_DATA when no record comes out.
bool fetchSealRecord(Command command, std::int32_t seal, const char* pw) {
    // Cleared first, so every failure below, a throw included, leaves no record.
    tLastSealRecord.reset();
    const wegrix::Reply reply =
        wegrix::Library::instance().call(command, {{}, {}, wegrix::passwordText(pw)});
    // A refused call returns before decoding, and succeeded() judges the reply.
    if (reply.code != WG_RESULT_OK)
        return wegrix::succeeded(reply);
    const auto answer = wire::decodeAnswer(command, reply.data);
    // No answer at all, or one holding something other than text, counts as damaged.
    const std::string* text = answer ? std::get_if<std::string>(&*answer) : nullptr;
    if (!text) {
        wegrix::setLastResult(WG_RESULT_BUSY); // a damaged answer
        return false;
    }
    tLastSealRecord = wegrix::readSealRecord(*text, seal);
    // An empty optional from readSealRecord gives INVALID_DATA and a false return.
    wegrix::setLastResult(tLastSealRecord ? WG_RESULT_OK : WG_RESULT_INVALID_DATA);
    return tLastSealRecord.has_value();
}

} // namespace

extern "C" {

// Each password-only export sends its command with no values and only the password; a null pw goes
// out as an empty password. guarded() turns a throw into false with BUSY.
bool __LoginfactoryMode(const char* pw) {
    return wegrix::guarded([&] { return passwordCommand(Command::LoginFactory, pw); });
}

bool __LogoutfactoryMode(const char* pw) {
    return wegrix::guarded([&] { return passwordCommand(Command::LogoutFactory, pw); });
}

bool __UnlockSafe(const char* pw) {
    return wegrix::guarded([&] { return passwordCommand(Command::Unlock, pw); });
}

bool __lockSafe(const char* pw) {
    return wegrix::guarded([&] { return passwordCommand(Command::Lock, pw); });
}

bool __GetOpBoxInfo(const char* pw) {
    return wegrix::guarded([&] { return passwordCommand(Command::GetInfo, pw); });
}

bool __ZeroStudy(const char* pw) {
    return wegrix::guarded([&] { return passwordCommand(Command::ZeroStudy, pw); });
}

bool __FullWeightStudy(const char* pw) {
    return wegrix::guarded([&] { return passwordCommand(Command::FullWeightStudy, pw); });
}

bool __study25weight(const char* pw) {
    return wegrix::guarded([&] { return passwordCommand(Command::Study25, pw); });
}

bool __LinearityStudy(const char* pw) {
    return wegrix::guarded([&] { return passwordCommand(Command::LinearityStudy, pw); });
}

bool __ClearTemperatureValue(const char* pw) {
    return wegrix::guarded([&] { return passwordCommand(Command::ClearTemperature, pw); });
}

bool __Temperatureex(const char* pw) {
    return wegrix::guarded([&] { return passwordCommand(Command::GetTemperature, pw); });
}

// Reads the certification seal's record. Copy it out afterwards with __WegrixLastSealRecord on the
// same thread.
bool __Getleadinfo(const char* pw) {
    return wegrix::guarded(
        [&] { return fetchSealRecord(Command::GetLeadInfo, WG_SEAL_CERTIFICATION, pw); });
}

// Same as __Getleadinfo, but with GetLeadInfoEx and the actual seal.
bool __GetleadinfoEx(const char* pw) {
    return wegrix::guarded(
        [&] { return fetchSealRecord(Command::GetLeadInfoEx, WG_SEAL_ACTUAL, pw); });
}

bool __Rehab(const char* pw) {
    return wegrix::guarded([&] { return passwordCommand(Command::Rehab, pw); });
}

bool __Clearparameter(const char* pw) {
    return wegrix::guarded([&] { return passwordCommand(Command::ClearParameters, pw); });
}

bool __GetOpBoxCountryCode(const char* pw) {
    return wegrix::guarded([&] { return passwordCommand(Command::GetCountry, pw); });
}

// The int32 widens to int64 and goes out unchecked as the single value beside the password.
bool __FullWeightf(int32_t capacityIndex, const char* pw) {
    return wegrix::guarded([&] { return valueCommand(Command::SetCapacity, {capacityIndex}, pw); });
}

bool __PrecisionValue(int32_t precisionIndex, const char* pw) {
    return wegrix::guarded([&] { return valueCommand(Command::SetPrecision, {precisionIndex}, pw); });
}

bool __TemperatureExpiation(int32_t value, const char* pw) {
    return wegrix::guarded([&] { return valueCommand(Command::TemperatureSwitch, {value}, pw); });
}

bool __SetOpBoxCountryCode(int32_t countryCode, const char* pw) {
    return wegrix::guarded([&] { return valueCommand(Command::SetCountry, {countryCode}, pw); });
}

bool __SetWindLevel(int32_t level, const char* pw) {
    return wegrix::guarded([&] { return valueCommand(Command::SetWindLevel, {level}, pw); });
}

// The values go out in this order: site mode, calibration city, calibration gravity, usage city,
// usage gravity. The uint8 arguments widen to int64 like the gravities.
bool __Adjust(uint8_t siteMode, uint8_t calibrationCity, int32_t calibrationGravity,
              uint8_t usageCity, int32_t usageGravity, const char* pw) {
    return wegrix::guarded([&] {
        return valueCommand(Command::Adjust,
                            {siteMode, calibrationCity, calibrationGravity, usageCity, usageGravity},
                            pw);
    });
}

// Reads only this thread's record, so one fetched on another thread is not visible here. A null
// destination, or no record (none fetched yet, or the last fetch failed), gives INVALID_DATA and
// false. The record stays in place and can be copied out again.
bool __WegrixLastSealRecord(WgSealRecord* record) {
    // Copies a plain struct: nothing here can throw.
    if (record == nullptr || !tLastSealRecord) {
        wegrix::setLastResult(WG_RESULT_INVALID_DATA);
        return false;
    }
    *record = *tLastSealRecord;
    wegrix::setLastResult(WG_RESULT_OK);
    return true;
}

} // extern "C"
