// Command, answer and report codes of the OP box wire protocol, and the
// fixed numbers both ends share. docs/wire-protocol.md is the full reference.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace wire {

// Frame: A5 5A | LEN lo hi | SEQ | CMD | PAYLOAD (LEN bytes) | CRC lo hi
// CRC-16/MODBUS over LEN..PAYLOAD.
inline constexpr std::uint8_t kStart0 = 0xA5;
inline constexpr std::uint8_t kStart1 = 0x5A;
inline constexpr std::size_t kHeaderSize = 6; // start marker, LEN, SEQ, CMD
inline constexpr std::size_t kCrcSize = 2;
inline constexpr std::size_t kMaxPayload = 1024;
inline constexpr std::size_t kMaxPassword = 32;
// Sequence 0 marks a report that no request provoked.
inline constexpr std::uint8_t kUnsolicited = 0;

// Requests, host to box. The answer to request C has code C | kAnswerBit.
// Each one's layout is its row in kCommandTable below.
enum class Command : std::uint8_t {
    Connect = 0x01,
    Disconnect = 0x02,
    ChangeProtocol = 0x03,
    SwitchProtocol = 0x04,
    IdentifyHardware = 0x05,
    Frequency = 0x06,
    Weight = 0x07,
    Zero = 0x08,
    Tare = 0x09,
    PresetTare = 0x0A,
    SetUnit = 0x0B,
    WeightText = 0x0C,
    LoginFactory = 0x10,
    LogoutFactory = 0x11,
    Unlock = 0x12,
    Lock = 0x13,
    GetInfo = 0x14,
    ZeroStudy = 0x15,
    FullWeightStudy = 0x16,
    Study25 = 0x17,
    LinearityStudy = 0x18,
    ClearTemperature = 0x19,
    GetTemperature = 0x1A,
    TemperatureSwitch = 0x1B,
    GetLeadInfo = 0x1C,
    GetLeadInfoEx = 0x1D,
    Rehab = 0x1E,
    ClearParameters = 0x1F,
    GetCountry = 0x20,
    SetCountry = 0x21,
    SetWindLevel = 0x22,
    SetCapacity = 0x23,
    SetPrecision = 0x24,
    Adjust = 0x25,
    BootEnter = 0x30,
    BootWrite = 0x31,
    BootFinish = 0x32,
};

inline constexpr std::uint8_t kAnswerBit = 0x80;
// The box's answer to a frame it could not read (bad CRC): status 5.
inline constexpr std::uint8_t kNak = 0xFF;
// Request codes from here up are reserved: their answer code C | kAnswerBit
// would read as a report or a NAK. The box refuses them with a NAK.
inline constexpr std::uint8_t kFirstReservedCode = 0x7F;

inline constexpr bool isReservedRequestCode(std::uint8_t code) {
    return code >= kFirstReservedCode;
}

// Reports, box to host. SEQ is that of the request that provoked the report,
// or kUnsolicited.
enum class Report : std::uint8_t {
    Weight = 0xE1,      // f64 net, tare, gross; u8 kind, decimals, unit; i32 raw, filtered,
                        // zero, weight AD; u16 status
    OpBoxInfo = 0xE2,   // i32 x 6
    Version = 0xE3,     // u8 n, n text bytes, i32 date1, date2, date3
    Temperature = 0xE4, // i32 compensating, level, count; 15 x (i32 temp, i32 zeroAd, f64 span)
    CountryCode = 0xE5, // i32
    Event = 0xE6,       // i32 event code (the tool ignores it)
};

// Answer status, first payload byte of every answer.
enum class Status : std::uint8_t {
    Ok = 0,
    InvalidData = 1,
    LengthError = 2,
    InvalidCommand = 3,
    ChecksumError = 4,
    CrcError = 5,
    IllegalData = 6,
    Busy = 7,
};

// Event codes of Report::Event.
enum class Event : std::int32_t {
    PowerOn = 1,
    Connected = 2,
    BootloaderDone = 3,
};

// Box protocols.
enum class Protocol : std::uint8_t { Active = 1, Passive = 2, Digital = 3 };

// Weight report kinds.
inline constexpr std::uint8_t kKindNet = 0;
inline constexpr std::uint8_t kKindNetTareGross = 1;
inline constexpr std::uint8_t kKindPresetTare = 2;
inline constexpr std::uint8_t kKindAdDiagnostic = 127;

// The weight report's status bits are the library's WG_STATUS_* (wegrix.h):
// the status word reaches the tool as the box sent it.

// Text-protocol commands, ASCII lines ending in CR LF, host to box.
inline constexpr std::string_view kTextRead = "R";
inline constexpr std::string_view kTextTare = "T";
inline constexpr std::string_view kTextZero = "Z";

inline constexpr std::uint8_t answerCode(Command c) {
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) | kAnswerBit);
}

// ---------------------------------------------------------------- the command table

// A request's fields before its password, in payload order.
enum class Field : std::uint8_t {
    U8,
    I32,
    U32,
    Data, // one or more bytes up to the end of the payload; always last, never with pw
};

// What a successful answer carries after its status byte.
enum class AnswerData : std::uint8_t {
    None,
    Text, // one text field
    U16,  // one u16
};

// A list of at most N items, written in the table as {a, b, c}.
template <class T, std::size_t N> class ShortList {
public:
    constexpr ShortList() = default;
    constexpr ShortList(std::initializer_list<T> items) {
        for (const T& item : items)
            items_[size_++] = item;
    }
    constexpr const T* begin() const { return items_.data(); }
    constexpr const T* end() const { return items_.data() + size_; }
    constexpr std::size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }
    constexpr const T& operator[](std::size_t i) const { return items_[i]; }

private:
    std::array<T, N> items_{};
    std::size_t size_ = 0;
};

struct CommandInfo {
    Command code;
    std::string_view name;
    ShortList<Field, 5> fields = {};
    bool password = false; // a pw text field follows the fields
    AnswerData answer = AnswerData::None;
    // Reports the box sends with the request's SEQ before a successful answer,
    // in this order; `event` is what an Event among them carries.
    ShortList<Report, 2> provokes = {};
    std::optional<Event> event = {};
    bool bootloader = false; // accepted while the box is in its bootloader
    // The box restarts after answering: Event 3 (new programme) when the
    // answer is success, else Event 1, both with SEQ 0.
    bool restarts = false;
};

// Every request the box knows; any other code is answered with status 3.
// docs/wire-protocol.md shows the same table for people.
// clang-format off
inline constexpr CommandInfo kCommandTable[] = {
    {.code = Command::Connect, .name = "Connect", .password = true,
     .provokes = {Report::Event}, .event = Event::Connected},
    {.code = Command::Disconnect, .name = "Disconnect", .password = true},
    {.code = Command::ChangeProtocol, .name = "ChangeProtocol", .fields = {Field::U8}},
    {.code = Command::SwitchProtocol, .name = "SwitchProtocol", .fields = {Field::U8}},
    {.code = Command::IdentifyHardware, .name = "IdentifyHardware", .answer = AnswerData::Text},
    {.code = Command::Frequency, .name = "Frequency", .fields = {Field::I32}, .password = true},
    {.code = Command::Weight, .name = "Weight", .password = true, .provokes = {Report::Weight}},
    {.code = Command::Zero, .name = "Zero", .password = true},
    {.code = Command::Tare, .name = "Tare", .password = true},
    {.code = Command::PresetTare, .name = "PresetTare", .fields = {Field::I32}, .password = true},
    {.code = Command::SetUnit, .name = "SetUnit", .fields = {Field::I32}, .password = true},
    {.code = Command::WeightText, .name = "WeightText", .answer = AnswerData::Text},
    {.code = Command::LoginFactory, .name = "LoginFactory", .password = true},
    {.code = Command::LogoutFactory, .name = "LogoutFactory", .password = true},
    {.code = Command::Unlock, .name = "Unlock", .password = true},
    {.code = Command::Lock, .name = "Lock", .password = true},
    {.code = Command::GetInfo, .name = "GetInfo", .password = true,
     .provokes = {Report::OpBoxInfo, Report::Version}},
    {.code = Command::ZeroStudy, .name = "ZeroStudy", .password = true},
    {.code = Command::FullWeightStudy, .name = "FullWeightStudy", .password = true},
    {.code = Command::Study25, .name = "Study25", .password = true},
    {.code = Command::LinearityStudy, .name = "LinearityStudy", .password = true},
    {.code = Command::ClearTemperature, .name = "ClearTemperature", .password = true},
    {.code = Command::GetTemperature, .name = "GetTemperature", .password = true,
     .provokes = {Report::Temperature}},
    {.code = Command::TemperatureSwitch, .name = "TemperatureSwitch", .fields = {Field::I32},
     .password = true},
    {.code = Command::GetLeadInfo, .name = "GetLeadInfo", .password = true,
     .answer = AnswerData::Text},
    {.code = Command::GetLeadInfoEx, .name = "GetLeadInfoEx", .password = true,
     .answer = AnswerData::Text},
    {.code = Command::Rehab, .name = "Rehab", .password = true},
    {.code = Command::ClearParameters, .name = "ClearParameters", .password = true},
    {.code = Command::GetCountry, .name = "GetCountry", .password = true,
     .provokes = {Report::CountryCode}},
    {.code = Command::SetCountry, .name = "SetCountry", .fields = {Field::I32}, .password = true},
    {.code = Command::SetWindLevel, .name = "SetWindLevel", .fields = {Field::I32},
     .password = true},
    {.code = Command::SetCapacity, .name = "SetCapacity", .fields = {Field::I32},
     .password = true},
    {.code = Command::SetPrecision, .name = "SetPrecision", .fields = {Field::I32},
     .password = true},
    // site mode, calibration city, calibration gravity, usage city, usage gravity
    {.code = Command::Adjust, .name = "Adjust",
     .fields = {Field::U8, Field::U8, Field::I32, Field::U8, Field::I32}, .password = true},
    // answer: the largest block BootWrite takes
    {.code = Command::BootEnter, .name = "BootEnter", .answer = AnswerData::U16,
     .bootloader = true},
    // address counted from the image's first byte, then the block
    {.code = Command::BootWrite, .name = "BootWrite", .fields = {Field::U32, Field::Data},
     .bootloader = true},
    // image length, CRC-32 of the image
    {.code = Command::BootFinish, .name = "BootFinish", .fields = {Field::U32, Field::U32},
     .bootloader = true, .restarts = true},
};
// clang-format on

// The row of a request code; nullptr for codes the box does not know.
const CommandInfo* findCommand(std::uint8_t code);
const CommandInfo& commandInfo(Command c);

// Bytes of a field of fixed size; 0 for Data.
std::size_t fieldSize(Field f);

// Where the password field starts in the payload of a request that carries
// one (the bytes of its fixed fields); nullopt for requests without one.
std::optional<std::size_t> passwordOffset(std::uint8_t cmd);

// Name of a command, answer or report code for traces; "?" when unknown.
std::string codeName(std::uint8_t code);

} // namespace wire
