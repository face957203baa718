// Blanks as the tool's texts count them: the space and every control
// character (everything at or below U+0020).
#pragma once

#include <QString>

namespace kq3 {

inline bool isBlank(QChar c) {
    return c.unicode() <= u' ';
}

// The text without blanks at either end.
QString trimBlanks(const QString& text);

} // namespace kq3
