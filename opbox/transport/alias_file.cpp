#include "opbox/transport/alias_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace opbox {

namespace fs = std::filesystem;

namespace {

bool writeAtomically(const std::string& path, const std::string& text) {
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << text;
        if (!out.flush())
            return false;
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    return !ec;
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
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string path = dir + "/" + name;
    if (ec || !writeAtomically(path, target + "\n"))
        return wire::Failure{"cannot write the alias file " + path};
    return AliasFile(path, target);
}

AliasFile::AliasFile(AliasFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), target_(std::move(other.target_)) {}

void AliasFile::retarget(const std::string& target) {
    if (!path_.empty() && writeAtomically(path_, target + "\n"))
        target_ = target;
}

AliasFile::~AliasFile() {
    if (path_.empty())
        return;
    std::ifstream in(path_);
    std::string first;
    std::getline(in, first);
    // Another simulator may have published the same name since.
    if (first == target_)
        ::unlink(path_.c_str());
}

} // namespace opbox
