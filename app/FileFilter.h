// File-type filters are written as "description|patterns|description|patterns",
// patterns separated by ";" (e.g. "programme file(*.hex;*.bin)|*.hex;*.bin").
#pragma once

#include <QString>

namespace kq3 {

// The same filter as Qt's file dialogs take it: "description (p1 p2);;...".
QString toQtFileFilter(const QString& filter);

} // namespace kq3
