/*
 * Both figures are page counts multiplied by the page size and read afresh at each call: free
 * pages come from sysconf, resident pages from /proc/self/statm.
 */
#include "core/system/GBMemoryInfo.h"

#include <unistd.h>

#include <cstdio>
#include <limits>

namespace {

constexpr std::uint32_t kUnknown = std::numeric_limits<std::uint32_t>::max();

// Saturates instead of wrapping: 8 GiB (8589934592 bytes) gives 4294967295, where a bare cast
// would give 0.
std::uint32_t clamped(unsigned long long bytes)
{
    return bytes >= kUnknown ? kUnknown : static_cast<std::uint32_t>(bytes);
}

} // namespace

std::shared_ptr<GBMemoryInfo> GBMemoryInfo::sharedMemoryInfo()
{
    static auto info = std::make_shared<GBMemoryInfo>();
    return info;
}

std::uint32_t GBMemoryInfo::amountOfFreeMemory() const
{
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages < 0 || pageSize <= 0)
        return kUnknown;
    return clamped(static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize));
}

std::uint32_t GBMemoryInfo::amountOfMemoryUsedByCurrentTask() const
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return kUnknown;
    unsigned long long size = 0;
    unsigned long long resident = 0;
    // The first field is the total program size, read only to reach the resident count behind it.
    // Both are in pages, not bytes.
    int read = std::fscanf(statm, "%llu %llu", &size, &resident);
    std::fclose(statm);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (read != 2 || pageSize <= 0)
        return kUnknown;
    return clamped(resident * static_cast<unsigned long long>(pageSize));
}
