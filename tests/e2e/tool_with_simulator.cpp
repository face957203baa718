#include "tests/e2e/tool_with_simulator.h"

#include "app/StartupFiles.h"
#include "wegrix/include/wegrix.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QThread>

using namespace Qt::StringLiterals;

namespace kq3::testing {

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

ToolWithSimulator::ToolWithSimulator(SimClock clock) {
    // The library resolves COM1 through this folder, where the simulator
    // publishes itself.
    qputenv("WEGRIX_ALIAS_DIR", dir.filePath(u"ports"_s).toLocal8Bit());
    EXPECT_TRUE(QFile::copy(QStringLiteral(KQ3_SHIPPED_SETTINGS), dir.filePath(u"KQ3.ini"_s)));
    std::vector<std::string> args{"--tcp", "127.0.0.1:0", "--alias", "COM1"};
    if (clock == SimClock::Manual)
        args.insert(args.end(), {"--clock", "manual"}); // an unpaced line
    else
        args.insert(args.end(), {"--baud", "115200"});
    sim = std::make_unique<opbox::testing::SimProcess>(args);
    form = std::make_unique<TForm1>(
        kq3::StartupFiles{dir.filePath(u"KQ3.LNG"_s), dir.filePath(u"KQ3.ini"_s)});
    form->show();
    // The tests look the controls of every page up by name.
    form->makeAllControls();
}

ToolWithSimulator::~ToolWithSimulator() {
    form.reset();
    __Close(); // the tool leaves the link open at exit; the next test starts clean
    sim.reset();
}

QString ToolWithSimulator::lastLine() const {
    return form->memo()->document()->lastBlock().text();
}

} // namespace kq3::testing
