#include "device/DeviceSettings.h"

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
    bool problem;
};

TEST(DeviceSettings, ReadsThePasswordOrSaysWhatIsWrong) {
    const std::vector<SettingsCase> cases{
        {"shipped file", "[Device]\nPassword=480913\n", u"480913"_s, false},
        {"names in any case, quoted value", "[device]\npassword = \"123456\"\n", u"123456"_s,
         false},
        {"no file", std::nullopt, u""_s, true},
        {"no key", "[Device]\nPort=COM1\n", u""_s, true},
        {"key in another section", "[Other]\nPassword=480913\n", u""_s, true},
        {"empty value", "[Device]\nPassword=\n", u""_s, true},
    };
    for (const SettingsCase& c : cases) {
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
            EXPECT_TRUE(settings.problem().contains(QDir::toNativeSeparators(path))) << c.what;
        }
    }
}

TEST(DeviceSettings, LivesInKQ3IniInTheGivenFolder) {
    EXPECT_EQ(DeviceSettings::pathIn(u"/opt/kq3/bin"_s), u"/opt/kq3/bin/KQ3.ini"_s);
}

} // namespace
