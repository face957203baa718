// A real opbox-sim process for a test: started with its arguments, ready once
// it printed its ready line, driven through its control channel on stdin, and
// stopped by its pid. The one place the tests start the simulator and the one
// way they wait for its platform to come to rest.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace opbox::testing {

// What the box read when it came to rest.
struct Settled {
    double timeMs = 0; // the box's time then (manual clock), or 0
    double grossGrams = 0;
};

class SimProcess {
public:
    // Starts opbox-sim with `args` (its stderr to `stderrPath` when given) and
    // waits for "listening HOST:PORT" or "pty LINK". Throws
    // std::runtime_error when it does not come up.
    explicit SimProcess(std::vector<std::string> args, const std::string& stderrPath = {});
    // Stops it with SIGTERM, as a user would.
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts opbox-sim with arguments it must refuse: its exit status, or
    // nullopt when it printed a ready line after all.
    static std::optional<int> refusedStart(std::vector<std::string> args);

    const std::string& readyLine() const { return ready_; }
    // What the library opens: HOST:PORT or the pty's link.
    const std::string& endpoint() const { return endpoint_; }
    pid_t pid() const { return pid_; }
    // Started with --clock manual: its time moves only by advance() and settling.
    bool manualClock() const { return manual_; }

    // The next line on its stdout (after the ready line: the alias line and
    // replies); nullopt when none comes in time or the output closed.
    std::optional<std::string> readLine();
    // Sends one control command and returns its reply ("ok ..." or
    // "error ..."); other lines are passed over. Throws when none comes.
    std::string command(const std::string& line);
    nlohmann::json state();
    // A number from the `state` reply, by its JSON key path ("link.requests").
    long long stateNumber(const std::string& path);

    // Moves the manual clock on; returns the box's time after it, in ms.
    double advance(int ms);
    // The one "wait until settled": puts `grams` on the platform and waits
    // until the box calls the reading stable. On the manual clock that is the
    // command `settle` (no wall time passes for physics, and while the box
    // streams a report has carried the stable reading to the host when it
    // returns); on the wall clock it asks for the state until the reading is
    // stable near the load. Throws std::runtime_error when it never settles.
    Settled settleAt(double grams);
    // The same without changing the load.
    Settled settle();

    // SIGTERM, then its exit status (128 + signal when a signal ended it).
    int stop();
    // Kills it at once, as a crash or a pulled plug would.
    void kill();

private:
    SimProcess() = default;
    void spawn(std::vector<std::string> args, const std::string& stderrPath);
    std::optional<std::string> readLineWithin(int ms);
    Settled settleOnWallClock(std::optional<double> grams);

    pid_t pid_ = -1;
    int toSim_ = -1;
    int fromSim_ = -1;
    bool manual_ = false;
    std::string buffered_;
    std::string ready_;
    std::string endpoint_;
};

} // namespace opbox::testing
