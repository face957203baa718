/*
 * Drives a front end over its wire protocol from end to end. Requests go in as encoded frames
 * through receive, and time moves only through advance in the fixture's run. Whatever the output
 * queue releases is fed to a host-side frame parser and read back as frames or text lines. The
 * fixture shares one clock, `now`, among the front end, the box model and a fault injector that
 * sits between the front end and the output queue, so faults set on the injector shape what the
 * host sees. The tests cover answer order, refusals, NAKs, framing timeouts, repeats, streaming
 * protocols, faults, firmware download and failed persistence.
 */
#include "opbox/frontend/front_end.h"
#include "protocol/city_gravity.h"
#include "protocol/crc32.h"
#include "protocol/payload.h"
#include "protocol/reports.h"
#include "protocol/text_weight_line.h"
#include "wegrix/include/wegrix.h"

#include <gtest/gtest.h>

using namespace opbox;
using wire::Command;
using wire::Frame;
using wire::PayloadReader;
using wire::PayloadWriter;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Encodes a payload that holds only a password. The default is the password the factory-default
// box accepts, so passing any other text makes a wrong-password request.
Bytes pw(std::string_view p = "480913") {
    return PayloadWriter().text(p).take();
}

// Builds a signed 32-bit value followed by the accepted password, the payload shape used here for
// Frequency and SetUnit.
Bytes i32pw(std::int32_t v) {
    return PayloadWriter().i32(v).text("480913").take();
}

// Builds a request frame. The command enum is narrowed to its one-byte code, and the payload is
// empty unless one is given.
Frame request(std::uint8_t seq, Command c, Bytes payload = {}) {
    return {seq, static_cast<std::uint8_t>(c), std::move(payload)};
}

// A front end on an unpaced line, a noiseless 30 kg box, and a host parser
// that takes whatever the line releases. Time moves only when a test says.
class FrontEndTest : public ::testing::Test {
protected:
    // Noise is switched off before power-on so the power-on zero is taken on a clean sample;
    // attach then starts the front end at time 0.
    FrontEndTest() {
        box.setNoiseCounts(0);
        box.powerOn();
        fe.attach(now);
    }

    // A load set down and read once the platform has stopped ringing; what
    // the line carried meanwhile is dropped.
    void settleAt(double grams) {
        box.setLoadGrams(grams);
        // 4000 ms is longer than the model tests need for the ring to die away and a stable
        // reading to appear.
        run(4000);
        received();
    }
    // The frame is handed over whole at the current time. The front end answers at once, so
    // frames() straight after sees the answer without time moving.
    void send(const Frame& f) { fe.receive(wire::encodeFrame(f), now); }
    void sendText(std::string_view line) { fe.receive(wire::encodeTextLine(line), now); }
    // Moves time on in 1 ms steps, the host reading the line as it goes.
    void run(int ms) {
        for (int i = 0; i < ms; ++i) {
            // Each step adds 1000 µs to the shared clock, so run(ms) moves it by ms milliseconds
            // and calls advance once per step.
            now += 1000;
            fe.advance(now);
            drain();
        }
    }
    void drain() {
        // ready gives the bytes the queue releases by `now`. consume must follow with the same
        // length, or the next ready would hand back the same bytes and the loop would never end.
        for (auto bytes = out.ready(now); !bytes.empty(); bytes = out.ready(now)) {
            host.push(bytes);
            out.consume(bytes.size());
        }
    }
    std::vector<wire::Message> received() {
        drain();
        std::vector<wire::Message> all;
        // Draining first makes the parser see bytes already released. next() then yields complete
        // messages until none is left.
        while (auto m = host.next())
            all.push_back(std::move(*m));
        return all;
    }
    std::vector<Frame> frames() {
        // Text lines are dropped here; only binary frames are kept.
        std::vector<Frame> fs;
        for (auto& m : received()) {
            if (auto* f = std::get_if<Frame>(&m))
                fs.push_back(*f);
        }
        return fs;
    }
    // The one answer to a request sent just now.
    Frame answerTo(const Frame& req) {
        send(req);
        const auto fs = frames();
        // Reports provoked by a request come before its answer. The loop skips them and takes the
        // first frame whose code is the request code with the answer bit set, or a NAK.
        for (const auto& f : fs) {
            if (f.cmd == (req.cmd | wire::kAnswerBit) || f.cmd == wire::kNak)
                return f;
        }
        // With no answer the test is marked failed but goes on with an empty frame, which statusOf
        // then reads as Ok because its payload is empty.
        ADD_FAILURE() << "no answer to command " << int(req.cmd);
        return {};
    }
    wire::Status statusOf(const Frame& req) {
        const Frame a = answerTo(req);
        // The first payload byte of an answer is its status; an empty payload counts as Ok.
        return a.payload.empty() ? wire::Status::Ok : wire::Status(a.payload[0]);
    }
    std::size_t countReports(std::uint8_t code) {
        std::size_t n = 0;
        for (const auto& f : frames())
            n += f.cmd == code && f.seq == wire::kUnsolicited;
        return n;
    }

    // Declared before fe so that it already holds 0 when fe is built from it, since members are
    // built in the order they are declared.
    std::int64_t now = 0;
    // The second argument is the model's random seed, as in the model tests.
    OpBoxModel box{factoryDefaults(), 3};
    OutputQueue out{0};
    // Every answer and report the front end sends passes through faults into out. The busy, lost,
    // corrupt, hang, delay and dribble settings therefore act on what the host drains later.
    FaultInjector faults{out, 5};
    FrontEnd fe{box, faults, now};
    wire::FrameParser host;
};

constexpr auto kWeight = static_cast<std::uint8_t>(wire::Report::Weight);

} // namespace

TEST_F(FrontEndTest, ConnectSendsItsEventBeforeTheAnswer) {
    send(request(1, Command::Connect, pw()));
    const auto fs = frames();
    ASSERT_EQ(fs.size(), 2u);
    // The event carries the request's SEQ and comes ahead of the answer.
    EXPECT_EQ(fs[0], (Frame{1, 0xE6, {0x02, 0x00, 0x00, 0x00}}));
    EXPECT_EQ(fs[1], (Frame{1, 0x81, {0x00}}));
    EXPECT_TRUE(box.connected());
}

TEST_F(FrontEndTest, RequestsRefusedWithTheirStatus) {
    struct Case {
        const char* what;
        Frame req;
        wire::Status status;
    };
    // 33 characters, one past the 32 the password field allows.
    Bytes longPw = PayloadWriter().text(std::string(33, '4')).take();
    // Each case has its own SEQ, so none is taken as a repeat of another. No case succeeds, so the
    // box stays unconnected, locked and out of factory mode for the cases after it.
    const std::vector<Case> cases = {
        {"wrong password", request(1, Command::Connect, pw("480914")), wire::Status::IllegalData},
        {"unknown command", {2, 0x40, {}}, wire::Status::InvalidCommand},
        {"a report code", {3, 0x0D, {}}, wire::Status::InvalidCommand},
        {"short value", request(4, Command::Frequency, {0x0A, 0x00, 0x06}),
         wire::Status::LengthError},
        {"trailing byte", request(5, Command::IdentifyHardware, {0x00}), wire::Status::LengthError},
        {"password over 32", request(6, Command::Connect, longPw), wire::Status::LengthError},
        {"protocol 9", request(7, Command::ChangeProtocol, {9}), wire::Status::IllegalData},
        {"rate 500", request(8, Command::Frequency, i32pw(500)), wire::Status::InvalidData},
        {"learning outside factory mode", request(9, Command::ZeroStudy, pw()),
         wire::Status::InvalidCommand},
        {"adjust while locked",
         request(10, Command::Adjust,
                 PayloadWriter().u8(1).u8(0).i32(0).u8(255).i32(9800000).text("480913").take()),
         wire::Status::InvalidCommand},
        {"block outside the bootloader",
         request(11, Command::BootWrite, PayloadWriter().u32(0).u8(1).take()),
         wire::Status::InvalidCommand},
        {"unit row 8", request(12, Command::SetUnit, i32pw(8)), wire::Status::IllegalData},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusOf(c.req), c.status) << c.what;
}

TEST_F(FrontEndTest, AnswersCarryTheirData) {
    // 12.5 kg is settled before the text weight is asked for.
    settleAt(12500);
    auto textOf = [&](Command c, Bytes payload) {
        const Frame a = answerTo(request(20, c, std::move(payload)));
        PayloadReader r(a.payload);
        // The status byte comes first and must be Ok before the text is read.
        EXPECT_EQ(r.u8(), 0);
        // A missing or unreadable text becomes "?" so that the comparison fails visibly.
        return r.text().value_or("?");
    };
    EXPECT_EQ(textOf(Command::IdentifyHardware, {}), "OPBOX-HW21-000001");
    // The text weight is right-aligned in a fixed width with kg's three decimals.
    EXPECT_EQ(textOf(Command::WeightText, {}), "  12.500kg");
    EXPECT_EQ(textOf(Command::GetLeadInfo, pw()), "COUNT=0;DATE=2024-01-01");
    EXPECT_EQ(textOf(Command::GetLeadInfoEx, pw()), "COUNT=0;DATE=2024-01-01");
    const Frame boot = answerTo(request(21, Command::BootEnter));
    EXPECT_EQ(boot.payload, (Bytes{0x00, 0x00, 0x02})); // status 0, 512
}

TEST_F(FrontEndTest, WeightRequestGetsItsReportFirst) {
    settleAt(2500);
    // A rate of 0 stops the weight stream, so only the requested report and its answer come back.
    ASSERT_EQ(statusOf(request(1, Command::Frequency, i32pw(0))), wire::Status::Ok);
    send(request(9, Command::Weight, pw()));
    const auto fs = frames();
    ASSERT_EQ(fs.size(), 2u);
    // The provoked report echoes the request's SEQ rather than the unsolicited one.
    EXPECT_EQ(fs[0].seq, 9);
    EXPECT_EQ(fs[0].cmd, kWeight);
    EXPECT_EQ(fs[1], (Frame{9, 0x87, {0x00}}));
    PayloadReader r(fs[0].payload);
    EXPECT_EQ(r.f64(), 2.5);  // net
    EXPECT_EQ(r.f64(), 0.0);  // tare
    EXPECT_EQ(r.f64(), 2.5);  // gross
    EXPECT_EQ(r.u8(), 1);     // kind: net, tare and gross
    EXPECT_EQ(r.u8(), 3);     // decimals
    EXPECT_EQ(r.u8(), 1);     // kg
    r.i32();                  // raw
    r.i32();                  // filtered
    r.i32();                  // zero
    // On this box the weight AD counts grams, so 2500 g gives 2500.
    EXPECT_EQ(r.i32(), 2500); // weight AD
    EXPECT_EQ(r.u16(), WG_STATUS_STABLE);
    EXPECT_TRUE(r.atEnd());
}

TEST_F(FrontEndTest, InfoTemperatureAndCountryReportsPrecedeTheAnswer) {
    // No time passes between send and frames(), so the default weight stream adds nothing and all
    // three frames belong to this request.
    send(request(3, Command::GetInfo, pw()));
    auto fs = frames();
    ASSERT_EQ(fs.size(), 3u);
    EXPECT_EQ(fs[0].cmd, 0xE2);
    PayloadReader info(fs[0].payload);
    EXPECT_EQ(info.i32(), 0);
    EXPECT_EQ(info.i32(), 0);
    EXPECT_EQ(info.i32(), 0); // kg
    EXPECT_EQ(info.i32(), 7); // 30 kg
    EXPECT_EQ(info.i32(), 5); // precision row
    // The gravity reported is the factory's, because the box has not been adjusted.
    EXPECT_EQ(info.i32(), wire::factoryGravityMicro());
    EXPECT_EQ(fs[1].cmd, 0xE3);
    PayloadReader version(fs[1].payload);
    // The version report is a text followed by three integers.
    EXPECT_EQ(version.text(), "1203");
    EXPECT_EQ(version.i32(), 2024);
    EXPECT_EQ(version.i32(), 3);
    EXPECT_EQ(version.i32(), 18);
    EXPECT_EQ(fs[2], (Frame{3, 0x94, {0x00}}));

    send(request(4, Command::GetTemperature, pw()));
    fs = frames();
    ASSERT_EQ(fs.size(), 2u);
    EXPECT_EQ(fs[0].cmd, 0xE4);
    // The temperature report has a fixed size, whatever the learnt points hold.
    EXPECT_EQ(fs[0].payload.size(), 12u + 15u * 16u);

    send(request(5, Command::GetCountry, pw()));
    fs = frames();
    ASSERT_EQ(fs.size(), 2u);
    // Country code 0 is sent as a four-byte integer.
    EXPECT_EQ(fs[0], (Frame{5, 0xE5, {0, 0, 0, 0}}));
}

TEST_F(FrontEndTest, EveryCommandAnswersAsItsTableRowSays) {
    // The stream is stopped so that each request's frames are only its own reports and answer.
    ASSERT_EQ(statusOf(request(1, Command::Frequency, i32pw(0))), wire::Status::Ok);
    std::uint8_t seq = 10;
    for (const auto& row : wire::kCommandTable) {
        if (row.bootloader)
            continue; // the download test drives these in their order
        SCOPED_TRACE(std::string(row.name));
        wire::Request fields;
        // Each value field gets 1, which keeps the request the right length although the value
        // itself may be refused; Data fields get no value.
        for (auto f : row.fields)
            if (f != wire::Field::Data)
                fields.values.push_back(1);
        if (row.password)
            fields.password = "480913";
        const auto payload = wire::encodeRequest(row.code, fields);
        ASSERT_TRUE(payload);
        // Incrementing first gives every row a fresh SEQ, so no request is answered as a repeat.
        send(request(++seq, row.code, *payload));
        const auto fs = frames();
        ASSERT_FALSE(fs.empty());
        // The answer is always the last frame, after any reports it provoked.
        const Frame& answer = fs.back();
        ASSERT_EQ(answer.cmd, wire::answerCode(row.code));
        ASSERT_FALSE(answer.payload.empty());
        const auto status = wire::Status(answer.payload[0]);
        // Length and password are right, so only other refusals, such as a locked box, may come
        // back.
        EXPECT_NE(status, wire::Status::LengthError);
        EXPECT_NE(status, wire::Status::IllegalData) << "the password was right";
        std::vector<wire::Report> reports;
        // Every frame ahead of the answer must be one of this request's reports and must decode.
        for (std::size_t i = 0; i + 1 < fs.size(); ++i) {
            EXPECT_EQ(fs[i].seq, seq);
            reports.push_back(wire::Report(fs[i].cmd));
            EXPECT_TRUE(wire::decodeReport(fs[i]));
        }
        // A refusal provokes no reports and carries only its status byte.
        if (status != wire::Status::Ok) {
            EXPECT_TRUE(reports.empty());
            EXPECT_EQ(answer.payload.size(), 1u) << "a refusal carries no data";
            continue;
        }
        // The reports must match the row's list in kind and in order.
        EXPECT_EQ(reports, std::vector<wire::Report>(row.provokes.begin(), row.provokes.end()));
        if (row.event) {
            const auto event = wire::decodeReport(fs.front());
            EXPECT_EQ(std::get<wire::EventReport>(*event).code, int(*row.event));
        }
        // The answer's data after the status byte must decode as the row describes, and be text
        // only where the row says so.
        const auto data = wire::decodeAnswer(row.code, std::span(answer.payload).subspan(1));
        ASSERT_TRUE(data);
        EXPECT_EQ(std::holds_alternative<std::string>(*data), row.answer == wire::AnswerData::Text);
    }
}

TEST_F(FrontEndTest, DamagedFramesAreNakedWithTheSeqAsReceived) {
    Bytes bad = wire::encodeFrame(request(7, Command::Connect, pw()));
    // Flipping the low bit of the last byte breaks the frame's check, so it is refused with a NAK
    // that keeps the SEQ of 7 it arrived with.
    bad.back() ^= 0x01;
    fe.receive(bad, now);
    EXPECT_EQ(frames(), (std::vector<Frame>{{7, 0xFF, {0x05}}}));

    fe.receive(Bytes{0xA5, 0x5A, 0x01, 0x05}, now); // LEN 1281
    // This length is refused as soon as it is read, before any SEQ byte, so the NAK carries SEQ 0.
    EXPECT_EQ(frames(), (std::vector<Frame>{{0, 0xFF, {0x02}}}));

    // Garbage before a good frame costs nothing but itself.
    fe.receive(Bytes{0x00, 0x13, 0xA5, 0x77}, now);
    // The lone 0xA5 is not followed by the second sync byte, so it is skipped with the rest of the
    // garbage.
    EXPECT_EQ(statusOf(request(8, Command::Lock, pw())), wire::Status::Ok);
}

TEST_F(FrontEndTest, HalfAFrameIsDroppedAfterTheGap) {
    ASSERT_EQ(statusOf(request(1, Command::Frequency, i32pw(0))), wire::Status::Ok);
    const Bytes whole = wire::encodeFrame(request(2, Command::Lock, pw()));
    // Only the first five bytes are sent, followed by 100 ms of silence.
    fe.receive(std::span(whole).first(5), now);
    run(100);
    // The new frame is answered on its own: the stale half was dropped, not joined to it.
    send(request(3, Command::Lock, pw()));
    const auto fs = frames();
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0].seq, 3);
}

TEST_F(FrontEndTest, AFrameCutShortIsDroppedWhenItsGapRunsOutNotWhenTheNextByteComes) {
    ASSERT_EQ(statusOf(request(1, Command::Frequency, i32pw(0))), wire::Status::Ok);
    // LEN 7 holds back the whole request behind it, one byte short.
    Bytes bytes = {0xA5, 0x5A, 0x07, 0x00, 0x05, 0x01};
    const Bytes identify = wire::encodeFrame(request(30, Command::IdentifyHardware));
    bytes.insert(bytes.end(), identify.begin(), identify.end());
    // All bytes are handed over at once: the bogus header, then the whole identify frame.
    fe.receive(bytes, now);
    run(40);
    // After 40 ms the front end is still waiting for the missing byte, so the identify request
    // caught inside the bogus frame is held back too.
    EXPECT_TRUE(frames().empty());
    const std::int64_t deadline = fe.nextWakeUs();
    // nextWakeUs gives the time the wait ends, and it is due within 11 ms.
    EXPECT_LE(deadline, now + 11'000);
    run(20);
    // Once the wait has run out, the partial frame is dropped and the bytes behind its header are
    // scanned again. That finds the identify request and answers it.
    const auto fs = frames();
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0].seq, 30);
    EXPECT_EQ(fs[0].cmd, 0x85);
}

TEST_F(FrontEndTest, ReservedRequestCodesAreRefusedWithANak) {
    ASSERT_EQ(statusOf(request(1, Command::Frequency, i32pw(0))), wire::Status::Ok);
    std::uint8_t seq = 40;
    // Each reserved code gets a NAK with status 0x03, never its own code with the answer bit.
    for (int code : {0x7F, 0x80, 0x81, 0xB0, 0xE1, 0xE6, 0xFE, 0xFF}) {
        SCOPED_TRACE(code);
        send({seq, std::uint8_t(code), {}});
        EXPECT_EQ(frames(), (std::vector<Frame>{{seq, wire::kNak, {0x03}}}));
        ++seq;
    }
    // Below the reserved range an unknown code keeps its own answer code.
    send({seq, 0x7E, {}});
    // 0x7E with the answer bit set gives 0xFE.
    EXPECT_EQ(frames(), (std::vector<Frame>{{seq, 0xFE, {0x03}}}));
}

TEST_F(FrontEndTest, ARepeatedRequestIsAnsweredAgainWithoutActingTwice) {
    settleAt(2000);
    ASSERT_EQ(statusOf(request(1, Command::Frequency, i32pw(0))), wire::Status::Ok);
    // The stream is stopped and the frames so far are cleared, so each send below sees only its
    // own frames.
    run(100);
    received();
    const Frame tare = request(2, Command::Tare, pw());
    send(tare);
    const auto first = frames();
    ASSERT_EQ(first.size(), 1u);
    // The tare at 2 kg is answered Ok.
    EXPECT_EQ(first[0].payload, Bytes{0});
    box.setLoadGrams(3000);
    run(4000);
    received();
    // The same SEQ, code and payload: the answer again, the tare untouched.
    send(tare);
    // The stored answer is replayed although 3 kg now stands on the platform, and the tare stays
    // at the 2 kg taken first.
    EXPECT_EQ(frames(), first);
    EXPECT_NEAR(box.reading().tare, 2.0, 0.01);
    // The same request with a new SEQ acts.
    send(request(3, Command::Tare, pw()));
    EXPECT_EQ(frames().size(), 1u);
    // With the new SEQ the tare is taken again, now at 3 kg.
    EXPECT_NEAR(box.reading().tare, 3.0, 0.01);

    // A repeat of a request that provoked reports sends them again, unchanged.
    const Frame weigh = request(4, Command::Weight, pw());
    send(weigh);
    const auto weighed = frames();
    ASSERT_EQ(weighed.size(), 2u);
    box.setLoadGrams(1000);
    run(4000);
    received();
    send(weigh);
    // The replay repeats the first report byte for byte, so it still shows the weight from before
    // the load changed to 1 kg.
    EXPECT_EQ(frames(), weighed);
}

TEST_F(FrontEndTest, ABusyAnswerIsNoReasonNotToActOnTheRepeat) {
    settleAt(2000);
    ASSERT_EQ(statusOf(request(1, Command::Frequency, i32pw(0))), wire::Status::Ok);
    // Only the next answer is turned into Busy.
    faults.busyNext(1);
    const Frame tare = request(2, Command::Tare, pw());
    EXPECT_EQ(statusOf(tare), wire::Status::Busy);
    // The same SEQ, code and payload come again. A Busy answer is not replayed, so this time the
    // tare is taken.
    EXPECT_EQ(statusOf(tare), wire::Status::Ok);
    EXPECT_NEAR(box.reading().tare, 2.0, 0.01);
}

TEST_F(FrontEndTest, BytesThatArrivedInTimeKeepTheirFrameHoweverLateTheyAreTaken) {
    ASSERT_EQ(statusOf(request(1, Command::Frequency, i32pw(0))), wire::Status::Ok);
    const Bytes whole = wire::encodeFrame(request(2, Command::Lock, pw()));
    const std::int64_t started = now;
    fe.receive(std::span(whole).first(5), now);
    // The rest came down the line 1 ms later, but the simulator was held
    // back and only got round to it 100 ms on.
    now += 100'000;
    // The last two arguments are the arrival times of the first and last byte. The gap is judged
    // from those, 1 ms after the first part, not from the hand-over 100 ms late.
    fe.receive(std::span(whole).subspan(5), now, started + 1000, started + 2000);
    const auto fs = frames();
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0].seq, 2);
}

TEST_F(FrontEndTest, DigitalProtocolStreamsAtTheReportRate) {
    run(1000);
    // By default the stream sends 10 reports a second.
    EXPECT_EQ(countReports(kWeight), 10u);
    ASSERT_EQ(statusOf(request(1, Command::Frequency, i32pw(0))), wire::Status::Ok);
    run(500);
    EXPECT_EQ(countReports(kWeight), 0u);
    // A rate of 50 gives 25 reports in 500 ms.
    ASSERT_EQ(statusOf(request(2, Command::Frequency, i32pw(50))), wire::Status::Ok);
    run(500);
    EXPECT_EQ(countReports(kWeight), 25u);
}

TEST_F(FrontEndTest, ActiveProtocolStreamsTextLines) {
    settleAt(1250);
    // Protocol 1 streams text lines instead of frames, also 10 a second.
    ASSERT_EQ(statusOf(request(1, Command::ChangeProtocol, {1})), wire::Status::Ok);
    run(1000);
    std::vector<std::string> lines;
    for (auto& m : received()) {
        if (auto* l = std::get_if<wire::TextLine>(&m))
            lines.push_back(l->text);
    }
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.back(), "ST,GS,--,+   1.250kg");
}

TEST_F(FrontEndTest, PassiveProtocolAnswersTextCommands) {
    settleAt(1250);
    ASSERT_EQ(statusOf(request(1, Command::ChangeProtocol, {2})), wire::Status::Ok);
    run(1000);
    // Protocol 2 sends nothing unless it is asked.
    EXPECT_TRUE(received().empty());
    sendText("T");
    sendText("R");
    const auto msgs = received();
    // Two text commands bring back a single line, which shows a net reading of zero.
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(std::get<wire::TextLine>(msgs[0]).text, "ST,NT,--,+   0.000kg");
}

TEST_F(FrontEndTest, BusyAndLostFaults) {
    box.setLoadGrams(2000);
    run(1000);
    ASSERT_EQ(statusOf(request(1, Command::Frequency, i32pw(0))), wire::Status::Ok);
    faults.busyNext(1);
    EXPECT_EQ(statusOf(request(2, Command::Tare, pw())), wire::Status::Busy);
    // The busy fault also stops the box from acting, so no tare is in use.
    EXPECT_FALSE(box.reading().tareInUse) << "a busy box does nothing";
    faults.loseAnswers(1);
    send(request(3, Command::Weight, pw()));
    const auto fs = frames();
    ASSERT_EQ(fs.size(), 1u) << "the report goes, the answer is lost";
    EXPECT_EQ(fs[0].cmd, kWeight);
    // The fault covered one answer; the next request is answered normally.
    EXPECT_EQ(statusOf(request(4, Command::Lock, pw())), wire::Status::Ok);
}

TEST_F(FrontEndTest, BadCrcFaultDamagesTheNextAnswerOnly) {
    ASSERT_EQ(statusOf(request(1, Command::Frequency, i32pw(0))), wire::Status::Ok);
    // Only the next answer is damaged.
    faults.corruptNext(1, false);
    send(request(2, Command::Weight, pw()));
    const auto fs = frames();
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0].cmd, kWeight);
    // The host parser counts the damaged answer as a CRC error and drops it, while the report
    // before it passes.
    EXPECT_EQ(host.stats().crcErrors, 1u);
    // The front end is not left in a state that refuses commands.
    EXPECT_NE(statusOf(request(3, Command::Lock, pw())), wire::Status::InvalidCommand);
}

TEST_F(FrontEndTest, HungBoxSaysNothingUntilCleared) {
    faults.setHang(true);
    send(request(1, Command::Lock, pw()));
    run(500);
    // While hung, the box answers nothing, even over 500 ms.
    EXPECT_TRUE(received().empty());
    faults.clear();
    // Once the faults are cleared, requests are answered again.
    EXPECT_EQ(statusOf(request(2, Command::Frequency, i32pw(0))), wire::Status::Ok);
}

TEST_F(FrontEndTest, DelayAndDribbleHoldTheOutput) {
    ASSERT_EQ(statusOf(request(1, Command::Frequency, i32pw(0))), wire::Status::Ok);
    // Output is held 200 ms: nothing has arrived at 199 ms and the answer has at 200.
    faults.setDelayMs(200);
    send(request(2, Command::Lock, pw()));
    run(199);
    EXPECT_TRUE(frames().empty());
    run(1);
    EXPECT_EQ(frames().size(), 1u);
    faults.setDelayMs(0);
    // At 5 ms a byte the 9-byte Lock answer takes 45 ms. After 40 ms it is still incomplete; after
    // 45 it is whole.
    faults.setDribbleMs(5);
    send(request(3, Command::Lock, pw())); // 9 bytes
    run(40);
    EXPECT_TRUE(frames().empty());
    run(5);
    EXPECT_EQ(frames().size(), 1u);
}

TEST_F(FrontEndTest, DownloadStopsTheStreamAndRestartsWithTheNewProgramme) {
    // BootEnter answered with status 0 starts the bootloader, which stops the weight stream.
    ASSERT_EQ(answerTo(request(1, Command::BootEnter)).payload[0], 0);
    run(500);
    EXPECT_EQ(countReports(kWeight), 0u);
    // Ordinary commands are refused while the bootloader runs.
    EXPECT_EQ(statusOf(request(2, Command::Lock, pw())), wire::Status::InvalidCommand);
    // The image carries the new version as text, which the box reads from it once the download is
    // finished.
    const std::string text = "....OPBOX-VERSION=1400;DATE=2025-07-01....";
    const Bytes image(text.begin(), text.end());
    ASSERT_EQ(statusOf(request(3, Command::BootWrite, PayloadWriter().u32(0).bytes(image).take())),
              wire::Status::Ok);
    // The finish gives the image's total size and its CRC-32 so that the box can check what it
    // received.
    send(request(4, Command::BootFinish,
                 PayloadWriter().u32(std::uint32_t(image.size())).u32(wire::crc32(image)).take()));
    const auto fs = frames();
    ASSERT_EQ(fs.size(), 2u);
    EXPECT_EQ(fs[0], (Frame{4, 0xB2, {0x00}}));
    // After the answer, an unsolicited event with SEQ 0 announces the restart.
    EXPECT_EQ(fs[1], (Frame{0, 0xE6, {0x03, 0x00, 0x00, 0x00}}));
    EXPECT_EQ(box.nonVolatile().firmware.version, "1400");
    run(1000);
    // The new programme starts streaming again at the default rate.
    EXPECT_EQ(countReports(kWeight), 10u);
}

TEST_F(FrontEndTest, AFloodOfRequestsCostsTheBoxNoMemory) {
    // The host sends far faster than it reads: answers and NAKs beyond the
    // transmit buffer are dropped whole, never queued without end.
    Bytes damaged = wire::encodeFrame(request(7, Command::Connect, pw()));
    damaged.back() ^= 0x01;
    const Bytes identify = wire::encodeFrame(request(8, Command::IdentifyHardware));
    // This makes 10000 messages: 5000 NAKs for the damaged frames and 5000 identify answers.
    // Nothing is drained meanwhile, because time does not move.
    for (int i = 0; i < 5000; ++i) {
        fe.receive(damaged, now);
        fe.receive(identify, now);
    }
    // The transmit buffer holds 4096 bytes (docs/simulator.md), filled to the last message.
    EXPECT_LE(out.pendingBytes(), 4096u);
    // The queue stops within 64 bytes of its limit, so it fills to about the last message that
    // fits and drops the rest whole.
    EXPECT_GT(out.pendingBytes(), 4096u - 64);
    EXPECT_GT(out.droppedMessages(), 9000u);
    // Every damaged frame is counted as NAKed, whether or not its NAK fit in the queue.
    EXPECT_EQ(fe.stats().naks, 5000u);
    const auto fs = frames();
    // Each of the 10000 messages was either delivered or counted as dropped.
    EXPECT_EQ(fs.size() + out.droppedMessages(), 10000u) << "every message sent or counted";
    EXPECT_EQ(host.stats().crcErrors + host.stats().lengthErrors, 0u) << "no frame is cut";
    // The front end still answers after the flood.
    EXPECT_EQ(statusOf(request(9, Command::Lock, pw())), wire::Status::Ok);
}

TEST_F(FrontEndTest, AChangeThatCannotBeKeptIsRefusedAndUndone) {
    std::vector<NonVolatile> kept;
    bool eepromWorks = false;
    // The hook stands for the non-volatile write. Returning false makes every stored change fail,
    // and kept records only the writes that succeed.
    fe.setNonVolatileStore([&](const NonVolatile& nv) {
        if (eepromWorks)
            kept.push_back(nv);
        return eepromWorks;
    });
    // Frequency is answered Ok while the store fails, so a rate change does not go through the
    // store.
    ASSERT_EQ(statusOf(request(1, Command::Frequency, i32pw(0))), wire::Status::Ok);
    EXPECT_TRUE(kept.empty()) << "nothing non-volatile changed";
    const Frame setUnit = request(2, Command::SetUnit, i32pw(6));
    // A unit change must be stored, so it is refused and the value goes back.
    EXPECT_EQ(statusOf(setUnit), wire::Status::InvalidCommand);
    EXPECT_EQ(box.nonVolatile().mainUnit, 0) << "the old value stays";
    // ChangeProtocol changes only the running protocol and needs no store. SwitchProtocol sets the
    // power-on protocol and is refused.
    EXPECT_EQ(statusOf(request(3, Command::ChangeProtocol, {1})), wire::Status::Ok);
    EXPECT_EQ(statusOf(request(4, Command::SwitchProtocol, {1})), wire::Status::InvalidCommand);
    EXPECT_EQ(box.nonVolatile().powerOnProtocol, 3);
    // The refused changes leave the revision at 0.
    EXPECT_EQ(box.nvRevision(), 0u);
    eepromWorks = true;
    // The same frame, SEQ 2 included, now acts: the refusal was not kept as an answer to replay.
    EXPECT_EQ(statusOf(setUnit), wire::Status::Ok);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].mainUnit, 6);
    EXPECT_EQ(box.nonVolatile().mainUnit, 6);
}

TEST_F(FrontEndTest, AHalfDoneDownloadIsAbandonedWhenItsHostFallsSilentOrGoes) {
    const std::string text = "....OPBOX-VERSION=1400;DATE=2025-07-01....";
    const Bytes image(text.begin(), text.end());
    // Enters the bootloader and writes the whole image at offset 0, but leaves the download
    // unfinished.
    auto startDownload = [&](std::uint8_t seq) {
        ASSERT_EQ(answerTo(request(seq, Command::BootEnter)).payload[0], 0);
        ASSERT_EQ(statusOf(request(seq + 1, Command::BootWrite,
                                   PayloadWriter().u32(0).bytes(image).take())),
                  wire::Status::Ok);
    };
    startDownload(1);
    // 5 s without a word to the bootloader (docs/wire-protocol.md).
    run(5000);
    // At exactly 5 s the bootloader is still active. 20 ms later it has given up, and the old
    // firmware stays.
    EXPECT_TRUE(box.bootActive());
    run(20);
    EXPECT_FALSE(box.bootActive());
    EXPECT_EQ(box.nonVolatile().firmware.version, "1203");
    // Normal commands are served again once the download is abandoned.
    EXPECT_NE(statusOf(request(3, Command::Lock, pw())), wire::Status::InvalidCommand);

    startDownload(4);
    // detach abandons a download at once.
    fe.detach();
    EXPECT_FALSE(box.bootActive());
    fe.attach(now);
    // After the front end is attached again there is no download to finish, so the finish is
    // refused and the firmware is unchanged.
    EXPECT_EQ(statusOf(request(
                  6, Command::BootFinish,
                  PayloadWriter().u32(std::uint32_t(image.size())).u32(wire::crc32(image)).take())),
              wire::Status::InvalidCommand);
    EXPECT_EQ(box.nonVolatile().firmware.version, "1203");
}
