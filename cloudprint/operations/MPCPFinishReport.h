#pragma once
// A cloud job's "finished" report, sent a moment later on the run loop of
// the thread that asks (both cloud jobs report a cancel or an abort so):
// a report asked for again replaces the one still waiting, and whether one
// waits can be asked. Lives on the job's thread; withdrawn when it goes.

#include <functional>

class MPCPFinishReport {
public:
    MPCPFinishReport() = default;
    ~MPCPFinishReport();
    MPCPFinishReport(const MPCPFinishReport&) = delete;
    MPCPFinishReport& operator=(const MPCPFinishReport&) = delete;

    // `report` runs `delay` seconds later, unless withdrawn or replaced
    // first; it keeps alive what it needs (the job).
    void schedule(double delay, std::function<void()> report);
    void withdraw();
    [[nodiscard]] bool isPending() const { return m_pending; }

private:
    bool m_pending { false };
};
