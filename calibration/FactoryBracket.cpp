#include "calibration/FactoryBracket.h"

#include "wegrix/include/wegrix.h"

#include <utility>

namespace kq3 {

FactoryBracket::FactoryBracket(QWidget* button, QByteArray password,
                               std::function<bool()> factoryPageShown, UnlockFailure unlockFailure)
    : pause_(button, password), password_(std::move(password)),
      factoryPageShown_(std::move(factoryPageShown)) {
    const char* pw = password_.constData();
    // With the factory page shown, factory mode and the lock are the
    // technician's business, set with that page's buttons.
    if (factoryPageShown_()) {
        return;
    }
    if (!__LoginfactoryMode(pw)) {
        open_ = false;
        return;
    }
    const bool unlocked = __UnlockSafe(pw);
    if (!unlocked && unlockFailure == UnlockFailure::EndsCommand) {
        open_ = false;
    }
}

FactoryBracket::~FactoryBracket() {
    const char* pw = password_.constData();
    // Asked again: an access code typed during the command changes who owns
    // factory mode. Sent even after a refused login.
    if (!factoryPageShown_()) {
        __lockSafe(pw);
        __LogoutfactoryMode(pw);
    }
}

} // namespace kq3
