#include "cloudprint/operations/MPCPFinishReport.h"

#include "platform/foundation/RunLoop.h"

MPCPFinishReport::~MPCPFinishReport()
{
    withdraw();
}

void MPCPFinishReport::schedule(double delay, std::function<void()> report)
{
    withdraw();
    m_pending = true;
    // The report keeps its job, and so this object, alive until it has run.
    platform::RunLoop::current()->performAfterDelay(delay, this, [this, report = std::move(report)] {
        m_pending = false;
        report();
    });
}

void MPCPFinishReport::withdraw()
{
    platform::RunLoop::current()->cancelPerforms(this);
    m_pending = false;
}
