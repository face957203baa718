// Writing and reading the simulator's small files (state, alias) without
// letting anyone else's file into the picture: a new content goes to a fresh
// temporary file (O_CREAT|O_EXCL, mode 0600) in the same folder and is renamed
// over the old one, so a crash never leaves half a file and a name planted in
// the folder is never followed. Reads take regular files only, and only so much.
#pragma once

#include "protocol/expected.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace opbox {

enum class LinkPolicy {
    ReplaceLink, // a symlink at the path is replaced by the file
    WriteTarget, // a symlink at the path keeps pointing at the file, which is replaced
};

// Replaces the file at path by text (mode 0600).
bool replaceFile(const std::string& path, std::string_view text, LinkPolicy links,
                 std::string& why);

// The temporary file is ".NAME.XXXXXX" beside the file, the six characters
// random. A test that must know where a replace writes names them itself;
// nullptr restores the random ones.
using TemporarySuffixSource = std::string (*)();
void setTemporarySuffixSourceForTesting(TemporarySuffixSource source);

// The file's bytes. A path that does not exist (a dangling link included) sets `missing`;
// anything but a regular file (a FIFO, a device, a folder) or a file larger
// than maxBytes is an error.
struct FileText {
    bool missing = false;
    std::string text;
};
wire::Expected<FileText> readSmallFile(const std::string& path, std::size_t maxBytes);

} // namespace opbox
