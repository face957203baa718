// GBK both ways against bytes written by hand from the GBK code table, and the
// conversion a toolkit without the GBK codec falls back to.
#include "text/Gbk.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using kq3::GbkConversion;

namespace {

struct Known {
    QString text;
    QByteArray bytes;
};

const Known kKnown[] = {
    {u"北京"_s, QByteArray("\xB1\xB1\xBE\xA9")},
    {u"厦门"_s, QByteArray("\xCF\xC3\xC3\xC5")},
    {u"1.50公斤"_s, QByteArray("1.50\xB9\xAB\xBD\xEF")},
    {u"3 无效命令"_s, QByteArray("3 \xCE\xDE\xD0\xA7\xC3\xFC\xC1\xEE")},
    {u"6 非法数据"_s, QByteArray("6 \xB7\xC7\xB7\xA8\xCA\xFD\xBE\xDD")},
    {u"丂@"_s, QByteArray("\x81\x40\x40")}, // a trail byte in the ASCII range
    {u"完。"_s, QByteArray("\xCD\xEA\xA1\xA3")},
};

TEST(Gbk, KnownTextsConvertToAndFromTheirBytes) {
    ASSERT_TRUE(kq3::gbkCodecAvailable()) << "this toolkit converts GBK";
    for (const auto& k : kKnown) {
        EXPECT_EQ(kq3::toGbk(k.text), k.bytes) << k.text.toStdString();
        EXPECT_EQ(kq3::fromGbk(QByteArrayView(k.bytes)), k.text) << k.text.toStdString();
        EXPECT_EQ(kq3::fromGbk(k.bytes.constData()), k.text) << k.text.toStdString();
        EXPECT_EQ(kq3::toGbk(k.text, GbkConversion::Codec), k.bytes) << k.text.toStdString();
        EXPECT_EQ(kq3::fromGbk(k.bytes, GbkConversion::Codec), k.text) << k.text.toStdString();
    }
}

TEST(Gbk, WithoutTheCodecTextsFromTheBoxKeepOnlyTheirAsciiCharacters) {
    const struct {
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {QByteArray("1.50\xB9\xAB\xBD\xEF"), u"1.50"_s},
        {QByteArray("\xB1\xB1\xBE\xA9 OK"), u" OK"_s},
        {QByteArray("\x81\x40"
                    "A"),
         u"A"_s}, // both bytes of the character go
        {QByteArray("\x80"
                    "7\xFF"
                    "8"),
         u"78"_s},
        {QByteArray("V1.2\xB1"), u"V1.2"_s}, // a lead byte cut off at the end
        {QByteArray("kg"), u"kg"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kq3::fromGbk(c.bytes, GbkConversion::AsciiOnly), c.shown)
            << c.bytes.toHex(' ').toStdString();
}

TEST(Gbk, WithoutTheCodecTextsToTheBoxKeepOnlyTheirAsciiCharacters) {
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {u"480913"_s, QByteArray("480913")},
        {u"1.50公斤"_s, QByteArray("1.50")},
        {u"é9"_s, QByteArray("9")},
        {u"北京"_s, QByteArray()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kq3::toGbk(c.text, GbkConversion::AsciiOnly), c.bytes) << c.text.toStdString();
}

} // namespace
