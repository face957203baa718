// Each command's output and exit status, on success and on the box's refusal.
#include "cli_fixture.h"

#include <fstream>
#include <sstream>
#include <stdlib.h>

namespace kq3::testing {
namespace {

// One CLI run: its arguments, the exit status it must give, and a substring of the output to look
// for.
struct CommandCase {
    std::vector<std::string> args;
    int status;
    std::string inOut; // expected in stdout (success) or stderr (failure)
};

class CliCommands : public CliTest {};

// Status 0 is success, 2 is bad usage (unknown names, values out of range, conflicting options)
// and 5 is the box refusing. The substring is searched in stdout on success and in stderr
// otherwise.
TEST_F(CliCommands, EachCommandGivesItsOutputAndExitStatus) {
    const std::vector<CommandCase> cases{
        {{"info"}, 0, "capacity 30Kg"},
        {{"info"}, 0, "hardware OPBOX-HW21-000001\nversion 1203 of 2024-03-18\n"},
        {{"zero"}, 0, "zero done"},
        {{"tare"}, 0, "tare done"},
        {{"preset-tare", "3"}, 0, "preset tare 3 done"},
        {{"preset-tare", "999999"}, 5, "999999 divisions is no tare the box takes"},
        {{"unit", "lb"}, 0, "unit lb done"},
        {{"unit", "stone"}, 2, "unknown unit 'stone'"},
        {{"learn", "zero"},
         5,
         "learning zero failed: the box is locked; run it with --factory (result code 3)"},
        {{"--factory", "learn", "zero"}, 0, "learning zero done"},
        {{"learn", "half"}, 2, "unknown learning 'half'"},
        {{"--factory", "set", "capacity", "60000"}, 0, "capacity 60000 done"},
        {{"--factory", "set", "capacity", "12345"}, 2, "no capacity of 12345 g"},
        {{"--factory", "set", "precision", "3"}, 0, "precision 3 done"},
        {{"set", "wind", "2"}, 0, "wind 2 done"},
        {{"set", "wind", "9"}, 2, "no wind level 9 (0 to 3)"},
        {{"set", "country", "12"}, 5, "country 12 failed"},
        {{"--factory", "set", "country", "12"}, 0, "country 12 done"},
        {{"set", "speed", "3"}, 2, "unknown setting 'speed'"},
        {{"temperature", "read"}, 0, "compensation off"},
        {{"--factory", "temperature", "on"}, 0, "temperature compensation on done"},
        {{"temperature", "clear"}, 5, "clearing the temperature points failed"},
        {{"seals"}, 0, "certification seal: 5 changes, last "},
        {{"repair"}, 5, "anti-drop repair failed"},
        {{"--factory", "clear-parameters"}, 0, "clearing the parameters done"},
        {{"protocol", "digital", "--power-on"}, 0, "protocol digital, also at power-on"},
        {{"protocol", "morse"}, 2, "unknown protocol 'morse'"},
        {{"calibrate", "--cal-city", "北京", "--use-city", "厦门"}, 5, "calibration failed"},
        {{"--factory", "calibrate", "--cal-city", "北京", "--use-gravity", "9.7936"},
         0,
         "calibration site city 1 gravity 0, usage site city 255 gravity 9793600"},
        {{"--factory", "calibrate", "--cal-lat", "0", "--cal-alt", "1000", "--use-city", "厦门"},
         0,
         "calibration site city 255 gravity 9777593, usage site city 0 gravity 0"},
        {{"calibrate", "--cal-city", "Atlantis"}, 2, "unknown city 'Atlantis'"},
        {{"--factory", "calibrate", "--cal-city", "BEIJING", "--use-city", "USA.New York"},
         0,
         "calibration site city 1 gravity 0, usage site city 141 gravity 0"},
        {{"cities"}, 0, "  1  Beijing (北京)  latitude 39.90  altitude 44 m  gravity 9.80"},
        {{"calibrate", "--cal-gravity", "9.79361234"},
         2,
         "'9793612.34' is not a valid integer value"},
        {{"calibrate", "--cal-gravity", "9.8", "--cal-city", "北京"}, 2, "excludes"},
        {{"--factory", "correct-gravity", "--reference", "10000"},
         5,
         "no stable weight on the scale"},
        {{"weight", "--rate", "0"}, 2, "--rate"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
    };
    for (const auto& c : cases) {
        const Finished run = cli(c.args);
        std::string shown;
        for (const auto& arg : c.args) {
            shown += arg + " ";
        }
        EXPECT_EQ(run.status, c.status) << shown << "\nout: " << run.out << "\nerr: " << run.err;
        EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.inOut), std::string::npos)
            << shown << "\nout: " << run.out << "\nerr: " << run.err;
        // No command leaves the box in factory mode, unlocked or silent; checked
        // after each, so that a later command cannot hide an earlier one's leak.
        const auto box = state()["box"];
        EXPECT_FALSE(box["factory_mode"].get<bool>()) << shown;
        EXPECT_FALSE(box["soft_unlocked"].get<bool>()) << shown;
        // The rate must be back at 10 after each command, whatever the command changed.
        EXPECT_EQ(box["rate"].get<int>(), 10) << shown;
    }
}

// Each command must appear as two spaces, its name and a space, so that a name inside another word
// does not count.
TEST_F(CliCommands, HelpListsTheCommands) {
    const Finished run = runCli({"--help"}, dir_.path());
    EXPECT_EQ(run.status, 0);
    for (const char* command :
         {"ports", "info", "weight", "zero", "tare", "preset-tare", "unit", "protocol", "learn",
          "set", "temperature", "seals", "repair", "clear-parameters", "cities", "calibrate",
          "correct-gravity", "download"}) {
        EXPECT_NE(run.out.find(std::string("  ") + command + " "), std::string::npos) << command;
    }
}

// Status 3 means the link could not be opened, 6 that the password was refused, 2 that there is no
// password to send, and 4 that the box did not answer. Only one request reaches the box before the
// hang, because the missing-password run sends nothing.
TEST_F(CliCommands, LinkPasswordAndTimeOutHaveTheirOwnStatus) {
    EXPECT_EQ(runCli({"--port", "127.0.0.1:1", "zero"}, dir_.path()).status, 3);

    const auto wrong = dir_.write("wrong.ini", "[Device]\nPassword=000000\n");
    const Finished refused = cli({"--password-file", wrong.string(), "zero"});
    EXPECT_EQ(refused.status, 6);
    EXPECT_NE(refused.err.find("refused the password"), std::string::npos) << refused.err;

    const auto empty = dir_.write("empty.ini", "[Device]\n");
    const Finished none = cli({"--password-file", empty.string(), "zero"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("no device password"), std::string::npos) << none.err;
    EXPECT_EQ(state()["link"]["requests"].get<long long>(), 1) << "only the refused zero";

    // rfind with position 0 checks that the simulator's reply starts with "ok".
    ASSERT_EQ(sim_.command("fault hang").rfind("ok", 0), 0u);
    const Finished silent = cli({"zero"});
    EXPECT_EQ(silent.status, 4);
    EXPECT_NE(silent.err.find("did not answer in time (result code 50004)"), std::string::npos)
        << silent.err;
}

// With 1500 g settled on the scale, info gives one JSON object, while weight prints one JSON
// object per reading and writes a CSV with a header and one row per reading. A refusal still
// prints its JSON on stdout, carrying the exit status and the box's result code.
TEST_F(CliCommands, JsonResultsParseBack) {
    settleAt(1500);
    const Finished info = cli({"--json", "info"});
    ASSERT_EQ(info.status, 0) << info.err;
    const auto status = nlohmann::json::parse(info.out);
    EXPECT_EQ(status["command"], "info");
    EXPECT_EQ(status["ok"], true);
    EXPECT_EQ(status["capacity_g"], 30000);
    EXPECT_EQ(status["gravity_micro"], 9789129);
    EXPECT_EQ(status["version"], "1203");
    EXPECT_EQ(status["hardware_id"], "OPBOX-HW21-000001");
    EXPECT_EQ(status["locked"], true);

    const auto csv = dir_.path() / "weights.csv";
    const Finished stream =
        cli({"--json", "weight", "--count", "3", "--rate", "20", "--csv", csv.string()});
    ASSERT_EQ(stream.status, 0) << stream.err;
    std::istringstream lines(stream.out);
    int readings = 0;
    for (std::string line; std::getline(lines, line); ++readings) {
        const auto reading = nlohmann::json::parse(line);
        EXPECT_EQ(reading["unit"], "kg");
        EXPECT_NEAR(reading["gross"].get<double>(), 1.5, 0.0051);
        EXPECT_EQ(reading["stable"], true);
    }
    EXPECT_EQ(readings, 3);
    std::ifstream file(csv);
    std::string header, row;
    std::getline(file, header);
    EXPECT_EQ(header, "time,net,tare,gross,unit,stable,weight_ad");
    int rows = 0;
    while (std::getline(file, row)) {
        EXPECT_NE(row.find(",1.500,0.000,1.500,kg,1,"), std::string::npos) << row;
        ++rows;
    }
    EXPECT_EQ(rows, 3);

    const Finished refused = cli({"--json", "learn", "zero"});
    EXPECT_EQ(refused.status, 5);
    const auto failure = nlohmann::json::parse(refused.out);
    EXPECT_EQ(failure["ok"], false);
    EXPECT_EQ(failure["exit_status"], 5);
    EXPECT_EQ(failure["result_code"], 3);
}

TEST_F(CliCommands, GravityCorrectionMakesTheBoxReadTheReferenceWeight) {
    // Calibrated where gravity is that of city 0, the box stands where it is
    // 9.81 m/s2, and 10 kg read heavy.
    ASSERT_EQ(sim_.command("gravity 9810000"), "ok gravity 9810000");
    settleAt(10000);
    const double misread = state()["reading"]["gross_g"].get<double>();
    // The reading must be more than 15 g too heavy beforehand, so that the correction below shows
    // a real change.
    ASSERT_GT(misread - 10000, 15) << misread;

    const Finished run = cli({"--json", "--factory", "correct-gravity", "--reference", "10000"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto result = nlohmann::json::parse(run.out);
    const auto usage = state()["nonvolatile"]["usage_gravity"].get<int>();
    EXPECT_EQ(result["gravity_micro"].get<int>(), usage);
    EXPECT_NEAR(usage, 9810000, 1000) << "the box now knows the site's gravity";

    // The same 10 kg now read 10 kg (the reading unrounded, within 2 g).
    double reads = 0;
    // Polls the state until a stable reading is within 2 g of 10000, giving up after 100000 reads.
    for (int asked = 0; asked < 100000; ++asked) {
        const auto reading = state()["reading"];
        reads = reading["gross_g"].get<double>();
        if (reading["stable"].get<bool>() && std::abs(reads - 10000) <= 2) {
            break;
        }
    }
    EXPECT_NEAR(reads, 10000, 2);

    // Claiming 5000 g while 10 kg lies on the scale gives a gravity outside the accepted range, so
    // the box refuses with status 5.
    const Finished far = cli({"--factory", "correct-gravity", "--reference", "5000"});
    EXPECT_EQ(far.status, 5);
    EXPECT_NE(far.err.find("outside 9.750000..9.832700"), std::string::npos) << far.err;
}

TEST_F(CliCommands, DownloadOfACorruptFileIsTheFilesFaultAndTheBoxKeepsItsProgramme) {
    // The data record's checksum is F3; its bytes need F2.
    const auto corrupt = dir_.write("corrupt.hex", ":0400000001020304F3\n:00000001FF\n");
    const Finished bad = cli({"download", corrupt.string()});
    EXPECT_EQ(bad.status, 8) << bad.err;
    EXPECT_NE(bad.err.find("checksum error (record has F3, its bytes need F2)"), std::string::npos)
        << bad.err;
    EXPECT_EQ(bad.err.find("the box cannot"), std::string::npos) << "not blamed on the box";
    EXPECT_NE(bad.err.find("nothing was sent to the box"), std::string::npos) << bad.err;
    EXPECT_EQ(state()["link"]["requests"].get<long long>(), 0) << "nothing was sent";
    // The box still reports its old version 1203.
    const Finished info = cli({"--json", "info"});
    EXPECT_EQ(nlohmann::json::parse(info.out)["version"], "1203");

    // A 1500-byte image: a version header, padded with 0x5a bytes; after it is downloaded, info
    // reports version 1300 and progress is printed from 0% to 100%.
    std::string image = "OPBOX-VERSION=1300;DATE=2026-01-02";
    image.resize(1500, '\x5a');
    const auto good = dir_.write("good.bin", image);
    const Finished done = cli({"download", good.string()});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_NE(done.out.find("0/1500 bytes 0%"), std::string::npos) << done.out;
    EXPECT_NE(done.out.find("1500/1500 bytes 100%"), std::string::npos) << done.out;
    const Finished after = cli({"--json", "info"});
    EXPECT_EQ(nlohmann::json::parse(after.out)["version"], "1300") << after.out;
}

} // namespace
} // namespace kq3::testing

namespace kq3::testing {
namespace {

// WEGRIX_ALIAS_DIR points the alias folder into the temporary directory; the simulator's scope
// ends before the variable is unset. The JSON listing has one port per line, and the COM3 entry
// must point at the simulator's endpoint with kind "alias".
TEST(CliPorts, ListsTheComAliasAndOpensThroughIt) {
    const wegrix::testing::TempDir dir;
    const auto aliases = dir.path() / "ports";
    ::setenv("WEGRIX_ALIAS_DIR", aliases.c_str(), 1);
    {
        opbox::testing::SimProcess sim({"--tcp", "127.0.0.1:0", "--alias", "COM3"});
        const Finished listed = runCli({"--json", "ports"}, dir.path());
        EXPECT_EQ(listed.status, 0) << listed.err;
        std::istringstream lines(listed.out);
        bool found = false;
        for (std::string line; std::getline(lines, line);) {
            const auto port = nlohmann::json::parse(line);
            found = found || (port["port"] == "COM3" && port["target"] == sim.endpoint() &&
                              port["kind"] == "alias");
        }
        EXPECT_TRUE(found) << listed.out;
        EXPECT_EQ(runCli({"--port", "COM3", "zero"}, dir.path()).status, 0);
    }
    ::unsetenv("WEGRIX_ALIAS_DIR");
}

} // namespace
} // namespace kq3::testing

namespace kq3::testing {
namespace {

namespace fs = std::filesystem;

// WEGRIX_SYSFS_ROOT and WEGRIX_SERIAL_BY_ID point the port search at the tree built here, and both
// runs happen before these variables are unset.
TEST(CliPorts, ListsEachUsbAdapterWithItsStableName) {
    const wegrix::testing::TempDir dir;
    // A sysfs tree with two adapters on the usb bus, and udev's by-id links.
    const auto sys = dir.path() / "sys";
    fs::create_directories(sys / "bus/usb");
    for (const char* tty : {"ttyUSB0", "ttyUSB1"}) {
        const auto device = sys / "devices/usb1/1-1" / tty;
        fs::create_directories(device);
        fs::create_directory_symlink(sys / "bus/usb", device / "subsystem");
        fs::create_directories(sys / "class/tty" / tty);
        fs::create_directory_symlink(device, sys / "class/tty" / tty / "device");
    }
    const auto byId = dir.path() / "by-id";
    fs::create_directories(byId);
    // Only ttyUSB1 has a by-id link, so only it gets a stable name; ttyUSB0 is listed without one.
    fs::create_symlink("../../ttyUSB1", byId / "usb-FTDI_FT232R_USB_UART_A10K5T2Q-if00-port0");
    ::setenv("WEGRIX_SYSFS_ROOT", sys.c_str(), 1);
    ::setenv("WEGRIX_SERIAL_BY_ID", byId.c_str(), 1);
    ::setenv("WEGRIX_ALIAS_DIR", (dir.path() / "no-aliases").c_str(), 1);
    const Finished listed = runCli({"ports"}, dir.path());
    const Finished json = runCli({"--json", "ports"}, dir.path());
    ::unsetenv("WEGRIX_SYSFS_ROOT");
    ::unsetenv("WEGRIX_SERIAL_BY_ID");
    ::unsetenv("WEGRIX_ALIAS_DIR");

    const std::string stable = (byId / "usb-FTDI_FT232R_USB_UART_A10K5T2Q-if00-port0").string();
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("/dev/ttyUSB0 (usb)\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("/dev/ttyUSB1 " + stable + " (usb)\n"), std::string::npos)
        << listed.out;
    std::istringstream lines(json.out);
    std::vector<nlohmann::json> usb;
    for (std::string line; std::getline(lines, line);) {
        const auto port = nlohmann::json::parse(line);
        if (port["kind"] == "usb")
            usb.push_back(port);
    }
    ASSERT_EQ(usb.size(), 2u) << json.out;
    EXPECT_EQ(usb[0]["port"], "/dev/ttyUSB0");
    EXPECT_FALSE(usb[0].contains("stable_name"));
    EXPECT_EQ(usb[1]["port"], "/dev/ttyUSB1");
    EXPECT_EQ(usb[1]["stable_name"], stable);
}

// A device path that does not exist gives status 3, and the message names the path and the result
// code.
TEST(CliPorts, APortThatIsNotThereIsNamedSo) {
    const wegrix::testing::TempDir dir;
    const Finished info = runCli({"--port", "/dev/ttyUSB-not-here", "info"}, dir.path());
    EXPECT_EQ(info.status, 3);
    EXPECT_NE(info.err.find("open /dev/ttyUSB-not-here failed: the port could not be opened "
                            "(result code -2): no such device: /dev/ttyUSB-not-here is not "
                            "there (is the adapter plugged in?)"),
              std::string::npos)
        << info.err;
}

} // namespace
} // namespace kq3::testing
