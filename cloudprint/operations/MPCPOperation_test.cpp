/*
 * Drives operations and composites against a simulated cloud print service and checks the order of
 * the delegate's reports and the number of requests sent. The fixture starts the service, signs in
 * a default account centre and makes a manager for the service's root URL; the operations use that
 * manager, and a Listener turns callbacks into lines of text. Since starts and answers come
 * through the run loop, a test starts something, spins until an expected line shows up, then
 * compares the list or the request count.
 */
#include "cloudprint/operations/MPCPOperation.h"

#include <gtest/gtest.h>

#include "cloudprint/account/MPOAuthCenter.h"
#include "cloudprint/resources/GBCloudPrintJobResources.h"
#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tests/support/cloud-print-simulator/BearerTokenCenter.h"
#include "tests/support/cloud-print-simulator/CloudPrintSimulator.h"

namespace cp_operation_test {

// Every callback as text, with the operations' names.
struct Listener : MPCPOperationDelegate {
    // Kept in order of arrival, so a test can compare the whole sequence. A plain operation gives
    // "will Status", a composite's step "Run will First".
    std::vector<std::string> events;
    std::vector<platform::Error> errors;
    std::function<void(MPCPOperation&)> onWillStart;
    std::function<void(MPCPCompositeOperation&, MPCPOperation&)> onDidPerform;

    void operationWillStart(MPCPOperation& operation) override
    {
        events.push_back("will " + operation.name);
        // The hook runs after the line is stored, so what it causes, such as a stop, is listed
        // after it.
        if (onWillStart)
            onWillStart(operation);
    }
    void operationDidFinish(MPCPOperation& operation) override { events.push_back("finish " + operation.name); }
    void operationDidStop(MPCPOperation& operation) override { events.push_back("stop " + operation.name); }
    void operationDidFailWithError(MPCPOperation& operation, const platform::Error& error) override
    {
        errors.push_back(error);
        events.push_back("fail " + operation.name);
    }
    void compositeOperationWillPerformOperation(MPCPCompositeOperation& composite, MPCPOperation& operation) override
    {
        events.push_back(composite.name + " will " + operation.name);
    }
    void compositeOperationDidPerformOperation(MPCPCompositeOperation& composite, MPCPOperation& operation) override
    {
        events.push_back(composite.name + " did " + operation.name);
        if (onDidPerform)
            onDidPerform(composite, operation);
    }
    bool has(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
};

class MPCPOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
            { "CloudPrintSchemaNamespace", platform::Value("http://cloudprint.example.com/schemas/imaging/con/cloud/onramp/2009/12/20") },
        }));
        ASSERT_TRUE(m_service.start());
        m_service.acceptBearer("op-token");
        // The service must be running by now, as its address is read here; the returned handle is
        // kept in a member for the length of the test.
        m_exemption = NSURLRequest_MPRequestCompatibility::exemptFromHTTPSCertificateEvaluation({ m_service.address() });
        MPOAuthCenter::setDefaultCenter(std::make_shared<testsupport::BearerTokenCenter>("op-token"));
        m_manager = GBCloudPrintServiceManager::managerWithServerURL(platform::URL::parse(m_service.rootURL()));
        m_listener = std::make_shared<Listener>();
        m_jobID = m_service.addJob("Polled", "Pending", "2026-12-01T00:00:00Z");
    }
    // The default centre is shared by the whole process, so it is taken back for the tests that
    // follow.
    void TearDown() override { MPOAuthCenter::setDefaultCenter(nullptr); }

    // Each call makes a separate object that knows the job only by its link: for job id 7,
    // /jobs/printjobs/7/status/.
    std::shared_ptr<GBCloudPrintPrintJobStatus> statusOfJob()
    {
        auto status = std::make_shared<GBCloudPrintPrintJobStatus>();
        auto link = std::make_shared<GBCloudPrintLink>();
        link->href = "/jobs/printjobs/" + std::to_string(m_jobID) + "/status/";
        status->setLink(link);
        return status;
    }
    // The manager is set on the operation itself, so a composite needs none of its own to run it.
    std::shared_ptr<MPCPResolveOperation> resolve(const std::string& name, std::shared_ptr<GBCloudPrintObject> object)
    {
        auto operation = MPCPResolveOperation::operationWithObject(std::move(object));
        operation->name = name;
        operation->setServiceManager(m_manager);
        return operation;
    }
    bool spin(const std::function<bool()>& done) { return platform::testing::spinUntil(done, 30); }
    // Runs the loop a little so that anything wrongly still on its way
    // would arrive (there is no event to wait for when nothing comes).
    void settle() { (void)platform::testing::spinUntil([] { return false; }, 0.3); }

    testsupport::CloudPrintSimulator m_service;
    std::shared_ptr<const void> m_exemption;
    std::shared_ptr<GBCloudPrintServiceManager> m_manager;
    std::shared_ptr<Listener> m_listener;
    int m_jobID { 0 };
};

TEST_F(MPCPOperationTest, StartThenStopSendsNothing)
{
    auto operation = resolve("Status", statusOfJob());
    operation->setDelegate(m_listener);
    operation->start();
    // start() has returned but its perform has not fired, so not even the will-start report is
    // there.
    EXPECT_TRUE(m_listener->events.empty());
    operation->stop();
    settle(); // nothing more may arrive
    EXPECT_EQ(m_listener->events, std::vector<std::string> { "stop Status" });
    EXPECT_EQ(m_service.requests().size(), 0u);
}

TEST_F(MPCPOperationTest, StoppedInsideWillStartSendsNothing)
{
    auto operation = resolve("Status", statusOfJob());
    // The stop comes between the will-start report and main(), which delayedStart() must then
    // skip.
    m_listener->onWillStart = [](MPCPOperation& started) { started.stop(); };
    operation->setDelegate(m_listener);
    operation->start();
    ASSERT_TRUE(spin([&] { return m_listener->has("stop Status"); }));
    EXPECT_EQ(m_listener->events, (std::vector<std::string> { "will Status", "stop Status" }));
    EXPECT_EQ(m_service.requests().size(), 0u);
}

TEST_F(MPCPOperationTest, MissingInputFailsWithoutARequest)
{
    // The upload has an action but no data, which covers the second half of its check; the other
    // five have no object or action at all.
    std::vector<std::shared_ptr<MPCPOperation>> operations {
        MPCPCreateOperation::operationWithObject(nullptr), MPCPResolveOperation::operationWithObject(nullptr),
        MPCPUpdateOperation::operationWithObject(nullptr), MPCPActionOperation::operationWithAction(nullptr),
        MPCPUploadActionOperation::operationWithAction(std::make_shared<GBCloudPrintPUTAction>()),
        MPCPDownloadActionOperation::operationWithAction(nullptr),
    };
    for (auto& operation : operations) {
        operation->setServiceManager(m_manager);
        operation->setDelegate(m_listener);
        operation->start();
    }
    ASSERT_TRUE(spin([&] { return m_listener->errors.size() == operations.size(); }));
    for (const auto& error : m_listener->errors)
        EXPECT_TRUE(error.is(kMPCPOperationErrorDomain, -999)) << error;
    EXPECT_EQ(m_service.requests().size(), 0u);
}

TEST_F(MPCPOperationTest, AnEmptyCompositeFinishesOnTheNextTurn)
{
    EXPECT_EQ(MPCPCompositeOperation::operationWithOperations(std::nullopt), nullptr);
    auto composite = MPCPCompositeOperation::operationWithOperations(std::vector<std::shared_ptr<MPCPOperation>> {});
    composite->name = "Empty";
    composite->setDelegate(m_listener);
    composite->start();
    EXPECT_TRUE(m_listener->events.empty());
    ASSERT_TRUE(spin([&] { return m_listener->has("finish Empty"); }));
    // Both reports come in the same turn: main() finds no head in the queue and finishes at once.
    EXPECT_EQ(m_listener->events, (std::vector<std::string> { "will Empty", "finish Empty" }));
}

TEST_F(MPCPOperationTest, APollRepeatsUntilItsDelegateClearsRepeats)
{
    // One state per answer: the poll should see Completed on its third request and ask no more.
    // With a wait of 0.3 seconds before each request the run takes at least 0.9 seconds.
    m_service.scriptJobStates(m_jobID, { "Pending", "Processing", "Completed" });
    auto status = statusOfJob();
    auto poll = resolve("GetStatus", status);
    // As a double 0.3f is about 0.30000001, a little over the 0.3 the checks below compare with.
    poll->delay = 0.3f;
    poll->repeats = true;
    auto composite = MPCPCompositeOperation::operationWithOperations(std::vector<std::shared_ptr<MPCPOperation>> { poll });
    composite->name = "Job";
    composite->setServiceManager(m_manager);
    std::vector<platform::Date> answered;
    // The poll fills in status itself, so its state can be read here. The composite reads repeats
    // after this report: Pending and Processing leave the poll at the head of the queue, while
    // Completed removes it, and the empty queue ends the run.
    m_listener->onDidPerform = [&](MPCPCompositeOperation&, MPCPOperation& operation) {
        answered.push_back(platform::Date::now());
        if (status->state == "Completed")
            operation.repeats = false;
    };
    composite->setDelegate(m_listener);
    const platform::Date started = platform::Date::now();
    composite->start();
    ASSERT_TRUE(spin([&] { return m_listener->has("finish Job"); }));
    EXPECT_EQ(m_service.server().requestCount(), 3u);
    ASSERT_EQ(answered.size(), 3u);
    // Each run waits its delay first: at least that long after the start
    // and after the previous answer.
    EXPECT_GE(answered[0].timeIntervalSince(started), 0.3);
    EXPECT_GE(answered[1].timeIntervalSince(answered[0]), 0.3);
    EXPECT_GE(answered[2].timeIntervalSince(answered[1]), 0.3);
}

TEST_F(MPCPOperationTest, AFailingMemberStopsTheRunAndARestartBeginsAgain)
{
    auto first = resolve("First", statusOfJob());
    auto missing = std::make_shared<GBCloudPrintPrintJobStatus>();
    auto badLink = std::make_shared<GBCloudPrintLink>();
    // The fixture adds a single job and this link names another, so the second step is answered
    // with a failure.
    badLink->href = "/jobs/printjobs/999/status/";
    missing->setLink(badLink);
    auto second = resolve("Second", missing);
    auto third = resolve("Third", statusOfJob());
    auto composite = MPCPCompositeOperation::operationWithOperations(std::vector<std::shared_ptr<MPCPOperation>> { first, second, third });
    composite->name = "Run";
    composite->setDelegate(m_listener);
    composite->start();
    ASSERT_TRUE(spin([&] { return m_listener->has("fail Run"); }));
    settle();
    EXPECT_FALSE(m_listener->has("Run will Third"));
    EXPECT_EQ(m_listener->errors.back().domain(), kCloudPrintDomain);
    EXPECT_EQ(m_service.server().requestCount(), 2u);

    // Cleared so that the wait below sees the second run's failure, not the first's.
    m_listener->events.clear();
    composite->start();
    ASSERT_TRUE(spin([&] { return m_listener->has("fail Run"); }));
    // Entry 0 is the composite's own "will Run"; entry 1 shows the restart at First, though the
    // failed run had left Second at the head.
    EXPECT_EQ(m_listener->events[1], "Run will First");
}

TEST_F(MPCPOperationTest, AStoppedCompositeWaitingOnADelaySendsNothingMore)
{
    auto first = resolve("First", statusOfJob());
    auto later = resolve("Later", statusOfJob());
    later->delay = 0.5f;
    auto composite = MPCPCompositeOperation::operationWithOperations(std::vector<std::shared_ptr<MPCPOperation>> { first, later });
    composite->name = "Run";
    // Stopping directly in the report would end the run at the stopped check in
    // performOperation(). Posted to the loop, the stop comes after Later's wait has been filed, so
    // stop() has to cancel that wait. The captured reference stays valid because the test holds
    // the composite.
    m_listener->onDidPerform = [&](MPCPCompositeOperation& running, MPCPOperation& operation) {
        if (operation.name == "First")
            platform::RunLoop::current()->perform([&running] { running.stop(); });
    };
    composite->setDelegate(m_listener);
    composite->start();
    ASSERT_TRUE(spin([&] { return m_listener->has("stop Run"); }));
    settle();
    EXPECT_EQ(m_service.server().requestCount(), 1u);
    EXPECT_FALSE(m_listener->has("Run will Later"));
}

TEST_F(MPCPOperationTest, NestedCompositesReportEveryStepOutward)
{
    auto inner = MPCPCompositeOperation::operationWithOperations(std::vector<std::shared_ptr<MPCPOperation>> { resolve("Leaf", statusOfJob()) });
    inner->name = "Inner";
    auto outer = MPCPCompositeOperation::operationWithOperations(std::vector<std::shared_ptr<MPCPOperation>> { inner });
    outer->name = "Outer";
    outer->setDelegate(m_listener);
    outer->start();
    ASSERT_TRUE(spin([&] { return m_listener->has("finish Outer"); }));
    // Leaf's steps reach the listener under the name Outer, because Inner relays them and Outer
    // puts itself in as the reporter. Inner's own start and finish turn into Outer's will and did,
    // so no line begins with Inner.
    EXPECT_EQ(m_listener->events, (std::vector<std::string> { "will Outer", "Outer will Inner", "Outer will Leaf",
                                      "Outer did Leaf", "Outer did Inner", "finish Outer" }));
}

TEST_F(MPCPOperationTest, AnUpdateAddressesItsObjectAlone)
{
    // Without a link of its own the document's processing elements would
    // be addressed through the job: alone they have no address.
    auto job = std::make_shared<GBCloudPrintPrintJob>();
    auto link = std::make_shared<GBCloudPrintLink>();
    link->href = "/jobs/printjobs/1/";
    job->setLink(link);
    auto elements = std::make_shared<GBCloudPrintPrintJobProcessingElements>();
    // This makes the job the parent of the elements, which the update has to leave out of the
    // address.
    job->setProcessingElements(elements);
    auto update = MPCPUpdateOperation::operationWithObject(elements);
    update->name = "Update";
    update->setServiceManager(m_manager);
    update->setDelegate(m_listener);
    update->start();
    ASSERT_TRUE(spin([&] { return m_listener->has("fail Update"); }));
    // The parent is cleared just for the call to the manager and is back by the time the failure
    // is seen.
    EXPECT_EQ(elements->parent(), job);
    // The object is set, so this is not the missing-input failure; the update fails for want of an
    // address before anything reaches the service.
    EXPECT_EQ(m_service.requests().size(), 0u);
}

} // namespace cp_operation_test
