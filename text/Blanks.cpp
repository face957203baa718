/*
 * Removes blanks from both ends of a text, counting as blank every character at or below U+0020 as
 * isBlank does; an empty or all-blank text gives empty text.
 */
#include "text/Blanks.h"

namespace kq3 {

QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace kq3
