/*
 * Turns a failed device open into a reason a user can act on. explainOpenFailure gathers facts
 * according to errno. For permission errors it reads the file's mode, owner and group and the
 * user's membership; for EBUSY it finds the processes holding the device. describeOpenFailure maps
 * the errno and those facts to one sentence. A failed lookup only leaves the sentence with less
 * detail.
 */
#include "open_failure.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wegrix {

namespace fs = std::filesystem;

namespace {

// "crw-rw----", as ls shows it.
std::string modeText(mode_t mode) {
    // File type letter, then the owner, group and other triplets. Mode 0660 on a character device:
    // shift 6 tests bits 8, 7 and 6, giving "rw-", then "rw-" and "---", so the result is
    // "crw-rw----".
    std::string text = S_ISCHR(mode) ? "c" : S_ISBLK(mode) ? "b" : S_ISDIR(mode) ? "d" : "-";
    const char* letters = "rwx";
    for (int shift = 6; shift >= 0; shift -= 3) {
        for (int bit = 0; bit < 3; ++bit)
            text += (mode >> (shift + 2 - bit)) & 1 ? letters[bit] : '-';
    }
    return text;
}

std::string permissionReason(const std::string& path, const std::optional<DeviceAccess>& access) {
    if (!access)
        return "permission denied: this user may not open " + path;
    const DeviceAccess& a = *access;
    const std::string modes = " (" + modeText(a.mode) + " " + a.ownerName + ":" + a.groupName + ")";
    // The group can grant access only when it has both read and write and is not root; otherwise
    // the reason names the owner alone.
    const bool groupMayUse = (a.mode & S_IRGRP) && (a.mode & S_IWGRP) && a.groupName != "root";
    if (!groupMayUse)
        return "permission denied: only " + a.ownerName + " may open " + path + modes;
    // The cases run from most to least specific. First, in the group for this session yet refused.
    // Next, listed in the group but the session started earlier. Last, not in the group at all.
    if (a.inGroupNow)
        return "permission denied: " + path + modes + " refuses user " + a.userName +
               " although the user is in the group " + a.groupName;
    if (a.listedInGroup)
        return "permission denied: " + path + " belongs to the group " + a.groupName + "; user " +
               a.userName + " has joined it, but this session began before: log out and in again";
    return "permission denied: " + path + " belongs to the group " + a.groupName + ", and user " +
           a.userName + " is not in it; join it with `sudo usermod -aG " + a.groupName +
           " $USER`, then log out and in again";
}

std::string busyReason(const std::string& path, const std::vector<DeviceHolder>& holders) {
    std::string text = "busy: another program holds " + path;
    if (!holders.empty()) {
        text += " (";
        for (std::size_t i = 0; i < holders.size(); ++i) {
            if (i > 0)
                text += ", ";
            text += holders[i].name + ", pid " + std::to_string(holders[i].pid);
        }
        text += ")";
    }
    return text + "; close it first";
}

std::string userName(uid_t uid) {
    // If the lookup fails or finds no entry, the numeric uid stands in as the name.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
}

std::optional<DeviceAccess> readAccess(const std::string& path) {
    struct stat device {};
    if (::stat(path.c_str(), &device) != 0)
        return std::nullopt;
    DeviceAccess access;
    access.mode = device.st_mode;
    access.ownerName = userName(device.st_uid);
    access.userName = userName(::geteuid());

    std::vector<char> buffer(65536);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(device.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        access.groupName = found->gr_name;
        // listedInGroup comes from the group database, either its member list or the user's
        // primary group. It shows the membership a new login would get.
        for (char** member = found->gr_mem; *member; ++member) {
            if (access.userName == *member)
                access.listedInGroup = true;
        }
    } else {
        access.groupName = std::to_string(device.st_gid);
    }
    passwd user{};
    passwd* self = nullptr;
    std::vector<char> userBuffer(16384);
    if (getpwuid_r(::geteuid(), &user, userBuffer.data(), userBuffer.size(), &self) == 0 && self &&
        self->pw_gid == device.st_gid)
        access.listedInGroup = true;

    // inGroupNow uses this process's effective and supplementary groups, the membership the
    // running session actually has. getgroups(0, nullptr) only asks for the count.
    access.inGroupNow = ::getegid() == device.st_gid;
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        const int got = ::getgroups(count, groups.data());
        if (got > 0 &&
            std::find(groups.begin(), groups.begin() + got, device.st_gid) != groups.begin() + got)
            access.inGroupNow = true;
    }
    return access;
}

// The processes whose open files include the device, as far as /proc lets
// this user see them.
std::vector<DeviceHolder> readHolders(const std::string& path) {
    std::vector<DeviceHolder> holders;
    std::error_code ec;
    // Comparing against the canonical path lets a symlinked alias of the device match the fd link
    // targets.
    const fs::path device = fs::canonical(path, ec);
    if (ec)
        return holders;
    for (const auto& process : fs::directory_iterator("/proc", ec)) {
        const std::string pid = process.path().filename().string();
        // Only numeric /proc entries are processes. An fd directory this user may not read sets
        // fdError and yields no entries.
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit))
            continue;
        std::error_code fdError;
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", fdError)) {
            std::error_code linkError;
            if (fs::read_symlink(fd.path(), linkError) == device && !linkError) {
                std::string name;
                std::getline(std::ifstream(process.path() / "comm"), name);
                holders.push_back({std::stoi(pid), name});
                // One entry per process, however many descriptors it holds on the device.
                break;
            }
        }
    }
    return holders;
}

} // namespace

std::string describeOpenFailure(const std::string& path, int error,
                                const std::optional<DeviceAccess>& access,
                                const std::vector<DeviceHolder>& holders) {
    switch (error) {
    case ENOENT:
        return "no such device: " + path + " is not there (is the adapter plugged in?)";
    case ENODEV:
    case ENXIO:
        return "no such device: no hardware answers behind " + path;
    case EACCES:
    case EPERM:
        return permissionReason(path, access);
    case EBUSY:
        return busyReason(path, holders);
    default:
        return "cannot open " + path + ": " + std::strerror(error);
    }
}

std::string explainOpenFailure(const std::string& path, int error) {
    // Only permission and busy errors pay for the stat, user and group lookups, or the /proc scan.
    const bool denied = error == EACCES || error == EPERM;
    return describeOpenFailure(path, error, denied ? readAccess(path) : std::nullopt,
                               error == EBUSY ? readHolders(path) : std::vector<DeviceHolder>{});
}

} // namespace wegrix
