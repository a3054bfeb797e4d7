#pragma once
// The engine's core: settings, process log, timers and down-sampler, and
// the per-photo scenario and pruning steps.
//
// A core belongs to one engine and is used by one thread at a time. Log
// lines are written whole, so lines of engines on several threads may
// interleave but are never torn.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CDownSample.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace trux {

class CBNImage;
struct BNEngineRecord;

constexpr const char* kBNVersion = "A.06.04.012";

class CBNCore {
public:
    static constexpr int kMaxTimers = 20;
    static constexpr int kNoTimer = -1;

    // `log` is the process log's stream (the standard error stream for
    // engines made through BNCreate).
    explicit CBNCore(std::ostream* log);
    virtual ~CBNCore();
    CBNCore(const CBNCore&) = delete;
    CBNCore& operator=(const CBNCore&) = delete;

    bool processLogOn() const { return m_processLog; }
    bool timersOn() const { return m_timers; }
    const std::string& algorithmFlags() const { return m_algorithmFlags; }
    const std::string& debugFlags() const { return m_debugFlags; }

    // Writes one line (a newline is added) when the process log is on.
    void LogLine(const std::string& line) const;

    // Registers a timer when timers are on; kNoTimer otherwise or when the
    // table is full.
    int RegisterTimer(const char* name);
    void TimerStart(int index);
    void TimerStop(int index);
    uint64_t TimerTotalMicroseconds(int index) const;

    CDownSample* downSampler() const { return m_downSampler.get(); }
    bool downSamplingOn() const { return m_downSampling; }

    // Prepares the statistics and lets each algorithm pre-scan the photo.
    int32_t DetermineScenario(CBNImage& image, BNEngineRecord& record);
    // Drops the algorithms the photo does not need.
    void Prune(CBNImage& image, BNEngineRecord& record);

private:
    struct Timer {
        std::string name;
        uint64_t start = 0;
        uint64_t stop = 0;
        uint64_t totalMicroseconds = 0;
        int state = 0;
    };

    std::ostream* m_log = nullptr;
    bool m_processLog = false;
    bool m_timers = false;
    std::string m_algorithmFlags;
    std::string m_debugFlags;
    Timer m_timerTable[kMaxTimers];
    int m_timerCount = 0;
    int m_preProcessTimer = kNoTimer;
    int m_dsPreProcessTimer = kNoTimer;
    std::unique_ptr<CDownSample> m_downSampler;
    bool m_downSampling = false;
};

}  // namespace trux
