/*
 * Keeps the account's job list, newest first, and tells its delegates about added jobs, changed
 * states and failed cancels. Jobs come from the finder or registerJob, pass through the resolver
 * for their status, and enter m_jobs only when that status has arrived. A timer sends the
 * unfinished jobs of m_refreshRange through the resolver again. Each job's userInfo holds the
 * parsed date and the last recorded state, against which a new answer is compared. The finder and
 * resolver are made on first use and point back to the manager weakly, so a shared_ptr must own
 * it.
 */
#include "cloudprint/history/MPCPPrintJobHistoryManager.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/DateFormatting.h"

namespace print_job_history {

// The creation date, parsed once and kept in the job's userInfo.
std::optional<platform::Date> creationDate(GBCloudPrintPrintJob& job)
{
    platform::Value& info = job.userInfo();
    if (const platform::Date* kept = std::as_const(info)[MPCPPrintJobHistoryManager::kDateKey].asDate())
        return *kept;
    if (!job.status() || !job.status()->dateTimeAtCreation)
        return std::nullopt;
    // A date that does not parse is not kept, so the next call tries again.
    auto parsed = platform::DateFormatting::parseISO8601(*job.status()->dateTimeAtCreation);
    if (parsed)
        info.set(MPCPPrintJobHistoryManager::kDateKey, platform::Value(*parsed));
    return parsed;
}

std::optional<std::string> stateInfo(GBCloudPrintPrintJob& job)
{
    const platform::Value& kept = std::as_const(job.userInfo())[MPCPPrintJobHistoryManager::kStateInfoKey];
    return kept.isString() ? std::optional<std::string>(kept.stringValue()) : std::nullopt;
}

void setStateInfo(GBCloudPrintPrintJob& job, const std::string& state)
{
    job.userInfo().set(MPCPPrintJobHistoryManager::kStateInfoKey, platform::Value(state));
}

} // namespace print_job_history

std::shared_ptr<MPCPPrintJobHistoryManager> MPCPPrintJobHistoryManager::sharedPrintJobHistoryManager()
{
    static std::shared_ptr<MPCPPrintJobHistoryManager> shared
        = managerWithServiceManager(GBCloudPrintServiceManager::sharedServiceManager());
    return shared;
}

std::shared_ptr<MPCPPrintJobHistoryManager> MPCPPrintJobHistoryManager::managerWithServiceManager(
    std::shared_ptr<GBCloudPrintServiceManager> serviceManager)
{
    // Handing out a shared_ptr is what lets finder, resolver and cancelJob use shared_from_this.
    return std::shared_ptr<MPCPPrintJobHistoryManager>(new MPCPPrintJobHistoryManager(std::move(serviceManager)));
}

MPCPPrintJobHistoryManager::MPCPPrintJobHistoryManager(std::shared_ptr<GBCloudPrintServiceManager> serviceManager)
    : m_serviceManager(std::move(serviceManager))
{
}

MPCPPrintJobHistoryManager::~MPCPPrintJobHistoryManager()
{
    m_serviceManager->dismissSender(this);
    if (m_timer)
        m_timer->invalidate();
    // The members are tested directly because finder() and resolver() would create a missing
    // companion through shared_from_this, which throws once destruction has begun.
    if (m_finder)
        m_finder->stop();
    if (m_resolver)
        m_resolver->stop();
}

MPCPPrintJobHistoryJobFinder& MPCPPrintJobHistoryManager::finder()
{
    if (!m_finder) {
        m_finder = std::make_shared<MPCPPrintJobHistoryJobFinder>(m_serviceManager);
        // Copied once, at creation: a later change of findInterval does not reach a finder that
        // already exists.
        m_finder->cycleInterval = findInterval;
        // This pointer shares the manager's ownership count but points at its delegate side. The
        // finder stores it as a weak_ptr, so the two do not keep each other alive.
        m_finder->delegate = std::shared_ptr<MPCPPrintJobHistoryFinderDelegate>(shared_from_this(), this);
    }
    return *m_finder;
}

MPCPPrintJobHistoryJobResolver& MPCPPrintJobHistoryManager::resolver()
{
    if (!m_resolver) {
        m_resolver = std::make_shared<MPCPPrintJobHistoryJobResolver>(m_serviceManager);
        m_resolver->delegate = std::shared_ptr<MPCPPrintJobHistoryResolverDelegate>(shared_from_this(), this);
    }
    return *m_resolver;
}

void MPCPPrintJobHistoryManager::addDelegate(const std::shared_ptr<MPCPPrintJobHistoryManagerDelegate>& delegate)
{
    m_thread.check();
    for (const auto& held : m_delegates)
        if (held.lock() == delegate)
            return;
    m_delegates.push_back(delegate);
}

void MPCPPrintJobHistoryManager::removeDelegate(const MPCPPrintJobHistoryManagerDelegate* delegate)
{
    // Entries whose delegate has died are swept out as well. A delegate calling this from its own
    // destructor can no longer be locked, and is removed by that test.
    std::erase_if(m_delegates, [&](const auto& held) {
        auto live = held.lock();
        return !live || live.get() == delegate;
    });
}

void MPCPPrintJobHistoryManager::forEachDelegate(const std::function<void(MPCPPrintJobHistoryManagerDelegate&)>& call)
{
    // Walks a copy, so a callback may add or remove delegates. One removed during the walk can
    // still get this call if it is alive.
    auto listeners = m_delegates;
    for (const auto& held : listeners)
        if (auto live = held.lock())
            call(*live);
}

void MPCPPrintJobHistoryManager::start()
{
    m_thread.check();
    if (m_started)
        return;
    std::weak_ptr<MPCPPrintJobHistoryManager> weak = weak_from_this();
    // The range is read at each tick, so a later refreshJobsInRange changes what the timer
    // refreshes. The weak pointer keeps the timer from holding the manager alive.
    m_timer = platform::Timer::scheduled(refreshInterval, true, [weak](platform::Timer&) {
        if (auto manager = weak.lock())
            manager->refreshJobs(manager->m_refreshRange);
    });
    resolver().start();
    finder().start();
    refreshJobs(m_refreshRange);
    m_started = true;
    forEachDelegate([this](MPCPPrintJobHistoryManagerDelegate& delegate) { delegate.printJobHistoryManagerDidStart(*this); });
}

void MPCPPrintJobHistoryManager::stop()
{
    m_thread.check();
    if (!m_started)
        return;
    // The timer is set whenever m_started is true, so it needs no null test. The job list and the
    // refresh range survive a stop.
    m_timer->invalidate();
    m_timer.reset();
    resolver().stop();
    finder().stop();
    m_started = false;
    forEachDelegate([this](MPCPPrintJobHistoryManagerDelegate& delegate) { delegate.printJobHistoryManagerDidStop(*this); });
}

void MPCPPrintJobHistoryManager::reset()
{
    stop();
    // The companions may outlive the resets below, for instance when a callback from the resolver
    // led here; without a delegate they can no longer report into the emptied list.
    if (m_resolver)
        m_resolver->delegate.reset();
    if (m_finder)
        m_finder->delegate.reset();
    m_resolver.reset();
    m_finder.reset();
    m_serviceManager->dismissSender(this);
    m_jobs.clear();
    m_failedJobs = 0;
    m_refreshRange = {};
}

std::shared_ptr<GBCloudPrintPrintJob> MPCPPrintJobHistoryManager::jobWithID(const std::optional<std::string>& id) const
{
    // Two empty optionals compare equal, so without this test a missing identifier would match a
    // job that has none.
    if (!id)
        return nullptr;
    auto found = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const auto& job) { return job->jobID() == id; });
    return found == m_jobs.end() ? nullptr : *found;
}

void MPCPPrintJobHistoryManager::registerJob(const std::shared_ptr<GBCloudPrintPrintJob>& job)
{
    // The job is not listed yet: it goes ahead of the waiting ones and is added when its status
    // arrives. Jobs without an identifier or already listed are ignored.
    if (job && job->jobID() && !jobWithID(job->jobID()))
        resolver().resolveJob(job, true);
}

void MPCPPrintJobHistoryManager::updatePageLimit()
{
    // The finder reads ten jobs to a page, and jobs that failed to resolve take up places without
    // reaching the list. A limit of 25 gives 25 / 10 + 1 = 3 pages; with 5 failed jobs it is 30 /
    // 10 + 1 = 4. The finder ignores a smaller value, so lowering the limit does not take pages
    // back.
    finder().setMaxNumberOfPages((m_jobsLimit + m_failedJobs) / 10 + 1);
}

void MPCPPrintJobHistoryManager::setJobsLimit(std::size_t limit)
{
    m_jobsLimit = limit;
    updatePageLimit();
}

// ---- Refreshing

MPRange MPCPPrintJobHistoryManager::rangeToRefresh(MPRange requested, MPRange stored)
{
    // Passed through as it is; clampedRange later turns kMPNotFound into the whole list.
    if (requested.location == kMPNotFound)
        return { kMPNotFound, requested.length };
    if (stored.location == kMPNotFound)
        return requested;
    const std::size_t start = std::max(requested.location, stored.location);
    const std::size_t end = std::min(requested.location + requested.length, stored.location + stored.length);
    // Ranges that only touch have nothing in common: for { 10, 10 } against a stored { 0, 10 }
    // both start and end are 10, and the request is returned whole.
    if (end <= start)
        return requested;
    if (start == requested.location)
        return { start, end - start };
    return { start, requested.length };
}

void MPCPPrintJobHistoryManager::refreshJobsInRange(MPRange range)
{
    // Must be worked out before m_refreshRange is overwritten, since it compares the request with
    // the previous range. The timer uses the full new range from then on.
    const MPRange part = rangeToRefresh(range, m_refreshRange);
    m_refreshRange = range;
    refreshJobs(part);
}

MPRange MPCPPrintJobHistoryManager::clampedRange(MPRange range) const
{
    if (range.location == kMPNotFound)
        return { 0, m_jobs.size() };
    // Without this test, size() - 1 below would wrap around to a huge value.
    if (m_jobs.empty())
        return { 0, 0 };
    // With 12 jobs, { 10, 5 } becomes { 10, 2 }, and { 20, 5 } becomes { 11, 1 }: a start past the
    // end falls on the last job.
    const std::size_t location = std::min(range.location, m_jobs.size() - 1);
    return { location, std::min(range.length, m_jobs.size() - location) };
}

void MPCPPrintJobHistoryManager::refreshJobs(MPRange range)
{
    const MPRange chosen = clampedRange(range);
    // A copy: the resolver may answer while the list is walked.
    const auto jobs = m_jobs;
    for (std::size_t i = chosen.location; i < chosen.location + chosen.length && i < jobs.size(); ++i) {
        const auto& job = jobs[i];
        if (job->isCompleted())
            continue;
        // Records the state known before the request, so that printJobHistoryResolverDidResolveJob
        // can tell whether the answer changed it.
        if (job->status() && job->status()->state)
            print_job_history::setStateInfo(*job, *job->status()->state);
        resolver().resolveJob(job, false);
    }
}

// ---- Cancelling

void MPCPPrintJobHistoryManager::cancelJob(const std::shared_ptr<GBCloudPrintPrintJob>& job)
{
    m_thread.check();
    if (!job || std::find(m_jobs.begin(), m_jobs.end(), job) == m_jobs.end() || job->isCompleted())
        return;
    // A job that carries no cancel action gets one built from its own address: an entry point
    // ending in "jobs/7" or "jobs/7/" gives "jobs/7/cancel/" either way.
    if (!job->cancel()) {
        auto action = std::make_shared<GBCloudPrintPUTAction>();
        if (auto address = job->entryPoint()) {
            std::string path = *address;
            if (path.empty() || path.back() != '/')
                path += "/";
            action->URI = path + "cancel/";
        }
        job->setCancel(action);
    }
    if (!job->status())
        job->setStatus(std::make_shared<GBCloudPrintPrintJobStatus>());
    // Kept to put back should the service refuse.
    job->userInfo().set("stateBeforeCancel", platform::Value(job->status()->state.value_or(std::string())));
    // Both the state and its recorded copy are set before the request goes out, so delegates show
    // the cancel at once and later answers are recognised as arriving during a cancel.
    job->status()->state = "Canceling";
    print_job_history::setStateInfo(*job, "Canceling");
    forEachDelegate([&](MPCPPrintJobHistoryManagerDelegate& delegate) { delegate.printJobHistoryManagerJobStatusDidChange(*this, job); });
    m_serviceManager->performAction(job->cancel(), GBCloudPrintServiceManager::Sender(shared_from_this(), this));
}

void MPCPPrintJobHistoryManager::serviceManagerDidPerformAction(GBCloudPrintServiceManager&,
    const std::shared_ptr<GBCloudPrintAction>& action)
{
    // The action only leads back to its job; the job's real state comes from a fresh status
    // request, queued ahead of the waiting ones.
    if (auto job = action ? action->ancestorOfClass<GBCloudPrintPrintJob>() : nullptr)
        resolver().resolveJob(job, true);
}

void MPCPPrintJobHistoryManager::serviceManagerDidFailWithError(GBCloudPrintServiceManager&, const platform::Error& error,
    const std::shared_ptr<GBCloudPrintObject>& object)
{
    // Cancels are the only requests the manager sends in its own name, so a failure arriving here
    // belongs to one.
    auto job = object ? object->ancestorOfClass<GBCloudPrintPrintJob>() : nullptr;
    if (!job || !job->status())
        return;
    const platform::Value before = std::as_const(job->userInfo())["stateBeforeCancel"];
    // cancelJob stores an empty text when the job had no state, and that is turned back into none
    // here.
    job->status()->state = before.isString() && !before.stringValue().empty() ? std::optional<std::string>(before.stringValue())
                                                                                : std::nullopt;
    print_job_history::setStateInfo(*job, job->status()->state.value_or(std::string()));
    forEachDelegate([&](MPCPPrintJobHistoryManagerDelegate& delegate) {
        delegate.printJobHistoryManagerJobStatusDidChange(*this, job);
        delegate.printJobHistoryManagerDidFailToCancelJob(*this, job, error);
    });
}

// ---- Companions' reports

void MPCPPrintJobHistoryManager::printJobHistoryFinderDidFindJob(MPCPPrintJobHistoryJobFinder&,
    const std::shared_ptr<GBCloudPrintPrintJob>& job)
{
    // Not listed yet, because the creation date that decides its place is read from the status.
    resolver().resolveJob(job, false);
}

void MPCPPrintJobHistoryManager::insertSorted(const std::shared_ptr<GBCloudPrintPrintJob>& job)
{
    const auto date = print_job_history::creationDate(*job);
    // Newest first; a job without a date goes last, after its equals.
    auto at = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const auto& held) {
        const auto heldDate = print_job_history::creationDate(*held);
        // Stops at the first held job that is older or undated: among 12:00, 10:00 and an undated
        // job, one from 11:00 goes before 10:00. For a job without a date this never holds, and it
        // goes to the end.
        return date && (!heldDate || *heldDate < *date);
    });
    m_jobs.insert(at, job);
}

void MPCPPrintJobHistoryManager::printJobHistoryResolverDidResolveJob(MPCPPrintJobHistoryJobResolver&,
    const std::shared_ptr<GBCloudPrintPrintJob>& job)
{
    if (!job)
        return;
    if (!jobWithID(job->jobID())) {
        insertSorted(job);
        forEachDelegate([&](MPCPPrintJobHistoryManagerDelegate& delegate) { delegate.printJobHistoryManagerDidAddJob(*this, job); });
        return;
    }
    const auto state = job->status() ? job->status()->state : std::nullopt;
    const auto shown = print_job_history::stateInfo(*job);
    // Nothing new since the last recorded state, so the delegates are not disturbed.
    if (state == shown)
        return;
    // During a cancel the service may still report an earlier, unfinished state. That one is
    // covered up with "Canceling" again and nobody is told; only a completed job gets through.
    if (shown != "Canceling" || job->isCompleted()) {
        forEachDelegate([&](MPCPPrintJobHistoryManagerDelegate& delegate) { delegate.printJobHistoryManagerJobStatusDidChange(*this, job); });
        return;
    }
    // A cancel is on its way and the job has not ended yet.
    job->status()->state = "Canceling";
}

void MPCPPrintJobHistoryManager::printJobHistoryResolverDidFailToResolveJob(MPCPPrintJobHistoryJobResolver&,
    const std::shared_ptr<GBCloudPrintPrintJob>& job, const std::optional<platform::Error>&)
{
    // A listed job keeps its last known state when a refresh fails, and is not counted as failed.
    if (job && std::find(m_jobs.begin(), m_jobs.end(), job) != m_jobs.end())
        return;
    // With a jobs limit of 20, the tenth failure moves the page limit from 29 / 10 + 1 = 3 to 30 /
    // 10 + 1 = 4, which makes a finished finder cycle go on.
    ++m_failedJobs;
    updatePageLimit();
}
