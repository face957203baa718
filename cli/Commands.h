// The commands of kq3-cli. Each opens the port, does one job and closes it,
// and returns the process's exit status.
#pragma once

#include "cli/Output.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kq3::cli {

struct CommonOptions {
    std::string port = "COM1";
    std::int32_t baud = 9600;
    std::string passwordFile; // empty: KQ3.ini beside the executable
    bool json = false;
    bool factory = false; // run factory commands inside the factory bracket
};

struct WeightOptions {
    bool watch = false;
    std::int32_t rate = 10;
    std::optional<std::int64_t> count;
    std::string csvFile;
};

// One site of a calibration as given on the command line: a city name, a
// gravity in m/s², or latitude (degrees) and altitude (metres). Texts, so
// they are read by the window's own rules.
struct SiteOption {
    std::string city;
    std::string gravity;
    std::string latitude;
    std::string altitude;
};

struct CalibrateOptions {
    SiteOption calibration;
    SiteOption usage;
    bool sameCity = false;
};

// A verification run: the plan as given on the command line. Without
// --points, --class and --e the box's own instrument and its default plan.
struct VerifyOptions {
    std::string points; // "0,7500,15000" grams; empty: the default plan's loads
    bool upOnly = false;
    std::optional<double> repeatLoadGrams;
    std::optional<int> repeatCount;
    std::string accuracyClass; // with divisionGrams: a single-range instrument
    std::optional<double> divisionGrams;
    std::string site;       // the report's site; empty: the city of the box's gravity
    std::string reportFile; // PDF
    std::string csvFile;
};

class Commands {
public:
    explicit Commands(CommonOptions common) : common_(std::move(common)), out_(common_.json) {}

    int ports();
    int info();
    int weight(const WeightOptions& options);
    int zero();
    int tare();
    int presetTare(std::int32_t divisions);
    int unit(const std::string& name);
    int protocol(const std::string& name, bool powerOn);
    int learn(const std::string& what);
    int set(const std::string& what, const std::string& value);
    int temperature(const std::string& what);
    int seals();
    int repair();
    int clearParameters();
    // The city table: code, names, latitude, altitude and the gravity the box
    // gives the city.
    int cities();
    int calibrate(const CalibrateOptions& given);
    int correctGravity(std::int32_t referenceGrams);
    int download(const std::string& file);
    // Guides a verification run with test weights; prompts on stderr.
    int verify(const VerifyOptions& options);

    // Reports a usage error found after parsing (a value no table holds).
    int usageError(const std::string& command, const std::string& message);

private:
    CommonOptions common_;
    Output out_;
};

} // namespace kq3::cli
