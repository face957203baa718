// The three access codes and how a typed text is matched against them. The
// codes live in KQ3.ini beside the executable, each only as a salted hash:
//
//   [AccessCodes]
//   Full=$argon2id$...      ; reveals every page and the learning buttons
//   Factory=$argon2id$...   ; reveals the factory configuration and download pages
//   Download=$argon2id$...  ; reveals the download page
//
// A code whose hash is missing or unreadable reveals nothing; there is no
// built-in code to fall back on.
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kq3 {

class IniFile;

enum class AccessCode { Full, Factory, Download };

inline constexpr std::array<AccessCode, 3> kAccessCodes{AccessCode::Full, AccessCode::Factory,
                                                        AccessCode::Download};
inline constexpr char kAccessCodesSection[] = "AccessCodes";

// The key of the code in the section [AccessCodes]: "Full", "Factory", "Download".
std::string_view accessCodeKey(AccessCode code);

class AccessCodeHashes {
public:
    // The hashes of the settings file at `path`; a missing file gives none.
    static AccessCodeHashes read(const QString& path);
    static AccessCodeHashes fromSettings(const IniFile& settings);

    // The code the typed text opens. A text that is empty once its blanks are
    // trimmed opens nothing; otherwise its letters a-z are upper-cased and the
    // whole untrimmed text must match, so a blank around a code makes it wrong.
    std::optional<AccessCode> match(const QString& typed) const;

    bool usable(AccessCode code) const;
    // Which codes reveal nothing, for the user; empty when all three are usable.
    QString problem(const QString& path) const;

private:
    std::array<std::optional<std::string>, kAccessCodes.size()> hashes_{};
};

} // namespace kq3
