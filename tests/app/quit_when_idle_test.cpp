// The tool as a start-up benchmark runs it: with KQ3_QUIT_WHEN_IDLE=1 it ends
// by itself, successfully, once its window is up.
#include "app/QuitWhenIdle.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(QuitWhenIdleTest, TheToolEndsOnceItsWindowIsUpWhenAsked) {
    // A copy beside the shipped settings file, so no warning box waits for a click.
    QTemporaryDir dir;
    const QString tool = dir.filePath(u"KQ3"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(KQ3_PATH), tool));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KQ3_SHIPPED_SETTINGS), dir.filePath(u"KQ3.ini"_s)));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(QString::fromLatin1(kq3::kQuitWhenIdleVariable), u"1"_s);
    process.setProcessEnvironment(environment);
    process.start(tool, {});
    ASSERT_TRUE(process.waitForStarted());
    const bool ended = process.waitForFinished(60000);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    ASSERT_TRUE(ended) << "still running after a minute";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

} // namespace
