#include "download/DownloadProgress.h"

using namespace Qt::StringLiterals;

namespace kq3 {

namespace {

bool blankOrControl(QChar c) {
    return c.isSpace() || c.category() == QChar::Other_Control;
}

} // namespace

bool hasVisibleText(const QString& text) {
    for (const QChar c : text) {
        if (!blankOrControl(c))
            return true;
    }
    return false;
}

QString downloadStateLine(std::int32_t current, std::int32_t total, std::int32_t state) {
    switch (state) {
    case kDownloadFailed:
        return u"fail"_s;
    case kDownloadComplete:
        return u"complete"_s;
    case kDownloadRunning:
        return QString::asprintf("%d/%d", current, total);
    default:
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
