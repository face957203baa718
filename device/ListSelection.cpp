/*
 * Gives the list's current index, except for an editable list, where the typed text must name an
 * item exactly, case included, or the result is findText's -1.
 */
#include "device/ListSelection.h"

#include <QComboBox>

namespace kq3 {

int selectedItemIndex(const QComboBox* list) {
    const int current = list->currentIndex();
    if (!list->isEditable())
        return current;
    const QString typed = list->currentText();
    if (current >= 0 && list->itemText(current) == typed)
        return current;
    return list->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

} // namespace kq3
