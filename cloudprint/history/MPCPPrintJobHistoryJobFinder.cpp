/*
 * Asks the service manager for one page of jobs at a time and hands the ones not seen before to
 * the delegate. m_allJobsObtained carries the state of the cycle: false while pages are being
 * walked, true once the walk has ended and a timer tick may begin the next. Answers go through
 * manageJobs, which asks for the following page or ends the cycle. Requests use shared_from_this,
 * so a shared_ptr must own the finder before it starts.
 */
#include "cloudprint/history/MPCPPrintJobHistoryJobFinder.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatting.h"

MPCPPrintJobHistoryJobFinder::MPCPPrintJobHistoryJobFinder(std::shared_ptr<GBCloudPrintServiceManager> serviceManager)
    : m_serviceManager(std::move(serviceManager))
{
}

MPCPPrintJobHistoryJobFinder::~MPCPPrintJobHistoryJobFinder()
{
    m_serviceManager->dismissSender(this);
    if (m_timer)
        m_timer->invalidate();
}

void MPCPPrintJobHistoryJobFinder::start()
{
    m_thread.check();
    if (m_started)
        return;
    m_started = true;
    std::weak_ptr<MPCPPrintJobHistoryJobFinder> weak = weak_from_this();
    m_timer = platform::Timer::scheduled(cycleInterval, true, [weak](platform::Timer&) {
        if (auto finder = weak.lock())
            finder->onTimer();
    });
    // A stop in mid-cycle can leave this false, and onTimer would then return without asking for
    // page 1.
    m_allJobsObtained = true;
    onTimer();
}

void MPCPPrintJobHistoryJobFinder::stop()
{
    m_thread.check();
    if (!m_started)
        return;
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    m_started = false;
}

void MPCPPrintJobHistoryJobFinder::setMaxNumberOfPages(std::size_t pages)
{
    if (pages <= m_maxNumberOfPages)
        return;
    m_maxNumberOfPages = pages;
    // A running cycle picks up the new limit in manageJobs. A finished one asks again for the page
    // it ended on, where jobs already in m_jobs are passed over.
    if (m_allJobsObtained) {
        m_allJobsObtained = false;
        if (m_started)
            browse();
    }
}

bool MPCPPrintJobHistoryJobFinder::containsJob(const GBCloudPrintPrintJob& job) const
{
    auto id = job.jobID();
    return id && m_jobs.count(*id) > 0;
}

void MPCPPrintJobHistoryJobFinder::onTimer()
{
    if (!m_allJobsObtained)
        return;
    m_allJobsObtained = false;
    m_currentPage = 1;
    browse();
}

void MPCPPrintJobHistoryJobFinder::browse()
{
    if (m_allJobsObtained)
        return;
    auto page = std::make_shared<GBCloudPrintPrintJobs>();
    page->resultsPerPage = 10;
    page->pageNumber = static_cast<std::int64_t>(m_currentPage);
    m_serviceManager->resolveObject(page, GBCloudPrintServiceManager::Sender(shared_from_this(), this));
}

void MPCPPrintJobHistoryJobFinder::serviceManagerDidResolveObject(GBCloudPrintServiceManager&,
    const std::shared_ptr<GBCloudPrintObject>& object)
{
    if (auto page = std::dynamic_pointer_cast<GBCloudPrintPrintJobs>(object))
        manageJobs(*page);
}

void MPCPPrintJobHistoryJobFinder::serviceManagerDidFailWithError(GBCloudPrintServiceManager&, const platform::Error&,
    const std::shared_ptr<GBCloudPrintObject>&)
{
    m_allJobsObtained = true;
}

void MPCPPrintJobHistoryJobFinder::manageJobs(const GBCloudPrintPrintJobs& page)
{
    const platform::Date cutoff = platform::Date::now().addingTimeInterval(-jobsTimeInterval);
    for (const auto& reference : page.jobReferences()) {
        // A date that cannot be parsed never counts as older than the cutoff, so that job is still
        // handed on.
        auto created = platform::DateFormatting::parseISO8601(reference->dateTimeAtCreation.value_or(std::string()));
        // The list is newest first: the first older job ends the cycle.
        if (created && *created < cutoff) {
            m_allJobsObtained = true;
            break;
        }
        manageJobReference(reference);
    }
    if (m_currentPage >= m_maxNumberOfPages)
        m_allJobsObtained = true;
    if (m_allJobsObtained)
        return;
    // With a limit of 3 and numberOfPages 2, page 1 leads to page 2, which ends the cycle; an
    // answer without numberOfPages ends it too.
    if (page.numberOfPages && static_cast<std::int64_t>(m_currentPage) < *page.numberOfPages) {
        ++m_currentPage;
        browse();
    } else {
        m_allJobsObtained = true;
    }
}

void MPCPPrintJobHistoryJobFinder::manageJobReference(const std::shared_ptr<GBCloudPrintJobReference>& reference)
{
    auto job = GBCloudPrintPrintJob::jobWithReference(reference);
    auto id = job ? job->jobID() : std::nullopt;
    if (!id || m_jobs.count(*id))
        return;
    // Stored before the delegate is told, so containsJob is already true inside the callback and
    // later cycles stay silent about this job.
    m_jobs[*id] = job;
    if (auto listener = delegate.lock())
        listener->printJobHistoryFinderDidFindJob(*this, job);
}
