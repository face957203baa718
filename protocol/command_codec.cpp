/*
 * Turns command requests and answers into payload bytes and back, laid out by each command's row
 * in kCommandTable. A request holds its fixed fields in table order, then any Data bytes, then the
 * password text; an answer is a status byte followed by one data item only on success. The
 * encoders refuse bad contents before returning bytes, and the decoders reject a payload unless
 * every byte is consumed.
 */
#include "protocol/command_codec.h"

#include "protocol/payload.h"

#include <limits>

namespace wire {

namespace {

// Range check before a value is narrowed to its field; Data is never a fixed value, so it always
// fails.
bool fits(Field f, std::int64_t v) {
    switch (f) {
    case Field::U8:
        return v >= 0 && v <= std::numeric_limits<std::uint8_t>::max();
    case Field::I32:
        return v >= std::numeric_limits<std::int32_t>::min() &&
               v <= std::numeric_limits<std::int32_t>::max();
    case Field::U32:
        return v >= 0 && v <= std::numeric_limits<std::uint32_t>::max();
    case Field::Data:
        return false;
    }
    return false;
}

// Data can only be the last field, so checking the final entry is enough.
bool hasData(const CommandInfo& info) {
    return !info.fields.empty() && info.fields[info.fields.size() - 1] == Field::Data;
}

// The number of values a Request must hold: Adjust needs 5, BootWrite 1 because its Data field is
// not counted.
std::size_t fixedFields(const CommandInfo& info) {
    return info.fields.size() - (hasData(info) ? 1 : 0);
}

} // namespace

Expected<std::vector<std::uint8_t>, Status> encodeRequest(Command command, const Request& request) {
    const CommandInfo* info = findCommand(static_cast<std::uint8_t>(command));
    if (!info)
        return Status::InvalidCommand;
    // Data must be present exactly when the row has a Data field, so an empty block for BootWrite
    // is refused, and so are bytes for a command without that field.
    if (request.values.size() != fixedFields(*info) ||
        request.password.has_value() != info->password || request.data.empty() == hasData(*info))
        return Status::LengthError;
    PayloadWriter out;
    for (std::size_t i = 0; i < request.values.size(); ++i) {
        const Field f = info->fields[i];
        const std::int64_t v = request.values[i];
        if (!fits(f, v))
            return Status::InvalidData;
        if (f == Field::U8)
            out.u8(static_cast<std::uint8_t>(v));
        else if (f == Field::I32)
            out.i32(static_cast<std::int32_t>(v));
        else
            out.u32(static_cast<std::uint32_t>(v));
    }
    out.bytes(request.data);
    if (request.password) {
        if (request.password->size() > kMaxPassword)
            return Status::IllegalData;
        out.text(*request.password);
    }
    // The size check runs after writing, so it covers values, data and password together.
    if (out.data().size() > kMaxPayload)
        return Status::LengthError;
    return out.take();
}

Expected<Request, Status> decodeRequest(std::uint8_t cmd, std::span<const std::uint8_t> payload) {
    const CommandInfo* info = findCommand(cmd);
    if (!info)
        return Status::InvalidCommand;
    PayloadReader in(payload);
    Request request;
    for (Field f : info->fields) {
        switch (f) {
        case Field::U8:
            // A read past the end pushes 0 and the loop goes on; the ok() and atEnd() test after
            // the loop is what rejects such a payload.
            request.values.push_back(in.u8().value_or(0));
            break;
        case Field::I32:
            request.values.push_back(in.i32().value_or(0));
            break;
        case Field::U32:
            request.values.push_back(in.u32().value_or(0));
            break;
        case Field::Data: {
            // Data takes every remaining byte, which is why it must be the last field and cannot
            // share a request with a password.
            const auto rest = in.rest();
            if (rest.empty())
                return Status::LengthError;
            request.data.assign(rest.begin(), rest.end());
            break;
        }
        }
    }
    if (info->password) {
        request.password = in.text();
        if (request.password && request.password->size() > kMaxPassword)
            return Status::LengthError;
    }
    if (!in.ok() || !in.atEnd())
        return Status::LengthError;
    return request;
}

std::vector<std::uint8_t> encodeAnswer(Status status, const AnswerValue& value) {
    PayloadWriter out;
    out.u8(static_cast<std::uint8_t>(status));
    // A failed answer is the single status byte; the value is ignored.
    if (status != Status::Ok)
        return out.take();
    if (const auto* text = std::get_if<std::string>(&value))
        out.text(*text);
    else if (const auto* u16 = std::get_if<std::uint16_t>(&value))
        out.u16(*u16);
    return out.take();
}

Expected<AnswerValue, Status> decodeAnswer(Command command, std::span<const std::uint8_t> data) {
    PayloadReader in(data);
    AnswerValue value;
    switch (commandInfo(command).answer) {
    case AnswerData::None:
        break;
    case AnswerData::Text:
        if (auto text = in.text())
            value = std::move(*text);
        break;
    case AnswerData::U16:
        if (auto u16 = in.u16())
            value = *u16;
        break;
    }
    // For AnswerData::None any byte at all is left over and fails; a text or u16 that cannot be
    // read leaves the value as monostate and is rejected here.
    if (!in.ok() || !in.atEnd())
        return Status::LengthError;
    return value;
}

} // namespace wire
