// opbox-conformance: checks a box on a port against docs/wire-protocol.md and
// says, rule by rule, what holds and what does not, with the bytes seen.
//
//   opbox-conformance /dev/ttyUSB0 [--baud 115200] [--password PW]
//                     [--destructive] [--junit FILE]
//
// Exit codes: 0 every MUST holds, 1 a MUST failed or could not be checked,
// 2 the port could not be opened or the command line is wrong.
#include "checks.h"
#include "port_name.h"
#include "raw_link.h"
#include "report.h"
#include "serial_transport.h"
#include "tcp_transport.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>

namespace {

constexpr int kExitPortFailed = 2;

wire::Expected<std::unique_ptr<wegrix::Transport>> openPort(const std::string& name, int baud) {
    using namespace wegrix;
    auto target = resolvePort(name, aliasFilesIn(aliasFolder(processEnvironment())));
    if (!target)
        return wire::Failure{target.reason()};
    if (const auto* tcp = std::get_if<TcpPort>(&*target))
        return openTcp(*tcp, std::chrono::milliseconds(2000));
    return openSerial(std::get<DevicePort>(*target).path, baud);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Checks an OP box on a port against the wire protocol standard "
                 "(docs/wire-protocol.md)."};
    app.set_version_flag("--version", "opbox-conformance " KQ3_VERSION);
    std::string port;
    int baud = 115200;
    std::string junit;
    conformance::RunOptions options;
    app.add_option("port", port, "the box's port: a serial device, COMn or HOST:PORT")->required();
    app.add_option("--baud", baud, "the line's baud rate (also the wire time the checks allow)")
        ->check(CLI::Range(300, 4'000'000));
    app.add_option("--password", options.password, "the box's device password")
        ->check([](const std::string& p) {
            return p.empty() || p.size() > 32 ? std::string("1..32 bytes") : std::string();
        });
    app.add_flag("--destructive", options.destructive,
                 "also check learning, factory settings and download: these change the box "
                 "(its zero, seal record and power-on state)");
    app.add_option("--junit", junit, "write the verdicts as JUnit XML to this file");
    CLI11_PARSE(app, argc, argv);

    auto transport = openPort(port, baud);
    if (!transport) {
        std::cerr << "opbox-conformance: cannot open " << port << ": " << transport.reason()
                  << '\n';
        return kExitPortFailed;
    }
    conformance::RawLink link(std::move(*transport), baud);
    conformance::Verdicts verdicts;
    const auto began = conformance::Clock::now();
    conformance::runChecks(link, verdicts, options, std::cerr);
    const conformance::RunSummary summary{
        port, std::chrono::duration<double>(conformance::Clock::now() - began).count(),
        options.destructive};

    conformance::writeTextReport(std::cout, verdicts, summary);
    if (!junit.empty()) {
        std::ofstream out(junit);
        conformance::writeJUnit(out, verdicts, summary);
        if (!out) {
            std::cerr << "opbox-conformance: cannot write " << junit << '\n';
            return 1;
        }
    }
    return verdicts.mustsHold(options.destructive) ? 0 : 1;
}
