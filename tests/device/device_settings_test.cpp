/*
 * Checks that DeviceSettings::read takes the Password value from the Device section of KQ3.ini in
 * a temporary folder. It also checks that problem() is non-empty and names the file's native path
 * whenever the file, the key or the value is missing, or the value takes more bytes than the box
 * holds. An over-long value is still returned as the password.
 */
#include "rules/DeviceSettings.h"
#include "text/Gbk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using kq3::DeviceSettings;

namespace {

struct SettingsCase {
    const char* what;
    std::optional<QByteArray> file; // nullopt: no file at all
    QString password;
    // Only tells whether problem() must be non-empty. The password is compared on its own, so the
    // 33-byte case is expected to be both kept and flagged.
    bool problem;
};

TEST(DeviceSettings, ReadsThePasswordOrSaysWhatIsWrong) {
    // The limit counts GBK bytes, not characters: 17 copies of 密 take two bytes each, 34 in all,
    // so they are flagged although 17 is below 32.
    const std::vector<SettingsCase> cases{
        {"shipped file", "[Device]\nPassword=480913\n", u"480913"_s, false},
        {"names in any case, quoted value", "[device]\npassword = \"123456\"\n", u"123456"_s,
         false},
        {"no file", std::nullopt, u""_s, true},
        {"no key", "[Device]\nPort=COM1\n", u""_s, true},
        {"key in another section", "[Other]\nPassword=480913\n", u""_s, true},
        {"empty value", "[Device]\nPassword=\n", u""_s, true},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF[Device]\nPassword=480913\n", u"480913"_s,
         false},
        {"32 bytes, as many as the box takes", "[Device]\nPassword=" + QByteArray(32, '7'),
         QString(32, u'7'), false},
        {"33 bytes, kept but more than the box takes", "[Device]\nPassword=" + QByteArray(33, '7'),
         QString(33, u'7'), true},
        {"17 Chinese characters, 34 bytes in GBK",
         "[Device]\nPassword=" + kq3::toGbk(QString(17, u'密')), QString(17, u'密'), true},
    };
    for (const SettingsCase& c : cases) {
        // A fresh folder for each case, so a file written by one case is never seen by the next,
        // which matters for the no-file case.
        const QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = DeviceSettings::pathIn(dir.path());
        if (c.file) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.file);
        }
        const DeviceSettings settings = DeviceSettings::read(path);
        EXPECT_EQ(settings.password(), c.password) << c.what;
        EXPECT_EQ(!settings.problem().isEmpty(), c.problem) << c.what;
        if (c.problem) {
            // The path must appear as the platform writes it, which QDir::toNativeSeparators
            // gives, so on Windows the message holds backslashes.
            EXPECT_TRUE(settings.problem().contains(QDir::toNativeSeparators(path))) << c.what;
        }
    }
}

TEST(DeviceSettings, LivesInKQ3IniInTheGivenFolder) {
    // pathIn joins the folder and the fixed name with a single slash.
    EXPECT_EQ(DeviceSettings::pathIn(u"/opt/kq3/bin"_s), u"/opt/kq3/bin/KQ3.ini"_s);
}

} // namespace
