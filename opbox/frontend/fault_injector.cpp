/*
 * Keeps the fault settings and counters, and filters each outgoing message through them in send. A
 * hang drops the message, a lose count swallows answers, and a corrupt count alters the last byte.
 * Answers are then delayed, and schedule queues the bytes on the output queue, one byte per gap
 * when dribbling. Garbage skips send and goes straight to schedule.
 */
#include "opbox/frontend/fault_injector.h"

#include <algorithm>

namespace opbox {

void FaultInjector::corruptNext(int n, bool anyFrame) {
    // Negative counts are stored as zero.
    corrupt_ = std::max(0, n);
    corruptAny_ = anyFrame;
}

void FaultInjector::loseAnswers(int n) {
    lose_ = std::max(0, n);
}

void FaultInjector::injectGarbage(int n, std::int64_t nowUs) {
    // Noise on the line takes what room the transmit buffer has.
    std::vector<std::uint8_t> bytes(
        std::min(static_cast<std::size_t>(std::max(0, n)), out_.room()));
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng_.bits());
    schedule(std::move(bytes), nowUs);
}

void FaultInjector::clear() {
    // clear leaves a pending disconnect and the running counters as they are.
    corrupt_ = 0;
    corruptAny_ = false;
    lose_ = 0;
    busy_ = 0;
    delayMs_ = 0;
    dribbleMs_ = 0;
    hang_ = false;
}

bool FaultInjector::takeBusy() {
    if (busy_ <= 0)
        return false;
    --busy_;
    return true;
}

bool FaultInjector::takeDisconnect() {
    const bool d = disconnect_;
    disconnect_ = false;
    return d;
}

void FaultInjector::send(std::vector<std::uint8_t> bytes, OutKind kind, std::int64_t nowUs) {
    if (hang_) {
        ++dropped_;
        return;
    }
    if (kind == OutKind::Answer && lose_ > 0) {
        --lose_;
        ++lost_;
        return;
    }
    const bool frame = kind != OutKind::Line;
    if (frame && corrupt_ > 0 && (corruptAny_ || kind == OutKind::Answer)) {
        --corrupt_;
        ++corrupted_;
        // Only the frame's last byte is changed, by a fixed XOR, so the body stays readable.
        bytes.back() ^= 0x5A; // the CRC's high byte
    }
    // Only answers are delayed: with delayMs_ 250, an answer made at 1,000,000 us is released at
    // 1,250,000 us.
    const std::int64_t release = kind == OutKind::Answer ? nowUs + delayMs_ * 1000LL : nowUs;
    schedule(std::move(bytes), release);
}

void FaultInjector::schedule(std::vector<std::uint8_t> bytes, std::int64_t releaseUs) {
    // Empty messages and messages the queue will not admit are dropped whole, and no counter
    // records them.
    if (bytes.empty() || !out_.admit(bytes.size()))
        return;
    if (dribbleMs_ <= 0) {
        // lastReleaseUs_ is kept current so that a later dribbled message queues behind this one.
        lastReleaseUs_ = std::max(lastReleaseUs_, releaseUs);
        out_.push(std::move(bytes), releaseUs);
        return;
    }
    // One byte at a time, each a gap after the one before.
    std::int64_t at = std::max(releaseUs, lastReleaseUs_);
    for (auto b : bytes) {
        at += dribbleMs_ * 1000LL;
        out_.push({b}, at);
    }
    lastReleaseUs_ = at;
}

nlohmann::json FaultInjector::describe() const {
    return {{"bad_crc", corrupt_},   {"bad_crc_any", corruptAny_},
            {"lost", lose_},         {"busy", busy_},
            {"delay_ms", delayMs_},  {"dribble_ms", dribbleMs_},
            {"hang", hang_},         {"corrupted", corrupted_},
            {"answers_lost", lost_}, {"dropped_in_hang", dropped_}};
}

} // namespace opbox
