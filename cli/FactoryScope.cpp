/*
 * Brackets a command. The constructor sets the rate to 0 and, when asked, logs into factory mode
 * and unlocks; the destructor locks, logs out and restores the rate.
 */
#include "cli/FactoryScope.h"

#include "wegrix/include/wegrix.h"

#include <utility>

namespace kq3::cli {

FactoryScope::FactoryScope(std::string password, bool enterFactory, UnlockFailure unlockFailure)
    : password_(std::move(password)), enterFactory_(enterFactory) {
    const char* pw = password_.c_str();
    __Frequency(0, pw);
    if (!enterFactory_) {
        return;
    }
    if (!__LoginfactoryMode(pw)) {
        open_ = false;
        refusal_ = __WegrixLastResult();
        failedStep_ = "factory mode login";
        return;
    }
    // With UnlockFailure::Ignored, a refused unlock leaves isOpen() true and records no refusal.
    if (!__UnlockSafe(pw) && unlockFailure == UnlockFailure::EndsCommand) {
        open_ = false;
        refusal_ = __WegrixLastResult();
        failedStep_ = "unlock";
    }
}

FactoryScope::~FactoryScope() {
    const char* pw = password_.c_str();
    // Also after a refused login: whatever state the box took stays ours to undo.
    if (enterFactory_) {
        __lockSafe(pw);
        __LogoutfactoryMode(pw);
    }
    // This runs even when enterFactory is false, because the constructor always set the rate to 0.
    __Frequency(kRateAfterCommand, pw);
}

} // namespace kq3::cli
