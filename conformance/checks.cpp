/*
 * Drives a box over a raw serial link through a fixed series of conformance checks and records
 * each result in Verdicts. One Probe holds the link, the verdicts, the options and the log, and
 * run calls its sections in a set order. It first listens to unasked output to learn the streaming
 * protocol, then quietens the box. It then covers commands, status codes, framing, reports and
 * text protocols, plus factory learning and programme download when the destructive option is set.
 * Finally it restores the protocol it saw at the start. Nearly every request goes through ask,
 * which runs the checks common to all exchanges; expectRow or expectStatus then judge the status
 * and the provoked reports.
 */
#include "checks.h"

#include "protocol/commands.h"
#include "protocol/payload.h"
#include "protocol/reports.h"
#include "protocol/text_weight_line.h"
#include "wegrix/include/wegrix.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <regex>

namespace conformance {

namespace {

using wire::Command;
using wire::Frame;
using wire::PayloadWriter;
using wire::Status;

// How long the tool waits for an answer: far beyond what a box may take, so
// that a slow answer is told apart from a lost one.
constexpr milliseconds kWait{1000};
// The document's answer time, and the time a good box keeps to.
constexpr double kAnswerLimitMs = 100;
// Both limits are compared in general with the time left after the wire time of the bytes sent and
// answered is taken off.
constexpr double kAnswerGoodMs = 20;
// The box's inter-byte gap.
constexpr milliseconds kBoxGap{50};
// textProtocols sends one character more than this, plus an R, and expects no answer at all.
constexpr std::size_t kLongestLine = 256;

// Turns a status byte into a label. statusOf gives -1 when there is no answer, which maps to "no
// answer"; 0..7 index the table; anything else, such as 9, becomes "status 9".
std::string statusName(int s) {
    static const char* names[] = {
        "00 success",        "01 invalid data", "02 length error", "03 invalid command",
        "04 checksum error", "05 CRC error",    "06 illegal data", "07 busy"};
    if (s < 0)
        return "no answer";
    if (s < 8)
        return names[s];
    return "status " + std::to_string(s);
}

// Copies the bytes one for one into a string, with no decoding.
std::string textOf(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Holds references to the link, the verdicts, the options and the log. The caller must keep all
// four alive while run executes.
class Probe {
public:
    Probe(RawLink& link, Verdicts& v, const RunOptions& o, std::ostream& log)
        : link_(link), v_(v), o_(o), log_(log) {}

    // Order matters: listenFirst must come before quieten because it needs the box's unasked
    // stream. Every later section assumes the quiet state of protocol 3 at frequency 0.
    void run() {
        log_ << "listening to what the box sends unasked\n";
        const int protocolSeen = listenFirst();
        // On a refused password or a lost link the run stops here, without restoring the protocol
        // and without the whole-run garbage check.
        if (!quieten())
            return;
        section("2 Requests and answers");
        commands();
        section("7 What the box checks");
        statuses();
        section("1 Frames");
        framing();
        section("3 Reports");
        reports();
        section("4, 5 Text lines and protocols");
        textProtocols();
        if (o_.destructive) {
            section("7 Factory and learning (destructive)");
            factory();
            section("6 Programme download (destructive)");
            download();
        }
        // Puts back the protocol seen at the start, so the box is left streaming as it was found.
        restore(protocolSeen);
        // Counts only garbage since listenFirst took its baseline, so bytes flushed before the run
        // are not held against the box.
        const auto garbage = link_.stats().garbageBytes - garbageBefore_;
        v_.check("frame.only-messages", garbage == 0,
                 "whole run: " + std::to_string(garbage) + " bytes outside frames and lines");
        if (link_.lost())
            v_.check("answer.present", false, link_.lostReason());
    }

private:
    void section(const std::string& name) { log_ << "checking " << name << '\n'; }

    // A payload holding only the given text, by default the configured password.
    Bytes pw(std::string_view p) const { return PayloadWriter().text(p).take(); }
    Bytes pw() const { return pw(o_.password); }
    // Always differs from the configured password: "1" when the password is "0", otherwise "0".
    Bytes wrongPw() const { return pw(o_.password == "0" ? "1" : "0"); }
    // Payload layout used by value-setting commands: a 32-bit value, then the password text.
    Bytes i32pw(std::int32_t v) const { return PayloadWriter().i32(v).text(o_.password).take(); }

    // The status is the first payload byte. -1 stands for both no answer and an empty payload.
    static int statusOf(const Exchange& ex) {
        if (!ex.answer || ex.answer->payload.empty())
            return -1;
        return ex.answer->payload[0];
    }

    // Builds the evidence text attached to each verdict. Known codes are named; others show as
    // "code XX" in hex. The bytes sent are shown in full, while received bytes are cut at 64 by
    // hex's limit argument.
    std::string evidence(const Exchange& ex) const {
        char code[16];
        std::snprintf(code, sizeof code, "code %02X", ex.request.cmd);
        const std::string name =
            wire::findCommand(ex.request.cmd) ? wire::codeName(ex.request.cmd) : code;
        std::string out = name + " SEQ " + std::to_string(ex.request.seq) + ": sent " +
                          hex(ex.sent) + "; received " + hex(ex.raw, 64);
        if (ex.answer)
            out += "; answer " + statusName(statusOf(ex)) + " after " +
                   std::to_string(long(ex.answerMs)) + " ms";
        else
            out += "; no answer within " + std::to_string(kWait.count()) + " ms";
        return out;
    }

    // What every exchange must show, whatever it asked.
    void general(const Exchange& ex, bool timed = true) {
        // Every exchange is checked for CRC errors, stray bytes, a present answer and frames with
        // a foreign SEQ. Both unsolicited and provoked frames are checked for layout.
        const std::string e = evidence(ex);
        v_.check("frame.crc", ex.crcErrors == 0,
                 e + " (" + std::to_string(ex.crcErrors) + " frames with a bad CRC)");
        v_.check("frame.only-messages", ex.garbageBytes == 0,
                 e + " (" + std::to_string(ex.garbageBytes) + " bytes outside frames and lines)");
        v_.check("answer.present", ex.answer.has_value(), e);
        v_.check("answer.seq", ex.stray.empty(),
                 e + (ex.stray.empty()
                          ? ""
                          : "; a frame with SEQ " + std::to_string(ex.stray.front().seq)));
        for (const auto& f : ex.unsolicited)
            checkReportLayout(f);
        for (const auto& f : ex.provoked)
            checkReportLayout(f);
        if (!ex.answer)
            return;
        // A NAK is exempt. Any other answer must carry the request code with kAnswerBit set and a
        // first byte of 00..07, the range statusName names.
        if (ex.answer->cmd != wire::kNak)
            v_.check("answer.code",
                     ex.answer->cmd == (ex.request.cmd | wire::kAnswerBit) &&
                         !ex.answer->payload.empty() && ex.answer->payload[0] <= 7,
                     e);
        // Callers pass timed = false where extra delay is provoked on purpose, as in the frame.gap
        // test.
        if (!timed)
            return;
        const double wire = link_.wireMs(ex.sent.size() + ex.answeredBytes);
        // Example: an answer 45 ms after sending, with 30 ms of wire time, is 15 ms over. That
        // passes both limits; 45 ms over would pass the 100 ms limit but fail the 20 ms one.
        const double over = ex.answerMs - wire;
        const std::string t = e + "; " + std::to_string(long(over)) +
                              " ms beyond the wire time of " + std::to_string(long(wire)) + " ms";
        v_.check("timing.answer", over <= kAnswerLimitMs, t);
        v_.check("timing.answer-fast", over <= kAnswerGoodMs, t);
    }

    // Takes the next SEQ, waits kWait plus the wire time of 2048 bytes, and only then fills in
    // ex.request. evidence and general both read it, so general must run after that assignment.
    Exchange ask(std::uint8_t cmd, Bytes payload, bool timed = true) {
        const Frame f{link_.nextSeq(), cmd, std::move(payload)};
        Exchange ex = link_.exchange(f, kWait + milliseconds(long(link_.wireMs(2048))));
        ex.request = f;
        general(ex, timed);
        return ex;
    }
    // Lets a Command be sent through the byte-code overload; the payload defaults to empty.
    Exchange ask(Command c, Bytes payload = {}) { return ask(std::uint8_t(c), std::move(payload)); }

    // The answer a command's row promises for this status: the status, the
    // answer data with success, and the provoked reports in order.
    void expectRow(const Exchange& ex, int status, const char* rule = "command.answers") {
        // rule names the verdict for the status check only. Data and provoked-report checks always
        // use their fixed names.
        const std::string e = evidence(ex);
        const int got = statusOf(ex);
        v_.check(rule, got == status, e + " (expected " + statusName(status) + ")");
        // Without a status, or for a NAK, there is no row to compare data or reports against.
        if (got < 0 || ex.answer->cmd == wire::kNak)
            return;
        const wire::CommandInfo* info = wire::findCommand(ex.request.cmd);
        // A code missing from the command table has no row, so only the status is judged.
        if (!info)
            return;
        const auto& p = ex.answer->payload;
        bool dataOk = true;
        // Expected answer sizes: a refusal carries only the status byte. A Text row carries the
        // status, a length byte and that many bytes, so 12 bytes need p[1] == 10. Other data rows
        // carry exactly three bytes.
        if (got != 0) {
            dataOk = p.size() == 1;
        } else if (info->answer == wire::AnswerData::None) {
            dataOk = p.size() == 1;
        } else if (info->answer == wire::AnswerData::Text) {
            dataOk = p.size() >= 2 && p[1] == p.size() - 2;
        } else {
            dataOk = p.size() == 3;
        }
        v_.check("answer.data", dataOk, e);
        // Provoked reports are expected only on success, in the row's order; a refusal must
        // provoke none.
        std::vector<std::uint8_t> want;
        if (got == 0) {
            for (auto r : info->provokes)
                want.push_back(std::uint8_t(r));
        }
        std::vector<std::uint8_t> seen;
        for (const auto& f : ex.provoked)
            seen.push_back(f.cmd);
        std::string wantText;
        for (auto c : want)
            wantText += wire::codeName(c) + " ";
        v_.check("report.provoked", seen == want,
                 e + " (expected before the answer: " + (want.empty() ? "nothing" : wantText) +
                     ")");
        // For rows with an event, the first provoked report must be an Event report carrying that
        // row's code.
        if (info->event && got == 0 && !ex.provoked.empty()) {
            const auto r = wire::decodeReport(ex.provoked.front());
            const auto* ev = r ? std::get_if<wire::EventReport>(&*r) : nullptr;
            v_.check("command.answers", ev && ev->code == std::int32_t(*info->event),
                     e + " (expected Event " + std::to_string(int(*info->event)) + ")");
        }
    }

    // Used where a specific status is forced. When a refusal is expected, the answer must be the
    // status byte alone and must provoke nothing; on expected success, the data is not judged
    // here.
    void expectStatus(const char* rule, const Exchange& ex, int status) {
        v_.check(rule, statusOf(ex) == status,
                 evidence(ex) + " (expected " + statusName(status) + ")");
        if (ex.answer && ex.answer->cmd != wire::kNak)
            v_.check("answer.data", status == 0 || ex.answer->payload.size() == 1, evidence(ex));
        if (status != 0)
            v_.check("report.provoked", ex.provoked.empty(),
                     evidence(ex) + " (a refused request provokes no report)");
    }

    // Non-report frames are judged only on one point: an answer other than a NAK must not use the
    // unsolicited SEQ.
    void checkReportLayout(const Frame& f) {
        const std::string e = wire::codeName(f.cmd) + " SEQ " + std::to_string(f.seq) + ": " +
                              hex(wire::encodeFrame(f), 64);
        if (!wire::isReportCode(f.cmd)) {
            if (f.seq == wire::kUnsolicited && f.cmd != wire::kNak)
                v_.check("answer.seq", false, e + " (an answer with SEQ 00)");
            return;
        }
        // decodeReport gives nothing when the payload size does not fit the report, which is
        // reported as a layout fault.
        const auto r = wire::decodeReport(f);
        if (!r) {
            v_.check("report.layout", false, e + " (payload size wrong for the report)");
            return;
        }
        bool ok = true;
        std::string why;
        // ok gathers every condition, but why keeps only the first failing one, so the verdict
        // names the earliest broken rule.
        auto need = [&](bool c, const char* what) {
            if (!c && ok)
                why = what;
            ok = ok && c;
        };
        if (const auto* w = std::get_if<wire::WeightReport>(&*r)) {
            need(w->kind <= 2 || w->kind == wire::kKindAdDiagnostic, "kind 0, 1, 2 or 127");
            need(w->decimals <= 9, "decimals 0..9");
            need(w->unitIndex <= 15, "unit row 0..15");
            // Only the low seven status bits may be set.
            need((w->status & 0xFF80) == 0, "reserved status bits 0");
            need(std::isfinite(w->net) && std::isfinite(w->tare) && std::isfinite(w->gross),
                 "finite weights");
            // Checked only once the fields are sane, and only for kinds 1 and 2. With decimals = 2
            // the step is 0.01, so net may differ from gross minus tare by up to 0.2; the 1e-9
            // absorbs floating rounding.
            if (ok && (w->kind == 1 || w->kind == 2)) {
                const double step = std::pow(10.0, -w->decimals);
                v_.check("report.weight-values",
                         std::abs(w->net - (w->gross - w->tare)) <= 20 * step + 1e-9,
                         e + " (net " + std::to_string(w->net) + ", gross " +
                             std::to_string(w->gross) + ", tare " + std::to_string(w->tare) + ")");
            }
        } else if (const auto* i = std::get_if<wire::OpBoxInfoReport>(&*r)) {
            need(i->softUnlocked == 0 || i->softUnlocked == 1, "soft unlocked 0 or 1");
            need(i->hardUnlocked == 0 || i->hardUnlocked == 1, "hard unlocked 0 or 1");
            need(i->mainUnit >= 0 && i->mainUnit <= 7, "main unit 0..7");
            need(i->scaleType >= 0 && i->scaleType <= 20, "capacity row 0..20");
            need(i->precision >= 0 && i->precision <= 9, "precision row 0..9");
            need(i->gravityMicro >= 9700000 && i->gravityMicro <= 9900000,
                 "gravity 9700000..9900000");
        } else if (const auto* ver = std::get_if<wire::VersionReport>(&*r)) {
            need(!ver->versionText.empty() &&
                     ver->versionText.find_first_not_of("0123456789") == std::string::npos,
                 "version digits");
            need(ver->date2 >= 1 && ver->date2 <= 12 && ver->date3 >= 1 && ver->date3 <= 31,
                 "a calendar date");
        } else if (const auto* t = std::get_if<wire::TemperatureReport>(&*r)) {
            need(t->compensating == 0 || t->compensating == 1, "compensating 0 or 1");
            need(t->compensationLevel >= 0 && t->compensationLevel <= 2, "level 0..2");
            need(t->pointCount >= 0 && t->pointCount <= 15, "point count 0..15");
        } else if (const auto* c = std::get_if<wire::CountryCodeReport>(&*r)) {
            need(c->countryCode >= 0 && c->countryCode <= 255, "country code 0..255");
        } else if (const auto* ev = std::get_if<wire::EventReport>(&*r)) {
            need(ev->code >= 1 && ev->code <= 3, "event 1..3");
        }
        v_.check("report.layout", ok, e + (ok ? "" : " (needs " + why + ")"));
    }

    // ------------------------------------------------------------ start

    int listenFirst() {
        // Bytes a serial line held from before are no part of the run: wait
        // for a pause in the stream, which also drops a frame cut at the start.
        for (int i = 0; i < 10; ++i) {
            // Each round drops what was decoded and raw, then listens 60 ms. A round with no new
            // raw bytes ends the flush; at most 10 rounds are tried.
            link_.take();
            link_.takeRaw();
            link_.listen(milliseconds(60));
            if (link_.takeRaw().empty())
                break;
        }
        link_.take();
        const auto before = link_.stats();
        // Baseline for the whole-run garbage count in run.
        garbageBefore_ = before.garbageBytes;
        link_.listen(milliseconds(1200));
        // Protocol 2 is assumed when nothing identifying arrives in 1.2 s. A text line sets 1 and
        // a Weight report frame sets 3, and the last such message decides.
        int protocol = 2;
        for (const auto& r : link_.take()) {
            if (std::holds_alternative<wire::TextLine>(r.message)) {
                protocol = 1;
                checkLine(std::get<wire::TextLine>(r.message).text, "unasked");
                continue;
            }
            const auto& f = std::get<Frame>(r.message);
            if (f.cmd == std::uint8_t(wire::Report::Weight))
                protocol = 3;
            checkReportLayout(f);
        }
        const Bytes raw = link_.takeRaw();
        const auto& after = link_.stats();
        // Judges the unasked output by comparing CRC and garbage counters with the copy taken
        // before listening.
        v_.check("frame.crc", after.crcErrors == before.crcErrors,
                 "unasked output: " + hex(raw, 64));
        v_.check("frame.only-messages", after.garbageBytes == before.garbageBytes,
                 "unasked output: " + hex(raw, 64));
        log_ << "  the box streams in protocol " << protocol << '\n';
        return protocol;
    }

    // Digital protocol, no stream: every exchange after this is quiet.
    bool quieten() {
        // Protocol 3 with frequency 0 stops all streaming. Frequency needs the password, so an
        // IllegalData (06) answer there is read as a refused password and ends the run.
        expectRow(ask(Command::ChangeProtocol, {3}), 0);
        const Exchange f = ask(Command::Frequency, i32pw(0));
        if (statusOf(f) == int(Status::IllegalData)) {
            log_ << "the box refuses the password; give it with --password\n";
            v_.check("command.answers", false, evidence(f) + " (the password was refused)");
            return false;
        }
        expectRow(f, 0);
        // Drains anything already in flight before the stream stopped, so it does not spill into
        // the next exchange.
        link_.listen(milliseconds(150));
        link_.take();
        return !link_.lost();
    }

    // Answers here pass only the general checks from ask; no row is compared. The rate is always
    // set back to 10.
    void restore(int protocol) {
        ask(Command::ChangeProtocol, {std::uint8_t(protocol)});
        ask(Command::Frequency, i32pw(10));
    }

    // ------------------------------------------------------------ commands

    void commands() {
        const Exchange id = ask(Command::IdentifyHardware);
        expectRow(id, 0);
        expectRow(ask(Command::Connect, pw()), 0);
        const Exchange w = ask(Command::Weight, pw());
        expectRow(w, 0);
        expectRow(ask(Command::GetInfo, pw()), 0);
        expectRow(ask(Command::GetTemperature, pw()), 0);
        expectRow(ask(Command::GetCountry, pw()), 0);
        for (Command c : {Command::GetLeadInfo, Command::GetLeadInfoEx}) {
            const Exchange s = ask(c, pw());
            expectRow(s, 0);
            // A text answer is laid out as status, length, text, so the text starts at byte 2.
            if (statusOf(s) == 0 && s.answer->payload.size() >= 2) {
                const std::string t =
                    textOf({s.answer->payload.begin() + 2, s.answer->payload.end()});
                v_.check("command.answers",
                         std::regex_match(t, std::regex(R"(COUNT=\d+;DATE=\d{4}-\d{2}-\d{2})")),
                         evidence(s) + " (expected COUNT=n;DATE=yyyy-mm-dd, got \"" + t + "\")");
            }
        }
        const Exchange text = ask(Command::WeightText);
        expectRow(text, 0);
        if (statusOf(text) == 0 && text.answer->payload.size() >= 2)
            checkWeightText(textOf({text.answer->payload.begin() + 2, text.answer->payload.end()}),
                            evidence(text));
        expectRow(ask(Command::Lock, pw()), 0);
        // Placed after Lock so the box is in a known locked state for the repeated Weight request.
        repeatedRequest();
        expectRow(ask(Command::PresetTare, i32pw(0)), 0);
        // Zero and Tare may be refused with 03 as well as succeed. The expected status is taken
        // from the answer when it is 03, and 0 otherwise.
        for (Command c : {Command::Zero, Command::Tare}) {
            const Exchange z = ask(c, pw());
            const int s = statusOf(z);
            expectRow(z, s == 3 ? 3 : 0);
        }
        expectRow(ask(Command::PresetTare, i32pw(0)), 0);
        // Returns the box to the quiet state that statuses and the later sections assume.
        expectRow(ask(Command::Frequency, i32pw(0)), 0);
        expectRow(ask(Command::ChangeProtocol, {3}), 0);
        expectRow(ask(Command::Disconnect, pw()), 0);

        // Unknown codes below the reserved range keep their own answer code.
        for (std::uint8_t code : {0x00, 0x0D, 0x2F, 0x40, 0x7E}) {
            // Each unknown code must be answered with its own code plus kAnswerBit and a payload
            // of exactly status 03, not a NAK.
            const Exchange u = ask(code, {});
            const bool ok = u.answer && u.answer->cmd == (code | wire::kAnswerBit) &&
                            u.answer->payload == Bytes{3};
            v_.check("answer.unknown", ok, evidence(u));
        }
    }

    // A Weight request sent twice with one SEQ: a box that ran it again would
    // measure afresh, so the repeat's report would differ (its raw AD at least).
    void repeatedRequest() {
        // One Frame object, and so one SEQ, is sent twice through exchange directly rather than
        // through ask, so nextSeq is consumed only once.
        const Frame f{link_.nextSeq(), std::uint8_t(Command::Weight), pw()};
        const Exchange first = link_.exchange(f, kWait);
        general(first);
        // Drains leftovers between the two sends so the second exchange sees only its own answer.
        link_.listen(milliseconds(150));
        link_.take();
        const Exchange again = link_.exchange(f, kWait);
        general(again);
        // Passes only when both answer frames and both provoked report lists are identical.
        const bool same = first.answer && again.answer && *first.answer == *again.answer &&
                          first.provoked == again.provoked;
        v_.check("timing.repeat", same,
                 "first: " + evidence(first) + "; again: " + evidence(again));
    }

    void checkWeightText(const std::string& t, const std::string& e) {
        // Groups: 1 is the leading spaces, 2 the value (an optional minus, digits, optional
        // decimals) or OL, and 4 the unit letters.
        static const std::regex shape(R"(( *)(-?[0-9]+(\.[0-9]+)?|OL)([A-Za-z]+))");
        std::smatch m;
        bool ok = std::regex_match(t, m, shape);
        if (ok) {
            // Spaces plus value must fill exactly 8 characters, or be longer with no padding. For
            // example "  -1.234" is 2 + 6 = 8.
            const std::size_t value = m[1].length() + m[2].length();
            ok = (value == 8 || (m[1].length() == 0 && value > 8)) && knownUnit(m[4].str());
        }
        v_.check("text.weight-text", ok, e + " (text \"" + t + "\")");
    }

    // Accepts a unit only if one of the rows 0..15 of unitSymbol matches it exactly.
    static bool knownUnit(const std::string& u) {
        for (int i = 0; i < 16; ++i) {
            if (wire::unitSymbol(i) == u)
                return true;
        }
        return false;
    }

    void checkLine(const std::string& line, const std::string& where) {
        // Fields: ST, US or OL; NT or GS; ZR or --; a sign; an 8-character value field; unit
        // letters.
        static const std::regex shape(R"((ST|US|OL),(NT|GS),(ZR|--),([+-])(.{8})([A-Za-z]+))");
        std::smatch m;
        bool ok = std::regex_match(line, m, shape) && knownUnit(m[6].str());
        if (ok) {
            const std::string value = m[5].str();
            // Leading spaces are stripped, so "   12.34" becomes "12.34". An all-space field
            // becomes empty and then fails the match.
            const auto first = value.find_first_not_of(' ');
            const std::string v = first == std::string::npos ? "" : value.substr(first);
            // The status OL requires the value OL; a value of OL under another status still
            // passes.
            ok = std::regex_match(v, std::regex(R"([0-9]+(\.[0-9]+)?|OL)")) &&
                 (m[1].str() != "OL" || v == "OL");
        }
        v_.check("text.line-format", ok, where + ": \"" + line + "\"");
    }

    // ------------------------------------------------------------ status codes

    void statuses() {
        // A password the box takes and the box's lock state.
        const Exchange info = ask(Command::GetInfo, pw());
        // Read from GetInfo's provoked OpBoxInfoReport; it decides whether two of the permission
        // checks can run.
        bool hardUnlocked = false;
        for (const auto& f : info.provoked) {
            if (auto r = wire::decodeReport(f)) {
                if (auto* i = std::get_if<wire::OpBoxInfoReport>(&*r))
                    hardUnlocked = i->hardUnlocked != 0;
            }
        }
        // Makes sure the box is locked, so the permission checks below expect 03.
        ask(Command::Lock, pw());

        expectStatus("status.password", ask(Command::Connect, wrongPw()), 6);
        expectStatus("status.password", ask(Command::Weight, wrongPw()), 6);
        expectStatus("status.password",
                     ask(Command::Frequency, PayloadWriter().i32(0).text("0").take()), 6);

        // Each request has a wrong payload size for its command: data where none belongs, three
        // bytes for Frequency, a 33-character password, a missing payload, or one byte too many.
        expectStatus("status.length", ask(Command::IdentifyHardware, {0}), 2);
        expectStatus("status.length", ask(Command::Frequency, {10, 0, 0}), 2);
        expectStatus("status.length", ask(Command::Connect, pw(std::string(33, '4'))), 2);
        expectStatus("status.length", ask(Command::Connect), 2);
        expectStatus("status.length", ask(Command::ChangeProtocol), 2);
        Bytes extra = pw();
        extra.push_back(0);
        expectStatus("status.length", ask(Command::Lock, extra), 2);

        expectStatus("status.permission", ask(Command::Unlock, pw()), 3);
        expectStatus("status.permission", ask(Command::SetCountry, i32pw(999)), 3);
        expectStatus("status.permission", ask(Command::SetCapacity, i32pw(99)), 3);
        expectStatus("status.permission", ask(Command::SetPrecision, i32pw(99)), 3);
        expectStatus("status.permission", ask(Command::LinearityStudy, pw()), 3);
        // With the hardware unlock on, these two commands would not be refused, so they are marked
        // as not run.
        if (hardUnlocked) {
            v_.notRun("status.permission", "the hardware unlock is on");
        } else {
            expectStatus("status.permission", ask(Command::TemperatureSwitch, i32pw(9)), 3);
            expectStatus(
                "status.permission",
                ask(Command::Adjust,
                    PayloadWriter().u8(9).u8(0).i32(0).u8(255).i32(0).text(o_.password).take()),
                3);
        }
        expectStatus("status.permission",
                     ask(Command::BootWrite, PayloadWriter().u32(0).u8(0xFF).take()), 3);
        expectStatus("status.permission",
                     ask(Command::BootFinish, PayloadWriter().u32(0).u32(0).take()), 3);

        // Out-of-range choices are expected to give 06, while out-of-range Frequency and
        // PresetTare values are expected to give 01.
        expectStatus("status.range", ask(Command::ChangeProtocol, {0}), 6);
        expectStatus("status.range", ask(Command::ChangeProtocol, {4}), 6);
        expectStatus("status.range", ask(Command::SwitchProtocol, {0}), 6);
        expectStatus("status.range", ask(Command::SwitchProtocol, {3}), 6);
        expectStatus("status.range", ask(Command::SetUnit, i32pw(8)), 6);
        expectStatus("status.range", ask(Command::SetUnit, i32pw(-1)), 6);
        expectStatus("status.range", ask(Command::SetWindLevel, i32pw(4)), 6);
        expectStatus("status.range", ask(Command::Frequency, i32pw(101)), 1);
        expectStatus("status.range", ask(Command::Frequency, i32pw(-1)), 1);
        expectStatus("status.range", ask(Command::PresetTare, i32pw(-1)), 1);
        expectStatus("status.range", ask(Command::PresetTare, i32pw(100'000'000)), 1);

        // Two faults at once: the first in the document's order wins.
        expectStatus("status.order", ask(0x40, {1, 2, 3}), 3);
        // Each pair of faults shows which check comes first: length before password, password
        // before permission and range, and length before permission for BootWrite.
        expectStatus("status.order", ask(Command::Frequency, {10, 0, 0}), 2);
        expectStatus("status.order",
                     ask(Command::SetCapacity, PayloadWriter().i32(99).text("0").take()), 6);
        expectStatus("status.order", ask(Command::SetCapacity, i32pw(99)), 3);
        expectStatus("status.order",
                     ask(Command::Frequency, PayloadWriter().i32(500).text("0").take()), 6);
        expectStatus("status.order", ask(Command::BootWrite, PayloadWriter().u32(0).take()), 2);
    }

    // ------------------------------------------------------------ framing

    void framing() {
        // The largest payload is taken: IdentifyHardware with 1024 bytes too many.
        expectStatus("frame.max-length",
                     ask(Command::IdentifyHardware, Bytes(wire::kMaxPayload, 0)), 2);

        // Garbage before a request, and a damaged frame around one.
        {
            // Junk bytes are sent before a valid request; the box must skip them and still answer
            // with success.
            const Frame f{link_.nextSeq(), std::uint8_t(Command::IdentifyHardware), {}};
            Exchange ex = link_.exchange(f, kWait, {0x00, 0xFF, 0x13, 0xA5, 0x00, 'x', 'y'});
            general(ex);
            expectStatus("frame.resync", ex, 0);
        }
        {
            // The prefix starts a frame whose length field swallows the real frame's first bytes.
            const Frame f{link_.nextSeq(), std::uint8_t(Command::IdentifyHardware), {}};
            // LEN 3 claims the good frame's first bytes; its CRC fails and the
            // good frame is found inside.
            Exchange ex = link_.exchange(f, kWait, {0xA5, 0x5A, 0x03, 0x00, 0x00, 0x01});
            general(ex);
            expectStatus("frame.resync", ex, 0);
        }

        // A damaged request: NAK with its SEQ.
        {
            // Flipping the lowest bit of the last byte breaks the frame's check, so a NAK with
            // status 05 is expected.
            const std::uint8_t seq = link_.nextSeq();
            Bytes bytes = wire::encodeFrame({seq, std::uint8_t(Command::Lock), pw()});
            bytes.back() ^= 0x01;
            // exchangeRaw is given the SEQ and code so the link can pair the NAK with the damaged
            // request.
            Exchange ex = link_.exchangeRaw(seq, std::uint8_t(Command::Lock), bytes, kWait);
            general(ex);
            v_.check("frame.nak-crc",
                     ex.answer && ex.answer->cmd == wire::kNak && ex.answer->payload == Bytes{5},
                     evidence(ex));
        }
        // LEN above 1024: NAK with SEQ 0.
        {
            // No general checks here because no real request exists. The 100 ms drain afterwards
            // clears any leftover bytes.
            Exchange ex = link_.exchangeRaw(0, 0x7F, {0xA5, 0x5A, 0x01, 0x04}, kWait);
            v_.check("frame.nak-length",
                     ex.answer && ex.answer->cmd == wire::kNak && ex.answer->payload == Bytes{2},
                     evidence(ex));
            link_.listen(milliseconds(100));
            link_.take();
        }
        // Reserved request codes: NAK with status 3.
        for (std::uint8_t code : {0x7F, 0x80, 0x81, 0xB0, 0xE1, 0xE6, 0xFF}) {
            // Each reserved code must be answered by a NAK with status 03 rather than an answer
            // frame.
            const Frame f{link_.nextSeq(), code, {}};
            Exchange ex = link_.exchange(f, kWait);
            general(ex);
            v_.check("frame.reserved-codes",
                     ex.answer && ex.answer->cmd == wire::kNak && ex.answer->payload == Bytes{3},
                     evidence(ex));
        }

        // A frame cut short, the request right behind it, then silence: the
        // gap runs out and the request is answered.
        {
            // Delay is expected here, so timing is checked against its own limit: gap, plus 100
            // ms, plus wire time. For example 50 + 100 + 5 gives 155 ms.
            const Frame f{link_.nextSeq(), std::uint8_t(Command::IdentifyHardware), {}};
            Exchange ex = link_.exchange(f, kWait, {0xA5, 0x5A, 0x20, 0x00, 0x05, 0x01});
            general(ex, false);
            const double limit = double(kBoxGap.count()) + kAnswerLimitMs +
                                 link_.wireMs(ex.sent.size() + ex.answeredBytes);
            v_.check("frame.gap", statusOf(ex) == 0 && ex.answerMs <= limit,
                     evidence(ex) + " (expected within " + std::to_string(long(limit)) + " ms)");
        }
        // Half a frame, a pause past the gap, then a whole one.
        {
            // Only the first 7 bytes of a Lock frame are written. The 150 ms pause exceeds the
            // box's gap, so the box should discard them.
            const std::uint8_t half = link_.nextSeq();
            const Bytes cut = wire::encodeFrame({half, std::uint8_t(Command::Lock), pw()});
            link_.write(std::span(cut).first(7));
            link_.listen(kBoxGap * 3);
            const Frame f{link_.nextSeq(), std::uint8_t(Command::IdentifyHardware), {}};
            Exchange ex = link_.exchange(f, kWait);
            general(ex);
            v_.check("frame.partial-dropped", statusOf(ex) == 0, evidence(ex));
            // After the whole request is answered, no frame may arrive carrying the cut request's
            // SEQ.
            link_.listen(milliseconds(100));
            for (const auto& r : link_.take()) {
                if (const auto* fr = std::get_if<Frame>(&r.message))
                    v_.check("frame.partial-dropped", fr->seq != half,
                             "a frame for the cut request came: " + hex(wire::encodeFrame(*fr)));
            }
        }
    }

    // ------------------------------------------------------------ reports

    void reports() {
        // At 20 reports per second the 1 s count must fall in 16..24, and every report must use
        // the unsolicited SEQ.
        constexpr int kRate = 20;
        expectRow(ask(Command::ChangeProtocol, {3}), 0);
        expectRow(ask(Command::Frequency, i32pw(kRate)), 0);
        // The first 100 ms is drained so the count starts from a settled stream.
        link_.listen(milliseconds(100));
        link_.take();
        link_.listen(milliseconds(1000));
        int count = 0;
        bool seqOk = true;
        Bytes example;
        for (const auto& r : link_.take()) {
            const auto* f = std::get_if<Frame>(&r.message);
            if (!f)
                continue;
            checkReportLayout(*f);
            if (f->cmd == std::uint8_t(wire::Report::Weight)) {
                ++count;
                seqOk = seqOk && f->seq == wire::kUnsolicited;
                if (example.empty())
                    example = wire::encodeFrame(*f);
            }
        }
        const std::string e = std::to_string(count) + " Weight reports in 1 s at rate " +
                              std::to_string(kRate) + ", e.g. " + hex(example, 64);
        v_.check("report.stream", seqOk && count >= kRate * 8 / 10 && count <= kRate * 12 / 10, e);
        // After Frequency 0 and a 100 ms drain, no Weight report may arrive within 400 ms.
        expectRow(ask(Command::Frequency, i32pw(0)), 0);
        link_.listen(milliseconds(100));
        link_.take();
        link_.listen(milliseconds(400));
        int after = 0;
        for (const auto& r : link_.take()) {
            const auto* f = std::get_if<Frame>(&r.message);
            after += f && f->cmd == std::uint8_t(wire::Report::Weight);
        }
        v_.check("report.stream", after == 0,
                 std::to_string(after) + " Weight reports in 400 ms after Frequency 0");
        // A line for R in the digital protocol too.
        readLine("digital");
    }

    // ------------------------------------------------------------ text

    std::optional<std::string> readLine(const std::string& where) {
        // Clears pending input, sends an R line, and listens up to kWait. The predicate ends the
        // wait as soon as any text line is decoded. Returns the last line decoded, or nothing.
        link_.take();
        link_.takeRaw();
        const Bytes r = wire::encodeTextLine("R");
        link_.write(r);
        std::optional<std::string> line;
        link_.listen(kWait, [&] {
            for (const auto& m : link_.take()) {
                if (const auto* l = std::get_if<wire::TextLine>(&m.message))
                    line = l->text;
            }
            return line.has_value();
        });
        v_.check("text.read", line.has_value(),
                 where + ": sent " + hex(r) + ", received " + hex(link_.takeRaw(), 64));
        if (line)
            checkLine(*line, where + " R");
        return line;
    }

    void textProtocols() {
        constexpr int kRate = 20;
        // Protocol 1 streams text lines, so lines rather than frames are counted, with the same
        // 16..24 window as reports.
        expectRow(ask(Command::ChangeProtocol, {1}), 0);
        expectRow(ask(Command::Frequency, i32pw(kRate)), 0);
        link_.listen(milliseconds(100));
        link_.take();
        link_.takeRaw();
        link_.listen(milliseconds(1000));
        int lines = 0;
        for (const auto& r : link_.take()) {
            if (const auto* l = std::get_if<wire::TextLine>(&r.message)) {
                ++lines;
                checkLine(l->text, "active stream");
            }
        }
        v_.check("protocol.active-stream", lines >= kRate * 8 / 10 && lines <= kRate * 12 / 10,
                 std::to_string(lines) + " lines in 1 s at rate " + std::to_string(kRate) + ": " +
                     hex(link_.takeRaw(), 48));
        // Frames must still be answered while the text stream runs.
        const Exchange inActive = ask(Command::IdentifyHardware);
        expectStatus("protocol.frames-everywhere", inActive, 0);

        // In protocol 2 the rate stays at 20, yet no bytes at all may arrive unasked within 500
        // ms.
        expectRow(ask(Command::ChangeProtocol, {2}), 0);
        link_.listen(milliseconds(100));
        link_.take();
        link_.takeRaw();
        link_.listen(milliseconds(500));
        const Bytes quiet = link_.takeRaw();
        link_.take();
        v_.check("protocol.passive-quiet", quiet.empty(),
                 "passive protocol at rate 20, 500 ms unasked: " + hex(quiet, 48));
        expectStatus("protocol.frames-everywhere", ask(Command::IdentifyHardware), 0);
        readLine("passive");

        // T: no answer.
        const Bytes t = wire::encodeTextLine("T");
        // T must produce no output at all within 300 ms.
        link_.takeRaw();
        link_.write(t);
        link_.listen(milliseconds(300));
        const Bytes afterT = link_.takeRaw();
        link_.take();
        v_.check("text.no-answer", afterT.empty(), "sent " + hex(t) + ", received " + hex(afterT));
        ask(Command::PresetTare, i32pw(0));

        // 257 characters and an R on the same line: all garbage.
        std::string longLine(kLongestLine + 1, 'X');
        longLine += "R";
        const Bytes lb = wire::encodeTextLine(longLine);
        link_.takeRaw();
        // The over-long line, R included, must be dropped whole with no output. The following
        // readLine shows that reading recovers for the next line.
        link_.write(lb);
        link_.listen(milliseconds(300));
        const Bytes afterLong = link_.takeRaw();
        link_.take();
        v_.check("text.overlong", afterLong.empty(),
                 "sent 257 x 'X', 'R', CR LF; received " + hex(afterLong, 48));
        // The next line is read again.
        const auto again = readLine("passive, after an over-long line");
        v_.check("text.overlong", again.has_value(), "R after an over-long line got no line");
        // Back to the quiet state so the destructive sections, or restore, start from it.
        expectRow(ask(Command::ChangeProtocol, {3}), 0);
        expectRow(ask(Command::Frequency, i32pw(0)), 0);
        link_.listen(milliseconds(100));
        link_.take();
    }

    // ------------------------------------------------------------ destructive

    std::optional<wire::WeightReport> weight() {
        // Returns the first Weight report provoked by a Weight request, or nothing if none
        // decodes.
        const Exchange w = ask(Command::Weight, pw());
        for (const auto& f : w.provoked) {
            if (auto r = wire::decodeReport(f)) {
                if (auto* wr = std::get_if<wire::WeightReport>(&*r))
                    return *wr;
            }
        }
        return std::nullopt;
    }

    // Parses the number after COUNT= in the GetLeadInfoEx text. Returns nothing on a refusal, a
    // short answer, or no match.
    std::optional<long> sealCount() {
        const Exchange s = ask(Command::GetLeadInfoEx, pw());
        if (statusOf(s) != 0 || s.answer->payload.size() < 2)
            return std::nullopt;
        std::smatch m;
        const std::string t = textOf({s.answer->payload.begin() + 2, s.answer->payload.end()});
        if (!std::regex_search(t, m, std::regex(R"(COUNT=(\d+))")))
            return std::nullopt;
        return std::stol(m[1].str());
    }

    void factory() {
        // Within a factory session, each value is one past a range that checkReportLayout accepts,
        // so 06 is expected.
        expectStatus("factory.session", ask(Command::LoginFactory, pw()), 0);
        expectStatus("factory.session", ask(Command::Unlock, pw()), 0);
        expectStatus("factory.session", ask(Command::SetCapacity, i32pw(21)), 6);
        expectStatus("factory.session", ask(Command::SetPrecision, i32pw(10)), 6);
        expectStatus("factory.session", ask(Command::SetCountry, i32pw(256)), 6);
        expectStatus("factory.session", ask(Command::TemperatureSwitch, i32pw(2)), 6);
        expectStatus(
            "factory.session",
            ask(Command::Adjust,
                PayloadWriter().u8(1).u8(0).i32(9'600'000).u8(255).i32(0).text(o_.password).take()),
            6);

        const auto w = weight();
        // Learning is tried only on a stable platform. Without a stable reading, both learning
        // checks are marked not run.
        const bool stable = w && (w->status & WG_STATUS_STABLE);
        if (!stable) {
            v_.notRun("learn.loads", "the platform was not stable: empty it and run again");
            v_.notRun("learn.seal", "the platform was not stable");
        } else {
            // On an empty platform the load-learning commands must refuse with 01 or 03.
            for (Command c :
                 {Command::FullWeightStudy, Command::Study25, Command::LinearityStudy}) {
                const Exchange ex = ask(c, pw());
                const int s = statusOf(ex);
                v_.check("learn.loads", s == 1 || s == 3,
                         evidence(ex) + " (expected 01 invalid data on an empty platform)");
            }
            // A successful ZeroStudy must raise the seal count by exactly one, for example 4 then
            // 5. Otherwise the refusal must be 03.
            const auto before = sealCount();
            const Exchange z = ask(Command::ZeroStudy, pw());
            if (statusOf(z) == 0) {
                const auto after = sealCount();
                v_.check("learn.seal", before && after && *after == *before + 1,
                         evidence(z) + " (actual seal count " +
                             (before ? std::to_string(*before) : "?") + " then " +
                             (after ? std::to_string(*after) : "?") + ")");
            } else {
                v_.check("learn.seal", statusOf(z) == 3, evidence(z));
            }
        }
        // Locks and logs out so the factory session does not outlive this section.
        expectStatus("factory.session", ask(Command::Lock, pw()), 0);
        expectStatus("factory.session", ask(Command::LogoutFactory, pw()), 0);
    }

    void download() {
        // A successful entry answers with three bytes: status, then the largest block as a low
        // byte and a high byte. Bytes 00 00 02 give 512, which must fall in 1..1020.
        const Exchange enter = ask(Command::BootEnter);
        expectRow(enter, 0, "download.enter");
        int largest = 0;
        if (statusOf(enter) == 0 && enter.answer->payload.size() == 3)
            largest = enter.answer->payload[1] | (enter.answer->payload[2] << 8);
        v_.check("download.enter", largest >= 1 && largest <= 1020, evidence(enter));
        if (statusOf(enter) != 0)
            return;
        // In the bootloader, normal commands must be refused with 03.
        expectStatus("download.boot-only", ask(Command::IdentifyHardware), 3);
        expectStatus("download.boot-only", ask(Command::Weight, pw()), 3);
        // Writes at most 16 bytes of 0x5A at address 0. A BootWrite with an address but no data
        // must give 02.
        const Bytes block(std::min(largest, 16), 0x5A);
        expectStatus("download.write",
                     ask(Command::BootWrite, PayloadWriter().u32(0).bytes(block).take()), 0);
        expectStatus("download.write", ask(Command::BootWrite, PayloadWriter().u32(16).take()), 2);
        // A wrong CRC: the box keeps its programme and says so with Event 1.
        const Exchange finish = ask(Command::BootFinish,
                                    PayloadWriter().u32(std::uint32_t(block.size())).u32(0).take());
        // The finish carries the block size and a check value of 0, which is expected to be
        // refused with 04.
        expectStatus("download.bad-crc", finish, 4);
        // Event 1 may arrive during the exchange or within the next 2 s; the wait stops as soon as
        // it is seen.
        bool event1 = false;
        for (const auto& f : finish.unsolicited)
            event1 = event1 || isEvent(f, 1);
        if (!event1) {
            link_.listen(milliseconds(2000), [&] {
                for (const auto& r : link_.take()) {
                    if (const auto* f = std::get_if<Frame>(&r.message))
                        event1 = event1 || isEvent(*f, 1);
                }
                return event1;
            });
        }
        v_.check("download.bad-crc", event1,
                 evidence(finish) + " (no Event 1 with SEQ 00 followed)");
        link_.listen(milliseconds(300));
        link_.take();
        // Out of the bootloader, with the old programme.
        expectStatus("download.bad-crc", ask(Command::IdentifyHardware), 0);
        // Puts the box back in protocol 3 at frequency 0; the result is not checked.
        quieten();
    }

    // True only for an Event report frame with the unsolicited SEQ and the given code.
    static bool isEvent(const Frame& f, int code) {
        if (f.cmd != std::uint8_t(wire::Report::Event) || f.seq != wire::kUnsolicited)
            return false;
        const auto r = wire::decodeReport(f);
        const auto* ev = r ? std::get_if<wire::EventReport>(&*r) : nullptr;
        return ev && ev->code == code;
    }

    // Set in listenFirst and read at the end of run. The references are not owned.
    std::uint64_t garbageBefore_ = 0;
    RawLink& link_;
    Verdicts& v_;
    const RunOptions& o_;
    std::ostream& log_;
};

} // namespace

// The Probe lives only for this call, so the arguments need only outlive it.
void runChecks(RawLink& link, Verdicts& verdicts, const RunOptions& options, std::ostream& log) {
    Probe(link, verdicts, options, log).run();
}

} // namespace conformance
