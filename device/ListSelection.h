// The item an editable list stands on: typed text that names no item selects
// nothing, so its index is -1 even when an item was picked before.
#pragma once

class QComboBox;

namespace kq3 {

int selectedItemIndex(const QComboBox* list);

} // namespace kq3
