// The yardstick of the start-up benchmark: a plain main window of the tool's
// size, shown, ending once painted and idle by the tool's own rule
// (KQ3_QUIT_WHEN_IDLE=1).
#include "app/QuitWhenIdle.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(873, 636);
    kq3::quitWhenIdleIfAsked(&window);
    window.show();
    return application.exec();
}
