// Details attached to single lines of a log memo and shown as that line's
// tooltip while the pointer rests on it. The line keeps exactly the text it
// was written with; the details travel beside it (a seal record, a failure's
// reason), so the memo reads the same with or without them.
//
//   auto* details = new kq3::MemoLineDetails(ui->mmo1); // owned by the memo
//   details->appendLine(u"上传认证铅封成功"_s, u"已变更 3 次, 最后一次变更于 2025-06-30"_s);
#pragma once

#include <QObject>
#include <QString>

class QPlainTextEdit;
class QPoint;
class QWidget;

namespace kq3 {

class MemoLineDetails : public QObject {
    Q_OBJECT

public:
    // Watches `memo`'s tooltips from now on; the memo owns this object.
    explicit MemoLineDetails(QPlainTextEdit* memo);

    // Appends `line` at the end of the memo with `details` attached; empty
    // details attach nothing.
    void appendLine(const QString& line, const QString& details);

    // The details of line `lineNumber` (0 = the first), empty when it has none.
    QString detailsOfLine(int lineNumber) const;
    // The details of the line under `viewportPos` (a point of the memo's
    // viewport), empty when no line with details is there.
    QString detailsAt(const QPoint& viewportPos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* memo_;
    // Kept apart from the memo: while the memo is being destroyed its viewport
    // still sends events here, and the memo may no longer be asked for it.
    QWidget* viewport_;
};

} // namespace kq3
