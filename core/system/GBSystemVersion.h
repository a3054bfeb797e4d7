#pragma once
// The running system's version as one comparable number:
// major × 10000 + minor × 100 + patch (8.0 is 80000).
// Thread-safe: functions without shared state.

#include <string_view>

class GBSystemVersion {
public:
    // Computed from the current device's version on first need and kept
    // for the process.
    static unsigned systemVersion();
    // The rule itself: parts split at ".", each read as an integer,
    // missing parts counting 0.
    static unsigned versionNumber(std::string_view versionText);
};
