/*
 * Runs opbox-sim as a child process for tests and talks to it line by line over pipes: commands go
 * to its stdin, and replies come from its stdout through a buffer that keeps partial lines between
 * reads. Construction spawns the simulator, waits for its ready line and takes the endpoint from
 * it. Every later request goes through command, which skips lines that are neither ok nor error
 * replies. Settling either asks the simulator to settle on its manual clock or polls its state on
 * the wall clock, chosen by whether the arguments asked for the manual clock.
 */
#include "tests/support/sim_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace opbox::testing {

namespace {

using Clock = std::chrono::steady_clock;
// Under the sanitizers on a busy machine the simulator may take a while to start.
constexpr int kStartLimitMs = 30'000;
// A reply may take a while on a loaded machine; `settle` runs up to a minute
// of box time, which takes the simulator well under a second.
constexpr int kReplyLimitMs = 30'000;
// On the wall clock a platform settles within a few seconds of real time.
constexpr auto kWallSettleLimit = std::chrono::seconds(60);

// Setting fd to -1 makes a repeated call do nothing.
void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool startsWith(const std::string& s, const char* prefix) {
    // rfind starting at position 0 can only match at the start, so this is a prefix test.
    return s.rfind(prefix, 0) == 0;
}

// Both '--clock=manual' and '--clock manual' count; a trailing '--clock' with no value does not.
bool manualClockIn(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--clock=manual" ||
            (args[i] == "--clock" && i + 1 < args.size() && args[i + 1] == "manual"))
            return true;
    }
    return false;
}

int exitStatus(int raw) {
    // A process ended by a signal gives 128 plus the signal number, as shells report it, so
    // SIGTERM (15) gives 143.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

} // namespace

SimProcess::SimProcess(std::vector<std::string> args, const std::string& stderrPath) {
    manual_ = manualClockIn(args);
    spawn(std::move(args), stderrPath);
    const auto ready = readLineWithin(kStartLimitMs);
    if (!ready)
        throw std::runtime_error("opbox-sim gave no ready line");
    ready_ = *ready;
    // The endpoint is the rest of the line after the prefix, so 'pty /dev/pts/3' gives
    // '/dev/pts/3'.
    for (const char* prefix : {"listening ", "pty "}) {
        if (startsWith(ready_, prefix))
            endpoint_ = ready_.substr(std::strlen(prefix));
    }
    if (endpoint_.empty())
        throw std::runtime_error("opbox-sim gave no ready line, but '" + ready_ + "'");
}

// Any line within the start limit means the simulator started, so the result is nullopt and the
// destructor terminates it. If no line comes, it is stopped and its exit status is returned.
std::optional<int> SimProcess::refusedStart(std::vector<std::string> args) {
    SimProcess sim;
    sim.spawn(std::move(args), {});
    if (sim.readLineWithin(kStartLimitMs))
        return std::nullopt;
    return sim.stop();
}

void SimProcess::spawn(std::vector<std::string> args, const std::string& stderrPath) {
    int in[2], out[2];
    // O_CLOEXEC keeps the unused pipe ends out of the child; the dup2 actions give it fresh stdin
    // and stdout without that flag.
    if (::pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Without a path, the child inherits the test process's stderr.
    if (!stderrPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // argv[0] is the simulator path itself.
    args.insert(args.begin(), OPBOX_SIM_PATH);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&pid_, OPBOX_SIM_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // The child's ends were closed just above so that reads see end of file once the simulator
    // exits.
    toSim_ = in[1];
    fromSim_ = out[0];
    // pid_ is cleared so that stop, kill and the destructor do not signal or wait on it; the
    // descriptors are still closed by the destructor.
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error(std::string("cannot start opbox-sim: ") + std::strerror(rc));
    }
}

// Terminates and reaps a running simulator so no child outlives the test.
SimProcess::~SimProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    closeFd(toSim_);
    closeFd(fromSim_);
}

// Gives -1 without a process. Otherwise it terminates and reaps the process, then clears pid_ so a
// later stop, kill or destructor does nothing more.
int SimProcess::stop() {
    if (pid_ <= 0)
        return -1;
    ::kill(pid_, SIGTERM);
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    pid_ = -1;
    return exitStatus(raw);
}

void SimProcess::kill() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::optional<std::string> SimProcess::readLine() {
    return readLineWithin(kReplyLimitMs);
}

// A complete buffered line is returned first, without its newline. Otherwise the method polls for
// what is left of the time limit and appends what it reads. End of file, a read error or the limit
// passing gives nullopt, and an unterminated tail stays buffered.
std::optional<std::string> SimProcess::readLineWithin(int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (const auto eol = buffered_.find('\n'); eol != std::string::npos) {
            std::string line = buffered_.substr(0, eol);
            buffered_.erase(0, eol + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return std::nullopt;
        pollfd p{fromSim_, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR)
            continue;
        // A poll timeout loops back to the time-limit check, which then returns nullopt.
        if (n <= 0)
            continue;
        char chunk[4096];
        const ssize_t got = ::read(fromSim_, chunk, sizeof chunk);
        if (got <= 0)
            return std::nullopt;
        buffered_.append(chunk, static_cast<std::size_t>(got));
    }
}

std::string SimProcess::command(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(toSim_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot write to opbox-sim");
    // Lines other than replies (the alias notice) are passed over.
    for (;;) {
        const auto reply = readLineWithin(kReplyLimitMs);
        if (!reply)
            throw std::runtime_error("opbox-sim did not answer '" + line + "'");
        if (startsWith(*reply, "ok") || startsWith(*reply, "error"))
            return *reply;
    }
}

nlohmann::json SimProcess::state() {
    const std::string reply = command("state");
    if (!startsWith(reply, "ok {"))
        throw std::runtime_error("state: " + reply);
    // substr(3) drops 'ok ' and keeps the JSON object from its '{'.
    return nlohmann::json::parse(reply.substr(3));
}

// Walks a dotted path, so 'reading.stable' reads state['reading']['stable']. at throws on a
// missing key, and a boolean comes back as 0 or 1.
long long SimProcess::stateNumber(const std::string& path) {
    const auto json = state();
    const nlohmann::json* node = &json;
    std::size_t from = 0;
    while (from <= path.size()) {
        const auto dot = path.find('.', from);
        node = &node->at(path.substr(from, dot - from));
        if (dot == std::string::npos)
            break;
        from = dot + 1;
    }
    return node->is_boolean() ? node->get<bool>() : node->get<long long>();
}

double SimProcess::advance(int ms) {
    const std::string reply = command("advance " + std::to_string(ms));
    // ok advance MS time T
    const auto at = reply.find(" time ");
    if (!startsWith(reply, "ok advance ") || at == std::string::npos)
        throw std::runtime_error("advance: " + reply);
    // Adding 6 skips ' time ', so 'ok advance 100 time 2500' gives 2500.
    return std::stod(reply.substr(at + 6));
}

Settled SimProcess::settleAt(double grams) {
    std::ostringstream load;
    // Seventeen significant digits let the double's value pass through the text unchanged.
    load.precision(17);
    load << "load " << grams;
    const std::string reply = command(load.str());
    if (!startsWith(reply, "ok load"))
        throw std::runtime_error(load.str() + ": " + reply);
    // With the manual clock the simulator settles on command; otherwise the state is polled until
    // a stable reading near this load appears.
    return manual_ ? settle() : settleOnWallClock(grams);
}

Settled SimProcess::settle() {
    // Without a load to compare against, any stable reading is accepted.
    if (!manual_)
        return settleOnWallClock(std::nullopt);
    const std::string reply = command("settle");
    // ok settle time T after A gross_g G
    std::istringstream words(reply);
    std::string ok, settle, timeWord, afterWord, after, grossWord;
    Settled s;
    // The reply is read word by word. The number after 'time' goes into timeMs and the last one
    // into grossGrams, while the 'after' value is read and dropped. For example, 'ok settle time
    // 3000 after 1200 gross_g 15000' gives 3000 and 15000.
    if (!(words >> ok >> settle >> timeWord >> s.timeMs >> afterWord >> after >> grossWord >>
          s.grossGrams) ||
        ok != "ok" || settle != "settle")
        throw std::runtime_error("the box never settled: " + reply);
    return s;
}

Settled SimProcess::settleOnWallClock(std::optional<double> grams) {
    // A reading that was stable before the load took effect is not taken:
    // the gross must be near the load as well.
    const auto deadline = Clock::now() + kWallSettleLimit;
    while (Clock::now() < deadline) {
        const auto reading = state()["reading"];
        const double gross = reading["gross_g"].get<double>();
        // The tolerance is 1 % of the load plus 20 g, so at 15 000 g the gross must be within 170
        // g.
        if (reading["stable"].get<bool>() &&
            (!grams || std::fabs(gross - *grams) < std::fabs(*grams) * 0.01 + 20))
            return {0, gross};
    }
    throw std::runtime_error("the box never settled on the wall clock");
}

} // namespace opbox::testing
