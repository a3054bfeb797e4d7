// Nothing of its own but the entry libFuzzer calls: the target that owns
// this file precompiles the common headers, compiled for coverage as the
// fuzz targets are, that every fuzz target then reuses
// (cmake/StewardTargets.cmake). libFuzzer's own main links in.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t)
{
    return 0;
}
