// The link: ports, USB devices, connection, the box's protocol and hardware.
#include "api_commands.h"
#include "c_boundary.h"
#include "call_context.h"
#include "library_state.h"
#include "usb_devices.h"

#include <optional>
#include <string>

using wegrix::Library;
using wire::Command;

namespace {

// The text this thread's last __IdentifyHard brought; none after a failed one,
// so a caller never takes an old box's id for the answer to its last call.
thread_local std::optional<std::string> tLastHardwareId;

std::int32_t identifyHardware() {
    tLastHardwareId.reset();
    const wegrix::Reply reply = Library::instance().call(Command::IdentifyHardware, {});
    if (reply.code != WG_RESULT_OK)
        return reply.code;
    const auto answer = wire::decodeAnswer(Command::IdentifyHardware, reply.data);
    const std::string* text = answer ? std::get_if<std::string>(&*answer) : nullptr;
    if (!text) {
        wegrix::setLastResult(WG_RESULT_BUSY); // a damaged answer
        return WG_RESULT_BUSY;
    }
    tLastHardwareId = *text;
    return WG_RESULT_OK;
}

// A byte argument outside 0..255 cannot travel: refused with invalid data.
int32_t byteCommand(Command command, int32_t value) {
    return Library::instance().call(command, {{value}, {}, {}}).code;
}

} // namespace

extern "C" {

void __SetCommMode(int32_t mode) {
    return wegrix::guarded([&] {
        if (mode != WG_MODE_SERIAL && mode != WG_MODE_USB) {
            wegrix::setLastResult(WG_RESULT_INVALID_DATA);
            return;
        }
        Library::instance().setCommMode(mode);
        wegrix::setLastResult(WG_RESULT_OK);
    });
}

void __EnumUsbDeviceStr(char** list) {
    return wegrix::guarded([&] {
        // Stays valid until this thread enumerates again.
        thread_local std::string text;
        const auto env = wegrix::processEnvironment();
        text = wegrix::joinLines(
            wegrix::withStableNames(wegrix::listUsbSerialDevices(wegrix::sysfsRoot(env)),
                                    wegrix::stableNames(wegrix::serialByIdFolder(env))));
        if (list)
            *list = text.data();
        wegrix::setLastResult(list ? WG_RESULT_OK : WG_RESULT_INVALID_DATA);
    });
}

void __SetUsbDeviceStr(const char* device) {
    return wegrix::guarded([&] {
        Library::instance().setUsbDevice(device ? device : "");
        wegrix::setLastResult(WG_RESULT_OK);
    });
}

bool __Open(const char* port, int32_t baud) {
    return wegrix::guarded([&] { return Library::instance().open(port, baud); });
}

bool __Close(void) {
    return wegrix::guarded([&] { return Library::instance().close(); });
}

bool __Connection(const char* pw) {
    return wegrix::guarded([&] { return wegrix::passwordCommand(Command::Connect, pw); });
}

bool __Disconnection(const char* pw) {
    return wegrix::guarded([&] { return wegrix::passwordCommand(Command::Disconnect, pw); });
}

int32_t __ChangeProtocol(int32_t protocol) {
    return wegrix::guarded(
        0, [&] { return byteCommand(Command::ChangeProtocol, protocol) == WG_RESULT_OK ? 1 : 0; });
}

int32_t __SwitchProtocol(int32_t choice) {
    return wegrix::guarded(WG_RESULT_BUSY,
                           [&] { return byteCommand(Command::SwitchProtocol, choice); });
}

int32_t __IdentifyHard(void) {
    return wegrix::guarded(WG_RESULT_BUSY, [&] { return identifyHardware(); });
}

bool __WegrixLastHardwareId(const char** text) {
    // Hands out a pointer: nothing here can throw.
    if (text == nullptr || !tLastHardwareId) {
        wegrix::setLastResult(WG_RESULT_INVALID_DATA);
        return false;
    }
    *text = tLastHardwareId->c_str();
    wegrix::setLastResult(WG_RESULT_OK);
    return true;
}

} // extern "C"
