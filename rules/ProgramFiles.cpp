/*
 * Finds the program's files for a running executable. A file beside the executable wins; the
 * installed location is used only when the file is absent there and the executable sits in the
 * layout's bin folder. The settings, language and module lookups all go through programFile, each
 * with its own installed path.
 */
#include "rules/ProgramFiles.h"

namespace kq3 {

namespace fs = std::filesystem;

namespace {

constexpr char kSettingsFileName[] = "KQ3.ini";

bool isInstalled(const fs::path& executable, const InstallLayout& layout) {
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(executable, error).parent_path();
    // An empty bin folder never matches, so without a layout every file is looked for beside the
    // executable.
    if (error || layout.binFolder.empty())
        return false;
    const fs::path bin = fs::weakly_canonical(layout.binFolder, error);
    return !error && folder == bin;
}

} // namespace

const InstallLayout& installLayout() {
    static const InstallLayout layout{KQ3_INSTALL_BIN_DIR, KQ3_INSTALL_SETTINGS_FILE,
                                      KQ3_INSTALL_DATA_DIR, KQ3_INSTALL_MODULE_DIR};
    return layout;
}

fs::path runningExecutable() {
    std::error_code error;
    // The /proc/self/exe link names the running binary on Linux; an empty path is returned when it
    // cannot be read.
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : exe;
}

fs::path programFile(const fs::path& executable, const fs::path& name, const fs::path& installed,
                     const InstallLayout& layout) {
    const fs::path beside = executable.parent_path() / name;
    std::error_code error;
    // symlink_status is used, so a dangling link beside the executable still counts as present.
    const bool there = fs::symlink_status(beside, error).type() != fs::file_type::not_found;
    if (there || !isInstalled(executable, layout))
        return beside;
    return installed;
}

fs::path settingsFile(const fs::path& executable, const InstallLayout& layout) {
    return programFile(executable, kSettingsFileName, layout.settingsFile, layout);
}

fs::path languageFile(const fs::path& executable, const fs::path& name,
                      const InstallLayout& layout) {
    return programFile(executable, name, layout.dataFolder / name, layout);
}

fs::path moduleFolder(const fs::path& executable, const fs::path& name,
                      const InstallLayout& layout) {
    return programFile(executable, name, layout.moduleFolder / name, layout).parent_path();
}

} // namespace kq3
