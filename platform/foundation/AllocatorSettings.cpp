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
// own, returned when freed (glibc's starting value, kept). Smaller blocks
// come from the heaps, which grow by 16 MiB more than asked and shrink
// only once more than 32 MiB is free at their top: every piece a network
// transfer receives is such a block, freed once delivered, and with a
// heap giving its top back after each burst (glibc's 128 KiB) the next
// burst faulted it in again page by page, so a 1 GiB download took about
// twice curl's time.
//
// And two heaps at most: the main thread's and one the other threads share.
// glibc otherwise gives threads that meet on a heap a new one, up to eight
// per core, and never lets one go; each keeps its top, its small free blocks
// and its half-used pages: after 20 scans and 20 prints nine heaps held
// 0.8 MB more than before, two hold 0.2 MB more. Small blocks come from
// each thread's own cache first, so sharing a heap costs little; large ones
// are mapped on their own anyway.

#include <malloc.h>

namespace allocator_settings {

constexpr int kMappedFrom = 128 * 1024;
constexpr int kTopPad = 16 << 20;
constexpr int kTrimPast = 32 << 20;
constexpr int kHeaps = 2;

const bool g_applied = [] {
    // Setting either threshold also turns off glibc's raising of both.
    const bool trim = ::mallopt(M_TRIM_THRESHOLD, kTrimPast) == 1;
    const bool pad = ::mallopt(M_TOP_PAD, kTopPad) == 1;
    const bool mapped = ::mallopt(M_MMAP_THRESHOLD, kMappedFrom) == 1;
    const bool heaps = ::mallopt(M_ARENA_MAX, kHeaps) == 1;
    return trim && pad && mapped && heaps;
}();

} // namespace allocator_settings
