// One open link to a box: the reader thread, request/answer matching by
// sequence number, time-outs and repeats, and report dispatch.
//
// Thread rules:
//  - request(), sendLine() and askLine() may be called from any thread; the
//    session keeps one request on the wire at a time and makes later callers
//    wait their turn.
//  - Reports that carry a request's sequence number are queued for the caller
//    and handed to the sink on the calling thread before the call returns,
//    whether the call succeeds or not.
//  - Reports with sequence 0, and weight lines no call waits for, go to the
//    sink on the reader thread as they arrive.
//  - The sink runs with the thread marked busy (see call_context.h).
//  - stop() ends the link at once from any thread: a waiting call fails, and
//    no report is delivered after it, but a stream report already being
//    delivered on the reader thread is not waited for.
#pragma once

#include "protocol/commands.h"
#include "protocol/frame_codec.h"
#include "reports.h"
#include "trace.h"
#include "transport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace wegrix {

// The shortest pause between two bytes of one frame that drops the frame,
// whatever __Config asks for.
inline constexpr std::chrono::milliseconds kShortestByteGap{20};

struct Timing {
    // A frame or line whose bytes pause for longer than this is dropped.
    std::chrono::milliseconds byteGap{5};
    // How long a call waits for its answer once its request is written.
    std::chrono::milliseconds answerTimeout{2000};
    // How often a request is sent when its answer comes back damaged, as a
    // NAK or "busy"; 1 sends it once.
    int attempts = 1;
};

class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void deliver(const DeviceReport& report) = 0;
};

struct Reply {
    std::int32_t code = 0;          // WG_RESULT_*: 0, a box status, or the library's own code
    std::vector<std::uint8_t> data; // answer payload after its status byte, or a line's text
};

class Session {
public:
    // `baud` is the rate of a paced serial line (each wait grows by the time
    // the request's own bytes take on it); 0 for links without pacing.
    // Requests are numbered on from `lastSeq` (the last number the link
    // before this one used), so that a box cannot take the first request of
    // a new link for a repeat of the last one of the old.
    Session(std::unique_ptr<Transport> transport, ReportSink& sink, std::shared_ptr<Trace> trace,
            int baud, std::uint8_t lastSeq = 0);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void setTiming(const Timing& timing);
    Timing timing() const;

    // Sends a binary request and waits for its answer.
    Reply request(wire::Command command, std::span<const std::uint8_t> payload);
    // Sends a text command that has no answer ("T", "Z").
    Reply sendLine(std::string_view text);
    // Sends a text command and takes the next text line as its answer ("R").
    Reply askLine(std::string_view text);

    // The link went away under the session (peer closed, device unplugged) or
    // was stopped.
    bool lost() const;
    const std::string& portName() const { return transport_->name(); }
    int baud() const { return baud_; }
    // The SEQ of the last request sent.
    std::uint8_t lastSeq() const;
    // Ends the link and joins the reader thread. Not from inside a report.
    void close();
    // Ends the link without waiting: the call waiting for an answer ends with
    // WG_RESULT_PORT_NOT_OPEN, and no further report reaches the sink. False
    // while a report callback still runs on the reader thread; the session
    // must then be kept until readerFinished().
    bool stop();
    bool readerFinished() const { return readerFinished_; }

private:
    struct Pending {
        std::uint8_t seq = 0;
        std::uint8_t answerCmd = 0;
        bool wantsLine = false;
        std::vector<DeviceReport> reports;
        std::optional<std::vector<std::uint8_t>> answer;
        std::optional<std::string> line;
        std::optional<std::uint8_t> nak;
        bool damaged = false;
    };
    enum class Outcome { Answer, Line, Nak, Timeout, WriteFailed, Lost, Stopped };
    struct Exchange {
        Outcome outcome;
        Pending pending;
    };

    Exchange exchange(const wire::Message& message, const Pending& expect, const Timing& timing);
    std::uint8_t nextSeq();
    std::chrono::milliseconds wireTime(std::size_t bytes) const;
    void readLoop();
    // Hands every message the parser has ready to handle(), in order.
    void takeMessages(std::vector<DeviceReport>& unsolicited);
    void handle(wire::Message message, std::vector<DeviceReport>& unsolicited);
    void deliver(const DeviceReport& report);
    // On the reader thread: delivers unless the session was stopped.
    void deliverUnsolicited(const DeviceReport& report);
    void note(const std::string& text);

    std::unique_ptr<Transport> transport_;
    ReportSink& sink_;
    std::shared_ptr<Trace> trace_;
    const int baud_;

    std::mutex callMutex_;             // one request on the wire at a time
    std::atomic<std::uint8_t> seq_{0}; // written under callMutex_

    mutable std::mutex mutex_; // guards what the reader and a caller share
    std::condition_variable changed_;
    std::optional<Pending> pending_;
    Timing timing_;
    bool lost_ = false;
    bool stopped_ = false;

    std::mutex deliveryMutex_; // guards what follows: stop() against the reader's deliveries
    bool delivering_ = false;
    bool stopping_ = false;
    std::atomic<bool> readerFinished_{false};

    wire::FrameParser parser_; // reader thread only
    std::thread reader_;
};

} // namespace wegrix
