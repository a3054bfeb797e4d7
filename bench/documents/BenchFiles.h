#pragma once
// Shared helpers of the documents benchmarks: a scratch folder, many small
// files, timing a shell command, and running the main run loop until a
// condition holds.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/Stopwatch.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"

namespace documents_bench {

inline std::string scratchFolder(const char* name)
{
    std::string folder = (std::filesystem::temp_directory_path() / (std::string("steward-bench-") + name + "-XXXXXX")).string();
    if (!::mkdtemp(folder.data()))
        std::exit(1);
    // The application's container (caches, defaults) stays in the scratch folder too.
    platform::Container::setRoot(folder + "/container");
    return folder;
}

inline void makeFiles(const std::string& folder, int count, const std::string& prefix = "file")
{
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i)
        std::ofstream(folder + "/" + prefix + std::to_string(i) + ".txt") << i;
}

// Seconds the shell command took (its output discarded).
inline double timeCommand(const std::string& command)
{
    benchsupport::Stopwatch watch;
    int status = std::system((command + " > /dev/null 2>&1").c_str());
    if (status != 0)
        std::fprintf(stderr, "reference command failed: %s\n", command.c_str());
    return watch.elapsed().seconds;
}

template <class Pred>
void spinUntil(Pred done)
{
    auto loop = platform::RunLoop::current();
    while (!done())
        loop->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::now().addingTimeInterval(0.01));
}

} // namespace documents_bench
