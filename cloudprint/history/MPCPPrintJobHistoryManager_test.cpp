/*
 * Runs the cloud job history against a simulated print service and checks which jobs it lists,
 * which state changes it reports and how cancels end. The fixture starts the simulator, installs a
 * bearer token the simulator accepts and builds a separate manager on its root URL, with a
 * Listener as delegate. The listing and cancelling tests add jobs, call start() and spin the run
 * loop until settled() holds before they read jobs(). Refresh and find intervals of an hour keep
 * repeats out, so requests and changes can be compared exactly. The range arithmetic is tested
 * alone, without a service.
 */
#include "cloudprint/history/MPCPPrintJobHistoryManager.h"

#include <gtest/gtest.h>

#include "cloudprint/account/MPOAuthCenter.h"
#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "platform/foundation/DateFormatting.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tests/support/cloud-print-simulator/BearerTokenCenter.h"
#include "tests/support/cloud-print-simulator/CloudPrintSimulator.h"

namespace print_job_history_test {

// Records the callbacks as text, so a test can compare a whole sequence, order included. A change
// is kept as "name:state", such as "Printing:Completed", with the state read at the moment of the
// call; a later change of the same job does not alter the entry.
struct Listener : MPCPPrintJobHistoryManagerDelegate {
    std::vector<std::string> added;
    std::vector<std::string> changes;
    std::vector<std::string> cancelFailures;
    void printJobHistoryManagerDidAddJob(MPCPPrintJobHistoryManager&, const std::shared_ptr<GBCloudPrintPrintJob>& job) override
    {
        added.push_back(job->jobDescription()->jobName.value_or(""));
    }
    void printJobHistoryManagerJobStatusDidChange(MPCPPrintJobHistoryManager&, const std::shared_ptr<GBCloudPrintPrintJob>& job) override
    {
        changes.push_back(job->jobDescription()->jobName.value_or("") + ":" + job->status()->state.value_or(""));
    }
    void printJobHistoryManagerDidFailToCancelJob(MPCPPrintJobHistoryManager&, const std::shared_ptr<GBCloudPrintPrintJob>& job,
        const platform::Error&) override
    {
        cancelFailures.push_back(job->jobDescription()->jobName.value_or(""));
    }
};

// Fractions of a day work too: daysAgo(0.5) lies 43200 seconds before now.
std::string daysAgo(double days)
{
    return platform::DateFormatting::iso8601String(platform::Date::now().addingTimeInterval(-days * 86400));
}

TEST(MPCPPrintJobHistoryManager, RefreshRanges)
{
    struct Case {
        // Each row gives the stored range first, while rangeToRefresh() takes the requested one
        // first.
        MPRange stored, requested, refreshed;
    };
    // A stored range that ends where the request begins, {0,10} before {10,10}, leaves the whole
    // request to refresh, and so does an empty stored range. With kMPNotFound as either location
    // nothing is subtracted: the request comes back as it was.
    for (const Case& c : std::initializer_list<Case> {
             { { 0, 10 }, { 10, 10 }, { 10, 10 } },
             { { 0, 10 }, { 5, 10 }, { 5, 5 } },
             { { 5, 10 }, { 0, 10 }, { 5, 10 } },
             { { 0, 0 }, { 0, 10 }, { 0, 10 } },
             { { 3, 4 }, { kMPNotFound, 7 }, { kMPNotFound, 7 } },
             { { kMPNotFound, 7 }, { 2, 3 }, { 2, 3 } },
         }) {
        const MPRange got = MPCPPrintJobHistoryManager::rangeToRefresh(c.requested, c.stored);
        EXPECT_EQ(got, c.refreshed) << c.requested.location << "," << c.requested.length << " after " << c.stored.location
                                    << "," << c.stored.length << " gave " << got.location << "," << got.length;
    }
}

class MPCPPrintJobHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
            { "CloudPrintSchemaNamespace", platform::Value("http://cloudprint.example.com/schemas/imaging/con/cloud/onramp/2009/12/20") },
        }));
        ASSERT_TRUE(m_service.start());
        m_service.acceptBearer("history-token");
        m_exemption = NSURLRequest_MPRequestCompatibility::exemptFromHTTPSCertificateEvaluation({ m_service.address() });
        // The same token as the simulator was told to accept; with a different one the requests
        // would not be authorised.
        MPOAuthCenter::setDefaultCenter(std::make_shared<testsupport::BearerTokenCenter>("history-token"));
        m_manager = MPCPPrintJobHistoryManager::managerWithServiceManager(
            GBCloudPrintServiceManager::managerWithServerURL(platform::URL::parse(m_service.rootURL())));
        m_manager->refreshInterval = 3600; // refreshed by hand here
        // Set before anything calls finder(), because the interval reaches only a finder made
        // afterwards. A second cycle during a test would add page requests to those being counted.
        m_manager->findInterval = 3600;
        m_listener = std::make_shared<Listener>();
        m_manager->addDelegate(m_listener);
    }
    void TearDown() override
    {
        // The manager is stopped before the centre that supplies its token is taken away. The
        // default centre is shared by the process, so it must not be left set for the next test.
        m_manager->reset();
        MPOAuthCenter::setDefaultCenter(nullptr);
    }
    // Both conditions are needed: the finder can be through its pages while found jobs still wait
    // for their status, and the resolver can be empty while a further page is on its way.
    bool settled()
    {
        // Nothing waits in the resolver and the finder's cycle is over.
        return platform::testing::spinUntil([&] {
            return m_manager->resolver().jobsToResolve().empty() && m_manager->finder().allJobsObtained();
        }, 30);
    }

    testsupport::CloudPrintSimulator m_service;
    std::shared_ptr<const void> m_exemption;
    std::shared_ptr<MPCPPrintJobHistoryManager> m_manager;
    // The manager holds its delegates weakly, so this reference is what keeps the listener alive
    // during a test.
    std::shared_ptr<Listener> m_listener;
};

TEST_F(MPCPPrintJobHistoryTest, PageLimitFollowsTheJobsLimit)
{
    // No limit has been set yet, and that means one page, not an unlimited number.
    EXPECT_EQ(m_manager->finder().maxNumberOfPages(), 1u);
    m_manager->setJobsLimit(10);
    EXPECT_EQ(m_manager->finder().maxNumberOfPages(), 2u);
    m_manager->setJobsLimit(25);
    EXPECT_EQ(m_manager->finder().maxNumberOfPages(), 3u);
    // The page limit grows with the jobs limit but does not shrink: 10 and 25 gave 2 and 3 pages,
    // and going down to 5 leaves 3.
    m_manager->setJobsLimit(5);
    EXPECT_EQ(m_manager->finder().maxNumberOfPages(), 3u);
}

TEST_F(MPCPPrintJobHistoryTest, ListsTheWindowsJobsNewestFirst)
{
    // Added oldest first: the service lists newest first.
    m_service.addJob("Old", "Completed", daysAgo(9));
    m_service.addJob("Older than a week", "Completed", daysAgo(8));
    // Job i is i half days old, so Job 12 is 6 days old and still inside the window of 7. Counting
    // down adds the oldest first.
    for (int i = 12; i >= 1; --i)
        m_service.addJob("Job " + std::to_string(i), i % 3 ? "Completed" : "Processing", daysAgo(i * 0.5));
    m_manager->setJobsTimeInterval(7 * 86400);
    m_manager->setJobsLimit(20);
    m_manager->start();
    ASSERT_TRUE(settled());
    // Of the 14 jobs added, those of 8 and 9 days fall outside the window.
    ASSERT_EQ(m_manager->jobs().size(), 12u);
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(m_manager->jobs()[i]->jobDescription()->jobName, "Job " + std::to_string(i + 1));
    // Two pages of ten: the first older job ended the second.
    EXPECT_EQ(m_service.server().requestCount("/onramp/jobs/printjobs/"), 2u);

    // Registering a job it has is a no-op.
    const auto before = m_service.server().requestCount();
    m_manager->registerJob(m_manager->jobs()[0]);
    EXPECT_EQ(m_service.server().requestCount(), before);
}

TEST_F(MPCPPrintJobHistoryTest, NoWindowFindsNothing)
{
    // About 14 minutes old, so any window of useful length would include it; the test leaves the
    // window unset.
    m_service.addJob("Recent", "Completed", daysAgo(0.01));
    m_manager->start();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(m_manager->jobs().empty());
}

TEST_F(MPCPPrintJobHistoryTest, FollowsStatesAndCancels)
{
    const int printing = m_service.addJob("Printing", "Processing", daysAgo(0.2));
    const int refused = m_service.addJob("Refused", "Processing", daysAgo(0.1));
    m_manager->setJobsTimeInterval(86400);
    m_manager->start();
    ASSERT_TRUE(settled());
    ASSERT_EQ(m_manager->jobs().size(), 2u);
    // Newest first: "Refused" is 0.1 days old and comes before "Printing" with 0.2, though it was
    // added second.
    auto refusedJob = m_manager->jobs()[0];
    auto printingJob = m_manager->jobs()[1];

    // A refresh of the visible rows follows the new state.
    m_service.scriptJobStates(printing, { "Completed" });
    // The range covers both rows, but only a state that differs from the one held is told, so
    // "Refused" adds no entry.
    m_manager->refreshJobsInRange({ 0, 2 });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !m_listener->changes.empty(); }, 30));
    EXPECT_EQ(m_listener->changes, std::vector<std::string> { "Printing:Completed" });

    // A cancel shows "Canceling" until the service says it ended.
    m_listener->changes.clear();
    m_manager->cancelJob(printingJob); // completed: nothing
    EXPECT_TRUE(m_listener->changes.empty());
    m_service.scriptJobStates(refused, { "Processing" });
    m_service.failCancels(true);
    m_manager->cancelJob(refusedJob);
    // Checked without spinning the run loop: cancelJob() must set the state before it returns,
    // ahead of the service's answer.
    EXPECT_EQ(refusedJob->status()->state, "Canceling");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !m_listener->cancelFailures.empty(); }, 30));
    // Refused: the state is put back and the failure told.
    EXPECT_EQ(refusedJob->status()->state, "Processing");
    EXPECT_EQ(m_listener->changes, (std::vector<std::string> { "Refused:Canceling", "Refused:Processing" }));

    m_listener->changes.clear();
    m_service.failCancels(false);
    // The refusal put the job back to "Processing", so it counts as unfinished and can be
    // cancelled again.
    m_manager->cancelJob(refusedJob);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return m_listener->changes.size() >= 2; }, 30));
    EXPECT_EQ(m_listener->changes, (std::vector<std::string> { "Refused:Canceling", "Refused:Cancelled" }));
    EXPECT_EQ(m_service.jobState(refused), "Cancelled");
}

TEST_F(MPCPPrintJobHistoryTest, APendingCancelKeepsShowingCanceling)
{
    const int id = m_service.addJob("Slow", "Processing", daysAgo(0.1));
    m_manager->setJobsTimeInterval(86400);
    m_manager->start();
    ASSERT_TRUE(settled());
    auto job = m_manager->jobs().at(0);
    // The service takes the cancel but still reports the job at work.
    testsupport::PrinterSimulator::ScriptedAnswer accepted;
    accepted.status = 200;
    accepted.contentType = "text/plain";
    // The queued 200 is given in place of the simulator's own cancel handling, so the job there
    // stays "Processing".
    m_service.server().queueAnswers("/onramp/jobs/printjobs/" + std::to_string(id) + "/cancel/", { accepted });
    m_manager->cancelJob(job);
    // The first status request belongs to the resolving after start(), the second follows the
    // cancel. The 1 in the path is the identifier of the first job added to a fresh simulator.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return m_service.server().requestCount("/onramp/jobs/printjobs/1/status/") >= 2; }, 30));
    ASSERT_TRUE(settled());
    EXPECT_EQ(job->status()->state, "Canceling");
    // One entry only: the "Processing" answered after the cancel must neither replace "Canceling"
    // nor be told to the delegate.
    EXPECT_EQ(m_listener->changes, std::vector<std::string> { "Slow:Canceling" });
}

} // namespace print_job_history_test
