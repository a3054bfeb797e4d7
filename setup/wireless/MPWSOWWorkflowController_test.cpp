// The wireless set-up workflow over scripted stages: which stage follows
// which finish result, when a run ends in success or failure, the stage
// objects it keeps, the screens it has presented, and its analytics.

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <set>

#include "app/analytics/MPGANClient.h"
#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "setup/wireless/MPWSOWWorkflowController.h"

namespace wsow_workflow_test {

using Workflow = MPWSOWDefaultWorkflowController;

// Ends with the next scripted result as soon as it has started (its screen
// presented), or waits for the test when the script says 0.
class ScriptedStage : public MPWSOWStageController {
public:
    ScriptedStage(std::string name, std::deque<unsigned> results, bool hasScreen)
        : m_name(std::move(name)), m_results(std::move(results)), m_hasScreen(hasScreen)
    {
    }
    // The workflow looks its table up by this string, so one scripted type can play the part of
    // every stage class.
    std::string stageClassName() const override { return m_name; }
    std::string GANStageName() const override { return m_name; }
    std::shared_ptr<platform::ViewController> contentViewController() override
    {
        if (!m_hasScreen)
            return nullptr;
        // Made once and kept, so a restarted stage presents the same object again; the retry test
        // compares the two pointers.
        if (!m_screen)
            m_screen = std::make_shared<platform::ViewController>();
        return m_screen;
    }
    void stageDidStart() override
    {
        MPWSOWStageController::stageDidStart();
        ++starts;
        // A stage without a script, or started more often than its script has results, keeps
        // running until the test completes it.
        if (m_results.empty())
            return;
        // Taken off the script before completing, so that a restart the completion leads to reads
        // the next result: with { 2, 0 } the first start gives 2 and the second finds 0.
        auto result = m_results.front();
        m_results.pop_front();
        // Plays the connecting stage's part of recording the join in the shared context. Without
        // the flag switchToNextStage() would report every scripted chain as a failure, even one
        // whose last result is 2.
        if (m_name == Workflow::kConnectingStage && result == MPWSOWFinishResultSucceeded && context())
            context()->setWifiSetupedSuccessfully(true);
        // A scripted 0 uses up its entry but leaves the stage running.
        if (result != MPWSOWFinishResultNone)
            completeWithFinishResult(static_cast<MPWSOWFinishResult>(result));
    }

    // Counts restarts of the same object too, unlike WorkflowRun::makes, which counts the objects
    // made.
    int starts { 0 };

private:
    std::string m_name;
    std::deque<unsigned> m_results;
    bool m_hasScreen;
    std::shared_ptr<platform::ViewController> m_screen;
};

// Records what the workflow tells its delegate. The endings are kept as a list, so a test can see
// both which end came and that it came once.
class Owner : public IMPWSOWWorkflowControllerDelegate {
public:
    void WSOWWorkflowControllerWantsPresentViewController(MPWSOWWorkflowController&, const std::shared_ptr<platform::ViewController>& controller,
        std::function<void()> completion) override
    {
        presented.push_back(controller);
        // When held, the stage's presentation stays open until the test calls heldCompletion
        // itself; otherwise it is over before this call returns.
        if (holdPresentation)
            heldCompletion = std::move(completion);
        else
            completion();
    }
    void WSOWWorkflowControllerDidFinish(MPWSOWWorkflowController&, const std::shared_ptr<MPDevice>& device) override
    {
        ends.push_back("finish");
        finishedDevice = device;
    }
    void WSOWWorkflowControllerDidFail(MPWSOWWorkflowController&) override { ends.push_back("fail"); }
    bool implementsWSOWWorkflowControllerWantsNavigateBack() const override { return implementsBack; }
    void WSOWWorkflowControllerWantsNavigateBack(MPWSOWWorkflowController&) override { ++backs; }

    bool holdPresentation { false };
    bool implementsBack { true };
    std::function<void()> heldCompletion;
    std::vector<std::shared_ptr<platform::ViewController>> presented;
    std::vector<std::string> ends;
    std::shared_ptr<MPDevice> finishedDevice;
    int backs { 0 };
};

// The set-up's analytics events as "category/action/label".
class EventRecorder {
public:
    explicit EventRecorder(bool optedIn)
    {
        // The transport goes in before tracking is switched on, so no hit sent after the opt-in
        // misses the recorder.
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            // Hits may be delivered on another thread than the one that reads events(), so both
            // sides take the lock.
            std::lock_guard lock(m_mutex);
            // A key the hit lacks reads as an empty string, so an event without a label ends in a
            // slash, as in "Wireless-Setup/Start/".
            const auto field = [&hit](const char* key) { return hit.count(key) ? hit.at(key) : std::string(); };
            // rfind() from position 0 is a prefix test, which lets through both the workflow's
            // category and the stages' "Wireless-Setup-stages". A hit that does not carry the user
            // identifier is marked " (no user)", so it fails the comparison with the expected
            // list.
            if (field("&t") == "event" && field("&ec").rfind("Wireless-Setup", 0) == 0)
                m_events.push_back(field("&ec") + "/" + field("&ea") + "/" + field("&el")
                    + (field("&cd1") == MPGANUniqueUserIdentifier() ? "" : " (no user)"));
        });
        MPGANEnvironment::environment().enableGATracking(optedIn);
    }
    ~EventRecorder()
    {
        MPGANEnvironment::environment().enableGATracking(false);
        // The client is shared and outlives this object, while the transport captures this, so it
        // must be taken out before the recorder goes.
        MPGANClient::sharedInstance()->setTransport(nullptr);
        // Removes the stored choice as well, so the opt-in of one test does not carry over into
        // the next.
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey(kMPGANEnableKey);
    }
    std::vector<std::string> events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// One workflow with its owner and a factory of scripted stages. The workflow holds its delegate
// weakly, so the owner lives only through this struct. The factory captures this, so a run must
// not be copied or moved once built.
struct WorkflowRun {
    std::shared_ptr<Workflow> workflow = std::make_shared<Workflow>();
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::map<std::string, std::shared_ptr<ScriptedStage>> made; // the last made of each class
    // Factory calls for each class; a kept stage that is started again does not raise the count.
    std::map<std::string, int> makes;

    // Each class's results in the order its stage objects will give them.
    explicit WorkflowRun(std::map<std::string, std::deque<unsigned>> scripts, std::set<std::string> withScreens = {})
    {
        workflow->setDelegate(owner);
        workflow->setStageFactory([this, scripts, withScreens](const std::string& name) -> std::shared_ptr<MPWSOWStageController> {
            ++makes[name];
            // A class missing from the scripts gets an empty one, so its stage starts and then
            // waits. Each object made gets its own copy, from the first result on.
            auto script = scripts.count(name) ? scripts.at(name) : std::deque<unsigned> {};
            auto stage = std::make_shared<ScriptedStage>(name, script, withScreens.count(name) > 0);
            made[name] = stage;
            return stage;
        });
    }
};

TEST(WSOWWorkflow, TheTableLeadsFromStageToStageUntilTheRunEnds)
{
    struct Case {
        const char* name;
        std::map<std::string, std::deque<unsigned>> scripts;
        std::vector<std::string> started; // classes made, in order
        // "finish" or "fail", or empty when the run must still be going.
        const char* end;
    };
    // In the scripts 1 is cancelled, 2 succeeded, 3 retry and 0 keeps the stage running. Where
    // auto-establish gives up, the drop stage's 2 leads to auto-establish, whose 1 leads to
    // reconnect; reconnect's 2 has no table entry, so the run ends there, and as "finish" because
    // the connecting stage had set the joined flag.
    const Case cases[] {
        { "found again without asking",
            { { Workflow::kConnectToPrinterStage, { 2 } }, { Workflow::kConnectPrinterToNetworkStage, { 2 } }, { Workflow::kConnectingStage, { 2 } },
                { Workflow::kDropSetupNetworkStage, { 2 } }, { Workflow::kAutoEstablishConnectionStage, { 2 } } },
            { Workflow::kConnectToPrinterStage, Workflow::kConnectPrinterToNetworkStage, Workflow::kConnectingStage, Workflow::kDropSetupNetworkStage,
                Workflow::kAutoEstablishConnectionStage },
            "finish" },
        { "found again after asking",
            { { Workflow::kConnectToPrinterStage, { 2 } }, { Workflow::kConnectPrinterToNetworkStage, { 2 } }, { Workflow::kConnectingStage, { 2 } },
                { Workflow::kDropSetupNetworkStage, { 1 } }, { Workflow::kReconnectToNetworkStage, { 2 } } },
            { Workflow::kConnectToPrinterStage, Workflow::kConnectPrinterToNetworkStage, Workflow::kConnectingStage, Workflow::kDropSetupNetworkStage,
                Workflow::kReconnectToNetworkStage },
            "finish" },
        { "auto-establish gives up, the user reconnects",
            { { Workflow::kConnectToPrinterStage, { 2 } }, { Workflow::kConnectPrinterToNetworkStage, { 2 } }, { Workflow::kConnectingStage, { 2 } },
                { Workflow::kDropSetupNetworkStage, { 2 } }, { Workflow::kAutoEstablishConnectionStage, { 1 } },
                { Workflow::kReconnectToNetworkStage, { 2 } } },
            { Workflow::kConnectToPrinterStage, Workflow::kConnectPrinterToNetworkStage, Workflow::kConnectingStage, Workflow::kDropSetupNetworkStage,
                Workflow::kAutoEstablishConnectionStage, Workflow::kReconnectToNetworkStage },
            "finish" },
        { "reconnect stage exits", { { Workflow::kConnectToPrinterStage, { 2 } }, { Workflow::kConnectPrinterToNetworkStage, { 2 } },
                                       { Workflow::kConnectingStage, { 2 } }, { Workflow::kDropSetupNetworkStage, { 3 } }, { Workflow::kReconnectToNetworkStage, { 1 } } },
            { Workflow::kConnectToPrinterStage, Workflow::kConnectPrinterToNetworkStage, Workflow::kConnectingStage, Workflow::kDropSetupNetworkStage,
                Workflow::kReconnectToNetworkStage },
            "fail" },
        { "exit from the first stage", { { Workflow::kConnectToPrinterStage, { 1 } } }, { Workflow::kConnectToPrinterStage }, "fail" },
        { "exit from the network choice", { { Workflow::kConnectToPrinterStage, { 2 } }, { Workflow::kConnectPrinterToNetworkStage, { 1 } } },
            { Workflow::kConnectToPrinterStage, Workflow::kConnectPrinterToNetworkStage }, "fail" },
        { "exit while connecting",
            { { Workflow::kConnectToPrinterStage, { 2 } }, { Workflow::kConnectPrinterToNetworkStage, { 2 } }, { Workflow::kConnectingStage, { 1 } } },
            { Workflow::kConnectToPrinterStage, Workflow::kConnectPrinterToNetworkStage, Workflow::kConnectingStage }, "fail" },
        { "the connecting still runs",
            { { Workflow::kConnectToPrinterStage, { 2 } }, { Workflow::kConnectPrinterToNetworkStage, { 2 } }, { Workflow::kConnectingStage, { 0 } } },
            { Workflow::kConnectToPrinterStage, Workflow::kConnectPrinterToNetworkStage, Workflow::kConnectingStage }, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkflowRun run(c.scripts);
        std::vector<std::string> started;
        // Replaces the factory that WorkflowRun installed, so run.made and run.makes stay empty
        // here. It captures locals by reference, which is enough because the stages are made
        // within start().
        run.workflow->setStageFactory([&](const std::string& name) -> std::shared_ptr<MPWSOWStageController> {
            started.push_back(name);
            auto script = c.scripts.count(name) ? c.scripts.at(name) : std::deque<unsigned> {};
            return std::make_shared<ScriptedStage>(name, script, false);
        });
        run.workflow->start();
        // The list holds stages made, not started; no case comes back to a class, so the two
        // orders agree.
        EXPECT_EQ(started, c.started);
        // Comparing the whole list also catches a run that reports its end twice.
        EXPECT_EQ(run.owner->ends, std::string(c.end).empty() ? std::vector<std::string> {} : std::vector<std::string> { c.end });
    }
}

// Success of the last stage is not enough: the printer must have joined.
TEST(WSOWWorkflow, FinishingNeedsTheConnectionAndHandsOverTheContextsDevice)
{
    {
        // The scripted 0 keeps the connecting stage from setting the joined flag itself.
        WorkflowRun run({ { Workflow::kConnectToPrinterStage, { 2 } }, { Workflow::kConnectPrinterToNetworkStage, { 2 } }, { Workflow::kConnectingStage, { 0 } } });
        run.workflow->start();
        run.workflow->WSOWContext()->setWifiSetupedSuccessfully(false);
        // A stage with no next entry for 2 whose run never connected.
        auto connecting = run.made.at(Workflow::kConnectingStage);
        // Completing by hand skips the flag set in stageDidStart(), so the workflow moves on to
        // the drop stage with the context still saying not joined.
        connecting->completeWithFinishResult(MPWSOWFinishResultSucceeded);
        auto drop = run.made.at(Workflow::kDropSetupNetworkStage);
        EXPECT_EQ(run.workflow->currentStageController(), drop);
        drop->completeWithFinishResult(MPWSOWFinishResultSucceeded);
        // Succeeded has no entry for this stage, so the run ends here; the result is 2 but the
        // flag is false, which makes it "fail".
        run.made.at(Workflow::kAutoEstablishConnectionStage)->completeWithFinishResult(MPWSOWFinishResultSucceeded);
        EXPECT_EQ(run.owner->ends, std::vector<std::string> { "fail" });
    }

    // The drop stage waits on its 0, because the context exists only after start() and the device
    // has to be put into it before the run ends.
    WorkflowRun run({ { Workflow::kConnectToPrinterStage, { 2 } }, { Workflow::kConnectPrinterToNetworkStage, { 2 } }, { Workflow::kConnectingStage, { 2 } },
                { Workflow::kDropSetupNetworkStage, { 0 } }, { Workflow::kAutoEstablishConnectionStage, { 2 } } });
    run.workflow->start();
    auto device = MPDevice::initWithModelName("Steward Demo Printer 100 series", "Steward Demo", "Virtual_EXAMPLE0000001");
    run.workflow->WSOWContext()->setSetupDevice(device);
    auto drop = run.made.at(Workflow::kDropSetupNetworkStage);
    // Auto-establish is started by this completion and gives its scripted 2, so the run has ended
    // by the next line.
    drop->completeWithFinishResult(MPWSOWFinishResultSucceeded);
    EXPECT_EQ(run.owner->ends, std::vector<std::string> { "finish" });
    // Compares pointers: the owner must get the very object the context held.
    EXPECT_EQ(run.owner->finishedDevice, device);
}

TEST(WSOWWorkflow, RetryingTheConnectionStartsTheSameNetworkChoiceAgain)
{
    // The choice gives 2, connecting gives 3, and the table leads back to the choice, which now
    // finds 0 and waits. The run stops there with the choice started twice.
    WorkflowRun run({ { Workflow::kConnectToPrinterStage, { 2 } }, { Workflow::kConnectPrinterToNetworkStage, { 2, 0 } }, { Workflow::kConnectingStage, { 3 } } },
        { Workflow::kConnectPrinterToNetworkStage });
    run.workflow->start();
    auto choice = run.made.at(Workflow::kConnectPrinterToNetworkStage);
    EXPECT_EQ(choice->starts, 2);
    // Two starts but one make: the second start took the stage from m_cachedStages.
    EXPECT_EQ(run.makes.at(Workflow::kConnectPrinterToNetworkStage), 1);
    EXPECT_EQ(run.workflow->currentStageController(), choice);
    // Each start asks for presentation again, even though the stage and its screen are reused.
    ASSERT_EQ(run.owner->presented.size(), 2u);
    EXPECT_EQ(run.owner->presented[0], run.owner->presented[1]) << "with the screen it had";
    EXPECT_TRUE(run.owner->ends.empty());
}

TEST(WSOWWorkflow, AStageCompletedWhileItsScreenIsPresentedIsReportedOnceAfterwards)
{
    WorkflowRun run({ { Workflow::kConnectToPrinterStage, { 0 } } }, { Workflow::kConnectToPrinterStage });
    // Must be set before start(), which asks for the screen right away.
    run.owner->holdPresentation = true;
    run.workflow->start();
    auto first = run.made.at(Workflow::kConnectToPrinterStage);
    ASSERT_TRUE(run.owner->heldCompletion);
    // isStarted() already holds while the screen is being presented, whereas didStart() waits for
    // the presentation to end.
    EXPECT_TRUE(first->isStarted());
    EXPECT_FALSE(first->didStart());
    first->completeWithFinishResult(MPWSOWFinishResultCancelled);
    EXPECT_TRUE(run.owner->ends.empty()) << "not before its screen is on";
    run.owner->heldCompletion();
    // Cancelled has no entry for the first stage, so its single report ends the run as a failure.
    EXPECT_EQ(run.owner->ends, std::vector<std::string> { "fail" });
    first->completeWithFinishResult(MPWSOWFinishResultCancelled);
    EXPECT_EQ(run.owner->ends.size(), 1u) << "a stage that no longer runs only records its result";
}

TEST(WSOWWorkflow, OnlyTheFirstStagesScreenOffersBack)
{
    for (bool implementsBack : { true, false }) {
        // The first stage finishes at once and the second waits, so the second is the current one
        // when the checks run.
        WorkflowRun run({ { Workflow::kConnectToPrinterStage, { 2 } }, { Workflow::kConnectPrinterToNetworkStage, { 0 } } });
        run.owner->implementsBack = implementsBack;
        run.workflow->start();
        auto first = run.made.at(Workflow::kConnectToPrinterStage);
        auto second = run.made.at(Workflow::kConnectPrinterToNetworkStage);
        platform::ViewController screen;
        // The workflow cleared this delegate when the second stage became current; without it the
        // first stage could not pass the questions on.
        first->setDelegate(run.workflow); // as it was while current
        // The answer rests on the stage's class name alone, so it is the same whether or not the
        // owner implements the back call.
        EXPECT_TRUE(first->canContentViewControllerNavigateBack(screen));
        first->ZIZURContentViewControllerWantsNavigateBack(screen);
        EXPECT_FALSE(second->canContentViewControllerNavigateBack(screen));
        // When the owner does not implement the call, the request stops in the workflow and the
        // count stays 0.
        EXPECT_EQ(run.owner->backs, implementsBack ? 1 : 0);
        // The left item comes from the workflow through the stage's delegate; the base stage gives
        // no right item.
        EXPECT_TRUE(second->leftBarButtonItemForZIZURContentViewController(screen));
        EXPECT_FALSE(second->rightBarButtonItemForZIZURContentViewController(screen));
    }
}

TEST(WSOWWorkflow, DirectEventsGoOutOnlyWithTheOptIn)
{
    // The whole run happens inside start(), and the workflow sends its own "Start" only after the
    // first stage's start has returned. That is why "Wireless-Setup/Fail/" comes before
    // "Wireless-Setup/Start/" here.
    const std::vector<std::string> expected {
        "Wireless-Setup-stages/Start/" + std::string(Workflow::kConnectToPrinterStage),
        "Wireless-Setup-stages/Finish/" + std::string(Workflow::kConnectToPrinterStage),
        "Wireless-Setup-stages/Start/" + std::string(Workflow::kConnectPrinterToNetworkStage),
        "Wireless-Setup-stages/Finish/" + std::string(Workflow::kConnectPrinterToNetworkStage),
        "Wireless-Setup/Fail/",
        "Wireless-Setup/Start/",
    };
    for (bool optedIn : { true, false }) {
        // Declared before the run, so it is destroyed after it and is still listening while the
        // workflow goes away.
        EventRecorder recorder(optedIn);
        WorkflowRun run({ { Workflow::kConnectToPrinterStage, { 2 } }, { Workflow::kConnectPrinterToNetworkStage, { 1 } } });
        run.workflow->start();
        EXPECT_EQ(run.owner->ends, std::vector<std::string> { "fail" });
        // Events reach the transport later than the calls that send them, so the test waits for
        // the expected number. Without the opt-in there is nothing to wait for, and one pass of
        // the run loop gives a stray event the chance to show up.
        if (optedIn)
            EXPECT_TRUE(platform::testing::spinUntil([&] { return recorder.events().size() >= expected.size(); }, 30));
        else
            platform::RunLoop::current()->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::now());
        // The wait above only needs enough events; this checks their exact number, text and order.
        EXPECT_EQ(recorder.events(), optedIn ? expected : std::vector<std::string> {});
    }
}

} // namespace wsow_workflow_test
