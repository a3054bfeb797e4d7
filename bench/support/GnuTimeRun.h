#pragma once
// A reference program run to its end under GNU time, for benchmarks that
// set a command-line tool beside our code: its wall and processor time and
// the peak resident size of the program alone (a child spawned straight
// from the benchmark would count the benchmark's pages, which it shares
// until it executes the program, in its own peak).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

extern char** environ;

namespace benchsupport {

struct ProgramFigures {
    double wallSeconds { 0 };
    double cpuSeconds { 0 };
    long peakKiB { 0 };
};

// Nothing when the program could not start, failed or reported no peak.
// Its standard output goes to `outputPath`; `peakFile` is a scratch file.
inline std::optional<ProgramFigures> runUnderGnuTime(const std::vector<std::string>& program, const std::string& peakFile,
    const std::string& outputPath = "/dev/null")
{
    std::vector<std::string> argv { "/usr/bin/time", "-f", "%M", "-o", peakFile };
    argv.insert(argv.end(), program.begin(), program.end());
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    ProgramFigures figures;
    figures.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    figures.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    figures.peakKiB = std::atol(testsupport::readFile(peakFile).c_str());
    if (figures.peakKiB <= 0)
        return std::nullopt;
    return figures;
}

} // namespace benchsupport
