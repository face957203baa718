/*
 * Tests splitUsbDeviceList and readUsbDeviceList. splitUsbDeviceList breaks the device list text
 * into entries at runs of spaces, line breaks or control characters; double quotes group an entry,
 * and a doubled quote inside them stands for one quote. readUsbDeviceList fetches the text through
 * __EnumUsbDeviceStr and decodes its GBK bytes into a QString.
 */
#include "device/UsbDeviceList.h"
#include "text/Gbk.h"
#include "wegrix/fake/wegrix_fake.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct SplitCase {
    const char* what;
    QString text;
    QStringList entries;
};

TEST(UsbDeviceList, SplitsAtBlanksWithQuotedEntries) {
    // An entry opens with a quote only at its start: a quote inside a word is kept. A closing
    // quote ends the entry at once, so "ab"cd gives ab and cd.
    const std::vector<SplitCase> cases{
        {"empty text", u""_s, {}},
        {"one name per line", u"A\nB\nC"_s, {u"A"_s, u"B"_s, u"C"_s}},
        {"a space splits a name", u"A B\nC"_s, {u"A"_s, u"B"_s, u"C"_s}},
        {"blank lines and control characters", u"\n\n  A\r\n\n\tB \n"_s, {u"A"_s, u"B"_s}},
        {"only blanks", u" \n\t "_s, {}},
        {"device paths", u"/dev/ttyUSB0\n/dev/ttyUSB1\n"_s, {u"/dev/ttyUSB0"_s, u"/dev/ttyUSB1"_s}},
        {"a quoted name keeps its space", u"\"My Device\" X"_s, {u"My Device"_s, u"X"_s}},
        {"two quotes in a row are one", u"\"say \"\"hi\"\"\""_s, {u"say \"hi\""_s}},
        {"empty quotes give an empty entry", u"\"\""_s, {u""_s}},
        {"an entry starts right after a closing quote",
         u"\"ab\"cd ef"_s,
         {u"ab"_s, u"cd"_s, u"ef"_s}},
        {"a quote inside an entry is kept", u"ab\"cd"_s, {u"ab\"cd"_s}},
        {"an unclosed quote runs to the end", u"\"open end"_s, {u"open end"_s}},
        {"Chinese names", u"设备一 设备二"_s, {u"设备一"_s, u"设备二"_s}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(kq3::splitUsbDeviceList(c.text), c.entries) << c.what;
    }
}

TEST(UsbDeviceList, CopiesTheLibrarysText) {
    wegrix_fake::reset();
    wegrix_fake::setText("__EnumUsbDeviceStr", kq3::toGbk(u"设备\nB"_s).toStdString());
    EXPECT_EQ(kq3::readUsbDeviceList(), u"设备\nB"_s);
    EXPECT_EQ(wegrix_fake::callNames(), std::vector<std::string>{"__EnumUsbDeviceStr"});
}

// Whether no text was ever set or it was set to nullopt, the library leaves the pointer null and
// the result is empty text.
TEST(UsbDeviceList, APointerLeftNullGivesEmptyText) {
    wegrix_fake::reset();
    EXPECT_EQ(kq3::readUsbDeviceList(), u""_s);
    wegrix_fake::setText("__EnumUsbDeviceStr", std::nullopt);
    EXPECT_EQ(kq3::readUsbDeviceList(), u""_s);
}

} // namespace
