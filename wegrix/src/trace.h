// The wire trace: with WEGRIX_TRACE=FILE set, every frame and line sent and
// received is appended to FILE, one line each:
//   2025-03-01 14:02:07.318 TX A5 5A 07 00 01 07 06 ... | Weight seq=1 (7 bytes)
//   2025-03-01 14:02:07.329 RX A5 5A 01 00 01 87 00 ... | WeightAnswer seq=1 status=0
//   2025-03-01 14:02:07.412 -- CRC error in a received frame
// The hex is the bytes as they travel, except the device password, whose bytes
// read 2A ('*'); the CRC shown is that of the frame as written to the file.
#pragma once

#include "port_name.h"
#include "protocol/frame_codec.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace wegrix {

class Trace {
public:
    // nullptr when WEGRIX_TRACE is unset or its file cannot be opened.
    static std::shared_ptr<Trace> fromEnvironment(const EnvLookup& env);
    static std::shared_ptr<Trace> toFile(const std::string& path);

    explicit Trace(std::FILE* file) : file_(file) {}
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    void sent(const wire::Message& message);
    void received(const wire::Message& message);
    void note(std::string_view text);

private:
    void line(std::string_view direction, std::string_view body);
    std::mutex mutex_;
    std::FILE* file_;
};

// The frame with the bytes of its password field replaced by '*'.
wire::Frame withPasswordHidden(wire::Frame frame);
// "A5 5A 01 00"
std::string hexBytes(std::span<const std::uint8_t> bytes);
// The decoded form of a frame or line, as the trace shows it.
std::string describeMessage(const wire::Message& message);

} // namespace wegrix
