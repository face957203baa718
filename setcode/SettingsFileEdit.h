// Sets one key of an INI settings file in place, keeping every other byte:
// comments, other sections, line endings, the encoding of other lines. Names
// are found as the tool's INI reader finds them (letter case ignored, blanks
// around names trimmed, ";" lines skipped, the first of two equal keys counts,
// a section named twice continues the first one).
#pragma once

#include <string>
#include <string_view>

namespace kq3 {

std::string withSettingsValue(std::string_view fileText, std::string_view section,
                              std::string_view key, std::string_view value);

} // namespace kq3
