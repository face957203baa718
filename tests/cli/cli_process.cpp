/*
 * Starts a program with posix_spawn and collects what it wrote. Its stdin comes from /dev/null and
 * its stdout goes to a numbered file in folder. Its stderr goes either to a matching file or to a
 * pipe that nextErrorLine can read line by line while the child runs. wait() reaps the child,
 * turns its end into a shell-style status and gathers both texts. The destructor kills and reaps a
 * child that wait() never collected. runCli runs a child to its end, and startCli hands back a
 * running child with stderr on the pipe.
 */
#include "cli_process.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kq3::testing {

namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& folder,
                           const std::vector<std::pair<std::string, std::string>>& extraEnv,
                           ErrorText errorText) {
    // One counter numbers the capture files across every child in the test process. Children
    // sharing a folder therefore get out-1, out-2 and so on instead of overwriting one another.
    static int runs = 0;
    ++runs;
    outFile_ = folder / ("out-" + std::to_string(runs));
    errFile_ = folder / ("err-" + std::to_string(runs));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With stdin from /dev/null, a child that reads input sees end of file at once instead of
    // waiting.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int pipeEnds[2] = {-1, -1};
    if (errorText == ErrorText::ToPipe) {
        // O_CLOEXEC keeps both pipe ends out of the child after exec. Only the dup2 copy on stderr
        // survives, because the target of a dup2 does not inherit the flag.
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot make a pipe for " + program);
        }
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // argStore and envStore own the strings, and argv and envp only point into them, so both
    // stores must outlive the posix_spawn call.
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argStore) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    // The child gets this process's whole environment, with the extraEnv entries appended after
    // it.
    for (char** entry = environ; *entry; ++entry) {
        envStore.emplace_back(*entry);
    }
    for (const auto& [name, value] : extraEnv) {
        envStore.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (auto& entry : envStore) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    // posix_spawn treats program as a path and does not search PATH.
    const int rc =
        ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that, once the child exits, reads on errPipe_ reach end
    // of file.
    if (pipeEnds[1] >= 0) {
        ::close(pipeEnds[1]);
        errPipe_ = pipeEnds[0];
    }
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + program);
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (errPipe_ >= 0) {
        ::close(errPipe_);
    }
}

// Returns the next complete line, from buffered text first. Otherwise it reads more from the pipe
// until a line appears, the deadline passes (nullopt) or end of file is reached (nullopt,
// errorClosed_ set). With errRead_ "a\nbc" and errTaken_ 0 it returns "a" and moves errTaken_ to
// 2, and "bc" waits for a newline.
std::optional<std::string> ChildProcess::nextErrorLine(int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const auto end = errRead_.find('\n', errTaken_);
        if (end != std::string::npos) {
            std::string line = errRead_.substr(errTaken_, end - errTaken_);
            errTaken_ = end + 1;
            return line;
        }
        if (errPipe_ < 0 || errorClosed_) {
            return std::nullopt;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wanted{errPipe_, POLLIN, 0};
        if (left.count() < 0 || ::poll(&wanted, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        char chunk[4096];
        const ssize_t got = ::read(errPipe_, chunk, sizeof chunk);
        if (got <= 0) {
            errorClosed_ = true;
        } else {
            errRead_.append(chunk, static_cast<std::size_t>(got));
        }
    }
}

Finished ChildProcess::wait() {
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    // Clearing pid_ keeps the destructor from killing or waiting on a process that has already
    // been reaped.
    pid_ = -1;
    Finished finished;
    // A normal exit gives its exit code, and death by signal gives 128 plus the signal: exit(5)
    // gives 5, SIGKILL gives 137.
    finished.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    finished.out = contents(outFile_);
    if (errPipe_ >= 0) {
        // The child has ended: the rest of its error text is in the pipe.
        while (!errorClosed_) {
            nextErrorLine(1000);
        }
        finished.err = errRead_;
    } else {
        finished.err = contents(errFile_);
    }
    return finished;
}

std::unique_ptr<ChildProcess> startCli(const std::vector<std::string>& args,
                                       const std::filesystem::path& folder,
                                       const std::filesystem::path& program) {
    return std::make_unique<ChildProcess>(program, args, folder,
                                          std::vector<std::pair<std::string, std::string>>{},
                                          ChildProcess::ErrorText::ToPipe);
}

// Blocks until the child ends. startCli instead returns the running child with stderr on a pipe
// for nextErrorLine.
Finished runCli(const std::vector<std::string>& args, const std::filesystem::path& folder) {
    ChildProcess child(KQ3_CLI_PATH, args, folder);
    return child.wait();
}

} // namespace kq3::testing
