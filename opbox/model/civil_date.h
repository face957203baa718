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

    // A day of the Gregorian calendar with a four-digit year.
    bool valid() const {
        if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
            return false;
        constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    }

    std::string text() const {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year % 10000, month % 100, day % 100);
        return buf;
    }
};

} // namespace opbox
