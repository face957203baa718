// Words for why a serial device could not be opened, as a Linux user meets it:
// a device that is not there, one the user may not open (which group owns it
// and how to join it), one another program holds.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace wegrix {

// Who may open the device, and where the user stands.
struct DeviceAccess {
    std::string ownerName;      // the owning user ("root")
    std::string groupName;      // the owning group ("dialout")
    mode_t mode = 0;            // st_mode of the device
    std::string userName;       // the user of this process
    bool inGroupNow = false;    // the process holds the owning group
    bool listedInGroup = false; // the group database lists the user in it
};

// A process that has the device open.
struct DeviceHolder {
    int pid = 0;
    std::string name; // its command name ("minicom")
};

// The reason, from the facts: `error` is the errno of open(), `access` the
// device's owner and the user's groups (nullopt when the device cannot be
// looked at), `holders` the processes that have it open (as far as they can
// be seen).
std::string describeOpenFailure(const std::string& path, int error,
                                const std::optional<DeviceAccess>& access,
                                const std::vector<DeviceHolder>& holders);

// The same, with the facts read from this system.
std::string explainOpenFailure(const std::string& path, int error);

} // namespace wegrix
