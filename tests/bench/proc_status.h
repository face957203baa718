// Figures of the benchmark's own process from /proc/self/status.
#pragma once

#include <fstream>
#include <string>

namespace kq3::bench {

// A figure such as "VmRSS:" or "VmHWM:", in KiB; 0 when the line is missing.
inline long statusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == field) {
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

} // namespace kq3::bench
