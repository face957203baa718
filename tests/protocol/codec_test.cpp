// Golden byte vectors below were worked out by hand from docs/wire-protocol.md
// (CRC-16/MODBUS computed independently), never produced by the codec.
#include "protocol/commands.h"
#include "protocol/crc16.h"
#include "protocol/crc32.h"
#include "protocol/frame_codec.h"
#include "protocol/payload.h"

#include <gtest/gtest.h>

using namespace wire;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A text field as payloads carry it: one length byte, 6, then the six characters with no
// terminator.
Bytes pw480913() {
    return {0x06, '4', '8', '0', '9', '1', '3'};
}

// Drains every message the parser can produce from the bytes pushed so far.
std::vector<Message> parseAll(FrameParser& p) {
    std::vector<Message> out;
    while (auto m = p.next())
        out.push_back(std::move(*m));
    return out;
}

// One hand-checked case: a frame and exactly the bytes it must encode to.
struct Golden {
    const char* name;
    Frame frame;
    Bytes bytes;
};

const std::vector<Golden>& goldens() {
    // Read from the first case, a frame is laid out as follows. It starts with A5 5A, then a
    // 16-bit little-endian payload length (07 00 = 7), then the first two Frame values as single
    // bytes (01 01). The payload and two CRC bytes follow. The vector is static, so every test
    // shares one copy and can pick cases by position.
    static const std::vector<Golden> g = {
        {"connect request",
         {1, 0x01, pw480913()},
         {0xA5, 0x5A, 0x07, 0x00, 0x01, 0x01, 0x06, 0x34, 0x38, 0x30, 0x39, 0x31, 0x33, 0x99,
          0xF5}},
        {"connect answer ok",
         {1, 0x81, {0x00}},
         {0xA5, 0x5A, 0x01, 0x00, 0x01, 0x81, 0x00, 0x28, 0x50}},
        {"frequency 10",
         {2, 0x06,
          [] {
              // 10 as a 32-bit little-endian value, then the 7-byte password, gives a length of 11
              // (0x0B).
              Bytes b{0x0A, 0, 0, 0};
              auto p = pw480913();
              b.insert(b.end(), p.begin(), p.end());
              return b;
          }()},
         {0xA5, 0x5A, 0x0B, 0x00, 0x02, 0x06, 0x0A, 0x00, 0x00, 0x00, 0x06, 0x34, 0x38, 0x30, 0x39,
          0x31, 0x33, 0x6C, 0x13}},
        {"nak crc error",
         {7, 0xFF, {0x05}},
         {0xA5, 0x5A, 0x01, 0x00, 0x07, 0xFF, 0x05, 0x29, 0xF2}},
        {"country report",
         {0, 0xE5, {0x03, 0, 0, 0}},
         {0xA5, 0x5A, 0x04, 0x00, 0x00, 0xE5, 0x03, 0x00, 0x00, 0x00, 0x0C, 0x6A}},
        {"empty payload", {9, 0x05, {}}, {0xA5, 0x5A, 0x00, 0x00, 0x09, 0x05, 0xC6, 0x77}},
    };
    return g;
}

} // namespace

TEST(Crc16, CheckValueOfModbusVariant) {
    const std::string s = "123456789";
    // The check input "123456789" must give 0x4B37 for the MODBUS variant.
    EXPECT_EQ(crc16(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size())), 0x4B37);
}

TEST(Crc32, CheckValueOfIsoHdlcVariant) {
    const std::string s = "123456789";
    EXPECT_EQ(crc32(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size())),
              0xCBF43926u);
    // An empty input gives 0 because the initial all-ones value and the final inversion cancel.
    EXPECT_EQ(crc32({}), 0u);
}

TEST(FrameCodec, GoldenVectorsEncodeAndDecode) {
    // Each case must encode to its bytes and decode back to exactly one equal Frame, with nothing
    // left pending.
    for (const auto& g : goldens()) {
        SCOPED_TRACE(g.name);
        EXPECT_EQ(encodeFrame(g.frame), g.bytes);
        FrameParser p;
        p.push(g.bytes);
        auto msgs = parseAll(p);
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_EQ(std::get<Frame>(msgs[0]), g.frame);
        EXPECT_FALSE(p.hasPartial());
    }
}

TEST(FrameParser, ByteByByteGivesTheSameMessages) {
    Bytes stream;
    for (const auto& g : goldens())
        stream.insert(stream.end(), g.bytes.begin(), g.bytes.end());
    // A text line follows the frames, so frames and lines must mix in one stream.
    const Bytes line = {'S', 'T', ',', 'G', 'S', '\r', '\n'};
    stream.insert(stream.end(), line.begin(), line.end());
    FrameParser p;
    std::vector<Message> msgs;
    // Pushing one byte at a time and draining after each push forces every frame to be assembled
    // across many pushes.
    for (auto b : stream) {
        p.push(std::span(&b, 1));
        for (auto m = p.next(); m; m = p.next())
            msgs.push_back(*m);
    }
    // All frames plus the one line arrive, but stats().frames counts frames only.
    ASSERT_EQ(msgs.size(), goldens().size() + 1);
    EXPECT_EQ(std::get<TextLine>(msgs.back()).text, "ST,GS");
    EXPECT_EQ(p.stats().frames, goldens().size());
}

TEST(FrameParser, ResynchronisesAndCountsErrors) {
    // good is the connect answer; badCrc is the connect request with its last CRC byte inverted.
    const auto& good = goldens()[1].bytes;
    Bytes badCrc = goldens()[0].bytes;
    badCrc.back() ^= 0xFF;
    // Each case is a damaging prefix followed by the good frame, which must still come out alone.
    // In "binary garbage" the A5 is followed by 00, not 5A. In "length over the limit" the bytes
    // 01 04 read as 0x0401 = 1025 and must count as a length error. Only a lower bound is checked
    // for garbageBytes.
    struct Case {
        const char* name;
        Bytes prefix;
        std::uint64_t crcErrors, lengthErrors, minGarbage;
    } cases[] = {
        {"binary garbage", {0x00, 0xFF, 0x13, 0xA5, 0x00}, 0, 0, 5},
        {"lone start byte", {0xA5}, 0, 0, 1},
        {"frame with bad crc", badCrc, 1, 0, 1},
        {"length over the limit", {0xA5, 0x5A, 0x01, 0x04, 0x01, 0x01}, 0, 1, 1},
        {"printable run cut by binary", {'a', 'b', 'c', 0x01}, 0, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameParser p;
        Bytes stream = c.prefix;
        stream.insert(stream.end(), good.begin(), good.end());
        p.push(stream);
        auto msgs = parseAll(p);
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_EQ(std::get<Frame>(msgs[0]), goldens()[1].frame);
        EXPECT_EQ(p.stats().crcErrors, c.crcErrors);
        EXPECT_EQ(p.stats().lengthErrors, c.lengthErrors);
        EXPECT_GE(p.stats().garbageBytes, c.minGarbage);
    }
}

TEST(FrameParser, GoodFrameInsideDamagedOneIsFound) {
    // A frame whose LEN claims more bytes than came swallows the next good
    // frame; its CRC fails and the good frame is still found.
    Bytes stream = {0xA5, 0x5A, 0x03, 0x00, 0x01, 0x01};
    // The damaged header claims 3 payload bytes but gives none, so the first 5 bytes of the nak
    // frame fall into its payload and CRC.
    const auto& good = goldens()[3].bytes;
    stream.insert(stream.end(), good.begin(), good.end());
    FrameParser p;
    p.push(stream);
    auto msgs = parseAll(p);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(std::get<Frame>(msgs[0]), goldens()[3].frame);
    EXPECT_EQ(p.stats().crcErrors, 1u);
}

TEST(FrameParser, PartialFrameWaitsAndCanBeDropped) {
    const auto& g = goldens()[0].bytes;
    FrameParser p;
    // Only 5 of the 15 bytes arrive, so the parser must wait rather than give or discard a
    // message.
    p.push(std::span(g).first(5));
    EXPECT_FALSE(p.next());
    EXPECT_TRUE(p.hasPartial());
    // Discarding those 5 bytes lets the next frame start from a clean state.
    p.dropPartial();
    EXPECT_FALSE(p.hasPartial());
    p.push(goldens()[1].bytes);
    auto m = p.next();
    ASSERT_TRUE(m);
    EXPECT_EQ(std::get<Frame>(*m), goldens()[1].frame);
}

TEST(FrameParser, DroppingAStalledHeaderKeepsTheFrameBehindIt) {
    // A garbage header claims 255 bytes; the good frame behind it waits with it.
    Bytes stream = {0xA5, 0x5A, 0xFF, 0x00, 0x01, 0x01};
    // The header claims 255 bytes but only the 9-byte good frame follows, so next() waits. After
    // dropPartial, just the six header bytes count as garbage and the good frame is parsed from
    // the kept bytes.
    const auto& good = goldens()[1].bytes;
    stream.insert(stream.end(), good.begin(), good.end());
    FrameParser p;
    p.push(stream);
    EXPECT_FALSE(p.next());
    p.dropPartial();
    auto m = p.next();
    ASSERT_TRUE(m);
    EXPECT_EQ(std::get<Frame>(*m), goldens()[1].frame);
    EXPECT_FALSE(p.hasPartial());
    EXPECT_EQ(p.stats().garbageBytes, 6u);
}

TEST(FrameParser, TextLinesEndWithLfAndBlankLinesAreSkipped) {
    // A CR before the LF is dropped, and the empty lines from the second CRLF and the lone LF
    // yield no message.
    const std::string s = "R\r\n\r\n\nT\n";
    FrameParser p;
    p.push(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    auto msgs = parseAll(p);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(std::get<TextLine>(msgs[0]).text, "R");
    EXPECT_EQ(std::get<TextLine>(msgs[1]).text, "T");
    // Output lines end with CR LF, even though an LF alone ends a line on input.
    EXPECT_EQ(encodeTextLine("R"), (Bytes{'R', '\r', '\n'}));
}

TEST(FrameParser, OverlongLineIsGarbage) {
    // 300 characters is over the line limit, so the run up to its LF is dropped as garbage and the
    // next line, Z, still comes through.
    std::string s(300, 'x');
    s += "\nZ\n";
    FrameParser p;
    p.push(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    auto msgs = parseAll(p);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(std::get<TextLine>(msgs[0]).text, "Z");
    EXPECT_GE(p.stats().garbageBytes, 300u);
}

TEST(FrameParser, AnOverlongLineIsGarbageUpToItsEndHoweverItArrives) {
    // 257 characters, then more of the same line: nothing of it is a command.
    const std::string s = std::string(257, 'X') + "R\r\nZ\r\n";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
    // The same stream is pushed whole, byte by byte, in 7-byte pieces and in 257-byte pieces, so
    // the limit must hold wherever a push splits the line.
    for (std::size_t piece : {s.size(), std::size_t(1), std::size_t(7), std::size_t(257)}) {
        SCOPED_TRACE(piece);
        FrameParser p;
        std::vector<Message> msgs;
        for (std::size_t at = 0; at < s.size(); at += piece) {
            p.push(std::span(bytes + at, std::min(piece, s.size() - at)));
            for (auto m = p.next(); m; m = p.next())
                msgs.push_back(*m);
        }
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_EQ(std::get<TextLine>(msgs[0]).text, "Z");
        // The garbage is 257 X characters plus R, CR and LF, 260 bytes; the Z line is not counted.
        EXPECT_EQ(p.stats().garbageBytes, 260u);
    }
}

TEST(FrameParser, AFrameEndsAnOverlongLine) {
    // 300 X characters with no LF come before a frame, and the frame must still be found even when
    // every byte is pushed alone.
    Bytes stream(300, 'X');
    const auto& good = goldens()[1].bytes;
    stream.insert(stream.end(), good.begin(), good.end());
    FrameParser p;
    for (auto b : stream)
        p.push(std::span(&b, 1));
    const auto msgs = parseAll(p);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(std::get<Frame>(msgs[0]), goldens()[1].frame);
}

TEST(FrameParser, A256CharacterLineIsStillALine) {
    // 256 characters is accepted, while 257 made the whole line garbage in the test above.
    const std::string s = std::string(256, 'X') + "\r\n";
    FrameParser p;
    p.push(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    const auto msgs = parseAll(p);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(std::get<TextLine>(msgs[0]).text.size(), 256u);
}

TEST(FrameParser, TheGapEndsAnOverlongLine) {
    const std::string s(300, 'X');
    FrameParser p;
    p.push(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    // With no LF the 300 characters stay pending. dropPartial stands for a gap in the stream and
    // must also clear the overlong state, or R would be taken as more of the long line.
    EXPECT_TRUE(p.hasPartial());
    p.dropPartial();
    EXPECT_FALSE(p.hasPartial());
    const std::string r = "R\r\n";
    p.push(std::span(reinterpret_cast<const std::uint8_t*>(r.data()), r.size()));
    const auto msgs = parseAll(p);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(std::get<TextLine>(msgs[0]).text, "R");
}

TEST(Payload, LittleEndianFieldsAndShortReads) {
    PayloadWriter w;
    // u16 0x3456 becomes 56 34, i32 -2 becomes FE FF FF FF, and f64 1.5 becomes six zero bytes
    // then F8 3F. The text becomes a length byte followed by its characters.
    w.u8(0x12).u16(0x3456).i32(-2).f64(1.5).text("480913");
    const Bytes expected = {0x12, 0x56, 0x34, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0xF8, 0x3F, 0x06, '4',  '8',  '0',  '9',  '1',  '3'};
    EXPECT_EQ(w.data(), expected);
    PayloadReader r(expected);
    EXPECT_EQ(r.u8(), 0x12);
    EXPECT_EQ(r.u16(), 0x3456);
    EXPECT_EQ(r.i32(), -2);
    EXPECT_EQ(r.f64(), 1.5);
    EXPECT_EQ(r.text(), "480913");
    EXPECT_TRUE(r.atEnd());
    // Reading past the end gives an empty result and turns ok() false.
    EXPECT_FALSE(r.u8());
    EXPECT_FALSE(r.ok());

    // The length byte claims 5 characters but only 2 follow, so text() fails instead of returning
    // a short string.
    const Bytes shortText = {0x05, 'a', 'b'};
    PayloadReader r2(shortText);
    EXPECT_FALSE(r2.text());
    EXPECT_FALSE(r2.ok());
}
