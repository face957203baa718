/*
 * Rewrites INI text so that one key of one section holds a new value. A first pass over the split
 * lines finds either the key's line or the end of the section's first block. A second pass copies
 * every line, replacing the key line or inserting the entry after that end. When the section is
 * absent, it is appended with the entry. A leading UTF-8 byte-order mark is set aside during the
 * search and written back first.
 */
#include "setcode/SettingsFileEdit.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace kq3 {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool isBlank(char c) {
    // Every control byte and the space count as blank; bytes of 0x80 and above do not, so
    // multibyte text is never trimmed.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool sameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        // Only ASCII letters are folded, so non-ASCII bytes must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

struct Line {
    // A CR LF line keeps its '\r' here; only the '\n' goes into ending.
    std::string_view text;   // without its line feed (and without a leading byte-order mark)
    std::string_view ending; // "\n", or empty for a last line without one
};

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        if (newline == std::string_view::npos) {
            lines.push_back({text, {}});
            break;
        }
        lines.push_back({text.substr(0, newline), text.substr(newline, 1)});
        text.remove_prefix(newline + 1);
    }
    return lines;
}

} // namespace

std::string withSettingsValue(std::string_view fileText, std::string_view section,
                              std::string_view key, std::string_view value) {
    const bool bom = fileText.starts_with(kUtf8Bom);
    if (bom)
        fileText.remove_prefix(kUtf8Bom.size());
    const std::vector<Line> lines = splitLines(fileText);
    // The line ending for new lines is judged from the first line alone; empty text gives LF.
    const bool crlf = !lines.empty() && lines.front().text.ends_with('\r');
    const std::string newline = crlf ? "\r\n" : "\n";

    std::optional<std::size_t> keyLine;    // the line of the key that counts
    std::optional<std::size_t> sectionEnd; // after the last entry of the section's first block
    bool inSection = false;
    bool firstBlockDone = false;
    // The scan stops once keyLine is set, so the first of two equal keys is the one replaced.
    for (std::size_t i = 0; i < lines.size() && !keyLine; ++i) {
        const std::string_view line = trimmed(lines[i].text);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            if (inSection)
                firstBlockDone = true;
            const std::size_t close = line.find(']');
            // For "[AccessCodes]", close is 12 and the name is substr(1, 11); with no ']' the name
            // runs to the end of the line.
            const std::string_view name = line.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1);
            inSection = sameName(trimmed(name), section);
            // sectionEnd starts right after the header, so an entry added to a section with only
            // comments lands directly below the header.
            if (inSection && !sectionEnd)
                sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        // Once another header has closed the first block, later blocks of the same name are still
        // searched for the key but no longer move sectionEnd.
        if (!firstBlockDone)
            sectionEnd = i + 1;
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos && sameName(trimmed(line.substr(0, equals)), key))
            keyLine = i;
    }

    const std::string entry = std::string(key) + "=" + std::string(value);
    std::string result = bom ? std::string(kUtf8Bom) : std::string();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (keyLine == i) {
            // The replaced line keeps its own '\r', whatever the first line used.
            result += entry + (lines[i].text.ends_with('\r') ? "\r" : "");
            result += lines[i].ending;
            continue;
        }
        result += lines[i].text;
        if (!keyLine && sectionEnd == i + 1) {
            // A last line without a line feed gets one before the inserted entry.
            result += lines[i].ending.empty() ? newline : std::string(lines[i].ending);
            result += entry + newline;
            continue;
        }
        result += lines[i].ending;
    }
    if (!keyLine && !sectionEnd) {
        if (!result.empty() && !result.ends_with('\n'))
            result += newline;
        // A blank line separates the new section from any existing text.
        if (!lines.empty())
            result += newline;
        result += "[" + std::string(section) + "]" + newline + entry + newline;
    }
    return result;
}

} // namespace kq3
