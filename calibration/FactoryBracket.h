// The factory bracket around the commands that change the box's calibration:
// the command's button disabled and the factory session opened (the weight
// stream paused, factory mode entered and the software lock opened, unless the
// technician already holds them from the other-settings page), and all of it
// undone however the command ends, so the tool never leaves the box in factory
// mode or unlocked.
//
//   const kq3::FactoryBracket bracket(factoryPage().btn11, passwordBytes(),
//                                     [this] { return ts4TabShown(); },
//                                     kq3::FactoryBracket::UnlockFailure::Ignored,
//                                     streamRateListener());
//   if (!bracket.isOpen()) { ...failure line...; return; }
//   ...the command's own calls; an error thrown here still closes the bracket...
#pragma once

#include "calibration/ReportPause.h"
#include "rules/FactorySession.h"

#include <QByteArray>
#include <QWidget>

#include <functional>

namespace kq3 {

class FactoryBracket {
public:
    using UnlockFailure = FactorySession::UnlockFailure;

    // Opens the bracket: disables `button` and opens the factory session,
    // which enters factory mode while `factoryPageShown` answers false.
    // `streamRuns` hears the rate once the stream runs again.
    FactoryBracket(QWidget* button, const QByteArray& password,
                   std::function<bool()> factoryPageShown, UnlockFailure unlockFailure,
                   std::function<void(int)> streamRuns = {});

    // False when the login, or under UnlockFailure::EndsCommand the unlock,
    // was refused: the command writes its failure line and ends.
    bool isOpen() const { return session_.isOpen(); }

private:
    // First member: the button comes back only after the session closed
    // (lock and logout while the factory page is hidden at that moment, also
    // after a failed login; stream back at rate 10).
    DisabledButton button_;
    FactorySession session_;
};

} // namespace kq3
