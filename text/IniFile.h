// Reader of INI text files in GBK, as the language and settings files use them.
//
//  - a file that begins with the UTF-8 byte-order mark is UTF-8 (what many
//    editors write); every other file is GBK;
//  - "[name]" opens a section; "key=value" gives a key's value; lines before the
//    first section, lines without "=" and lines starting with ";" are ignored;
//  - section and key names compare without regard to letter case;
//  - the value is the text after the first "=", with leading and trailing blanks
//    removed and one pair of enclosing single or double quotes removed; at most
//    kMaxValueBytes bytes of it are kept (never half a character); a NUL byte
//    ends the value, as it would end a C string;
//  - of two equal keys in one section the first counts; a section named twice
//    continues the first one.
#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kq3 {

struct IniFileRead;

class IniFile {
public:
    static constexpr qsizetype kMaxValueBytes = 2047;
    // A larger file is refused: no language or settings file comes near it.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

    enum class Encoding { Gbk, Utf8 };

    IniFile() = default; // a file without entries: every read gives its default

    static IniFile fromBytes(QByteArrayView bytes);
    // Missing, not a regular file, larger than kMaxFileBytes or unreadable: no file.
    static IniFileRead fromFile(const QString& path);

    Encoding encoding() const { return encoding_; }

    // nullopt for a missing section or key; empty text for a key with an empty value.
    std::optional<QString> value(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& fallback) const;
    // The section's keys as spelled at their first occurrence, in file order.
    QStringList keys(const QString& section) const;

private:
    struct Section {
        QStringList keys;               // file order
        QHash<QString, QString> values; // case-folded key -> value
    };

    const Section* findSection(const QString& name) const;

    QHash<QString, Section> sections_; // case-folded name -> section
    Encoding encoding_ = Encoding::Gbk;
};

// The entries of a file, or why there are none.
struct IniFileRead {
    std::optional<IniFile> file;
    QString problem; // for the user, without the path: "is missing", ...
};

} // namespace kq3
