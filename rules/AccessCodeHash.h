// Access codes are kept only as salted Argon2id hashes in libsodium's password
// hash string format ("$argon2id$v=19$m=...,t=...,p=1$salt$hash"), never as
// text. The tool verifies a typed code against them; kq3-set-code makes them.
// Plain C++, no Qt: the companion program shares it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kq3 {

// The cost of a new hash: 2 passes over 19 MiB, the least that current advice
// on Argon2id asks for. A wrong code is checked against all three hashes before
// it is refused, which takes about a fifth of a second on a busy PC.
inline constexpr unsigned long long kAccessCodeHashPasses = 2;
inline constexpr std::size_t kAccessCodeHashMemoryBytes = std::size_t{19} << 20;

// The letters a to z become A to Z; every other byte stays (UTF-8 and GBK
// multi-byte characters use only bytes above 0x7F).
std::string upperCaseLetters(std::string text);

// A new salted hash of `code` at the cost above; nullopt when the library
// cannot start or runs out of memory.
std::optional<std::string> hashAccessCode(std::string_view code);

// Whether `hash` is an Argon2id hash string the library can verify against.
bool isReadableAccessCodeHash(std::string_view hash);

// Whether `code` is the code `hash` was made from; false for an unreadable hash.
bool accessCodeMatches(std::string_view hash, std::string_view code);

} // namespace kq3
