/*
 * Finds USB serial adapters by reading sysfs and pairs them with udev's stable names. A tty class
 * entry named ttyUSB or ttyACM is kept when its device link leads under a usb or usb-serial
 * subsystem; the kept names are sorted naturally and turned into /dev paths. Stable names come
 * from the by-id links, keyed by the /dev path of each link's target. The device list and its
 * stable names are joined for output, one per line.
 */
#include "usb_devices.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>
#include <tuple>

namespace wegrix {

namespace fs = std::filesystem;

namespace {

bool isUsbSerialName(const std::string& name) {
    for (std::string_view prefix : {"ttyUSB", "ttyACM"}) {
        // The prefix must be followed by one or more digits and nothing else: ttyUSB0 and ttyACM12
        // pass, while ttyUSB and ttyUSB0a do not.
        if (name.size() > prefix.size() && name.starts_with(prefix) &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                        [](unsigned char c) { return std::isdigit(c); }))
            return true;
    }
    return false;
}

// Walks from the device up towards the sysfs root and asks each level's
// subsystem: an adapter's tty hangs below its usb interface.
bool onUsbBus(const fs::path& deviceLink, const fs::path& root) {
    std::error_code ec;
    const fs::path canonicalRoot = fs::weakly_canonical(root, ec);
    // A device link that can't be resolved counts as not on USB.
    fs::path dir = fs::canonical(deviceLink, ec);
    if (ec)
        return false;
    // The walk stops at the given sysfs root or at the filesystem root, so it never climbs above
    // the tree it was given.
    while (!dir.empty() && dir != canonicalRoot && dir != dir.root_path()) {
        const fs::path subsystem = dir / "subsystem";
        if (fs::is_symlink(subsystem, ec)) {
            const auto bus = fs::read_symlink(subsystem, ec).filename().string();
            if (bus == "usb" || bus == "usb-serial")
                return true;
        }
        dir = dir.parent_path();
    }
    return false;
}

// Names sort by the text before the first digit, then by the number, then by the full name, so
// ttyUSB2 precedes ttyUSB10, and ttyUSB01 and ttyUSB1 still keep a fixed order.
std::tuple<std::string, unsigned long long, std::string> naturalKey(const std::string& name) {
    const auto digits = name.find_first_of("0123456789");
    unsigned long long number = ~0ULL; // too long to read: after the rest
    std::from_chars(name.data() + digits, name.data() + name.size(), number);
    return {name.substr(0, digits), number, name};
}

} // namespace

std::vector<std::string> listUsbSerialDevices(const fs::path& sysfsRoot) {
    std::vector<std::string> names;
    std::error_code ec;
    // Because `ec` is passed, a missing tty folder ends the loop quietly and yields an empty list.
    for (const auto& entry : fs::directory_iterator(sysfsRoot / "class" / "tty", ec)) {
        const std::string name = entry.path().filename().string();
        if (isUsbSerialName(name) && onUsbBus(entry.path() / "device", sysfsRoot))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return naturalKey(a) < naturalKey(b);
    });
    for (auto& n : names)
        n = "/dev/" + n;
    return names;
}

fs::path sysfsRoot(const EnvLookup& env) {
    auto root = env("WEGRIX_SYSFS_ROOT");
    return root && !root->empty() ? fs::path(*root) : fs::path("/sys");
}

std::map<std::string, std::string> stableNames(const fs::path& byIdFolder) {
    std::vector<fs::path> links;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(byIdFolder, ec)) {
        if (entry.is_symlink(ec))
            links.push_back(entry.path());
    }
    // emplace never replaces an existing key, so after this sort the earliest link for each device
    // wins.
    std::sort(links.begin(), links.end());
    std::map<std::string, std::string> names;
    for (const auto& link : links) {
        const fs::path target = fs::read_symlink(link, ec);
        // Only the target's last component is used: "../../ttyUSB0" maps to "/dev/ttyUSB0".
        if (!ec && !target.filename().empty())
            names.emplace("/dev/" + target.filename().string(), link.string());
    }
    return names;
}

fs::path serialByIdFolder(const EnvLookup& env) {
    auto folder = env("WEGRIX_SERIAL_BY_ID");
    return folder && !folder->empty() ? fs::path(*folder) : fs::path("/dev/serial/by-id");
}

std::vector<std::string> withStableNames(const std::vector<std::string>& devices,
                                         const std::map<std::string, std::string>& stable) {
    std::vector<std::string> lines;
    for (const auto& device : devices) {
        const auto name = stable.find(device);
        lines.push_back(name == stable.end() ? device : device + " " + name->second);
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) {
        // No line end follows the last name, and an empty list gives an empty string.
        if (!out.empty())
            out += '\n';
        out += n;
    }
    return out;
}

} // namespace wegrix
