// Key preview for one window: every key press meant for the window or any of
// its controls goes to a handler first. The handler sets the key to 0 to keep
// it from the focused control; any other key reaches the control untouched.
#pragma once

#include <QObject>

#include <functional>

namespace kq3 {

class KeyPreview : public QObject {
public:
    using Handler = std::function<void(int& key, Qt::KeyboardModifiers modifiers)>;

    // Watches the application's key presses for `window` as long as `window` lives.
    KeyPreview(QWidget* window, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    Handler handler_;
};

} // namespace kq3
