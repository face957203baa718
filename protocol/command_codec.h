// Request and answer payloads, laid out by the command table: the library
// builds its requests with encodeRequest and reads answers with decodeAnswer;
// the simulator reads requests with decodeRequest and builds answers with
// encodeAnswer.
#pragma once

#include "protocol/commands.h"
#include "protocol/expected.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace wire {

// A request's contents, field by field.
struct Request {
    std::vector<std::int64_t> values;    // the fixed fields, in table order
    std::vector<std::uint8_t> data;      // the Data field, for a command with one
    std::optional<std::string> password; // for a command with pw

    std::uint8_t u8(std::size_t i) const { return static_cast<std::uint8_t>(values.at(i)); }
    std::int32_t i32(std::size_t i) const { return static_cast<std::int32_t>(values.at(i)); }
    std::uint32_t u32(std::size_t i) const { return static_cast<std::uint32_t>(values.at(i)); }
    bool operator==(const Request&) const = default;
};

// The payload of `command` with these contents. Fails, sending nothing, with
// the status the library reports: 1 (invalid data) for a value its field
// cannot carry, 6 (illegal data) for a password over kMaxPassword bytes, and
// 2 (length error) for contents that do not match the command's row or a
// payload over kMaxPayload.
Expected<std::vector<std::uint8_t>, Status> encodeRequest(Command command, const Request& request);

// The contents of a request as the box reads them. Fails with 3 for an
// unknown code and 2 for a payload of the wrong size: bytes missing or left
// over, a password over kMaxPassword bytes, an empty Data field.
Expected<Request, Status> decodeRequest(std::uint8_t cmd, std::span<const std::uint8_t> payload);

// What a successful answer carries: nothing, a text or a u16 (AnswerData).
using AnswerValue = std::variant<std::monostate, std::string, std::uint16_t>;

// The whole answer payload: the status, then the data when the status is 0.
std::vector<std::uint8_t> encodeAnswer(Status status, const AnswerValue& value);

// The data of a successful answer to `command` (the payload after its status
// byte), as the command's row says; fails with 2 when it does not fit.
Expected<AnswerValue, Status> decodeAnswer(Command command, std::span<const std::uint8_t> data);

} // namespace wire
