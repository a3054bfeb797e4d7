#include "core/files/MPFileContentCopy.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace MPFileContentCopy {

namespace {

// One request to the kernel; it may copy less and is asked again.
constexpr std::size_t kKernelRequest = std::size_t { 1 } << 30;

// Copies in the kernel until the end of `from` or until the kernel stops
// helping; what is left is for the buffered copy.
void copyInKernel(int from, int to, Outcome& outcome)
{
    struct stat info;
    // Files whose size the kernel does not know (/proc, pipes) are read.
    if (::fstat(from, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return;
    for (;;) {
        ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, kKernelRequest, 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied <= 0)
            return; // the end, or a refusal: the buffered copy finds out which
        outcome.bytesCopied += static_cast<std::uint64_t>(copied);
    }
}

void copyThroughBuffer(int from, int to, Outcome& outcome)
{
    std::vector<std::uint8_t> chunk(kChunkSize);
    for (;;) {
        ssize_t got = ::read(from, chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            outcome.failure = Outcome::Failure::Read;
            outcome.systemError = errno;
            return;
        }
        if (got == 0)
            return;
        if (!writeAll(to, chunk.data(), static_cast<std::size_t>(got))) {
            outcome.failure = Outcome::Failure::Write;
            outcome.systemError = errno;
            return;
        }
        outcome.bytesCopied += static_cast<std::uint64_t>(got);
    }
}

} // namespace

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t length)
{
    while (length > 0) {
        ssize_t written = ::write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

Outcome copyRemainingContents(int from, int to)
{
    Outcome outcome;
    copyInKernel(from, to, outcome);
    // After the kernel's copy this is one read that finds the end.
    copyThroughBuffer(from, to, outcome);
    return outcome;
}

} // namespace MPFileContentCopy
