/*
 * Builds opbox-sim's options with CLI11. Each option writes straight into a SimOptions and carries
 * its own range or lookup check. The parser forbids giving both --tcp and --pty, or both --city
 * and --gravity. Parse errors, --help and --version end through app.exit, whose result becomes the
 * exit code. Two rules are checked after parsing, and each gives exit code 2 with a message on
 * stderr.
 */
#include "opbox/app/sim_options.h"

#include "opbox/transport/alias_file.h"
#include "protocol/city_gravity.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <map>

namespace opbox {

std::variant<SimOptions, int> parseSimOptions(int argc, char** argv) {
    SimOptions o;
    CLI::App app{"opbox-sim: a simulated OP box on a TCP port or a pseudo-terminal. "
                 "Control commands on stdin, one per line; see docs/simulator.md."};
    auto* tcp = app.add_option("--tcp", o.tcp,
                               "Listen on HOST:PORT (port 0 picks a free one); the first line "
                               "on stdout is 'listening HOST:PORT'");
    auto* pty = app.add_option("--pty", o.pty,
                               "Create a pseudo-terminal and a symlink LINK to it; the first "
                               "line on stdout is 'pty LINK'");
    tcp->excludes(pty);
    app.set_version_flag("--version", "opbox-sim " KQ3_VERSION);
    app.add_option("--alias", o.alias, "Publish the port as COM1..COM9 in the alias folder")
        ->check([](const std::string& s) {
            // An empty string tells CLI11 the value passed; any other text is the error it
            // reports.
            return validAliasName(s) ? std::string() : "must be COM1..COM9";
        });
    app.add_option("--protocol", o.protocol,
                   "Protocol at power-on, overriding the stored one: 1 active, 2 passive, "
                   "3 digital")
        ->check(CLI::Range(1, 3));
    // The pointer is kept so that the manual-clock rule below can ask whether --baud was actually
    // given.
    auto* baud = app.add_option("--baud", o.baud,
                                "Pace output at this baud rate (10 bits a byte); 0 = unpaced")
                     ->check(CLI::Range(0, 4000000))
                     ->capture_default_str();
    app.add_option("--state", o.stateFile,
                   "Keep the non-volatile parameters in this JSON file (read at start, "
                   "written on every change)");
    app.add_option("--seed", o.seed, "Seed of the AD noise and garbage bytes")
        ->capture_default_str();
    auto* city =
        app.add_option("--city", o.city, "Site gravity from this city code")
            ->check([](const std::string& s) {
                try {
                    // std::stoi throws on text with no leading number, and that is caught here as
                    // "not a city code". Text such as "12x" is read as 12 and then looked up.
                    return wire::cityByCode(std::stoi(s)) ? std::string() : "unknown city code";
                } catch (const std::exception&) {
                    return std::string("not a city code");
                }
            });
    auto* gravity = app.add_option("--gravity", o.gravity, "Site gravity in millionths of m/s^2")
                        ->check(CLI::Range(wire::kMinSiteGravity, wire::kMaxSiteGravity));
    city->excludes(gravity);
    const std::map<std::string, ClockKind> clocks{{"wall", ClockKind::Wall},
                                                  {"manual", ClockKind::Manual}};
    // The transformer maps "wall" or "manual", in any case, to the enum; any other name is
    // refused.
    app.add_option("--clock", o.clock,
                   "The box's time: wall (the PC's clock) or manual (moved only by the "
                   "control commands advance and settle; the line is then unpaced)")
        ->transform(CLI::CheckedTransformer(clocks, CLI::ignore_case))
        ->default_str("wall");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    // Line pacing is time on the line; under the manual clock a request would
    // then wait for an `advance` to be answered, and the host time out.
    if (o.clock == ClockKind::Manual && baud->count() > 0 && o.baud != 0) {
        // Only an explicitly given nonzero --baud is refused. With the default 115200 left in
        // place, the manual clock still runs, because lineBaud then uses 0.
        std::cerr << "opbox-sim: --clock manual runs an unpaced line; --baud " << o.baud
                  << " needs --clock wall\n";
        return 2;
    }
    // The exclusion only forbids giving both transports; giving neither is caught here.
    if (o.tcp.empty() && o.pty.empty()) {
        std::cerr << "opbox-sim: give --tcp HOST:PORT or --pty LINK\n";
        return 2;
    }
    return o;
}

} // namespace opbox
