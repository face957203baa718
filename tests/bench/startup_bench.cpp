// Start-up of the tool to a shown, idle window against a bare Qt window of the
// same size (bare_window), both as whole processes drawn offscreen. The runs
// alternate between the two; each child's CPU time (user + system, from
// wait4) and wall time are taken, and the medians and the ratio of the medians
// are printed. Prints figures only; asserts nothing.
//
// The tool runs from a copy in a fresh folder beside the shipped settings file
// and its trend plot module (and the given language file as KQ3.LNG), with
// KQ3_QUIT_WHEN_IDLE=1 so it ends once its window is up; no device is opened
// at start.
//
//   startup_bench [--runs 60] [--warm-up 3] [--language lang/English.LNG] [--tool OTHER/KQ3]
#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Run {
    double cpuMs = 0;  // user + system
    double userMs = 0; // user alone
    double wallMs = 0; // from spawn to reaped
    long peakKiB = 0;  // largest resident set
};

double milliseconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// Starts `program` with its output discarded and waits for its end. Exits the
// benchmark if the program fails: its figures would mean nothing.
Run timedRun(const std::string& program) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};

    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(spawned));
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        std::perror("wait4");
        std::exit(1);
    }
    const auto end = Clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s ended with status %d; run it by hand to see why\n",
                     program.c_str(), status);
        std::exit(1);
    }
    Run run;
    run.userMs = milliseconds(usage.ru_utime);
    run.cpuMs = run.userMs + milliseconds(usage.ru_stime);
    run.wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    run.peakKiB = usage.ru_maxrss;
    return run;
}

double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double place = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(place);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    const double weight = place - static_cast<double>(below);
    return values[below] * (1 - weight) + values[above] * weight;
}

template <class Field> std::vector<double> column(const std::vector<Run>& runs, Field field) {
    std::vector<double> values;
    for (const Run& run : runs) {
        values.push_back(static_cast<double>(run.*field));
    }
    return values;
}

struct Medians {
    double cpuMs, userMs, wallMs, peakKiB;
};

Medians print(const char* name, const std::vector<Run>& runs) {
    const auto cpu = column(runs, &Run::cpuMs);
    const auto wall = column(runs, &Run::wallMs);
    const Medians medians{quantile(cpu, 0.5), quantile(column(runs, &Run::userMs), 0.5),
                          quantile(wall, 0.5), quantile(column(runs, &Run::peakKiB), 0.5)};
    std::printf("%-12s cpu %7.1f ms (user %7.1f, quartiles %7.1f..%7.1f)  "
                "wall %7.1f ms (quartiles %7.1f..%7.1f)  peak %6.0f KiB\n",
                name, medians.cpuMs, medians.userMs, quantile(cpu, 0.25), quantile(cpu, 0.75),
                medians.wallMs, quantile(wall, 0.25), quantile(wall, 0.75), medians.peakKiB);
    return medians;
}

void copyInto(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

} // namespace

int main(int argc, char* argv[]) {
    CLI::App app{"Start-up of KQ3 to a shown, idle window against a bare Qt window"};
    int runs = 60;
    int warmUp = 3;
    std::string language;
    std::string toolPath = KQ3_PATH;
    std::string platform = "offscreen";
    app.add_option("--runs", runs, "runs of each program")->check(CLI::PositiveNumber);
    app.add_option("--warm-up", warmUp, "runs of each program before measuring")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--language", language, "language file for the tool (KQ3.LNG)")
        ->check(CLI::ExistingFile);
    app.add_option("--tool", toolPath, "the KQ3 executable to measure, e.g. an earlier build")
        ->check(CLI::ExistingFile);
    app.add_option("--platform", platform,
                   "Qt platform plugin: offscreen, or xcb to draw on the $DISPLAY");
    CLI11_PARSE(app, argc, argv);

    // The tool reads its files beside its executable: run a copy in a fresh folder.
    std::string folderTemplate = (fs::temp_directory_path() / "kq3-startup-XXXXXX").string();
    if (mkdtemp(folderTemplate.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = folderTemplate;
    const fs::path tool = folder / "KQ3";
    copyInto(toolPath, tool);
    copyInto(KQ3_SHIPPED_SETTINGS, folder / "KQ3.ini");
    // The trend's drawing module ships beside the tool (loaded only when a
    // trend is shown); an earlier build may have none.
    const fs::path trendPlot = fs::path(toolPath).parent_path() / TREND_PLOT_FILE;
    if (fs::exists(trendPlot)) {
        copyInto(trendPlot, folder / TREND_PLOT_FILE);
    }
    if (!language.empty()) {
        copyInto(language, folder / "KQ3.LNG");
    }
    const std::string bare = BARE_WINDOW_PATH;
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    setenv("KQ3_QUIT_WHEN_IDLE", "1", 1);

    for (int i = 0; i < warmUp; ++i) {
        timedRun(tool.string());
        timedRun(bare);
    }
    std::vector<Run> toolRuns;
    std::vector<Run> bareRuns;
    for (int i = 0; i < runs; ++i) {
        // Alternating which goes first spreads the machine's drift over both.
        if (i % 2 == 0) {
            toolRuns.push_back(timedRun(tool.string()));
            bareRuns.push_back(timedRun(bare));
        } else {
            bareRuns.push_back(timedRun(bare));
            toolRuns.push_back(timedRun(tool.string()));
        }
    }
    fs::remove_all(folder);

    std::printf("start-up to a shown, idle window, %s, %d runs each, medians%s\n", platform.c_str(),
                runs, language.empty() ? "" : ", with the language file");
    const Medians toolMedians = print("KQ3", toolRuns);
    const Medians bareMedians = print("bare window", bareRuns);
    std::printf("ratio        cpu %.2f  wall %.2f  (KQ3 / bare window)\n",
                toolMedians.cpuMs / bareMedians.cpuMs, toolMedians.wallMs / bareMedians.wallMs);
    return 0;
}
