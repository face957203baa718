#include "opbox/frontend/front_end.h"

#include "protocol/payload.h"
#include "protocol/text_weight_line.h"

#include <algorithm>

namespace opbox {

using wire::Command;
using wire::PayloadReader;
using wire::PayloadWriter;

namespace {

constexpr std::size_t kValueWidth = 8;
constexpr std::size_t kLongestFrame = wire::kHeaderSize + wire::kMaxPayload + wire::kCrcSize;

// A request's fields, read in order; the password, when there is one, last.
// Any shortfall or leftover byte makes the payload the wrong size.
class Fields {
public:
    explicit Fields(std::span<const std::uint8_t> payload) : r_(payload) {}
    std::uint8_t u8() { return r_.u8().value_or(0); }
    std::int32_t i32() { return r_.i32().value_or(0); }
    std::uint32_t u32() { return r_.u32().value_or(0); }
    std::span<const std::uint8_t> rest() { return r_.rest(); }
    void password() {
        pw_ = r_.text();
        if (pw_ && pw_->size() > wire::kMaxPassword)
            tooLong_ = true;
    }
    bool sizeOk() const { return r_.ok() && r_.atEnd() && !tooLong_; }
    const std::string& pw() const { return *pw_; }
    bool hasPassword() const { return pw_.has_value(); }

private:
    PayloadReader r_;
    std::optional<std::string> pw_;
    bool tooLong_ = false;
};

// Which requests carry a password is part of the protocol's payload layout.
bool takesPassword(Command c) {
    return wire::passwordOffset(static_cast<std::uint8_t>(c)).has_value();
}

bool knownCommand(std::uint8_t code) {
    return (code >= 0x01 && code <= 0x0C) || (code >= 0x10 && code <= 0x25) ||
           (code >= 0x30 && code <= 0x32);
}

bool bootCommand(Command c) {
    return c == Command::BootEnter || c == Command::BootWrite || c == Command::BootFinish;
}

} // namespace

std::string weightText(const Reading& r) {
    std::string value = r.fault ? "OL" : (r.negative ? "-" : "") + r.valueText;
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
    advance(nowUs);
    parser_ = wire::FrameParser();
    recent_.clear();
    seenCrcErrors_ = 0;
    seenLengthErrors_ = 0;
    attached_ = true;
    restartStream(nowUs);
}

void FrontEnd::detach() {
    attached_ = false;
}

void FrontEnd::powerCycle(std::int64_t nowUs) {
    advance(nowUs);
    box_.powerOn();
    if (attached_)
        event(wire::kUnsolicited, wire::Event::PowerOn, nowUs);
    restartStream(nowUs);
}

// ---------------------------------------------------------------- time and stream

bool FrontEnd::streaming() const {
    const int p = box_.protocol();
    return attached_ && !box_.bootActive() && box_.rate() > 0 &&
           (p == int(wire::Protocol::Active) || p == int(wire::Protocol::Digital));
}

std::int64_t FrontEnd::reportIntervalUs() const {
    return 1'000'000 / std::max(1, box_.rate());
}

void FrontEnd::restartStream(std::int64_t nowUs) {
    streamRate_ = box_.rate();
    streamProtocol_ = box_.protocol();
    streamBoot_ = box_.bootActive();
    nextReportUs_ = nowUs + reportIntervalUs();
}

void FrontEnd::advance(std::int64_t nowUs) {
    const std::int64_t ms = (nowUs - tickedUs_) / 1000;
    if (ms > 0) {
        box_.tick(static_cast<int>(ms));
        tickedUs_ += ms * 1000;
    }
    syncStream(nowUs);
    if (!streaming() || nowUs < nextReportUs_)
        return;
    nextReportUs_ += reportIntervalUs();
    if (nextReportUs_ <= nowUs)
        nextReportUs_ = nowUs + reportIntervalUs();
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
    std::int64_t next = tickedUs_ + kSampleMs * 1000;
    if (streaming())
        next = std::min(next, nextReportUs_);
    if (parser_.hasPartial())
        next = std::min(next, lastByteUs_ + kInterByteGapUs + 1);
    return next;
}

// ---------------------------------------------------------------- input

void FrontEnd::receive(std::span<const std::uint8_t> bytes, std::int64_t nowUs) {
    if (faults_.hanging()) {
        stats_.ignoredBytes += bytes.size();
        return;
    }
    advance(nowUs);
    if (parser_.hasPartial() && nowUs - lastByteUs_ > kInterByteGapUs)
        parser_.dropPartial();
    if (!bytes.empty())
        lastByteUs_ = nowUs;
    // Byte by byte, so that a damaged frame is known the moment its last byte
    // arrives and its SEQ can still be read from the bytes just received.
    for (auto b : bytes)
        pushByte(b, nowUs);
}

void FrontEnd::pushByte(std::uint8_t b, std::int64_t nowUs) {
    recent_.push_back(b);
    if (recent_.size() > kLongestFrame)
        recent_.pop_front();
    parser_.push(std::span(&b, 1));
    const auto& st = parser_.stats();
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
    if (!knownCommand(f.cmd)) {
        answer(f, Status::InvalidCommand, {}, nowUs);
        return;
    }
    if (faults_.takeBusy()) {
        answer(f, Status::Busy, {}, nowUs);
        return;
    }
    if (box_.bootActive() && !bootCommand(Command(f.cmd))) {
        answer(f, Status::InvalidCommand, {}, nowUs);
        return;
    }
    executeKept(f, nowUs);
    syncStream(nowUs);
}

void FrontEnd::executeKept(const wire::Frame& f, std::int64_t nowUs) {
    // A data block goes to flash, never to the parameters.
    if (!store_ || Command(f.cmd) == Command::BootWrite) {
        execute(f, nowUs);
        return;
    }
    const OpBoxModel before = box_;
    const FrontEndStats statsBefore = stats_;
    held_.emplace();
    execute(f, nowUs);
    auto held = std::move(*held_);
    held_.reset();
    if (box_.nvRevision() != before.nvRevision() && !store_(box_.nonVolatile())) {
        box_ = before;
        stats_ = statsBefore;
        answer(f, Status::InvalidCommand, {}, nowUs);
        return;
    }
    for (auto& h : held)
        faults_.send(std::move(h.bytes), h.kind, nowUs);
}

// ---------------------------------------------------------------- requests

void FrontEnd::execute(const wire::Frame& f, std::int64_t nowUs) {
    const auto cmd = Command(f.cmd);
    Fields in(f.payload);
    // Fields before the password, by command.
    std::int32_t value = 0;
    std::uint8_t byte = 0;
    std::uint8_t mode = 0, calCity = 0, useCity = 0;
    std::int32_t calG = 0, useG = 0;
    std::uint32_t address = 0, length = 0, crc = 0;
    std::span<const std::uint8_t> data;
    switch (cmd) {
    case Command::ChangeProtocol:
    case Command::SwitchProtocol:
        byte = in.u8();
        break;
    case Command::Frequency:
    case Command::PresetTare:
    case Command::SetUnit:
    case Command::TemperatureSwitch:
    case Command::SetCountry:
    case Command::SetWindLevel:
    case Command::SetCapacity:
    case Command::SetPrecision:
        value = in.i32();
        break;
    case Command::Adjust:
        mode = in.u8();
        calCity = in.u8();
        calG = in.i32();
        useCity = in.u8();
        useG = in.i32();
        break;
    case Command::BootWrite:
        address = in.u32();
        data = in.rest();
        break;
    case Command::BootFinish:
        length = in.u32();
        crc = in.u32();
        break;
    default:
        break;
    }
    if (takesPassword(cmd))
        in.password();
    if (!in.sizeOk() || (cmd == Command::BootWrite && data.empty())) {
        answer(f, Status::LengthError, {}, nowUs);
        return;
    }
    if (in.hasPassword() && !box_.passwordMatches(in.pw())) {
        answer(f, Status::IllegalData, {}, nowUs);
        return;
    }

    Status s = Status::Ok;
    PayloadWriter extra;
    switch (cmd) {
    case Command::Connect:
        s = box_.connect();
        event(f.seq, wire::Event::Connected, nowUs);
        break;
    case Command::Disconnect:
        s = box_.disconnect();
        break;
    case Command::ChangeProtocol:
        s = box_.changeProtocol(byte);
        break;
    case Command::SwitchProtocol:
        s = box_.switchProtocol(byte);
        break;
    case Command::IdentifyHardware:
        extra.text(box_.nonVolatile().hardwareId);
        break;
    case Command::Frequency:
        s = box_.setRate(value);
        break;
    case Command::Weight:
        weightReport(f.seq, nowUs);
        break;
    case Command::Zero:
        s = box_.zero();
        break;
    case Command::Tare:
        s = box_.tare();
        break;
    case Command::PresetTare:
        s = box_.presetTare(value);
        break;
    case Command::SetUnit:
        s = box_.setUnit(value);
        break;
    case Command::WeightText:
        extra.text(weightText(box_.reading()));
        break;
    case Command::LoginFactory:
        s = box_.loginFactory();
        break;
    case Command::LogoutFactory:
        s = box_.logoutFactory();
        break;
    case Command::Unlock:
        s = box_.unlock();
        break;
    case Command::Lock:
        s = box_.lock();
        break;
    case Command::GetInfo: {
        const OpBoxInfo i = box_.info();
        report(f.seq, wire::Report::OpBoxInfo,
               PayloadWriter()
                   .i32(i.softUnlocked)
                   .i32(i.hardUnlocked)
                   .i32(i.mainUnit)
                   .i32(i.scaleType)
                   .i32(i.precision)
                   .i32(i.gravityMicro)
                   .take(),
               nowUs);
        const auto& fw = box_.nonVolatile().firmware;
        report(f.seq, wire::Report::Version,
               PayloadWriter()
                   .text(fw.version)
                   .i32(fw.date.year)
                   .i32(fw.date.month)
                   .i32(fw.date.day)
                   .take(),
               nowUs);
        break;
    }
    case Command::ZeroStudy:
        s = box_.zeroStudy();
        break;
    case Command::FullWeightStudy:
        s = box_.fullWeightStudy();
        break;
    case Command::Study25:
        s = box_.study25();
        break;
    case Command::LinearityStudy:
        s = box_.linearityStudy();
        break;
    case Command::ClearTemperature:
        s = box_.clearTemperature();
        break;
    case Command::GetTemperature: {
        const TemperatureReport t = box_.temperatureReport();
        PayloadWriter w;
        w.i32(t.compensating).i32(t.level).i32(t.count);
        for (const auto& p : t.points)
            w.i32(p.temperatureC).i32(p.zeroAd).f64(p.span);
        report(f.seq, wire::Report::Temperature, w.take(), nowUs);
        break;
    }
    case Command::TemperatureSwitch:
        s = box_.temperatureSwitch(value);
        break;
    case Command::GetLeadInfo:
        extra.text(box_.certificationSealText());
        break;
    case Command::GetLeadInfoEx:
        extra.text(box_.actualSealText());
        break;
    case Command::Rehab:
        s = box_.rehab();
        break;
    case Command::ClearParameters:
        s = box_.clearParameters();
        break;
    case Command::GetCountry:
        report(f.seq, wire::Report::CountryCode,
               PayloadWriter().i32(box_.nonVolatile().countryCode).take(), nowUs);
        break;
    case Command::SetCountry:
        s = box_.setCountry(value);
        break;
    case Command::SetWindLevel:
        s = box_.setWindLevel(value);
        break;
    case Command::SetCapacity:
        s = box_.setCapacity(value);
        break;
    case Command::SetPrecision:
        s = box_.setPrecision(value);
        break;
    case Command::Adjust:
        s = box_.adjust(mode, calCity, calG, useCity, useG);
        break;
    case Command::BootEnter:
        extra.u16(box_.bootEnter());
        break;
    case Command::BootWrite:
        s = box_.bootWrite(address, data);
        break;
    case Command::BootFinish: {
        const bool wasActive = box_.bootActive();
        s = box_.bootFinish(length, crc).status;
        answer(f, s, {}, nowUs);
        // The box restarts after the answer: with the new programme, or with
        // the old one when the image was refused.
        if (wasActive)
            event(wire::kUnsolicited,
                  s == Status::Ok ? wire::Event::BootloaderDone : wire::Event::PowerOn, nowUs);
        restartStream(nowUs);
        return;
    }
    }
    answer(f, s, s == Status::Ok ? std::span(extra.data()) : std::span<const std::uint8_t>{},
           nowUs);
}

// ---------------------------------------------------------------- output

void FrontEnd::sendFrame(std::uint8_t seq, std::uint8_t cmd, std::vector<std::uint8_t> payload,
                         OutKind kind, std::int64_t nowUs) {
    if (!attached_)
        return;
    auto bytes = wire::encodeFrame({seq, cmd, std::move(payload)});
    if (held_)
        held_->push_back({std::move(bytes), kind});
    else
        faults_.send(std::move(bytes), kind, nowUs);
}

void FrontEnd::answer(const wire::Frame& request, Status s, std::span<const std::uint8_t> data,
                      std::int64_t nowUs) {
    std::vector<std::uint8_t> payload{std::uint8_t(s)};
    payload.insert(payload.end(), data.begin(), data.end());
    sendFrame(request.seq, request.cmd | wire::kAnswerBit, std::move(payload), OutKind::Answer,
              nowUs);
    ++stats_.answers;
}

void FrontEnd::report(std::uint8_t seq, wire::Report code, std::vector<std::uint8_t> payload,
                      std::int64_t nowUs) {
    sendFrame(seq, std::uint8_t(code), std::move(payload), OutKind::Report, nowUs);
    ++stats_.reports;
}

void FrontEnd::event(std::uint8_t seq, wire::Event e, std::int64_t nowUs) {
    report(seq, wire::Report::Event, PayloadWriter().i32(std::int32_t(e)).take(), nowUs);
}

void FrontEnd::weightReport(std::uint8_t seq, std::int64_t nowUs) {
    const Reading r = box_.reading();
    report(seq, wire::Report::Weight,
           PayloadWriter()
               .f64(r.net)
               .f64(r.tare)
               .f64(r.gross)
               .u8(r.kind)
               .u8(r.decimals)
               .u8(r.unit)
               .i32(r.rawAd)
               .i32(r.filteredAd)
               .i32(r.zeroAd)
               .i32(r.weightAd)
               .u16(r.status)
               .take(),
           nowUs);
}

void FrontEnd::textWeightLine(std::int64_t nowUs) {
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
            {"skipped_reports", stats_.skippedReports},
            {"ignored_bytes", stats_.ignoredBytes},
            {"rx_frames", p.frames},
            {"rx_crc_errors", p.crcErrors},
            {"rx_length_errors", p.lengthErrors},
            {"rx_garbage_bytes", p.garbageBytes}};
}

} // namespace opbox
