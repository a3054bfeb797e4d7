/*
 * Collects in one set the paths of jobs that are not ours, and picks from a later list the single
 * processing print job whose path is not in it.
 */
#include "printui/toolbar/MPPrinterJobRecordMatcher.h"

#include "tova/resources/MPTOVAJob.h"

void MPPrinterJobRecordMatcher::noteJobsListedAtStart(const MPDeviceJobList::JobList& jobs)
{
    for (const auto& job : jobs)
        if (job && job->URL())
            m_foreign.insert(*job->URL());
}

void MPPrinterJobRecordMatcher::noteFollowed(const IMPJob& job)
{
    if (job.URL())
        m_foreign.insert(*job.URL());
}

std::shared_ptr<IMPJob> MPPrinterJobRecordMatcher::ourJob(const MPDeviceJobList::JobList& jobs) const
{
    std::shared_ptr<IMPJob> found;
    for (const auto& job : jobs) {
        if (!job || !job->URL() || job->category() != MPDeviceJobCategoryPrint || job->state() != MPDeviceJobStateProcessing)
            continue;
        if (m_foreign.count(*job->URL()))
            continue;
        // A path listed twice still counts as one job; only a different path makes the choice
        // unclear.
        if (found && found->URL() != job->URL())
            return nullptr; // two new print jobs: which one is ours cannot be told
        found = job;
    }
    return found;
}
