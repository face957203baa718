// kq3-cli (or a script that runs it) as a child process of a test: its
// output, its error text and its exit status.
#pragma once

#include <filesystem>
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
    // Starts `program` with `args`, the test's environment plus `extraEnv`,
    // stdin from /dev/null and stdout, stderr to files in `folder`.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::filesystem::path& folder,
                 const std::vector<std::pair<std::string, std::string>>& extraEnv = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    Finished wait();

private:
    pid_t pid_ = -1;
    std::filesystem::path outFile_;
    std::filesystem::path errFile_;
};

// Runs kq3-cli with `args` to its end.
Finished runCli(const std::vector<std::string>& args, const std::filesystem::path& folder);

} // namespace kq3::testing
