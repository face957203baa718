#include "rules/FactorySession.h"

#include "rules/StreamRates.h"
#include "wegrix/include/wegrix.h"

#include <utility>

namespace kq3 {

StreamPause::StreamPause(std::string password, std::function<void(int)> streamRuns)
    : password_(std::move(password)), streamRuns_(std::move(streamRuns)) {
    __Frequency(0, password_.c_str());
}

StreamPause::~StreamPause() {
    // Whatever rate was set before: the box is known to stream at this one.
    if (__Frequency(kStreamRateAfterPause, password_.c_str()) && streamRuns_)
        streamRuns_(kStreamRateAfterPause);
}

FactorySession::FactorySession(std::string password, std::function<bool()> entersFactory,
                               UnlockFailure unlockFailure, std::function<void(int)> streamRuns)
    : pause_(password, std::move(streamRuns)), password_(std::move(password)),
      entersFactory_(std::move(entersFactory)) {
    const char* pw = password_.c_str();
    if (!entersFactory_())
        return;
    if (!__LoginfactoryMode(pw)) {
        open_ = false;
        refusal_ = __WegrixLastResult();
        failedStep_ = "factory mode login";
        return;
    }
    if (!__UnlockSafe(pw) && unlockFailure == UnlockFailure::EndsCommand) {
        open_ = false;
        refusal_ = __WegrixLastResult();
        failedStep_ = "unlock";
    }
}

FactorySession::~FactorySession() {
    const char* pw = password_.c_str();
    // Also after a refused login: whatever state the box took stays ours to undo.
    if (entersFactory_()) {
        __lockSafe(pw);
        __LogoutfactoryMode(pw);
    }
}

} // namespace kq3
