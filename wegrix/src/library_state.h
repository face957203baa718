// The process-wide state behind the C functions: settings, callbacks, the
// open link, and the rules every device call follows (nested calls refused,
// one call on the link at a time, result code kept per thread, a lost link
// opened again on the next call).
#pragma once

#include "download.h"
#include "port_name.h"
#include "protocol/command_codec.h"
#include "protocol/commands.h"
#include "protocol/expected.h"
#include "session.h"
#include "wegrix.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace wegrix {

struct Callbacks {
    WgIgnoredReport ignored = nullptr;
    WgWeightReport weight = nullptr;
    WgOpBoxInfoReport opBoxInfo = nullptr;
    WgVersionReport version = nullptr;
    WgTextWeightReport textWeight = nullptr;
    WgTemperatureReport temperature = nullptr;
    WgCountryCodeReport countryCode = nullptr;
};

class Library : public ReportSink {
public:
    static Library& instance();

    void configure(const Timing& timing, const Callbacks& reportCallbacks);
    void setCountryCodeCallback(WgCountryCodeReport callback);
    void setCommMode(std::int32_t mode);
    void setUsbDevice(std::string device);

    bool open(const char* port, std::int32_t baud);
    bool close();
    // WG_LINK_*; never waits for a call in progress.
    std::int32_t linkState();

    // One binary request on the open link.
    Reply request(wire::Command command, std::span<const std::uint8_t> payload);
    // A request built from its fields as the command table lays it out. What
    // the wire cannot carry is refused without sending: a value too large for
    // its field (invalid data), a password over 32 bytes (illegal data).
    Reply call(wire::Command command, const wire::Request& fields);
    Reply sendLine(std::string_view text);
    Reply askLine(std::string_view text);

    void download(const char* file, const char* port, std::int32_t baud,
                  WgDownloadProgress progress);

    void deliver(const DeviceReport& report) override;

    // At process exit: a link the program left open is closed, so its reader
    // thread does not run on while the program's statics are destroyed.
    void closeAtExit();

private:
    struct LinkTarget {
        PortTarget target;
        std::int32_t baud = 0;
    };
    using SessionCall = std::function<Reply(Session&)>;

    Reply onLink(const SessionCall& call);
    Timing timing() const;
    Callbacks callbacks() const;
    wire::Expected<LinkTarget> resolve(const char* port, std::int32_t baud) const;
    wire::Expected<std::unique_ptr<Session>> openSession(const LinkTarget& link);
    void note(const std::string& text);
    // Traces why __Open failed and keeps it as the thread's last reason.
    bool openFailed(const std::string& reason);
    // Replaces the open link's session; the old one is stopped and retired.
    // With linkMutex_ held.
    void setSession(std::unique_ptr<Session> next);
    // Destroys a stopped session, or keeps it until its reader thread is out
    // of the report callback it was in. With linkMutex_ held.
    void retire(std::unique_ptr<Session> old);

    mutable std::mutex configMutex_; // settings and callbacks
    Timing timing_;
    Callbacks callbacks_;
    std::int32_t commMode_ = WG_MODE_SERIAL;
    std::string usbDevice_;

    std::mutex linkMutex_; // one device call at a time; guards what follows
    // The last SEQ of the link before: the next link numbers on from it.
    std::atomic<std::uint8_t> lastSeq_{0};
    std::unique_ptr<Session> session_;   // changed with liveMutex_ held as well
    std::optional<LinkTarget> openedAs_; // what __Open opened, to open again after a loss
    std::atomic<bool> opened_{false};    // openedAs_ is set, readable without linkMutex_
    std::vector<std::unique_ptr<Session>> retired_; // stopped, a callback still running

    // Lets __Close stop the session while another thread's call holds linkMutex_.
    std::mutex liveMutex_;
    std::atomic<int> closesWaiting_{0};
};

// Sets the thread's result code and says whether it is success.
bool succeeded(const Reply& reply);

} // namespace wegrix
