#pragma once
// The process's own memory figures, read from /proc, for benchmarks that
// print peak memory beside their times.

#include <fstream>
#include <string>
#include <string_view>

namespace benchsupport {

// A field of /proc/self/status ("VmHWM:", "VmRSS:") in KiB; -1 when the
// field is not there.
inline long statusKiB(std::string_view field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field))
            return std::stol(line.substr(field.size()));
    return -1;
}

// Sets the peak resident size back to the present size, so that the next
// "VmHWM:" reading is the peak of what ran in between.
inline void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace benchsupport
