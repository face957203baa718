/*
 * Turns a byte transport into a harness that sends requests and sorts what comes back. write sends
 * bytes as given, readOnce records one read's bytes and feeds them to the frame parser, and listen
 * repeats readOnce until a deadline or a predicate. exchangeRaw clears what arrived earlier,
 * writes, then listens with a predicate that files each parsed message as the answer, a provoked
 * report, an unsolicited or stray frame, or a text line. Once lost_ is set, write fails and
 * readOnce does nothing, so every later exchange returns without an answer.
 */
#include "raw_link.h"

#include "protocol/commands.h"
#include "trace.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>

namespace conformance {

namespace {

// A half-received frame whose bytes pause this long is dropped, as the
// document lets a host do; a box's own frames never pause that long.
constexpr milliseconds kHostGap{50};

// Signed milliseconds from a to b as a double, so answer times below one millisecond keep their
// fraction.
double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

} // namespace

// An empty span prints "(nothing)" rather than an empty string; 50 bytes with the default limit of
// 48 print 48 bytes, then " ... (2 more)".
std::string hex(std::span<const std::uint8_t> bytes, std::size_t limit) {
    if (bytes.empty())
        return "(nothing)";
    const std::size_t n = std::min(bytes.size(), limit);
    std::string out = wegrix::hexBytes(bytes.first(n));
    if (bytes.size() > n)
        out += " ... (" + std::to_string(bytes.size() - n) + " more)";
    return out;
}

RawLink::RawLink(std::unique_ptr<wegrix::Transport> transport, int baud)
    : transport_(std::move(transport)), baud_(baud) {}

// The increment comes before the return, so the first call gives 1 unless that is kUnsolicited;
// the uint8_t wraps after 255 and the kUnsolicited value is stepped over, so no request ever uses
// the SEQ that exchangeRaw files as unsolicited.
std::uint8_t RawLink::nextSeq() {
    if (++seq_ == wire::kUnsolicited)
        ++seq_;
    return seq_;
}

// 10 bits per byte, so ms = bytes × 10 000 / baud; 100 bytes at 115200 baud give about 8.7 ms, and
// a baud of 0 or less gives 0.
double RawLink::wireMs(std::size_t bytes) const {
    return baud_ > 0 ? double(bytes) * 10'000.0 / baud_ : 0.0;
}

bool RawLink::write(std::span<const std::uint8_t> bytes) {
    if (lost_)
        return false;
    // The timeout is 2 s plus the bytes' wire time, cut to whole milliseconds; one refused write
    // marks the link lost for good.
    if (!transport_->write(bytes, milliseconds(2000) + milliseconds(long(wireMs(bytes.size()))))) {
        lost_ = true;
        lostReason_ = "the link refused the bytes";
        return false;
    }
    return true;
}

void RawLink::readOnce(milliseconds wait) {
    std::array<std::uint8_t, 4096> buffer;
    if (lost_)
        return;
    const auto got = transport_->read(buffer, wait);
    const auto now = Clock::now();
    if (got.status == wegrix::ReadStatus::Closed) {
        lost_ = true;
        lostReason_ = "link closed: " + got.reason;
        return;
    }
    // Whether the read timed out or brought bytes, a partial frame whose last byte is older than
    // kHostGap is dropped first; on data this happens before lastByteAt_ moves, so the pause is
    // measured from the previous byte and a cut frame is never joined to what follows.
    if (got.status == wegrix::ReadStatus::Timeout) {
        if (parser_.hasPartial() && now - lastByteAt_ > kHostGap)
            parser_.dropPartial();
    } else {
        if (parser_.hasPartial() && now - lastByteAt_ > kHostGap)
            parser_.dropPartial();
        lastByteAt_ = now;
        // Every byte is kept for evidence, including garbage the parser will discard.
        raw_.insert(raw_.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(got.size));
        parser_.push(std::span(buffer.data(), got.size));
    }
    // All messages completed by this read get the same time, taken when the read returned, so
    // answer times include the read's own delay.
    while (auto m = parser_.next())
        inbox_.push_back({std::move(*m), now});
}

// The deadline is fixed once at entry, and `until` is tested before each read, so a predicate that
// already holds returns without reading.
void RawLink::listen(milliseconds span, const std::function<bool()>& until) {
    const auto end = Clock::now() + span;
    while (!lost_) {
        if (until && until())
            return;
        const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return;
        // Wake at least every gap so that a cut frame is dropped in time.
        readOnce(std::min(left, kHostGap));
    }
}

std::vector<Received> RawLink::take() {
    return std::exchange(inbox_, {});
}

Bytes RawLink::takeRaw() {
    return std::exchange(raw_, {});
}

// The `before` bytes and the encoded frame go out in one write, so garbage or a cut frame reaches
// the box directly ahead of the request.
Exchange RawLink::exchange(const wire::Frame& request, milliseconds wait, const Bytes& before) {
    Bytes bytes = before;
    const Bytes frame = wire::encodeFrame(request);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    return exchangeRaw(request.seq, request.cmd, bytes, wait);
}

Exchange RawLink::exchangeRaw(std::uint8_t seq, std::uint8_t cmd, const Bytes& bytes,
                              milliseconds wait) {
    Exchange ex;
    ex.request = {seq, cmd, {}};
    ex.sent = bytes;
    // What came before belongs to no request.
    take();
    takeRaw();
    // A snapshot of the parser counters, so crcErrors and garbageBytes below cover this exchange
    // alone.
    const auto before = parser_.stats();
    if (!write(bytes))
        return ex;
    const auto sentAt = Clock::now();
    std::size_t taken = 0;
    // `taken` persists across calls, so each message is classified once and the next call resumes
    // where the last stopped; text lines are recorded but never end the wait.
    auto answered = [&] {
        for (; taken < inbox_.size(); ++taken) {
            const Received& r = inbox_[taken];
            if (auto* line = std::get_if<wire::TextLine>(&r.message)) {
                ex.lines.push_back(line->text);
                continue;
            }
            const auto& f = std::get<wire::Frame>(r.message);
            if (f.seq == seq && (f.cmd == (cmd | wire::kAnswerBit) || f.cmd == wire::kNak)) {
                ex.answer = f;
                ex.answerMs = msBetween(sentAt, r.at);
                ++taken;
                return true;
            }
            // A frame with the request's SEQ and the request's own code is neither provoked nor
            // the answer and goes to stray.
            if (f.seq == seq && f.cmd != cmd)
                ex.provoked.push_back(f);
            else if (f.seq == wire::kUnsolicited)
                ex.unsolicited.push_back(f);
            else
                ex.stray.push_back(f);
        }
        return false;
    };
    listen(wait, answered);
    // A last pass classifies messages listen left unexamined, as when the link was lost right
    // after a read.
    answered();
    // Frames count header, payload and CRC, and text lines their text plus CR LF; with no answer
    // this totals everything seen.
    for (std::size_t i = 0; i < taken; ++i)
        ex.answeredBytes += std::visit(
            [](const auto& m) -> std::size_t {
                using T = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<T, wire::Frame>)
                    return wire::kHeaderSize + m.payload.size() + wire::kCrcSize;
                else
                    return m.text.size() + 2;
            },
            inbox_[i].message);
    // Messages after the answer stay in the inbox, but the next exchange discards them.
    inbox_.erase(inbox_.begin(), inbox_.begin() + std::ptrdiff_t(taken));
    // raw_ is copied, not taken, so takeRaw still returns these bytes until the next exchange
    // clears them.
    ex.raw = raw_;
    ex.crcErrors = parser_.stats().crcErrors - before.crcErrors;
    ex.garbageBytes = parser_.stats().garbageBytes - before.garbageBytes;
    return ex;
}

} // namespace conformance
