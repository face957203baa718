// A calendar date as the box records it (seal records, firmware date).
#pragma once

#include <cstdio>
#include <string>

namespace opbox {

struct CivilDate {
    int year = 2024;
    int month = 1;
    int day = 1;
    bool operator==(const CivilDate&) const = default;

    std::string text() const {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year % 10000, month % 100, day % 100);
        return buf;
    }
};

} // namespace opbox
