// What one download progress report shows, without a window.
#include "download/DownloadProgress.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Blanks are the space and every character below it, nothing else: an
// ideographic space, a no-break space or DEL is something to show.
TEST(DownloadProgress, OnlyTextBeyondBlanksIsVisible) {
    const struct {
        QString text;
        bool visible;
    } cases[] = {
        {u""_s, false},
        {u"   "_s, false},
        {u"\t\r\n\x01 "_s, false},
        {QString(QChar(0)), false},
        {QString(), false},
        {u"x"_s, true},
        {u"  block 3  "_s, true},
        {u"\x1f写入\x00"_s, true},
        {u"\u3000"_s, true},
        {u"\u00a0"_s, true},
        {u"\x7f"_s, true},
        {u" \u3000\u00a0\x7f\t"_s, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kq3::hasVisibleText(c.text), c.visible) << c.text.toStdString();
}

TEST(DownloadProgress, EachReportAddsItsTextAsItCameThenItsStateLine) {
    const struct {
        std::int32_t current, total, state;
        QString text;
        QStringList lines;
    } cases[] = {
        {0, 0, 2, u""_s, {u"0/0"_s}},
        {12, 300, 2, u"   "_s, {u"12/300"_s}},
        {12, 300, 2, u" block 1 \r"_s, {u" block 1 \r"_s, u"12/300"_s}},
        {5, 9, 0, u"bad CRC"_s, {u"bad CRC"_s, u"fail"_s}},
        {9, 9, 1, QString(), {u"complete"_s}},
        {3, 9, 7, u"note"_s, {u"note"_s}},
        {3, 9, 7, u""_s, {}},
        {4, 9, 2, u"\u3000"_s, {u"\u3000"_s, u"4/9"_s}},
        {-1, -5, -1, u""_s, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kq3::downloadProgressLines(c.current, c.total, c.state, c.text), c.lines)
            << c.state << " " << c.text.toStdString();
    }
}

} // namespace
