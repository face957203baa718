/*
 * Makes and checks Argon2id hash strings of access codes through libsodium, which is started once
 * on first use. hashAccessCode salts and hashes at the fixed cost. accessCodeMatches first screens
 * the stored string with isReadableAccessCodeHash, then lets the library compare it with the typed
 * code.
 */
#include "rules/AccessCodeHash.h"

#include <sodium.h>

namespace kq3 {

namespace {

bool sodiumReady() {
    // A function-local static runs sodium_init only once; it returns 1 when already started, so
    // only a negative result means failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

constexpr std::string_view kArgon2idPrefix = "$argon2id$";

} // namespace

std::string upperCaseLetters(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::optional<std::string> hashAccessCode(std::string_view code) {
    if (!sodiumReady())
        return std::nullopt;
    char hash[crypto_pwhash_STRBYTES];
    // The library picks a fresh random salt on each call, so hashing the same code twice gives two
    // different strings that both verify.
    if (crypto_pwhash_str_alg(hash, code.data(), code.size(), kAccessCodeHashPasses,
                              kAccessCodeHashMemoryBytes, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    return std::string(hash);
}

bool isReadableAccessCodeHash(std::string_view hash) {
    // The size test leaves room for the terminating NUL, which must also fit within
    // crypto_pwhash_STRBYTES.
    if (!sodiumReady() || !hash.starts_with(kArgon2idPrefix) ||
        hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const std::string terminated(hash);
    // -1 means the string does not parse; 0 or 1 only say whether its cost is ours.
    return crypto_pwhash_str_needs_rehash(terminated.c_str(), kAccessCodeHashPasses,
                                          kAccessCodeHashMemoryBytes) >= 0;
}

bool accessCodeMatches(std::string_view hash, std::string_view code) {
    if (!isReadableAccessCodeHash(hash))
        return false;
    const std::string terminated(hash);
    return crypto_pwhash_str_verify(terminated.c_str(), code.data(), code.size()) == 0;
}

} // namespace kq3
