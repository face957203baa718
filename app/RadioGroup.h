// A radio group: a group box whose items are radio buttons of which exactly
// one (or none) is selected. Its items are texts, not named controls, so the
// language file addresses them as "<name>.Caption<i>", and reads and renames
// them through the "items" property.
#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

class RadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE renameItems)

public:
    explicit RadioGroup(QWidget* parent = nullptr);

    // Replaces the items; none is selected afterwards.
    void setItems(const QStringList& items);
    QStringList items() const;
    int count() const;
    QString itemText(int index) const;
    void setItemText(int index, const QString& text);
    // Renames the items in order, keeping the selection; texts beyond the
    // last item are ignored, items beyond the last text keep theirs.
    void renameItems(const QStringList& texts);

    // -1 when no item is selected.
    int itemIndex() const;
    void setItemIndex(int index);

    // Items are laid out in this many columns, filled row by row.
    void setColumns(int columns);
    QRadioButton* button(int index) const;

signals:
    // The user clicked item `index`.
    void clicked(int index);

private:
    void layOut();

    QButtonGroup* buttons_;
    QGridLayout* grid_;
    int columns_ = 1;
};
