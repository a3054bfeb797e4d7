// A temporary copy of a 1 GiB file (as the queued session makes of every
// finished download), side by side with std::filesystem::copy_file of the
// same file in the same run: time, the ratio to the reference, and the
// process's peak resident memory before and after (the copy goes through
// the kernel or 512 KiB chunks and must not hold the file).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/files/NSFileManager+MPExtension.h"
#include "platform/foundation/Container.h"

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

long peakResidentMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

} // namespace

int main()
{
    std::string folder = (fs::temp_directory_path() / "steward-bench-copy-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return 1;
    platform::Container::setRoot(folder + "/container");
    const std::string source = folder + "/download.bin";
    {
        std::ofstream out(source, std::ios::binary);
        std::vector<char> block(1 << 20, 'd');
        for (int i = 0; i < 1024; ++i)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }

    long before = peakResidentMiB();
    auto start = Clock::now();
    auto copy = NSFileManager_MPExtension::createTemporaryFile(source);
    double ours = seconds(start);
    long after = peakResidentMiB();

    start = Clock::now();
    fs::copy_file(source, folder + "/reference.bin");
    double reference = seconds(start);

    std::printf("temporary copy of 1 GiB: %s in %.2f s; std::filesystem::copy_file %.2f s; ratio %.2f\n",
        copy ? "complete" : "FAILED", ours, reference, reference > 0 ? ours / reference : 0.0);
    std::printf("peak resident %ld MiB before, %ld MiB after (growth %ld MiB)\n", before, after, after - before);
    fs::remove_all(folder);
    return copy ? 0 : 1;
}
