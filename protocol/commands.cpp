/*
 * Answers lookups against kCommandTable: finding a row by code, sizing fixed fields, locating a
 * request's password and naming codes for traces. Each lookup scans the constant table linearly,
 * and the pointers it returns refer to that static table.
 */
#include "protocol/commands.h"

namespace wire {

const CommandInfo* findCommand(std::uint8_t code) {
    for (const auto& row : kCommandTable) {
        if (static_cast<std::uint8_t>(row.code) == code)
            return &row;
    }
    return nullptr;
}

const CommandInfo& commandInfo(Command c) {
    // Every enumerator has its row; the table test checks it for each code.
    return *findCommand(static_cast<std::uint8_t>(c));
}

std::size_t fieldSize(Field f) {
    switch (f) {
    case Field::U8:
        return 1;
    case Field::I32:
    case Field::U32:
        return 4;
    case Field::Data:
        return 0;
    }
    return 0;
}

// Sums the fixed field sizes: Frequency gives 4, Adjust 1+1+4+1+4 = 11; Data counts 0 and never
// comes before a password.
std::optional<std::size_t> passwordOffset(std::uint8_t cmd) {
    const CommandInfo* info = findCommand(cmd);
    if (!info || !info->password)
        return std::nullopt;
    std::size_t offset = 0;
    for (Field f : info->fields)
        offset += fieldSize(f);
    return offset;
}

std::string codeName(std::uint8_t code) {
    if (code == kNak)
        return "NAK";
    // Reports are matched first: their codes carry the answer bit, and once it is stripped they
    // would name no command.
    switch (static_cast<Report>(code)) {
    case Report::Weight:
        return "WeightReport";
    case Report::OpBoxInfo:
        return "OpBoxInfoReport";
    case Report::Version:
        return "VersionReport";
    case Report::Temperature:
        return "TemperatureReport";
    case Report::CountryCode:
        return "CountryCodeReport";
    case Report::Event:
        return "EventReport";
    }
    // 0x87 strips to 0x07 and is named WeightAnswer, while 0x07 itself is named Weight.
    const bool answer = (code & kAnswerBit) != 0;
    const CommandInfo* info = findCommand(static_cast<std::uint8_t>(code & ~kAnswerBit));
    if (!info)
        return "?";
    return std::string(info->name) + (answer ? "Answer" : "");
}

} // namespace wire
