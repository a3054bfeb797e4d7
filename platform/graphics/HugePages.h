#pragma once
// Large pixel buffers ask the kernel for transparent huge pages. Written
// for the first time, a camera frame of some 40 MB otherwise takes about
// 10,000 page faults, which on a virtual machine cost more than the work
// done on its pixels. Thread-safe: a system call on memory the caller owns.

#include <cstddef>

namespace platform {

// Advises huge pages for the whole 2 MiB blocks inside [data, data + bytes)
// of a buffer of 4 MiB or more, best before it is first written. A hint:
// the system may ignore it, and nothing else changes.
void adviseHugePages(void* data, std::size_t bytes);

} // namespace platform
