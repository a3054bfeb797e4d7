#pragma once
// Reads the print data a raw listener kept back as the driver kit's
// printer language: the pages of one job and the size of their raster.
// Plain functions; any thread.

#include <cstddef>
#include <string>
#include <vector>

#include "printui/testing/RawJobListener.h"

namespace printui_testing {

struct DecodedRawJob {
    // Empty when the stream parsed and every raster row decoded.
    std::string error;
    std::size_t pageCount { 0 };
    // Per page: the number of raster rows and the widest plane row, in bytes.
    std::vector<std::size_t> rowCounts;
    std::vector<std::size_t> rowBytes;
};

[[nodiscard]] DecodedRawJob decodeRawJob(const RawJobListener::Job& job);

} // namespace printui_testing
