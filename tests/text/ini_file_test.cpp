#include "text/Gbk.h"
#include "text/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using kq3::IniFile;

namespace {

struct ValueCase {
    const char* what;
    QByteArray file;
    QString section;
    QString key;
    std::optional<QString> expected;
};

TEST(IniFile, ReadsValuesByItsRules) {
    const std::vector<ValueCase> cases{
        {"plain value", "[S]\nk=v\n", u"S"_s, u"k"_s, u"v"_s},
        {"missing key", "[S]\nk=v\n", u"S"_s, u"x"_s, std::nullopt},
        {"missing section", "[S]\nk=v\n", u"T"_s, u"k"_s, std::nullopt},
        {"empty value", "[S]\nk=\n", u"S"_s, u"k"_s, u""_s},
        {"blanks around key and value", "[S]\n  k  =  v w \t\r\n", u"S"_s, u"k"_s, u"v w"_s},
        {"double quotes", "[S]\nk=\"  v \"\n", u"S"_s, u"k"_s, u"  v "_s},
        {"single quotes", "[S]\nk='v'\n", u"S"_s, u"k"_s, u"v"_s},
        {"only one pair of quotes", "[S]\nk=\"\"v\"\"\n", u"S"_s, u"k"_s, u"\"v\""_s},
        {"unmatched quotes stay", "[S]\nk=\"v'\n", u"S"_s, u"k"_s, u"\"v'"_s},
        {"a lone quote stays", "[S]\nk=\"\n", u"S"_s, u"k"_s, u"\""_s},
        {"text after the first equals sign", "[S]\nk=a=b\n", u"S"_s, u"k"_s, u"a=b"_s},
        {"names ignore case", "[MessageList Titles]\nCaption=x\n", u"messagelist TITLES"_s,
         u"CAPTION"_s, u"x"_s},
        {"the first of two equal keys", "[S]\nk=1\nK=2\n", u"S"_s, u"k"_s, u"1"_s},
        {"a section named again continues", "[S]\na=1\n[T]\nb=0\n[s]\nb=2\n", u"S"_s, u"b"_s,
         u"2"_s},
        {"CR LF line ends", "[S]\r\nk=v\r\n", u"S"_s, u"k"_s, u"v"_s},
        {"comment lines", "[S]\n;k=c\nk=v\n", u"S"_s, u"k"_s, u"v"_s},
        {"keys before any section", "k=v\n[S]\n", u"S"_s, u"k"_s, std::nullopt},
        {"indented section header", "  [S]  \nk=v", u"S"_s, u"k"_s, u"v"_s},
        {"GBK names and values", kq3::toGbk(u"[城市]\n北=北京\n"_s), u"城市"_s, u"北"_s, u"北京"_s},
    };
    for (const ValueCase& c : cases) {
        EXPECT_EQ(IniFile::fromBytes(c.file).value(c.section, c.key), c.expected) << c.what;
    }
}

TEST(IniFile, MissingEntriesGiveTheDefault) {
    const IniFile file = IniFile::fromBytes("[S]\nempty=\n");
    EXPECT_EQ(file.value(u"S"_s, u"absent"_s, u"default"_s), u"default"_s);
    EXPECT_EQ(file.value(u"S"_s, u"empty"_s, u"default"_s), u""_s);
    EXPECT_EQ(IniFile().value(u"S"_s, u"k"_s, u"default"_s), u"default"_s);
}

TEST(IniFile, KeepsAtMost2047BytesOfAValue) {
    const QByteArray longValue(3000, 'a');
    EXPECT_EQ(IniFile::fromBytes("[S]\nk=" + longValue).value(u"S"_s, u"k"_s)->size(), 2047);
    const QByteArray exact(2047, 'b');
    EXPECT_EQ(IniFile::fromBytes("[S]\nk=" + exact).value(u"S"_s, u"k"_s),
              QString::fromLatin1(exact));
    // The quotes go first, so 2047 bytes inside them are all kept.
    EXPECT_EQ(IniFile::fromBytes("[S]\nk=\"" + exact + "\"").value(u"S"_s, u"k"_s),
              QString::fromLatin1(exact));
}

TEST(IniFile, NeverCutsADoubleByteCharacterInHalf) {
    const QByteArray city = kq3::toGbk(u"厦"_s);
    ASSERT_EQ(city.size(), 2);
    const QByteArray fits = QByteArray(2045, 'a') + city; // 2047 bytes
    EXPECT_EQ(IniFile::fromBytes("[S]\nk=" + fits).value(u"S"_s, u"k"_s),
              QString(2045, u'a') + u"厦"_s);
    const QByteArray straddles = QByteArray(2046, 'a') + city; // 2048 bytes
    EXPECT_EQ(IniFile::fromBytes("[S]\nk=" + straddles).value(u"S"_s, u"k"_s), QString(2046, u'a'));
}

TEST(IniFile, ListsASectionsKeysInFileOrder) {
    const IniFile file = IniFile::fromBytes("[C]\nb=1\nA=2\nB=3\n;c=4\n[D]\nz=5\n");
    EXPECT_EQ(file.keys(u"c"_s), (QStringList{u"b"_s, u"A"_s}));
    EXPECT_TRUE(file.keys(u"none"_s).isEmpty());
}

TEST(IniFile, ReadsAFileAndReportsAMissingOne) {
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(IniFile::fromFile(dir.filePath(u"absent.ini"_s)).has_value());
    QFile written(dir.filePath(u"present.ini"_s));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(kq3::toGbk(u"[Device]\nPassword=123\n"_s));
    written.close();
    const std::optional<IniFile> file = IniFile::fromFile(written.fileName());
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->value(u"device"_s, u"password"_s), u"123"_s);
}

} // namespace
