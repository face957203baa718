#include "text/IniFile.h"

#include "text/Gbk.h"

#include <QFile>

namespace kq3 {
namespace {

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

QByteArrayView withoutEnclosingQuotes(QByteArrayView text) {
    if (text.size() >= 2 && text.front() == text.back() &&
        (text.front() == '"' || text.front() == '\'')) {
        return text.sliced(1, text.size() - 2);
    }
    return text;
}

QString nameKey(QByteArrayView gbkName) {
    return fromGbk(gbkName).toCaseFolded();
}

} // namespace

IniFile IniFile::fromBytes(QByteArrayView gbkText) {
    IniFile file;
    Section* current = nullptr;
    while (!gbkText.isEmpty()) {
        const qsizetype newline = gbkText.indexOf('\n');
        const QByteArrayView rawLine = newline < 0 ? gbkText : gbkText.first(newline);
        gbkText = newline < 0 ? QByteArrayView() : gbkText.sliced(newline + 1);

        const QByteArrayView line = trimmed(rawLine);
        if (line.isEmpty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            const qsizetype close = line.indexOf(']');
            const QByteArrayView name = close < 0 ? line.sliced(1) : line.sliced(1, close - 1);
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
        if (current->values.contains(folded)) {
            continue;
        }
        const QByteArrayView value = withoutEnclosingQuotes(trimmed(line.sliced(equals + 1)));
        current->keys.append(fromGbk(key));
        current->values.insert(folded, fromGbk(gbkPrefix(value, kMaxValueBytes)));
    }
    return file;
}

std::optional<IniFile> IniFile::fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return fromBytes(file.readAll());
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
    const auto it = sections_.constFind(name.toCaseFolded());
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
