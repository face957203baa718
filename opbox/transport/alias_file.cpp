/*
 * Publishes a COMn alias as a one-line file that names the real port, and takes it back on
 * destruction. publish checks the name, makes the folder and writes the line through replaceFile.
 * The object remembers the path and the target last written. retarget rewrites the line, and the
 * destructor deletes the file only if its first line still matches that target. A moved-from
 * object has an empty path and does nothing when destroyed.
 */
#include "opbox/transport/alias_file.h"

#include "opbox/transport/file_replace.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace opbox {

namespace fs = std::filesystem;

namespace {

// An alias file holds one short line.
constexpr std::size_t kMaxAliasBytes = 4096;

bool writeAlias(const std::string& path, const std::string& text, std::string& why) {
    return replaceFile(path, text, LinkPolicy::ReplaceLink, why);
}

// The folder is the user's own: created 0700 (its parents as usual).
bool makeAliasDirectory(const fs::path& dir) {
    std::error_code ec;
    if (dir.has_parent_path())
        fs::create_directories(dir.parent_path(), ec);
    // Only the last folder is created here with mode 0700; an existing one is accepted as it is if
    // it is a directory.
    if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST)
        return fs::is_directory(dir, ec);
    return false;
}

} // namespace

std::string aliasDirectory() {
    if (const char* d = std::getenv("WEGRIX_ALIAS_DIR"); d && *d)
        return d;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        return std::string(x) + "/wegrix/ports";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/wegrix/ports";
}

bool validAliasName(const std::string& name) {
    return name.size() == 4 && name.starts_with("COM") && name[3] >= '1' && name[3] <= '9';
}

wire::Expected<AliasFile> AliasFile::publish(const std::string& name, const std::string& target) {
    if (!validAliasName(name))
        return wire::Failure{"--alias wants COM1..COM9, got '" + name + "'"};
    const std::string dir = aliasDirectory();
    const std::string path = dir + "/" + name;
    // Preset for a folder failure; if the write fails, writeAlias replaces it with its own reason.
    std::string why = "cannot create the folder " + dir;
    if (!makeAliasDirectory(dir) || !writeAlias(path, target + "\n", why))
        return wire::Failure{"cannot write the alias file " + path + ": " + why};
    return AliasFile(path, target);
}

AliasFile::AliasFile(AliasFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), target_(std::move(other.target_)) {}

void AliasFile::retarget(const std::string& target) {
    std::string why;
    // target_ changes only after a successful write, so the destructor compares with what is on
    // disk.
    if (!path_.empty() && writeAlias(path_, target + "\n", why))
        target_ = target;
}

AliasFile::~AliasFile() {
    if (path_.empty())
        return;
    auto file = readSmallFile(path_, kMaxAliasBytes);
    // Another simulator may have published the same name since.
    if (file && file->text.substr(0, file->text.find('\n')) == target_)
        ::unlink(path_.c_str());
}

} // namespace opbox
