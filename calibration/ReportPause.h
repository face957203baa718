// The weight stream stopped around a command that must not run while the box
// streams: the command's button is disabled and the rate set to 0 while the
// pause lasts; when it ends the stream runs again at rate 10, whatever rate
// was set before, the window's stale-weight monitor hears of it, and the
// button is enabled again.
//
//   {
//       const kq3::ReportPause pause(otherSettingsPage().btn12, passwordBytes(),
//                                    streamRateListener());
//       ...the command's call and its result line...
//   } // rate 10, button enabled
#pragma once

#include "rules/FactorySession.h"
#include "rules/StreamRates.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace kq3 {

// A button disabled while it lives, so that it cannot start its command a
// second time meanwhile.
class DisabledButton {
public:
    explicit DisabledButton(QWidget* button);
    ~DisabledButton();

    DisabledButton(const DisabledButton&) = delete;
    DisabledButton& operator=(const DisabledButton&) = delete;

private:
    QPointer<QWidget> button_;
};

class ReportPause {
public:
    // `streamRuns` hears the rate once the stream runs again.
    ReportPause(QWidget* button, const QByteArray& password,
                std::function<void(int)> streamRuns = {});

    // The rate the stream gets back, whatever rate the user set before.
    static constexpr int kRateAfterPause = kStreamRateAfterPause;

private:
    // First member: the button comes back only after the stream.
    DisabledButton button_;
    StreamPause pause_;
};

} // namespace kq3
