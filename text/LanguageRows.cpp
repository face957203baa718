/*
 * Reads a language file through IniFile and replaces table rows from it by row number.
 * readLanguageFile returns an empty file instead of failing, so callers need no error path.
 */
#include "text/LanguageRows.h"

#include "text/Gbk.h"

#include <utility>

namespace kq3 {

IniFile readLanguageFile(const QString& path) {
    IniFileRead read = IniFile::fromFile(path);
    // A UTF-8 file is always taken, but a GBK one only when the GBK codec exists.
    if (read.file && (read.file->encoding() == IniFile::Encoding::Utf8 || gbkCodecAvailable())) {
        return std::move(read.file).value();
    }
    return IniFile();
}

void replaceRows(const IniFile& file, const QString& section, std::span<QString> rows) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
        rows[row] = file.value(section, QString::number(row), rows[row]);
    }
}

} // namespace kq3
