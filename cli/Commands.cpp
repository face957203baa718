#include "cli/Commands.h"

#include "app/CapacityTable.h"
#include "app/ProgramFiles.h"
#include "calibration/GravityModel.h"
#include "cli/BoxWords.h"
#include "cli/ExitStatus.h"
#include "cli/FactoryScope.h"
#include "cli/Interrupt.h"
#include "cli/ReportSink.h"
#include "device/DeviceSettings.h"
#include "device/NumberParsing.h"
#include "text/Gbk.h"
#include "text/TextTables.h"
#include "wegrix/include/wegrix.h"

#include <QJsonArray>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string isoTime(std::chrono::system_clock::time_point time) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms % 1000));
    return text;
}

std::string fixed(double value, std::int32_t decimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(std::clamp(decimals, 0, 9)) << value;
    return text.str();
}

// One command's run: the password, the link, and how it ends.
class Run {
public:
    Run(const CommonOptions& common, const Output& out, std::string command)
        : common_(common), out_(out), command_(std::move(command)) {}
    ~Run() {
        if (opened_) {
            __Close();
        }
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Reads the password and opens the port; an exit status on failure.
    std::optional<int> start(bool needsPassword = true) {
        if (needsPassword) {
            if (auto failed = readPassword()) {
                return failed;
            }
        }
        registerReportCallbacks();
        if (!__Open(common_.port.c_str(), common_.baud)) {
            return failedCall("open " + common_.port);
        }
        opened_ = true;
        return std::nullopt;
    }

    const char* pw() const { return password_.c_str(); }
    const std::string& password() const { return password_; }
    const Output& out() const { return out_; }
    const std::string& command() const { return command_; }

    // The last library call failed: say which step and why, in the library's
    // words too where it has them (why a port would not open).
    int failedCall(const std::string& step) const {
        return failedWith(step, __WegrixLastResult(), __WegrixLastReason());
    }
    int failedWith(const std::string& step, std::int32_t resultCode,
                   const std::string& words = {}) const {
        const ExitStatus status = exitStatusOf(resultCode);
        out_.failure(command_,
                     step + " failed: " + describeResult(resultCode) +
                         (words.empty() ? "" : ": " + words),
                     code(status), resultCode);
        return code(status);
    }
    int fail(ExitStatus status, const std::string& message) const {
        out_.failure(command_, message, code(status), 0);
        return code(status);
    }
    int interruptedExit() const {
        return fail(ExitStatus::Interrupted, "interrupted; the clean-up steps ran");
    }
    int refusedScope(const FactoryScope& scope) const {
        return failedWith(scope.failedStep(), scope.refusal());
    }

    int succeed(QJsonObject object, const std::string& line) const {
        object.insert("command", q(command_));
        object.insert("ok", true);
        out_.result(object, line);
        return code(ExitStatus::Ok);
    }

    // A command that is one boolean call; inside the factory bracket if asked.
    int single(const std::string& step, const std::function<bool(const char*)>& call, bool bracket,
               FactoryScope::UnlockFailure unlockFailure = FactoryScope::UnlockFailure::Ignored) {
        if (auto failed = start()) {
            return *failed;
        }
        std::optional<FactoryScope> scope;
        if (bracket) {
            scope.emplace(password_, common_.factory, unlockFailure);
            if (!scope->isOpen()) {
                return refusedScope(*scope);
            }
        }
        if (interrupted()) {
            return interruptedExit();
        }
        if (!call(pw())) {
            return failedCall(step);
        }
        return succeed({}, step + " done");
    }

private:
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
        password_ = toGbk(settings.password()).toStdString();
        return std::nullopt;
    }

    const CommonOptions& common_;
    const Output& out_;
    std::string command_;
    std::string password_;
    bool opened_ = false;
};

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

std::string weightLine(const WeightReading& r) {
    const std::string unit = weighingUnitName(r.unitIndex);
    return isoTime(r.time) + " net " + fixed(r.net, r.decimals) + " " + unit + " tare " +
           fixed(r.tare, r.decimals) + " gross " + fixed(r.gross, r.decimals) + " " +
           (r.overflow() ? "overloaded"
            : r.stable() ? "stable"
                         : "unstable");
}

std::string csvLine(const WeightReading& r) {
    return isoTime(r.time) + "," + fixed(r.net, r.decimals) + "," + fixed(r.tare, r.decimals) +
           "," + fixed(r.gross, r.decimals) + "," + weighingUnitName(r.unitIndex) + "," +
           (r.stable() ? "1" : "0") + "," + std::to_string(r.weightAd);
}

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

std::string firstLineOf(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

int Commands::usageError(const std::string& command, const std::string& message) {
    out_.failure(command, message, code(ExitStatus::Usage), 0);
    return code(ExitStatus::Usage);
}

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
        if (fs::is_regular_file(folder / name, error)) {
            show(name, firstLineOf(folder / name), "alias");
        } else if (fs::exists("/dev/ttyS" + std::to_string(n - 1), error)) {
            show(name, "/dev/ttyS" + std::to_string(n - 1), "serial");
        }
    }
    char* list = nullptr;
    __EnumUsbDeviceStr(&list);
    std::istringstream devices(list ? list : "");
    for (std::string line; std::getline(devices, line);) {
        std::istringstream names(line);
        std::string device;
        std::string stableName;
        if (names >> device) {
            names >> stableName;
            showAdapter(device, stableName);
        }
    }
    if (!any && !out_.json()) {
        std::puts("no ports found");
    }
    return code(ExitStatus::Ok);
}

int Commands::info() {
    Run run(common_, out_, "info");
    if (auto failed = run.start()) {
        return *failed;
    }
    forgetProvokedReports();
    if (!__GetOpBoxInfo(run.pw())) {
        return run.failedCall("status request");
    }
    const auto info = lastInfo();
    const auto version = lastVersion();
    if (!info || !version) {
        return run.fail(ExitStatus::Refused, "the box answered without its status report");
    }
    const bool knownType =
        info->scaleType >= 0 && static_cast<std::size_t>(info->scaleType) < kCapacityGrams.size();
    const std::int32_t capacity =
        knownType ? kCapacityGrams[static_cast<std::size_t>(info->scaleType)] : 0;
    const std::string capacityText = knownType
                                         ? capacityLabel(capacity).toStdString()
                                         : "[scale type " + std::to_string(info->scaleType) + "]";
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", version->year, version->month, version->day);
    const bool unlocked = info->softUnlocked == 1 || info->hardUnlocked == 1;
    const double gravity = info->gravityMicro / 1e6;
    QJsonObject object{{"version", q(version->version)},
                       {"date", date},
                       {"main_unit", q(mainUnitName(info->mainUnit))},
                       {"scale_type", info->scaleType},
                       {"capacity_g", capacity},
                       {"precision", info->precision},
                       {"precision_class", q(precisionClassName(info->precision))},
                       {"gravity", gravity},
                       {"gravity_micro", info->gravityMicro},
                       {"soft_unlocked", info->softUnlocked == 1},
                       {"hard_unlocked", info->hardUnlocked == 1},
                       {"locked", !unlocked}};
    std::ostringstream line;
    line << "version " << version->version << " of " << date << "\n"
         << "main unit " << mainUnitName(info->mainUnit) << "\n"
         << "scale type " << info->scaleType << ", capacity " << capacityText << "\n"
         << "precision class " << info->precision << " (" << precisionClassName(info->precision)
         << ")\n"
         << "gravity " << fixed(gravity, 6) << " m/s2\n"
         << "lock " << (unlocked ? "open" : "locked") << " (software "
         << (info->softUnlocked == 1 ? "unlocked" : "locked") << ", hardware jumper "
         << (info->hardUnlocked == 1 ? "on" : "off") << ")";
    return run.succeed(object, line.str());
}

int Commands::weight(const WeightOptions& options) {
    Run run(common_, out_, "weight");
    std::ofstream csv;
    if (!options.csvFile.empty()) {
        csv.open(options.csvFile, std::ios::out | std::ios::trunc);
        if (!csv) {
            return run.fail(ExitStatus::Usage, "cannot write " + options.csvFile);
        }
        csv << "time,net,tare,gross,unit,stable,weight_ad\n";
    }
    const auto showReading = [&](const WeightReading& reading) {
        run.succeed(weightObject(reading), weightLine(reading));
        if (csv.is_open()) {
            csv << csvLine(reading) << '\n' << std::flush;
        }
    };
    if (auto failed = run.start()) {
        return *failed;
    }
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
    startCollecting();
    if (!__Frequency(options.rate, run.pw())) {
        return run.failedCall("report rate " + std::to_string(options.rate));
    }
    // Several report periods without a reading: the stream has stopped.
    const auto silence = std::chrono::milliseconds(std::max(3000, 3000 * 10 / options.rate));
    for (std::int64_t taken = 0; !options.count || taken < *options.count; ++taken) {
        std::optional<WeightReading> reading;
        while (!reading && !interrupted()) {
            const auto started = std::chrono::steady_clock::now();
            // Short waits, so Ctrl+C is seen at once.
            while (!reading && !interrupted() &&
                   std::chrono::steady_clock::now() - started < silence) {
                reading = nextStreamedWeight(std::chrono::milliseconds(100));
            }
            if (!reading && !interrupted()) {
                return run.fail(ExitStatus::Timeout,
                                "no weight report for " + std::to_string(silence.count()) + " ms");
            }
        }
        if (interrupted()) {
            // Stopping a stream with Ctrl+C is how --watch is meant to end.
            return options.count ? run.interruptedExit() : code(ExitStatus::Ok);
        }
        showReading(*reading);
    }
    return code(ExitStatus::Ok);
}

int Commands::zero() {
    Run run(common_, out_, "zero");
    return run.single("zero", __Zero, false);
}

int Commands::tare() {
    Run run(common_, out_, "tare");
    return run.single("tare", __Tare, false);
}

int Commands::presetTare(std::int32_t divisions) {
    Run run(common_, out_, "preset-tare");
    return run.single(
        "preset tare " + std::to_string(divisions),
        [divisions](const char* pw) { return __Taref(divisions, pw); }, false);
}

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

int Commands::protocol(const std::string& name, bool powerOn) {
    const auto number = protocolNumber(name);
    if (!number) {
        return usageError("protocol", "unknown protocol '" + name + "' (digital, active, passive)");
    }
    Run run(common_, out_, "protocol");
    if (auto failed = run.start(false)) {
        return *failed;
    }
    if (__ChangeProtocol(*number) == 0) {
        return run.failedCall("protocol " + name);
    }
    if (powerOn) {
        const std::int32_t saved = __SwitchProtocol(1);
        if (saved != WG_RESULT_OK) {
            return run.failedWith("saving the power-on protocol", saved);
        }
    }
    return run.succeed({{"protocol", q(name)}, {"power_on", powerOn}},
                       "protocol " + name + (powerOn ? ", also at power-on" : ""));
}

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
    return run.single("learning " + what, study->second, true);
}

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
        const auto row = std::find(kCapacityGrams.begin(), kCapacityGrams.end(), number);
        if (row == kCapacityGrams.end()) {
            return usageError("set", "no capacity of " + value + " g (150 to 600000000)");
        }
        const auto index = static_cast<std::int32_t>(row - kCapacityGrams.begin());
        call = [index](const char* pw) { return __FullWeightf(index, pw); };
    } else if (what == "precision") {
        call = [number](const char* pw) { return __PrecisionValue(number, pw); };
    } else if (what == "wind") {
        call = [number](const char* pw) { return __SetWindLevel(number, pw); };
    } else if (what == "country") {
        call = [number](const char* pw) { return __SetOpBoxCountryCode(number, pw); };
    } else {
        return usageError("set",
                          "unknown setting '" + what + "' (capacity, precision, wind, country)");
    }
    Run run(common_, out_, "set");
    return run.single(what + " " + value, call, true);
}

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
        object.insert(seal.name, QJsonObject{{"changes", record.changeCount}, {"date", date}});
        lines += std::string(lines.empty() ? "" : "\n") + seal.name +
                 " seal: " + std::to_string(record.changeCount) + " changes, last " + date;
    }
    return run.succeed(object, lines);
}

int Commands::repair() {
    Run run(common_, out_, "repair");
    return run.single("anti-drop repair", __Rehab, true, FactoryScope::UnlockFailure::EndsCommand);
}

int Commands::clearParameters() {
    Run run(common_, out_, "clear-parameters");
    return run.single("clearing the parameters", __Clearparameter, true);
}

namespace {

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

int Commands::calibrate(const CalibrateOptions& options) {
    static const TextTables tables;
    const auto& cities = tables.cities();
    for (const SiteOption* site : {&options.calibration, &options.usage}) {
        if (!site->city.empty() &&
            LookupCityCode(cities, QString::fromStdString(site->city)) == kNoCity) {
            return usageError("calibrate", "unknown city '" + site->city + "'");
        }
    }
    CalibrationSites sites;
    try {
        sites = readSites(siteEntry(options.calibration), siteEntry(options.usage), cities);
    } catch (const ConversionError& error) {
        return usageError("calibrate", error.message().toStdString());
    }
    const std::uint8_t mode = options.sameCity ? 0 : 1;
    Run run(common_, out_, "calibrate");
    const auto adjust = [&](const char* pw) {
        return __Adjust(mode, sites.calibration.cityCode, sites.calibration.gravityValue,
                        sites.usage.cityCode, sites.usage.gravityValue, pw);
    };
    if (auto failed = run.start()) {
        return *failed;
    }
    const FactoryScope scope(run.password(), common_.factory, FactoryScope::UnlockFailure::Ignored);
    if (!scope.isOpen()) {
        return run.refusedScope(scope);
    }
    if (interrupted()) {
        return run.interruptedExit();
    }
    if (!adjust(run.pw())) {
        return run.failedCall("calibration");
    }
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

int Commands::correctGravity(std::int32_t referenceGrams) {
    Run run(common_, out_, "correct-gravity");
    if (auto failed = run.start()) {
        return *failed;
    }
    const FactoryScope scope(run.password(), common_.factory, FactoryScope::UnlockFailure::Ignored);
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
    const auto reading = lastWeight();
    const auto info = lastInfo();
    if (!reading || !reading->stable() || reading->overflow() || reading->weightAd == 0) {
        return run.fail(ExitStatus::Refused, "no stable weight on the scale");
    }
    if (!info || info->gravityMicro == 0) {
        return run.fail(ExitStatus::Refused, "the box reported no gravity");
    }
    if (info->scaleType < 0 || static_cast<std::size_t>(info->scaleType) >= kCapacityGrams.size()) {
        return run.fail(ExitStatus::Refused, "the box reported an unknown scale type " +
                                                 std::to_string(info->scaleType));
    }
    const std::int32_t capacity = kCapacityGrams[static_cast<std::size_t>(info->scaleType)];
    double corrected = 0;
    try {
        corrected = correctedGravityValue(reading->weightAd, info->gravityMicro / 1e6, capacity,
                                          referenceGrams);
    } catch (const ArithmeticError&) {
        return run.fail(ExitStatus::Usage, "a reference weight of 0 g cannot correct anything");
    }
    if (!isAcceptedGravityValue(corrected)) {
        return run.fail(
            ExitStatus::Refused,
            "corrected gravity " + fixed(corrected / 1e6, 6) +
                " m/s2 lies outside 9.750000..9.832700; is the reference weight right?");
    }
    if (interrupted()) {
        return run.interruptedExit();
    }
    const auto value = static_cast<std::int32_t>(corrected);
    if (!__Adjust(1, 0, 0, kNoCity, value, run.pw())) {
        return run.failedCall("gravity correction");
    }
    return run.succeed({{"weight_ad", reading->weightAd},
                        {"box_gravity_micro", info->gravityMicro},
                        {"capacity_g", capacity},
                        {"reference_g", referenceGrams},
                        {"gravity_micro", value}},
                       "gravity corrected to " + fixed(value / 1e6, 6) + " m/s2");
}

namespace {

struct DownloadProgress {
    const Output* out = nullptr;
    bool bar = false;
    std::int32_t state = 0;
    std::int32_t total = -1;
    std::string text;
};

DownloadProgress progress;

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

int Commands::download(const std::string& file) {
    Run run(common_, out_, "download");
    registerReportCallbacks();
    progress = DownloadProgress{};
    progress.out = &out_;
    progress.bar = !out_.json() && isatty(STDOUT_FILENO) == 1;
    __DownloadProgramme(file.c_str(), common_.port.c_str(), common_.baud, onProgress);
    const std::int32_t result = __WegrixLastResult();
    if (progress.state == 1) {
        return run.succeed({{"file", q(file)}}, "download complete; the box restarts");
    }
    // The library reads the whole file before it opens anything: a failure
    // that knows no image size yet is the file's.
    const bool badFile = (progress.total == 0 && result == WG_RESULT_INVALID_DATA) ||
                         result == WG_RESULT_CHECKSUM_ERROR;
    const ExitStatus status = badFile ? ExitStatus::BadFile : exitStatusOf(result);
    return run.fail(status,
                    "download failed: " + progress.text + " (" + describeResult(result) + ")");
}

} // namespace kq3::cli
