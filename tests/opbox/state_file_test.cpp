#include "opbox/transport/alias_file.h"
#include "opbox/transport/state_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace opbox;
namespace fs = std::filesystem;

namespace {

class StateFileTest : public ::testing::Test {
protected:
    StateFileTest()
        : dir(fs::temp_directory_path() / ("opbox-state-" + std::to_string(::getpid()))) {
        fs::create_directories(dir);
    }
    ~StateFileTest() override { fs::remove_all(dir); }

    std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static unsigned mode(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    }
    // Saves nv to path through a freshly read StateFile.
    void save(const fs::path& path, const NonVolatile& nv) {
        auto file = StateFile::open(path.string());
        ASSERT_TRUE(file) << file.reason();
        std::string why;
        ASSERT_TRUE(file->save(nv, why)) << why;
    }

    fs::path dir;
};

} // namespace

TEST_F(StateFileTest, MissingFileGivesFactoryDefaults) {
    auto file = StateFile::open((dir / "none.json").string());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->loaded(), factoryDefaults());
    EXPECT_FALSE(file->existed());
}

TEST_F(StateFileTest, SavedParametersLoadBackFromAPrivateFile) {
    NonVolatile nv = factoryDefaults();
    nv.countryCode = 3;
    nv.temperaturePoints = {{25, 84300, 300010.5}};
    const auto path = dir / "box.json";
    save(path, nv);
    auto loaded = StateFile::open(path.string());
    ASSERT_TRUE(loaded) << loaded.reason();
    EXPECT_EQ(loaded->loaded(), nv);
    EXPECT_TRUE(loaded->existed());
    EXPECT_EQ(mode(path), 0600u) << "the file holds the device password";
}

TEST_F(StateFileTest, CorruptFileIsRefusedAndLeftAlone) {
    const auto path = dir / "bad.json";
    std::ofstream(path) << "{\"capacity_row\": 7,";
    auto loaded = StateFile::open(path.string());
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.reason().find("bad.json"), std::string::npos) << loaded.reason();
    EXPECT_EQ(read(path), "{\"capacity_row\": 7,");
}

TEST_F(StateFileTest, AnythingButARegularFileIsRefusedAtOnce) {
    const auto fifo = dir / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto endless = dir / "endless.json";
    fs::create_symlink("/dev/zero", endless);
    for (const auto& path : {fifo, endless, dir}) {
        auto loaded = StateFile::open(path.string());
        ASSERT_FALSE(loaded) << path;
        EXPECT_NE(loaded.reason().find("not a regular file"), std::string::npos) << loaded.reason();
    }
}

TEST_F(StateFileTest, KeysTheBoxDoesNotKnowSurviveASave) {
    const auto path = dir / "box.json";
    std::ofstream(path) << R"({"wind_level": 2, "site_note": "bay 4", "zz": [1, 2]})";
    NonVolatile nv = factoryDefaults();
    nv.windLevel = 3;
    save(path, nv);
    const auto j = nlohmann::json::parse(read(path));
    EXPECT_EQ(j["site_note"], "bay 4");
    EXPECT_EQ(j["zz"], nlohmann::json({1, 2}));
    EXPECT_EQ(j["wind_level"], 3);
}

TEST_F(StateFileTest, SaveWritesThroughASymlinkToItsTarget) {
    fs::create_directories(dir / "real");
    const auto target = dir / "real" / "box.json";
    const auto link = dir / "box.json";
    fs::create_symlink("real/box.json", link);
    NonVolatile nv = factoryDefaults();
    nv.countryCode = 9;
    save(link, nv);
    EXPECT_TRUE(fs::is_symlink(link)) << "the link is kept";
    EXPECT_EQ(nlohmann::json::parse(read(target))["country_code"], 9);
}

TEST_F(StateFileTest, APlantedTemporaryNameIsNeverFollowed) {
    const auto path = dir / "box.json";
    const auto victim = dir / "victim";
    std::ofstream(victim) << "precious";
    // The names a save might use: the old fixed one and anything like it.
    fs::create_symlink(victim, dir / ("box.json.tmp" + std::to_string(::getpid())));
    save(path, factoryDefaults());
    EXPECT_EQ(read(victim), "precious");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, 3u) << "no temporary file is left behind";
}

TEST_F(StateFileTest, AliasFolderAndFileArePrivateAndPlantedNamesNotFollowed) {
    const auto aliases = dir / "ports";
    ::setenv("WEGRIX_ALIAS_DIR", aliases.c_str(), 1);
    fs::create_directories(dir);
    const auto victim = dir / "victim";
    std::ofstream(victim) << "precious";
    {
        auto first = AliasFile::publish("COM5", "127.0.0.1:1");
        ASSERT_TRUE(first) << first.reason();
        EXPECT_EQ(mode(aliases), 0700u);
        EXPECT_EQ(mode(aliases / "COM5") & 0077, 0u);
        fs::create_symlink(victim, aliases / ("COM5.tmp" + std::to_string(::getpid())));
        first->retarget("127.0.0.1:2");
        EXPECT_EQ(read(aliases / "COM5"), "127.0.0.1:2\n");
    }
    ::unsetenv("WEGRIX_ALIAS_DIR");
    EXPECT_EQ(read(victim), "precious");
    EXPECT_FALSE(fs::exists(aliases / "COM5")) << "removed when the simulator ends";
}
