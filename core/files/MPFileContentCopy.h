#pragma once
// Copies the rest of one open file into another, in the kernel where it
// can (copy_file_range), else through a 512 KiB buffer. Used by the
// temporary copies of downloads, so large files never pass through memory
// whole.
// Thread-safe: it touches only the descriptors it is given.

#include <cstddef>
#include <cstdint>

namespace MPFileContentCopy {

inline constexpr std::size_t kChunkSize = 512 * 1024;

struct Outcome {
    enum class Failure { None, Read, Write };
    std::uint64_t bytesCopied { 0 };
    Failure failure { Failure::None };
    int systemError { 0 }; // errno of the failure
};

// Copies from `from`'s file position to its end, writing at `to`'s file
// position; both positions move past what was copied. The kernel's copy is
// tried first; where it refuses (another file system, a file kind it does
// not handle) or fails, the copy goes on from where it stopped with read
// and write, which also tell a failed read from a failed write.
[[nodiscard]] Outcome copyRemainingContents(int from, int to);

// Writes every byte (retrying short writes); false with errno set on failure.
[[nodiscard]] bool writeAll(int fd, const std::uint8_t* bytes, std::size_t length);

} // namespace MPFileContentCopy
