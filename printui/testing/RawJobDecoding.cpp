#include "printui/testing/RawJobDecoding.h"

#include <algorithm>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/PCLStream.h"

namespace printui_testing {

DecodedRawJob decodeRawJob(const RawJobListener::Job& job)
{
    DecodedRawJob result;
    std::vector<trux::testing::PCLItem> items;
    if (!trux::testing::ParsePCL(std::string(job.bytes.begin(), job.bytes.end()), items)) {
        result.error = "the stream ends inside a command";
        return result;
    }
    auto decoded = trux::testing::DecodeRaster(items);
    result.error = decoded.error;
    result.pageCount = decoded.pages.size();
    for (const auto& page : decoded.pages) {
        std::size_t widest = 0;
        for (const auto& [row, planes] : page.rows)
            for (const auto& plane : planes)
                widest = std::max(widest, plane.size());
        result.rowCounts.push_back(page.rows.size());
        result.rowBytes.push_back(widest);
    }
    return result;
}

} // namespace printui_testing
