#include "app/MemoLineDetails.h"

#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBlockUserData>
#include <QToolTip>

namespace kq3 {

namespace {

// The details ride on the memo's own text block, so they stay with their line
// whatever is appended after it.
class LineDetails : public QTextBlockUserData {
public:
    explicit LineDetails(QString text) : text(std::move(text)) {}
    const QString text;
};

QString detailsOf(const QTextBlock& block) {
    const auto* details = block.isValid() ? dynamic_cast<LineDetails*>(block.userData()) : nullptr;
    return details ? details->text : QString();
}

} // namespace

MemoLineDetails::MemoLineDetails(QPlainTextEdit* memo)
    : QObject(memo), memo_(memo), viewport_(memo->viewport()) {
    setObjectName(memo->objectName() + QStringLiteral("_lineDetails"));
    viewport_->installEventFilter(this);
}

void MemoLineDetails::appendLine(const QString& line, const QString& details) {
    memo_->appendPlainText(line);
    if (!details.isEmpty())
        memo_->document()->lastBlock().setUserData(new LineDetails(details));
}

QString MemoLineDetails::detailsOfLine(int lineNumber) const {
    return detailsOf(memo_->document()->findBlockByNumber(lineNumber));
}

QString MemoLineDetails::detailsAt(const QPoint& viewportPos) const {
    const QTextBlock block = memo_->cursorForPosition(viewportPos).block();
    // The nearest position may lie on another line than the pointer (below the
    // last line, say): only a pointer within the line's own height counts.
    QTextCursor first(block);
    QTextCursor last(block);
    last.movePosition(QTextCursor::EndOfBlock);
    const QRect lineArea = memo_->cursorRect(first).united(memo_->cursorRect(last));
    if (viewportPos.y() < lineArea.top() || viewportPos.y() > lineArea.bottom())
        return {};
    return detailsOf(block);
}

bool MemoLineDetails::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || watched != viewport_)
        return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString details = detailsAt(help->pos());
    // A line without details leaves the memo's own hint, if any, to show.
    if (details.isEmpty())
        return QObject::eventFilter(watched, event);
    QToolTip::showText(help->globalPos(), details, viewport_);
    return true;
}

} // namespace kq3

#include "moc_MemoLineDetails.cpp"
