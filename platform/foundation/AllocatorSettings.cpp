// How the C library's allocator gives freed memory back, set once when the
// foundation library loads (before any thread of ours starts).
//
// glibc raises its thresholds after a large block is freed: blocks up to the
// size of the largest one freed then come from the heaps instead of their
// own mappings, and a heap keeps up to twice that size free at its top. After
// a scan page or a photo (tens of megabytes) every thread's heap may keep
// megabytes it no longer uses. malloc_trim gives back the free blocks of
// every heap and the top of the main one, but not the top of the other
// threads' heaps, so that memory stayed with the process.
//
// Fixed thresholds instead: blocks of 128 KiB or more get mappings of their
// own, returned when freed, and a heap shrinks once more than 128 KiB is free
// at its top (glibc's starting values, kept).

#include <malloc.h>

namespace allocator_settings {

constexpr int kThreshold = 128 * 1024;

const bool g_applied = [] {
    // Setting either threshold also turns off glibc's raising of both.
    const bool trim = ::mallopt(M_TRIM_THRESHOLD, kThreshold) == 1;
    const bool mapped = ::mallopt(M_MMAP_THRESHOLD, kThreshold) == 1;
    return trim && mapped;
}();

} // namespace allocator_settings
