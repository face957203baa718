// The COMn alias the device library resolves: a text file in the alias folder
// whose first line is the real port name. Removed again when the simulator
// ends, if it still names this simulator's port.
#pragma once

#include "protocol/expected.h"

#include <string>

namespace opbox {

// ${WEGRIX_ALIAS_DIR:-${XDG_CONFIG_HOME:-$HOME/.config}/wegrix/ports}
std::string aliasDirectory();
// COM1..COM9.
bool validAliasName(const std::string& name);

class AliasFile {
public:
    static wire::Expected<AliasFile> publish(const std::string& name, const std::string& target);
    AliasFile(AliasFile&& other) noexcept;
    AliasFile& operator=(AliasFile&&) = delete;
    ~AliasFile();

    const std::string& path() const { return path_; }
    void retarget(const std::string& target);

private:
    AliasFile(std::string path, std::string target)
        : path_(std::move(path)), target_(std::move(target)) {}
    std::string path_;
    std::string target_;
};

} // namespace opbox
