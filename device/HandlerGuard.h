// How a handler ends on a typed text that is not a number (or another error):
// its clean-up runs, nothing is logged, and the application's error box shows
// the message. No error escapes into the event loop or the device library.
#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace kq3 {

// The application title: the main window's caption as start-up leaves it. It
// is kept here, not as the toolkit's application display name, because the
// toolkit appends that name to the title of every other window on some
// desktops, and the dialogs must show exactly their own captions.
void setApplicationTitle(const QString& title);
QString applicationTitle();

// Shows the application's error box: titled with the application title, the
// message followed by a full stop, closed with OK. Tests replace it.
using ErrorBox = std::function<void(const QString& title, const QString& text)>;
void setErrorBox(ErrorBox box); // an empty function restores the message box
void showError(const QString& message);

// Runs a handler body and turns any error it raises into the error box.
void runGuarded(const std::function<void()>& body) noexcept;

// Runs a clean-up step when the scope ends, however it ends.
template <typename F> class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() {
        try {
            f_();
        } catch (...) {
            // A failing clean-up must not hide the error that ended the handler.
        }
    }

private:
    F f_;
};

} // namespace kq3
