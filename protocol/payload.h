// Little-endian payload writer and reader shared by library and simulator.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

class PayloadWriter {
public:
    PayloadWriter& u8(std::uint8_t v);
    PayloadWriter& u16(std::uint16_t v);
    PayloadWriter& u32(std::uint32_t v);
    PayloadWriter& i32(std::int32_t v);
    PayloadWriter& f64(double v);
    PayloadWriter& text(std::string_view s); // u8 length, then bytes (cut at 255)
    PayloadWriter& bytes(std::span<const std::uint8_t> b);
    const std::vector<std::uint8_t>& data() const { return data_; }
    std::vector<std::uint8_t> take() { return std::move(data_); }

private:
    std::vector<std::uint8_t> data_;
};

// Every read returns nullopt once the payload runs short; ok() then stays false.
class PayloadReader {
public:
    explicit PayloadReader(std::span<const std::uint8_t> data) : data_(data) {}
    std::optional<std::uint8_t> u8();
    std::optional<std::uint16_t> u16();
    std::optional<std::uint32_t> u32();
    std::optional<std::int32_t> i32();
    std::optional<double> f64();
    std::optional<std::string> text();
    std::span<const std::uint8_t> rest();
    std::size_t remaining() const { return data_.size() - pos_; }
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == data_.size(); }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace wire
