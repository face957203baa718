// The box's protocol front end: bytes from the host become model calls, and
// the model's answers and reports become frames and text lines. It also owns
// the box's clock as the line sees it: the model's ticks and the report stream.
// No I/O: bytes leave through the fault injector into an output queue that the
// transport drains.
#pragma once

#include "opbox/frontend/fault_injector.h"
#include "opbox/model/opbox_model.h"
#include "protocol/command_codec.h"
#include "protocol/frame_codec.h"
#include "protocol/reports.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

namespace opbox {

// A half-received frame or line older than this is dropped.
inline constexpr std::int64_t kInterByteGapUs = 50'000;
// A streamed report is skipped while this much output still waits: a box whose
// line is slower than its report rate drops reports rather than queueing them.
inline constexpr std::size_t kMaxStreamBacklog = 512;
// A download whose host says nothing for this long is abandoned: the box
// leaves its bootloader and restarts with the programme it had.
inline constexpr std::int64_t kBootIdleUs = 5'000'000;

// Keeps the non-volatile parameters (the EEPROM write); false when it failed.
using NonVolatileStore = std::function<bool(const NonVolatile&)>;

struct FrontEndStats {
    std::uint64_t requests = 0;
    std::uint64_t answers = 0;
    std::uint64_t reports = 0;
    std::uint64_t lines = 0;
    std::uint64_t textCommands = 0;
    std::uint64_t naks = 0;
    std::uint64_t repeats = 0; // requests answered again from memory
    std::uint64_t skippedReports = 0;
    std::uint64_t ignoredBytes = 0; // received while hung
};

class FrontEnd {
public:
    FrontEnd(OpBoxModel& box, FaultInjector& faults, std::int64_t nowUs);

    // A host is on the line (a TCP client connected, or the pty exists):
    // the stream starts. Detaching stops output and forgets partial input; a
    // download under way ends there, the box keeping the programme it had.
    void attach(std::int64_t nowUs);
    void detach();
    bool attached() const { return attached_; }

    // Bytes that came off the line by nowUs, the first at firstByteUs and the
    // last at lastByteUs (both nowUs when not given). The input gap is judged
    // by those times, so bytes that arrived while the simulator was busy are
    // not taken for a pause on the line.
    void receive(std::span<const std::uint8_t> bytes, std::int64_t nowUs);
    void receive(std::span<const std::uint8_t> bytes, std::int64_t nowUs, std::int64_t firstByteUs,
                 std::int64_t lastByteUs);
    // Moves the model's time on and sends any report that is due.
    void advance(std::int64_t nowUs);
    // When advance() next has something to do.
    std::int64_t nextWakeUs() const;
    // Whether the weight stream runs (a host attached, a rate, a streaming
    // protocol, no download under way).
    bool streaming() const;

    // A request that changes the non-volatile parameters is answered only
    // once the store has kept them. When it fails the request is undone and
    // refused with status 3, as by a box whose EEPROM write fails.
    void setNonVolatileStore(NonVolatileStore store) { store_ = std::move(store); }

    // Power cycle from the control channel; the box announces it.
    void powerCycle(std::int64_t nowUs);

    const FrontEndStats& stats() const { return stats_; }
    const wire::ParserStats& parserStats() const { return parser_.stats(); }
    nlohmann::json describe() const;

private:
    void tickModel(std::int64_t nowUs);
    // The bootloader's idle time-out and the report stream.
    void runTimers(std::int64_t nowUs);
    void pushByte(std::uint8_t b, std::int64_t nowUs);
    // Drops a half-received frame or line whose last byte came more than the
    // gap before atUs, and acts on the messages it was holding back.
    void expirePartial(std::int64_t atUs, std::int64_t nowUs);
    void takeParsed(std::int64_t nowUs);
    void onFrame(const wire::Frame& f, std::int64_t nowUs);
    void dispatch(const wire::Frame& f, std::int64_t nowUs);
    void executeKept(const wire::CommandInfo& info, const wire::Frame& f, std::int64_t nowUs);
    void onText(const std::string& line, std::int64_t nowUs);
    void execute(const wire::CommandInfo& info, const wire::Frame& f, std::int64_t nowUs);
    void provoked(std::uint8_t seq, wire::Report code, const wire::CommandInfo& info,
                  std::int64_t nowUs);
    void answer(const wire::Frame& request, Status s, const wire::AnswerValue& data,
                std::int64_t nowUs);
    void sendFrame(std::uint8_t seq, std::uint8_t cmd, std::vector<std::uint8_t> payload,
                   OutKind kind, std::int64_t nowUs);
    void report(std::uint8_t seq, const wire::BoxReport& r, std::int64_t nowUs);
    void weightReport(std::uint8_t seq, std::int64_t nowUs);
    void textWeightLine(std::int64_t nowUs);
    void event(std::uint8_t seq, wire::Event e, std::int64_t nowUs);
    void nakDamagedFrame(std::int64_t nowUs);
    void restartStream(std::int64_t nowUs);
    void abandonDownload(std::int64_t nowUs);
    void syncStream(std::int64_t nowUs);
    std::int64_t reportIntervalUs() const;

    OpBoxModel& box_;
    FaultInjector& faults_;
    wire::FrameParser parser_;
    std::deque<std::uint8_t> recent_; // the last bytes received, to read a damaged frame's SEQ
    std::uint64_t seenCrcErrors_ = 0;
    std::uint64_t seenLengthErrors_ = 0;
    std::int64_t lastByteUs_ = 0;
    std::int64_t tickedUs_ = 0;
    std::int64_t nextReportUs_ = 0;
    int streamRate_ = -1;
    int streamProtocol_ = -1;
    bool streamBoot_ = false;
    std::int64_t lastBootUs_ = 0; // the last command taken in the bootloader
    bool attached_ = false;
    FrontEndStats stats_;
    NonVolatileStore store_;
    // Output of a request held until its parameters are kept.
    struct HeldOutput {
        std::vector<std::uint8_t> bytes;
        OutKind kind;
    };
    std::optional<std::vector<HeldOutput>> held_;
    // The last request carried out, and the frames with its SEQ it sent.
    struct LastRequest {
        wire::Frame request;
        std::vector<HeldOutput> output;
    };
    std::optional<LastRequest> last_;
    std::vector<HeldOutput>* recording_ = nullptr;
};

// The weight as text, as WeightText answers it: the value right-aligned in 8
// characters (with its minus sign), then the unit symbol, e.g. "  12.500kg".
std::string weightText(const Reading& r);
// The text weight line of the active and passive protocols.
std::string weightLine(const Reading& r);

} // namespace opbox
