/*
 * Formats the wire trace. Each message sent or received is re-encoded to its bytes and shown as
 * hex, followed by a description built from the command table and the report decoder. Frames being
 * sent have their password bytes starred first. Every line carries a local timestamp and a
 * direction tag, and is written under the trace's mutex and flushed at once, so the file stays
 * current even if the process dies.
 */
#include "trace.h"

#include "protocol/command_codec.h"
#include "protocol/commands.h"
#include "reports.h"

#include <chrono>
#include <ctime>

namespace wegrix {

namespace {

std::string timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    // These are the milliseconds within the current second: at 1234567 ms since the epoch this is
    // 567, written as ".567" after the seconds.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    ::localtime_r(&secs, &local);
    char buf[40];
    const auto n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(buf + n, sizeof buf - n, ".%03d", static_cast<int>(ms));
    return buf;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        // Printable ASCII passes as is; a quote, a backslash and every other byte become \xHH, so
        // a newline reads \x0A and the output stays on one line.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out + "\"";
}

std::string describeReport(const DeviceReport& report) {
    char buf[256];
    if (const auto* w = std::get_if<WeightReport>(&report)) {
        std::snprintf(buf, sizeof buf,
                      " net=%g tare=%g gross=%g kind=%u decimals=%u unit=%u ad=%d/%d/%d/%d "
                      "status=0x%02X",
                      w->net, w->tare, w->gross, w->kind, w->decimals, w->unitIndex, w->rawAd,
                      w->filteredAd, w->zeroAd, w->weightAd, w->status);
    } else if (const auto* i = std::get_if<OpBoxInfoReport>(&report)) {
        std::snprintf(buf, sizeof buf, " soft=%d hard=%d unit=%d scale=%d precision=%d gravity=%d",
                      i->softUnlocked, i->hardUnlocked, i->mainUnit, i->scaleType, i->precision,
                      i->gravityMicro);
    } else if (const auto* v = std::get_if<VersionReport>(&report)) {
        return " version=" + quoted(v->versionText) + " date=" + std::to_string(v->date1) + "-" +
               std::to_string(v->date2) + "-" + std::to_string(v->date3);
    } else if (const auto* t = std::get_if<TemperatureReport>(&report)) {
        std::snprintf(buf, sizeof buf, " compensating=%d level=%d points=%d", t->compensating,
                      t->compensationLevel, t->pointCount);
    } else if (const auto* c = std::get_if<CountryCodeReport>(&report)) {
        std::snprintf(buf, sizeof buf, " country=%d", c->countryCode);
    } else if (const auto* e = std::get_if<EventReport>(&report)) {
        std::snprintf(buf, sizeof buf, " event=%d", e->code);
    } else {
        // Report kinds not listed add nothing after the frame's name and sequence.
        return {};
    }
    return buf;
}

// The data of a successful answer, as the command table lays it out.
std::string describeAnswerData(const wire::Frame& f) {
    // This is reached only with a non-empty payload: the first byte is the status and the rest is
    // the data.
    const auto data = std::span(f.payload).subspan(1);
    const auto* info = wire::findCommand(static_cast<std::uint8_t>(f.cmd & ~wire::kAnswerBit));
    if (info && f.payload[0] == static_cast<std::uint8_t>(wire::Status::Ok)) {
        if (const auto value = wire::decodeAnswer(info->code, data)) {
            if (const auto* text = std::get_if<std::string>(&*value))
                return " text=" + quoted(*text);
            if (const auto* number = std::get_if<std::uint16_t>(&*value))
                return " value=" + std::to_string(*number);
            return {};
        }
    }
    // Where the data can't be decoded or the status is not Ok, only its length is shown, such as "
    // +4 bytes"; no data shows nothing.
    return data.empty() ? std::string() : " +" + std::to_string(data.size()) + " bytes";
}

std::string describeFrame(const wire::Frame& f) {
    std::string out(wire::codeName(f.cmd));
    out += " seq=" + std::to_string(f.seq);
    // Report codes are decoded below, so a code with the answer bit counts as an answer, with a
    // status byte first, only when it is not a report code.
    if (f.cmd == wire::kNak || (f.cmd & wire::kAnswerBit && !wire::isReportCode(f.cmd))) {
        if (f.payload.empty())
            return out + " (no status)";
        out += " status=" + std::to_string(f.payload[0]);
        return out + describeAnswerData(f);
    }
    if (wire::isReportCode(f.cmd)) {
        if (auto report = decodeDeviceReport(f))
            return out + describeReport(*report);
        return out + " (malformed, " + std::to_string(f.payload.size()) + " bytes)";
    }
    return out + " (" + std::to_string(f.payload.size()) + " bytes)";
}

} // namespace

wire::Frame withPasswordHidden(wire::Frame frame) {
    const auto fixed = wire::passwordOffset(frame.cmd);
    if (!fixed || frame.payload.size() <= *fixed)
        return frame;
    // The byte at the offset itself is kept and every byte after it is starred: offset 2 in a
    // 6-byte payload stars bytes 3 to 5.
    for (std::size_t i = *fixed + 1; i < frame.payload.size(); ++i)
        frame.payload[i] = '*';
    return frame;
}

std::string hexBytes(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Each byte takes two digits plus a separating blank, so at most three characters.
    out.reserve(bytes.size() * 3);
    for (auto b : bytes) {
        if (!out.empty())
            out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

std::string describeMessage(const wire::Message& message) {
    if (const auto* line = std::get_if<wire::TextLine>(&message))
        return "line " + quoted(line->text);
    return describeFrame(std::get<wire::Frame>(message));
}

std::shared_ptr<Trace> Trace::fromEnvironment(const EnvLookup& env) {
    auto path = env("WEGRIX_TRACE");
    if (!path || path->empty())
        return nullptr;
    return toFile(*path);
}

std::shared_ptr<Trace> Trace::toFile(const std::string& path) {
    // "a" appends to an existing file and "e" is the glibc flag for close-on-exec; any open
    // failure gives nullptr, so no trace is written.
    std::FILE* f = std::fopen(path.c_str(), "ae");
    if (!f)
        return nullptr;
    return std::make_shared<Trace>(f);
}

Trace::~Trace() {
    std::fclose(file_);
}

void Trace::sent(const wire::Message& message) {
    // The device password never goes into the file: its bytes read '*'.
    if (const auto* frame = std::get_if<wire::Frame>(&message)) {
        // The starred copy is what gets re-encoded, so the CRC in the file is that of the starred
        // frame, not of the frame sent.
        const wire::Frame shown = withPasswordHidden(*frame);
        line("TX", hexBytes(wire::encodeFrame(shown)) + " | " + describeMessage(shown) +
                       " (password hidden)");
        return;
    }
    const auto& text = std::get<wire::TextLine>(message).text;
    line("TX", hexBytes(wire::encodeTextLine(text)) + " | " + describeMessage(message));
}

void Trace::received(const wire::Message& message) {
    const auto* frame = std::get_if<wire::Frame>(&message);
    // The bytes shown are re-encoded from the parsed message, not the raw bytes read from the
    // link.
    const auto bytes = frame ? wire::encodeFrame(*frame)
                             : wire::encodeTextLine(std::get<wire::TextLine>(message).text);
    line("RX", hexBytes(bytes) + " | " + describeMessage(message));
}

void Trace::note(std::string_view text) {
    line("--", text);
}

void Trace::line(std::string_view direction, std::string_view body) {
    // The stamp is taken before the lock, so two threads' lines can reach the file with their
    // stamps slightly out of order.
    const std::string stamp = timestamp();
    std::lock_guard lock(mutex_);
    std::fprintf(file_, "%s %.*s %.*s\n", stamp.c_str(), static_cast<int>(direction.size()),
                 direction.data(), static_cast<int>(body.size()), body.data());
    // Flushing after each line leaves nothing logged sitting in the stdio buffer.
    std::fflush(file_);
}

} // namespace wegrix
