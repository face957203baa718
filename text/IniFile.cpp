/*
 * Parses INI bytes in a single pass into sections keyed by case-folded name. fromBytes removes a
 * leading byte-order mark and picks the decoder once from it. It splits lines on '\n' and trims
 * each line, which also strips a trailing '\r'. A pointer to the current section receives the keys
 * that follow a header. Lookups case-fold the requested names before searching the hashes.
 * fromFile reads through readOutsideFile with a size cap and passes on its problem text when
 * reading fails.
 */
#include "text/IniFile.h"

#include "text/Gbk.h"
#include "text/OutsideFile.h"

namespace kq3 {
namespace {

// The byte form of the blank rule: every byte up to and including the space, so '\r', tab and NUL
// are trimmed.
bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

QByteArrayView trimmed(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && isBlank(text.back())) {
        text.chop(1);
    }
    return text;
}

// Only a matching pair is removed: "a' is kept as it is, and "" becomes empty.
QByteArrayView withoutEnclosingQuotes(QByteArrayView text) {
    if (text.size() >= 2 && text.front() == text.back() &&
        (text.front() == '"' || text.front() == '\'')) {
        return text.sliced(1, text.size() - 2);
    }
    return text;
}

constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// The longest prefix of at most `maxBytes` bytes that does not end inside a
// multi-byte character.
QByteArrayView utf8Prefix(QByteArrayView bytes, qsizetype maxBytes) {
    if (bytes.size() <= maxBytes) {
        return bytes;
    }
    qsizetype end = maxBytes;
    // Continuation bytes are 10xxxxxx: a cut before one splits a character.
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) {
        --end;
    }
    return bytes.first(end);
}

// Up to the first NUL byte: what follows it is no part of the text.
QByteArrayView beforeNul(QByteArrayView text) {
    const qsizetype nul = text.indexOf('\0');
    return nul < 0 ? text : text.first(nul);
}

} // namespace

IniFile IniFile::fromBytes(QByteArrayView text) {
    IniFile file;
    if (text.startsWith(kUtf8ByteOrderMark)) {
        file.encoding_ = Encoding::Utf8;
        text = text.sliced(3);
    }
    const bool utf8 = file.encoding_ == Encoding::Utf8;
    // The encoding is fixed for the whole file, so the lambda captures it once.
    const auto decode = [utf8](QByteArrayView bytes) {
        return utf8 ? QString::fromUtf8(bytes) : fromGbk(bytes);
    };
    const auto nameKey = [&decode](QByteArrayView name) { return decode(name).toCaseFolded(); };
    // Stays null until the first section header, so key lines before it are skipped.
    Section* current = nullptr;
    while (!text.isEmpty()) {
        const qsizetype newline = text.indexOf('\n');
        const QByteArrayView rawLine = newline < 0 ? text : text.first(newline);
        text = newline < 0 ? QByteArrayView() : text.sliced(newline + 1);

        const QByteArrayView line = trimmed(rawLine);
        if (line.isEmpty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            const qsizetype close = line.indexOf(']');
            // With no ']', the rest of the line after '[' is taken as the name.
            const QByteArrayView name = close < 0 ? line.sliced(1) : line.sliced(1, close - 1);
            // operator[] creates the section or returns the existing one, so a second header of
            // the same name adds to the first.
            current = &file.sections_[nameKey(trimmed(name))];
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (current == nullptr || equals < 0) {
            continue;
        }
        const QByteArrayView key = trimmed(line.first(equals));
        if (key.isEmpty()) {
            continue;
        }
        const QString folded = nameKey(key);
        // A later duplicate of a key is ignored, so the first occurrence keeps its value and its
        // single place in keys.
        if (current->values.contains(folded)) {
            continue;
        }
        // The NUL cut comes first, then trimming, then quote removal. So "a"<NUL>x gives "a" with
        // its quote still on, because the closing quote is cut away.
        const QByteArrayView value =
            withoutEnclosingQuotes(trimmed(beforeNul(line.sliced(equals + 1))));
        current->keys.append(decode(key));
        // The byte limit applies after the quotes are removed, cutting at a character boundary in
        // the file's own encoding.
        current->values.insert(folded, decode(utf8 ? utf8Prefix(value, kMaxValueBytes)
                                                   : gbkPrefix(value, kMaxValueBytes)));
    }
    return file;
}

IniFileRead IniFile::fromFile(const QString& path) {
    const OutsideFile read = readOutsideFile(path, kMaxFileBytes);
    if (!read.bytes) {
        return {std::nullopt, read.problem};
    }
    return {fromBytes(*read.bytes), {}};
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
    const auto it = sections_.constFind(name.toCaseFolded());
    // Points into the hash; the pointer stays usable while this const IniFile is left unchanged.
    return it == sections_.cend() ? nullptr : &*it;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const Section* found = findSection(section);
    if (found == nullptr) {
        return std::nullopt;
    }
    const auto it = found->values.constFind(key.toCaseFolded());
    if (it == found->values.cend()) {
        return std::nullopt;
    }
    return *it;
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const {
    return value(section, key).value_or(fallback);
}

QStringList IniFile::keys(const QString& section) const {
    const Section* found = findSection(section);
    return found == nullptr ? QStringList() : found->keys;
}

} // namespace kq3
