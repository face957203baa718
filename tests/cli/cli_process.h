// kq3-cli (or a script that runs it) as a child process of a test: its
// output, its error text and its exit status.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace kq3::testing {

struct Finished {
    int status = -1; // exit status; 128 + signal when a signal ended it
    std::string out;
    std::string err;
};

class ChildProcess {
public:
    // Where the child's error text goes: a file read at the end, or a pipe
    // the test reads line by line while the child runs (its prompts).
    enum class ErrorText { ToFile, ToPipe };

    // Starts `program` with `args`, the test's environment plus `extraEnv`,
    // stdin from /dev/null, stdout to a file in `folder` and stderr as asked.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::filesystem::path& folder,
                 const std::vector<std::pair<std::string, std::string>>& extraEnv = {},
                 ErrorText errorText = ErrorText::ToFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // With ErrorText::ToPipe: the next line the child writes on stderr
    // (without its newline), waiting up to `waitMs`; nullopt when none came in
    // that time or the child closed stderr (errorClosed() tells which).
    std::optional<std::string> nextErrorLine(int waitMs);
    bool errorClosed() const { return errorClosed_; }
    // Waits for the end; `err` holds all of stderr, lines read before included.
    Finished wait();

private:
    pid_t pid_ = -1;
    std::filesystem::path outFile_;
    std::filesystem::path errFile_;
    int errPipe_ = -1;
    bool errorClosed_ = false;
    std::string errRead_;      // everything read from the pipe so far
    std::size_t errTaken_ = 0; // how much of it nextErrorLine() has handed out
};

// kq3-cli with `args` running, its stderr on a pipe for the test to read;
// `program` is another copy of kq3-cli (with other files beside it).
std::unique_ptr<ChildProcess> startCli(const std::vector<std::string>& args,
                                       const std::filesystem::path& folder,
                                       const std::filesystem::path& program = KQ3_CLI_PATH);

// Runs kq3-cli with `args` to its end.
Finished runCli(const std::vector<std::string>& args, const std::filesystem::path& folder);

} // namespace kq3::testing
