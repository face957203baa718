// The reason a library call failed, as the error-text table words it.
#pragma once

#include "text/TextTables.h"

#include <QString>

#include <cstdint>

namespace kq3 {

// The error-text table's text for the result code `code` in the tables' present
// language; a code the table has no row for reads as its number.
QString resultReason(const TextTables& tables, std::int32_t code);

} // namespace kq3
