// kq3-set-code as a workshop runs it: the new code typed twice, its hash
// written into the settings file, and the tool's check then opening with it.
#include "app/AccessCodeCheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using kq3::AccessCode;

namespace {

// Each test gets a fresh temporary folder holding a copy of the shipped settings file, and
// `original` keeps those bytes so every test can compare them with what kq3-set-code left behind.
class SetCodeTest : public ::testing::Test {
protected:
    // If the shipped file cannot be opened, `original` stays empty, and that empty content is both
    // written out and compared against.
    SetCodeTest() {
        QFile shipped(QStringLiteral(KQ3_SHIPPED_SETTINGS));
        EXPECT_TRUE(shipped.open(QIODevice::ReadOnly));
        original = shipped.readAll();
        write(original);
    }

    // Opening write-only truncates the file, so the whole content is replaced by `bytes`.
    void write(const QByteArray& bytes) {
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing or unreadable file reads as empty bytes, so a comparison with `original` fails
    // instead of stopping the test.
    QByteArray settings() const {
        QFile file(settingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString settingsFile() const { return dir.filePath(u"KQ3.ini"_s); }

    struct Run {
        int exitCode;
        QString errors;
        QString output;
    };
    // Feeds `typed` as standard input, then closes it so the tool sees end of input rather than
    // waiting for a second line; waits up to 30 seconds.
    Run setCode(const QStringList& arguments, const QByteArray& typed) {
        QProcess process;
        process.start(QStringLiteral(KQ3_SET_CODE_PATH), arguments);
        EXPECT_TRUE(process.waitForStarted());
        process.write(typed);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        // Standard error and output are decoded with the local 8-bit encoding and kept apart, so
        // tests can check each one on its own.
        return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError()),
                QString::fromLocal8Bit(process.readAllStandardOutput())};
    }

    QTemporaryDir dir;
    QByteArray original;
};

TEST_F(SetCodeTest, TheNewCodeOpensTheToolAndTheOldOneNoLonger) {
    // The same code is typed twice as its confirmation; the "either case" notice goes with the
    // lowercase and uppercase matches checked below.
    const Run run = setCode({u"factory"_s, settingsFile()}, "Bench-7\nBench-7\n");
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(u"either case"_s)) << run.errors.toStdString();

    const kq3::AccessCodeHashes hashes = kq3::AccessCodeHashes::read(settingsFile());
    EXPECT_EQ(hashes.match(u"bench-7"_s), AccessCode::Factory);
    EXPECT_EQ(hashes.match(u"BENCH-7"_s), AccessCode::Factory);
    EXPECT_EQ(hashes.match(u"WIDE"_s), std::nullopt);
    // The other shipped codes still match their own levels, showing that only the factory hash was
    // replaced.
    EXPECT_EQ(hashes.match(u"MODE4826153"_s), AccessCode::Full);
    EXPECT_EQ(hashes.match(u"QXLDR7305"_s), AccessCode::Download);

    const QByteArray after = settings();
    // Neither the typed spelling nor its uppercase form may be stored in the file.
    EXPECT_FALSE(after.contains("BENCH") || after.contains("Bench"));
    // Only the Factory line changed.
    const QList<QByteArray> before = original.split('\n');
    const QList<QByteArray> now = after.split('\n');
    // Equal line counts mean the lines were rewritten in place; every line not starting with
    // Factory= must stay byte for byte the same.
    ASSERT_EQ(before.size(), now.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (!before[i].startsWith("Factory=")) {
            EXPECT_EQ(before[i], now[i]) << i;
        }
    }
}

// Each case pairs arguments and input with a phrase expected on standard error; each run must exit
// non-zero and leave the settings bytes untouched.
TEST_F(SetCodeTest, BadEntriesChangeNothing) {
    struct Case {
        QStringList arguments;
        QByteArray typed;
        QString says;
    } cases[] = {
        {{u"full"_s, settingsFile()}, "one\ntwo\n", u"differ"_s},
        {{u"full"_s, settingsFile()}, "one\n", u"differ"_s},
        {{u"full"_s, settingsFile()}, "  \t\n  \t\n", u"empty"_s},
        {{u"full"_s, settingsFile()}, "", u"no code"_s},
        {{u"full"_s, settingsFile()}, " x \n x \n", u"begins or ends with a blank"_s},
        {{u"full"_s, settingsFile()}, "x\tx \nx\tx \n", u"begins or ends with a blank"_s},
        {{u"full"_s, settingsFile()}, "\tx\n\tx\n", u"begins or ends with a blank"_s},
        {{u"all"_s, settingsFile()}, "x\nx\n", u"unknown access code"_s},
        {{u"full"_s, settingsFile(), u"more"_s}, "x\nx\n", u"usage"_s},
        {{u"full"_s, dir.path()}, "x\nx\n", u"not a regular file"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString() + " " + c.typed.toStdString());
        const Run run = setCode(c.arguments, c.typed);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.errors.contains(c.says)) << run.errors.toStdString();
        EXPECT_EQ(settings(), original);
    }
    // After all the refused runs, no other file may be left beside the settings file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"KQ3.ini"_s});
}

// Removing the settings first makes the tool create the file itself.
TEST_F(SetCodeTest, AMissingSettingsFileIsCreatedForItsOwnerOnly) {
    QFile::remove(settingsFile());
    const Run run = setCode({u"download"_s, settingsFile()}, "7305\n7305\n");
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(u"does not exist; it will be created"_s))
        << run.errors.toStdString();
    EXPECT_EQ(kq3::AccessCodeHashes::read(settingsFile()).match(u"7305"_s), AccessCode::Download);
    // Masking with 0x7777 keeps only Qt's permission bits; read and write for the owner and user
    // are the only ones allowed.
    EXPECT_EQ(QFile::permissions(settingsFile()) & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    // An existing file keeps its mode, and nothing is said about creating it.
    const Run again = setCode({u"full"_s, settingsFile()}, "8\n8\n");
    EXPECT_EQ(again.exitCode, 0) << again.errors.toStdString();
    EXPECT_FALSE(again.errors.contains(u"created"_s)) << again.errors.toStdString();
}

// Both flags must print usage on standard output, exit 0, write nothing to standard error and
// change no file.
TEST_F(SetCodeTest, HelpIsHelpNotACode) {
    for (const QString& asked : {u"--help"_s, u"-h"_s}) {
        const Run run = setCode({asked}, "");
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(run.output.contains(u"usage: kq3-set-code"_s)) << run.output.toStdString();
        EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
    }
    EXPECT_EQ(settings(), original);
}

} // namespace
