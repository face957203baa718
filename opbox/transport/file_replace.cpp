/*
 * Replaces a small file by writing a fresh temporary file beside it and renaming that file over
 * the old name, and reads small regular files with a size cap. replaceFile can first follow the
 * symlink chain. It then runs createTemporary, writeAll, fsync, close and rename in that order,
 * deletes the temporary file on any failure and puts the reason in why. The temporary name comes
 * from randomSuffix unless a test has installed a source in temporarySuffixSource. readSmallFile
 * opens without blocking, checks type and size through fstat, then reads in 64 KiB chunks.
 */
#include "opbox/transport/file_replace.h"

#include "opbox/transport/unique_fd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <vector>

namespace opbox {

namespace fs = std::filesystem;

namespace {

// The file a chain of symlinks ends at (which may not exist yet).
fs::path finalTarget(fs::path p, std::string& why) {
    // At most 40 links are followed. A path that cannot be examined, a missing one included, is
    // not a symlink and is returned as is, so the target may not exist yet.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec)))
            return p;
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) {
            why = "cannot read the link " + p.string() + ": " + ec.message();
            return {};
        }
        // A relative link is resolved from the link's own folder: /a/state pointing at ../b/s.json
        // gives /a/../b/s.json.
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    why = "too many symlinks at " + p.string();
    return {};
}

TemporarySuffixSource temporarySuffixSource = nullptr;

std::string randomSuffix() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    // sizeof counts the terminating NUL, so indexes 0..61 cover the 62 characters.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(6, ' ');
    for (auto& c : suffix)
        c = kLetters[pick(random)];
    return suffix;
}

// Creates a fresh file named after `target` in its folder. O_EXCL: a name
// that exists, a symlink planted there included, is never opened but skipped.
UniqueFd createTemporary(const fs::path& folder, const fs::path& target, std::string& name) {
    for (int tries = 0; tries < 100; ++tries) {
        const std::string suffix = temporarySuffixSource ? temporarySuffixSource() : randomSuffix();
        name = (folder / ("." + target.filename().string() + "." + suffix)).string();
        UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        // Only a name clash is retried; any other error returns at once, with errno left intact
        // for the caller's message.
        if (fd.valid() || errno != EEXIST)
            return fd;
    }
    // After 100 clashes errno is set so that the caller still reports a clash.
    errno = EEXIST;
    return UniqueFd();
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin.
        if (n <= 0)
            return false;
        text.remove_prefix(std::size_t(n));
    }
    return true;
}

} // namespace

bool replaceFile(const std::string& path, std::string_view text, LinkPolicy links,
                 std::string& why) {
    fs::path target = path;
    if (links == LinkPolicy::WriteTarget) {
        target = finalTarget(path, why);
        if (target.empty())
            return false;
    }
    // A bare file name gets its temporary file in the current folder, so the rename stays within
    // one folder.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string tmp;
    UniqueFd fd = createTemporary(folder, target, tmp);
    if (!fd.valid()) {
        why = "cannot create a file in " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    const bool written = writeAll(fd.get(), text) && ::fsync(fd.get()) == 0;
    // Saved before the close, which may change errno.
    const int writeErrno = errno;
    fd.reset();
    if (!written) {
        ::unlink(tmp.c_str());
        why = "cannot write " + tmp + ": " + std::strerror(writeErrno);
        return false;
    }
    // rename replaces the name itself: under ReplaceLink that is a symlink at path, and under
    // WriteTarget it is the resolved file.
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        why = "cannot replace " + target.string() + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

void setTemporarySuffixSourceForTesting(TemporarySuffixSource source) {
    temporarySuffixSource = source;
}

wire::Expected<FileText> readSmallFile(const std::string& path, std::size_t maxBytes) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        if (errno == ENOENT)
            return FileText{true, {}};
        return wire::Failure{"cannot read " + path + ": " + std::strerror(errno)};
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return wire::Failure{path + " is not a regular file"};
    if (std::size_t(st.st_size) > maxBytes)
        return wire::Failure{path + " is larger than " + std::to_string(maxBytes) +
                                           " bytes"};
    FileText file;
    std::vector<char> buf(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return wire::Failure{"cannot read " + path + ": " + std::strerror(errno)};
        if (n == 0)
            break;
        file.text.append(buf.data(), std::size_t(n));
        // A file that grows while it is read is still bounded.
        if (file.text.size() > maxBytes)
            return wire::Failure{path + " is larger than " +
                                               std::to_string(maxBytes) + " bytes"};
    }
    return file;
}

} // namespace opbox
