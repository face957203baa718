/*
 * Turns one download progress report into memo lines without a window: the library's text when it
 * has a non-blank character, then the state's line.
 */
#include "download/DownloadProgress.h"

#include "text/Blanks.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kq3 {

bool hasVisibleText(const QString& text) {
    return std::ranges::any_of(text, [](QChar c) { return !isBlank(c); });
}

QString downloadStateLine(std::int32_t current, std::int32_t total, std::int32_t state) {
    switch (state) {
    case kDownloadFailed:
        return u"fail"_s;
    case kDownloadComplete:
        return u"complete"_s;
    case kDownloadRunning:
        // For example, current 3 and total 10 give "3/10".
        return QString::asprintf("%d/%d", current, total);
    default:
        // Unknown states give an empty string, which downloadProgressLines leaves out.
        return {};
    }
}

QStringList downloadProgressLines(std::int32_t current, std::int32_t total, std::int32_t state,
                                  const QString& progressText) {
    QStringList lines;
    if (hasVisibleText(progressText))
        lines.append(progressText);
    const QString stateLine = downloadStateLine(current, total, state);
    if (!stateLine.isEmpty())
        lines.append(stateLine);
    return lines;
}

} // namespace kq3
