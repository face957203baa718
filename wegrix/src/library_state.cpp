/*
 * Holds the single Library object behind the C interface. Settings and report callbacks sit under
 * configMutex_. The open link's Session sits under linkMutex_, which every device call takes, so
 * calls on the link run one at a time. open and close replace the session through setSession,
 * onLink reopens a lost link before running a call, and download borrows the open link or opens
 * one of its own. Each entry point first refuses a call nested on the same thread and leaves its
 * result code as the thread's result. Reports from the session come in through deliver.
 */
#include "library_state.h"

#include "call_context.h"
#include "firmware_image.h"
#include "serial_transport.h"
#include "tcp_transport.h"

#include <cstdlib>

namespace wegrix {

namespace {

WgTemperaturePoints toPoints(const TemperatureReport& t) {
    // Value-initialised, so array slots beyond the reported points stay zero.
    WgTemperaturePoints out{};
    for (std::size_t i = 0; i < t.points.size(); ++i)
        out.points[i] = {t.points[i].temperature, t.points[i].zeroAd, t.points[i].span};
    return out;
}

// Keeps `code` as the thread's result and returns it as the call's reply.
Reply withResult(std::int32_t code) {
    setLastResult(code);
    return {code, {}};
}

} // namespace

// Only compares the code; the reply's builder decides whether the thread's result was set.
bool succeeded(const Reply& reply) {
    return reply.code == WG_RESULT_OK;
}

Library& Library::instance() {
    // Never destroyed: a reader thread may still deliver while the process exits.
    static Library* library = new Library;
    return *library;
}

void Library::configure(const Timing& timing, const Callbacks& reportCallbacks) {
    std::lock_guard lock(configMutex_);
    timing_ = timing;
    // configure replaces every callback except countryCode, which only setCountryCodeCallback
    // changes, so it survives a reconfigure.
    const auto country = callbacks_.countryCode;
    callbacks_ = reportCallbacks;
    callbacks_.countryCode = country;
}

void Library::setCountryCodeCallback(WgCountryCodeReport callback) {
    std::lock_guard lock(configMutex_);
    callbacks_.countryCode = callback;
}

void Library::setCommMode(std::int32_t mode) {
    std::lock_guard lock(configMutex_);
    commMode_ = mode;
}

void Library::setUsbDevice(std::string device) {
    std::lock_guard lock(configMutex_);
    usbDevice_ = std::move(device);
}

Timing Library::timing() const {
    std::lock_guard lock(configMutex_);
    return timing_;
}

Callbacks Library::callbacks() const {
    std::lock_guard lock(configMutex_);
    return callbacks_;
}

void Library::note(const std::string& text) {
    if (auto trace = Trace::fromEnvironment(processEnvironment()))
        trace->note(text);
}

wire::Expected<Library::LinkTarget> Library::resolve(const char* port, std::int32_t baud) const {
    std::string name;
    {
        std::lock_guard lock(configMutex_);
        if (commMode_ == WG_MODE_USB) {
            if (usbDevice_.empty())
                return wire::Failure{"USB mode, but no USB device was chosen"};
            name = usbDevice_;
        } else {
            // A null port becomes an empty name, left for resolvePort to judge.
            name = port ? port : "";
        }
    }
    // configMutex_ is already released here, so reading alias files does not hold up settings
    // calls.
    auto target = resolvePort(name, aliasFilesIn(aliasFolder(processEnvironment())));
    if (!target)
        return wire::Failure{target.reason()};
    return LinkTarget{*target, baud};
}

wire::Expected<std::unique_ptr<Session>> Library::openSession(const LinkTarget& link) {
    const Timing t = timing();
    std::unique_ptr<Transport> transport;
    // Only serial links hand their baud to the session as pacedBaud; TCP links pass 0.
    int pacedBaud = 0;
    if (const auto* tcp = std::get_if<TcpPort>(&link.target)) {
        auto opened = openTcp(*tcp, t.answerTimeout);
        if (!opened)
            return wire::Failure{opened.reason()};
        transport = std::move(*opened);
    } else {
        auto opened = openSerial(std::get<DevicePort>(link.target).path, link.baud);
        if (!opened)
            return wire::Failure{opened.reason()};
        transport = std::move(*opened);
        pacedBaud = link.baud;
    }
    auto session = std::make_unique<Session>(std::move(transport), *this,
                                             Trace::fromEnvironment(processEnvironment()),
                                             pacedBaud, lastSeq_.load());
    session->setTiming(t);
    return session;
}

void Library::setSession(std::unique_ptr<Session> next) {
    std::unique_ptr<Session> old;
    {
        // liveMutex_ is held only for the swap, so close and linkState always see one whole
        // session. The old session is stopped afterwards, outside the lock.
        std::lock_guard live(liveMutex_);
        old = std::move(session_);
        session_ = std::move(next);
    }
    if (old)
        lastSeq_.store(old->lastSeq());
    retire(std::move(old));
}

void Library::retire(std::unique_ptr<Session> old) {
    // Each retire first destroys earlier retired sessions whose reader has finished. A session
    // whose stop() returns false is kept here instead of being destroyed.
    std::erase_if(retired_, [](const auto& session) { return session->readerFinished(); });
    if (old && !old->stop())
        retired_.push_back(std::move(old));
}

bool Library::open(const char* port, std::int32_t baud) {
    if (threadIsBusy())
        return succeeded(withResult(WG_RESULT_BUSY));
    ThreadBusyScope busy;
    std::lock_guard lock(linkMutex_);
    // The previous link is dropped first, so a failed open leaves the library closed rather than
    // still on the old port.
    opened_ = false;
    setSession(nullptr);
    openedAs_.reset();
    auto link = resolve(port, baud);
    if (!link)
        return openFailed(link.reason());
    auto session = openSession(*link);
    if (!session)
        return openFailed(session.reason());
    setSession(std::move(*session));
    openedAs_ = *link;
    opened_ = true;
    static std::once_flag atExit;
    // The exit hook is registered once per process, on the first successful open.
    std::call_once(atExit, [] { std::atexit([] { Library::instance().closeAtExit(); }); });
    return succeeded(withResult(WG_RESULT_OK));
}

bool Library::openFailed(const std::string& reason) {
    note("open failed: " + reason);
    setLastResult(WG_RESULT_PORT_OPEN_FAILED, reason);
    return false;
}

void Library::closeAtExit() {
    // A call still running on another thread keeps its link.
    std::unique_lock lock(linkMutex_, std::try_to_lock);
    if (lock.owns_lock())
        setSession(nullptr);
}

bool Library::close() {
    if (threadIsBusy())
        return succeeded(withResult(WG_RESULT_BUSY));
    ThreadBusyScope busy;
    // closesWaiting_ counts closes still queued for linkMutex_. onLink refuses while it is
    // non-zero, so calls waiting in line cannot reopen a link that is being closed.
    ++closesWaiting_;
    // Cleared before taking linkMutex_, so linkState reports closed at once.
    opened_ = false;
    {
        // A call on another thread may be waiting for a box that does not
        // answer: end it now rather than after its time-out.
        std::lock_guard live(liveMutex_);
        if (session_)
            session_->stop();
    }
    std::lock_guard lock(linkMutex_);
    --closesWaiting_;
    const bool wasOpen = openedAs_.has_value();
    setSession(nullptr);
    openedAs_.reset();
    // Closing when nothing was open still clears the state but reports WG_RESULT_PORT_NOT_OPEN.
    return succeeded(withResult(wasOpen ? WG_RESULT_OK : WG_RESULT_PORT_NOT_OPEN));
}

std::int32_t Library::linkState() {
    if (!opened_)
        return WG_LINK_CLOSED;
    std::lock_guard live(liveMutex_);
    return session_ && !session_->lost() ? WG_LINK_UP : WG_LINK_LOST;
}

Reply Library::onLink(const SessionCall& call) {
    if (threadIsBusy())
        return withResult(WG_RESULT_BUSY);
    ThreadBusyScope busy;
    std::lock_guard lock(linkMutex_);
    if (!openedAs_ || closesWaiting_ > 0)
        return withResult(WG_RESULT_PORT_NOT_OPEN);
    if (!session_ || session_->lost()) {
        // The cable was pulled or the far end restarted: try the same port again.
        setSession(nullptr);
        auto session = openSession(*openedAs_);
        if (!session) {
            note("opening the lost link again failed: " + session.reason());
            // openedAs_ is kept, so the next call tries to reopen the same port again.
            return withResult(WG_RESULT_WRITE_ERROR);
        }
        setSession(std::move(*session));
    }
    // Timing is re-read on each call, so a configure takes effect on an already open link.
    session_->setTiming(timing());
    Reply reply = call(*session_);
    setLastResult(reply.code);
    return reply;
}

Reply Library::request(wire::Command command, std::span<const std::uint8_t> payload) {
    return onLink([&](Session& s) { return s.request(command, payload); });
}

Reply Library::call(wire::Command command, const wire::Request& fields) {
    // A request the wire cannot carry is refused before the link is touched.
    const auto payload = wire::encodeRequest(command, fields);
    if (!payload)
        return withResult(static_cast<std::int32_t>(payload.error()));
    return request(command, *payload);
}

Reply Library::sendLine(std::string_view text) {
    return onLink([&](Session& s) { return s.sendLine(text); });
}

Reply Library::askLine(std::string_view text) {
    return onLink([&](Session& s) { return s.askLine(text); });
}

void Library::download(const char* file, const char* port, std::int32_t baud,
                       WgDownloadProgress progress) {
    // The wrapper ignores a null callback and swallows any exception the callback throws.
    const ProgressFn report = [progress](std::int32_t current, std::int32_t total,
                                         std::int32_t state, const std::string& text) {
        if (!progress)
            return;
        // The tool pumps its messages in here: a click that calls us is refused.
        ThreadBusyScope busy;
        try {
            progress(current, total, state, text.c_str());
        } catch (...) {
        }
    };
    // download returns nothing, so a refused or failed start is told through the progress callback
    // as well as the result code.
    if (threadIsBusy()) {
        withResult(WG_RESULT_BUSY);
        report(0, 0, kProgressFailed, "another library call is still running on this thread");
        return;
    }
    ThreadBusyScope busy;
    std::lock_guard lock(linkMutex_);

    auto image = loadFirmwareFile(file ? file : "");
    if (!image) {
        withResult(WG_RESULT_INVALID_DATA);
        report(0, 0, kProgressFailed, image.reason());
        return;
    }
    // The image is at most kMaxImageBytes (16 MiB), so its length fits in int32.
    const auto total = static_cast<std::int32_t>(image->bytes.size());
    auto link = resolve(port, baud);
    if (!link) {
        withResult(WG_RESULT_PORT_OPEN_FAILED);
        report(0, total, kProgressFailed, link.reason());
        return;
    }

    // The open link serves when it leads to the same port; else a link of our own.
    std::unique_ptr<Session> own;
    Session* session = nullptr;
    // On the same target the open link is reused, and reopened if lost; a failed reopen leaves
    // session null for the check below. A link opened here lives in own and is closed when
    // download returns.
    if (openedAs_ && openedAs_->target == link->target) {
        if (!session_ || session_->lost()) {
            setSession(nullptr);
            if (auto reopened = openSession(*openedAs_))
                setSession(std::move(*reopened));
        }
        session = session_.get();
    } else {
        auto opened = openSession(*link);
        if (opened) {
            own = std::move(*opened);
            session = own.get();
        } else {
            withResult(WG_RESULT_PORT_OPEN_FAILED);
            report(0, total, kProgressFailed, "cannot open the port: " + opened.reason());
            return;
        }
    }
    if (!session) {
        withResult(WG_RESULT_PORT_NOT_OPEN);
        report(0, total, kProgressFailed, "the open link was lost and cannot be opened again");
        return;
    }
    session->setTiming(timing());
    // Whatever downloadImageInBackground returns becomes the thread's last result.
    setLastResult(downloadImageInBackground(*session, *image, report));
}

void Library::deliver(const DeviceReport& report) {
    // The callbacks are copied under configMutex_ and called without it, so a callback may call
    // configure itself.
    const Callbacks cb = callbacks();
    // A report whose callback is unset is dropped, as is any report kind not matched below.
    std::visit(
        [&](const auto& r) {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, WeightReport>) {
                if (cb.weight)
                    cb.weight(r.net, r.tare, r.gross, r.kind, r.decimals, r.unitIndex, r.rawAd,
                              r.filteredAd, r.zeroAd, r.weightAd, r.status);
            } else if constexpr (std::is_same_v<T, OpBoxInfoReport>) {
                if (cb.opBoxInfo)
                    cb.opBoxInfo(r.softUnlocked, r.hardUnlocked, r.mainUnit, r.scaleType,
                                 r.precision, r.gravityMicro);
            } else if constexpr (std::is_same_v<T, VersionReport>) {
                if (cb.version)
                    cb.version(r.versionText.c_str(), r.date1, r.date2, r.date3);
            } else if constexpr (std::is_same_v<T, TemperatureReport>) {
                if (cb.temperature)
                    cb.temperature(r.compensating, r.compensationLevel, r.pointCount, toPoints(r));
            } else if constexpr (std::is_same_v<T, CountryCodeReport>) {
                if (cb.countryCode)
                    cb.countryCode(r.countryCode);
            } else if constexpr (std::is_same_v<T, EventReport>) {
                if (cb.ignored)
                    cb.ignored(r.code);
            } else if constexpr (std::is_same_v<T, wire::TextWeightReport>) {
                if (cb.textWeight)
                    cb.textWeight(r.stateText.c_str(), r.headText.c_str(), r.valueText.c_str(),
                                  r.tailText.c_str(), r.indicators);
            }
        },
        report);
}

} // namespace wegrix
