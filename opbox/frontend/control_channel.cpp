/*
 * Turns one text command line into one reply line. It splits the line into words, brings the front
 * end up to the given time, then matches the first word and the count of arguments against each
 * command in turn. World settings check and convert their argument before calling the box model,
 * `fault` hands its words to the fault injector, and `state` merges the box, link and fault
 * descriptions into one JSON line. `advance` and `settle` work only once a manual clock has been
 * given. A known command with the wrong number of arguments falls through to the same "unknown
 * command" error as an unknown word.
 */
#include "opbox/frontend/control_channel.h"

#include "opbox/model/state_json.h"
#include "protocol/city_gravity.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

namespace opbox {

namespace {

// Splits on runs of whitespace, so leading, trailing and repeated spaces make no empty words: "
// load   5 " gives {"load", "5"}.
std::vector<std::string> split(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

std::optional<double> number(const std::string& s) {
    double v = 0;
    // from_chars takes no leading '+' or whitespace. Comparing p with the end refuses trailing
    // text such as "5g", and isfinite refuses "inf" and "nan", which from_chars would otherwise
    // parse.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> whole(const std::string& s) {
    int v = 0;
    // Decimal digits only: "5.0" is refused because the '.' is left unparsed, and a value beyond
    // int range gives an error code.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return v;
}

// Only the exact lowercase words count, so "ON" or "1" give nullopt.
std::optional<bool> onOff(const std::string& s) {
    if (s == "on")
        return true;
    if (s == "off")
        return false;
    return std::nullopt;
}

ControlChannel::Result ok(std::string what) {
    return {"ok " + what};
}

ControlChannel::Result error(std::string why) {
    return {"error " + why};
}

constexpr std::string_view kHelp =
    "load GRAMS | temperature C | noise COUNTS | vibration COUNTS | thermal SECONDS | "
    "shock COUNTS | gravity MICRO | city CODE | diag on|off | hardunlock on|off | "
    "zerotrack on|off | power | fault KIND [N] | fault clear | advance MS | settle | state | "
    "help | quit";

// The box's time in milliseconds: whole when it is (a report of an odd rate
// can fall between two milliseconds).
std::string msText(std::int64_t us) {
    // Whole milliseconds print without a fraction and others with three decimals: 2,500,000 us
    // gives "2500", 1,666 us gives "1.666".
    char text[32];
    if (us % 1000 == 0)
        std::snprintf(text, sizeof text, "%" PRId64, us / 1000);
    else
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(us) / 1000);
    return text;
}

} // namespace

ControlChannel::Result ControlChannel::execute(std::string_view line, std::int64_t nowUs) {
    const auto words = split(line);
    // This returns before the front end is advanced, so a blank line does not tick the box.
    if (words.empty())
        return error("empty command");
    // The box is ticked up to the command's time first, so earlier time runs under the old
    // settings and the change applies only from nowUs on.
    frontEnd_.advance(nowUs);
    const std::string& cmd = words[0];
    const std::size_t argc = words.size() - 1;
    // The lambda indexes words without a bounds check, so each branch calls it only after checking
    // argc.
    auto arg = [&](std::size_t i) -> const std::string& { return words[i]; };

    if (cmd == "quit" && argc == 0)
        return {"ok quit", true};
    if (cmd == "help" && argc == 0)
        return ok(std::string(kHelp));
    if (cmd == "state" && argc == 0) {
        nlohmann::json j = describe(box_);
        // The link section starts from the front end's counters; linkInfo_ then overwrites any
        // keys of the same name, and the transmit-drop counts are added last.
        j["link"] = frontEnd_.describe();
        j["link"].update(linkInfo_);
        j["link"]["tx_dropped"] = faults_.output().droppedMessages();
        j["link"]["tx_dropped_bytes"] = faults_.output().droppedBytes();
        j["faults"] = faults_.describe();
        // The JSON is dumped on a single line (indent -1), and invalid UTF-8 is replaced instead
        // of throwing, so the reply stays one line.
        return ok(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    if (cmd == "power" && argc == 0) {
        frontEnd_.powerCycle(nowUs);
        return ok("power");
    }
    if (cmd == "fault")
        return fault(words, nowUs);
    if (cmd == "advance" && argc == 1)
        return advance(arg(1));
    if (cmd == "settle" && argc == 0)
        return settle();

    // One of three switches taking a literal on or off; anything that is neither "diag" nor
    // "zerotrack" here is hardunlock.
    if ((cmd == "diag" || cmd == "hardunlock" || cmd == "zerotrack") && argc == 1) {
        const auto on = onOff(arg(1));
        if (!on)
            return error(cmd + " takes on or off");
        if (cmd == "diag")
            box_.setDiagnostics(*on);
        else if (cmd == "zerotrack")
            box_.setZeroTracking(*on);
        else
            box_.setHardUnlock(*on);
        return ok(cmd + " " + arg(1));
    }
    if (cmd == "city" && argc == 1) {
        const auto code = whole(arg(1));
        // A code that does not parse skips the lookup, so it gives the same error as a code with
        // no known gravity.
        const auto g = code ? wire::cityGravityMicro(*code) : std::nullopt;
        if (!g)
            return error("unknown city code " + arg(1));
        box_.setSiteGravityMicro(*g);
        return ok("city " + arg(1) + " gravity " + std::to_string(*g));
    }
    if (cmd == "gravity" && argc == 1) {
        const auto g = whole(arg(1));
        if (!g || *g < wire::kMinSiteGravity || *g > wire::kMaxSiteGravity)
            return error("gravity must be 9700000..9900000 millionths of m/s^2");
        box_.setSiteGravityMicro(*g);
        return ok("gravity " + arg(1));
    }
    // load and shock take any finite number, negative included; only temperature and noise are
    // range-checked below.
    if ((cmd == "load" || cmd == "temperature" || cmd == "noise" || cmd == "shock") && argc == 1) {
        const auto v = number(arg(1));
        if (!v)
            return error(cmd + " needs a number, got '" + arg(1) + "'");
        if (cmd == "load")
            box_.setLoadGrams(*v);
        else if (cmd == "temperature") {
            if (*v < -40 || *v > 85)
                return error("temperature must be -40..85 C");
            box_.setTemperatureC(*v);
        } else if (cmd == "noise") {
            if (*v < 0)
                return error("noise must not be negative");
            box_.setNoiseCounts(*v);
        } else
            box_.shock(*v);
        return ok(cmd + " " + arg(1));
    }
    if ((cmd == "vibration" || cmd == "thermal") && argc == 1) {
        const auto v = number(arg(1));
        // Here a failed parse and an out-of-range value share one error message.
        if (cmd == "vibration") {
            if (!v || *v < 0 || *v > 1e6)
                return error("vibration must be 0..1000000 counts");
            box_.setVibrationCounts(*v);
        } else {
            if (!v || *v < 0 || *v > kMaxThermalSeconds)
                return error("thermal must be 0..86400 seconds");
            box_.setThermalSeconds(*v);
        }
        return ok(cmd + " " + arg(1));
    }
    // The error repeats the whole original line, not only the first word.
    return error("unknown command '" + std::string(line) + "' (try help)");
}

// Moves the manual clock forward by whole milliseconds, refusing negative, fractional or oversized
// values.
ControlChannel::Result ControlChannel::advance(const std::string& ms) {
    if (!clock_)
        return error("advance needs --clock manual");
    const auto n = whole(ms);
    if (!n || *n < 0 || *n > kMaxAdvanceMs)
        return error("advance takes whole milliseconds 0.." + std::to_string(kMaxAdvanceMs) +
                     ", got '" + ms + "'");
    // The count is widened before multiplying: the largest allowed, 86,400,000 ms, is 8.64e10 us,
    // far beyond int.
    clock_->runTo(clock_->nowUs() + std::int64_t(*n) * 1000);
    return ok("advance " + ms + " time " + msText(clock_->nowUs()));
}

// Steps the manual clock until the box is stable and at least the stability window has passed
// since the command. While streaming, it also waits until a report or line has gone out after
// stability was first seen. With kSettleLimitMs at 60,000, it gives up at start + 60,000,000 us.
ControlChannel::Result ControlChannel::settle() {
    if (!clock_)
        return error("settle needs --clock manual");
    const std::int64_t start = clock_->nowUs();
    // A reading stable when the command came may not have seen the latest
    // change yet: the stability window is filled with samples taken after it.
    const std::int64_t earliest = start + std::int64_t(kStableWindowMs) * 1000;
    const std::int64_t limit = start + kSettleLimitMs * 1000;
    // While the box streams, it settles once a report has carried the stable
    // reading, so the host sees what `settle` saw.
    std::optional<std::uint64_t> sentWhenStable;
    while (clock_->nowUs() < limit) {
        // step is given limit as its bound, and the loop ends once the clock's time reaches it.
        clock_->step(limit);
        if (!box_.stable()) {
            // Any unstable step forgets the count taken when stability was first seen, so the
            // report must follow the latest stretch of stability.
            sentWhenStable.reset();
            continue;
        }
        // Reports plus text lines sent so far; a rise from the value taken at first stability
        // means the host has been sent a reading since.
        const std::uint64_t sent = frontEnd_.stats().reports + frontEnd_.stats().lines;
        if (!sentWhenStable)
            sentWhenStable = sent;
        if (clock_->nowUs() < earliest || (frontEnd_.streaming() && sent == *sentWhenStable))
            continue;
        char gross[48];
        std::snprintf(gross, sizeof gross, "%.3f", box_.reading().grossGrams);
        return ok("settle time " + msText(clock_->nowUs()) + " after " +
                  msText(clock_->nowUs() - start) + " gross_g " + gross);
    }
    return error("not stable within " + std::to_string(kSettleLimitMs) + " ms (time " +
                 msText(clock_->nowUs()) + ")");
}

// Receives the whole word list: words[0] is "fault", words[1] the kind, and argc counts only what
// follows the kind.
ControlChannel::Result ControlChannel::fault(const std::vector<std::string>& words,
                                             std::int64_t nowUs) {
    // The kinds listed here include delay and dribble, which take milliseconds through the same
    // count check below.
    if (words.size() < 2)
        return error("fault needs a kind: badcrc N [any] | lost N | garbage N | delay MS | "
                     "dribble MS | busy N | hang | disconnect | clear");
    const std::string& kind = words[1];
    const std::size_t argc = words.size() - 2;
    if (kind == "clear" && argc == 0) {
        faults_.clear();
        return ok("fault clear");
    }
    if (kind == "hang" && argc == 0) {
        faults_.setHang(true);
        return ok("fault hang");
    }
    if (kind == "disconnect" && argc == 0) {
        faults_.requestDisconnect();
        return ok("fault disconnect");
    }
    // badcrc is the only kind with a second argument, and only the literal "any". words[3] is read
    // only when argc is 2, thanks to the short-circuit.
    const bool any = kind == "badcrc" && argc == 2 && words[3] == "any";
    if (argc != 1 && !any)
        return error("fault " + kind + " takes one number");
    // words[2] exists here because either argc is 1 or any is true. The same 0..1,000,000 range
    // applies to every kind, counts and milliseconds alike.
    const auto n = whole(words[2]);
    if (!n || *n < 0 || *n > 1'000'000)
        return error("fault " + kind + " needs a count 0..1000000, got '" + words[2] + "'");
    // An unknown kind is found only after its number has parsed, so "fault foo x" reports a bad
    // count, not an unknown fault.
    if (kind == "badcrc")
        faults_.corruptNext(*n, any);
    else if (kind == "lost")
        faults_.loseAnswers(*n);
    else if (kind == "garbage")
        faults_.injectGarbage(*n, nowUs);
    else if (kind == "delay")
        faults_.setDelayMs(*n);
    else if (kind == "dribble")
        faults_.setDribbleMs(*n);
    else if (kind == "busy")
        faults_.busyNext(*n);
    else
        return error("unknown fault '" + kind + "'");
    std::string echo = "fault " + kind + " " + words[2];
    if (any)
        echo += " any";
    return ok(echo);
}

} // namespace opbox
