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

// Memory for a pixel buffer: from 4 MiB on, aligned to huge pages and
// advised for them as a whole (a buffer that starts or ends inside a huge
// page takes ordinary pages there, up to 2 MiB at each end, each with a
// fault of its own). Contents undefined; free it with std::free. Null when
// none can be had.
[[nodiscard]] void* allocatePixelBuffer(std::size_t bytes) noexcept;

} // namespace platform
