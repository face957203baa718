/*
 * Reads the three access-code hashes from the [AccessCodes] section of a settings file and matches
 * typed text against them. fromSettings does the reading. read only opens the file and falls back
 * to an empty set. A slot of hashes_ is filled only when its key exists and its value passes
 * isReadableAccessCodeHash. match tries the codes in kAccessCodes order and returns the first
 * whose hash accepts the text, while problem names the empty slots for a user warning.
 */
#include "app/AccessCodeCheck.h"

#include "rules/AccessCodeHash.h"
#include "text/Blanks.h"
#include "text/IniFile.h"

#include <QDir>
#include <QStringList>

namespace kq3 {

namespace {

// The row of a code in hashes_ is the enum's value: Full 0, Factory 1, Download 2, the same order
// as kAccessCodes.
std::size_t rowOf(AccessCode code) {
    return static_cast<std::size_t>(code);
}

} // namespace

std::string_view accessCodeKey(AccessCode code) {
    switch (code) {
    case AccessCode::Full:
        return "Full";
    case AccessCode::Factory:
        return "Factory";
    case AccessCode::Download:
        return "Download";
    }
    // Reached only for a value outside the three enumerators, which gets an empty key.
    return {};
}

AccessCodeHashes AccessCodeHashes::read(const QString& path) {
    const IniFileRead read = IniFile::fromFile(path);
    // An absent or unparsable file yields an object with all three slots empty, so no code is
    // usable.
    return read.file ? fromSettings(*read.file) : AccessCodeHashes{};
}

AccessCodeHashes AccessCodeHashes::fromSettings(const IniFile& settings) {
    AccessCodeHashes hashes;
    for (const AccessCode code : kAccessCodes) {
        const std::string_view key = accessCodeKey(code);
        const std::optional<QString> value =
            settings.value(QLatin1String(kAccessCodesSection),
                           QLatin1String(key.data(), static_cast<qsizetype>(key.size())));
        // A missing key leaves the slot empty, and so does a value the readability check below
        // rejects.
        if (!value)
            continue;
        std::string hash = value->toStdString();
        if (isReadableAccessCodeHash(hash))
            hashes.hashes_[rowOf(code)] = std::move(hash);
    }
    return hashes;
}

std::optional<AccessCode> AccessCodeHashes::match(const QString& typed) const {
    if (trimBlanks(typed).isEmpty())
        return std::nullopt;
    const std::string code = upperCaseLetters(typed.toStdString());
    // If the text matched more than one stored hash, the earlier code wins: Full before Factory
    // before Download.
    for (const AccessCode candidate : kAccessCodes) {
        const std::optional<std::string>& hash = hashes_[rowOf(candidate)];
        if (hash && accessCodeMatches(*hash, code))
            return candidate;
    }
    return std::nullopt;
}

bool AccessCodeHashes::usable(AccessCode code) const {
    return hashes_[rowOf(code)].has_value();
}

QString AccessCodeHashes::problem(const QString& path) const {
    QStringList keys;
    for (const AccessCode code : kAccessCodes) {
        if (!usable(code)) {
            const std::string_view key = accessCodeKey(code);
            keys.append(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())));
        }
    }
    // An empty result means every code is usable; callers skip empty problems.
    if (keys.isEmpty())
        return {};
    // Example: with Factory and Download unusable this reads "access codes Factory, Download … so
    // they reveal nothing"; with one unusable it uses "code" and "it reveals".
    return QStringLiteral("The settings file \"%1\" gives no readable hash for the access "
                          "code%2 %3 in its section [%4], so %5 nothing.\n"
                          "kq3-set-code beside the tool sets a code.")
        .arg(QDir::toNativeSeparators(path), keys.size() > 1 ? QStringLiteral("s") : QString(),
             keys.join(QStringLiteral(", ")), QLatin1String(kAccessCodesSection),
             keys.size() > 1 ? QStringLiteral("they reveal") : QStringLiteral("it reveals"));
}

} // namespace kq3
