// The access codes without a window: hashing, matching a typed text against
// the shipped hashes, what a missing or unreadable hash does, and how
// kq3-set-code edits a settings file.
#include "app/AccessCodeCheck.h"
#include "rules/AccessCodeHash.h"
#include "setcode/SettingsFileEdit.h"
#include "text/IniFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace Qt::StringLiterals;
using kq3::AccessCode;
using kq3::AccessCodeHashes;

namespace {

// Reads the hashes from the file named by KQ3_SHIPPED_SETTINGS once, on first use, and shares them
// across the tests.
const AccessCodeHashes& shipped() {
    static const AccessCodeHashes hashes =
        AccessCodeHashes::read(QStringLiteral(KQ3_SHIPPED_SETTINGS));
    return hashes;
}

TEST(AccessCodeHash, AHashVerifiesOnlyItsOwnCodeAndIsSaltedAnew) {
    const std::optional<std::string> first = kq3::hashAccessCode("WIDE");
    const std::optional<std::string> second = kq3::hashAccessCode("WIDE");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->starts_with("$argon2id$v=19$m=19456,t=2,p=1$")) << *first;
    // Two hashes of the same code differ, so each carries its own salt, yet both verify that code.
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(kq3::accessCodeMatches(*first, "WIDE"));
    EXPECT_TRUE(kq3::accessCodeMatches(*second, "WIDE"));
    // A lower-case spelling, a trailing blank, a prefix and empty text all fail: matching compares
    // the exact text, and upper-casing is left to the caller.
    for (const char* wrong : {"wide", "WIDE ", "WID", ""})
        EXPECT_FALSE(kq3::accessCodeMatches(*first, wrong)) << wrong;
}

TEST(AccessCodeHash, UnreadableHashesVerifyNothing) {
    const std::string good = *kq3::hashAccessCode("WIDE");
    const std::string argon2i = "$argon2i$v=19$m=8192,t=2,p=1$c2FsdHNhbHRzYWx0$aGFzaA";
    // Empty text, a bare code, an argon2i hash, a hash without salt and digest fields, and fields
    // of undecodable characters are each unreadable, and an unreadable hash matches nothing.
    for (const std::string& bad :
         {std::string(), std::string("WIDE"), argon2i, std::string("$argon2id$v=19$m=8192,t=2,p=1"),
          std::string("$argon2id$v=19$m=8192,t=2,p=1$!!!!$!!!!")}) {
        EXPECT_FALSE(kq3::isReadableAccessCodeHash(bad)) << bad;
        EXPECT_FALSE(kq3::accessCodeMatches(bad, "WIDE")) << bad;
    }
    EXPECT_TRUE(kq3::isReadableAccessCodeHash(good));
}

TEST(AccessCodeHash, OnlyTheLettersAToZAreUpperCased) {
    EXPECT_EQ(kq3::upperCaseLetters("mode4826153"), "MODE4826153");
    // Letters outside a to z, punctuation and blanks pass through unchanged.
    EXPECT_EQ(kq3::upperCaseLetters("a-z ä ß\t"), "A-Z ä ß\t");
}

TEST(AccessCodeCheck, TheShippedHashesOpenTheThreeCodes) {
    struct Case {
        QString typed;
        std::optional<AccessCode> opens;
    } cases[] = {
        {u"MODE4826153"_s, AccessCode::Full},
        {u"mode4826153"_s, AccessCode::Full},
        {u"WIDE"_s, AccessCode::Factory},
        {u"wIdE"_s, AccessCode::Factory},
        {u"QXLDR7305"_s, AccessCode::Download},
        {u"QXLDR7305 "_s, std::nullopt},
        {u" WIDE"_s, std::nullopt},
        {u"WIDE\t"_s, std::nullopt},
        {u"WIDER"_s, std::nullopt},
        {u"ｗｉｄｅ"_s, std::nullopt},
        {QString(), std::nullopt},
        {u"   "_s, std::nullopt},
        {u"\t\n"_s, std::nullopt},
    };
    // Case is ignored, but nothing is trimmed: a blank before or after, a longer word, full-width
    // letters, empty text and blank-only text each open nothing.
    for (const Case& c : cases)
        EXPECT_EQ(shipped().match(c.typed), c.opens) << c.typed.toStdString();
    // An empty problem text means all three shipped hashes were readable.
    EXPECT_TRUE(shipped().problem(u"KQ3.ini"_s).isEmpty());
}

TEST(AccessCodeCheck, AMissingOrUnreadableHashRevealsNothingAndIsNamed) {
    const std::string factory = *kq3::hashAccessCode("WIDE");
    // Section and key names are matched in any letter case; the Full hash is unreadable and
    // Download has no entry at all.
    const QByteArray text =
        "[accesscodes]\nfull=$argon2id$garbage\nFactory=" + QByteArray::fromStdString(factory) +
        "\n";
    const AccessCodeHashes hashes = AccessCodeHashes::fromSettings(kq3::IniFile::fromBytes(text));
    EXPECT_FALSE(hashes.usable(AccessCode::Full));
    EXPECT_TRUE(hashes.usable(AccessCode::Factory));
    EXPECT_FALSE(hashes.usable(AccessCode::Download));
    // The one readable hash still matches its code typed in lower case.
    EXPECT_EQ(hashes.match(u"wide"_s), AccessCode::Factory);
    EXPECT_EQ(hashes.match(u"MODE4826153"_s), std::nullopt);
    const QString problem = hashes.problem(u"/opt/kq3/KQ3.ini"_s);
    EXPECT_TRUE(problem.contains(u"/opt/kq3/KQ3.ini"_s)) << problem.toStdString();
    // The problem text names the file and lists the unusable codes in the order Full, Download.
    EXPECT_TRUE(problem.contains(u"Full, Download"_s)) << problem.toStdString();

    // A file that cannot be read leaves all three codes unusable, and match opens nothing.
    const AccessCodeHashes none = AccessCodeHashes::read(u"/nonexistent/KQ3.ini"_s);
    EXPECT_TRUE(none.problem(u"KQ3.ini"_s).contains(u"Full, Factory, Download"_s));
    EXPECT_EQ(none.match(u"MODE4826153"_s), std::nullopt);
}

TEST(SettingsFileEdit, SetsTheKeyTheReaderFindsAndKeepsEverythingElse) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"empty file", "", "[AccessCodes]\nFull=H\n"},
        {"no such section", "[Device]\nPassword=1\n",
         "[Device]\nPassword=1\n\n[AccessCodes]\nFull=H\n"},
        {"last line without line feed", "[Device]\nPassword=1",
         "[Device]\nPassword=1\n\n[AccessCodes]\nFull=H\n"},
        {"replaces the key in any letter case", "; c\n[accesscodes]\n  full = old\nFactory=F\n",
         "; c\n[accesscodes]\nFull=H\nFactory=F\n"},
        {"the first of two equal keys counts", "[AccessCodes]\nFull=a\nFull=b\n",
         "[AccessCodes]\nFull=H\nFull=b\n"},
        {"a commented key is not the key", "[AccessCodes]\n;Full=a\n",
         "[AccessCodes]\nFull=H\n;Full=a\n"},
        {"adds to the section's first block",
         "[AccessCodes]\nFactory=F\n\n[Device]\nPassword=1\n[AccessCodes]\nDownload=D\n",
         "[AccessCodes]\nFactory=F\nFull=H\n\n[Device]\nPassword=1\n[AccessCodes]\nDownload=D\n"},
        {"a key in the section's second block counts",
         "[AccessCodes]\n[Device]\n[AccessCodes]\nFull=x\n",
         "[AccessCodes]\n[Device]\n[AccessCodes]\nFull=H\n"},
        {"keeps CR LF line ends", "[Device]\r\nPassword=1\r\n[AccessCodes]\r\nFull=x\r\n",
         "[Device]\r\nPassword=1\r\n[AccessCodes]\r\nFull=H\r\n"},
        {"CR LF for new lines", "[Device]\r\nPassword=1\r\n",
         "[Device]\r\nPassword=1\r\n\r\n[AccessCodes]\r\nFull=H\r\n"},
        {"keeps GBK comments", "; \xC3\xDC\xC2\xEB\n[AccessCodes]\n",
         "; \xC3\xDC\xC2\xEB\n[AccessCodes]\nFull=H\n"},
    };
    for (const Case& c : cases) {
        // Each case is checked twice: against the exact bytes expected, and by reading the result
        // back through the tool's INI reader to get H for the key.
        const std::string after = kq3::withSettingsValue(c.before, "AccessCodes", "Full", "H");
        EXPECT_EQ(after, c.after) << c.name;
        const kq3::IniFile read = kq3::IniFile::fromBytes(QByteArray::fromStdString(after));
        // In the commented-key case, the header sets sectionEnd and the ';' line is skipped, so
        // the entry goes right under the header and above the comment.
        EXPECT_EQ(read.value(u"AccessCodes"_s, u"Full"_s), u"H"_s) << c.name;
    }
    // A byte-order mark stays in front and does not hide the first section.
    EXPECT_EQ(
        kq3::withSettingsValue("\xEF\xBB\xBF[AccessCodes]\nFull=x\n", "AccessCodes", "Full", "H"),
        "\xEF\xBB\xBF[AccessCodes]\nFull=H\n");
}

} // namespace
