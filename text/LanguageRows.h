// The language file as every program reads it, and a table of rows replaced
// from it: shared by the window's loader and kq3-cli's report, which has no
// window.
#pragma once

#include "text/IniFile.h"

#include <QString>

#include <span>

namespace kq3 {

// The language file at `path`; a missing or unreadable one, or one in GBK
// where no GBK codec is there, reads as a file without entries, so every
// default stays (a GBK file read without a codec would blank every text).
IniFile readLanguageFile(const QString& path);

// Row i from key "i" of `section`, where the file has it.
void replaceRows(const IniFile& file, const QString& section, std::span<QString> rows);

} // namespace kq3
