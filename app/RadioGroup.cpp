/*
 * A group box whose radio buttons sit in an exclusive QButtonGroup and on a grid. setItems
 * rebuilds the buttons with ids 0..n-1, so button, itemText and itemIndex all use the same index.
 * layOut places the buttons again whenever the items or the column count change. Clicks are
 * forwarded as clicked(int) with that id.
 */
#include "app/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

RadioGroup::RadioGroup(QWidget* parent)
    : QGroupBox(parent), buttons_(new QButtonGroup(this)), grid_(new QGridLayout(this)) {
    buttons_->setExclusive(true);
    // idClicked carries the button's id, which setItems makes equal to its position.
    connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
}

void RadioGroup::setItems(const QStringList& items) {
    for (QAbstractButton* old : buttons_->buttons()) {
        buttons_->removeButton(old);
        // Deleting the button also takes it out of the grid.
        delete old;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new QRadioButton(items[i], this);
        // This id is the index the rest of the class uses; a new button starts unchecked.
        buttons_->addButton(item, i);
    }
    layOut();
}

QStringList RadioGroup::items() const {
    QStringList texts;
    for (int i = 0; i < count(); ++i) {
        texts.append(itemText(i));
    }
    return texts;
}

int RadioGroup::count() const {
    return static_cast<int>(buttons_->buttons().size());
}

QRadioButton* RadioGroup::button(int index) const {
    return qobject_cast<QRadioButton*>(buttons_->button(index));
}

QString RadioGroup::itemText(int index) const {
    const QRadioButton* item = button(index);
    return item == nullptr ? QString() : item->text();
}

void RadioGroup::setItemText(int index, const QString& text) {
    if (QRadioButton* item = button(index)) {
        item->setText(text);
    }
}

void RadioGroup::renameItems(const QStringList& texts) {
    for (int i = 0; i < count() && i < texts.size(); ++i) {
        setItemText(i, texts[i]);
    }
}

int RadioGroup::itemIndex() const {
    return buttons_->checkedId();
}

// An index with a button checks it, which unchecks the others. Any other index, such as -1 or one
// past the end, clears the selection instead.
void RadioGroup::setItemIndex(int index) {
    if (QRadioButton* item = button(index)) {
        item->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its last checked button.
    buttons_->setExclusive(false);
    for (QAbstractButton* item : buttons_->buttons()) {
        item->setChecked(false);
    }
    // Exclusivity comes back after the loop, so user clicks again keep a single selection.
    buttons_->setExclusive(true);
}

void RadioGroup::setColumns(int columns) {
    // Fewer than one column is raised to one, which keeps the division in layOut from dividing by
    // zero.
    columns_ = qMax(1, columns);
    layOut();
}

void RadioGroup::layOut() {
    for (int i = 0; i < count(); ++i) {
        grid_->removeWidget(button(i));
        // Example: with 2 columns, item 3 goes to row 1, column 1. removeWidget first leaves each
        // button in one cell after a relayout.
        grid_->addWidget(button(i), i / columns_, i % columns_);
    }
}

#include "moc_RadioGroup.cpp"
