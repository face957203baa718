/*
 * Drives Session against a ScriptedBox over an in-memory link, pinning down sequence numbering,
 * answer matching, repeat rules, timeouts, lost links, text lines, report delivery and tracing.
 * The fixture starts a box with a per-test script, then a Session on the host end feeding a
 * RecordingSink, and applies a short Timing so failing calls end quickly. Each script runs on the
 * box's reader thread for every message the host sends, and answers, stalls or drops the link as a
 * box might. Timing limits leave headroom for slow machines.
 */
#include "session.h"

#include "recording_sink.h"
#include "scripted_box.h"
#include "temp_dir.h"
#include "wegrix.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>

namespace wegrix {
namespace {

using namespace std::chrono_literals;
using testing::RecordingSink;
using testing::ScriptedBox;
using wire::Command;
using Clock = std::chrono::steady_clock;

// Returns null for text lines. Scripts that only ever receive frames dereference the result
// directly.
const wire::Frame* asFrame(const wire::Message& m) {
    return std::get_if<wire::Frame>(&m);
}

// The 150 ms answer timeout keeps timeout cases quick. attempts defaults to 1, so no request is
// repeated unless a test asks for it.
Timing fastTiming(int attempts = 1, std::chrono::milliseconds gap = 5ms) {
    Timing t;
    t.byteGap = gap;
    t.answerTimeout = 150ms;
    t.attempts = attempts;
    return t;
}

class SessionTest : public ::testing::Test {
protected:
    // The box must be built first, because its constructor creates the link pair and hands the
    // host end out through hostEnd for the Session to take. A baud of 0 adds no wire-time
    // allowance, as the paced-line test shows.
    void start(ScriptedBox::Script script, Timing timing = fastTiming(), int baud = 0,
               std::shared_ptr<Trace> trace = nullptr) {
        std::unique_ptr<Transport> hostEnd;
        box_ = std::make_unique<ScriptedBox>(hostEnd, std::move(script));
        session_ = std::make_unique<Session>(std::move(hostEnd), sink_, std::move(trace), baud);
        session_->setTiming(timing);
    }
    // Frames the box received, requests only.
    std::vector<wire::Frame> requests() const {
        std::vector<wire::Frame> out;
        for (const auto& m : box_->received()) {
            if (const auto* f = asFrame(m))
                out.push_back(*f);
        }
        return out;
    }

    // Declared before box_ and session_, so it is destroyed after them and outlives any delivery
    // from the session's reader thread.
    RecordingSink sink_;
    // Declared before session_, so the session is destroyed first while the box thread is still
    // running.
    std::unique_ptr<ScriptedBox> box_;
    std::unique_ptr<Session> session_;
};

// The reply data is the answer payload after the status byte, and the first request of a session
// uses seq 1.
TEST_F(SessionTest, AnswerDataFollowsTheStatus) {
    start([](const wire::Message& m, ScriptedBox& box) {
        box.answer(*asFrame(m), wire::Status::Ok, {2, 'H', 'W'});
    });
    const auto reply = session_->request(Command::IdentifyHardware, {});
    EXPECT_EQ(reply.code, WG_RESULT_OK);
    EXPECT_EQ(reply.data, (std::vector<std::uint8_t>{2, 'H', 'W'}));
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cmd, static_cast<std::uint8_t>(Command::IdentifyHardware));
    EXPECT_EQ(sent[0].seq, 1);
}

// Reports carrying the pending request's seq reach the sink on the calling thread, in arrival
// order, before request returns. threadBusy shows the thread was marked busy while the sink ran.
TEST_F(SessionTest, ProvokedReportsReachTheCallerBeforeTheCallReturns) {
    start([](const wire::Message& m, ScriptedBox& box) {
        const auto& request = *asFrame(m);
        box.send(testing::weightReportFrame(request.seq, 1.5, 4242));
        box.send({request.seq, static_cast<std::uint8_t>(wire::Report::CountryCode), {3, 0, 0, 0}});
        box.answer(request, wire::Status::Ok);
    });
    const auto reply = session_->request(Command::Weight, {});
    EXPECT_EQ(reply.code, WG_RESULT_OK);
    const auto got = sink_.deliveries();
    ASSERT_EQ(got.size(), 2u);
    for (const auto& d : got) {
        EXPECT_EQ(d.thread, std::this_thread::get_id());
        EXPECT_TRUE(d.threadBusy);
    }
    ASSERT_TRUE(std::holds_alternative<WeightReport>(got[0].report));
    EXPECT_EQ(std::get<WeightReport>(got[0].report).weightAd, 4242);
    EXPECT_EQ(std::get<CountryCodeReport>(got[1].report).countryCode, 3);
}

// Reports sent with kUnsolicited reach the sink from another thread, so the test must wait on the
// sink instead of reading it right after the call.
TEST_F(SessionTest, UnsolicitedReportsArriveOnTheReaderThread) {
    start([](const wire::Message& m, ScriptedBox& box) {
        box.send(testing::weightReportFrame(wire::kUnsolicited, 2.0));
        box.answer(*asFrame(m), wire::Status::Ok);
    });
    EXPECT_EQ(session_->request(Command::Zero, {}).code, WG_RESULT_OK);
    ASSERT_TRUE(sink_.waitFor(1));
    const auto got = sink_.deliveries();
    EXPECT_NE(got[0].thread, std::this_thread::get_id());
    EXPECT_TRUE(got[0].threadBusy);
    EXPECT_EQ(std::get<WeightReport>(got[0].report).net, 2.0);
}

// A report whose seq no call is waiting for is dropped, not delivered later. So is a CountryCode
// report with two bytes instead of four.
TEST_F(SessionTest, ReportsNoCallWaitsForAndMalformedOnesAreDropped) {
    start([](const wire::Message& m, ScriptedBox& box) {
        const auto& request = *asFrame(m);
        box.send(testing::weightReportFrame(static_cast<std::uint8_t>(request.seq + 1), 9.0));
        box.send({request.seq, static_cast<std::uint8_t>(wire::Report::CountryCode), {3, 0}});
        box.answer(request, wire::Status::Ok);
    });
    EXPECT_EQ(session_->request(Command::Weight, {}).code, WG_RESULT_OK);
    EXPECT_TRUE(sink_.deliveries().empty());
}

// Each fault is one way a box can fail to answer a single request properly.
enum class Fault { Silent, Nak, Busy, DamagedAnswer, WrongSeq, NoStatus, Disconnect };

struct FaultCase {
    Fault fault;
    std::int32_t code;
};

class SessionFault : public SessionTest, public ::testing::WithParamInterface<FaultCase> {};

// With one attempt, each fault ends the call with its own code, in less than the answer timeout
// plus a second of headroom, and the request is sent only once.
TEST_P(SessionFault, EndsTheCallWithItsCodeWithinTheTimeout) {
    start([fault = GetParam().fault](const wire::Message& m, ScriptedBox& box) {
        const auto& request = *asFrame(m);
        switch (fault) {
        case Fault::Silent:
            break;
        case Fault::Nak:
            box.send({request.seq, wire::kNak, {5}});
            break;
        case Fault::Busy:
            box.answer(request, wire::Status::Busy);
            break;
        case Fault::DamagedAnswer: {
            auto bytes = wire::encodeFrame(
                {request.seq, static_cast<std::uint8_t>(request.cmd | wire::kAnswerBit), {0}});
            // Changing the last encoded byte damages the frame, so the host must not accept it as
            // the answer.
            bytes.back() ^= 0x5A;
            box.sendBytes(bytes);
            break;
        }
        case Fault::WrongSeq:
            // The answer carries seq+1, matches no waiting call, and is ignored until the call
            // times out.
            box.answer({static_cast<std::uint8_t>(request.seq + 1), request.cmd, {}},
                       wire::Status::Ok);
            break;
        case Fault::NoStatus:
            // An answer frame whose payload lacks even the status byte.
            box.send({request.seq, static_cast<std::uint8_t>(request.cmd | wire::kAnswerBit), {}});
            break;
        case Fault::Disconnect:
            box.disconnect();
            break;
        }
    });
    const auto began = Clock::now();
    const auto reply = session_->request(Command::Tare, {});
    const auto took = Clock::now() - began;
    EXPECT_EQ(reply.code, GetParam().code);
    EXPECT_LT(took, 150ms + 1s);
    EXPECT_EQ(requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Faults, SessionFault,
                         ::testing::Values(FaultCase{Fault::Silent, WG_RESULT_TIMEOUT},
                                           FaultCase{Fault::Nak, WG_RESULT_CRC_ERROR},
                                           FaultCase{Fault::Busy, WG_RESULT_BOX_BUSY},
                                           FaultCase{Fault::DamagedAnswer, WG_RESULT_BUSY},
                                           FaultCase{Fault::WrongSeq, WG_RESULT_TIMEOUT},
                                           FaultCase{Fault::NoStatus, WG_RESULT_BUSY},
                                           FaultCase{Fault::Disconnect, WG_RESULT_WRITE_ERROR}));

// After the box drops the link, the call fails well inside the answer timeout and lost() stays
// true. Later requests and sendLine then fail at once with WG_RESULT_WRITE_ERROR.
TEST_F(SessionTest, ALostLinkFailsAtOnceAndStaysLost) {
    start([](const wire::Message&, ScriptedBox& box) { box.disconnect(); });
    const auto began = Clock::now();
    EXPECT_EQ(session_->request(Command::Zero, {}).code, WG_RESULT_WRITE_ERROR);
    EXPECT_LT(Clock::now() - began, 150ms);
    EXPECT_TRUE(session_->lost());
    EXPECT_EQ(session_->request(Command::Zero, {}).code, WG_RESULT_WRITE_ERROR);
    EXPECT_EQ(session_->sendLine("T").code, WG_RESULT_WRITE_ERROR);
}

// With four attempts, a NAK, a busy status and a damaged answer are each followed by a repeat, and
// the fourth attempt gets Ok.
TEST_F(SessionTest, RepeatsADamagedNakedOrBusyAnswerWhileAttemptsRemain) {
    std::atomic<int> seen = 0;
    start(
        [&seen](const wire::Message& m, ScriptedBox& box) {
            const auto& request = *asFrame(m);
            switch (seen++) {
            case 0:
                box.send({request.seq, wire::kNak, {5}});
                break;
            case 1:
                box.answer(request, wire::Status::Busy);
                break;
            case 2: {
                auto bytes = wire::encodeFrame(
                    {request.seq, static_cast<std::uint8_t>(request.cmd | 0x80), {0}});
                // Flipping one bit in this byte damages the answer, so the host treats it as
                // unusable and repeats.
                bytes[6] ^= 1;
                box.sendBytes(bytes);
                break;
            }
            default:
                box.answer(request, wire::Status::Ok);
            }
        },
        fastTiming(4));
    EXPECT_EQ(session_->request(Command::Zero, {}).code, WG_RESULT_OK);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 4u);
    // A repeat is the same request: a box that carried it out answers again
    // from memory instead of acting twice.
    for (std::size_t i = 1; i < sent.size(); ++i)
        EXPECT_EQ(sent[i], sent[0]);
}

// Arrival times are recorded under a mutex: the script appends on the box thread, and the test
// thread reads them after the call.
TEST_F(SessionTest, ABusyBoxGetsFiftyMillisecondsBeforeTheRepeat) {
    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;
    start(
        [&](const wire::Message& m, ScriptedBox& box) {
            const auto& request = *asFrame(m);
            std::size_t seen = 0;
            {
                std::lock_guard lock(mutex);
                arrivals.push_back(Clock::now());
                seen = arrivals.size();
            }
            box.answer(request, seen == 1 ? wire::Status::Busy : wire::Status::Ok);
        },
        fastTiming(2));
    EXPECT_EQ(session_->request(Command::Zero, {}).code, WG_RESULT_OK);
    std::lock_guard lock(mutex);
    ASSERT_EQ(arrivals.size(), 2u);
    // docs/library.md: "a busy box gets 50 ms before the repeat". The repeat
    // can come later on a busy machine, never sooner.
    EXPECT_GE(arrivals[1] - arrivals[0], 50ms);
}

// A Tare that is always answered busy is repeated until all three attempts are used, then ends as
// WG_RESULT_BOX_BUSY. The Zero that gets no answer at all is sent only once, giving four requests
// in total.
TEST_F(SessionTest, StopsRepeatingWhenAttemptsRunOutAndNeverRepeatsASilence) {
    start([](const wire::Message& m, ScriptedBox& box) {
        const auto& request = *asFrame(m);
        if (request.cmd == static_cast<std::uint8_t>(Command::Tare))
            box.answer(request, wire::Status::Busy);
    });
    // setTiming may be called after start; the new timing applies to the next request.
    session_->setTiming(fastTiming(3));
    EXPECT_EQ(session_->request(Command::Tare, {}).code, WG_RESULT_BOX_BUSY);
    EXPECT_EQ(requests().size(), 3u);
    EXPECT_EQ(session_->request(Command::Zero, {}).code, WG_RESULT_TIMEOUT);
    EXPECT_EQ(requests().size(), 4u);
}

// 257 requests wrap the 8-bit seq: 1 to 255 fill the first 255 requests, then 0 is skipped, so the
// 256th uses 1 and the 257th uses 2.
TEST_F(SessionTest, SequenceNumbersRunFromOneTo255AndSkipZero) {
    start([](const wire::Message& m, ScriptedBox& box) {
        box.answer(*asFrame(m), wire::Status::Ok);
    });
    for (int i = 0; i < 257; ++i)
        ASSERT_EQ(session_->request(Command::Zero, {}).code, WG_RESULT_OK);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 257u);
    EXPECT_EQ(sent[0].seq, 1);
    EXPECT_EQ(sent[254].seq, 255);
    EXPECT_EQ(sent[255].seq, 1);
    EXPECT_EQ(sent[256].seq, 2);
}

struct GapCase {
    std::chrono::milliseconds gap;
    std::int32_t code;
};

class SessionByteGap : public SessionTest, public ::testing::WithParamInterface<GapCase> {};

// The box sends four bytes, stalls 60 ms, then sends the rest. With a 5 ms byte gap the stalled
// frame is discarded and the call times out within 400 ms. With a 300 ms gap the pause is
// tolerated and the answer is taken.
TEST_P(SessionByteGap, DropsAnAnswerWhoseBytesPausePastTheGap) {
    auto timing = fastTiming(1, GetParam().gap);
    timing.answerTimeout = 400ms;
    start(
        [](const wire::Message& m, ScriptedBox& box) {
            const auto bytes = wire::encodeFrame(
                {asFrame(m)->seq, static_cast<std::uint8_t>(asFrame(m)->cmd | 0x80), {0}});
            box.sendBytes({bytes.begin(), bytes.begin() + 4});
            std::this_thread::sleep_for(60ms); // the box stalls in mid-frame
            box.sendBytes({bytes.begin() + 4, bytes.end()});
        },
        timing);
    EXPECT_EQ(session_->request(Command::Zero, {}).code, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Gaps, SessionByteGap,
                         ::testing::Values(GapCase{5ms, WG_RESULT_TIMEOUT},
                                           GapCase{300ms, WG_RESULT_OK}));

// Passing 255 as the last seq of an earlier link makes this session continue at 1, skipping 0.
// lastSeq then returns the seq of the latest request.
TEST_F(SessionTest, ANewLinkNumbersOnFromTheLastSeqOfTheOneBefore) {
    std::unique_ptr<Transport> hostEnd;
    box_ = std::make_unique<ScriptedBox>(hostEnd, [](const wire::Message& m, ScriptedBox& box) {
        box.answer(*asFrame(m), wire::Status::Ok);
    });
    session_ = std::make_unique<Session>(std::move(hostEnd), sink_, nullptr, 0, 255);
    session_->setTiming(fastTiming());
    EXPECT_EQ(session_->request(Command::Zero, {}).code, WG_RESULT_OK);
    EXPECT_EQ(session_->request(Command::Zero, {}).code, WG_RESULT_OK);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].seq, 1);
    EXPECT_EQ(sent[1].seq, 2);
    EXPECT_EQ(session_->lastSeq(), 2);
}

// The bogus header claims a body longer than ever arrives. Once the byte gap expires, the host
// must give up on that frame and still find the real answer in the bytes behind it.
TEST_F(SessionTest, AnAnswerHeldBackByAFrameCutShortIsTakenWhenTheGapRunsOut) {
    start([](const wire::Message& m, ScriptedBox& box) {
        // A header whose LEN claims more than ever comes, the answer right
        // behind it, then silence.
        std::vector<std::uint8_t> bytes = {0xA5, 0x5A, 0x20, 0x00, 0x05, 0x01};
        const auto answer = wire::encodeFrame(
            {asFrame(m)->seq, static_cast<std::uint8_t>(asFrame(m)->cmd | 0x80), {0}});
        bytes.insert(bytes.end(), answer.begin(), answer.end());
        box.sendBytes(bytes);
    });
    EXPECT_EQ(session_->request(Command::Zero, {}).code, WG_RESULT_OK);
}

// At 300 baud the request's wire time is added to the 150 ms answer timeout, so a box that answers
// after 300 ms is still heard. At baud 0 nothing is added, and the same answer arrives too late.
TEST_F(SessionTest, APacedLineLengthensTheWaitByTheRequestsWireTime) {
    auto slowBox = [](const wire::Message& m, ScriptedBox& box) {
        std::this_thread::sleep_for(300ms);
        box.answer(*asFrame(m), wire::Status::Ok);
    };
    const std::vector<std::uint8_t> payload(100, 0x55);
    // 108 bytes at 300 baud take 3.6 s on the wire.
    start(slowBox, fastTiming(), 300);
    EXPECT_EQ(session_->request(Command::BootWrite, payload).code, WG_RESULT_OK);
    // The session is destroyed before the box, the same order the fixture's members use.
    session_.reset();
    box_.reset();
    start(slowBox, fastTiming(), 0);
    EXPECT_EQ(session_->request(Command::BootWrite, payload).code, WG_RESULT_TIMEOUT);
}

// askLine sends a text line and returns the next incoming line as the reply data. That line is
// also parsed as a text weight and delivered on the caller's thread.
TEST_F(SessionTest, AskLineTakesTheNextLineAndReportsItOnTheCaller) {
    start([](const wire::Message& m, ScriptedBox& box) {
        if (const auto* line = std::get_if<wire::TextLine>(&m); line && line->text == "R")
            box.sendLine("ST,NT,ZR,+  12.500kg");
    });
    const auto reply = session_->askLine("R");
    EXPECT_EQ(reply.code, WG_RESULT_OK);
    EXPECT_EQ(std::string(reply.data.begin(), reply.data.end()), "ST,NT,ZR,+  12.500kg");
    const auto got = sink_.deliveries();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].thread, std::this_thread::get_id());
    const auto& text = std::get<wire::TextWeightReport>(got[0].report);
    EXPECT_EQ(text.stateText, "S");
    EXPECT_EQ(text.valueText, "12.500");
    EXPECT_EQ(text.indicators, 0x30);
}

// The box never replies, so askLine ends with a timeout.
TEST_F(SessionTest, AskLineTimesOutWhenNoLineComes) {
    start([](const wire::Message&, ScriptedBox&) {});
    EXPECT_EQ(session_->askLine("R").code, WG_RESULT_TIMEOUT);
}

// sendLine only writes and returns without waiting for any reply, so the test waits for the box to
// see the line.
TEST_F(SessionTest, SendLineWritesTheTextCommand) {
    start([](const wire::Message&, ScriptedBox&) {});
    EXPECT_EQ(session_->sendLine("T").code, WG_RESULT_OK);
    ASSERT_TRUE(box_->waitForMessages(1, 2s));
    EXPECT_EQ(std::get<wire::TextLine>(box_->received()[0]).text, "T");
}

// Outside askLine, lines that parse as weights go to the sink on the reader thread. The line that
// is not a weight is dropped, which leaves exactly one delivery.
TEST_F(SessionTest, WeightLinesNoCallAsksForGoToTheReaderThread) {
    start([](const wire::Message& m, ScriptedBox& box) {
        box.sendLine("hello, not a weight");
        box.sendLine("US,GS,--,-    0.25lb");
        box.answer(*asFrame(m), wire::Status::Ok);
    });
    EXPECT_EQ(session_->request(Command::Connect, {}).code, WG_RESULT_OK);
    ASSERT_TRUE(sink_.waitFor(1));
    const auto got = sink_.deliveries();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].thread, std::this_thread::get_id());
    EXPECT_EQ(std::get<wire::TextWeightReport>(got[0].report).tailText, "lb");
}

// Four threads make 25 calls each with a distinct two-byte payload. An answer handed to the wrong
// caller would carry another caller's payload and count as wrong.
TEST_F(SessionTest, CallsFromManyThreadsEachGetTheirOwnAnswer) {
    // The box echoes the request's payload after the status.
    start([](const wire::Message& m, ScriptedBox& box) {
        box.answer(*asFrame(m), wire::Status::Ok, asFrame(m)->payload);
    });
    std::atomic<int> wrong = 0;
    std::vector<std::thread> callers;
    for (std::uint8_t t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (std::uint8_t i = 0; i < 25; ++i) {
                const std::vector<std::uint8_t> mine{t, i};
                const auto reply = session_->request(Command::Frequency, mine);
                if (reply.code != WG_RESULT_OK || reply.data != mine)
                    ++wrong;
            }
        });
    }
    for (auto& c : callers)
        c.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(requests().size(), 100u);
}

// The trace file is read only after the session is destroyed. Each traced frame shows its
// direction and hex bytes, then after a bar the describeMessage text, for requests, answers and
// reports alike.
TEST_F(SessionTest, TracesEveryFrameBothWays) {
    testing::TempDir dir;
    const auto file = dir.path() / "trace.txt";
    start(
        [](const wire::Message& m, ScriptedBox& box) {
            box.send(testing::weightReportFrame(asFrame(m)->seq, 1.25));
            box.answer(*asFrame(m), wire::Status::Ok);
        },
        fastTiming(), 0, Trace::toFile(file.string()));
    ASSERT_EQ(session_->request(Command::Weight, {}).code, WG_RESULT_OK);
    session_.reset();
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const auto trace = text.str();
    EXPECT_NE(trace.find(" TX A5 5A 00 00 01 07 "), std::string::npos) << trace;
    EXPECT_NE(trace.find("| Weight seq=1"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" RX A5 5A 01 00 01 87 00 "), std::string::npos) << trace;
    EXPECT_NE(trace.find("| WeightAnswer seq=1 status=0"), std::string::npos) << trace;
    EXPECT_NE(trace.find("WeightReport seq=1 net=1.25"), std::string::npos) << trace;
}

} // namespace
} // namespace wegrix
