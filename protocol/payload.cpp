/*
 * Writes payload fields little-endian into a growing byte vector and reads them back from a span
 * with a moving cursor. Writer methods only append and return the writer, so calls chain. The
 * reader checks for room before each read; a short read clears ok_, and every later read then
 * fails too, so a caller can read a whole record and check ok() once. Text is one length byte
 * followed by that many raw bytes, which is why both sides cap it at 255.
 */
#include "protocol/payload.h"

#include <bit>
#include <cstring>

namespace wire {

PayloadWriter& PayloadWriter::u8(std::uint8_t v) {
    data_.push_back(v);
    return *this;
}

PayloadWriter& PayloadWriter::u16(std::uint16_t v) {
    // Low byte first, so 0x1234 goes out as 34 12.
    data_.push_back(static_cast<std::uint8_t>(v));
    data_.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
}

PayloadWriter& PayloadWriter::u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        data_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

PayloadWriter& PayloadWriter::i32(std::int32_t v) {
    return u32(static_cast<std::uint32_t>(v));
}

PayloadWriter& PayloadWriter::f64(double v) {
    // bit_cast keeps the double's exact bits, so the value reads back identically, and they are
    // written low byte first like the integers.
    auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i)
        data_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return *this;
}

PayloadWriter& PayloadWriter::text(std::string_view s) {
    // Longer strings are cut so the length byte always matches the bytes that follow; a 300-byte
    // string writes 255 and then its first 255 bytes.
    const std::size_t n = s.size() > 255 ? 255 : s.size();
    data_.push_back(static_cast<std::uint8_t>(n));
    data_.insert(data_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    return *this;
}

PayloadWriter& PayloadWriter::bytes(std::span<const std::uint8_t> b) {
    data_.insert(data_.end(), b.begin(), b.end());
    return *this;
}

std::optional<std::uint8_t> PayloadReader::u8() {
    // Once a read has failed, ok_ stays false and pos_ does not move.
    if (!ok_ || remaining() < 1) {
        ok_ = false;
        return std::nullopt;
    }
    return data_[pos_++];
}

std::optional<std::uint16_t> PayloadReader::u16() {
    if (!ok_ || remaining() < 2) {
        ok_ = false;
        return std::nullopt;
    }
    // Built from single bytes rather than copied, so the result does not depend on the host's byte
    // order.
    std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

std::optional<std::uint32_t> PayloadReader::u32() {
    if (!ok_ || remaining() < 4) {
        ok_ = false;
        return std::nullopt;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(data_[pos_ + static_cast<std::size_t>(i)]) << (8 * i);
    pos_ += 4;
    return v;
}

std::optional<std::int32_t> PayloadReader::i32() {
    auto v = u32();
    if (!v)
        return std::nullopt;
    // Reinterprets the unsigned bits, so FF FF FF FF reads back as -1.
    return static_cast<std::int32_t>(*v);
}

std::optional<double> PayloadReader::f64() {
    if (!ok_ || remaining() < 8) {
        ok_ = false;
        return std::nullopt;
    }
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(data_[pos_ + static_cast<std::size_t>(i)]) << (8 * i);
    pos_ += 8;
    return std::bit_cast<double>(bits);
}

std::optional<std::string> PayloadReader::text() {
    auto n = u8();
    if (!n)
        return std::nullopt;
    // The length byte has already been consumed here, so pos_ sits past it while ok_ is cleared.
    if (remaining() < *n) {
        ok_ = false;
        return std::nullopt;
    }
    std::string s(reinterpret_cast<const char*>(data_.data() + pos_), *n);
    pos_ += *n;
    return s;
}

std::span<const std::uint8_t> PayloadReader::rest() {
    // Hands over every unread byte and moves the cursor to the end, so atEnd() is then true; ok_
    // is neither checked nor changed.
    auto r = data_.subspan(pos_);
    pos_ = data_.size();
    return r;
}

} // namespace wire
