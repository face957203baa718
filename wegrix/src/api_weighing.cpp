// Everyday weighing: report rate, weight, zero, tare, unit, and the text
// commands of the active and passive protocols.
#include "api_commands.h"
#include "c_boundary.h"
#include "call_context.h"
#include "library_state.h"

using wegrix::Library;
using wegrix::passwordCommand;
using wegrix::valueCommand;
using wire::Command;

extern "C" {

// The rate goes out as the only value beside the password; a null pw is sent as empty.
bool __Frequency(int32_t rate, const char* pw) {
    return wegrix::guarded([&] { return valueCommand(Command::Frequency, {rate}, pw); });
}

bool __Weight(const char* pw) {
    return wegrix::guarded([&] { return passwordCommand(Command::Weight, pw); });
}

bool __Zero(const char* pw) {
    return wegrix::guarded([&] { return passwordCommand(Command::Zero, pw); });
}

bool __Tare(const char* pw) {
    return wegrix::guarded([&] { return passwordCommand(Command::Tare, pw); });
}

bool __Taref(int32_t presetTare, const char* pw) {
    return wegrix::guarded([&] { return valueCommand(Command::PresetTare, {presetTare}, pw); });
}

bool __SetUnitValue(int32_t unit, const char* pw) {
    return wegrix::guarded([&] { return valueCommand(Command::SetUnit, {unit}, pw); });
}

// Sends the text-protocol tare line without a password; succeeded() judges the reply's code.
bool __udeTare(void) {
    return wegrix::guarded(
        [&] { return succeeded(Library::instance().sendLine(wire::kTextTare)); });
}

bool __uCleart(void) {
    return wegrix::guarded(
        [&] { return succeeded(Library::instance().sendLine(wire::kTextZero)); });
}

const char* __udeWeight(void) {
    return wegrix::guarded([&] {
        // The line the box sends after "R", as it came; valid until this thread asks again.
        thread_local std::string text;
        // The reply's code is not checked here: whatever data came back is returned as text. A
        // throw gives an empty string through guarded().
        const auto reply = Library::instance().askLine(wire::kTextRead);
        text.assign(reply.data.begin(), reply.data.end());
        return text.c_str();
    });
}

const char* __GetWeightPB(void) {
    return wegrix::guarded([&] {
        thread_local std::string text;
        // Cleared first, so a refused or damaged answer yields an empty string instead of the
        // previous weight.
        text.clear();
        const auto reply = Library::instance().call(Command::WeightText, {});
        if (reply.code == WG_RESULT_OK) {
            // An answer that does not decode sets BUSY and leaves the text empty. A refused call
            // returns empty text without setting a result here.
            if (auto answer = wire::decodeAnswer(Command::WeightText, reply.data))
                text = std::get<std::string>(std::move(*answer));
            else
                wegrix::setLastResult(WG_RESULT_BUSY);
        }
        // The pointer stays valid until this thread calls __GetWeightPB again.
        return text.c_str();
    });
}

} // extern "C"
