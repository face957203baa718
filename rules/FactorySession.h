// The factory session around a command that changes the box's calibration:
// the weight stream paused; factory mode entered and the software lock opened
// when asked; all of it undone however the command ends (an error, a refusal,
// an interrupt): lock and leave factory mode, then the stream back at 10. The
// window's factory bracket and kq3-cli both run their commands in it.
//
//   const kq3::FactorySession session(password, [] { return true; },
//                                     kq3::FactorySession::UnlockFailure::Ignored);
//   if (!session.isOpen()) { ...say session.failedStep() and session.refusal()...; return; }
//   ...the command's own calls...
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kq3 {

// The weight stream stopped (rate 0) while it lives, and restarted at
// kStreamRateAfterPause when it ends.
class StreamPause {
public:
    // `streamRuns` hears the rate the stream runs at again, once the box took it.
    explicit StreamPause(std::string password, std::function<void(int)> streamRuns = {});
    ~StreamPause();

    StreamPause(const StreamPause&) = delete;
    StreamPause& operator=(const StreamPause&) = delete;

private:
    std::string password_;
    std::function<void(int)> streamRuns_;
};

class FactorySession {
public:
    // Whether a refused unlock ends the command (the anti-drop repair) or is
    // ignored (calibration and gravity correction).
    enum class UnlockFailure { Ignored, EndsCommand };

    // Pauses the stream and, while `entersFactory` answers true, logs in to
    // factory mode and unlocks. `entersFactory` is asked again when the session
    // closes: lock and logout are sent while it answers true then (also after
    // a refused login).
    FactorySession(std::string password, std::function<bool()> entersFactory,
                   UnlockFailure unlockFailure, std::function<void(int)> streamRuns = {});
    ~FactorySession();

    FactorySession(const FactorySession&) = delete;
    FactorySession& operator=(const FactorySession&) = delete;

    // False when the login, or under UnlockFailure::EndsCommand the unlock,
    // was refused: the command ends.
    bool isOpen() const { return open_; }
    // Result code of the refused step, and which step it was.
    std::int32_t refusal() const { return refusal_; }
    const char* failedStep() const { return failedStep_; }

private:
    // First member: the stream comes back only after the lock and logout of
    // the destructor's body.
    StreamPause pause_;
    std::string password_;
    std::function<bool()> entersFactory_;
    bool open_ = true;
    std::int32_t refusal_ = 0;
    const char* failedStep_ = "";
};

} // namespace kq3
