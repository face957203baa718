#include "opbox/transport/state_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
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

    fs::path dir;
};

} // namespace

TEST_F(StateFileTest, MissingFileGivesFactoryDefaults) {
    auto nv = loadStateFile((dir / "none.json").string());
    ASSERT_TRUE(nv);
    EXPECT_EQ(*nv, factoryDefaults());
}

TEST_F(StateFileTest, SavedParametersLoadBack) {
    NonVolatile nv = factoryDefaults();
    nv.countryCode = 3;
    nv.temperaturePoints = {{25, 84300, 300010.5}};
    std::string why;
    const auto path = (dir / "box.json").string();
    ASSERT_TRUE(saveStateFile(path, nv, why)) << why;
    auto loaded = loadStateFile(path);
    ASSERT_TRUE(loaded) << loaded.reason();
    EXPECT_EQ(*loaded, nv);
}

TEST_F(StateFileTest, CorruptFileIsRefusedAndLeftAlone) {
    const auto path = dir / "bad.json";
    std::ofstream(path) << "{\"capacity_row\": 7,";
    auto loaded = loadStateFile(path.string());
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.reason().find("bad.json"), std::string::npos) << loaded.reason();
    EXPECT_EQ(read(path), "{\"capacity_row\": 7,");
}
