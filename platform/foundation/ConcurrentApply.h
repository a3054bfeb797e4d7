#pragma once
// Runs `body` over the range [0, count) in chunks, on the calling thread and
// on up to `threads - 1` threads of the process's worker pool, and returns
// when every chunk has run. For work that mostly waits on the kernel or on
// fresh memory, which several cores do side by side. With one thread the
// whole range goes to one call. `body` must be safe to run at once on
// different chunks; it is never called after the return.

#include <cstddef>
#include <functional>

namespace platform {

void concurrentApply(std::size_t count, std::size_t chunk, unsigned threads,
    const std::function<void(std::size_t begin, std::size_t end)>& body);

// The threads worth using for such work here: the cores, at most `most`.
[[nodiscard]] unsigned concurrentThreads(unsigned most);

} // namespace platform
