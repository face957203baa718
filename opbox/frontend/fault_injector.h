// Faults between the box's front end and the line, set from the control
// channel: damaged, lost, held or dribbled output, garbage, a busy box, a hung
// box and a dropped link.
#pragma once

#include "opbox/frontend/output_queue.h"
#include "opbox/model/noise_source.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

namespace opbox {

enum class OutKind {
    Answer, // an answer or a NAK
    Report, // a report frame, provoked or streamed
    Line,   // a text weight line
};

class FaultInjector {
public:
    FaultInjector(OutputQueue& out, std::uint32_t seed) : out_(out), rng_(seed) {}

    // Damages the CRC of the next n answers, or of the next n frames of any kind.
    void corruptNext(int n, bool anyFrame);
    void loseAnswers(int n);
    void injectGarbage(int n, std::int64_t nowUs);
    void setDelayMs(int ms) { delayMs_ = ms; }
    void setDribbleMs(int ms) { dribbleMs_ = ms; }
    void busyNext(int n) { busy_ = n; }
    void setHang(bool on) { hang_ = on; }
    void requestDisconnect() { disconnect_ = true; }
    void clear();

    // The front end asks before it carries out a request.
    bool takeBusy();
    bool hanging() const { return hang_; }
    // The transport asks after each control command.
    bool takeDisconnect();

    // Hands a message's bytes to the line, as the faults allow.
    void send(std::vector<std::uint8_t> bytes, OutKind kind, std::int64_t nowUs);

    // Bytes still waiting for the line.
    std::size_t backlog() const { return out_.pendingBytes(); }
    const OutputQueue& output() const { return out_; }

    nlohmann::json describe() const;

private:
    void schedule(std::vector<std::uint8_t> bytes, std::int64_t releaseUs);

    OutputQueue& out_;
    NoiseSource rng_;
    int corrupt_ = 0;
    bool corruptAny_ = false;
    int lose_ = 0;
    int busy_ = 0;
    int delayMs_ = 0;
    int dribbleMs_ = 0;
    bool hang_ = false;
    bool disconnect_ = false;
    std::int64_t lastReleaseUs_ = 0;
    std::uint64_t corrupted_ = 0;
    std::uint64_t lost_ = 0;
    std::uint64_t dropped_ = 0;
};

} // namespace opbox
