// What the box keeps in its EEPROM across power cycles, and its factory
// defaults. Everything else in the box is volatile.
#pragma once

#include "opbox/model/bootloader.h"
#include "opbox/model/seal_record.h"
#include "opbox/model/temperature_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace opbox {

struct NonVolatile {
    std::string password = "480913";
    std::string hardwareId = "OPBOX-HW21-000001";
    FirmwareVersion firmware{"1203", {2024, 3, 18}};

    int capacityRow = 7;  // 30 kg
    int precisionRow = 5; // single range, 6000 divisions
    int mainUnit = 0;     // kg
    int windLevel = 1;
    int countryCode = 0;
    int powerOnProtocol = 3; // digital

    // Calibration: zero AD and span (full-weight AD minus zero AD), learnt.
    std::int32_t zeroAd = 84210;
    double span = 300000;
    // Quadratic linearity correction: x' = x - a x (1 - x), x the fraction of span.
    double linearity = 0; // filled by factoryDefaults()

    // Gravity of the calibration site and of the usage site, with the city
    // codes they were given by (255 = given by value).
    int siteMode = 1;
    int calibrationCity = 0;
    std::int32_t calibrationGravityMicro = 0; // filled by factoryDefaults()
    int usageCity = 0;
    std::int32_t usageGravityMicro = 0;

    bool temperatureCompensation = false;
    std::vector<TemperaturePoint> temperaturePoints;

    SealRecord certificationSeal;
    SealRecord actualSeal;

    bool operator==(const NonVolatile&) const = default;
};

NonVolatile factoryDefaults();

// Why a set of parameters cannot be used (a value outside its table), or nullopt.
std::optional<std::string> validate(const NonVolatile& nv);

} // namespace opbox
