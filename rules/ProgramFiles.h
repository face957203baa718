// Where the tool and its companion programs (kq3-cli, kq3-set-code) find the
// files they read. A copy that has a file beside its executable (the build
// tree, a portable folder) reads that one. An installed copy, whose executable
// lies in the installation's bin folder, reads the system's instead: the
// settings in /etc/kq3/KQ3.ini, the language file in /usr/share/kq3, the trend
// plot module in the private library folder. Plain C++, for the programs
// without Qt as well.
#pragma once

#include <filesystem>

namespace kq3 {

// Where an installation puts things.
struct InstallLayout {
    std::filesystem::path binFolder;    // /usr/bin
    std::filesystem::path settingsFile; // /etc/kq3/KQ3.ini
    std::filesystem::path dataFolder;   // /usr/share/kq3
    std::filesystem::path moduleFolder; // /usr/lib/x86_64-linux-gnu/kq3
};

// The layout this build installs itself in.
const InstallLayout& installLayout();

// The running program's executable (/proc/self/exe); empty when unknown.
std::filesystem::path runningExecutable();

// The file `name` beside `executable` when it is there (also as a link, even a
// broken one) or when `executable` is not installed; `installed` otherwise.
std::filesystem::path programFile(const std::filesystem::path& executable,
                                  const std::filesystem::path& name,
                                  const std::filesystem::path& installed,
                                  const InstallLayout& layout = installLayout());

// KQ3.ini, the settings file: the device password and the access codes.
std::filesystem::path settingsFile(const std::filesystem::path& executable,
                                   const InstallLayout& layout = installLayout());

// The language file `name` (the executable's name with ".LNG").
std::filesystem::path languageFile(const std::filesystem::path& executable,
                                   const std::filesystem::path& name,
                                   const InstallLayout& layout = installLayout());

// The folder that holds the module file `name`.
std::filesystem::path moduleFolder(const std::filesystem::path& executable,
                                   const std::filesystem::path& name,
                                   const InstallLayout& layout = installLayout());

} // namespace kq3
