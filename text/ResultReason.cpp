/*
 * Returns the text of the first error-text row whose code matches; a code with no row, say 7,
 * reads "7".
 */
#include "text/ResultReason.h"

#include <algorithm>

namespace kq3 {

QString resultReason(const TextTables& tables, std::int32_t code) {
    const auto& rows = tables.errorTexts();
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [code](const CodedText& r) { return r.code == code; });
    return row != rows.end() ? row->text : QString::number(code);
}

} // namespace kq3
