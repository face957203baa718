#include "port_name.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>

namespace wegrix {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::optional<unsigned> parseNumber(std::string_view digits, unsigned max) {
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || value > max)
        return std::nullopt;
    return value;
}

// "COM7" (any case) gives 7.
std::optional<unsigned> comNumber(std::string_view name) {
    if (name.size() < 4)
        return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i])
            return std::nullopt;
    }
    const auto digits = name.substr(3);
    if (digits.front() == '0')
        return std::nullopt;
    return parseNumber(digits, 255);
}

std::optional<std::string> nonEmpty(const EnvLookup& env, const char* name) {
    auto v = env(name);
    if (!v || v->empty())
        return std::nullopt;
    return v;
}

} // namespace

wire::Expected<PortTarget> parsePortTarget(std::string_view raw) {
    const auto name = trim(raw);
    if (name.empty())
        return wire::Failure{"no port name given"};
    const bool isPath = name.find('/') != std::string_view::npos;
    const auto colon = name.rfind(':');
    if (isPath || colon == std::string_view::npos)
        return PortTarget{DevicePort{std::string(name)}};

    std::string_view host = name.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const auto port = parseNumber(name.substr(colon + 1), 65535);
    if (host.empty() || !port || *port == 0)
        return wire::Failure{"'" + std::string(name) +
                             "' is not HOST:PORT with a port of 1 to 65535"};
    return PortTarget{TcpPort{std::string(host), static_cast<std::uint16_t>(*port)}};
}

wire::Expected<PortTarget> resolvePort(std::string_view raw, const AliasLookup& alias) {
    const auto name = trim(raw);
    const auto number = comNumber(name);
    if (!number)
        return parsePortTarget(name);

    const std::string comName = "COM" + std::to_string(*number);
    if (auto content = alias ? alias(comName) : std::nullopt) {
        const std::string line = content->substr(0, content->find('\n'));
        if (trim(line).empty())
            return wire::Failure{"the alias of " + comName + " names no port"};
        auto target = parsePortTarget(line);
        if (!target)
            return wire::Failure{"the alias of " + comName + ": " + target.reason()};
        return target;
    }
    return PortTarget{DevicePort{"/dev/ttyS" + std::to_string(*number - 1)}};
}

std::optional<std::string> aliasFolder(const EnvLookup& env) {
    if (auto dir = nonEmpty(env, "WEGRIX_ALIAS_DIR"))
        return dir;
    if (auto config = nonEmpty(env, "XDG_CONFIG_HOME"))
        return *config + "/wegrix/ports";
    if (auto home = nonEmpty(env, "HOME"))
        return *home + "/.config/wegrix/ports";
    return std::nullopt;
}

AliasLookup aliasFilesIn(std::optional<std::string> folder) {
    return [folder = std::move(folder)](const std::string& comName) -> std::optional<std::string> {
        if (!folder)
            return std::nullopt;
        std::ifstream in(*folder + "/" + comName);
        if (!in)
            return std::nullopt;
        std::string line;
        std::getline(in, line);
        return line;
    };
}

EnvLookup processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        if (!v)
            return std::nullopt;
        return std::string(v);
    };
}

std::string describePort(const PortTarget& target) {
    if (const auto* tcp = std::get_if<TcpPort>(&target)) {
        const bool v6 = tcp->host.find(':') != std::string::npos;
        return (v6 ? "[" + tcp->host + "]" : tcp->host) + ":" + std::to_string(tcp->port);
    }
    return std::get<DevicePort>(target).path;
}

} // namespace wegrix
