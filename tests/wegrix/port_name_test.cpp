/*
 * Tests how a typed port name becomes a PortTarget: a device path, a host and TCP port, or a COMn
 * name. A COMn name is first looked up as an alias and otherwise mapped to /dev/ttyS(n-1). Aliases
 * come through an injected AliasLookup callable, so most tests use an in-memory map, while
 * aliasFolder and aliasFilesIn are exercised against a fake environment and a temporary directory.
 * A failure is a falsy result whose reason() is not empty.
 */
#include "port_name.h"

#include "temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace wegrix {
namespace {

// Wraps a name-to-text map as an AliasLookup. A name missing from the map yields nullopt, which
// lets resolvePort fall back to the default COMn mapping.
AliasLookup aliases(std::map<std::string, std::string> files) {
    return [files](const std::string& com) -> std::optional<std::string> {
        auto it = files.find(com);
        if (it == files.end())
            return std::nullopt;
        return it->second;
    };
}

struct Case {
    const char* name;
    PortTarget expected;
};

class ResolvesPort : public ::testing::TestWithParam<Case> {};

TEST_P(ResolvesPort, ToItsTarget) {
    // These alias texts test trimming: only the first line is used, and the surrounding spaces and
    // the carriage return are stripped, as the COM2 and COM3 expectations show.
    const auto lookup = aliases({{"COM1", "127.0.0.1:4001"},
                                 {"COM2", "/dev/pts/7\nsecond line ignored"},
                                 {"COM3", "  /dev/ttyUSB3 \r"}});
    const auto target = resolvePort(GetParam().name, lookup);
    ASSERT_TRUE(target) << target.reason();
    EXPECT_EQ(*target, GetParam().expected);
}

// Names that are neither host:port nor COM1 or higher pass through unchanged as device paths, for
// example COM0 and ttyS0. An unaliased COMn maps to /dev/ttyS(n-1), so COM12 gives /dev/ttyS11.
// Because "com1" reaches the COM1 alias and " COM5 " resolves, the name is trimmed and upper-cased
// before the lookup. In [::1]:4001 the brackets are removed from the host.
INSTANTIATE_TEST_SUITE_P(Names, ResolvesPort,
                         ::testing::Values(Case{"/dev/ttyUSB0", DevicePort{"/dev/ttyUSB0"}},
                                           Case{"/dev/pts/3", DevicePort{"/dev/pts/3"}},
                                           Case{"localhost:5020", TcpPort{"localhost", 5020}},
                                           Case{"192.168.1.20:4001", TcpPort{"192.168.1.20", 4001}},
                                           Case{"[::1]:4001", TcpPort{"::1", 4001}},
                                           Case{"COM1", TcpPort{"127.0.0.1", 4001}},
                                           Case{"com1", TcpPort{"127.0.0.1", 4001}},
                                           Case{"COM2", DevicePort{"/dev/pts/7"}},
                                           Case{"COM3", DevicePort{"/dev/ttyUSB3"}},
                                           Case{"COM4", DevicePort{"/dev/ttyS3"}},
                                           Case{"COM9", DevicePort{"/dev/ttyS8"}},
                                           Case{"COM12", DevicePort{"/dev/ttyS11"}},
                                           Case{" COM5 ", DevicePort{"/dev/ttyS4"}},
                                           Case{"COM0", DevicePort{"COM0"}},
                                           Case{"ttyS0", DevicePort{"ttyS0"}}));

// An alias that exists but is unusable fails; there is no fallback, so COM1 does not become
// /dev/ttyS0. Also refused: an empty or blank name, an empty host or port, port 0, ports above
// 65535 and non-digit port text.
TEST(ResolvePort, RefusesWhatCannotBeAPort) {
    const auto lookup = aliases({{"COM1", ""}, {"COM2", "host:99999"}});
    for (const char* bad :
         {"", "   ", "host:", "host:0", "host:70000", ":4001", "host:12ab", "COM1", "COM2"}) {
        const auto target = resolvePort(bad, lookup);
        ASSERT_FALSE(target) << "'" << bad << "' gave a target";
        EXPECT_FALSE(target.reason().empty());
    }
}

// With no folder, aliasFilesIn still returns a lookup that finds nothing, so COM2 falls back to
// /dev/ttyS1.
TEST(ResolvePort, FallsBackWithoutAnyAliasFolder) {
    const auto target = resolvePort("COM2", aliasFilesIn(std::nullopt));
    ASSERT_TRUE(target);
    EXPECT_EQ(*target, (PortTarget{DevicePort{"/dev/ttyS1"}}));
}

// aliasFolder reads variables through a getenv-like callable. WEGRIX_ALIAS_DIR is used as it is,
// XDG_CONFIG_HOME gets wegrix/ports appended, and HOME gets .config/wegrix/ports. A variable set
// to an empty string counts as unset.
TEST(AliasFolder, FollowsTheEnvironmentInOrder) {
    using Env = std::map<std::string, std::string>;
    auto folderFor = [](Env env) {
        return aliasFolder([env](const char* name) -> std::optional<std::string> {
            auto it = env.find(name);
            if (it == env.end())
                return std::nullopt;
            return it->second;
        });
    };
    const Env all{{"WEGRIX_ALIAS_DIR", "/a"}, {"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}};
    EXPECT_EQ(folderFor(all), "/a");
    EXPECT_EQ(folderFor({{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}), "/x/wegrix/ports");
    EXPECT_EQ(folderFor({{"WEGRIX_ALIAS_DIR", ""}, {"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}}),
              "/h/.config/wegrix/ports");
    // With none of the three variables set, there is no folder at all rather than some default.
    EXPECT_EQ(folderFor({}), std::nullopt);
}

TEST(AliasFiles, ReadTheFirstLineOfTheComFile) {
    testing::TempDir dir;
    dir.write("COM4", "127.0.0.1:6000\nignored\n");
    const auto lookup = aliasFilesIn(dir.path().string());
    EXPECT_EQ(*lookup("COM4"), "127.0.0.1:6000");
    // The lookup's result dereferences to an optional, so a missing file gives an empty optional
    // rather than a failure, and resolvePort can fall back.
    EXPECT_EQ(*lookup("COM5"), std::nullopt);
    const auto target = resolvePort("COM4", lookup);
    ASSERT_TRUE(target);
    EXPECT_EQ(*target, (PortTarget{TcpPort{"127.0.0.1", 6000}}));
}

// An alias that is no regular file, or whose first line never ends, fails the
// open at once with the reason, instead of blocking on a FIFO or reading a
// device without end.
TEST(AliasFiles, RefuseWhatIsNoShortLineInARegularFile) {
    testing::TempDir dir;
    ASSERT_EQ(::mkfifo((dir.path() / "COM1").c_str(), 0600), 0);
    // The symlink leads to an endless character device. It is refused as not a regular file, so
    // its bytes are never read.
    std::filesystem::create_symlink("/dev/zero", dir.path() / "COM2");
    std::filesystem::create_directory(dir.path() / "COM3");
    // Ten MiB with no newline: the first line never ends within the byte limit.
    dir.write("COM4", std::string(10 * 1024 * 1024, 'a'));
    dir.write("COM5", std::string(kMaxAliasLineBytes + 1, 'a') + "\n");
    dir.write("COM6", std::string(kMaxAliasLineBytes - 6, '/') + "dev/x\n");
    const auto lookup = aliasFilesIn(dir.path().string());
    for (const auto& [com, reason] :
         {std::pair{"COM1", "is not a regular file"}, std::pair{"COM2", "is not a regular file"},
          std::pair{"COM3", "is not a regular file"},
          std::pair{"COM4", "is longer than 4096 bytes"},
          std::pair{"COM5", "is longer than 4096 bytes"}}) {
        const auto target = resolvePort(com, lookup);
        ASSERT_FALSE(target) << com;
        // Each refusal names the alias by its COM name, then states the cause.
        EXPECT_NE(target.reason().find("the alias of " + std::string(com)), std::string::npos)
            << target.reason();
        EXPECT_NE(target.reason().find(reason), std::string::npos) << target.reason();
    }
    const auto longest = resolvePort("COM6", lookup);
    ASSERT_TRUE(longest) << longest.reason();
    EXPECT_EQ(std::get<DevicePort>(*longest).path.size(), kMaxAliasLineBytes - 1);
}

// describePort restores the brackets around an IPv6 host, so its text reads back through
// resolvePort as the same target.
TEST(DescribePort, ReadsBackAsAPortName) {
    EXPECT_EQ(describePort(TcpPort{"::1", 80}), "[::1]:80");
    EXPECT_EQ(describePort(TcpPort{"box", 80}), "box:80");
    EXPECT_EQ(describePort(DevicePort{"/dev/ttyS0"}), "/dev/ttyS0");
}

} // namespace
} // namespace wegrix
