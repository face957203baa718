// A recording fake of the device library for the tool's tests: it defines the
// 45 functions of wegrix.h (and the extensions __WegrixLastResult,
// __WegrixLastReason, __WegrixLastSealRecord, __WegrixLastHardwareId and
// __WegrixLinkState) with C linkage, records every call (but
// __WegrixLastResult, __WegrixLastReason, __WegrixLastHardwareId and
// __WegrixLinkState, which only read state), returns scripted results and texts, runs a test's
// action inside a call (as the real library delivers the reports a call provokes before it returns)
// and keeps the registered callbacks so a test can fire them.
//
//   wegrix_fake::reset();
//   wegrix_fake::setResult("__Open", 0);                  // __Open fails
//   wegrix_fake::onCall("__Weight", [](const wegrix_fake::Call&) {
//       wegrix_fake::callbacks().weight(1.5, 0, 1.5, 0, 2, 1, 0, 0, 0, 0, 0x01);
//   });
//   ... drive the window ...
//   EXPECT_EQ(wegrix_fake::callNames(), (std::vector<std::string>{"__Open", "__Weight"}));
//
// A script naming a function the library does not have (a misspelt name), or
// scripting a result or text a function does not return, throws
// std::invalid_argument, which fails the test.
//
// Thread-safe: calls may come from any thread. Actions run without the fake's
// lock held, so they may call into the fake again.
#pragma once

#include "wegrix/include/wegrix.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wegrix_fake {

// One recorded call. Integers are in decimal; texts are their bytes as passed
// (GBK), "<null>" for a null text; callbacks and out-pointers are pointerArg().
struct Call {
    std::string name;
    std::vector<std::string> args;
    bool operator==(const Call&) const = default;
};

// How a callback or pointer argument is recorded: "0x..." or "<null>".
std::string pointerArg(const void* pointer);
template <class Function> std::string callbackArg(Function* function) {
    return pointerArg(reinterpret_cast<const void*>(function));
}

// Forgets calls, scripted results, texts and seal record, actions, callbacks
// and the last result.
void reset();

std::vector<Call> calls();
std::vector<std::string> callNames();
std::vector<Call> callsTo(const std::string& function);

// Result of every later call of `function` until reset. For the bool functions
// 0 is failure and anything else success; the int32 functions return it as is.
// Without a script each function answers success (bools true, __ChangeProtocol
// 1, __SwitchProtocol and __IdentifyHard 0).
void setResult(const std::string& function, std::int32_t result);
// Text returned by __udeWeight or __GetWeightPB, or set by __EnumUsbDeviceStr
// (GBK bytes). nullopt returns a null pointer (__EnumUsbDeviceStr then leaves
// the caller's pointer as it was). Without a script: "" and leaves as it was.
void setText(const std::string& function, std::optional<std::string> gbkText);
// What __WegrixLastResult returns (default WG_RESULT_OK).
void setLastResult(std::int32_t code);
// What __WegrixLastReason returns (default "").
void setLastReason(std::string reason);
// What __WegrixLastSealRecord hands out; nullopt (the default) makes it fail.
void setSealRecord(std::optional<WgSealRecord> record);
// What __WegrixLastHardwareId hands out; nullopt (the default) makes it fail.
void setHardwareId(std::optional<std::string> gbkText);
// What __WegrixLinkState returns (default WG_LINK_UP).
void setLinkState(std::int32_t link);

// Runs inside every later call of `function`, after the call is recorded and
// before it returns. One action per function; a new one replaces the old.
using Action = std::function<void(const Call&)>;
void onCall(const std::string& function, Action action);

// The callbacks handed to the library. `named` holds those of __SetCallBackFunc;
// `progress` is the one of the __DownloadProgramme call in progress (or last).
struct Callbacks {
    WgIgnoredReport ignored = nullptr;
    WgWeightReport weight = nullptr;
    WgOpBoxInfoReport opBoxInfo = nullptr;
    WgVersionReport version = nullptr;
    WgTextWeightReport textWeight = nullptr;
    WgTemperatureReport temperature = nullptr;
    std::map<std::string, WgCallback> named;
    WgDownloadProgress progress = nullptr;

    WgCountryCodeReport countryCode() const;
};
Callbacks callbacks();

} // namespace wegrix_fake
