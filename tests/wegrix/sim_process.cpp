/*
 * Runs the simulator binary at OPBOX_SIM_PATH as a child process for one test, with one pipe
 * feeding its stdin and another carrying its stdout back. The constructor spawns it and then
 * blocks in readLine until a "listening " or "pty " line names the endpoint. command writes one
 * line and reads lines until one starts with "ok" or "error"; stateNumber sends "state" through
 * command and walks the JSON that follows the reply's first three characters. buffered_ keeps
 * bytes read past the last newline, so every readLine call shares it and all calls belong on one
 * thread. The destructor and kill both reap the child by its pid.
 */
#include "sim_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace wegrix::testing {

namespace {

using Clock = std::chrono::steady_clock;
// Under the sanitizers on a busy machine the simulator may take a while to start.
constexpr std::chrono::seconds kStartLimit{30};
// Used by command for each line it reads; every readLine call starts a fresh limit, so each
// passed-over notice line extends the total wait.
constexpr std::chrono::seconds kReplyLimit{10};

// Setting fd to -1 makes a second call do nothing, so the destructor can run it on descriptors
// that were never opened.
void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

SimProcess::SimProcess(std::vector<std::string> args) {
    int in[2], out[2];
    // O_CLOEXEC keeps the test's pipe ends out of other children; the dup2 actions give the
    // simulator its own stdin and stdout copies, and dup2 leaves the close-on-exec flag off the
    // new descriptor.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);

    // The simulator's own path becomes argv[0], followed by the caller's arguments; the data()
    // pointers stay valid because args is not changed after this loop.
    args.insert(args.begin(), OPBOX_SIM_PATH);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn returns its error number instead of setting errno, which is why strerror takes
    // rc.
    const int rc = ::posix_spawn(&pid_, OPBOX_SIM_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // The parent keeps only the write end of the stdin pipe and the read end of the stdout pipe;
    // the child's ends were closed just above, so the simulator's exit reaches readLine as end of
    // file.
    toSim_ = in[1];
    fromSim_ = out[0];
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error(std::string("cannot start opbox-sim: ") + std::strerror(rc));
    }
    const std::string ready = readLine(kStartLimit);
    for (const char* prefix : {"listening ", "pty "}) {
        if (ready.rfind(prefix, 0) == 0)
            endpoint_ = ready.substr(std::strlen(prefix));
    }
    // Any other first line, such as a warning, fails the constructor and includes that line in its
    // message.
    if (endpoint_.empty())
        throw std::runtime_error("opbox-sim gave no ready line, but '" + ready + "'");
}

SimProcess::~SimProcess() {
    // SIGTERM lets the simulator end normally; waitpid then blocks until it has exited, so no
    // zombie outlives the test.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    closeFd(toSim_);
    closeFd(fromSim_);
}

void SimProcess::kill() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // With pid_ at -1, a later kill or the destructor sends no further signal, and pid() reports
    // -1.
    pid_ = -1;
}

// Returns the next line without its '\n', serving buffered_ first and reading at most 4096 bytes
// per pass. It throws when the limit runs out or when the simulator's output reaches end of file.
std::string SimProcess::readLine(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (const auto eol = buffered_.find('\n'); eol != std::string::npos) {
            std::string line = buffered_.substr(0, eol);
            buffered_.erase(0, eol + 1);
            return line;
        }
        // The remaining time is recomputed on every pass, so limit bounds the whole call rather
        // than each poll: with a 10 s limit and 4 s already spent, poll gets 6000 ms.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            throw std::runtime_error("opbox-sim said nothing in time");
        pollfd p{fromSim_, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR)
            continue;
        // A poll timeout returns 0 and loops back to the check above, which then throws.
        if (n <= 0)
            continue;
        char chunk[4096];
        const ssize_t got = ::read(fromSim_, chunk, sizeof chunk);
        if (got <= 0)
            throw std::runtime_error("opbox-sim closed its output");
        buffered_.append(chunk, static_cast<std::size_t>(got));
    }
}

std::string SimProcess::command(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(toSim_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot write to opbox-sim");
    // Lines other than replies (the alias notice) are passed over.
    for (;;) {
        std::string reply = readLine(kReplyLimit);
        // rfind(…, 0) == 0 tests the prefix, so any line starting with "ok" or "error" ends the
        // wait and is returned whole.
        if (reply.rfind("ok", 0) == 0 || reply.rfind("error", 0) == 0)
            return reply;
    }
}

long long SimProcess::stateNumber(const std::string& path) {
    const std::string reply = command("state");
    // substr(3) drops the three-character "ok " prefix; parse throws when the rest is not JSON.
    auto json = nlohmann::json::parse(reply.substr(3));
    const nlohmann::json* node = &json;
    std::size_t from = 0;
    // For "link.requests" the first pass takes "link" and sets from to 5; the second finds no dot,
    // takes substr(5) "requests" and breaks. at throws on a missing key.
    while (from <= path.size()) {
        const auto dot = path.find('.', from);
        node = &node->at(path.substr(from, dot - from));
        if (dot == std::string::npos)
            break;
        from = dot + 1;
    }
    // A boolean comes back as 0 or 1, so flags and counters can be read the same way.
    return node->is_boolean() ? node->get<bool>() : node->get<long long>();
}

} // namespace wegrix::testing
