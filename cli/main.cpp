// kq3-cli: the OP box from scripts. One subcommand per job; exit statuses in
// cli/ExitStatus.h and the README.
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/Output.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

using kq3::cli::CalibrateOptions;
using kq3::cli::Commands;
using kq3::cli::CommonOptions;
using kq3::cli::ExitStatus;
using kq3::cli::WeightOptions;

namespace {

// Adds one group of site options whose names start with the prefix, for example --cal-city or
// --use-gravity. A site is then given as a city, as a gravity, or as a latitude and altitude
// together.
void addSiteOptions(CLI::App* command, kq3::cli::SiteOption& site, const std::string& prefix,
                    const std::string& which) {
    auto* city = command->add_option("--" + prefix + "-city", site.city,
                                     "city of the " + which +
                                         " site: its name in 'kq3-cli cities', "
                                         "Chinese or English");
    auto* gravity = command->add_option("--" + prefix + "-gravity", site.gravity,
                                        "gravity of the " + which + " site, m/s2");
    auto* latitude = command->add_option("--" + prefix + "-lat", site.latitude,
                                         "latitude of the " + which + " site, degrees");
    auto* altitude = command->add_option("--" + prefix + "-alt", site.altitude,
                                         "altitude of the " + which + " site, metres");
    // Each option of the pair needs the other, so a latitude without an altitude, or the reverse,
    // is a parse error.
    latitude->needs(altitude);
    altitude->needs(latitude);
    // CLI11 makes each exclusion mutual, so these two lines forbid every mix of the three ways of
    // naming a site.
    city->excludes(gravity)->excludes(latitude)->excludes(altitude);
    gravity->excludes(latitude)->excludes(altitude);
}

// --json counts before a parse error too, wherever the error stopped CLI11.
bool jsonAsked(int argc, char** argv) {
    // Starts after the program name and stops at "--", so a later argument that happens to read
    // "--json" does not count as the flag.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--") {
            break;
        }
        if (argument == "--json") {
            return true;
        }
    }
    return false;
}

// Reports any parse error as a failure, in JSON or text, and returns the usage status. The command
// name is the first subcommand CLI11 accepted, or empty if it accepted none.
int parseFailure(const CLI::App& app, const CLI::ParseError& error, bool json) {
    const auto parsed = app.get_subcommands();
    const std::string command = parsed.empty() ? "" : parsed.front()->get_name();
    // Arguments CLI11 could not place. If no subcommand was accepted, the first of them is taken
    // as the mistyped command name.
    const auto leftover = app.remaining();
    // A mistyped command name otherwise reads only "A subcommand is required".
    const std::string message =
        parsed.empty() && !leftover.empty()
            ? "unknown command '" + leftover.front() + "'; 'kq3-cli --help' lists the commands"
            : std::string(error.what()) + "; run with --help for more information";
    // No detail value is passed, only the command, the message and the usage code.
    kq3::cli::Output(json).failure(command, message, kq3::cli::code(ExitStatus::Usage),
                                   std::nullopt);
    return kq3::cli::code(ExitStatus::Usage);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"kq3-cli: the OP box from the command line", "kq3-cli"};
    // KQ3_VERSION must be a string literal so that it joins the "kq3-cli " literal at compile
    // time.
    app.set_version_flag("--version", "kq3-cli " KQ3_VERSION);
    // Exactly one subcommand: none, or two, is a parse error that ends in parseFailure.
    app.require_subcommand(1);
    // Lets the subcommands pass options they do not know up to the app, so global options such as
    // --json or --port still work after the command name.
    app.fallthrough();
    CommonOptions common;
    // The help text shows the default value held in CommonOptions.
    app.add_option("--port", common.port, "device path, HOST:PORT or COMn")->capture_default_str();
    app.add_option("--baud", common.baud, "baud rate")->capture_default_str();
    app.add_option("--password-file", common.passwordFile,
                   "settings file holding [Device] Password= (default: KQ3.ini beside kq3-cli, "
                   "or for an installed kq3-cli without one, the system's /etc/kq3/KQ3.ini)");
    app.add_flag("--json", common.json, "one JSON object per result or reading on stdout");
    app.add_flag("--factory", common.factory,
                 "enter factory mode and unlock around the command, lock and leave afterwards");

    auto* ports = app.add_subcommand("ports", "list COM aliases and serial devices");
    auto* info = app.add_subcommand(
        "info", "hardware id, version, units, scale type, precision, gravity, lock");

    WeightOptions weightOptions;
    auto* weight = app.add_subcommand("weight", "one weight reading, or a stream");
    weight->add_flag("--watch", weightOptions.watch, "stream until Ctrl+C or --count readings");
    // Rates outside 1 to 100 a second are refused during the parse, before any port is opened.
    weight->add_option("--rate", weightOptions.rate, "readings a second while streaming")
        ->check(CLI::Range(1, 100))
        ->capture_default_str();
    weight->add_option("--count", weightOptions.count, "stop after N readings")
        ->check(CLI::PositiveNumber);
    weight->add_option("--csv", weightOptions.csvFile, "also write the readings to a CSV file");

    auto* zero = app.add_subcommand("zero", "zero the scale");
    auto* tare = app.add_subcommand("tare", "tare the load on the scale");
    // Stays 0 unless the required N argument sets it.
    std::int32_t presetDivisions = 0;
    auto* presetTare = app.add_subcommand("preset-tare", "preset tare in first-range divisions");
    presetTare->add_option("N", presetDivisions, "divisions (0 clears the tare)")->required();

    std::string unitName;
    auto* unit = app.add_subcommand("unit", "main unit of the box");
    unit->add_option("NAME", unitName, "kg, g, hk-catty, hk-tael, tw-catty, tw-tael, lb, oz")
        ->required();

    std::string protocolName;
    bool powerOn = false;
    auto* protocol = app.add_subcommand("protocol", "protocol of the box");
    protocol->add_option("PROTOCOL", protocolName, "digital, active or passive")->required();
    protocol->add_flag("--power-on", powerOn, "also make it the power-on protocol");

    std::string learnWhat;
    auto* learn = app.add_subcommand("learn", "factory learning with the load on the scale");
    learn->add_option("WHAT", learnWhat, "zero, full, two-fifths or linearity")->required();

    std::string setWhat;
    std::string setValue;
    auto* set = app.add_subcommand("set", "factory setting");
    set->add_option("SETTING", setWhat,
                    "capacity (grams), precision (row 0..9), wind (0..3) or country (0..255)")
        ->required();
    set->add_option("VALUE", setValue, "the value")->required();

    std::string temperatureWhat;
    auto* temperature = app.add_subcommand("temperature", "temperature compensation");
    temperature->add_option("ACTION", temperatureWhat, "read, clear, on or off")->required();

    auto* seals = app.add_subcommand("seals", "read the seal records");
    auto* repair = app.add_subcommand("repair", "anti-drop repair (empty, stable platform)");
    auto* clearParameters =
        app.add_subcommand("clear-parameters", "factory defaults for the box's parameters");

    CalibrateOptions calibrateOptions;
    auto* calibrate =
        app.add_subcommand("calibrate", "tell the box its calibration and usage sites");
    addSiteOptions(calibrate, calibrateOptions.calibration, "cal", "calibration");
    addSiteOptions(calibrate, calibrateOptions.usage, "use", "usage");
    calibrate->add_flag("--same-city", calibrateOptions.sameCity,
                        "calibration and usage site lie in the same city");

    auto* cities = app.add_subcommand(
        "cities", "the city table: code, name, latitude, altitude, gravity the box gives it");

    std::int32_t referenceGrams = 0;
    auto* correctGravity = app.add_subcommand(
        "correct-gravity", "correct the box's gravity from a reference weight on the scale");
    correctGravity->add_option("--reference", referenceGrams, "reference weight, grams")
        ->required();

    std::string firmwareFile;
    auto* download = app.add_subcommand("download", "download a programme (*.hex or *.bin)");
    download->add_option("FILE", firmwareFile, "firmware file")->required();

    kq3::cli::VerifyOptions verifyOptions;
    auto* verify = app.add_subcommand(
        "verify", "verification run with test weights: prompts on stderr, results and verdict "
                  "on stdout; exit status 9 when the scale fails");
    // Taken as given here, and the ascending order is not checked at parse time.
    verify->add_option("--points", verifyOptions.points,
                       "test loads in grams, ascending, for example 0,7500,15000,22500,30000 "
                       "(default: 0, 1/4, 1/2, 3/4 and all of Max)");
    verify->add_flag("--up-only", verifyOptions.upOnly, "only up, not back down");
    verify->add_option("--repeat-load", verifyOptions.repeatLoadGrams,
                       "load of the repeatability loadings, grams (default: half of Max)");
    verify->add_option("--repeat-count", verifyOptions.repeatCount,
                       "repeatability loadings, 2..10, or 0 for none (default: 3)");
    auto* accuracyClass =
        verify->add_option("--class", verifyOptions.accuracyClass,
                           "accuracy class I, II, III or IIII of a single-range instrument of the "
                           "box's capacity (default: the box's own ranges and class)");
    auto* division = verify->add_option("--e", verifyOptions.divisionGrams,
                                        "verification interval e of that instrument, grams");
    // --class and --e name one instrument together, so each of them needs the other.
    accuracyClass->needs(division);
    division->needs(accuracyClass);
    verify->add_option("--site", verifyOptions.site,
                       "the site as the report names it (default: the city of the box's gravity)");
    verify->add_option("--report", verifyOptions.reportFile, "also write the report as a PDF file");
    verify->add_option("--csv", verifyOptions.csvFile, "also write the points to a CSV file");

    try {
        // The help and version requests are thrown as ParseError subtypes, so they are caught
        // before the general case. app.exit then prints them and returns their status, which is
        // not the usage status.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        // Either source is enough: --json may have been parsed before the error, or found by
        // scanning the raw arguments.
        return parseFailure(app, error, common.json || jsonAsked(argc, argv));
    }

    // Installed only after a successful parse, so help, version and usage errors end without it.
    kq3::cli::installInterruptHandler();
    Commands commands(common);
    // A subcommand pointer is true when that subcommand was parsed. Because exactly one was
    // required, exactly one of these branches runs.
    if (*ports) {
        return commands.ports();
    }
    if (*info) {
        return commands.info();
    }
    if (*weight) {
        return commands.weight(weightOptions);
    }
    if (*zero) {
        return commands.zero();
    }
    if (*tare) {
        return commands.tare();
    }
    if (*presetTare) {
        return commands.presetTare(presetDivisions);
    }
    if (*unit) {
        return commands.unit(unitName);
    }
    if (*protocol) {
        return commands.protocol(protocolName, powerOn);
    }
    if (*learn) {
        return commands.learn(learnWhat);
    }
    if (*set) {
        return commands.set(setWhat, setValue);
    }
    if (*temperature) {
        return commands.temperature(temperatureWhat);
    }
    if (*seals) {
        return commands.seals();
    }
    if (*repair) {
        return commands.repair();
    }
    if (*clearParameters) {
        return commands.clearParameters();
    }
    if (*calibrate) {
        return commands.calibrate(calibrateOptions);
    }
    if (*cities) {
        return commands.cities();
    }
    if (*correctGravity) {
        return commands.correctGravity(referenceGrams);
    }
    if (*download) {
        return commands.download(firmwareFile);
    }
    if (*verify) {
        return commands.verify(verifyOptions);
    }
    // Reached only if no subcommand branch ran, which require_subcommand(1) already turns into a
    // parse error.
    return kq3::cli::code(ExitStatus::Usage);
}
