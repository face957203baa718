// pb1, the download's progress bar. A report of 0 units of 0 gives it an empty
// range; Qt draws a bar whose range is empty as its animated busy indicator,
// which would tell the technician that something still runs. Here an empty
// range shows an empty bar that stands still.
#pragma once

#include <cstdint>

class QProgressBar;

namespace kq3 {

// Sets the bar's maximum to `total`, then its position to `current`.
void showDownloadProgress(QProgressBar& bar, std::int32_t current, std::int32_t total);

} // namespace kq3
