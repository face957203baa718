// Command, answer and report codes of the OP box wire protocol, and the
// fixed numbers both ends share. docs/wire-protocol.md is the full reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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
enum class Command : std::uint8_t {
    Connect = 0x01,           // pw
    Disconnect = 0x02,        // pw
    ChangeProtocol = 0x03,    // u8 protocol 1..3
    SwitchProtocol = 0x04,    // u8 1 save / 2 restore power-on protocol
    IdentifyHardware = 0x05,  // -
    Frequency = 0x06,         // i32 rate (reports per second, 0 stops), pw
    Weight = 0x07,            // pw; provokes one weight report
    Zero = 0x08,              // pw
    Tare = 0x09,              // pw
    PresetTare = 0x0A,        // i32 value (in divisions, 0 clears), pw
    SetUnit = 0x0B,           // i32 main-unit row 0..7, pw
    WeightText = 0x0C,        // -; answer carries the weight as text
    LoginFactory = 0x10,      // pw
    LogoutFactory = 0x11,     // pw
    Unlock = 0x12,            // pw
    Lock = 0x13,              // pw
    GetInfo = 0x14,           // pw; provokes info and version reports
    ZeroStudy = 0x15,         // pw
    FullWeightStudy = 0x16,   // pw
    Study25 = 0x17,           // pw
    LinearityStudy = 0x18,    // pw
    ClearTemperature = 0x19,  // pw
    GetTemperature = 0x1A,    // pw; provokes a temperature report
    TemperatureSwitch = 0x1B, // i32 0 off / 1 on, pw
    GetLeadInfo = 0x1C,       // pw; answer carries the certification seal record
    GetLeadInfoEx = 0x1D,     // pw; answer carries the actual seal record
    Rehab = 0x1E,             // pw
    ClearParameters = 0x1F,   // pw
    GetCountry = 0x20,        // pw; provokes a country-code report
    SetCountry = 0x21,        // i32 country code, pw
    SetWindLevel = 0x22,      // i32 level 0..3, pw
    SetCapacity = 0x23,       // i32 capacity row 0..20, pw
    SetPrecision = 0x24,      // i32 precision row 0..9, pw
    Adjust = 0x25,            // u8 mode, u8 city, i32 g, u8 city, i32 g, pw
    BootEnter = 0x30,         // -; answer: u16 max block size
    BootWrite = 0x31,         // u32 address, data bytes
    BootFinish = 0x32,        // u32 image length, u32 CRC-32 of the image
};

inline constexpr std::uint8_t kAnswerBit = 0x80;
// The box's answer to a frame it could not read (bad CRC): status 5.
inline constexpr std::uint8_t kNak = 0xFF;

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

// Weight report status bits.
inline constexpr std::uint16_t kStatusStable = 0x01;
inline constexpr std::uint16_t kStatusOverflow = 0x02;
inline constexpr std::uint16_t kStatusNoPowerOnZero = 0x04;
inline constexpr std::uint16_t kStatusBelowMinimum = 0x08;
inline constexpr std::uint16_t kStatusSoftUnlocked = 0x10;
inline constexpr std::uint16_t kStatusHardUnlocked = 0x20;
inline constexpr std::uint16_t kStatusLastDigitZero = 0x40;

// Text-protocol commands, ASCII lines ending in CR LF, host to box.
inline constexpr std::string_view kTextRead = "R";
inline constexpr std::string_view kTextTare = "T";
inline constexpr std::string_view kTextZero = "Z";

inline constexpr std::uint8_t answerCode(Command c) {
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) | kAnswerBit);
}

// Where the password field starts in the payload of a request that carries
// one (the bytes of its fixed fields); nullopt for requests without one.
std::optional<std::size_t> passwordOffset(std::uint8_t cmd);

// Name of a command, answer or report code for traces; "?" when unknown.
std::string_view codeName(std::uint8_t code);

} // namespace wire
