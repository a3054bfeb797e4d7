#pragma once
// Elapsed and processor time of one measured stretch, for benchmarks that
// print both: processor time is disturbed far less by a busy machine.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace benchsupport {

struct Timing {
    double seconds { 0 };
    double cpuSeconds { 0 };
};

inline double processCPUSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto toSeconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

class Stopwatch {
public:
    Timing elapsed() const
    {
        return { std::chrono::duration<double>(std::chrono::steady_clock::now() - m_begin).count(),
            processCPUSeconds() - m_cpuBegin };
    }

private:
    std::chrono::steady_clock::time_point m_begin { std::chrono::steady_clock::now() };
    double m_cpuBegin { processCPUSeconds() };
};

// The better of two rounds, each figure on its own.
inline Timing best(Timing a, Timing b)
{
    return { std::min(a.seconds, b.seconds), std::min(a.cpuSeconds, b.cpuSeconds) };
}

// The middle figure of several rounds (the upper middle of an even count;
// 0 for none).
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace benchsupport
