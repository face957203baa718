/*
 * Carries out each kq3-cli command against the box through the wegrix library and reports it
 * through Output as a JSON object with a text line, or as a failure with an exit status. A command
 * method first checks its arguments, then builds a Run, which reads the device password, registers
 * the report callbacks and opens the port, and closes the port again when the Run goes out of
 * scope. Commands that need factory mode wrap their call in a FactorySession that lives until the
 * command returns. Requests whose answers are read back call forgetProvokedReports first and then
 * read lastInfo, lastWeight and the like. Streaming commands call startCollecting and __Frequency,
 * then poll nextStreamedWeight in 100 ms waits, and silenceCause explains a stream that goes
 * quiet.
 */
#include "cli/Commands.h"

#include "cli/BoxWords.h"
#include "cli/CityNames.h"
#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/ReportSink.h"
#include "cli/VerificationOutput.h"
#include "cli/VerificationPdf.h"
#include "protocol/city_gravity.h"
#include "protocol/expected.h"
#include "protocol/weighing_units.h"
#include "rules/CapacityTable.h"
#include "rules/DeviceSettings.h"
#include "rules/FactorySession.h"
#include "rules/GravityCorrection.h"
#include "rules/GravityModel.h"
#include "rules/NumberParsing.h"
#include "rules/ProgramFiles.h"
#include "rules/VerificationRunner.h"
#include "text/Gbk.h"
#include "text/TextTables.h"
#include "wegrix/include/wegrix.h"

#include <QJsonArray>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>
#include <unistd.h>

namespace kq3::cli {

namespace {

namespace fs = std::filesystem;

// QString::fromStdString reads the bytes as UTF-8.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Formats a time as UTC ISO 8601 with milliseconds. It works from whole milliseconds, so the
// fraction is truncated: 1500 ms after the epoch gives "1970-01-01T00:00:01.500Z".
std::string isoTime(std::chrono::system_clock::time_point time) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    // gmtime_r fills UTC fields in which tm_year counts from 1900 and tm_mon from 0, which is why
    // the format adds 1900 and 1.
    gmtime_r(&seconds, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms % 1000));
    return text;
}

// The number of decimals is clamped to 0..9: fixed(1.23456, 2) gives "1.23", a request for -1
// decimals gives 0 places and a request for 12 gives 9.
std::string fixed(double value, std::int32_t decimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(std::clamp(decimals, 0, 9)) << value;
    return text.str();
}

// With --factory the session enters factory mode and unlocks; without, the
// technician holds them and it only pauses the stream.
std::function<bool()> entersFactory(bool factory) {
    // The flag is captured by value, so the session gets the same answer each time it asks.
    return [factory] { return factory; };
}

// One command's run: the password, the link, and how it ends.
class Run {
public:
    // Only references to the options and the output are kept, so both must outlive the Run.
    // Nothing is opened until start is called.
    Run(const CommonOptions& common, const Output& out, std::string command)
        : common_(common), out_(out), command_(std::move(command)) {}
    // The port is closed only when start got past __Open. This way every return a command makes
    // after opening still closes the link, and a failed open is not followed by a close.
    ~Run() {
        if (opened_) {
            __Close();
        }
    }
    // Copies are not allowed, since two Runs with opened_ set would both close the same port.
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Reads the password and opens the port; an exit status on failure.
    std::optional<int> start(bool needsPassword = true) {
        // Only protocol passes false, so it needs no password file.
        if (needsPassword) {
            if (auto failed = readPassword()) {
                return failed;
            }
        }
        // The report callbacks are registered before the port opens, so they are in place for the
        // first reply.
        registerReportCallbacks();
        // When the open fails, opened_ stays false, and failedCall picks up the library's result
        // code and reason text.
        if (!__Open(common_.port.c_str(), common_.baud)) {
            return failedCall("open " + common_.port);
        }
        opened_ = true;
        return std::nullopt;
    }

    // Points into password_, so the pointer is good only while this Run lives. Every library call
    // that takes a password gets it from here.
    const char* pw() const { return password_.c_str(); }
    const std::string& password() const { return password_; }
    const Output& out() const { return out_; }
    const std::string& command() const { return command_; }

    // The last library call failed: say which step and why, in the library's
    // words too where it has them (why a port would not open).
    int failedCall(const std::string& step) const {
        // Takes both the result code and the reason text from the library's last call, so it must
        // run before any other library call replaces them.
        return failedWith(step, __WegrixLastResult(), {}, __WegrixLastReason());
    }
    // A reason of our own replaces the code's general meaning.
    int failedWith(const std::string& step, std::int32_t resultCode, const std::string& reason = {},
                   const std::string& words = {}) const {
        // Builds the message from its parts. With no reason of our own, the general meaning of the
        // code is used: "zero failed: " followed by describeResult(code). With a reason,
        // failedWith("unit kg", 3, "x") gives "unit kg failed: x (result code 3)". Any library
        // words are added after ": ".
        const ExitStatus status = exitStatusOf(resultCode);
        out_.failure(command_,
                     step + " failed: " +
                         (reason.empty()
                              ? describeResult(resultCode)
                              : reason + " (result code " + std::to_string(resultCode) + ")") +
                         (words.empty() ? "" : ": " + words),
                     code(status), resultCode);
        return code(status);
    }
    // For failures that did not come from a library call, so no result code goes out.
    int fail(ExitStatus status, const std::string& message) const {
        out_.failure(command_, message, code(status), std::nullopt);
        return code(status);
    }
    // The box's status report with the version report that comes with it,
    // or the exit status of the failure.
    struct StatusReports {
        BoxInfo info;
        VersionInfo version;
    };
    // Sends one status request. Both the info report and the version report must be there
    // afterwards; if either is missing the command ends as Refused. The Expected holds either the
    // two reports or the exit code the failure was already reported with.
    wire::Expected<StatusReports, int> statusReports() const {
        // Comes before the request, as it does before every request in this file whose reports are
        // read back afterwards.
        forgetProvokedReports();
        if (!__GetOpBoxInfo(pw())) {
            return failedCall("status request");
        }
        const auto info = lastInfo();
        const auto version = lastVersion();
        if (!info || !version) {
            return fail(ExitStatus::Refused, "the box answered without its status report");
        }
        return StatusReports{*info, *version};
    }
    // Used when interrupted() is seen between steps. The exit status is Interrupted, with no
    // library result code.
    int interruptedExit() const {
        return fail(ExitStatus::Interrupted, "interrupted; the clean-up steps ran");
    }
    // Names the step at which the factory session stopped and the library code it was refused
    // with.
    int refusedScope(const FactorySession& scope) const {
        return failedWith(scope.failedStep(), scope.refusal());
    }

    // The object is taken by value, so callers can pass a brace list. Each success gets "command"
    // and "ok" added here.
    int succeed(QJsonObject object, const std::string& line) const {
        object.insert("command", q(command_));
        object.insert("ok", true);
        out_.result(object, line);
        return code(ExitStatus::Ok);
    }

    // Why the box refused a command that needs factory mode, an unlocked box
    // and a stable load, where the tool can find out: it asks for the box's
    // lock state (when it did not unlock the box itself) and for a weight.
    std::string refusalInState() const {
        // Consulted only after a call was refused with WG_RESULT_INVALID_COMMAND. It tests, in
        // this order, the lock, the stability of the load and factory mode, and returns the first
        // reason that applies. With --factory on an unlocked box under a stable load it returns
        // empty, and failedWith then falls back to the code's general meaning.
        forgetProvokedReports();
        // The lock is asked about only without --factory, because with --factory the session
        // unlocked the box itself. If the status request fails, this check is skipped and the
        // others still run.
        if (!common_.factory && __GetOpBoxInfo(pw())) {
            // The box counts as locked only when neither the software flag nor the hardware flag
            // equals 1.
            if (const auto info = lastInfo();
                info && info->softUnlocked != 1 && info->hardUnlocked != 1) {
                return "the box is locked; run it with --factory";
            }
        }
        // A failed weight request only skips the stability check; it does not end the diagnosis.
        if (__Weight(pw())) {
            if (const auto reading = lastWeight(); reading && !reading->stable()) {
                return "the load is not stable; wait until it settles";
            }
        }
        // Without --factory the session only paused the stream, so the box never entered factory
        // mode.
        if (!common_.factory) {
            return "the box is not in factory mode; run it with --factory";
        }
        return {};
    }

    // A command that is one boolean call; inside the factory bracket if asked.
    // `explain` names the reason of a refusal where the command knows it.
    int single(const std::string& step, const std::function<bool(const char*)>& call, bool bracket,
               FactorySession::UnlockFailure unlockFailure = FactorySession::UnlockFailure::Ignored,
               const std::function<std::string(std::int32_t)>& explain = {}) {
        // The order is start, then the optional factory session, then an interrupt check, then the
        // call. For zero and tare bracket is false, so they run without a session.
        if (auto failed = start()) {
            return *failed;
        }
        // Kept in an optional so that unbracketed commands build no session. When one is emplaced,
        // it ends as single returns, after the result or failure has been written.
        std::optional<FactorySession> scope;
        if (bracket) {
            scope.emplace(password_, entersFactory(common_.factory), unlockFailure);
            if (!scope->isOpen()) {
                return refusedScope(*scope);
            }
        }
        // Checked once the session is open and before the call, so a Ctrl+C during the session's
        // setup stops the command before the box is changed.
        if (interrupted()) {
            return interruptedExit();
        }
        if (!call(pw())) {
            // The code is read at once, before explain runs, because refusalInState sends status
            // and weight requests of its own that would replace the library's last result.
            const std::int32_t resultCode = __WegrixLastResult();
            return failedWith(step, resultCode, explain ? explain(resultCode) : std::string());
        }
        // On success the object carries only command and ok, and the text is "<step> done".
        return succeed({}, step + " done");
    }

private:
    // The password comes from --password-file if given, else from the settings file that belongs
    // to the running executable. An empty password ends the command as a usage failure that
    // carries the settings' problem text. A password that comes with a problem text is used, and
    // the problem goes to stderr as a warning.
    std::optional<int> readPassword() {
        const fs::path path = common_.passwordFile.empty() ? settingsFile(runningExecutable())
                                                           : fs::path(common_.passwordFile);
        const DeviceSettings settings = DeviceSettings::read(QString::fromStdString(path.string()));
        if (settings.password().isEmpty()) {
            return fail(ExitStatus::Usage,
                        "no device password: " + settings.problem().toStdString());
        }
        if (!settings.problem().isEmpty()) {
            std::fprintf(stderr, "kq3-cli: warning: %s\n", settings.problem().toUtf8().constData());
        }
        // The password is stored as toGbk's bytes, the form pw() hands to the library.
        password_ = toGbk(settings.password()).toStdString();
        return std::nullopt;
    }

    const CommonOptions& common_;
    const Output& out_;
    std::string command_;
    std::string password_;
    // Set only after a successful __Open, and read by the destructor.
    bool opened_ = false;
};

// Gives the JSON form of a report. The unit is given by name, stable and overloaded come from the
// reading's own tests, and the four AD counts are passed through unchanged.
QJsonObject weightObject(const WeightReading& r) {
    return {{"time", q(isoTime(r.time))},
            {"net", r.net},
            {"tare", r.tare},
            {"gross", r.gross},
            {"unit", q(weighingUnitName(r.unitIndex))},
            {"decimals", r.decimals},
            {"kind", r.kind},
            {"stable", r.stable()},
            {"overloaded", r.overflow()},
            {"status", r.status},
            {"raw_ad", r.rawAd},
            {"filtered_ad", r.filteredAd},
            {"zero_ad", r.zeroAd},
            {"weight_ad", r.weightAd}};
}

// Uses the report's own decimals: with 3 decimals a net of 1.2 shows as "net 1.200 <unit>". An
// overload is named ahead of stability, so an overloaded stable reading reads "overloaded".
std::string weightLine(const WeightReading& r) {
    const std::string unit = weighingUnitName(r.unitIndex);
    return isoTime(r.time) + " net " + fixed(r.net, r.decimals) + " " + unit + " tare " +
           fixed(r.tare, r.decimals) + " gross " + fixed(r.gross, r.decimals) + " " +
           (r.overflow() ? "overloaded"
            : r.stable() ? "stable"
                         : "unstable");
}

// The columns follow the header that weight writes: stability is written as 1 or 0, and the weight
// AD comes last.
std::string csvLine(const WeightReading& r) {
    return isoTime(r.time) + "," + fixed(r.net, r.decimals) + "," + fixed(r.tare, r.decimals) +
           "," + fixed(r.gross, r.decimals) + "," + weighingUnitName(r.unitIndex) + "," +
           (r.stable() ? "1" : "0") + "," + std::to_string(r.weightAd);
}

// WEGRIX_ALIAS_DIR is used when it is set and not empty, then $XDG_CONFIG_HOME/wegrix/ports, then
// $HOME/.config/wegrix/ports. With HOME unset the result is "/.config/wegrix/ports".
std::string aliasFolder() {
    if (const char* dir = std::getenv("WEGRIX_ALIAS_DIR"); dir && *dir) {
        return dir;
    }
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
        return std::string(config) + "/wegrix/ports";
    }
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/wegrix/ports";
}

// Reads an alias file's target. A missing or unreadable file gives an empty string, because
// getline on a stream that failed to open leaves the line empty.
std::string firstLineOf(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// How long a watch waits for the next weight report: 3 s, or five report
// periods where that is longer.
std::chrono::milliseconds watchSilenceLimit(std::int32_t rate) {
    // Five periods of 1000/rate ms come to 5000/rate, in integer division. Rate 10 gives 500, so
    // the 3000 ms floor applies; rate 1 gives 5000 ms. A rate of 0 or below is treated as 1, which
    // also gives 5000 ms.
    return std::chrono::milliseconds(std::max(3000, 5000 / std::max(rate, 1)));
}

// Why the stream fell silent, with the exit status that names the cause.
struct Silence {
    // Refused unless the cause is shown to be the link or a failed request.
    ExitStatus status = ExitStatus::Refused;
    std::string message;
    std::optional<std::int32_t> resultCode; // of a failed weight request
};

// The stream fell silent: find out why, so the exit status and the message
// name the cause (the link, the box, or its protocol).
Silence silenceCause(const Run& run, std::chrono::milliseconds silence) {
    // Tests in this order: a lost link, text weight lines, a fresh weight request, and the link
    // once more. The link is checked again after the request because that exchange may be the one
    // that lost it. A message reads, for example, "no weight report for 3000 ms: the link went
    // away".
    const std::string quiet = "no weight report for " + std::to_string(silence.count()) + " ms";
    if (__WegrixLinkState() == WG_LINK_LOST) {
        return {ExitStatus::Link, quiet + ": the link went away", std::nullopt};
    }
    // Any text weight line seen means the box is talking, only in the other report format.
    if (textWeightLinesSeen() > 0) {
        return {ExitStatus::Refused,
                quiet + ": the box sends text weight lines (the active protocol), and "
                        "kq3-cli watches weight reports; 'kq3-cli protocol digital' "
                        "makes the box send them",
                std::nullopt};
    }
    forgetProvokedReports();
    if (!__Weight(run.pw())) {
        // The code and reason are taken right after the failure. The reason is added only when it
        // is non-null and not empty.
        const std::int32_t resultCode = __WegrixLastResult();
        const char* words = __WegrixLastReason();
        return {exitStatusOf(resultCode),
                quiet + ", and a weight request failed: " + describeResult(resultCode) +
                    (words && *words ? std::string(": ") + words : std::string()),
                resultCode};
    }
    if (__WegrixLinkState() == WG_LINK_LOST) {
        return {ExitStatus::Link, quiet + ": the link went away", std::nullopt};
    }
    return {ExitStatus::Refused,
            quiet + ": the box answers a weight request but streams nothing, as in the "
                    "passive protocol (weights only when asked); 'kq3-cli protocol "
                    "digital' makes it stream",
            std::nullopt};
}

// Used by weight's watch. verify does not call it; it passes the Silence to its runner as the
// reason the run ended.
int silentStream(const Run& run, std::chrono::milliseconds silence) {
    const Silence cause = silenceCause(run, silence);
    run.out().failure(run.command(), cause.message, code(cause.status), cause.resultCode);
    return code(cause.status);
}

} // namespace

// Needs no Run. Argument errors are reported before anything is opened, with no library result
// code.
int Commands::usageError(const std::string& command, const std::string& message) {
    out_.failure(command, message, code(ExitStatus::Usage), std::nullopt);
    return code(ExitStatus::Usage);
}

// Lists COM1 to COM9 first, then the USB adapters the library reports. For each COMn, an alias
// file of that name in the alias folder is shown before /dev/ttyS(n-1), so COM1 falls back to
// /dev/ttyS0. The exit status is Ok even when nothing is found.
int Commands::ports() {
    bool any = false;
    const auto show = [&](const std::string& port, const std::string& target,
                          const std::string& kind) {
        any = true;
        out_.result({{"command", "ports"},
                     {"ok", true},
                     {"port", q(port)},
                     {"target", q(target)},
                     {"kind", q(kind)}},
                    port + " " + target + " (" + kind + ")");
    };
    // A USB adapter: its tty and its stable name, either of which opens it.
    const auto showAdapter = [&](const std::string& device, const std::string& stableName) {
        any = true;
        QJsonObject object{{"command", "ports"},
                           {"ok", true},
                           {"port", q(device)},
                           {"target", q(device)},
                           {"kind", "usb"}};
        if (!stableName.empty()) {
            object.insert("stable_name", q(stableName));
        }
        out_.result(object, device + (stableName.empty() ? "" : " " + stableName) + " (usb)");
    };
    const fs::path folder = aliasFolder();
    for (int n = 1; n <= 9; ++n) {
        const std::string name = "COM" + std::to_string(n);
        std::error_code error;
        // The error_code overloads keep an unreadable folder or device from throwing. A failed
        // test just counts as absent.
        if (fs::is_regular_file(folder / name, error)) {
            show(name, firstLineOf(folder / name), "alias");
        } else if (fs::exists("/dev/ttyS" + std::to_string(n - 1), error)) {
            show(name, "/dev/ttyS" + std::to_string(n - 1), "serial");
        }
    }
    char* list = nullptr;
    // A null list is read as empty, so no adapters are shown.
    __EnumUsbDeviceStr(&list);
    std::istringstream devices(list ? list : "");
    for (std::string line; std::getline(devices, line);) {
        std::istringstream names(line);
        std::string device;
        std::string stableName;
        // Each line is "device [stable name]". A blank line gives no device and is skipped, a line
        // of one word has no stable name, and any words after the second are ignored.
        if (names >> device) {
            names >> stableName;
            showAdapter(device, stableName);
        }
    }
    // In JSON mode an empty listing prints nothing at all.
    if (!any && !out_.json()) {
        std::puts("no ports found");
    }
    return code(ExitStatus::Ok);
}

// Combines the status and version reports with the hardware id. A scale type missing from the
// capacity table gives capacity_g 0 in JSON and "[scale type N]" in the text. Gravity is sent in
// millionths, so 9794000 prints as 9.794000 m/s2.
int Commands::info() {
    Run run(common_, out_, "info");
    if (auto failed = run.start()) {
        return *failed;
    }
    const auto reports = run.statusReports();
    if (!reports) {
        return reports.error();
    }
    const BoxInfo& info = reports->info;
    const VersionInfo& version = reports->version;
    const char* hardwareId = nullptr;
    // Both steps must succeed: __IdentifyHard has to return WG_RESULT_OK, and the library has to
    // hand over the id string.
    if (__IdentifyHard() != WG_RESULT_OK || !__WegrixLastHardwareId(&hardwareId)) {
        return run.failedCall("hardware identification");
    }
    // The box sends the id as GBK bytes, and fromGbk decodes them.
    const std::string hardware = fromGbk(hardwareId).toStdString();
    const std::optional<std::int32_t> grams = wire::capacityGrams(info.scaleType);
    const bool knownType = grams.has_value();
    const std::int32_t capacity = grams.value_or(0);
    const std::string capacityText = knownType
                                         ? capacityLabel(capacity).toStdString()
                                         : "[scale type " + std::to_string(info.scaleType) + "]";
    // "YYYY-MM-DD" and its terminator take 11 of the 16 bytes; snprintf cuts off anything wider.
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", version.year, version.month, version.day);
    // Open when either unlock flag equals 1; "locked" in JSON is the opposite.
    const bool unlocked = info.softUnlocked == 1 || info.hardUnlocked == 1;
    const double gravity = info.gravityMicro / 1e6;
    QJsonObject object{{"hardware_id", q(hardware)},
                       {"version", q(version.version)},
                       {"date", date},
                       {"main_unit", q(mainUnitName(info.mainUnit))},
                       {"scale_type", info.scaleType},
                       {"capacity_g", capacity},
                       {"precision", info.precision},
                       {"precision_class", q(precisionClassName(info.precision))},
                       {"gravity", gravity},
                       {"gravity_micro", info.gravityMicro},
                       {"soft_unlocked", info.softUnlocked == 1},
                       {"hard_unlocked", info.hardUnlocked == 1},
                       {"locked", !unlocked}};
    std::ostringstream line;
    line << "hardware " << hardware << "\n"
         << "version " << version.version << " of " << date << "\n"
         << "main unit " << mainUnitName(info.mainUnit) << "\n"
         << "scale type " << info.scaleType << ", capacity " << capacityText << "\n"
         << "precision class " << info.precision << " (" << precisionClassName(info.precision)
         << ")\n"
         << "gravity " << fixed(gravity, 6) << " m/s2\n"
         << "lock " << (unlocked ? "open" : "locked") << " (software "
         << (info.softUnlocked == 1 ? "unlocked" : "locked") << ", hardware jumper "
         << (info.hardUnlocked == 1 ? "on" : "off") << ")";
    return run.succeed(object, line.str());
}

// Has three modes. Without watch or count it takes one requested reading. With count it streams
// until that many readings have arrived. With watch and no count it streams until it is
// interrupted or the stream falls silent.
int Commands::weight(const WeightOptions& options) {
    Run run(common_, out_, "weight");
    std::ofstream csv;
    if (!options.csvFile.empty()) {
        // The CSV file is opened, and truncated, before the port, so a path that cannot be written
        // fails without touching the box.
        csv.open(options.csvFile, std::ios::out | std::ios::trunc);
        if (!csv) {
            return run.fail(ExitStatus::LocalFile,
                            "cannot write " + options.csvFile + ": " + std::strerror(errno));
        }
        csv << "time,net,tare,gross,unit,stable,weight_ad\n";
    }
    // Each reading is sent to Output and, when a CSV file is open, written to it and flushed, so
    // the file holds every reading even if the run ends by Ctrl+C.
    const auto showReading = [&](const WeightReading& reading) {
        run.succeed(weightObject(reading), weightLine(reading));
        if (csv.is_open()) {
            csv << csvLine(reading) << '\n' << std::flush;
        }
    };
    if (auto failed = run.start()) {
        return *failed;
    }
    // The single-reading path makes one request and reads back the report it provoked.
    if (!options.watch && !options.count) {
        forgetProvokedReports();
        if (!__Weight(run.pw())) {
            return run.failedCall("weight request");
        }
        const auto reading = lastWeight();
        if (!reading) {
            return run.fail(ExitStatus::Refused, "the box answered without a weight report");
        }
        showReading(*reading);
        return code(ExitStatus::Ok);
    }
    // Collecting starts before the box is told to stream.
    startCollecting();
    if (!__Frequency(options.rate, run.pw())) {
        return run.failedCall("report rate " + std::to_string(options.rate));
    }
    const auto silence = watchSilenceLimit(options.rate);
    // An absent count loops without end. A count of 0 sets the report rate and then ends Ok with
    // no reading.
    for (std::int64_t taken = 0; !options.count || taken < *options.count; ++taken) {
        std::optional<WeightReading> reading;
        const auto started = std::chrono::steady_clock::now();
        // Short waits, so Ctrl+C and a lost link are seen at once.
        while (!reading && !interrupted() && std::chrono::steady_clock::now() - started < silence) {
            reading = nextStreamedWeight(std::chrono::milliseconds(100));
            if (!reading && __WegrixLinkState() == WG_LINK_LOST) {
                break;
            }
        }
        if (interrupted()) {
            return run.interruptedExit();
        }
        // No reading and no interrupt means either silence or a lost link, and silenceCause tells
        // which.
        if (!reading) {
            return silentStream(run, silence);
        }
        showReading(*reading);
    }
    return code(ExitStatus::Ok);
}

int Commands::zero() {
    Run run(common_, out_, "zero");
    // The library function is passed directly as the call, without a factory session.
    return run.single("zero", __Zero, false);
}

int Commands::tare() {
    Run run(common_, out_, "tare");
    return run.single("tare", __Tare, false);
}

// The divisions go to the box unchanged. Only WG_RESULT_INVALID_DATA gets a reason of our own;
// other codes keep their general meaning.
int Commands::presetTare(std::int32_t divisions) {
    Run run(common_, out_, "preset-tare");
    return run.single(
        "preset tare " + std::to_string(divisions),
        [divisions](const char* pw) { return __Taref(divisions, pw); }, false,
        FactorySession::UnlockFailure::Ignored,
        [divisions](std::int32_t resultCode) {
            return resultCode == WG_RESULT_INVALID_DATA
                       ? std::to_string(divisions) +
                             " divisions is no tare the box takes (0 up to its first range)"
                       : std::string();
        });
}

// The name is checked before a Run exists, so an unknown unit opens nothing.
int Commands::unit(const std::string& name) {
    const auto row = mainUnitRow(name);
    if (!row) {
        return usageError("unit", "unknown unit '" + name +
                                      "' (kg, g, hk-catty, hk-tael, tw-catty, tw-tael, lb, oz)");
    }
    Run run(common_, out_, "unit");
    return run.single(
        "unit " + name, [row](const char* pw) { return __SetUnitValue(*row, pw); }, false);
}

// The protocol name is checked before the port opens. No password is read, so this command works
// without a settings file.
int Commands::protocol(const std::string& name, bool powerOn) {
    const auto number = protocolNumber(name);
    if (!number) {
        return usageError("protocol", "unknown protocol '" + name + "' (digital, active, passive)");
    }
    Run run(common_, out_, "protocol");
    if (auto failed = run.start(false)) {
        return *failed;
    }
    // A zero return counts as failure, and the library's last result explains it.
    if (__ChangeProtocol(*number) == 0) {
        return run.failedCall("protocol " + name);
    }
    if (powerOn) {
        // This call returns its own result code, which is compared with WG_RESULT_OK and passed to
        // failedWith directly rather than read back from the library.
        const std::int32_t saved = __SwitchProtocol(1);
        if (saved != WG_RESULT_OK) {
            return run.failedWith("saving the power-on protocol", saved);
        }
    }
    return run.succeed({{"protocol", q(name)}, {"power_on", powerOn}},
                       "protocol " + name + (powerOn ? ", also at power-on" : ""));
}

// Maps each learning name to its library call, and runs it inside the factory bracket.
int Commands::learn(const std::string& what) {
    const std::map<std::string, bool (*)(const char*)> studies{{"zero", __ZeroStudy},
                                                               {"full", __FullWeightStudy},
                                                               {"two-fifths", __study25weight},
                                                               {"linearity", __LinearityStudy}};
    const auto study = studies.find(what);
    if (study == studies.end()) {
        return usageError("learn",
                          "unknown learning '" + what + "' (zero, full, two-fifths, linearity)");
    }
    Run run(common_, out_, "learn");
    // Captures run and what by reference; both outlive single. A refusal of the command is
    // diagnosed from the box's state. For bad data, zero and linearity have their own messages,
    // while full and two-fifths share the span message.
    const auto explain = [&](std::int32_t resultCode) -> std::string {
        if (resultCode == WG_RESULT_INVALID_COMMAND) {
            return run.refusalInState();
        }
        if (resultCode != WG_RESULT_INVALID_DATA) {
            return {};
        }
        if (what == "zero") {
            return "the converter is at the end of its range; check the load cell and its cable";
        }
        if (what == "linearity") {
            return "the load is not about half the capacity (30 to 70 %)";
        }
        return "the load on the scale gives no usable span; is the right weight on it?";
    };
    return run.single("learning " + what, study->second, true,
                      FactorySession::UnlockFailure::Ignored, explain);
}

// Parses the value as an integer and checks its range before any Run is built, so a bad value
// never opens the port. Capacity takes grams, precision takes a row from 0 to kLastPrecisionRow,
// wind takes 0 to 3, and country takes 0 to 255. Each setting is sent inside the factory bracket.
int Commands::set(const std::string& what, const std::string& value) {
    std::int32_t number = 0;
    try {
        number = parseInteger(QString::fromStdString(value));
    } catch (const ConversionError& error) {
        return usageError("set", error.message().toStdString());
    }
    std::function<bool(const char*)> call;
    if (what == "capacity") {
        // Given in grams, as the capacity list shows them.
        const std::optional<std::int32_t> row = wire::capacityRow(number);
        if (!row) {
            std::string grams;
            for (const std::int32_t capacity : wire::kCapacityGrams) {
                grams += (grams.empty() ? "" : ", ") + std::to_string(capacity);
            }
            return usageError("set", "no capacity of " + value + " g (" + grams + ")");
        }
        const std::int32_t index = *row;
        call = [index](const char* pw) { return __FullWeightf(index, pw); };
    } else if (what == "precision") {
        if (number < 0 || number > kLastPrecisionRow) {
            return usageError("set", "no precision row " + value + " (rows 0 to " +
                                         std::to_string(kLastPrecisionRow) + ")");
        }
        call = [number](const char* pw) { return __PrecisionValue(number, pw); };
    } else if (what == "wind") {
        if (number < 0 || number > 3) {
            return usageError("set", "no wind level " + value + " (0 to 3)");
        }
        call = [number](const char* pw) { return __SetWindLevel(number, pw); };
    } else if (what == "country") {
        if (number < 0 || number > 255) {
            return usageError("set", "no country code " + value + " (0 to 255)");
        }
        call = [number](const char* pw) { return __SetOpBoxCountryCode(number, pw); };
    } else {
        return usageError("set",
                          "unknown setting '" + what + "' (capacity, precision, wind, country)");
    }
    Run run(common_, out_, "set");
    return run.single(what + " " + value, call, true);
}

// The Run is built before the action is checked, but an unknown action returns before start, so
// the destructor has nothing to close. Clear, on and off run inside the factory bracket; read does
// not.
int Commands::temperature(const std::string& what) {
    Run run(common_, out_, "temperature");
    if (what == "clear") {
        return run.single("clearing the temperature points", __ClearTemperatureValue, true);
    }
    if (what == "on" || what == "off") {
        const std::int32_t value = what == "on" ? 1 : 0;
        return run.single(
            "temperature compensation " + what,
            [value](const char* pw) { return __TemperatureExpiation(value, pw); }, true);
    }
    if (what != "read") {
        return usageError("temperature", "unknown action '" + what + "' (read, clear, on, off)");
    }
    if (auto failed = run.start()) {
        return *failed;
    }
    forgetProvokedReports();
    if (!__Temperatureex(run.pw())) {
        return run.failedCall("temperature table request");
    }
    const auto table = lastTemperature();
    if (!table) {
        return run.fail(ExitStatus::Refused, "the box answered without its temperature table");
    }
    QJsonArray points;
    std::ostringstream line;
    line << "compensation " << (table->compensating ? "on" : "off") << ", level " << table->level
         << ", " << table->pointCount << " points";
    // Bounded by both the reported count and WG_TEMPERATURE_POINTS, so a count larger than the
    // table reads no further than its end.
    for (std::int32_t i = 0; i < table->pointCount && i < WG_TEMPERATURE_POINTS; ++i) {
        const auto& point = table->points.points[static_cast<std::size_t>(i)];
        points.append(QJsonObject{
            {"temperature", point.temperature}, {"zero_ad", point.zeroAd}, {"span", point.span}});
        line << "\n"
             << point.temperature << " C zero " << point.zeroAd << " span " << fixed(point.span, 1);
    }
    return run.succeed(
        {{"compensating", table->compensating != 0}, {"level", table->level}, {"points", points}},
        line.str());
}

// Reads two records, the certification seal and the actual seal. Each needs both the fetch and the
// record hand-over, and the first failure ends the command before anything is printed.
int Commands::seals() {
    Run run(common_, out_, "seals");
    if (auto failed = run.start()) {
        return *failed;
    }
    QJsonObject object;
    std::string lines;
    const struct {
        bool (*fetch)(const char*);
        const char* name;
    } seals[] = {{__Getleadinfo, "certification"}, {__GetleadinfoEx, "actual"}};
    for (const auto& seal : seals) {
        WgSealRecord record{};
        if (!seal.fetch(run.pw()) || !__WegrixLastSealRecord(&record)) {
            return run.failedCall(std::string(seal.name) + " seal request");
        }
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", record.year, record.month, record.day);
        // The date buffer is reused for both seals, filled from each record in turn.
        object.insert(seal.name, QJsonObject{{"changes", record.changeCount}, {"date", date}});
        lines += std::string(lines.empty() ? "" : "\n") + seal.name +
                 " seal: " + std::to_string(record.changeCount) + " changes, last " + date;
    }
    return run.succeed(object, lines);
}

// Unlike the other bracketed commands, this one ends when unlocking fails
// (UnlockFailure::EndsCommand). Bad data is explained as a zero that has moved too far.
int Commands::repair() {
    Run run(common_, out_, "repair");
    const auto explain = [&](std::int32_t resultCode) -> std::string {
        if (resultCode == WG_RESULT_INVALID_COMMAND) {
            return run.refusalInState();
        }
        if (resultCode == WG_RESULT_INVALID_DATA) {
            return "the zero has moved further than a repair can take back (or the converter is "
                   "at the end of its range): the load cell may be damaged";
        }
        return {};
    };
    return run.single("anti-drop repair", __Rehab, true, FactorySession::UnlockFailure::EndsCommand,
                      explain);
}

int Commands::clearParameters() {
    Run run(common_, out_, "clear-parameters");
    return run.single("clearing the parameters", __Clearparameter, true);
}

namespace {

// Gravity takes precedence over latitude and altitude, which take precedence over a city. If both
// gravity and a city are given, the city is ignored. With none of them given, the entry is by city
// with an empty name.
SiteEntry siteEntry(const SiteOption& option) {
    SiteEntry entry;
    if (!option.gravity.empty()) {
        entry.byGravity = true;
        entry.gravityText = QString::fromStdString(option.gravity);
    } else if (!option.latitude.empty() || !option.altitude.empty()) {
        entry.byLatitudeAltitude = true;
        entry.latitudeText = QString::fromStdString(option.latitude);
        entry.altitudeText = QString::fromStdString(option.altitude);
    } else {
        entry.byCity = true;
        entry.cityName = QString::fromStdString(option.city);
    }
    return entry;
}

} // namespace

int Commands::calibrate(const CalibrateOptions& given) {
    // Built on the first call and kept for the rest of the process.
    static const TextTables tables;
    const auto& cities = tables.cities();
    // English names stand for the rows they name; the window's rules then
    // read the default names.
    CalibrateOptions options = given;
    // Rewrites the copy in place through pointers, so a city given by its English name reaches
    // readSites as its default name; given is left as it was.
    for (SiteOption* site : {&options.calibration, &options.usage}) {
        if (site->city.empty()) {
            continue;
        }
        const auto name = defaultCityName(site->city);
        if (!name) {
            return usageError("calibrate", "unknown city '" + site->city +
                                               "' ('kq3-cli cities' lists the names)");
        }
        site->city = name->toStdString();
    }
    CalibrationSites sites;
    try {
        // Sites are parsed before the port opens, so bad site text ends the command as a usage
        // error without touching the box.
        sites = readSites(siteEntry(options.calibration), siteEntry(options.usage), cities);
    } catch (const ConversionError& error) {
        return usageError("calibrate", error.message().toStdString());
    }
    // Mode 0 when both sites are the same city, 1 otherwise.
    const std::uint8_t mode = options.sameCity ? 0 : 1;
    Run run(common_, out_, "calibrate");
    // Captures sites by reference, so it sends the values readSites produced.
    const auto adjust = [&](const char* pw) {
        return __Adjust(mode, sites.calibration.cityCode, sites.calibration.gravityValue,
                        sites.usage.cityCode, sites.usage.gravityValue, pw);
    };
    if (auto failed = run.start()) {
        return *failed;
    }
    // The session opens after start and ends when calibrate returns.
    const FactorySession scope(run.password(), entersFactory(common_.factory),
                               FactorySession::UnlockFailure::Ignored);
    if (!scope.isOpen()) {
        return run.refusedScope(scope);
    }
    if (interrupted()) {
        return run.interruptedExit();
    }
    if (!adjust(run.pw())) {
        return run.failedCall("calibration");
    }
    // The result repeats the five values sent to the box.
    return run.succeed({{"site_mode", mode},
                        {"calibration_city", sites.calibration.cityCode},
                        {"calibration_gravity", sites.calibration.gravityValue},
                        {"usage_city", sites.usage.cityCode},
                        {"usage_gravity", sites.usage.gravityValue}},
                       "calibrated: mode " + std::to_string(mode) + ", calibration site city " +
                           std::to_string(sites.calibration.cityCode) + " gravity " +
                           std::to_string(sites.calibration.gravityValue) + ", usage site city " +
                           std::to_string(sites.usage.cityCode) + " gravity " +
                           std::to_string(sites.usage.gravityValue));
}

// Prints one line per row of the city table. A code missing from the wire tables shows latitude,
// altitude and gravity as 0. setw(3) right-aligns the code.
int Commands::cities() {
    for (const auto& city : cityNames()) {
        const auto site = wire::cityByCode(city.code);
        const std::int32_t gravity = wire::cityGravityMicro(city.code).value_or(0);
        const double latitude = site ? site->latitudeDeg : 0;
        const double altitude = site ? site->altitudeM : 0;
        std::ostringstream line;
        line << std::setw(3) << static_cast<int>(city.code) << "  " << city.english.toStdString()
             << " (" << city.name.toStdString() << ")  latitude " << fixed(latitude, 2)
             << "  altitude " << fixed(altitude, 0) << " m  gravity " << fixed(gravity / 1e6, 6)
             << " m/s2";
        out_.result({{"command", "cities"},
                     {"ok", true},
                     {"code", city.code},
                     {"name", city.name},
                     {"english", city.english},
                     {"latitude", latitude},
                     {"altitude", altitude},
                     {"gravity", gravity / 1e6},
                     {"gravity_micro", gravity}},
                    line.str());
    }
    return code(ExitStatus::Ok);
}

// The order is start, factory session, weight request, status request, correction, send, and a
// fresh weight to check the result. Each stage can refuse, and interrupts are checked before the
// status request and before sending.
int Commands::correctGravity(std::int32_t referenceGrams) {
    // 0 g and negative references are rejected before the port opens.
    if (referenceGrams <= 0) {
        return usageError("correct-gravity", "a reference weight of " +
                                                 std::to_string(referenceGrams) +
                                                 " g cannot correct anything (more than 0 g)");
    }
    Run run(common_, out_, "correct-gravity");
    if (auto failed = run.start()) {
        return *failed;
    }
    const FactorySession scope(run.password(), entersFactory(common_.factory),
                               FactorySession::UnlockFailure::Ignored);
    if (!scope.isOpen()) {
        return run.refusedScope(scope);
    }
    forgetProvokedReports();
    if (!__Weight(run.pw())) {
        return run.failedCall("weight request");
    }
    if (interrupted()) {
        return run.interruptedExit();
    }
    if (!__GetOpBoxInfo(run.pw())) {
        return run.failedCall("status request");
    }
    BoxReadings readings;
    if (const auto reading = lastWeight()) {
        // Only reports that arrived are fed in; missingReading then names the first thing that is
        // lacking.
        readings.weightReported(*reading);
    }
    const auto info = lastInfo();
    if (info) {
        readings.statusReported(info->scaleType, info->gravityMicro);
    }
    using Refusal = GravityCorrection::Refusal;
    const auto missing = missingReading(readings);
    if (missing == Refusal::NoStableWeight) {
        return run.fail(ExitStatus::Refused, "no stable weight on the scale");
    }
    if (missing == Refusal::NoGravity) {
        return run.fail(ExitStatus::Refused, "the box reported no gravity");
    }
    // A capacity of 0 means the scale type is missing from the capacity table.
    if (readings.capacityGrams() == 0) {
        return run.fail(ExitStatus::Refused, "the box reported an unknown scale type " +
                                                 std::to_string(info->scaleType));
    }
    GravityCorrection correction;
    try {
        correction = kq3::correctGravity(readings, referenceGrams);
    } catch (const ArithmeticError&) {
        return run.fail(ExitStatus::Usage, "a reference weight of 0 g cannot correct anything");
    }
    // Refused without sending anything, so the box keeps its gravity.
    if (correction.refusal == Refusal::OutsideRange) {
        return run.fail(
            ExitStatus::Refused,
            "corrected gravity " + fixed(correction.corrected / 1e6, 6) +
                " m/s2 lies outside 9.750000..9.832700; is the reference weight right?");
    }
    if (interrupted()) {
        return run.interruptedExit();
    }
    const std::int32_t value = correction.gravityValue;
    if (!sendCorrectedGravity(value, run.pw())) {
        return run.failedCall("gravity correction");
    }
    // The box now weighs with the corrected gravity: a reading further from
    // the reference than before is no success, whatever the box accepted.
    const double expected = referenceGrams * 30000.0 / readings.capacityGrams();
    const std::int32_t before = readings.lastStableWeightAd();
    forgetProvokedReports();
    // A failed request is treated like a missing report.
    const auto after = __Weight(run.pw()) ? lastWeight() : std::nullopt;
    if (!after || !after->stable() || after->overflow()) {
        return run.fail(ExitStatus::Refused,
                        "the box took gravity " + fixed(value / 1e6, 6) +
                            " m/s2, but gave no stable weight afterwards to check it by");
    }
    // Two counts of 30000 allow for the converter's noise between the readings.
    constexpr double kNoiseCounts = 2;
    // With 10000 expected and a reading of 10012 before, a reading of 10013 after (13 off, within
    // 12 + 2) passes, while 10015 (15 off) is refused.
    if (std::abs(after->weightAd - expected) > std::abs(before - expected) + kNoiseCounts) {
        return run.fail(ExitStatus::Refused,
                        "the box took gravity " + fixed(value / 1e6, 6) +
                            " m/s2, but now weighs the reference further off (weight AD " +
                            std::to_string(after->weightAd) + " instead of " +
                            std::to_string(before) + ", " + fixed(expected, 0) + " expected)");
    }
    return run.succeed({{"weight_ad", before},
                        {"weight_ad_after", after->weightAd},
                        {"box_gravity_micro", info->gravityMicro},
                        {"capacity_g", readings.capacityGrams()},
                        {"reference_g", referenceGrams},
                        {"gravity_micro", value}},
                       "gravity corrected to " + fixed(value / 1e6, 6) + " m/s2");
}

namespace {

// File-scope state because the progress callback is a plain function that receives no user data.
// download resets it before each transfer, and total stays -1 until the first callback.
struct DownloadProgress {
    const Output* out = nullptr;
    bool bar = false;
    std::int32_t state = 0;
    std::int32_t total = -1;
    std::string text;
};

// Shared by onProgress and download. It points at the Output of the download that is running.
DownloadProgress progress;

// Records the latest state, text and total on every call, and draws only for state 2. Any other
// state ends a bar's line, so the next output starts on a line of its own.
void onProgress(std::int32_t current, std::int32_t total, std::int32_t state, const char* text) {
    progress.state = state;
    progress.text = text ? text : "";
    progress.total = total;
    if (state != 2) {
        if (progress.bar) {
            std::fputc('\n', stdout);
        }
        return;
    }
    // Multiplying in 64 bits keeps 100 * current from overflowing: a current of 30,000,000 would
    // otherwise pass the int32 limit. A total of 0 or below shows 0 %.
    const int percent = total > 0 ? static_cast<int>(100LL * current / total) : 0;
    if (progress.out->json()) {
        progress.out->result({{"command", "download"},
                              {"progress", true},
                              {"current", current},
                              {"total", total},
                              {"text", q(progress.text)}},
                             "");
    } else if (progress.bar) {
        constexpr int width = 40;
        // At 37 % the bar has 37 * 40 / 100 = 14 '#' and 26 spaces; "\r" redraws it on the same
        // line.
        const int filled = percent * width / 100;
        std::printf("\r[%s%s] %3d%% %d/%d bytes", std::string(filled, '#').c_str(),
                    std::string(width - filled, ' ').c_str(), percent, current, total);
        std::fflush(stdout);
    } else {
        std::printf("%d/%d bytes %d%% %s\n", current, total, percent, progress.text.c_str());
        std::fflush(stdout);
    }
}

} // namespace

// The Run is never started: the library opens the port itself from the name and baud passed to it,
// so no password is read and the destructor closes nothing. The outcome is judged by the last
// progress state, with state 1 counting as success.
int Commands::download(const std::string& file) {
    Run run(common_, out_, "download");
    registerReportCallbacks();
    progress = DownloadProgress{};
    progress.out = &out_;
    // A bar is drawn only in text mode when stdout is a terminal. Otherwise each callback prints a
    // line of its own.
    progress.bar = !out_.json() && isatty(STDOUT_FILENO) == 1;
    __DownloadProgramme(file.c_str(), common_.port.c_str(), common_.baud, onProgress);
    const std::int32_t result = __WegrixLastResult();
    if (progress.state == 1) {
        return run.succeed({{"file", q(file)}}, "download complete; the box restarts");
    }
    // The library reads and checks the whole file before it opens anything: a
    // failure that knows no image size yet is the file's, and the box never
    // saw it.
    if (progress.total == 0 && result == WG_RESULT_INVALID_DATA) {
        return run.fail(ExitStatus::LocalFile,
                        "download failed: " + progress.text + "; nothing was sent to the box");
    }
    // Any other failure uses the library's last result, with the last progress text as the reason.
    return run.failedWith("download", result, progress.text);
}

namespace {

// The stream's rate during a verification run: the runner's hold counts
// reports at this rate.
constexpr std::int32_t kVerifyRate = 10;

// Prompts and notes go to stderr, flushed at once, while the result goes through Output.
void say(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// The city whose table gravity the box reports, when exactly one has it.
std::string cityOfGravity(std::int32_t gravityMicro) {
    // Compares against each row's table gravity in millionths. No match, or two or more matches,
    // gives an empty string; a code with no table gravity never matches.
    std::string found;
    for (const auto& city : cityNames()) {
        if (wire::cityGravityMicro(city.code) == gravityMicro) {
            if (!found.empty()) {
                return {};
            }
            found = city.english.toStdString() + " (" + city.name.toStdString() + ")";
        }
    }
    return found;
}

// What the report says about the box, read before the run so that a run the
// link ends still has it; an exit status when the box would not say.
std::optional<int> readBoxIdentity(const Run& run, const BoxInfo& info, const VersionInfo& version,
                                   const std::string& site, BoxIdentityText& box) {
    // Fills box step by step, so a failure returns with box partly filled. An unknown scale type
    // leaves the capacity as it was, and an empty site is replaced by the city whose gravity
    // matches.
    const char* hardwareId = nullptr;
    if (__IdentifyHard() != WG_RESULT_OK || !__WegrixLastHardwareId(&hardwareId)) {
        return run.failedCall("hardware identification");
    }
    box.hardwareId = fromGbk(hardwareId).toStdString();
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", version.year, version.month, version.day);
    box.version = version.version + " of " + date;
    WgSealRecord record{};
    if (!__GetleadinfoEx(run.pw()) || !__WegrixLastSealRecord(&record)) {
        return run.failedCall("seal request");
    }
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", record.year, record.month, record.day);
    box.sealRecord =
        "actual seal: " + std::to_string(record.changeCount) + " changes, last " + date;
    if (const auto grams = wire::capacityGrams(info.scaleType)) {
        box.capacity = capacityLabel(*grams).toStdString();
    }
    box.precision = precisionClassName(info.precision);
    box.gravity = fixed(info.gravityMicro / 1e6, 6);
    box.site = site.empty() ? cityOfGravity(info.gravityMicro) : site;
    return std::nullopt;
}

// A weight report's gross in grams: the shown value in the report's unit.
std::optional<double> grossGrams(const WeightReading& reading) {
    // A unit missing from the table gives nullopt, and verify then ends the run.
    const auto factor = wire::gramsPerUnit(reading.unitIndex);
    if (!factor) {
        return std::nullopt;
    }
    return reading.gross * *factor;
}

// Counts the points that did not pass, for example "2 of 10 points outside their MPE". The
// repeatability clause is added only when a repeatability result exists and failed.
std::string failureSummary(const verification::Plan& plan, const verification::Results& results) {
    int outside = 0;
    for (const auto& point : results.points) {
        outside += point.passed() ? 0 : 1;
    }
    std::string summary = "the scale failed verification: " + std::to_string(outside) + " of " +
                          std::to_string(results.points.size()) + " points outside their MPE";
    if (const auto repeatability = results.repeatability(plan);
        repeatability && !repeatability->passed()) {
        summary += ", and the repeatability spread beyond its limit";
    }
    return summary;
}

} // namespace

// Runs in phases: command-line checks, a test that the output files can be written, status
// reports, instrument and plan, unit coarseness, box identity, a stream at kVerifyRate driving the
// Runner, then the verdict, the files and the result. Errors in the first phases are usage errors
// or local-file failures, caught before the box is asked anything.
int Commands::verify(const VerifyOptions& options) {
    using namespace verification;
    // Everything the command line alone can tell is checked before the box.
    std::optional<std::vector<double>> loads;
    if (!options.points.empty()) {
        auto parsed = parseLoads(options.points);
        if (!parsed) {
            return usageError("verify", "--points: " + parsed.error());
        }
        loads = std::move(*parsed);
    }
    std::optional<AccuracyClass> accuracy;
    if (!options.accuracyClass.empty()) {
        const auto named = accuracyClassNamed(options.accuracyClass);
        if (!named) {
            return usageError("verify", "--class: " + named.error());
        }
        accuracy = *named;
    }
    // Written as !(x > 0) so that NaN is rejected as well as 0 and negative values.
    if (options.divisionGrams && !(*options.divisionGrams > 0)) {
        return usageError("verify", "--e " + gramsText(*options.divisionGrams) +
                                        " g: a verification interval is more than 0 g");
    }
    if (!options.reportFile.empty() && !pdfReportAvailable()) {
        return usageError("verify", "--report: this kq3-cli was built without the PDF report; "
                                    "--csv writes the points");
    }
    Run run(common_, out_, "verify");
    // The files are made before the run: a run whose results cannot be kept
    // would waste the technician's time.
    std::ofstream csv;
    if (!options.csvFile.empty()) {
        // Opened now and truncated; the points are written only after the run.
        csv.open(options.csvFile, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!csv) {
            return run.fail(ExitStatus::LocalFile,
                            "cannot write " + options.csvFile + ": " + std::strerror(errno));
        }
    }
    if (!options.reportFile.empty()) {
        // Creates or truncates the report file to show it can be written. The probe closes at the
        // end of this block, and writeVerificationPdf writes the file later.
        std::ofstream probe(options.reportFile, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!probe) {
            return run.fail(ExitStatus::LocalFile,
                            "cannot write " + options.reportFile + ": " + std::strerror(errno));
        }
    }
    if (auto failed = run.start()) {
        return *failed;
    }
    const auto reports = run.statusReports();
    if (!reports) {
        return reports.error();
    }
    const BoxInfo& info = reports->info;
    const VersionInfo& version = reports->version;
    const auto capacity = wire::capacityGrams(info.scaleType);
    if (!capacity) {
        return run.fail(ExitStatus::Refused,
                        "the box reported an unknown scale type " + std::to_string(info.scaleType));
    }
    // A class and e of the command line make a single-range instrument of the
    // box's capacity: Max belongs to the scale, whichever loads are tested.
    const auto instrument = accuracy ? singleRange(*accuracy, *capacity, *options.divisionGrams)
                                     : boxInstrument(info.scaleType, info.precision);
    if (!instrument) {
        // Blamed on the command line when the class and e came from it, and on the box otherwise.
        return accuracy ? usageError("verify", instrument.error())
                        : run.fail(ExitStatus::Refused,
                                   "the box's capacity and precision give no instrument: " +
                                       instrument.error());
    }
    // Starts from the instrument's default plan; only the options that were given replace its
    // fields.
    Plan plan = defaultPlan(*instrument);
    if (loads) {
        plan.loadsGrams = *loads;
    }
    plan.upAndDown = !options.upOnly;
    if (options.repeatLoadGrams) {
        plan.repeatLoadGrams = *options.repeatLoadGrams;
    }
    if (options.repeatCount) {
        plan.repeatCount = *options.repeatCount;
    }
    if (const auto valid = validatePlan(plan); !valid) {
        return usageError("verify", valid.error() + " (" + instrumentText(plan.instrument) + ")");
    }
    // The box reports in its main unit; one whose interval is coarser than e
    // rounds every reading by more than the half e a point is judged to.
    if (const auto unitRow = wire::weighingUnitOfMainUnit(info.mainUnit)) {
        if (const auto coarse = coarserThanE(plan.instrument, *unitRow)) {
            return usageError("verify",
                              "the box weighs in " + mainUnitName(info.mainUnit) +
                                  ", whose interval of " + gramsText(coarse->intervalGrams, 2) +
                                  " g is coarser than e = " + gramsText(coarse->divisionGrams) +
                                  " g, so its readings cannot be judged; set its main "
                                  "unit to kg or g for the run (kq3-cli unit kg)");
        }
    }
    // Read before streaming starts, so a run the link ends still reports the box.
    BoxIdentityText identity;
    if (auto failed = readBoxIdentity(run, info, version, options.site, identity)) {
        return *failed;
    }
    // Recorded before the stream starts, for the PDF report.
    const auto startedAt = std::chrono::system_clock::now();
    startCollecting();
    if (!__Frequency(kVerifyRate, run.pw())) {
        return run.failedCall("report rate " + std::to_string(kVerifyRate));
    }
    say(boxText(identity));
    say(instrumentText(plan.instrument));
    say(planText(plan));

    Runner runner(plan);
    runner.start();
    // Prompts for the runner's current step; it is called again after each Prompt and each
    // WrongWeight.
    const auto ask = [&] { say(promptText(*runner.currentStep())); };
    ask();
    bool overloadSaid = false;
    // Why a run ended before its last step: the exit status and the message.
    std::optional<ExitStatus> endStatus;
    std::optional<std::int32_t> endResultCode;
    // The reason passed to runner.end becomes results.endReason, which is used later as the error.
    // The loop relies on running() turning false after end, as the unknown-unit case shows by
    // going on with continue.
    const auto endRun = [&](ExitStatus status, const std::string& reason) {
        runner.end(reason);
        endStatus = status;
    };
    // At kVerifyRate 10 this comes to 3000 ms.
    const auto silence = watchSilenceLimit(kVerifyRate);
    auto lastReport = std::chrono::steady_clock::now();
    while (runner.running()) {
        if (interrupted()) {
            endRun(ExitStatus::Interrupted, "interrupted");
            break;
        }
        // Short waits, so Ctrl+C and a lost link are seen at once.
        const auto reading = nextStreamedWeight(std::chrono::milliseconds(100));
        // An empty wait ends the run only when the link is lost or the stream has been silent for
        // the full limit. Otherwise the loop waits again.
        if (!reading) {
            if (__WegrixLinkState() == WG_LINK_LOST) {
                endRun(ExitStatus::Link, "the link went away");
            } else if (std::chrono::steady_clock::now() - lastReport >= silence) {
                const Silence cause = silenceCause(run, silence);
                // Kept so the JSON can carry the code of the diagnosing weight request.
                endResultCode = cause.resultCode;
                endRun(cause.status, cause.message);
            }
            continue;
        }
        // Reset by any report, even one whose unit turns out to be unknown.
        lastReport = std::chrono::steady_clock::now();
        const auto grams = grossGrams(*reading);
        if (!grams) {
            endRun(ExitStatus::Refused,
                   "the box weighs in a unit kq3-cli does not know (weighing unit " +
                       std::to_string(reading->unitIndex) + ")");
            continue;
        }
        // An overload is never a reading: say so once, until the box weighs again.
        if (reading->overflow() && !overloadSaid) {
            say("the box reports an overload: it reads no weight");
        }
        // Follows the previous report, so the message comes once per spell of overload. Reports O,
        // O, N, O produce it twice.
        overloadSaid = reading->overflow();
        // Each report goes to the runner as grams, stability and overload, and the event it
        // returns chooses what is said.
        switch (runner.feed({*grams, reading->stable(), reading->overflow()})) {
        case Event::Prompt:
            ask();
            break;
        case Event::WrongWeight:
            say("the box reads " + gramsText(runner.lastWrongGrams()) +
                " g: that is not the test load");
            ask();
            break;
        case Event::Restarted:
            say("the load moved before the reading was taken; the step starts again");
            break;
        case Event::PointTaken:
            say(pointTakenText(plan.instrument, runner.results().points.back()));
            break;
        case Event::None:
        case Event::Finished:
            break;
        }
        // The last point completes the run; its Finished would need one more report.
        if (!runner.currentStep()) {
            break;
        }
    }

    // The verdict is worked out even for a run that was cut short, but endStatus, when set,
    // decides the exit status.
    const Results& results = runner.results();
    const Verdict verdict = results.verdict(plan);
    ExitStatus status =
        endStatus.value_or(verdict == Verdict::Passed ? ExitStatus::Ok : ExitStatus::ScaleFailed);
    // Holds the end reason for a run that was cut short, the failure summary for a failed verdict,
    // and nothing for a pass.
    std::string error =
        endStatus ? results.endReason
                  : (verdict == Verdict::Passed ? std::string() : failureSummary(plan, results));
    // The points so far are kept, whatever ended the run.
    const auto fileFailed = [&](const std::string& message) {
        if (!endStatus) {
            status = ExitStatus::LocalFile;
            error = message;
        } else {
            say("kq3-cli: verify: " + message);
        }
    };
    if (csv.is_open()) {
        csv << pointsCsv(results);
        // Checked after close so that errors from the final flush are caught too.
        csv.close();
        if (!csv) {
            fileFailed("cannot write " + options.csvFile);
        }
    }
    if (!options.reportFile.empty()) {
        // Returns a reason on failure and an empty optional on success.
        if (const auto why =
                writeVerificationPdf(options.reportFile, identity, plan, results, startedAt)) {
            fileFailed("cannot write " + options.reportFile + ": " + *why);
        }
    }
    if (!error.empty()) {
        say("kq3-cli: verify: " + error);
    }
    QJsonObject object = resultsJson(plan, results);
    object.insert("box", boxJson(identity));
    object.insert("command", "verify");
    object.insert("ok", status == ExitStatus::Ok);
    object.insert("exit_status", code(status));
    if (status != ExitStatus::Ok) {
        object.insert("error", q(error));
        // result_code is null when the failure did not come from a library call.
        object.insert("result_code", endResultCode ? QJsonValue(*endResultCode) : QJsonValue());
    }
    // The text form puts the box identity ahead of the results.
    out_.result(object, boxText(identity) + "\n" + resultsText(plan, results));
    return code(status);
}

} // namespace kq3::cli
