// Details attached to lines of a memo, and the tooltip that shows them.
#include "app/MemoLineDetails.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each test gets a fresh memo with a MemoLineDetails attached.
class MemoLineDetailsTest : public ::testing::Test {
protected:
    MemoLineDetailsTest() {
        // Shown at a fixed size so the cursor rectangles and the viewport mapping give real
        // positions.
        memo.resize(360, 240);
        memo.show();
    }
    // Middle of the cursor rectangle at the start of block line, one point known to lie on that
    // line.
    QPoint middleOfLine(int line) const {
        return memo.cursorRect(QTextCursor(memo.document()->findBlockByNumber(line))).center();
    }
    // Sends the memo's viewport the help event a resting pointer would cause and returns the
    // tooltip it shows, or an empty string.
    QString tooltipAt(QPoint pos) {
        // Hiding first keeps a tooltip from an earlier call from being read as this call's result.
        QToolTip::hideText();
        QHelpEvent rest(QEvent::ToolTip, pos, memo.viewport()->mapToGlobal(pos));
        QApplication::sendEvent(memo.viewport(), &rest);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    QPlainTextEdit memo;
    // Parented to the memo, so the memo deletes it and the fixture holds only a pointer.
    kq3::MemoLineDetails* details = new kq3::MemoLineDetails(&memo);
};

TEST_F(MemoLineDetailsTest, DetailsStayWithTheirLineAndLeaveItsTextAlone) {
    memo.appendPlainText(u"plain"_s);
    details->appendLine(u"上传认证铅封成功"_s, u"record one"_s);
    // A null details string still adds a line, keeping the following lines' indexes in step.
    details->appendLine(u"no details"_s, QString());
    memo.appendPlainText(u"appended later"_s);
    details->appendLine(u"second"_s, u"record two"_s);

    EXPECT_EQ(memo.toPlainText(), u"plain\n上传认证铅封成功\nno details\nappended later\nsecond"_s);
    const QStringList expected{QString(), u"record one"_s, QString(), QString(), u"record two"_s};
    for (int line = 0; line < expected.size(); ++line) {
        EXPECT_EQ(details->detailsOfLine(line), expected[line]) << line;
        EXPECT_EQ(details->detailsAt(middleOfLine(line)), expected[line]) << line;
    }
    EXPECT_EQ(details->detailsOfLine(5), QString());
    EXPECT_EQ(details->parent(), &memo);
}

TEST_F(MemoLineDetailsTest, OnlyThePointerOnTheLineShowsItsDetails) {
    details->appendLine(u"with details"_s, u"the record"_s);
    EXPECT_EQ(tooltipAt(middleOfLine(0)), u"the record"_s);
    // Below the last line the nearest text position still lies on it.
    const QPoint below = middleOfLine(0) + QPoint(0, 5 * memo.fontMetrics().height());
    EXPECT_EQ(details->detailsAt(below), QString());
}

TEST_F(MemoLineDetailsTest, ALineWithoutDetailsLeavesTheMemosOwnHint) {
    memo.setToolTip(u"the memo's hint"_s);
    details->appendLine(u"bare"_s, QString());
    // The bare line has no details, so the memo's own tooltip shows in their place.
    EXPECT_EQ(tooltipAt(middleOfLine(0)), u"the memo's hint"_s);
    QToolTip::hideText();
}

} // namespace
