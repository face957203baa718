// A real opbox-sim process for a test: started with its arguments, ready once
// it printed its ready line, driven through its control channel on stdin, and
// stopped by its pid.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace wegrix::testing {

class SimProcess {
public:
    // Starts opbox-sim and waits for "listening HOST:PORT" or "pty LINK".
    // Throws std::runtime_error when it does not come up.
    explicit SimProcess(std::vector<std::string> args);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // What the library opens: HOST:PORT or the pty's link.
    const std::string& endpoint() const { return endpoint_; }
    pid_t pid() const { return pid_; }

    // Sends one control command and returns its reply ("ok ..." or "error ...").
    std::string command(const std::string& line);
    // A number from the `state` reply, by its JSON key path ("link.requests").
    long long stateNumber(const std::string& path);

    // Kills it at once, as a crash or a pulled plug would.
    void kill();

private:
    std::string readLine(std::chrono::milliseconds limit);

    pid_t pid_ = -1;
    int toSim_ = -1;
    int fromSim_ = -1;
    std::string buffered_;
    std::string endpoint_;
};

} // namespace wegrix::testing
