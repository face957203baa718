/*
 * Tests how StateFile loads and saves the box's non-volatile parameters as JSON, and how the file
 * replacement beneath it and AliasFile behave when a step fails. Each test works in a per-process
 * temporary folder. It opens or saves through StateFile, then inspects the file bytes, the
 * permission bits and the folder listing. Two scoped helpers change process-wide behaviour for one
 * block: one fixes the temporary names a replace draws, the other caps file size so a write fails
 * partway. Each restores the old behaviour when its block ends.
 */
#include "opbox/model/state_json.h"
#include "opbox/transport/alias_file.h"
#include "opbox/transport/file_replace.h"
#include "opbox/transport/state_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace opbox;
namespace fs = std::filesystem;

namespace {

// Each test gets a folder named after the process id, so separate test processes do not share
// files. The destructor deletes it with everything the tests created inside: links, FIFOs and
// subfolders.
class StateFileTest : public ::testing::Test {
protected:
    StateFileTest()
        : dir(fs::temp_directory_path() / ("opbox-state-" + std::to_string(::getpid()))) {
        fs::create_directories(dir);
    }
    ~StateFileTest() override { fs::remove_all(dir); }

    // Returns the whole file as a string. A missing file yields an empty string because nothing
    // can be read from the stream.
    std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Keeps only the permission, setuid, setgid and sticky bits and drops the file-type bits, so
    // results compare directly with values like 0600.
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

// Lists bare names, dot-files included, so a test can assert that no temporary file was left
// beside the target.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// While it lives, a replace's temporary file is first named ".NAME.PLANTD",
// then ".NAME.FRESH1": a test plants a link exactly where the product writes.
class PlantedNameFirst {
public:
    // Resets the shared counter so every instance starts with the planted name, even after an
    // earlier instance in the same run.
    PlantedNameFirst() {
        asked_ = 0;
        // The source is called once per temporary name. Call 0 returns PLANTD and every later call
        // returns FRESH1, so the counter shows how many names a replace needed.
        setTemporarySuffixSourceForTesting(
            [] { return std::string(asked_++ == 0 ? "PLANTD" : "FRESH1"); });
    }
    ~PlantedNameFirst() { setTemporarySuffixSourceForTesting(nullptr); }
    int asked() const { return asked_; }

private:
    // Static so the capture-less lambda handed to the product can reach it.
    static inline int asked_ = 0;
};

// While it lives, no file of this process grows beyond `bytes`: a write past
// it fails (EFBIG) as on a full disk, for root too.
class FileSizeLimit {
public:
    // Saves the current limits first so the destructor can restore them exactly. Only the soft
    // limit is lowered; the hard limit is copied unchanged.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // With SIGXFSZ ignored, a write past the limit returns EFBIG instead of killing the test
        // process.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace

// Open succeeds with factory defaults, and existed() tells this case apart from a file that
// happens to hold the defaults.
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
    // The mode is compared exactly, so any group or other bit on the saved file fails the test.
    EXPECT_EQ(mode(path), 0600u) << "the file holds the device password";
}

// The JSON stops after a comma, so parsing fails. The reason must name the file, and the last
// check confirms open neither rewrote nor truncated it.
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
    // The FIFO has no writer and /dev/zero never ends; the folder itself is the third case. All
    // three must be refused with the same reason.
    fs::create_symlink("/dev/zero", endless);
    for (const auto& path : {fifo, endless, dir}) {
        auto loaded = StateFile::open(path.string());
        ASSERT_FALSE(loaded) << path;
        EXPECT_NE(loaded.reason().find("not a regular file"), std::string::npos) << loaded.reason();
    }
}

// The file holds one known key and two keys with no model field. After saving a different wind
// level, the unknown keys must keep their values and the known key must be updated.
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
    // The link target is relative, so it resolves against the link's folder to dir/real/box.json.
    // The save must write there and leave box.json a symlink.
    fs::create_symlink("real/box.json", link);
    NonVolatile nv = factoryDefaults();
    nv.countryCode = 9;
    save(link, nv);
    EXPECT_TRUE(fs::is_symlink(link)) << "the link is kept";
    EXPECT_EQ(nlohmann::json::parse(read(target))["country_code"], 9);
}

// A symlink sits at exactly the first temporary name the save will draw. To pass, the save must
// refuse that existing name instead of writing through it, then draw a fresh one, so the victim
// keeps its content.
TEST_F(StateFileTest, ALinkPlantedAtTheTemporaryNameIsNeverFollowed) {
    const auto path = dir / "box.json";
    const auto victim = dir / "victim";
    std::ofstream(victim) << "precious";
    const auto planted = dir / ".box.json.PLANTD";
    fs::create_symlink(victim, planted);
    PlantedNameFirst names;
    save(path, factoryDefaults());
    EXPECT_EQ(read(victim), "precious");
    EXPECT_TRUE(fs::is_symlink(planted)) << "the planted link is left as it was";
    EXPECT_EQ(nlohmann::json::parse(read(path)), toJson(factoryDefaults()));
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(names.asked(), 2) << "the planted name was tried first";
    // The planted link stays, and no .box.json.FRESH1 may remain after the save.
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"box.json", "victim", ".box.json.PLANTD"}))
        << "no temporary file is left behind";
}

// The limit applies only around the second save, after a full save has already succeeded with
// country code 4.
TEST_F(StateFileTest, ASaveThatFailsHalfWayKeepsTheOldFileAndLeavesNoTemporary) {
    const auto path = dir / "box.json";
    NonVolatile old = factoryDefaults();
    old.countryCode = 4;
    save(path, old);
    const std::string before = read(path);
    auto file = StateFile::open(path.string());
    ASSERT_TRUE(file) << file.reason();
    NonVolatile changed = old;
    changed.countryCode = 5;
    std::string why;
    {
        // The disk fills after a few bytes of the new content have been written.
        FileSizeLimit full(64);
        // The old file is longer than 64 bytes, and the new content differs only by one digit of
        // the same length, so writing it must cross the limit and fail.
        ASSERT_LT(64u, before.size());
        EXPECT_FALSE(file->save(changed, why));
    }
    EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
    EXPECT_EQ(read(path), before) << "the old content is kept byte for byte";
    // Only box.json may be listed, so the partly written temporary must have been removed.
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"box.json"}));
}

TEST_F(StateFileTest, AReplaceThatCannotRenameLeavesNoTemporary) {
    // Renaming a file over a folder fails after the new content is written.
    const auto folder = dir / "box.json";
    fs::create_directories(folder / "inside");
    std::string why;
    EXPECT_FALSE(replaceFile(folder.string(), "{}\n", LinkPolicy::ReplaceLink, why));
    EXPECT_NE(why.find("cannot replace"), std::string::npos) << why;
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"box.json"}));
}

// The environment variable points AliasFile at a folder that does not exist yet. Publish must
// create it, and the check below demands mode 0700.
TEST_F(StateFileTest, AliasFolderAndFileArePrivateAndPlantedNamesNotFollowed) {
    const auto aliases = dir / "ports";
    ::setenv("WEGRIX_ALIAS_DIR", aliases.c_str(), 1);
    const auto victim = dir / "victim";
    std::ofstream(victim) << "precious";
    {
        auto first = AliasFile::publish("COM5", "127.0.0.1:1");
        ASSERT_TRUE(first) << first.reason();
        EXPECT_EQ(mode(aliases), 0700u);
        // Only the group and other bits of the alias file are checked.
        EXPECT_EQ(mode(aliases / "COM5") & 0077, 0u);
        // The link is planted after publish, so the first replace to meet it is the retarget
        // below.
        fs::create_symlink(victim, aliases / ".COM5.PLANTD");
        {
            PlantedNameFirst names;
            first->retarget("127.0.0.1:2");
            EXPECT_EQ(names.asked(), 2);
        }
        EXPECT_EQ(read(aliases / "COM5"), "127.0.0.1:2\n");
        EXPECT_EQ(namesIn(aliases), (std::set<std::string>{"COM5", ".COM5.PLANTD"}));
        {
            // A retarget that fails half-way keeps the old alias.
            FileSizeLimit full(4);
            first->retarget("127.0.0.1:3");
        }
        EXPECT_EQ(read(aliases / "COM5"), "127.0.0.1:2\n");
        EXPECT_EQ(namesIn(aliases), (std::set<std::string>{"COM5", ".COM5.PLANTD"}));
    }
    ::unsetenv("WEGRIX_ALIAS_DIR");
    // Read after both retargets, this shows neither of them wrote through the planted link.
    EXPECT_EQ(read(victim), "precious");
    EXPECT_FALSE(fs::exists(aliases / "COM5")) << "removed when the simulator ends";
}
