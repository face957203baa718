// A cell of the status bar: a label of fixed width whose text may be longer
// than the cell. A text that does not fit ends in "…", and resting the
// pointer on the cell shows the whole text; text() always holds all of it.
#pragma once

#include <QLabel>

class StatusCell : public QLabel {
    Q_OBJECT

public:
    explicit StatusCell(QWidget* parent = nullptr);

    // Whether the text is wider than the room inside the cell's frame.
    bool isCut() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
