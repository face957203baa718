// What a port name given to __Open means: a device path, HOST:PORT for a raw
// TCP link, or COMn, which goes through the per-user alias folder before it
// falls back to the platform's serial device for that number.
#pragma once

#include "protocol/expected.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace wegrix {

struct DevicePort {
    std::string path;
    bool operator==(const DevicePort&) const = default;
};

struct TcpPort {
    std::string host;
    std::uint16_t port = 0;
    bool operator==(const TcpPort&) const = default;
};

using PortTarget = std::variant<DevicePort, TcpPort>;

// Reads an environment variable; nullopt when unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
// The alias file of a COM name ("COM3"): its first line, which names the port;
// nullopt when there is no such file; a failure when the file is there but
// cannot serve (not a regular file, unreadable, a first line too long).
using AliasLookup = std::function<wire::Expected<std::optional<std::string>>(const std::string& comName)>;

// An alias names one port on one short line; a longer first line is refused
// without reading further.
inline constexpr std::size_t kMaxAliasLineBytes = 4096;

// A device path or HOST:PORT; COM names are not looked up here.
wire::Expected<PortTarget> parsePortTarget(std::string_view name);

// The full rule, with the alias folder behind `alias`.
wire::Expected<PortTarget> resolvePort(std::string_view name, const AliasLookup& alias);

// ${WEGRIX_ALIAS_DIR:-${XDG_CONFIG_HOME:-$HOME/.config}/wegrix/ports}; nullopt
// when none of the three is set.
std::optional<std::string> aliasFolder(const EnvLookup& env);

// Alias files in `folder` (nullopt: no folder, so no aliases). A file is opened
// without blocking and read only when it is a regular file (a FIFO or a device
// there would hold __Open forever or feed it without end).
AliasLookup aliasFilesIn(std::optional<std::string> folder);

// The process environment and the alias files on disk.
EnvLookup processEnvironment();

// "HOST:PORT" or the path, for traces and messages.
std::string describePort(const PortTarget& target);

} // namespace wegrix
