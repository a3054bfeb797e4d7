/*
 * Backs large pixel buffers with transparent huge pages: allocatePixelBuffer takes aligned memory
 * and hands it to adviseHugePages, which also accepts a buffer allocated elsewhere.
 */
#include "platform/graphics/HugePages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

void adviseHugePages(void* data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHugePage = std::uintptr_t { 2 } << 20;
    if (!data || bytes < 2 * kHugePage)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // The start rounds up and the end down, so no memory outside the buffer is advised: 5 MiB
    // starting at address 1 MiB gives 2 to 6 MiB.
    const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    if (end > begin)
        (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void* allocatePixelBuffer(std::size_t bytes) noexcept
{
    constexpr std::size_t kHugePage = std::size_t { 2 } << 20;
    if (bytes < 2 * kHugePage)
        return std::malloc(bytes ? bytes : 1);
    // aligned_alloc wants a multiple of the alignment, so 5 MiB becomes 6.
    const std::size_t whole = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void* memory = std::aligned_alloc(kHugePage, whole);
    if (memory)
        adviseHugePages(memory, whole);
    return memory;
}

} // namespace platform
