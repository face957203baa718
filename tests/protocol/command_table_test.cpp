// Request and answer payloads below were written by hand from
// docs/wire-protocol.md, never produced by the codec.
#include "protocol/command_codec.h"
#include "protocol/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace wire;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Length-prefixed password as it sits on the wire: a count byte of 6, then the same six characters
// the cases put in the Request's password string.
const Bytes kPw = {0x06, '4', '8', '0', '9', '1', '3'};

// Appends the password block after a command's fixed fields, because a request's password follows
// its fields and never follows data.
Bytes withPw(Bytes fields) {
    fields.insert(fields.end(), kPw.begin(), kPw.end());
    return fields;
}

} // namespace

// Builds the documented codes as three contiguous blocks, checks that the table holds each of them
// exactly once and nothing else, then sweeps every byte value so findCommand finds just those
// codes and returns null for gaps such as 0x0D.
TEST(CommandTable, HoldsExactlyTheDocumentedCodes) {
    std::set<int> documented;
    for (int c = 0x01; c <= 0x0C; ++c)
        documented.insert(c);
    for (int c = 0x10; c <= 0x25; ++c)
        documented.insert(c);
    for (int c = 0x30; c <= 0x32; ++c)
        documented.insert(c);
    std::set<int> inTable;
    for (const auto& row : kCommandTable)
        EXPECT_TRUE(inTable.insert(int(row.code)).second) << row.name << " twice";
    EXPECT_EQ(inTable, documented);
    // The counter is an int so the loop can reach 256 and end; a uint8_t counter would wrap at 255
    // and never stop.
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(findCommand(std::uint8_t(code)) != nullptr, documented.count(code) == 1) << code;
}

TEST(CommandTable, RowsAreWellFormed) {
    for (const auto& row : kCommandTable) {
        SCOPED_TRACE(std::string(row.name));
        // commandInfo must return a reference to the row in kCommandTable itself, so the two
        // addresses are equal.
        EXPECT_EQ(&commandInfo(row.code), &row);
        EXPECT_EQ(codeName(std::uint8_t(row.code)), row.name);
        // Each command's answer code must be named after it with "Answer" appended, as Weight
        // gives WeightAnswer below.
        EXPECT_EQ(codeName(answerCode(row.code)), std::string(row.name) + "Answer");
        // i + 1 < size skips the last field and never underflows on an empty field list, so Data
        // is allowed only in the final slot.
        for (std::size_t i = 0; i + 1 < row.fields.size(); ++i)
            EXPECT_NE(row.fields[i], Field::Data) << "data only last";
        // A trailing Data field has no fixed size, so a password after it could not be found. A
        // row may end in data or carry a password, never both.
        const bool data = !row.fields.empty() && row.fields[row.fields.size() - 1] == Field::Data;
        EXPECT_FALSE(data && row.password) << "the password cannot follow data";
        // Provoking Report::Event and naming an event must go together in both directions: neither
        // may appear without the other.
        const bool provokesEvent = std::find(row.provokes.begin(), row.provokes.end(),
                                             Report::Event) != row.provokes.end();
        EXPECT_EQ(provokesEvent, row.event.has_value());
        // Reads as "restarts implies bootloader": a row that restarts the box must be a bootloader
        // command.
        EXPECT_TRUE(!row.restarts || row.bootloader);
    }
}

TEST(CommandTable, DocumentedRowsReadBack) {
    // Spot checks against the document's table.
    const auto& adjust = commandInfo(Command::Adjust);
    EXPECT_EQ(adjust.fields.size(), 5u);
    EXPECT_TRUE(adjust.password);
    const auto& info = commandInfo(Command::GetInfo);
    // ASSERT rather than EXPECT, so the indexing below never reads past a shorter list.
    ASSERT_EQ(info.provokes.size(), 2u);
    EXPECT_EQ(info.provokes[0], Report::OpBoxInfo);
    EXPECT_EQ(info.provokes[1], Report::Version);
    EXPECT_EQ(commandInfo(Command::Connect).event, Event::Connected);
    EXPECT_EQ(commandInfo(Command::GetLeadInfoEx).answer, AnswerData::Text);
    EXPECT_EQ(commandInfo(Command::BootEnter).answer, AnswerData::U16);
    EXPECT_FALSE(commandInfo(Command::IdentifyHardware).password);
    EXPECT_FALSE(commandInfo(Command::Zero).bootloader);
    EXPECT_TRUE(commandInfo(Command::BootFinish).restarts);
}

// passwordOffset sums the fixed widths of the fields before the password. For Adjust, u8 u8 i32 u8
// i32 gives 1+1+4+1+4 = 11. It is nullopt for a command without a password and for a code that is
// not a command.
TEST(PasswordOffset, FixedFieldsBeforeThePassword) {
    EXPECT_EQ(passwordOffset(0x07), 0u);           // Weight: pw
    EXPECT_EQ(passwordOffset(0x06), 4u);           // Frequency: i32, pw
    EXPECT_EQ(passwordOffset(0x25), 11u);          // Adjust: u8 u8 i32 u8 i32, pw
    EXPECT_EQ(passwordOffset(0x03), std::nullopt); // ChangeProtocol has none
    EXPECT_EQ(passwordOffset(0x0C), std::nullopt);
    EXPECT_EQ(passwordOffset(0x87), std::nullopt); // an answer
}

// codeName covers command, answer and report codes and 0xFF. A code with nothing assigned, such as
// 0x7E or 0x8D, reads "?".
TEST(CodeName, NamesCommandsAnswersAndReports) {
    EXPECT_EQ(codeName(0x07), "Weight");
    EXPECT_EQ(codeName(answerCode(Command::Weight)), "WeightAnswer");
    EXPECT_EQ(codeName(0xE1), "WeightReport");
    EXPECT_EQ(codeName(0xFF), "NAK");
    EXPECT_EQ(codeName(0x7E), "?");
    EXPECT_EQ(codeName(0x8D), "?");
}

TEST(RequestCodec, GoldenPayloadsEncodeAndDecode) {
    struct Case {
        const char* name;
        Command command;
        Request request;
        Bytes payload;
    } cases[] = {
        {"connect", Command::Connect, {{}, {}, "480913"}, kPw},
        {"identify, empty", Command::IdentifyHardware, {}, {}},
        {"change protocol 3", Command::ChangeProtocol, {{3}, {}, {}}, {0x03}},
        {"frequency 10", Command::Frequency, {{10}, {}, "480913"}, withPw({0x0A, 0, 0, 0})},
        {"preset tare -2",
         Command::PresetTare,
         {{-2}, {}, "480913"},
         withPw({0xFE, 0xFF, 0xFF, 0xFF})},
        {"adjust",
         Command::Adjust,
         {{1, 3, 9793600, 255, 9801234}, {}, "480913"},
         withPw({0x01, 0x03, 0x40, 0x70, 0x95, 0x00, 0xFF, 0x12, 0x8E, 0x95, 0x00})},
        {"boot write",
         Command::BootWrite,
         {{0x100}, {0xAA, 0xBB}, {}},
         {0x00, 0x01, 0x00, 0x00, 0xAA, 0xBB}},
        {"boot finish",
         Command::BootFinish,
         {{2, 0xCBF43926}, {}, {}},
         {0x02, 0, 0, 0, 0x26, 0x39, 0xF4, 0xCB}},
        {"empty password", Command::Zero, {{}, {}, ""}, {0x00}},
    };
    // Each case runs both ways. The Request must encode to exactly the hand-written bytes, and
    // those bytes must decode back to an equal Request. Integers are little-endian: Frequency 10
    // is 0A 00 00 00, and PresetTare -2 is FE FF FF FF in two's complement. BootWrite's address
    // 0x100 is 00 01 00 00, followed by the raw block. An empty password still costs one length
    // byte of 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto encoded = encodeRequest(c.command, c.request);
        // The error is a Status enum, printed as an integer so a failure shows which code came
        // back.
        ASSERT_TRUE(encoded) << int(encoded.error());
        EXPECT_EQ(*encoded, c.payload);
        // Decoding is keyed by the raw code byte, as a box reads it off the wire, not by the
        // Command enum.
        const auto decoded = decodeRequest(std::uint8_t(c.command), c.payload);
        ASSERT_TRUE(decoded) << int(decoded.error());
        EXPECT_EQ(*decoded, c.request);
    }
}

// Each case breaks one encoding rule. 256 and -1 do not fit a byte field, and 1 << 31 is one past
// the largest i32. A 33-byte password is IllegalData, while a missing field, a surplus field or a
// bad block size is LengthError.
TEST(RequestCodec, EncoderRefusesWhatTheWireCannotCarry) {
    struct Case {
        const char* name;
        Command command;
        Request request;
        Status status;
    } cases[] = {
        {"byte field 256", Command::ChangeProtocol, {{256}, {}, {}}, Status::InvalidData},
        {"byte field -1", Command::SwitchProtocol, {{-1}, {}, {}}, Status::InvalidData},
        {"i32 field too large",
         Command::Frequency,
         {{1LL << 31}, {}, "480913"},
         Status::InvalidData},
        {"password of 33 bytes",
         Command::Zero,
         {{}, {}, std::string(33, '4')},
         Status::IllegalData},
        {"password missing", Command::Zero, {}, Status::LengthError},
        {"password where none goes", Command::WeightText, {{}, {}, "480913"}, Status::LengthError},
        {"value missing", Command::Frequency, {{}, {}, "480913"}, Status::LengthError},
        {"empty block", Command::BootWrite, {{0}, {}, {}}, Status::LengthError},
        {"block too large", Command::BootWrite, {{0}, Bytes(1021, 0), {}}, Status::LengthError},
        {"unknown command", Command(0x0D), {}, Status::InvalidCommand},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto encoded = encodeRequest(c.command, c.request);
        ASSERT_FALSE(encoded);
        EXPECT_EQ(encoded.error(), c.status);
    }
    // The boundary: a 1020-byte block encodes, so 1021 in the cases above is the first size
    // refused.
    EXPECT_TRUE(encodeRequest(Command::BootWrite, {{0}, Bytes(1020, 0), {}}));
}

// The decoder answers with the Status the box would send. A code that is not a command, including
// an answer code, is InvalidCommand; every payload of the wrong shape is LengthError.
TEST(RequestCodec, DecoderAnswersTheBoxsStatusForABadPayload) {
    struct Case {
        const char* name;
        std::uint8_t cmd;
        Bytes payload;
        Status status;
    } cases[] = {
        {"unknown code", 0x0D, {}, Status::InvalidCommand},
        {"an answer code", 0x81, {0}, Status::InvalidCommand},
        {"password missing", 0x08, {}, Status::LengthError},
        {"password cut short", 0x08, {0x06, '4', '8'}, Status::LengthError},
        {"byte left over", 0x08,
         [] {
             // A complete password followed by one stray byte.
             Bytes b = withPw({});
             b.push_back(0x00);
             return b;
         }(),
         Status::LengthError},
        {"value cut short", 0x06, {0x0A, 0x00}, Status::LengthError},
        {"password of 33 bytes", 0x08,
         [] {
             // Braces make Bytes{33} a single byte of value 33, the length prefix, not 33 zero
             // bytes. The 33 characters that follow match that prefix, so only the limit is
             // broken, and here it surfaces as LengthError.
             Bytes b{33};
             b.insert(b.end(), 33, '4');
             return b;
         }(),
         Status::LengthError},
        {"empty block", 0x31, {0, 0, 0, 0}, Status::LengthError},
        {"payload where none goes", 0x05, {0x00}, Status::LengthError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decodeRequest(c.cmd, c.payload);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error(), c.status);
    }
}

TEST(AnswerCodec, GoldenAnswersEncodeAndDecode) {
    // encodeAnswer puts the status byte first. Text is length-prefixed (3, 'O', 'P', '1'), a u16
    // is little-endian so 512 becomes 00 02, and a non-Ok status drops the data.
    EXPECT_EQ(encodeAnswer(Status::Ok, {}), Bytes{0x00});
    EXPECT_EQ(encodeAnswer(Status::Ok, std::string("OP1")), (Bytes{0x00, 0x03, 'O', 'P', '1'}));
    EXPECT_EQ(encodeAnswer(Status::Ok, std::uint16_t(512)), (Bytes{0x00, 0x00, 0x02}));
    EXPECT_EQ(encodeAnswer(Status::IllegalData, std::string("OP1")), Bytes{0x06})
        << "a refusal carries no data";

    // decodeAnswer gets the payload without the status byte and chooses the variant alternative
    // from the command's AnswerData.
    const auto text = decodeAnswer(Command::IdentifyHardware, Bytes{0x03, 'O', 'P', '1'});
    ASSERT_TRUE(text);
    EXPECT_EQ(std::get<std::string>(*text), "OP1");
    const auto block = decodeAnswer(Command::BootEnter, Bytes{0x00, 0x02});
    ASSERT_TRUE(block);
    EXPECT_EQ(std::get<std::uint16_t>(*block), 512);
    const auto none = decodeAnswer(Command::Zero, Bytes{});
    ASSERT_TRUE(none);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*none));

    // Each of these fails: a text length of 5 with one byte behind it, text with no length byte, a
    // u16 cut to one byte, and a byte where the command's answer carries nothing.
    EXPECT_FALSE(decodeAnswer(Command::WeightText, Bytes{0x05, 'a'}));
    EXPECT_FALSE(decodeAnswer(Command::WeightText, Bytes{}));
    EXPECT_FALSE(decodeAnswer(Command::BootEnter, Bytes{0x00}));
    EXPECT_FALSE(decodeAnswer(Command::Zero, Bytes{0x01}));
}
