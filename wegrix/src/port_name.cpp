/*
 * Turns a port name into a target. parsePortTarget tells device paths from HOST:PORT. resolvePort
 * first checks for a COM name: it asks an AliasLookup for that name's alias line and parses it, or
 * else falls back to the ttyS device whose number is one less. aliasFolder picks the alias folder
 * from an EnvLookup, and aliasFilesIn wraps readAliasFile over that folder. Because the
 * environment and the alias files come in as lookups, tests can hand in their own.
 */
#include "port_name.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wegrix {

namespace {

// Narrows the view instead of copying, so the result lives only as long as the caller's text.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// More than five digits is refused before from_chars runs, so the unsigned value cannot overflow.
// from_chars must use up every character, so "80x" or "+80" fail, while leading zeros pass: "0502"
// with max 65535 gives 502.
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
    // At least one character must follow "COM", so substr(3) below is never empty when front()
    // reads it.
    if (name.size() < 4)
        return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i])
            return std::nullopt;
    }
    const auto digits = name.substr(3);
    // A leading zero is refused, so "COM07" and "COM0" are not COM names and go on to
    // parsePortTarget as plain device names. The same holds for "COM256", which is over 255.
    if (digits.front() == '0')
        return std::nullopt;
    return parseNumber(digits, 255);
}

// A variable that is set but empty counts as unset, so an empty HOME falls through like a missing
// one.
std::optional<std::string> nonEmpty(const EnvLookup& env, const char* name) {
    auto v = env(name);
    if (!v || v->empty())
        return std::nullopt;
    return v;
}

// Closes a descriptor when the reading is done, however it ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Gives nullopt when the file or a folder on its path is missing, and the first line otherwise.
// The descriptor closes on every return through FileDescriptor.
wire::Expected<std::optional<std::string>> readAliasFile(const std::string& path) {
    using NoAlias = std::optional<std::string>;
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return NoAlias();
        return wire::Failure{"cannot read the alias file " + path + ": " + std::strerror(errno)};
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return wire::Failure{"cannot read the alias file " + path + ": " + std::strerror(errno)};
    if (!S_ISREG(info.st_mode))
        return wire::Failure{"the alias file " + path + " is not a regular file"};

    std::string text;
    char buffer[1024];
    // Reads 1024-byte chunks until a newline has arrived or more than kMaxAliasLineBytes are held,
    // so a huge file is never read whole. An 8000-byte file with no newline stops at 5120 bytes
    // and is refused below.
    while (text.find('\n') == std::string::npos && text.size() <= kMaxAliasLineBytes) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return wire::Failure{"cannot read the alias file " + path + ": " + std::strerror(errno)};
        // An empty file gives an empty line, which resolvePort rejects as naming no port.
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    const std::string line = text.substr(0, text.find('\n'));
    if (line.size() > kMaxAliasLineBytes)
        return wire::Failure{"the first line of the alias file " + path + " is longer than " +
                       std::to_string(kMaxAliasLineBytes) + " bytes"};
    return NoAlias(line);
}

} // namespace

// A slash anywhere makes the name a device path, even with a colon in it. Otherwise the last colon
// splits host from port, so "[::1]:502" gives host ::1 and port 502. A name with no colon, such as
// "ttyUSB0", is a device.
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
    // An empty host, as in ":502" or "[]:502", is refused, and so is port 0.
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

    // The name is rebuilt from the number, so " com3" and "COM3" both look for the alias COM3.
    const std::string comName = "COM" + std::to_string(*number);
    auto found = alias ? alias(comName) : wire::Expected<std::optional<std::string>>(std::nullopt);
    if (!found)
        return wire::Failure{"the alias of " + comName + ": " + found.reason()};
    if (const auto& content = *found) {
        // Only the first line counts, even when a lookup other than readAliasFile hands back more.
        const std::string line = content->substr(0, content->find('\n'));
        if (trim(line).empty())
            return wire::Failure{"the alias of " + comName + " names no port"};
        auto target = parsePortTarget(line);
        if (!target)
            return wire::Failure{"the alias of " + comName + ": " + target.reason()};
        return target;
    }
    // With no alias, COM1 becomes /dev/ttyS0 and COM255 becomes /dev/ttyS254.
    return PortTarget{DevicePort{"/dev/ttyS" + std::to_string(*number - 1)}};
}

std::optional<std::string> aliasFolder(const EnvLookup& env) {
    // WEGRIX_ALIAS_DIR is used as given, without the wegrix/ports suffix the other two get.
    if (auto dir = nonEmpty(env, "WEGRIX_ALIAS_DIR"))
        return dir;
    if (auto config = nonEmpty(env, "XDG_CONFIG_HOME"))
        return *config + "/wegrix/ports";
    if (auto home = nonEmpty(env, "HOME"))
        return *home + "/.config/wegrix/ports";
    return std::nullopt;
}

AliasLookup aliasFilesIn(std::optional<std::string> folder) {
    return [folder = std::move(folder)](
               const std::string& comName) -> wire::Expected<std::optional<std::string>> {
        if (!folder)
            return std::optional<std::string>();
        return readAliasFile(*folder + "/" + comName);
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
        // A host holding a colon gets its brackets back, so parsing the text again splits it at
        // the port's colon: ::1 with 502 prints as [::1]:502.
        const bool v6 = tcp->host.find(':') != std::string::npos;
        return (v6 ? "[" + tcp->host + "]" : tcp->host) + ":" + std::to_string(tcp->port);
    }
    return std::get<DevicePort>(target).path;
}

} // namespace wegrix
