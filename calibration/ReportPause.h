// The weight stream stopped around a command that must not run while the box
// streams: the command's button is disabled and the rate set to 0 while the
// pause lasts; when it ends the stream runs again at rate 10, whatever rate
// was set before, and the button is enabled again.
//
//   {
//       const kq3::ReportPause pause(otherSettingsPage().btn12, passwordBytes());
//       ...the command's call and its result line...
//   } // rate 10, button enabled
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QWidget>

namespace kq3 {

class ReportPause {
public:
    ReportPause(QWidget* button, QByteArray password);
    ~ReportPause();

    ReportPause(const ReportPause&) = delete;
    ReportPause& operator=(const ReportPause&) = delete;

    // The rate the stream gets back, whatever rate the user set before.
    static constexpr int kRateAfterPause = 10;

private:
    QPointer<QWidget> button_;
    QByteArray password_;
};

} // namespace kq3
