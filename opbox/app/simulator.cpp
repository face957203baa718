#include "opbox/app/simulator.h"

#include "opbox/frontend/control_channel.h"
#include "opbox/frontend/control_lines.h"
#include "opbox/frontend/fault_injector.h"
#include "opbox/frontend/front_end.h"
#include "opbox/frontend/input_line.h"
#include "opbox/frontend/manual_clock.h"
#include "opbox/frontend/output_queue.h"
#include "opbox/model/opbox_model.h"
#include "opbox/transport/alias_file.h"
#include "opbox/transport/pty_port.h"
#include "opbox/transport/state_file.h"
#include "opbox/transport/tcp_server.h"
#include "protocol/city_gravity.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace opbox {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int sig) {
    stopSignal = sig;
}

void installSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no SA_RESTART: poll() returns at once
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

std::int64_t wallUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

CivilDate today() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

void say(const std::string& line) {
    std::cout << line << std::endl;
}

// Pending output for a host that is gone is thrown away.
constexpr std::size_t kPtyUnreadLimit = 1024;
constexpr int kMaxPollMs = 100;
// Bytes the host sent that may wait for the line at once; beyond it the
// transport's own buffer holds the rest and the host's writes wait.
constexpr std::size_t kInputBacklog = 4096;

// Under the manual clock the line is unpaced: pacing is time on the line, and
// an answer that waited for an `advance` would reach the host too late.
int lineBaud(const SimOptions& o) {
    return o.clock == ClockKind::Manual ? 0 : o.baud;
}

class Process {
public:
    Process(const SimOptions& o, std::optional<StateFile> state)
        : options_(o), state_(std::move(state)),
          box_(state_ ? state_->loaded() : factoryDefaults(), o.seed), out_(lineBaud(o)),
          in_(lineBaud(o)), faults_(out_, o.seed * 2654435761u + 1),
          frontEnd_(box_, faults_, nowUs()), control_(box_, frontEnd_, faults_) {
        if (o.clock == ClockKind::Manual) {
            manual_.emplace([this](std::int64_t now) { serve(now); },
                            [this](std::int64_t now) { return nextEventUs(now); }, 0);
            control_.useManualClock(*manual_);
        }
        if (o.city)
            box_.setSiteGravityMicro(*wire::cityGravityMicro(*o.city));
        if (o.gravity)
            box_.setSiteGravityMicro(*o.gravity);
        box_.setProtocolOverride(o.protocol);
        box_.setToday(today());
        box_.powerOn();
        savedRevision_ = box_.nvRevision();
        if (state_)
            frontEnd_.setNonVolatileStore([this](const NonVolatile& nv) { return keep(nv); });
    }

    bool open(std::string& why);
    int loop();

private:
    // The box's time: the wall clock's, or the manual clock's (0 at start).
    std::int64_t nowUs() const {
        if (options_.clock == ClockKind::Manual)
            return manual_ ? manual_->nowUs() : 0;
        return wallUs();
    }
    // Does what falls due at `now`: input that has come down the line, the
    // model's time and the stream, output handed to the host.
    void serve(std::int64_t now);
    // When serve() next has something to do.
    std::int64_t nextEventUs(std::int64_t now) const;
    void attachClient(UniqueFd fd);
    void dropClient();
    int hostFd() const { return pty_ ? pty_->masterFd() : client_.get(); }
    bool readHost();
    bool writeHost(std::int64_t now);
    bool readControl(std::int64_t now);
    void afterControl(std::int64_t now);
    bool keep(const NonVolatile& nv);
    void saveIfChanged();
    int exitCode() const;

    const SimOptions& options_;
    // Before the parts that read the time at their construction.
    std::optional<ManualClock> manual_;
    std::optional<StateFile> state_;
    OpBoxModel box_;
    OutputQueue out_;
    InputLine in_;
    FaultInjector faults_;
    FrontEnd frontEnd_;
    ControlChannel control_;
    std::optional<TcpServer> tcp_;
    std::optional<PtyPort> pty_;
    std::optional<AliasFile> alias_;
    UniqueFd client_;
    ControlLineReader controlLines_;
    bool quit_ = false;
    // The host's transport took less than was ready: wait for POLLOUT.
    bool blocked_ = false;
    std::uint64_t savedRevision_ = 0;
    // A failed write of the state file is said once on stderr (until one
    // succeeds again) and makes the exit code 1.
    bool saveFailing_ = false;
    bool lostChanges_ = false;
};

bool Process::open(std::string& why) {
    std::string ready;
    std::string target;
    if (!options_.tcp.empty()) {
        auto server = TcpServer::listen(options_.tcp);
        if (!server) {
            why = server.reason();
            return false;
        }
        tcp_.emplace(std::move(*server));
        ready = "listening " + tcp_->address();
        target = tcp_->address();
        // A wildcard address is no place to connect to; the host goes to loopback.
        if (target.starts_with("0.0.0.0:"))
            target = "127.0.0.1:" + target.substr(8);
        control_.setLinkInfo({{"transport", "tcp"}, {"address", tcp_->address()}});
    } else {
        auto port = PtyPort::create(options_.pty);
        if (!port) {
            why = port.reason();
            return false;
        }
        pty_.emplace(std::move(*port));
        ready = "pty " + pty_->link();
        target = std::filesystem::absolute(pty_->link()).string();
        control_.setLinkInfo(
            {{"transport", "pty"}, {"link", pty_->link()}, {"slave", pty_->slaveName()}});
        // A serial line flows whether or not anyone listens.
        frontEnd_.attach(nowUs());
    }
    if (!options_.alias.empty()) {
        auto alias = AliasFile::publish(options_.alias, target);
        if (!alias) {
            why = alias.reason();
            return false;
        }
        alias_.emplace(std::move(*alias));
    }
    // A state file is written only when something changed: a missing one is
    // created now, an existing one is left as it is.
    if (state_ && !state_->existed()) {
        if (!state_->save(box_.nonVolatile(), why))
            return false;
    }
    // Everything the host may use exists before the ready line.
    say(ready);
    if (alias_)
        say("alias " + options_.alias + " " + alias_->path());
    return true;
}

void Process::attachClient(UniqueFd fd) {
    // One host at a time: a new connection replaces the old one, as when a
    // cable is moved to another PC.
    dropClient();
    client_ = std::move(fd);
    out_.clear();
    in_.clear();
    frontEnd_.attach(nowUs());
}

void Process::dropClient() {
    if (!client_.valid())
        return;
    client_.reset();
    frontEnd_.detach();
    out_.clear();
    in_.clear();
}

bool Process::readHost() {
    std::uint8_t buf[4096];
    while (in_.pendingBytes() < kInputBacklog) {
        const ssize_t n = ::read(hostFd(), buf, sizeof buf);
        if (n > 0) {
            in_.push(std::span(buf, std::size_t(n)), nowUs());
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return true;
        // End of stream or a hang-up. A pty never ends (the box holds its slave).
        if (pty_)
            return true;
        dropClient();
        return false;
    }
    return true;
}

bool Process::writeHost(std::int64_t now) {
    if (hostFd() < 0)
        return false;
    if (pty_)
        pty_->dropUnreadOutput(kPtyUnreadLimit);
    for (;;) {
        const auto bytes = out_.ready(now);
        if (bytes.empty())
            return false;
        const ssize_t n = ::write(hostFd(), bytes.data(), bytes.size());
        if (n > 0) {
            out_.consume(std::size_t(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return true; // wait for POLLOUT
        if (!pty_)
            dropClient();
        return false;
    }
}

bool Process::readControl(std::int64_t now) {
    char buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0)
        return errno == EAGAIN || errno == EINTR;
    if (n == 0)
        return false; // end of stdin: quit
    controlLines_.append(std::string_view(buf, std::size_t(n)));
    while (auto line = controlLines_.next()) {
        if (line->tooLong) {
            say("error control line longer than " + std::to_string(kMaxControlLine) + " bytes");
            continue;
        }
        // A command before this one may have moved the manual clock; what
        // the host sent before this command reaches the box first.
        now = nowUs();
        if (manual_)
            serve(now);
        const auto result = control_.execute(line->text, now);
        // The reply comes when the command has taken effect, a dropped link included.
        afterControl(now);
        say(result.reply);
        if (result.quit)
            return false;
    }
    return true;
}

void Process::afterControl(std::int64_t now) {
    if (!faults_.takeDisconnect())
        return;
    if (tcp_) {
        dropClient();
        return;
    }
    std::string why;
    if (!pty_->reopen(why)) {
        std::cerr << "opbox-sim: " << why << '\n';
        quit_ = true;
        return;
    }
    out_.clear();
    in_.clear();
    frontEnd_.attach(now);
    control_.setLinkInfo(
        {{"transport", "pty"}, {"link", pty_->link()}, {"slave", pty_->slaveName()}});
}

bool Process::keep(const NonVolatile& nv) {
    std::string why;
    if (state_->save(nv, why)) {
        savedRevision_ = box_.nvRevision();
        saveFailing_ = false;
        return true;
    }
    lostChanges_ = true;
    if (!saveFailing_)
        std::cerr << "opbox-sim: " << why << "; changes to the parameters are refused\n";
    saveFailing_ = true;
    return false;
}

void Process::saveIfChanged() {
    if (state_ && box_.nvRevision() != savedRevision_)
        keep(box_.nonVolatile());
}

int Process::exitCode() const {
    if (!lostChanges_)
        return 0;
    std::cerr << "opbox-sim: changes to the parameters were lost: " << options_.stateFile
              << " could not be written\n";
    return 1;
}

void Process::serve(std::int64_t now) {
    for (const auto& run : in_.take(now))
        frontEnd_.receive(run.bytes, now, run.firstUs, run.lastUs);
    frontEnd_.advance(now);
    if (!frontEnd_.attached())
        out_.clear();
    blocked_ = writeHost(now);
    saveIfChanged();
}

std::int64_t Process::nextEventUs(std::int64_t now) const {
    std::int64_t wake = frontEnd_.nextWakeUs();
    if (auto ready = out_.nextReadyUs(now); ready && !blocked_)
        wake = std::min(wake, *ready);
    if (auto arrival = in_.nextArrivalUs())
        wake = std::min(wake, *arrival);
    return wake;
}

int Process::loop() {
    setNonBlocking(STDIN_FILENO);
    bool stdinOpen = true;
    // The calendar is the PC's on either clock: seals carry real dates.
    std::int64_t nextDateCheck = 0;
    while (!quit_ && stopSignal == 0) {
        std::int64_t now = nowUs();
        if (wallUs() >= nextDateCheck) {
            box_.setToday(today());
            nextDateCheck = wallUs() + 60'000'000;
        }
        serve(now);
        const bool blocked = blocked_;
        // On the manual clock nothing falls due while the process waits: only
        // the host, the control channel and a blocked transport wake it.
        const std::int64_t wake = manual_ ? now + kMaxPollMs * 1000 : nextEventUs(now);
        // Microseconds, not milliseconds: a byte of a 115200 baud line takes 87 µs.
        const std::int64_t timeoutUs = std::clamp<std::int64_t>(wake - now, 0, kMaxPollMs * 1000);
        const timespec timeout{static_cast<time_t>(timeoutUs / 1'000'000),
                               static_cast<long>(timeoutUs % 1'000'000) * 1000};

        pollfd fds[3];
        nfds_t n = 0;
        int stdinAt = -1, listenAt = -1, hostAt = -1;
        if (stdinOpen) {
            stdinAt = int(n);
            fds[n++] = {STDIN_FILENO, POLLIN, 0};
        }
        if (tcp_) {
            listenAt = int(n);
            fds[n++] = {tcp_->listenFd(), POLLIN, 0};
        }
        // While the input backlog is full the host's bytes stay in the
        // transport (a hang-up waits too, so poll does not spin on it).
        const bool room = in_.pendingBytes() < kInputBacklog;
        if (hostFd() >= 0 && (room || blocked)) {
            hostAt = int(n);
            fds[n++] = {hostFd(), short((room ? POLLIN : 0) | (blocked ? POLLOUT : 0)), 0};
        }
        if (::ppoll(fds, n, &timeout, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            std::cerr << "opbox-sim: poll failed\n";
            return 1;
        }
        now = nowUs();
        // The host first: a connection or request made before a control
        // command was written is taken before the command (a test that opens
        // the link and then settles the box finds the box streaming to it).
        if (listenAt >= 0 && (fds[listenAt].revents & POLLIN)) {
            if (UniqueFd fd = tcp_->accept(); fd.valid())
                attachClient(std::move(fd));
        } else if (hostAt >= 0 && (fds[hostAt].revents & (POLLIN | POLLHUP | POLLERR))) {
            readHost();
        }
        if (stdinAt >= 0 && fds[stdinAt].revents) {
            if (!readControl(now)) {
                stdinOpen = false;
                quit_ = true;
            }
        }
    }
    saveIfChanged();
    return exitCode();
}

} // namespace

int runSimulator(const SimOptions& options) {
    installSignalHandlers();
    std::optional<StateFile> state;
    if (!options.stateFile.empty()) {
        auto loaded = StateFile::open(options.stateFile);
        if (!loaded) {
            std::cerr << "opbox-sim: " << loaded.reason() << '\n';
            return 1;
        }
        state.emplace(std::move(*loaded));
    }
    Process process(options, std::move(state));
    std::string why;
    if (!process.open(why)) {
        std::cerr << "opbox-sim: " << why << '\n';
        return 1;
    }
    return process.loop();
}

} // namespace opbox
