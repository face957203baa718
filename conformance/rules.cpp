/*
 * Holds the fixed rule catalogue and a Verdicts table keyed by rule id. The constructor enters one
 * verdict per catalogue rule. check records each observation: the first holding check moves a rule
 * from not run to pass, and any failing check makes it fail for good. notRun attaches a reason
 * only to rules never checked, inOrder walks the catalogue so reports follow catalogue order and
 * not the map's, and mustsHold gives the tool's exit status.
 */
#include "rules.h"

#include <stdexcept>

namespace conformance {

namespace {

constexpr Level M = Level::Must;
constexpr Level S = Level::Should;
// At most 3 evidence strings are kept for a failing rule, while failures counts every one.
constexpr std::size_t kEvidenceKept = 3;

} // namespace

// The vector is built once, on the first call, and never changed afterwards, so the Rule pointers
// held by Verdicts and returned by findRule stay valid. A fifth field of true marks a rule as
// destructive.
const std::vector<Rule>& ruleCatalogue() {
    // clang-format off
    static const std::vector<Rule> rules = {
        {"frame.crc", "1 Frames", M, "Every frame the box sends carries a correct CRC-16/MODBUS."},
        {"frame.only-messages", "1 Frames", M, "The box sends nothing but frames and text lines."},
        {"frame.max-length", "1 Frames", M, "A frame with a 1024-byte payload is taken and answered."},
        {"frame.resync", "1 Frames", M, "After garbage, and inside a damaged frame, the box finds the next good frame."},
        {"frame.gap", "1 Frames", M, "A frame cut short is dropped when its 50 ms gap runs out, and the request held behind it is answered without another byte."},
        {"frame.partial-dropped", "1 Frames", M, "Half a frame, then a pause longer than the gap: it is not joined to the next frame."},
        {"frame.nak-crc", "2 Requests and answers", M, "A request with a damaged CRC gets the NAK FF with its SEQ and status 05."},
        {"frame.nak-length", "2 Requests and answers", M, "A LEN above 1024 gets the NAK FF with SEQ 00 and status 02."},
        {"frame.reserved-codes", "2 Requests and answers", M, "Request codes 7F and 80..FF get the NAK FF with their SEQ and status 03."},
        {"answer.present", "2 Requests and answers", M, "Every readable request gets its answer."},
        {"answer.seq", "2 Requests and answers", M, "Answers and provoked reports carry the request's SEQ; no frame carries a SEQ no request used."},
        {"answer.code", "2 Requests and answers", M, "The answer to request C has code C | 80 and starts with a status byte 00..07."},
        {"answer.unknown", "2 Requests and answers", M, "An unknown request code below 7F is answered C | 80 with status 03."},
        {"answer.data", "2 Requests and answers", M, "A successful answer carries exactly its row's answer data; a refusal is the status byte alone."},
        {"command.answers", "2 Requests and answers", M, "Each command answers as its row of the command table says (status, data, provoked reports)."},
        {"report.provoked", "3 Reports", M, "A request's provoked reports come before its answer, with its SEQ, in the row's order."},
        {"report.layout", "3 Reports", M, "Each report has its exact size and its fields their ranges (kind, unit, decimals, reserved status bits 0, event codes)."},
        {"report.weight-values", "3 Reports", M, "A Weight report of kind 1 or 2 holds net = gross - tare to its decimals; kind 1 without a tare holds tare 0."},
        {"report.stream", "3 Reports", M, "In the digital protocol Weight reports with SEQ 00 come at the report rate (within 20 % over a second); rate 0 stops them."},
        {"text.read", "4 Text lines", M, "R CR LF is answered with one weight line, in every protocol."},
        {"text.line-format", "4 Text lines", M, "A weight line reads STATE,NT|GS,ZR|--,SIGN VALUE(8) UNIT and ends in CR LF."},
        {"text.no-answer", "4 Text lines", M, "T CR LF gets no answer."},
        {"text.overlong", "4 Text lines", M, "A line longer than 256 characters is garbage up to its LF: an R at its end is not taken."},
        {"text.weight-text", "4 Text lines", M, "WeightText answers the value right-aligned in 8 characters, then the unit symbol."},
        {"protocol.frames-everywhere", "5 Protocols", M, "Binary frames are answered in every protocol."},
        {"protocol.passive-quiet", "5 Protocols", M, "In the passive protocol the box sends nothing unasked."},
        {"protocol.active-stream", "5 Protocols", M, "In the active protocol weight lines come at the report rate (within 20 % over a second)."},
        {"download.enter", "6 Programme download", M, "BootEnter answers 00 with the largest block, 1..1020 bytes.", true},
        {"download.boot-only", "6 Programme download", M, "In the bootloader every command but BootEnter, BootWrite and BootFinish is refused with 03.", true},
        {"download.write", "6 Programme download", M, "BootWrite takes a block in address order; an empty block is refused with 02.", true},
        {"download.bad-crc", "6 Programme download", M, "BootFinish with a wrong CRC answers 04, then Event 1 with SEQ 00; the box runs its old programme.", true},
        {"status.length", "7 What the box checks", M, "A payload of the wrong size (missing or extra bytes, a password over 32 bytes) is refused with 02."},
        {"status.password", "7 What the box checks", M, "A wrong password is refused with 06."},
        {"status.permission", "7 What the box checks", M, "A command its state does not allow (factory mode, unlocked, bootloader) is refused with 03."},
        {"status.range", "7 What the box checks", M, "A value outside its table is refused with 06; Frequency and PresetTare outside their range with 01."},
        {"status.order", "7 What the box checks", M, "With several faults the box answers the first in the order: unknown, busy, bootloader, length, password, state, table, value."},
        {"factory.session", "7 What the box checks", M, "LoginFactory, Unlock, Lock and LogoutFactory answer 00; in factory mode and unlocked, values outside their tables are refused with 06.", true},
        {"learn.loads", "7 What the box checks", M, "On an empty platform FullWeightStudy, Study25 and LinearityStudy are refused with 01 (03 while unstable).", true},
        {"learn.seal", "7 What the box checks", M, "An accepted learning command counts once in the actual seal record.", true},
        {"timing.repeat", "8 Timing and recovery", M, "A request sent again with the same SEQ, code and payload is answered again with the same frames and not carried out twice."},
        {"timing.answer", "8 Timing and recovery", M, "The box completes its answer within 100 ms of the request's last byte, plus the wire time of what it sends."},
        {"timing.answer-fast", "8 Timing and recovery", S, "The box completes its answer within 20 ms of the request's last byte, plus the wire time."},
    };
    // clang-format on
    return rules;
}

// A linear search of the catalogue; an unknown id gives nullptr.
const Rule* findRule(std::string_view id) {
    for (const auto& r : ruleCatalogue()) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

// If an id appeared twice, its one map entry would point at the later rule and inOrder would list
// that verdict twice.
Verdicts::Verdicts() {
    for (const auto& r : ruleCatalogue())
        verdicts_[std::string(r.id)].rule = &r;
}

// An id outside the catalogue throws logic_error. Trace of hold, fail, hold: Pass with evidence
// [e1]; then Fail with failures 1 and evidence [e2]; then checks becomes 3 and the state stays
// Fail.
void Verdicts::check(std::string_view id, bool holds, const std::string& evidence) {
    auto it = verdicts_.find(id);
    if (it == verdicts_.end())
        throw std::logic_error("no rule " + std::string(id));
    Verdict& v = it->second;
    ++v.checks;
    if (holds) {
        // Only the first passing evidence is kept; later passes only raise checks.
        if (v.state == State::NotRun) {
            v.state = State::Pass;
            v.evidence.push_back(evidence);
        }
        return;
    }
    // The first failure discards the passing evidence, so a failed rule shows only what failed.
    if (v.state != State::Fail)
        v.evidence.clear();
    v.state = State::Fail;
    ++v.failures;
    if (v.evidence.size() < kEvidenceKept)
        v.evidence.push_back(evidence);
}

// Unknown ids and rules already checked are ignored; a second call for an unchecked rule replaces
// the reason.
void Verdicts::notRun(std::string_view id, const std::string& why) {
    auto it = verdicts_.find(id);
    if (it != verdicts_.end() && it->second.checks == 0)
        it->second.whyNotRun = why;
}

// Called by inOrder with catalogue ids, each entered by the constructor.
const Verdict& Verdicts::of(std::string_view id) const {
    return verdicts_.find(id)->second;
}

std::vector<const Verdict*> Verdicts::inOrder() const {
    std::vector<const Verdict*> out;
    for (const auto& r : ruleCatalogue())
        out.push_back(&of(r.id));
    return out;
}

// SHOULD rules never count here. A failed MUST returns false, and so does a MUST not run, unless
// it is destructive and the destructive checks were not run; with destructiveRan true, an
// unreached destructive MUST fails the run.
bool Verdicts::mustsHold(bool destructiveRan) const {
    for (const auto& [id, v] : verdicts_) {
        if (v.rule->level != Level::Must)
            continue;
        if (v.state == State::Fail)
            return false;
        if (v.state == State::NotRun && (destructiveRan || !v.rule->destructive))
            return false;
    }
    return true;
}

} // namespace conformance
