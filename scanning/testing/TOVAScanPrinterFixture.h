#pragma once
// A printer with the TOVA scan resources on the printer simulator: the
// discovery tree gains the scan job manifest, which lists ScanCaps,
// Status, BufferInfo and ScanJob under /Scan. Jobs posted to /Scan/Jobs
// become /Scan/Jobs/<n>; their records and page bytes are scripted by the
// test. Used on the test's main thread.

#include <string>

#include "tests/support/printer-simulator/PrinterSimulator.h"

namespace scanning_testing {

inline constexpr const char* kTOVAScanStatusPath = "/Scan/Status";
inline constexpr const char* kTOVABufferInfoPath = "/Scan/BufferInfo";
inline constexpr const char* kTOVAScanJobsPath = "/Scan/Jobs";

// Glass 2550 × 3508, feeder 2550 × 4200; 75, 150, 300, 600 dpi in colour
// and grey; "Color8" in JPEG with tone map and sharpening.
std::string tovaScanCaps();
std::string tovaScanStatus(const std::string& scannerState, const std::string& adfState = "");
std::string tovaBufferInfo(int width, int height);
// A job record; a pre-scan page only when `preState` is not empty, a
// post-scan page only when `postState` is not empty.
std::string tovaScanJobRecord(const std::string& preState, const std::string& binaryURL, const std::string& postState, int totalLines);
void installTOVAScanPrinter(testsupport::PrinterSimulator& printer);

} // namespace scanning_testing
