#pragma once
// A timer that fires on the run loops it is added to. A repeating timer
// fires every `interval` seconds (missed firings are skipped, not queued);
// a one-shot timer invalidates itself after firing.
// Thread-safe: a timer may be changed and invalidated from any thread; its
// block runs on the thread of the run loop that fires it.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SourceLocation.h"

namespace platform {

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Block = std::function<void(Timer&)>;

    // A timer not yet added to any run loop; it first fires `interval`
    // seconds after it is added (or at setFireDate). `where` is kept for
    // diagnostics (RunLoop::dumpPendingWork, PostedWork while it fires).
    static std::shared_ptr<Timer> create(double interval, bool repeats, Block block,
        SourceLocation where = SourceLocation::current());
    // A timer added to the current run loop in the default mode.
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Block block,
        SourceLocation where = SourceLocation::current());

    ~Timer();

    double timeInterval() const { return m_interval; }
    bool repeats() const { return m_repeats; }
    // Where the timer was made.
    const SourceLocation& createdAt() const { return m_createdAt; }
    double tolerance() const;
    void setTolerance(double seconds);
    Date fireDate() const;
    void setFireDate(Date date);

    // Calls the block now; a one-shot timer is then invalidated.
    void fire();
    void invalidate();
    bool isValid() const;

    struct Source;

private:
    friend class RunLoop;
    friend struct TimerDispatcher;
    Timer(double interval, bool repeats, Block block, SourceLocation where);
    void attach(const std::shared_ptr<RunLoop>& loop, std::string_view mode);
    void fireFromRunLoop();
    void rescheduleSources();

    const double m_interval;
    const bool m_repeats;
    const SourceLocation m_createdAt;
    Block m_block;
    mutable std::mutex m_mutex;
    bool m_valid { true };
    double m_tolerance { 0 };
    long long m_fireTimeMonotonicUs { -1 }; // -1 until first added
    std::vector<Source*> m_sources;
};

} // namespace platform
