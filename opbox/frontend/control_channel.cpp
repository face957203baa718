#include "opbox/frontend/control_channel.h"

#include "opbox/model/gravity.h"
#include "opbox/model/state_json.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>

namespace opbox {

namespace {

std::vector<std::string> split(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

std::optional<double> number(const std::string& s) {
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> whole(const std::string& s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return v;
}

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
    "zerotrack on|off | power | fault KIND [N] | fault clear | state | help | quit";

} // namespace

ControlChannel::Result ControlChannel::execute(std::string_view line, std::int64_t nowUs) {
    const auto words = split(line);
    if (words.empty())
        return error("empty command");
    frontEnd_.advance(nowUs);
    const std::string& cmd = words[0];
    const std::size_t argc = words.size() - 1;
    auto arg = [&](std::size_t i) -> const std::string& { return words[i]; };

    if (cmd == "quit" && argc == 0)
        return {"ok quit", true};
    if (cmd == "help" && argc == 0)
        return ok(std::string(kHelp));
    if (cmd == "state" && argc == 0) {
        nlohmann::json j = describe(box_);
        j["link"] = frontEnd_.describe();
        j["link"].update(linkInfo_);
        j["link"]["tx_dropped"] = faults_.output().droppedMessages();
        j["link"]["tx_dropped_bytes"] = faults_.output().droppedBytes();
        j["faults"] = faults_.describe();
        return ok(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    if (cmd == "power" && argc == 0) {
        frontEnd_.powerCycle(nowUs);
        return ok("power");
    }
    if (cmd == "fault")
        return fault(words, nowUs);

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
        const auto g = code ? cityGravityMicro(*code) : std::nullopt;
        if (!g)
            return error("unknown city code " + arg(1));
        box_.setSiteGravityMicro(*g);
        return ok("city " + arg(1) + " gravity " + std::to_string(*g));
    }
    if (cmd == "gravity" && argc == 1) {
        const auto g = whole(arg(1));
        if (!g || *g < kMinSiteGravity || *g > kMaxSiteGravity)
            return error("gravity must be 9700000..9900000 millionths of m/s^2");
        box_.setSiteGravityMicro(*g);
        return ok("gravity " + arg(1));
    }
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
    return error("unknown command '" + std::string(line) + "' (try help)");
}

ControlChannel::Result ControlChannel::fault(const std::vector<std::string>& words,
                                             std::int64_t nowUs) {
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
    const bool any = kind == "badcrc" && argc == 2 && words[3] == "any";
    if (argc != 1 && !any)
        return error("fault " + kind + " takes one number");
    const auto n = whole(words[2]);
    if (!n || *n < 0 || *n > 1'000'000)
        return error("fault " + kind + " needs a count 0..1000000, got '" + words[2] + "'");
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
