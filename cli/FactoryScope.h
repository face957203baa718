// The factory bracket of the window, without the window: the weight stream
// paused, and with `enterFactory` factory mode entered and the software lock
// opened; all of it undone by the destructor however the command ends (an
// error, a refusal, Ctrl+C), so the box is never left unlocked by us.
#pragma once

#include <cstdint>
#include <string>

namespace kq3::cli {

class FactoryScope {
public:
    // Whether a refused unlock ends the command (the anti-drop repair).
    enum class UnlockFailure { Ignored, EndsCommand };

    FactoryScope(std::string password, bool enterFactory, UnlockFailure unlockFailure);
    ~FactoryScope();
    FactoryScope(const FactoryScope&) = delete;
    FactoryScope& operator=(const FactoryScope&) = delete;

    bool isOpen() const { return open_; }
    // Result code of the refused login or unlock.
    std::int32_t refusal() const { return refusal_; }
    const char* failedStep() const { return failedStep_; }

    static constexpr int kRateAfterCommand = 10;

private:
    std::string password_;
    bool enterFactory_;
    bool open_ = true;
    std::int32_t refusal_ = 0;
    const char* failedStep_ = "";
};

} // namespace kq3::cli
