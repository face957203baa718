// Configuration: time-outs, repeats and the report callbacks.
#include "c_boundary.h"
#include "call_context.h"
#include "library_state.h"

#include <cstring>

using wegrix::Library;

namespace {

// Any value below 1, zero or negative, means "use the default": with a fallback of 50 ms,
// orDefault(0, 50ms) gives 50 ms and orDefault(20, 50ms) gives 20 ms.
std::chrono::milliseconds orDefault(std::int32_t value, std::chrono::milliseconds fallback) {
    return value < 1 ? fallback : std::chrono::milliseconds(value);
}

} // namespace

extern "C" {

// Builds one Timing and one Callbacks from the arguments and hands both to the library in a single
// configure() call. Each callback pointer is copied as given, null included, so a caller passes
// all six each time.
void __Config(int32_t byteGapMs, int32_t answerTimeoutMs, int32_t attempts,
              WgIgnoredReport onIgnored, WgWeightReport onWeight, WgOpBoxInfoReport onOpBoxInfo,
              WgVersionReport onVersion, WgTextWeightReport onTextWeight,
              WgTemperatureReport onTemperature) {
    return wegrix::guarded([&] {
        // A default-constructed Timing supplies the fallback for every field the caller leaves
        // below 1.
        const wegrix::Timing defaults;
        wegrix::Timing timing;
        timing.byteGap = orDefault(byteGapMs, defaults.byteGap);
        timing.answerTimeout = orDefault(answerTimeoutMs, defaults.answerTimeout);
        // The repeat count follows the same rule as the time-outs: 0 or a negative count keeps the
        // default.
        timing.attempts = attempts < 1 ? defaults.attempts : attempts;
        wegrix::Callbacks callbacks;
        callbacks.ignored = onIgnored;
        callbacks.weight = onWeight;
        callbacks.opBoxInfo = onOpBoxInfo;
        callbacks.version = onVersion;
        callbacks.textWeight = onTextWeight;
        callbacks.temperature = onTemperature;
        Library::instance().configure(timing, callbacks);
        wegrix::setLastResult(WG_RESULT_OK);
    });
}

// Only the country-code report can be set this way. Any other name, or a null one, sets
// WG_RESULT_INVALID_DATA and stores nothing. The generic WgCallback is cast to the country-code
// type, so the caller must pass a function of that signature.
void __SetCallBackFunc(const char* name, WgCallback callback) {
    return wegrix::guarded([&] {
        if (name && std::strcmp(name, WG_CALLBACK_COUNTRY_CODE) == 0) {
            Library::instance().setCountryCodeCallback(
                reinterpret_cast<WgCountryCodeReport>(callback));
            wegrix::setLastResult(WG_RESULT_OK);
        } else {
            wegrix::setLastResult(WG_RESULT_INVALID_DATA);
        }
    });
}

int32_t __WegrixLastResult(void) {
    // If reading the result throws, the caller gets WG_RESULT_BUSY, which guarded() also stores as
    // the thread's result.
    return wegrix::guarded(WG_RESULT_BUSY, [&] { return wegrix::lastResult(); });
}

// Not through guarded(): reading the reason must not forget it.
const char* __WegrixLastReason(void) {
    // The pointer stays valid until this thread's next setLastResult, which clears or replaces the
    // string; calls on other threads do not touch it.
    return wegrix::lastReason().c_str();
}

// Not through guarded(): a poll must not touch the thread's last result.
int32_t __WegrixLinkState(void) {
    try {
        // Any exception while reading the state is reported as a lost link rather than passed on.
        return Library::instance().linkState();
    } catch (...) {
        return WG_LINK_LOST;
    }
}

} // extern "C"
