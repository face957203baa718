// What one progress report of a download shows: the bar's range and position
// and the lines it adds to the download memo, computed without a window.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kq3 {

// The library's download states; other values add no state line.
inline constexpr std::int32_t kDownloadFailed = 0;
inline constexpr std::int32_t kDownloadComplete = 1;
inline constexpr std::int32_t kDownloadRunning = 2;

// Whether the text, stripped of blanks (the space and everything below it)
// at both ends, still has something to show.
bool hasVisibleText(const QString& text);

// The state's line: "fail", "complete", "current/total", or none.
QString downloadStateLine(std::int32_t current, std::int32_t total, std::int32_t state);

// The lines one report adds, in order: the library's text as it came (if it
// shows anything), then the state line (if any).
QStringList downloadProgressLines(std::int32_t current, std::int32_t total, std::int32_t state,
                                  const QString& progressText);

} // namespace kq3
