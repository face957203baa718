/*
 * Stands in for the wegrix C library in tests. Each extern "C" function appends its name and its
 * arguments, as text, to a process-wide log, runs any action a test attached with onCall, and
 * returns what the test scripted or a default. The log and all scripting live in one State behind
 * one mutex, and reset() restores the defaults, under which bool results are true and the link is
 * up. Callbacks handed over by __Config, __SetCallBackFunc and __DownloadProgramme are kept, so a
 * test can fetch them through callbacks() and invoke them as the device would. The functions that
 * only read the last result, reason, hardware id or link state are not logged.
 */
#include "wegrix/fake/wegrix_fake.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <mutex>
#include <stdexcept>
#include <string_view>

namespace wegrix_fake {
namespace {

// Everything a test scripts and everything the fake observes; every access holds mutex.
struct State {
    std::mutex mutex;
    std::vector<Call> calls;
    // Scripted return values by function name; a function with no entry returns its own default.
    std::map<std::string, std::int32_t> results;
    // Scripted texts: an entry holding nullopt makes the function return a null pointer, which is
    // not the same as having no entry.
    std::map<std::string, std::optional<std::string>> texts;
    // At most one action per function; a later onCall replaces the earlier one.
    std::map<std::string, Action> actions;
    Callbacks callbacks;
    std::int32_t lastResult = WG_RESULT_OK;
    std::string lastReason;
    std::optional<WgSealRecord> sealRecord;
    std::optional<std::string> hardwareId;
    // Read by __WegrixLinkState.
    std::int32_t linkState = WG_LINK_UP;
};

// What a test may script for each function of wegrix.h.
struct Function {
    std::string_view name;
    bool hasResult; // returns a bool or an int32
    bool hasText;   // returns or sets a text
};

// callsTo, setResult, setText and onCall accept only the names in this table, and the two flags
// decide which names setResult and setText accept.
constexpr std::array kFunctions = std::to_array<Function>({
    {"__Config", false, false},
    {"__SetCallBackFunc", false, false},
    {"__SetCommMode", false, false},
    {"__EnumUsbDeviceStr", false, true},
    {"__SetUsbDeviceStr", false, false},
    {"__Open", true, false},
    {"__Close", true, false},
    {"__Connection", true, false},
    {"__Disconnection", true, false},
    {"__ChangeProtocol", true, false},
    {"__SwitchProtocol", true, false},
    {"__IdentifyHard", true, false},
    {"__udeTare", true, false},
    {"__uCleart", true, false},
    {"__udeWeight", false, true},
    {"__GetWeightPB", false, true},
    {"__Weight", true, false},
    {"__Zero", true, false},
    {"__Tare", true, false},
    {"__LoginfactoryMode", true, false},
    {"__LogoutfactoryMode", true, false},
    {"__UnlockSafe", true, false},
    {"__lockSafe", true, false},
    {"__GetOpBoxInfo", true, false},
    {"__ZeroStudy", true, false},
    {"__FullWeightStudy", true, false},
    {"__study25weight", true, false},
    {"__LinearityStudy", true, false},
    {"__ClearTemperatureValue", true, false},
    {"__Temperatureex", true, false},
    {"__Getleadinfo", true, false},
    {"__GetleadinfoEx", true, false},
    {"__Rehab", true, false},
    {"__Clearparameter", true, false},
    {"__GetOpBoxCountryCode", true, false},
    {"__Frequency", true, false},
    {"__Taref", true, false},
    {"__SetUnitValue", true, false},
    {"__FullWeightf", true, false},
    {"__PrecisionValue", true, false},
    {"__TemperatureExpiation", true, false},
    {"__SetOpBoxCountryCode", true, false},
    {"__SetWindLevel", true, false},
    {"__Adjust", true, false},
    {"__DownloadProgramme", false, false},
    {"__WegrixLastResult", false, false},
});

// A test's script that names no function of the library, or asks of one what
// it cannot do, is a mistake in the test: it fails at once instead of
// scripting nothing.
const Function& known(const std::string& name, const char* use) {
    // A linear search by exact name; a misspelt name throws std::invalid_argument naming the
    // helper that was called.
    const auto it = std::find_if(kFunctions.begin(), kFunctions.end(),
                                 [&](const Function& f) { return f.name == name; });
    if (it == kFunctions.end()) {
        throw std::invalid_argument("wegrix_fake::" + std::string(use) +
                                    ": the library has no function named \"" + name + "\"");
    }
    return *it;
}

// Throws for a known function that is scripted in a way it cannot use.
void refuse(const std::string& name, const char* use, const char* what) {
    throw std::invalid_argument("wegrix_fake::" + std::string(use) + ": " + name + " " + what);
}

State& state() {
    // A function-local static, built on first use and shared by every call in the process.
    static State instance;
    return instance;
}

std::string textArg(const char* text) {
    // A null text is logged as <null>, so a test can tell a null argument apart from a text.
    return text == nullptr ? "<null>" : std::string(text);
}
std::string intArg(std::int32_t value) {
    return std::to_string(value);
}

// Records the call, then runs the test's action for it outside the lock.
void record(const char* name, std::initializer_list<std::string> args) {
    // The call is copied into the log, and its action copied out, while the lock is held.
    Call call{name, std::vector<std::string>(args)};
    Action action;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        s.calls.push_back(call);
        if (const auto it = s.actions.find(call.name); it != s.actions.end()) {
            action = it->second;
        }
    }
    // Running the action outside the lock lets it call the fake again, for example to script this
    // call's result or to fire a callback, without deadlocking on the non-recursive mutex.
    if (action) {
        action(call);
    }
}

// success is the value returned when nothing is scripted, and each caller chooses its own.
std::int32_t result(const char* name, std::int32_t success) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const auto it = s.results.find(name);
    return it == s.results.end() ? success : it->second;
}

bool boolResult(const char* name) {
    // Unscripted calls return true; a scripted 0 returns false and any other value returns true.
    return result(name, 1) != 0;
}

// The scripted text for `name`: nullptr when scripted as null, `unscripted` when
// not scripted at all. The pointer stays valid until the script changes.
const char* text(const char* name, const char* unscripted) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const auto it = s.texts.find(name);
    if (it == s.texts.end()) {
        return unscripted;
    }
    return it->second ? it->second->c_str() : nullptr;
}

void setCallbacks(const Callbacks& callbacks) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // __Config registers only the six report callbacks, so the named and progress callbacks
    // registered elsewhere are saved and restored instead of being wiped.
    const auto named = s.callbacks.named;
    const auto progress = s.callbacks.progress;
    s.callbacks = callbacks;
    s.callbacks.named = named;
    s.callbacks.progress = progress;
}

} // namespace

// Formats with %p, whose form depends on the platform, so a test should compare it only with
// another pointerArg of the same pointer.
std::string pointerArg(const void* pointer) {
    if (pointer == nullptr) {
        return "<null>";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", pointer);
    return buffer;
}

// Clears the log as well as the scripts, so calls() after a reset holds only calls made since.
void reset() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.calls.clear();
    s.results.clear();
    s.texts.clear();
    s.actions.clear();
    s.callbacks = Callbacks{};
    s.lastResult = WG_RESULT_OK;
    s.lastReason.clear();
    s.sealRecord.reset();
    s.hardwareId.reset();
    s.linkState = WG_LINK_UP;
}

std::vector<Call> calls() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Returns a copy, so a test can read it while the fake keeps logging.
    return s.calls;
}

std::vector<std::string> callNames() {
    std::vector<std::string> names;
    for (const Call& call : calls()) {
        names.push_back(call.name);
    }
    return names;
}

std::vector<Call> callsTo(const std::string& function) {
    // Validates the name first, so a misspelt function throws instead of silently matching no
    // calls.
    known(function, "callsTo");
    std::vector<Call> matching;
    for (const Call& call : calls()) {
        if (call.name == function) {
            matching.push_back(call);
        }
    }
    return matching;
}

void setResult(const std::string& function, std::int32_t value) {
    // Functions without a result, including those that return texts, are refused;
    // __WegrixLastResult is scripted with setLastResult instead.
    if (!known(function, "setResult").hasResult) {
        refuse(function, "setResult",
               "returns no result (setLastResult scripts __WegrixLastResult)");
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.results[function] = value;
}

void setText(const std::string& function, std::optional<std::string> gbkText) {
    if (!known(function, "setText").hasText) {
        refuse(function, "setText", "returns no text");
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Storing nullopt scripts a null return; the string itself is kept in State, so the returned
    // pointer stays valid until the text is rescripted or reset.
    s.texts[function] = std::move(gbkText);
}

void setLastResult(std::int32_t code) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // No call of the fake changes this value; only this setter and reset do, with reset setting
    // WG_RESULT_OK.
    s.lastResult = code;
}

void setLastReason(std::string reason) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.lastReason = std::move(reason);
}

void setSealRecord(std::optional<WgSealRecord> record) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // nullopt makes __WegrixLastSealRecord return false.
    s.sealRecord = record;
}

void setHardwareId(std::optional<std::string> gbkText) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.hardwareId = std::move(gbkText);
}

void setLinkState(std::int32_t link) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // WG_LINK_LOST here makes VerificationWindow::watchLink cancel a running verification on its
    // next tick.
    s.linkState = link;
}

void onCall(const std::string& function, Action action) {
    known(function, "onCall");
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The action receives the recorded Call, with its arguments in the same text form the log
    // holds.
    s.actions[function] = std::move(action);
}

Callbacks callbacks() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // A copy taken under the lock, so invoking one of the callbacks does not hold the lock.
    return s.callbacks;
}

WgCountryCodeReport Callbacks::countryCode() const {
    // Looks up WG_CALLBACK_COUNTRY_CODE among the callbacks registered by name and casts it to its
    // typed report; returns nullptr when none was registered.
    const auto it = named.find(WG_CALLBACK_COUNTRY_CODE);
    return it == named.end() ? nullptr : reinterpret_cast<WgCountryCodeReport>(it->second);
}

} // namespace wegrix_fake

using namespace wegrix_fake;

extern "C" {

void __Config(int32_t byteGapMs, int32_t answerTimeoutMs, int32_t attempts,
              WgIgnoredReport onIgnored, WgWeightReport onWeight, WgOpBoxInfoReport onOpBoxInfo,
              WgVersionReport onVersion, WgTextWeightReport onTextWeight,
              WgTemperatureReport onTemperature) {
    // The callbacks are stored before the call is recorded, so an action attached to __Config can
    // already find them through callbacks().
    Callbacks registered;
    registered.ignored = onIgnored;
    registered.weight = onWeight;
    registered.opBoxInfo = onOpBoxInfo;
    registered.version = onVersion;
    registered.textWeight = onTextWeight;
    registered.temperature = onTemperature;
    setCallbacks(registered);
    record(__func__,
           {intArg(byteGapMs), intArg(answerTimeoutMs), intArg(attempts), callbackArg(onIgnored),
            callbackArg(onWeight), callbackArg(onOpBoxInfo), callbackArg(onVersion),
            callbackArg(onTextWeight), callbackArg(onTemperature)});
}

void __SetCallBackFunc(const char* name, WgCallback callback) {
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        // A null name is stored under <null>, and registering the same name again replaces its
        // callback.
        s.callbacks.named[textArg(name)] = callback;
    }
    record(__func__, {textArg(name), callbackArg(callback)});
}

void __SetCommMode(int32_t mode) {
    record(__func__, {intArg(mode)});
}

void __EnumUsbDeviceStr(char** list) {
    record(__func__, {pointerArg(list)});
    const char* scripted = text(__func__, nullptr);
    // With no scripted text or a null list pointer, *list keeps whatever the caller put there;
    // otherwise it points into the fake's own string.
    if (list != nullptr && scripted != nullptr) {
        *list = const_cast<char*>(scripted);
    }
}

void __SetUsbDeviceStr(const char* device) {
    record(__func__, {textArg(device)});
}

bool __Open(const char* port, int32_t baud) {
    // The result is read after record has run the action, so an action can script the result of
    // the very call that triggered it.
    record(__func__, {textArg(port), intArg(baud)});
    return boolResult(__func__);
}

bool __Close(void) {
    record(__func__, {});
    return boolResult(__func__);
}

bool __Connection(const char* pw) {
    record(__func__, {textArg(pw)});
    return boolResult(__func__);
}

bool __Disconnection(const char* pw) {
    record(__func__, {textArg(pw)});
    return boolResult(__func__);
}

int32_t __ChangeProtocol(int32_t protocol) {
    record(__func__, {intArg(protocol)});
    // Unscripted, __ChangeProtocol returns 1, while __SwitchProtocol and __IdentifyHard return 0.
    return result(__func__, 1);
}

int32_t __SwitchProtocol(int32_t choice) {
    record(__func__, {intArg(choice)});
    return result(__func__, 0);
}

int32_t __IdentifyHard(void) {
    record(__func__, {});
    return result(__func__, 0);
}

bool __udeTare(void) {
    record(__func__, {});
    return boolResult(__func__);
}

bool __uCleart(void) {
    record(__func__, {});
    return boolResult(__func__);
}

const char* __udeWeight(void) {
    record(__func__, {});
    // An unscripted call returns a string literal, which stays valid for the whole process.
    return text(__func__, "");
}

const char* __GetWeightPB(void) {
    record(__func__, {});
    return text(__func__, "");
}

// The device calls that take only the password.
#define WEGRIX_FAKE_PASSWORD_CALL(function)                                                        \
    bool function(const char* pw) {                                                                \
        record(__func__, {textArg(pw)});                                                           \
        return boolResult(__func__);                                                               \
    }

// Each expansion defines an extern "C" function whose __func__ is the macro's argument, so the
// function records and answers under that name.
WEGRIX_FAKE_PASSWORD_CALL(__Weight)
WEGRIX_FAKE_PASSWORD_CALL(__Zero)
WEGRIX_FAKE_PASSWORD_CALL(__Tare)
WEGRIX_FAKE_PASSWORD_CALL(__LoginfactoryMode)
WEGRIX_FAKE_PASSWORD_CALL(__LogoutfactoryMode)
WEGRIX_FAKE_PASSWORD_CALL(__UnlockSafe)
WEGRIX_FAKE_PASSWORD_CALL(__lockSafe)
WEGRIX_FAKE_PASSWORD_CALL(__GetOpBoxInfo)
WEGRIX_FAKE_PASSWORD_CALL(__ZeroStudy)
WEGRIX_FAKE_PASSWORD_CALL(__FullWeightStudy)
WEGRIX_FAKE_PASSWORD_CALL(__study25weight)
WEGRIX_FAKE_PASSWORD_CALL(__LinearityStudy)
WEGRIX_FAKE_PASSWORD_CALL(__ClearTemperatureValue)
WEGRIX_FAKE_PASSWORD_CALL(__Temperatureex)
WEGRIX_FAKE_PASSWORD_CALL(__Getleadinfo)
WEGRIX_FAKE_PASSWORD_CALL(__GetleadinfoEx)
WEGRIX_FAKE_PASSWORD_CALL(__Rehab)
WEGRIX_FAKE_PASSWORD_CALL(__Clearparameter)
WEGRIX_FAKE_PASSWORD_CALL(__GetOpBoxCountryCode)

// The device calls that take one integer and the password.
#define WEGRIX_FAKE_VALUE_CALL(function)                                                           \
    bool function(int32_t value, const char* pw) {                                                 \
        record(__func__, {intArg(value), textArg(pw)});                                            \
        return boolResult(__func__);                                                               \
    }

WEGRIX_FAKE_VALUE_CALL(__Frequency)
WEGRIX_FAKE_VALUE_CALL(__Taref)
WEGRIX_FAKE_VALUE_CALL(__SetUnitValue)
WEGRIX_FAKE_VALUE_CALL(__FullWeightf)
WEGRIX_FAKE_VALUE_CALL(__PrecisionValue)
WEGRIX_FAKE_VALUE_CALL(__TemperatureExpiation)
WEGRIX_FAKE_VALUE_CALL(__SetOpBoxCountryCode)
WEGRIX_FAKE_VALUE_CALL(__SetWindLevel)

bool __Adjust(uint8_t siteMode, uint8_t calibrationCity, int32_t calibrationGravity,
              uint8_t usageCity, int32_t usageGravity, const char* pw) {
    // The uint8_t arguments are widened to int32_t and logged as decimal numbers.
    record(__func__, {intArg(siteMode), intArg(calibrationCity), intArg(calibrationGravity),
                      intArg(usageCity), intArg(usageGravity), textArg(pw)});
    return boolResult(__func__);
}

void __DownloadProgramme(const char* file, const char* port, int32_t baud,
                         WgDownloadProgress progress) {
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        // The progress callback is kept apart from the report callbacks, so a later __Config keeps
        // it.
        s.callbacks.progress = progress;
    }
    record(__func__, {textArg(file), textArg(port), intArg(baud), callbackArg(progress)});
}

// Not recorded: it only reads what the last call left, and the tool asks it
// for the reason of every failure line.
int32_t __WegrixLastResult(void) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Returns only what setLastResult or reset left.
    return s.lastResult;
}

// Not recorded, like __WegrixLastResult.
const char* __WegrixLastReason(void) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.lastReason.c_str();
}

bool __WegrixLastSealRecord(WgSealRecord* out) {
    // Unlike the other readers of the last outcome, this one is logged.
    record(__func__, {pointerArg(out)});
    State& s = state();
    std::lock_guard lock(s.mutex);
    // A null out pointer or no scripted record returns false and writes nothing.
    if (out == nullptr || !s.sealRecord)
        return false;
    *out = *s.sealRecord;
    return true;
}

// Not recorded: it only reads what an earlier call learnt. The text stays
// the fake's until the next setHardwareId() or reset.
bool __WegrixLastHardwareId(const char** text) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (text == nullptr || !s.hardwareId)
        return false;
    *text = s.hardwareId->c_str();
    return true;
}

// Not recorded: the tool polls it on a timer.
int32_t __WegrixLinkState(void) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // WG_LINK_UP until setLinkState changes it.
    return s.linkState;
}

} // extern "C"
