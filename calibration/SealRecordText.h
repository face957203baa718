// A lead-seal record in words, as the tooltip of the line that fetched it.
#pragma once

#include "wegrix/include/wegrix.h"

#include <QString>

namespace kq3 {

// "认证铅封：计量参数已变更 3 次，最后一次变更于 2025-06-30"; a record with no
// change yet names the date it was recorded on instead.
QString describeSealRecord(const WgSealRecord& record);

} // namespace kq3
