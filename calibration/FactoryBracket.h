// The factory bracket around the commands that change the box's calibration:
// the weight stream paused, factory mode entered and the software lock opened
// (unless the technician already holds them from the other-settings page), and
// all of it undone however the command ends, so the tool never leaves the box
// in factory mode or unlocked.
//
//   const kq3::FactoryBracket bracket(factoryPage().btn11, passwordBytes(),
//                                     [this] { return ts4TabShown(); },
//                                     kq3::FactoryBracket::UnlockFailure::Ignored);
//   if (!bracket.isOpen()) { ...failure line...; return; }
//   ...the command's own calls; an error thrown here still closes the bracket...
#pragma once

#include "calibration/ReportPause.h"

#include <QByteArray>
#include <QWidget>

#include <functional>

namespace kq3 {

class FactoryBracket {
public:
    // Whether a false answer to the unlock ends the command (the anti-drop
    // repair) or is ignored (calibration and gravity correction).
    enum class UnlockFailure { Ignored, EndsCommand };

    // Opens the bracket: disables `button`, stops the weight stream and, while
    // `factoryPageShown` answers false, logs in to factory mode and unlocks.
    FactoryBracket(QWidget* button, QByteArray password, std::function<bool()> factoryPageShown,
                   UnlockFailure unlockFailure);
    // Closes it: lock and logout while the factory page is hidden at that
    // moment (also after a failed login), stream back at rate 10, button enabled.
    ~FactoryBracket();

    FactoryBracket(const FactoryBracket&) = delete;
    FactoryBracket& operator=(const FactoryBracket&) = delete;

    // False when the login, or under UnlockFailure::EndsCommand the unlock,
    // was refused: the command writes its failure line and ends.
    bool isOpen() const { return open_; }

private:
    // First member: the stream and the button come back only after the lock
    // and logout of the destructor's body.
    ReportPause pause_;
    QByteArray password_;
    std::function<bool()> factoryPageShown_;
    bool open_ = true;
};

} // namespace kq3
