#include "app/QuitWhenIdle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace kq3 {
namespace {

// Waits for the window's first paint, then quits from a zero timer, which
// fires once the paint of every control and everything queued before it is
// done.
class QuitAfterFirstPaint : public QObject {
public:
    explicit QuitAfterFirstPaint(QWidget* window) : QObject(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return false;
    }
};

} // namespace

void quitWhenIdleIfAsked(QWidget* window) {
    if (qEnvironmentVariable(kQuitWhenIdleVariable) == QLatin1String("1")) {
        new QuitAfterFirstPaint(window);
    }
}

} // namespace kq3
