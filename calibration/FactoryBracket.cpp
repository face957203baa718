#include "calibration/FactoryBracket.h"

#include <utility>

namespace kq3 {

FactoryBracket::FactoryBracket(QWidget* button, const QByteArray& password,
                               std::function<bool()> factoryPageShown, UnlockFailure unlockFailure,
                               std::function<void(int)> streamRuns)
    : button_(button),
      // With the factory page shown, factory mode and the lock are the
      // technician's business, set with that page's buttons; asked again at
      // the close, since an access code typed meanwhile changes who owns them.
      session_(
          password.toStdString(), [shown = std::move(factoryPageShown)] { return !shown(); },
          unlockFailure, std::move(streamRuns)) {}

} // namespace kq3
