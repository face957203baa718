/*
 * Runs one open link. A reader thread started in the constructor feeds bytes to parser_ and passes
 * each message to handle, while callers' requests go one at a time under callMutex_. A call sets
 * pending_ under mutex_, writes its frame or line, and waits on changed_; handle fills pending_
 * with the matching answer, NAK, line or reports and wakes it. Unsolicited reports and stray
 * weight lines reach the sink from the reader thread, while reports tied to a call are delivered
 * by that call afterwards. stop and close both close the transport; only close joins the reader.
 */
#include "session.h"

#include "call_context.h"
#include "wegrix.h"

#include <algorithm>
#include <array>

namespace wegrix {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A box that answers "busy" gets this long before the request is sent again.
constexpr milliseconds kBusyPause{50};

} // namespace

Session::Session(std::unique_ptr<Transport> transport, ReportSink& sink,
                 std::shared_ptr<Trace> trace, int baud, std::uint8_t lastSeq)
    : transport_(std::move(transport)), sink_(sink), trace_(std::move(trace)), baud_(baud),
      seq_(lastSeq) {
    note("link open: " + transport_->name() + (baud_ > 0 ? " at " + std::to_string(baud_) : ""));
    // The reader starts last, once every member it uses is set up.
    reader_ = std::thread([this] { readLoop(); });
}

Session::~Session() {
    close();
}

void Session::close() {
    transport_->close();
    // The reader is not joined from its own thread, as when a report callback closes the session,
    // since a thread cannot join itself.
    if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id())
        reader_.join();
}

// Returns false when a report callback is running on the reader thread at that moment. stopping_
// keeps any later unsolicited report from reaching the sink. The reader is not joined here.
bool Session::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }
    bool callbackRunning = false;
    {
        std::lock_guard lock(deliveryMutex_);
        stopping_ = true;
        callbackRunning = delivering_;
    }
    transport_->close();
    return !callbackRunning;
}

void Session::setTiming(const Timing& timing) {
    std::lock_guard lock(mutex_);
    timing_ = timing;
}

Timing Session::timing() const {
    std::lock_guard lock(mutex_);
    return timing_;
}

bool Session::lost() const {
    std::lock_guard lock(mutex_);
    // A stopped session counts as lost, so sendLine refuses to write after stop.
    return lost_ || stopped_;
}

std::uint8_t Session::lastSeq() const {
    return seq_.load();
}

std::uint8_t Session::nextSeq() {
    // Wraps from 255 to 0 through the uint8 cast and skips wire::kUnsolicited, so an answer's SEQ
    // is never taken for an unsolicited report. The load and store are separate steps; the one
    // caller holds callMutex_.
    std::uint8_t next = static_cast<std::uint8_t>(seq_.load() + 1);
    if (next == wire::kUnsolicited)
        ++next;
    seq_.store(next);
    return next;
}

milliseconds Session::wireTime(std::size_t bytes) const {
    if (baud_ <= 0)
        return milliseconds(0);
    // Ten bit times per byte on an 8N1 line.
    return milliseconds((bytes * 10 * 1000 + static_cast<std::size_t>(baud_) - 1) /
                        static_cast<std::size_t>(baud_));
}

void Session::note(const std::string& text) {
    if (trace_)
        trace_->note(text);
}

Session::Exchange Session::exchange(const wire::Message& message, const Pending& expect,
                                    const Timing& timing) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return {Outcome::Stopped, {}};
        if (lost_)
            return {Outcome::Lost, {}};
        // pending_ is set before the bytes go out, so an answer that comes back while write is
        // still returning is not missed.
        pending_ = expect;
    }
    const auto* frame = std::get_if<wire::Frame>(&message);
    const auto bytes = frame ? wire::encodeFrame(*frame)
                             : wire::encodeTextLine(std::get<wire::TextLine>(message).text);
    // The same span bounds the write and then the wait for the answer, and it grows with the
    // bytes' time on the line.
    const auto wait = timing.answerTimeout + wireTime(bytes.size());
    if (trace_)
        trace_->sent(message);
    if (!transport_->write(bytes, wait)) {
        note("write failed");
        std::lock_guard lock(mutex_);
        pending_.reset();
        return {Outcome::WriteFailed, {}};
    }

    std::unique_lock lock(mutex_);
    const bool done = changed_.wait_until(lock, Clock::now() + wait, [&] {
        return lost_ || stopped_ || pending_->answer || pending_->line || pending_->nak;
    });
    // The outcome follows what was filled in, not why the wait ended: an answer that arrived along
    // with a loss still counts as Answer.
    Exchange result{Outcome::Timeout, std::move(*pending_)};
    pending_.reset();
    if (result.pending.answer)
        result.outcome = Outcome::Answer;
    else if (result.pending.line)
        result.outcome = Outcome::Line;
    else if (result.pending.nak)
        result.outcome = Outcome::Nak;
    else if (stopped_)
        result.outcome = Outcome::Stopped;
    else if (lost_)
        result.outcome = Outcome::Lost;
    if (!done) {
        lock.unlock();
        note("no answer to seq " + std::to_string(expect.seq) + " within " +
             std::to_string(wait.count()) + " ms");
    }
    return result;
}

Reply Session::request(wire::Command command, std::span<const std::uint8_t> payload) {
    std::vector<DeviceReport> provoked;
    Reply reply;
    {
        std::lock_guard call(callMutex_);
        const Timing timing = this->timing();
        // An attempts setting below 1 still makes one attempt.
        const int attempts = timing.attempts < 1 ? 1 : timing.attempts;
        // Every attempt carries the same SEQ: a box that did carry out the
        // request and only its answer was lost answers again without acting twice.
        const wire::Frame frame{nextSeq(), static_cast<std::uint8_t>(command),
                                std::vector<std::uint8_t>(payload.begin(), payload.end())};
        for (int attempt = 1;; ++attempt) {
            const bool lastAttempt = attempt >= attempts;
            Pending expect;
            expect.seq = frame.seq;
            expect.answerCmd = wire::answerCode(command);
            auto ex = exchange(frame, expect, timing);
            for (auto& r : ex.pending.reports)
                provoked.push_back(std::move(r));

            bool repeat = false;
            switch (ex.outcome) {
            case Outcome::Answer: {
                const auto& answer = *ex.pending.answer;
                // An answer with no status byte is treated like a damaged one and sent again.
                if (answer.empty()) {
                    note("answer without a status");
                    reply.code = WG_RESULT_BUSY;
                    repeat = true;
                    break;
                }
                reply.code = answer[0];
                reply.data.assign(answer.begin() + 1, answer.end());
                // On the last attempt, a busy status is returned as it came, with its data.
                if (answer[0] == static_cast<std::uint8_t>(wire::Status::Busy) && !lastAttempt) {
                    std::this_thread::sleep_for(kBusyPause);
                    repeat = true;
                }
                break;
            }
            // A NAK gives the box's reason as the code and asks for another try while attempts
            // remain.
            case Outcome::Nak:
                reply.code = *ex.pending.nak;
                repeat = true;
                break;
            case Outcome::Timeout:
                // A timeout during which a CRC error was seen becomes a busy code and another try.
                // A plain silence is not retried.
                reply.code = ex.pending.damaged ? WG_RESULT_BUSY : WG_RESULT_TIMEOUT;
                repeat = ex.pending.damaged;
                break;
            case Outcome::WriteFailed:
            case Outcome::Lost:
            // request never sets wantsLine, so Line cannot answer a frame. It is grouped with the
            // link failures.
            case Outcome::Line:
                reply.code = WG_RESULT_WRITE_ERROR;
                break;
            case Outcome::Stopped:
                reply.code = WG_RESULT_PORT_NOT_OPEN;
                break;
            }
            if (!repeat || lastAttempt)
                break;
            // The data from a busy answer is cleared, so a later timeout does not return it.
            reply.data.clear();
            note("sending again, attempt " + std::to_string(attempt + 1) + " of " +
                 std::to_string(attempts));
        }
    }
    // Delivered outside callMutex_, so a callback may start another call on this session without
    // blocking on the lock this call held.
    for (const auto& r : provoked)
        deliver(r);
    return reply;
}

// Writes a line and waits for nothing. With no pending_ set, any line the box sends back is
// handled as one no call waits for.
Reply Session::sendLine(std::string_view text) {
    std::lock_guard call(callMutex_);
    if (lost())
        return {WG_RESULT_WRITE_ERROR, {}};
    const wire::TextLine line{std::string(text)};
    if (trace_)
        trace_->sent(line);
    const auto bytes = wire::encodeTextLine(text);
    const auto wait = timing().answerTimeout + wireTime(bytes.size());
    if (!transport_->write(bytes, wait))
        return {WG_RESULT_WRITE_ERROR, {}};
    return {WG_RESULT_OK, {}};
}

// Any line received while this call waits is its answer, whatever it says. It is returned as data
// and, if it parses as a weight line, also delivered as a report.
Reply Session::askLine(std::string_view text) {
    std::optional<DeviceReport> report;
    Reply reply;
    {
        std::lock_guard call(callMutex_);
        Pending expect;
        expect.wantsLine = true;
        auto ex = exchange(wire::TextLine{std::string(text)}, expect, timing());
        switch (ex.outcome) {
        case Outcome::Line:
            reply.data.assign(ex.pending.line->begin(), ex.pending.line->end());
            if (auto parsed = wire::parseTextWeightReport(*ex.pending.line))
                report = DeviceReport{std::move(*parsed)};
            break;
        case Outcome::Timeout:
            reply.code = WG_RESULT_TIMEOUT;
            break;
        case Outcome::Stopped:
            reply.code = WG_RESULT_PORT_NOT_OPEN;
            break;
        default:
            reply.code = WG_RESULT_WRITE_ERROR;
            break;
        }
    }
    if (report)
        deliver(*report);
    return reply;
}

void Session::deliver(const DeviceReport& report) {
    ThreadBusyScope busy;
    // An exception from the sink is caught and noted, so it never reaches the reader thread or the
    // caller.
    try {
        sink_.deliver(report);
    } catch (...) {
        note("a report callback raised an error; ignored");
    }
}

// Runs on the reader thread. delivering_ lets stop tell whether a callback is running, and
// stopping_ keeps new callbacks from starting once stop was called.
void Session::deliverUnsolicited(const DeviceReport& report) {
    {
        std::lock_guard lock(deliveryMutex_);
        if (stopping_)
            return;
        delivering_ = true;
    }
    deliver(report);
    std::lock_guard lock(deliveryMutex_);
    delivering_ = false;
}

void Session::readLoop() {
    std::array<std::uint8_t, 4096> buffer;
    std::vector<DeviceReport> unsolicited;
    for (;;) {
        // A slow line needs at least three byte times between bytes, and a
        // busy host or a USB adapter's latency timer (up to 16 ms) holds bytes
        // back for longer than a few milliseconds: never wait less than that.
        const auto gap = parser_.hasPartial()
                             ? std::max({timing().byteGap, wireTime(3), kShortestByteGap})
                             : milliseconds(-1);
        // With nothing half-received the read gets -1 rather than a gap. With a partial message,
        // it gets the largest of the set byte gap, three byte times and kShortestByteGap.
        const auto got = transport_->read(buffer, gap);
        // A closed link ends the reader for good: waiting calls wake and see lost_, and every
        // later call fails at once.
        if (got.status == ReadStatus::Closed) {
            note("link closed: " + got.reason);
            std::lock_guard lock(mutex_);
            lost_ = true;
            changed_.notify_all();
            readerFinished_ = true;
            return;
        }
        // A timeout with nothing partial is just an idle line.
        if (got.status == ReadStatus::Timeout) {
            if (parser_.hasPartial()) {
                note("dropped an unfinished frame or line: its bytes paused past the byte gap");
                parser_.dropPartial();
                // What the broken frame's LEN was holding back is taken now,
                // not when the next byte comes.
                takeMessages(unsolicited);
            }
            continue;
        }

        const auto before = parser_.stats();
        parser_.push(std::span(buffer.data(), got.size));
        const auto& after = parser_.stats();
        // A CRC error while a call waits marks that call damaged. Its wait still ends by timeout,
        // and request then sends again with the same SEQ.
        if (after.crcErrors != before.crcErrors) {
            note("CRC error in a received frame");
            std::lock_guard lock(mutex_);
            if (pending_)
                pending_->damaged = true;
        }
        if (after.lengthErrors != before.lengthErrors)
            note("received a frame length above the maximum");
        takeMessages(unsolicited);
    }
}

void Session::takeMessages(std::vector<DeviceReport>& unsolicited) {
    // One message at a time: a report that came before an answer is handled
    // before the caller of that answer wakes.
    while (auto message = parser_.next()) {
        handle(std::move(*message), unsolicited);
        for (const auto& r : unsolicited)
            deliverUnsolicited(r);
        unsolicited.clear();
    }
}

void Session::handle(wire::Message message, std::vector<DeviceReport>& unsolicited) {
    if (trace_)
        trace_->received(message);

    if (auto* line = std::get_if<wire::TextLine>(&message)) {
        {
            std::lock_guard lock(mutex_);
            // Only the first line goes to a waiting askLine; a second is treated like any other
            // line.
            if (pending_ && pending_->wantsLine && !pending_->line) {
                pending_->line = std::move(line->text);
                changed_.notify_all();
                return;
            }
        }
        if (auto parsed = wire::parseTextWeightReport(line->text))
            unsolicited.emplace_back(std::move(*parsed));
        else
            note("the line is no weight line; ignored");
        return;
    }

    auto& frame = std::get<wire::Frame>(message);
    if (wire::isReportCode(frame.cmd)) {
        auto report = decodeDeviceReport(frame);
        if (!report) {
            note("malformed report; ignored");
            return;
        }
        // A report with the unsolicited SEQ goes to the sink at once. Any other belongs to the
        // call that sent that SEQ.
        if (frame.seq == wire::kUnsolicited) {
            unsolicited.push_back(std::move(*report));
            return;
        }
        std::lock_guard lock(mutex_);
        // A report whose SEQ matches no waiting call is dropped with a note, as is one that comes
        // while askLine waits.
        if (pending_ && !pending_->wantsLine && pending_->seq == frame.seq)
            pending_->reports.push_back(std::move(*report));
        else
            note("report for seq " + std::to_string(frame.seq) + ", which no call waits for");
        return;
    }

    std::lock_guard lock(mutex_);
    const bool ours = pending_ && !pending_->wantsLine && pending_->seq == frame.seq;
    // A NAK with no payload is taken as a CRC error status.
    if (ours && frame.cmd == wire::kNak) {
        pending_->nak = frame.payload.empty() ? static_cast<std::uint8_t>(wire::Status::CrcError)
                                              : frame.payload[0];
        changed_.notify_all();
    } else if (ours && frame.cmd == pending_->answerCmd && !pending_->answer) {
        pending_->answer = std::move(frame.payload);
        changed_.notify_all();
    } else {
        note("frame that no call waits for; ignored");
    }
}

} // namespace wegrix
