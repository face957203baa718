// Where the tool and its companion programs find their files: beside the
// executable, or, for an installed copy without them there, the system's.
#include "rules/ProgramFiles.h"

#include <QTemporaryDir>

#include <fstream>
#include <gtest/gtest.h>

namespace kq3 {
namespace {

namespace fs = std::filesystem;

// Builds a fake install tree under a temporary directory that is removed with the fixture.
class ProgramFilesTest : public ::testing::Test {
protected:
    fs::path root() const { return fs::path(dir_.path().toStdString()); }
    // Executable folder, system settings file, shared data folder and module folder, in the order
    // InstallLayout takes them.
    InstallLayout layout() const {
        return {root() / "usr/bin", root() / "etc/kq3/KQ3.ini", root() / "usr/share/kq3",
                root() / "usr/lib/kq3"};
    }
    // Creates the parent folders and a one-byte file, and returns its full path.
    fs::path make(const fs::path& file) const {
        fs::create_directories((root() / file).parent_path());
        std::ofstream(root() / file) << "x";
        return root() / file;
    }

private:
    QTemporaryDir dir_;
};

TEST_F(ProgramFilesTest, AFileBesideTheExecutableWinsAndOnlyAnInstalledCopyLooksElsewhere) {
    const fs::path installed = make("usr/bin/KQ3");
    const fs::path portable = make("portable/KQ3");
    // bin points to usr/bin as on merged-/usr systems, so bin/KQ3 and usr/bin/KQ3 are the same
    // executable.
    fs::create_directory_symlink(root() / "usr/bin", root() / "bin"); // merged /usr
    const fs::path viaLink = root() / "bin/KQ3";
    const struct {
        const char* what;
        fs::path executable;
        const char* besideFile; // made beside the executable first, if any
        fs::path settings;
    } cases[] = {
        {"installed, nothing beside", installed, nullptr, root() / "etc/kq3/KQ3.ini"},
        {"installed, run through a link to its folder", viaLink, nullptr,
         root() / "etc/kq3/KQ3.ini"},
        {"portable, nothing beside", portable, nullptr, root() / "portable/KQ3.ini"},
        {"portable with its own file", portable, "portable/KQ3.ini", root() / "portable/KQ3.ini"},
        {"installed with a file beside", installed, "usr/bin/KQ3.ini", root() / "usr/bin/KQ3.ini"},
    };
    // Cases run in order and their files remain, so the beside-files come last, after the cases
    // that need none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.besideFile)
            make(c.besideFile);
        // An installed executable with nothing beside it falls back to etc/kq3/KQ3.ini, while a
        // portable one points beside itself even when the file is absent.
        EXPECT_EQ(settingsFile(c.executable, layout()), c.settings);
    }
}

TEST_F(ProgramFilesTest, ALinkBesideTheExecutableCountsEvenWhenBroken) {
    const fs::path installed = make("usr/bin/KQ3");
    // A link pointing at nothing still exists as a link, so the file beside the executable is
    // chosen.
    fs::create_symlink(root() / "nowhere", root() / "usr/bin/KQ3.ini");
    EXPECT_EQ(settingsFile(installed, layout()), root() / "usr/bin/KQ3.ini");
}

TEST_F(ProgramFilesTest, TheLanguageFileAndTheModuleComeFromTheirOwnFolders) {
    const fs::path installed = make("usr/bin/KQ3");
    // Without copies beside the executable, the language file comes from usr/share/kq3 and the
    // module from usr/lib/kq3.
    EXPECT_EQ(languageFile(installed, "KQ3.LNG", layout()), root() / "usr/share/kq3/KQ3.LNG");
    EXPECT_EQ(moduleFolder(installed, "libplot.so", layout()), root() / "usr/lib/kq3");
    // Once copies sit beside the executable, both lookups switch to usr/bin.
    make("usr/bin/KQ3.LNG");
    make("usr/bin/libplot.so");
    EXPECT_EQ(languageFile(installed, "KQ3.LNG", layout()), root() / "usr/bin/KQ3.LNG");
    EXPECT_EQ(moduleFolder(installed, "libplot.so", layout()), root() / "usr/bin");
}

} // namespace
} // namespace kq3
