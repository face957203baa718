/*
 * Simulates the box's serial front end. Host bytes go one at a time through a frame parser: length
 * and CRC errors become NAKs, frames become requests that are dispatched, run against the box
 * model and answered, and text lines become simple commands. All output reaches the fault injector
 * through sendFrame or textWeightLine. Time comes only from callers: advance and receive tick the
 * model in whole milliseconds, expire a stale partial frame and run the boot and streaming timers,
 * and nextWakeUs tells the caller when to call again. The last request and its output are
 * remembered, so an identical repeat is answered again without acting twice.
 */
#include "opbox/frontend/front_end.h"

#include "opbox/frontend/command_dispatch.h"
#include "protocol/text_weight_line.h"

#include <algorithm>

namespace opbox {

namespace {

constexpr std::size_t kValueWidth = 8;
constexpr std::size_t kLongestFrame = wire::kHeaderSize + wire::kMaxPayload + wire::kCrcSize;

wire::WeightReport weightReportOf(const Reading& r) {
    return {r.net,   r.tare,       r.gross,  r.kind,     r.decimals, r.unit,
            r.rawAd, r.filteredAd, r.zeroAd, r.weightAd, r.status};
}

wire::OpBoxInfoReport infoReportOf(const OpBoxInfo& i) {
    return {i.softUnlocked, i.hardUnlocked, i.mainUnit, i.scaleType, i.precision, i.gravityMicro};
}

wire::TemperatureReport temperatureReportOf(const TemperatureReport& t) {
    static_assert(kTemperaturePoints == wire::kTemperaturePoints);
    wire::TemperatureReport out{t.compensating, t.level, t.count, {}};
    for (std::size_t i = 0; i < out.points.size(); ++i)
        out.points[i] = {t.points[i].temperatureC, t.points[i].zeroAd, t.points[i].span};
    return out;
}

} // namespace

std::string weightText(const Reading& r) {
    // A fault shows as "OL"; otherwise a '-' is put before the value text when negative.
    std::string value = r.fault ? "OL" : (r.negative ? "-" : "") + r.valueText;
    // Right-aligned to eight characters: "12.5" becomes "    12.5" and then the unit symbol.
    // Longer values are left unpadded.
    if (value.size() < kValueWidth)
        value.insert(0, kValueWidth - value.size(), ' ');
    return value + std::string(wire::unitSymbol(r.unit));
}

std::string weightLine(const Reading& r) {
    wire::TextWeight w;
    // A value too wide for the display shows as overflow.
    const bool tooWide = r.valueText.size() > kValueWidth;
    w.state = r.fault || tooWide ? wire::TextState::Fault
              : r.stable         ? wire::TextState::Stable
                                 : wire::TextState::Unstable;
    w.net = r.tareInUse;
    w.atZero = r.atZero;
    w.negative = r.negative;
    w.value = r.valueText;
    w.unit = std::string(wire::unitSymbol(r.unit));
    return wire::formatTextWeight(w);
}

FrontEnd::FrontEnd(OpBoxModel& box, FaultInjector& faults, std::int64_t nowUs)
    : box_(box), faults_(faults), lastByteUs_(nowUs), tickedUs_(nowUs), nextReportUs_(nowUs) {}

// ---------------------------------------------------------------- link

void FrontEnd::attach(std::int64_t nowUs) {
    // Ticks up to now before resetting, so the time spent detached is still run through the model.
    advance(nowUs);
    parser_ = wire::FrameParser();
    recent_.clear();
    last_.reset();
    // The seen error counts follow the new parser's own counts and must restart with them, or
    // takeParsed would mis-count which errors are new.
    seenCrcErrors_ = 0;
    seenLengthErrors_ = 0;
    attached_ = true;
    restartStream(nowUs);
}

void FrontEnd::detach() {
    attached_ = false;
    // Leaving the link abandons any boot download; no event is sent, because sendFrame sends
    // nothing once detached.
    box_.bootAbandon();
}

void FrontEnd::abandonDownload(std::int64_t nowUs) {
    box_.bootAbandon();
    if (attached_)
        event(wire::kUnsolicited, wire::Event::PowerOn, nowUs);
    restartStream(nowUs);
}

void FrontEnd::powerCycle(std::int64_t nowUs) {
    advance(nowUs);
    box_.powerOn();
    last_.reset();
    if (attached_)
        event(wire::kUnsolicited, wire::Event::PowerOn, nowUs);
    restartStream(nowUs);
}

// ---------------------------------------------------------------- time and stream

bool FrontEnd::streaming() const {
    const int p = box_.protocol();
    // Streams only when attached, not in the bootloader, with a nonzero rate and an Active or
    // Digital protocol.
    return attached_ && !box_.bootActive() && box_.rate() > 0 &&
           (p == int(wire::Protocol::Active) || p == int(wire::Protocol::Digital));
}

std::int64_t FrontEnd::reportIntervalUs() const {
    // The rate is in reports per second: 10 gives 100,000 us. max(1, ...) keeps a zero rate from
    // dividing by zero.
    return 1'000'000 / std::max(1, box_.rate());
}

void FrontEnd::restartStream(std::int64_t nowUs) {
    streamRate_ = box_.rate();
    streamProtocol_ = box_.protocol();
    streamBoot_ = box_.bootActive();
    nextReportUs_ = nowUs + reportIntervalUs();
}

void FrontEnd::tickModel(std::int64_t nowUs) {
    // Only whole milliseconds reach the model, and the remainder stays behind tickedUs_. From 0 to
    // 2,700 us it ticks 2 ms, and tickedUs_ becomes 2,000.
    const std::int64_t ms = (nowUs - tickedUs_) / 1000;
    if (ms > 0) {
        box_.tick(static_cast<int>(ms));
        tickedUs_ += ms * 1000;
    }
}

void FrontEnd::advance(std::int64_t nowUs) {
    tickModel(nowUs);
    // The gap runs out on time, not when the next byte comes: a request that
    // a broken frame's LEN was holding back is answered now.
    if (!faults_.hanging())
        expirePartial(nowUs, nowUs);
    runTimers(nowUs);
}

void FrontEnd::runTimers(std::int64_t nowUs) {
    // A download with no boot command for longer than kBootIdleUs is abandoned, and the box
    // reports PowerOn.
    if (box_.bootActive() && nowUs - lastBootUs_ > kBootIdleUs)
        abandonDownload(nowUs);
    syncStream(nowUs);
    if (!streaming() || nowUs < nextReportUs_)
        return;
    // Steps one interval to keep the cadence. If the caller fell behind, missed reports are not
    // made up: with a 100,000 us interval, due 100,000 and now 350,000, the next becomes 450,000.
    nextReportUs_ += reportIntervalUs();
    if (nextReportUs_ <= nowUs)
        nextReportUs_ = nowUs + reportIntervalUs();
    // A report skipped for a full transmit queue still uses up its period.
    if (faults_.backlog() > kMaxStreamBacklog) {
        ++stats_.skippedReports;
        return;
    }
    if (box_.protocol() == int(wire::Protocol::Digital))
        weightReport(wire::kUnsolicited, nowUs);
    else
        textWeightLine(nowUs);
}

void FrontEnd::syncStream(std::int64_t nowUs) {
    // A new rate or protocol starts a fresh report period from now.
    if (box_.rate() != streamRate_ || box_.protocol() != streamProtocol_ ||
        box_.bootActive() != streamBoot_)
        restartStream(nowUs);
}

std::int64_t FrontEnd::nextWakeUs() const {
    // Wakes at least once per sample period, and sooner for a due report.
    std::int64_t next = tickedUs_ + kSampleMs * 1000;
    if (streaming())
        next = std::min(next, nextReportUs_);
    if (parser_.hasPartial())
        next = std::min(next, lastByteUs_ + kInterByteGapUs + 1);
    return next;
}

// ---------------------------------------------------------------- input

void FrontEnd::receive(std::span<const std::uint8_t> bytes, std::int64_t nowUs) {
    receive(bytes, nowUs, nowUs, nowUs);
}

void FrontEnd::receive(std::span<const std::uint8_t> bytes, std::int64_t nowUs,
                       std::int64_t firstByteUs, std::int64_t lastByteUs) {
    // While hanging, input is counted and discarded, with no tick and no timers.
    if (faults_.hanging()) {
        stats_.ignoredBytes += bytes.size();
        return;
    }
    tickModel(nowUs);
    // The gap is judged by when these bytes came down the line, which may be
    // before the simulator got round to them.
    expirePartial(bytes.empty() ? nowUs : firstByteUs, nowUs);
    if (!bytes.empty())
        lastByteUs_ = lastByteUs;
    runTimers(nowUs);
    // Byte by byte, so that a damaged frame is known the moment its last byte
    // arrives and its SEQ can still be read from the bytes just received.
    for (auto b : bytes)
        pushByte(b, nowUs);
}

void FrontEnd::expirePartial(std::int64_t atUs, std::int64_t nowUs) {
    // Nothing to do unless a frame is half received and the gap since its last byte has run out.
    if (!parser_.hasPartial() || atUs - lastByteUs_ <= kInterByteGapUs)
        return;
    parser_.dropPartial();
    // The byte history is cleared with the partial frame, so a later CRC NAK cannot take a SEQ
    // from the dropped bytes.
    recent_.clear();
    // The parser may now yield what the broken frame's LEN was holding back.
    takeParsed(nowUs);
}

void FrontEnd::pushByte(std::uint8_t b, std::int64_t nowUs) {
    recent_.push_back(b);
    // The longest possible frame is enough history for nakDamagedFrame to find the start of any
    // damaged frame.
    if (recent_.size() > kLongestFrame)
        recent_.pop_front();
    parser_.push(std::span(&b, 1));
    takeParsed(nowUs);
}

void FrontEnd::takeParsed(std::int64_t nowUs) {
    const auto& st = parser_.stats();
    // Each error the parser counted since the last look gets one NAK with the unsolicited SEQ.
    // Length NAKs go out before CRC NAKs, and both before any parsed message.
    while (seenLengthErrors_ < st.lengthErrors) {
        ++seenLengthErrors_;
        sendFrame(wire::kUnsolicited, wire::kNak, {std::uint8_t(Status::LengthError)},
                  OutKind::Answer, nowUs);
        ++stats_.naks;
    }
    while (seenCrcErrors_ < st.crcErrors) {
        ++seenCrcErrors_;
        nakDamagedFrame(nowUs);
    }
    while (auto m = parser_.next()) {
        if (auto* f = std::get_if<wire::Frame>(&*m))
            onFrame(*f, nowUs);
        else
            onText(std::get<wire::TextLine>(*m).text, nowUs);
    }
}

void FrontEnd::nakDamagedFrame(std::int64_t nowUs) {
    // The damaged frame ends with the byte just received: find its start.
    std::uint8_t seq = wire::kUnsolicited;
    const std::size_t n = recent_.size();
    // Scans from the oldest byte for a start marker whose little-endian LEN (bytes 2 and 3) makes
    // the frame end exactly at the newest byte; its SEQ is byte 4. If no such frame is found, the
    // NAK carries the unsolicited SEQ.
    for (std::size_t p = 0; p + wire::kHeaderSize + wire::kCrcSize <= n; ++p) {
        if (recent_[p] != wire::kStart0 || recent_[p + 1] != wire::kStart1)
            continue;
        const std::size_t len = recent_[p + 2] | (std::size_t(recent_[p + 3]) << 8);
        if (p + wire::kHeaderSize + len + wire::kCrcSize == n) {
            seq = recent_[p + 4];
            break;
        }
    }
    sendFrame(seq, wire::kNak, {std::uint8_t(Status::CrcError)}, OutKind::Answer, nowUs);
    ++stats_.naks;
}

void FrontEnd::onText(const std::string& line, std::int64_t nowUs) {
    ++stats_.textCommands;
    // Text commands are counted but ignored during a download; unknown text is ignored silently.
    if (box_.bootActive())
        return;
    if (line == wire::kTextRead)
        textWeightLine(nowUs);
    else if (line == wire::kTextTare)
        box_.tare();
    else if (line == wire::kTextZero)
        box_.zero();
}

void FrontEnd::onFrame(const wire::Frame& f, std::int64_t nowUs) {
    ++stats_.requests;
    // A host that missed or could not read an answer sends its request again
    // unchanged: the box answers again from memory and does not act twice.
    if (last_ && f.seq != wire::kUnsolicited && last_->request == f) {
        ++stats_.repeats;
        for (const auto& out : last_->output)
            faults_.send(out.bytes, out.kind, nowUs);
        return;
    }
    LastRequest record{f, {}};
    // recording_ points into the local record and is reset before the record is moved.
    recording_ = &record.output;
    dispatch(f, nowUs);
    recording_ = nullptr;
    // A busy box carried nothing out: the request may come again and act.
    const bool busy = !record.output.empty() &&
                      record.output.back().bytes.size() > wire::kHeaderSize &&
                      record.output.back().bytes[wire::kHeaderSize] == std::uint8_t(Status::Busy);
    // Unsolicited and busy requests leave nothing remembered, so the next request can never match
    // them.
    if (f.seq != wire::kUnsolicited && !busy)
        last_ = std::move(record);
    else
        last_.reset();
}

void FrontEnd::dispatch(const wire::Frame& f, std::int64_t nowUs) {
    // Reserved codes are refused with a NAK instead of an answer.
    if (wire::isReservedRequestCode(f.cmd)) {
        // No answer code is free for these: the NAK refuses them.
        sendFrame(f.seq, wire::kNak, {std::uint8_t(Status::InvalidCommand)}, OutKind::Answer,
                  nowUs);
        ++stats_.naks;
        return;
    }
    const wire::CommandInfo* info = wire::findCommand(f.cmd);
    if (!info) {
        answer(f, Status::InvalidCommand, {}, nowUs);
        return;
    }
    // A busy count is used up by any known command, including one the bootloader check below would
    // refuse.
    if (faults_.takeBusy()) {
        answer(f, Status::Busy, {}, nowUs);
        return;
    }
    if (box_.bootActive() && !info->bootloader) {
        answer(f, Status::InvalidCommand, {}, nowUs);
        return;
    }
    executeKept(*info, f, nowUs);
    syncStream(nowUs);
}

void FrontEnd::executeKept(const wire::CommandInfo& info, const wire::Frame& f,
                           std::int64_t nowUs) {
    // A data block goes to flash, never to the parameters.
    if (!store_ || wire::Command(f.cmd) == wire::Command::BootWrite) {
        execute(info, f, nowUs);
        return;
    }
    // The whole model and the stats are copied, and output is held in held_ until the store has
    // been tried.
    const OpBoxModel before = box_;
    const FrontEndStats statsBefore = stats_;
    held_.emplace();
    execute(info, f, nowUs);
    auto held = std::move(*held_);
    held_.reset();
    // The store is tried only when the non-volatile revision changed. If it fails, the model and
    // stats are rolled back, the recorded output emptied, and an InvalidCommand answer sent
    // instead; it is also recorded, because held_ is already reset. The held output is then
    // discarded.
    if (box_.nvRevision() != before.nvRevision() && !store_(box_.nonVolatile())) {
        box_ = before;
        stats_ = statsBefore;
        if (recording_)
            recording_->clear();
        answer(f, Status::InvalidCommand, {}, nowUs);
        return;
    }
    // Held frames go out in the order they were made.
    for (auto& h : held)
        faults_.send(std::move(h.bytes), h.kind, nowUs);
}

// ---------------------------------------------------------------- requests

void FrontEnd::execute(const wire::CommandInfo& info, const wire::Frame& f, std::int64_t nowUs) {
    const auto request = wire::decodeRequest(f.cmd, f.payload);
    if (!request) {
        answer(f, request.error(), {}, nowUs);
        return;
    }
    // A wrong password is refused before the command runs.
    if (request->password && !box_.passwordMatches(*request->password)) {
        answer(f, Status::IllegalData, {}, nowUs);
        return;
    }
    const bool wasBooting = box_.bootActive();
    const CommandOutcome outcome = runCommand(box_, info.code, *request);
    // Each command while booting refreshes the idle timer checked in runTimers.
    if (box_.bootActive())
        lastBootUs_ = nowUs;
    // Provoked reports go only on success, and always before the answer.
    if (outcome.status == Status::Ok) {
        for (const wire::Report r : info.provokes)
            provoked(f.seq, r, info, nowUs);
    }
    answer(f, outcome.status, outcome.data, nowUs);
    // After a restarting command, an event is sent only if a download was in progress:
    // BootloaderDone when it succeeded, PowerOn when the image was refused. The stream restarts
    // either way.
    if (info.restarts) {
        // The box restarts after the answer: with the new programme, or with
        // the old one when the image was refused.
        if (wasBooting)
            event(wire::kUnsolicited,
                  outcome.status == Status::Ok ? wire::Event::BootloaderDone : wire::Event::PowerOn,
                  nowUs);
        restartStream(nowUs);
    }
}

void FrontEnd::provoked(std::uint8_t seq, wire::Report code, const wire::CommandInfo& info,
                        std::int64_t nowUs) {
    switch (code) {
    case wire::Report::Weight:
        weightReport(seq, nowUs);
        return;
    case wire::Report::OpBoxInfo:
        report(seq, infoReportOf(box_.info()), nowUs);
        return;
    case wire::Report::Version: {
        const auto& fw = box_.nonVolatile().firmware;
        report(seq, wire::VersionReport{fw.version, fw.date.year, fw.date.month, fw.date.day},
               nowUs);
        return;
    }
    case wire::Report::Temperature:
        report(seq, temperatureReportOf(box_.temperatureReport()), nowUs);
        return;
    case wire::Report::CountryCode:
        report(seq, wire::CountryCodeReport{box_.nonVolatile().countryCode}, nowUs);
        return;
    case wire::Report::Event:
        // Dereferences info.event, so any command that provokes Event needs an event in its table
        // entry.
        event(seq, *info.event, nowUs);
        return;
    }
}

// ---------------------------------------------------------------- output

void FrontEnd::sendFrame(std::uint8_t seq, std::uint8_t cmd, std::vector<std::uint8_t> payload,
                         OutKind kind, std::int64_t nowUs) {
    // Nothing leaves while detached, and nothing is recorded either.
    if (!attached_)
        return;
    auto bytes = wire::encodeFrame({seq, cmd, std::move(payload)});
    // What a request provoked and its answer, to be sent again on a repeat.
    if (recording_ && seq != wire::kUnsolicited)
        recording_->push_back({bytes, kind});
    if (held_)
        held_->push_back({std::move(bytes), kind});
    else
        faults_.send(std::move(bytes), kind, nowUs);
}

void FrontEnd::answer(const wire::Frame& request, Status s, const wire::AnswerValue& data,
                      std::int64_t nowUs) {
    // The answer's command code is the request's code with the answer bit set, and it keeps the
    // request's SEQ.
    sendFrame(request.seq, request.cmd | wire::kAnswerBit, wire::encodeAnswer(s, data),
              OutKind::Answer, nowUs);
    ++stats_.answers;
}

void FrontEnd::report(std::uint8_t seq, const wire::BoxReport& r, std::int64_t nowUs) {
    wire::Frame f = wire::encodeReport(seq, r);
    sendFrame(f.seq, f.cmd, std::move(f.payload), OutKind::Report, nowUs);
    // settle counts this total with lines to see that a reading reached the host.
    ++stats_.reports;
}

void FrontEnd::event(std::uint8_t seq, wire::Event e, std::int64_t nowUs) {
    report(seq, wire::EventReport{std::int32_t(e)}, nowUs);
}

void FrontEnd::weightReport(std::uint8_t seq, std::int64_t nowUs) {
    report(seq, weightReportOf(box_.reading()), nowUs);
}

void FrontEnd::textWeightLine(std::int64_t nowUs) {
    // Text lines skip sendFrame, so they are never recorded for repeats or held during a store;
    // attachment is checked here instead.
    if (!attached_)
        return;
    faults_.send(wire::encodeTextLine(weightLine(box_.reading())), OutKind::Line, nowUs);
    ++stats_.lines;
}

nlohmann::json FrontEnd::describe() const {
    const auto& p = parser_.stats();
    return {{"attached", attached_},
            {"requests", stats_.requests},
            {"answers", stats_.answers},
            {"reports", stats_.reports},
            {"lines", stats_.lines},
            {"text_commands", stats_.textCommands},
            {"naks", stats_.naks},
            {"repeats", stats_.repeats},
            {"skipped_reports", stats_.skippedReports},
            {"ignored_bytes", stats_.ignoredBytes},
            {"rx_frames", p.frames},
            {"rx_crc_errors", p.crcErrors},
            {"rx_length_errors", p.lengthErrors},
            {"rx_garbage_bytes", p.garbageBytes}};
}

} // namespace opbox
