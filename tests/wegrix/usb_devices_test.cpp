/*
 * Tests the USB serial listing functions against fake sysfs and /dev trees built in temporary
 * directories. FakeSysfs creates class/tty entries whose device links point relatively into
 * devices/, with subsystem links naming a bus under bus/. listUsbSerialDevices is given only that
 * root, and stableNames a by-id folder of symlinks. The environment lookups for sysfsRoot and
 * serialByIdFolder are passed in as lambdas, so the real environment is never read.
 */
#include "usb_devices.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace wegrix {
namespace {

namespace fs = std::filesystem;

// A sysfs tree as the kernel lays it out: class/tty/NAME/device leads into
// devices/, where each level may name its bus through a subsystem link.
class FakeSysfs {
public:
    FakeSysfs() {
        fs::create_directories(root() / "class/tty");
        fs::create_directories(root() / "bus");
    }
    const fs::path& root() const { return dir_.path(); }

    // A device directory under devices/ on `bus` (empty: no subsystem link).
    fs::path device(const std::string& path, const std::string& bus) {
        const auto dir = root() / "devices" / path;
        fs::create_directories(dir);
        if (!bus.empty())
            fs::create_directory_symlink(root() / "bus" / bus, dir / "subsystem");
        return dir;
    }
    void tty(const std::string& name, const std::optional<fs::path>& device) {
        const auto entry = root() / "class/tty" / name;
        fs::create_directories(entry);
        // A relative target mirrors sysfs: for ttyUSB0 the link reads
        // "../../../devices/pci0/usb1/1-1/1-1:1.0/ttyUSB0", resolved from class/tty/ttyUSB0.
        if (device)
            fs::create_directory_symlink(fs::relative(*device, entry), entry / "device");
    }

private:
    testing::TempDir dir_;
};

TEST(UsbDevices, ListsTheAdaptersOnTheUsbBusInNaturalOrder) {
    FakeSysfs sys;
    sys.device("pci0/usb1/1-1/1-1:1.0", "usb");
    sys.tty("ttyUSB0", sys.device("pci0/usb1/1-1/1-1:1.0/ttyUSB0", "usb-serial"));
    // ttyUSB10's own directory has no subsystem link, yet it is expected in the list through the
    // usb link on its parent directory.
    sys.tty("ttyUSB10", sys.device("pci0/usb1/1-1/1-1:1.0/ttyUSB10", ""));
    sys.tty("ttyUSB2", sys.device("pci0/usb1/1-1/1-1:1.0/ttyUSB2", "usb-serial"));
    sys.tty("ttyACM0", sys.device("pci0/usb1/1-2/1-2:1.0", "usb"));
    // Not adapters: an on-board port, a virtual tty, an odd name, a ttyUSB off the usb bus.
    sys.tty("ttyS0", sys.device("platform/serial8250/ttyS0", "platform"));
    sys.tty("tty1", std::nullopt);
    sys.tty("ttyUSBx", sys.device("pci0/usb1/1-3/1-3:1.0", "usb"));
    sys.tty("ttyUSB7", sys.device("platform/odd/ttyUSB7", "platform"));
    sys.tty("ttyUSB8", std::nullopt);

    // Natural order puts ttyACM0 before ttyUSB*, and ttyUSB2 before ttyUSB10 although "10" sorts
    // first as plain text.
    EXPECT_EQ(listUsbSerialDevices(sys.root()),
              (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB2",
                                        "/dev/ttyUSB10"}));
}

TEST(UsbDevices, AMissingTreeListsNothing) {
    testing::TempDir empty;
    // A root that does not exist yields an empty list instead of an exception.
    EXPECT_TRUE(listUsbSerialDevices(empty.path() / "nothing").empty());
}

TEST(UsbDevices, StableNamesComeFromTheLinksOfTheByIdFolder) {
    testing::TempDir dev;
    const auto byId = dev.path() / "serial/by-id";
    fs::create_directories(byId);
    // The links are relative, yet the expected keys are "/dev/" plus the target's name, not paths
    // inside the temporary folder.
    fs::create_symlink("../../ttyUSB1", byId / "usb-FTDI_FT232R_USB_UART_A10K5T2Q-if00-port0");
    fs::create_symlink("../../ttyUSB0", byId / "usb-Prolific_PL2303-if00-port0");
    // Two links point at ttyUSB0; the expected map keeps the "-port0" name over "-port0-second".
    fs::create_symlink("../../ttyUSB0", byId / "usb-Prolific_PL2303-if00-port0-second");
    // A plain file in the folder is ignored.
    std::ofstream(byId / "not-a-link") << "x";

    const auto names = stableNames(byId);
    EXPECT_EQ(names, (std::map<std::string, std::string>{
                         {"/dev/ttyUSB0", (byId / "usb-Prolific_PL2303-if00-port0").string()},
                         {"/dev/ttyUSB1",
                          (byId / "usb-FTDI_FT232R_USB_UART_A10K5T2Q-if00-port0").string()}}));
    // Each adapter's line: its device, then its stable name where it has one.
    EXPECT_EQ(
        withStableNames({"/dev/ttyACM0", "/dev/ttyUSB0"}, names),
        (std::vector<std::string>{
            "/dev/ttyACM0", "/dev/ttyUSB0 " + (byId / "usb-Prolific_PL2303-if00-port0").string()}));
    // A missing by-id folder gives an empty map.
    EXPECT_TRUE(stableNames(dev.path() / "missing").empty());
}

TEST(UsbDevices, ByIdFolderComesFromTheEnvironment) {
    // The lambda ignores the variable name it is asked for; a value wins, and an empty optional
    // falls back to /dev/serial/by-id.
    EXPECT_EQ(serialByIdFolder([](const char*) { return std::optional<std::string>("/tmp/ids"); }),
              fs::path("/tmp/ids"));
    EXPECT_EQ(serialByIdFolder([](const char*) { return std::optional<std::string>(); }),
              fs::path("/dev/serial/by-id"));
}

TEST(UsbDevices, JoinsNamesWithLineFeeds) {
    // Names are joined with no trailing line feed, and an empty list gives an empty string.
    EXPECT_EQ(joinLines({}), "");
    EXPECT_EQ(joinLines({"/dev/ttyUSB0"}), "/dev/ttyUSB0");
    EXPECT_EQ(joinLines({"/dev/ttyACM0", "/dev/ttyUSB0"}), "/dev/ttyACM0\n/dev/ttyUSB0");
}

TEST(UsbDevices, RootComesFromTheEnvironment) {
    EXPECT_EQ(sysfsRoot([](const char*) { return std::optional<std::string>("/tmp/sys"); }),
              fs::path("/tmp/sys"));
    EXPECT_EQ(sysfsRoot([](const char*) { return std::optional<std::string>(); }),
              fs::path("/sys"));
}

} // namespace
} // namespace wegrix
