// kq3-set-code: sets one of the tool's three access codes. It asks for the new
// code twice without showing it and writes its salted hash into the settings
// file the tool reads (rules/ProgramFiles.h) unless another one is named.
//
//   kq3-set-code full|factory|download [SETTINGS_FILE]
//   kq3-set-code --help
#include "rules/AccessCodeHash.h"
#include "rules/ProgramFiles.h"
#include "setcode/HiddenEntry.h"
#include "setcode/SettingsFileEdit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "usage: kq3-set-code full|factory|download [SETTINGS_FILE]\n"
    "  full      reveals every page\n"
    "  factory   reveals the factory configuration and programme download pages\n"
    "  download  reveals the programme download page\n"
    "SETTINGS_FILE defaults to the file the tool reads: KQ3.ini beside this program,\n"
    "or for an installed program without one there, /etc/kq3/KQ3.ini.\n";

constexpr char kHelp[] =
    "\n"
    "Sets one of the tool's access codes: asks for the new code twice without\n"
    "showing it and writes its salted hash into [AccessCodes] of the settings\n"
    "file, keeping every other line. Letters are stored as capitals (the tool\n"
    "takes a to z as A to Z); a code may not be empty nor begin or end with a\n"
    "blank. A missing settings file is created, readable by its owner only\n"
    "(mode 0600). Nothing changes when the two entries differ. The tool reads\n"
    "the file at its next start.\n";

// A settings file is a few lines; anything far larger is not one.
constexpr std::uintmax_t kMaxSettingsBytes = 1 << 20;

std::optional<std::string> keyFor(const std::string& name) {
    if (name == "full")
        return "Full";
    if (name == "factory")
        return "Factory";
    if (name == "download")
        return "Download";
    return std::nullopt;
}

bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

bool isBlankOnly(const std::string& text) {
    return std::all_of(text.begin(), text.end(), isBlank);
}

// The tool compares what is typed as it stands, so a code with blanks around
// it could only be opened by typing those blanks too.
bool hasBlankAtAnEnd(const std::string& text) {
    return !text.empty() && (isBlank(text.front()) || isBlank(text.back()));
}

int fail(const std::string& message) {
    std::cerr << "kq3-set-code: " << message << "\n";
    return EXIT_FAILURE;
}

// Reads the settings file; a missing file reads as empty text.
std::optional<std::string> readSettings(const fs::path& file, std::string& problem) {
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (status.type() == fs::file_type::not_found)
        return std::string();
    if (error || !fs::is_regular_file(status)) {
        problem = file.string() + " is not a regular file";
        return std::nullopt;
    }
    if (fs::file_size(file, error) > kMaxSettingsBytes || error) {
        problem = file.string() + " is too large to be a settings file";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problem = "cannot read " + file.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the whole file anew beside the old one and then puts it in its place,
// so an interrupted write leaves the old file as it was.
bool writeSettings(const fs::path& file, const std::string& text, std::string& problem) {
    std::string pattern = (file.parent_path().empty() ? fs::path(".") : file.parent_path()) /
                          (file.filename().string() + ".XXXXXX");
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        problem = "cannot write beside " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    // A new file holds hashes of secrets: readable by its owner only.
    struct stat old {};
    const mode_t mode = stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0600;
    bool written = fchmod(fd, mode) == 0;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    written = written && fsync(fd) == 0;
    const int writeErrno = errno;
    written = close(fd) == 0 && written;
    if (!written || std::rename(pattern.c_str(), file.c_str()) != 0) {
        problem = "cannot write " + file.string() + ": " +
                  std::strerror(written ? errno : writeErrno) + "; the file is unchanged";
        unlink(pattern.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << kUsage << kHelp;
            return EXIT_SUCCESS;
        }
    }
    if (argc < 2 || argc > 3) {
        std::cerr << kUsage;
        return EXIT_FAILURE;
    }
    const std::string name = argv[1];
    const std::optional<std::string> key = keyFor(name);
    if (!key) {
        std::cerr << "kq3-set-code: unknown access code \"" << name << "\"\n" << kUsage;
        return EXIT_FAILURE;
    }
    const fs::path file =
        argc == 3 ? fs::path(argv[2]) : kq3::settingsFile(kq3::runningExecutable());

    std::string problem;
    std::error_code missing;
    const bool creating = fs::status(file, missing).type() == fs::file_type::not_found;
    const std::optional<std::string> settings = readSettings(file, problem);
    if (!settings)
        return fail(problem);
    if (creating)
        std::cerr << file.string() << " does not exist; it will be created (mode 0600).\n";

    const std::optional<std::string> code = kq3::readHiddenLine("New " + name + " access code: ");
    if (!code)
        return fail("no code given; nothing changed");
    if (isBlankOnly(*code))
        return fail("the code is empty; the tool ignores an empty entry, nothing changed");
    if (hasBlankAtAnEnd(*code))
        return fail("the code begins or ends with a blank, which would have to be typed too; "
                    "nothing changed");
    const std::optional<std::string> again = kq3::readHiddenLine("Type it again: ");
    if (!again || *again != *code)
        return fail("the two entries differ; nothing changed");

    // The tool upper-cases the letters a-z of what is typed before comparing.
    const std::string stored = kq3::upperCaseLetters(*code);
    const std::optional<std::string> hash = kq3::hashAccessCode(stored);
    if (!hash)
        return fail("hashing the code failed (out of memory?); nothing changed");
    if (!writeSettings(file, kq3::withSettingsValue(*settings, "AccessCodes", *key, *hash),
                       problem))
        return fail(problem);

    std::cerr << "The " << name << " access code is set in " << file.string()
              << (creating ? ", created with mode 0600" : "") << ".\n";
    if (stored != *code)
        std::cerr << "Letters count in either case: the tool takes a to z as A to Z.\n";
    std::cerr << "It takes effect when the tool is next started.\n";
    return EXIT_SUCCESS;
}
