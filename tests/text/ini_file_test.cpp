/*
 * Exercises IniFile through fromBytes and fromFile. fromBytes reads GBK unless the bytes start
 * with a UTF-8 byte-order mark. fromFile reports in its problem string why it refused a path. The
 * cases pin the lookup rules: names match regardless of case, blanks are trimmed, one matching
 * pair of quotes is removed, the first of two equal keys wins, a repeated section continues, a NUL
 * ends its line's value, and values are capped at 2047 bytes without splitting a character.
 */
#include "text/Gbk.h"
#include "text/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using kq3::IniFile;
using kq3::IniFileRead;

namespace {

// One lookup. An expected nullopt means value() must report the entry as absent, which is not the
// same as an empty string.
struct ValueCase {
    const char* what;
    QByteArray file;
    QString section;
    QString key;
    std::optional<QString> expected;
};

TEST(IniFile, ReadsValuesByItsRules) {
    // The NUL cases pass an explicit length of 16 or 12 bytes, since a QByteArray built from the
    // literal alone would stop at the NUL.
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
        {"UTF-8 after a byte-order mark", "\xEF\xBB\xBF" + u"[城市]\n北=北京\n"_s.toUtf8(),
         u"城市"_s, u"北"_s, u"北京"_s},
        {"a byte-order mark before the first section", "\xEF\xBB\xBF[Device]\nPassword=1\n",
         u"Device"_s, u"Password"_s, u"1"_s},
        {"a NUL ends the value", QByteArray("[S]\nk=ab\0cd\nn=2\n", 16), u"S"_s, u"k"_s, u"ab"_s},
        {"a NUL ends only its own line", QByteArray("[S]\nk=ab\0cd\nn=2\n", 16), u"S"_s, u"n"_s,
         u"2"_s},
        {"quotes inside a value cut by a NUL", QByteArray("[S]\nk=\"v\"\0\"\n", 12), u"S"_s, u"k"_s,
         u"v"_s},
    };
    // Each case parses its own bytes afresh, and the streamed description names the failing case.
    for (const ValueCase& c : cases) {
        EXPECT_EQ(IniFile::fromBytes(c.file).value(c.section, c.key), c.expected) << c.what;
    }
}

TEST(IniFile, MissingEntriesGiveTheDefault) {
    // A present but empty entry gives "", not the default. Only an absent entry, or any lookup in
    // a default-constructed IniFile, falls back to the default.
    const IniFile file = IniFile::fromBytes("[S]\nempty=\n");
    EXPECT_EQ(file.value(u"S"_s, u"absent"_s, u"default"_s), u"default"_s);
    EXPECT_EQ(file.value(u"S"_s, u"empty"_s, u"default"_s), u""_s);
    EXPECT_EQ(IniFile().value(u"S"_s, u"k"_s, u"default"_s), u"default"_s);
}

TEST(IniFile, KeepsAtMost2047BytesOfAValue) {
    // 3000 bytes are cut to 2047, while exactly 2047 survive whole. The optional is dereferenced
    // directly because the key exists.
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
    // 2045 letters plus the two-byte character make 2047, which fits. With 2046 letters the
    // character's second byte would be byte 2048, so the whole character is dropped and only the
    // letters remain.
    const QByteArray fits = QByteArray(2045, 'a') + city; // 2047 bytes
    EXPECT_EQ(IniFile::fromBytes("[S]\nk=" + fits).value(u"S"_s, u"k"_s),
              QString(2045, u'a') + u"厦"_s);
    const QByteArray straddles = QByteArray(2046, 'a') + city; // 2048 bytes
    EXPECT_EQ(IniFile::fromBytes("[S]\nk=" + straddles).value(u"S"_s, u"k"_s), QString(2046, u'a'));
}

TEST(IniFile, NeverCutsAUtf8CharacterInHalf) {
    const QByteArray city = u"厦"_s.toUtf8();
    ASSERT_EQ(city.size(), 3);
    // The byte-order mark makes the value UTF-8. 2045 letters plus the three-byte character make
    // 2048, which drops the character entirely; 2044 plus 3 make 2047, which keeps it.
    const QByteArray straddles = QByteArray(2045, 'a') + city; // 2048 bytes
    EXPECT_EQ(IniFile::fromBytes("\xEF\xBB\xBF[S]\nk=" + straddles).value(u"S"_s, u"k"_s),
              QString(2045, u'a'));
    const QByteArray fits = QByteArray(2044, 'a') + city; // 2047 bytes
    EXPECT_EQ(IniFile::fromBytes("\xEF\xBB\xBF[S]\nk=" + fits).value(u"S"_s, u"k"_s),
              QString(2044, u'a') + u"厦"_s);
}

TEST(IniFile, TellsItsEncoding) {
    EXPECT_EQ(IniFile::fromBytes("[S]\n").encoding(), IniFile::Encoding::Gbk);
    EXPECT_EQ(IniFile::fromBytes("\xEF\xBB\xBF[S]\n").encoding(), IniFile::Encoding::Utf8);
    // The mark counts only at the very first byte. Behind a leading space the file is read as GBK.
    EXPECT_EQ(IniFile::fromBytes(" \xEF\xBB\xBF[S]\n").encoding(), IniFile::Encoding::Gbk);
}

TEST(IniFile, ListsASectionsKeysInFileOrder) {
    // Keys come back in file order with their own case, and the section is found regardless of
    // case. The commented ;c line and section D's keys are left out, and an unknown section gives
    // an empty list.
    const IniFile file = IniFile::fromBytes("[C]\nb=1\nA=2\nB=3\n;c=4\n[D]\nz=5\n");
    EXPECT_EQ(file.keys(u"c"_s), (QStringList{u"b"_s, u"A"_s}));
    EXPECT_TRUE(file.keys(u"none"_s).isEmpty());
}

TEST(IniFile, ReadsAFileAndReportsAMissingOne) {
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A missing file gives no IniFile and the problem "is missing", rather than an empty file.
    const IniFileRead absent = IniFile::fromFile(dir.filePath(u"absent.ini"_s));
    EXPECT_FALSE(absent.file.has_value());
    EXPECT_EQ(absent.problem, u"is missing"_s);
    QFile written(dir.filePath(u"present.ini"_s));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(kq3::toGbk(u"[Device]\nPassword=123\n"_s));
    written.close();
    // The file is written in GBK and looked up in lowercase, so fromFile must decode and match
    // names the same way fromBytes does.
    const std::optional<IniFile> file = IniFile::fromFile(written.fileName()).file;
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->value(u"device"_s, u"password"_s), u"123"_s);
}

// What is not a regular file of a sensible size is refused at once: a FIFO
// would block the start-up, a link to /dev/zero would fill the memory.
TEST(IniFile, RefusesWhatIsNoRegularFileOfASensibleSize) {
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(u"fifo.ini"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath(u"zero.ini"_s);
    // The link itself is not the target. fromFile refuses what the link points at, a device, as
    // not a regular file.
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, zero));
    const QString large = dir.filePath(u"large.ini"_s);
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each line is 4 header bytes, a semicolon, 1022 x's and a newline, 1028 bytes in all. The
        // loop writes lines until the running total passes kMaxFileBytes, so the file ends just
        // over the limit while still consisting of valid lines.
        const QByteArray line = "[S]\n;" + QByteArray(1022, 'x') + "\n";
        for (qint64 written = 0; written <= IniFile::kMaxFileBytes; written += line.size()) {
            file.write(line);
        }
    }
    // A directory gets the same message as a FIFO or a device. Only the oversized regular file
    // gets the size message.
    for (const auto& [path, problem] :
         {std::pair{fifo, u"is not a regular file"_s}, std::pair{zero, u"is not a regular file"_s},
          std::pair{dir.path(), u"is not a regular file"_s},
          std::pair{large, u"is larger than 4194304 bytes"_s}}) {
        const IniFileRead read = IniFile::fromFile(path);
        EXPECT_FALSE(read.file.has_value()) << path.toStdString();
        EXPECT_EQ(read.problem, problem) << path.toStdString();
    }
}

} // namespace
