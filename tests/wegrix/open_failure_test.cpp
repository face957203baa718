/*
 * Checks that describeOpenFailure turns an errno from opening a serial device into one English
 * reason, together with optional ownership facts and a list of programs holding the device. It
 * also checks that explainOpenFailure, given only a path and errno, produces the same sentence for
 * a missing device. Each table row pairs its inputs with the exact expected text, so any change in
 * wording must be made here too.
 */
#include "open_failure.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace wegrix {
namespace {

// Baseline device: owned by root:dialout with mode 0660, which the expected text renders as
// crw-rw----. Its user, tech, is neither listed in the group nor in it for this session. Each case
// below changes one or two fields of this baseline.
DeviceAccess dialoutDevice() {
    DeviceAccess access;
    access.ownerName = "root";
    access.groupName = "dialout";
    access.mode = S_IFCHR | 0660;
    access.userName = "tech";
    return access;
}

TEST(OpenFailure, SaysWhyInWords) {
    DeviceAccess joinedLately = dialoutDevice();
    // Listed in the group but not in it for the current session. The expected reason then asks for
    // a fresh login instead of the usermod command.
    joinedLately.listedInGroup = true;
    DeviceAccess ownerOnly = dialoutDevice();
    // With 0620 the group may write but not read, and the expected text renders it as crw--w----
    // with the group tty.
    ownerOnly.mode = S_IFCHR | 0620;
    ownerOnly.groupName = "tty";
    DeviceAccess rootGroup = dialoutDevice();
    // When the owning group is root itself, no join is suggested and the reason says only root may
    // open the device.
    rootGroup.groupName = "root";
    DeviceAccess inGroup = dialoutDevice();
    // The user is already in the group, yet the open still fails with EACCES. The reason reports
    // that mismatch instead of giving advice.
    inGroup.inGroupNow = true;
    const struct {
        int error;
        std::optional<DeviceAccess> access;
        std::vector<DeviceHolder> holders;
        std::string reason;
    } cases[] = {
        {ENOENT,
         std::nullopt,
         {},
         "no such device: /dev/ttyUSB0 is not there (is the adapter plugged in?)"},
        {ENXIO, std::nullopt, {}, "no such device: no hardware answers behind /dev/ttyUSB0"},
        {ENODEV, std::nullopt, {}, "no such device: no hardware answers behind /dev/ttyUSB0"},
        {EACCES,
         dialoutDevice(),
         {},
         "permission denied: /dev/ttyUSB0 belongs to the group dialout, and user tech is not in "
         "it; join it with `sudo usermod -aG dialout $USER`, then log out and in again"},
        {EACCES,
         joinedLately,
         {},
         "permission denied: /dev/ttyUSB0 belongs to the group dialout; user tech has joined it, "
         "but this session began before: log out and in again"},
        // Joining a group that may not read and write would not help.
        {EACCES,
         ownerOnly,
         {},
         "permission denied: only root may open /dev/ttyUSB0 (crw--w---- root:tty)"},
        {EACCES,
         rootGroup,
         {},
         "permission denied: only root may open /dev/ttyUSB0 (crw-rw---- root:root)"},
        {EACCES,
         inGroup,
         {},
         "permission denied: /dev/ttyUSB0 (crw-rw---- root:dialout) refuses user tech although "
         "the user is in the group dialout"},
        {EPERM, std::nullopt, {}, "permission denied: this user may not open /dev/ttyUSB0"},
        {EBUSY,
         std::nullopt,
         {{4242, "minicom"}, {77, "screen"}},
         "busy: another program holds /dev/ttyUSB0 (minicom, pid 4242, screen, pid 77); close it "
         "first"},
        {EBUSY, std::nullopt, {}, "busy: another program holds /dev/ttyUSB0; close it first"},
        {EIO, std::nullopt, {}, "cannot open /dev/ttyUSB0: Input/output error"},
    };
    // SCOPED_TRACE prints the expected sentence when a row fails, which identifies the row. Every
    // row uses the same path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(describeOpenFailure("/dev/ttyUSB0", c.error, c.access, c.holders), c.reason);
    }
}

// Only the path and errno are passed in, so no access facts or holders are given. For ENOENT the
// sentence needs nothing more than the path.
TEST(OpenFailure, AMissingDeviceIsNamedFromTheSystem) {
    EXPECT_EQ(explainOpenFailure("/dev/ttyUSB-not-there", ENOENT),
              "no such device: /dev/ttyUSB-not-there is not there (is the adapter plugged in?)");
}

} // namespace
} // namespace wegrix
