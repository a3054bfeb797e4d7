// The scan progress panel's logic over a bare panel: messages for job
// states and errors, the page message, cancelling, the chosen dismissal
// delays (read from the scheduled timer, never waited for), and the
// background through the background task manager's own notifications.

#include <gtest/gtest.h>

#include "app/shell/MPBackgroundTaskManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "scanning/MPScanConstants.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanJobState.h"
#include "scanning/MPScanner.h"
#include "scanning/progress/MPScanProgressController.h"
#include "scanning/testing/ScanTestDoubles.h"
#include "scanning/testing/FakeScanOwner.h"
#include "ui/MPActivityIndicatorView.h"

namespace scan_progress_test {

using platform::localized;
using platform::Value;
using scan_screens_testing::FakeScanOwner;
using scanning_testing::FakeScanJob;
using scanning_testing::FakeScanService;

// The least a variant supplies: a label and a button.
class BarePanel final : public MPScanProgressController {
    PLATFORM_CLASS(BarePanel, MPScanProgressController)
public:
    // Both status methods go through the label that buildInterface makes, so they may be called
    // only after the panel's view has loaded.
    std::string statusMessage() const override { return m_statusLabel->text(); }
    void setStatusMessage(const std::string& message) override { m_statusLabel->setText(message); }
    const std::shared_ptr<MPActivityIndicatorView>& activityIndicator() override
    {
        // Made on the first request and kept in a member, because the method returns a reference
        // that has to outlive the call.
        if (!m_spinner)
            m_spinner = MPActivityIndicatorView::create(MPActivityIndicatorView::Small);
        return m_spinner;
    }

protected:
    // Runs inside loadView, after the root view is set. The base class uses m_cancelButton as soon
    // as this returns, so it must not be left null.
    void buildInterface() override
    {
        m_statusLabel = platform::makeView<platform::Label>();
        m_cancelButton = platform::Button::withType(platform::ButtonType::Custom);
        view()->addSubview(m_statusLabel);
        view()->addSubview(m_cancelButton);
    }

private:
    std::shared_ptr<MPActivityIndicatorView> m_spinner;
};
PLATFORM_DEFINE_CLASS(BarePanel);

std::shared_ptr<MPScanner> scannerNamed(const std::string& name)
{
    // The name matters to the page message, which leaves out the number for a large-format model.
    // Both sources are offered so that a case can choose the flatbed or the feeder.
    auto service = FakeScanService::make(name, "SN-PROGRESS");
    service->sources = std::vector<std::string> { "Platen", "Adf" };
    service->resolutions = FakeScanService::resolutionsOf({ 150, 300 });
    service->minimumResolution = { 75, 75 };
    service->maxScanSize = { 2550, 3508 };
    service->adfMaxSize = { 2550, 3508 };
    return MPScanner::initWithScanService(service);
}

// Each delivery of this state raises the panel's page number by one, so sending it twice stands
// for two pages.
Value pageReady() { return Value::dictionary({ { kMPScanJobPrePageStateKey, kMPScanPageStateReadyToUpload } }); }
// Carries no outcome of its own: the bytes received beforehand decide whether the panel reports a
// finish or a problem.
Value completed() { return Value::dictionary({ { kMPScanJobStateIsCompletedKey, true } }); }
Value withError(int code, const char* domain = kMPScanJobErrorDomain)
{
    return NSDictionary_MPScanJobExtension::stateWithError(platform::Error(domain, code));
}

// A panel shown for a job of a scanner, inside a host view.
struct PanelKit {
    explicit PanelKit(const std::string& scannerName = "scanner.example.com", const char* source = kMPScanInputSourcePlaten)
    {
        // The members below have default initializers, so owner, job and panel exist before this
        // body runs. The scanner and source are filled in before the panel is shown.
        owner->info = MPScanInfo::defaultScanInfo();
        owner->info->setScanner(scannerNamed(scannerName));
        owner->info->setInputSourceType(std::string(source));
        // A page-ready state changes the message only while the owner says it is scanning, so this
        // is the default for the cases.
        owner->scanning = true;
        panel->initWithOwner(owner);
        panel->showInViewForScanJob(host, job);
    }
    // This body runs before the members are destroyed, so the panel is still registered and may
    // receive the return to the foreground. A timer started by that is invalidated in the panel's
    // own destructor.
    ~PanelKit()
    {
        // Leave the shared manager in the foreground for the next test.
        if (MPBackgroundTaskManager::sharedManager()->isInBackground())
            MPBackgroundTaskManager::sharedManager()->applicationWillEnterForeground(*platform::Application::sharedApplication());
    }
    // No value means that no timer is pending, either because nothing asked for a closing or
    // because the closing waits for the foreground; shouldDismiss() tells the two apart.
    [[nodiscard]] std::optional<double> dismissDelay() const
    {
        auto timer = panel->dismissTimer();
        return timer ? std::optional<double>(timer->timeInterval()) : std::nullopt;
    }
    // The panel adds up sizes and never looks at the content, so the fill value has no influence
    // on a result.
    void receive(std::size_t bytes) { job->notifyJobDidReceiveData(platform::Data(bytes, 0x5a)); }

    // Members are destroyed in reverse order, so the kit lets go of the panel first, while the job
    // and the owner are still there.
    std::shared_ptr<FakeScanOwner> owner = std::make_shared<FakeScanOwner>();
    std::shared_ptr<platform::View> host = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 480 });
    std::shared_ptr<FakeScanJob> job = std::make_shared<FakeScanJob>();
    std::shared_ptr<BarePanel> panel = std::make_shared<BarePanel>();
};

// Calls the manager's handlers directly with the shared application, so a test moves the panel
// between the two states without the process really changing state.
void enterBackground() { MPBackgroundTaskManager::sharedManager()->applicationDidEnterBackground(*platform::Application::sharedApplication()); }
void enterForeground() { MPBackgroundTaskManager::sharedManager()->applicationWillEnterForeground(*platform::Application::sharedApplication()); }

TEST(ScanProgress, ErrorsHaveTheirOwnMessagesAndAnyOtherTheGeneralOne)
{
    struct Case {
        const char* domain;
        int code;
        const char* key;
    };
    // Codes 1 to 4 have their own texts. Codes 0 and 9 reach the default branch, and code 3 under
    // a foreign domain shows that the domain is checked before the code.
    for (const Case c : {
             Case { kMPScanJobErrorDomain, 1, "cScannerIsBusy" },
             Case { kMPScanJobErrorDomain, 2, "cPreviewIsSupportedOnlyWhen_Message" },
             Case { kMPScanJobErrorDomain, 3, "cADFIsEmpty" },
             Case { kMPScanJobErrorDomain, 4, "cADFJam" },
             Case { kMPScanJobErrorDomain, 0, "cThereWasAProblemDuring_Message" },
             Case { kMPScanJobErrorDomain, 9, "cThereWasAProblemDuring_Message" },
             Case { "NSURLErrorDomain", 3, "cThereWasAProblemDuring_Message" },
         }) {
        // If a lookup gives back the key for a missing text, the comparison below would hold for a
        // key with no text at all; this check rules that out.
        EXPECT_NE(localized(c.key), c.key) << "the key has a text";
        EXPECT_EQ(MPScanProgressController::statusMessageForError(platform::Error(c.domain, c.code)), localized(c.key))
            << c.domain << " " << c.code;
    }
}

TEST(ScanProgress, EachJobStateShowsItsMessageAndSchedulesItsDelay)
{
    struct Case {
        const char* name;
        Value state;
        std::size_t bytes;
        bool ownerScanning;
        std::string status; // empty: unchanged
        std::optional<double> delay;
    };
    const std::string scanning = localized("cScanningEllipsis");
    // The state with both an error and the completion key has 10 bytes behind it and must read as
    // finished, which pins the order of the branches in updateViewToJobState.
    for (const auto& c : {
             Case { "completed with data", completed(), 1024, true, localized("cScanningIsFinished"), 2.0 },
             Case { "completed without data", completed(), 0, true, localized("cThereWasAProblemDuring_Message"), 5.0 },
             Case { "completed wins over an error", [] { auto s = withError(3); s[kMPScanJobStateIsCompletedKey] = true; return s; }(), 10,
                 true, localized("cScanningIsFinished"), 2.0 },
             Case { "page ready while scanning", pageReady(), 0, true, scanning, std::nullopt },
             Case { "page ready after scanning", pageReady(), 0, false, "", std::nullopt },
             Case { "cancelled by the device", Value::dictionary({ { kMPScanJobPostPageStateKey, kMPScanPageStateCanceledByDevice } }), 0,
                 true, localized("cScanningIsCanceled"), 4.0 },
             Case { "cancelled by the client", Value::dictionary({ { kMPScanJobPrePageStateKey, kMPScanPageStateCanceledByClient } }), 0,
                 true, localized("cScanningIsCanceled"), 4.0 },
             Case { "feeder jam", withError(4), 0, true, localized("cADFJam"), 5.0 },
             Case { "scanner busy", withError(1), 0, true, localized("cScannerIsBusy"), 5.0 },
             Case { "nothing to say", Value::dictionary({ { kMPScanJobPostPageStateKey, kMPScanPageStateUploadCompleted } }), 0, true, "",
                 std::nullopt },
         }) {
        // A new kit for each case starts with zero bytes, zero pages and no timer, so no case
        // inherits a delay from the one before.
        PanelKit kit;
        // Replaces the text set by the showing. The page-ready case expects that same text, so
        // without the marker it would pass even if nothing had been set.
        kit.panel->setStatusMessage("before");
        // Has to follow the constructor, which sets the flag to true.
        kit.owner->scanning = c.ownerScanning;
        // The bytes must arrive before the state, because the total is read at that moment: 1024
        // gives the finished message and 2 s, 0 gives the problem message and 5 s.
        if (c.bytes)
            kit.receive(c.bytes);
        kit.job->notifyJobDidChangeState(c.state);
        EXPECT_EQ(kit.panel->statusMessage(), c.status.empty() ? "before" : c.status) << c.name;
        EXPECT_EQ(kit.dismissDelay(), c.delay) << c.name;
    }
}

TEST(ScanProgress, PageMessageCountsFromTheSecondFlatbedPageOrTheFirstFeederPage)
{
    struct Case {
        const char* name;
        std::string scanner;
        const char* source;
        int pages;
        bool numbered;
    };
    for (const auto& c : {
             Case { "flatbed, page 1", "scanner.example.com", kMPScanInputSourcePlaten, 1, false },
             Case { "flatbed, page 2", "scanner.example.com", kMPScanInputSourcePlaten, 2, true },
             Case { "feeder, page 1", "scanner.example.com", kMPScanInputSourceAdf, 1, true },
             Case { "large format, feeder", "Example Draftmark 900", kMPScanInputSourceAdf, 1, false },
             Case { "large format, page 3", "Example Draftmark 900", kMPScanInputSourcePlaten, 3, false },
         }) {
        PanelKit kit(c.scanner, c.source);
        // Makes sure that the scan info took the source; otherwise a feeder case could run as a
        // flatbed one and fail for an unrelated reason.
        ASSERT_EQ(kit.owner->info->inputSourceType(), std::string(c.source));
        // Two rounds on the flatbed bring the counter to 2, which is above 1, and the message
        // becomes the numbered one for page 2.
        for (int i = 0; i < c.pages; ++i)
            kit.job->notifyJobDidChangeState(pageReady());
        // The count rises on a large-format model too; its third page gives 3 here although the
        // message stays without a number.
        EXPECT_EQ(kit.panel->pageNumber(), unsigned(c.pages)) << c.name;
        // The numbered text is written out rather than looked up, so it also checks how the number
        // is put into the localized pattern; it relies on the English texts.
        std::string expected = c.numbered ? "Scanning page " + std::to_string(c.pages) + "…" : localized("cScanningEllipsis");
        EXPECT_EQ(kit.panel->statusMessage(), expected) << c.name;
    }
}

TEST(ScanProgress, AMessageClosesAfterTwoSecondsWithCancelDisabledAndTellsTheOwner)
{
    // Built without PanelKit, whose constructor already shows the panel for a job. Here the
    // message is the first showing and no job is followed.
    auto owner = std::make_shared<FakeScanOwner>();
    auto panel = std::make_shared<BarePanel>();
    auto host = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 480 });
    panel->initWithOwner(owner);
    panel->showMessageInView(localized("cPreviewIsSupportedOnlyWhen_Message"), host);
    EXPECT_EQ(panel->view()->superview(), host.get());
    EXPECT_EQ(panel->statusMessage(), localized("cPreviewIsSupportedOnlyWhen_Message"));
    EXPECT_FALSE(panel->cancelButton()->isEnabled());
    EXPECT_EQ(panel->cancelButton()->titleForState(platform::ControlStateNormal), localized("cCancel"));
    auto timer = panel->dismissTimer();
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->timeInterval(), 2.0);
    // dismissTimer() returns a const timer, so the cast is needed to fire it. Firing runs
    // scanningDidFinish at once, with no wait of 2 s.
    std::const_pointer_cast<platform::Timer>(timer)->fire();
    EXPECT_EQ(panel->view()->superview(), nullptr);
    // Compares the whole list, so a cancelScanning call or a second finishScanning would fail as
    // well.
    EXPECT_EQ(owner->calls, std::vector<std::string> { "finishScanning" });
    EXPECT_FALSE(panel->dismissTimer());
}

TEST(ScanProgress, CancelWhileScanningWaitsForTheJobElseClosesAfterFourSeconds)
{
    {
        PanelKit kit;
        auto scanner = kit.owner->info->scanner();
        // Starting a job on the scanner makes isScanning() true, which cancelScanning tests. It is
        // not the job the panel follows: the final state below is sent through kit.job.
        auto running = scanner->startJobWithScanInfo(kit.owner->info);
        ASSERT_TRUE(scanner->isScanning());
        // Goes through the button instead of calling cancelScanning, and so covers the target that
        // loadView adds.
        kit.panel->cancelButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        EXPECT_EQ(kit.panel->statusMessage(), localized("cCancelingEllipsis"));
        EXPECT_FALSE(kit.dismissDelay()) << "the job's final state decides";
        EXPECT_EQ(kit.owner->count("cancelScanning"), 1);
        EXPECT_FALSE(kit.panel->cancelButton()->isEnabled());
        // The state lacks the completion key, so although it comes as the job's completion it
        // reaches the cancelled branch and its 4 s.
        kit.job->notifyJobDidCompleteWithState(Value::dictionary({ { kMPScanJobPrePageStateKey, kMPScanPageStateCanceledByClient } }));
        EXPECT_EQ(kit.panel->statusMessage(), localized("cScanningIsCanceled"));
        EXPECT_EQ(kit.dismissDelay(), 4.0);
    }
    {
        PanelKit kit;
        // With an idle scanner no final state is to be expected, so the cancel itself has to
        // schedule the closing.
        ASSERT_FALSE(kit.owner->info->scanner()->isScanning());
        kit.panel->cancelScanning();
        EXPECT_EQ(kit.panel->statusMessage(), localized("cScanningIsCanceled"));
        EXPECT_EQ(kit.dismissDelay(), 4.0);
        EXPECT_EQ(kit.owner->count("cancelScanning"), 1);
        EXPECT_FALSE(kit.panel->cancelButton()->isEnabled());
    }
}

TEST(ScanProgress, AfterFinishingThePanelNoLongerFollowsTheJob)
{
    PanelKit kit;
    // Without these bytes the completion would count as a failure and the delay below would be 5
    // s.
    kit.receive(100);
    kit.job->notifyJobDidCompleteWithState(completed());
    ASSERT_EQ(kit.dismissDelay(), 2.0);
    std::const_pointer_cast<platform::Timer>(kit.panel->dismissTimer())->fire();
    EXPECT_EQ(kit.owner->count("finishScanning"), 1);
    EXPECT_FALSE(kit.panel->scanJob());
    EXPECT_EQ(kit.panel->totalJobDataLength(), 0u);
    EXPECT_EQ(kit.panel->view()->superview(), nullptr);
    // A marker that shows whether the panel still listens: a jam would replace it and schedule 5 s
    // if the job still had the panel as delegate.
    kit.panel->setStatusMessage("after");
    kit.job->notifyJobDidChangeState(withError(4));
    EXPECT_EQ(kit.panel->statusMessage(), "after");
    EXPECT_FALSE(kit.dismissDelay());
}

TEST(ScanProgress, AStateInTheBackgroundIsShownOnReturnAndAFinishClosesTwoSecondsLater)
{
    PanelKit kit;
    enterBackground();
    kit.job->notifyJobDidChangeState(pageReady());
    // The second state overwrites the first in m_savedJobState while the counter goes on to 2, so
    // the return shows page 2 directly.
    kit.job->notifyJobDidChangeState(pageReady());
    EXPECT_EQ(kit.panel->statusMessage(), localized("cScanningEllipsis")) << "nothing shown in the background";
    EXPECT_EQ(kit.panel->pageNumber(), 2u) << "pages are still counted";
    EXPECT_TRUE(NSDictionary_MPScanJobExtension::isScanJobPageReadyToUpload(kit.panel->savedJobState()));
    enterForeground();
    EXPECT_EQ(kit.panel->statusMessage(), "Scanning page 2…");
    EXPECT_TRUE(kit.panel->savedJobState().isNull());

    // The second trip covers completion. The 4096 bytes are counted in the background, which lets
    // the state shown later read as finished.
    enterBackground();
    kit.receive(4096);
    kit.job->notifyJobDidCompleteWithState(completed());
    EXPECT_FALSE(kit.dismissDelay()) << "no closing in the background";
    EXPECT_EQ(kit.owner->count("finishScanning"), 0);
    enterForeground();
    EXPECT_EQ(kit.panel->statusMessage(), localized("cScanningIsFinished"));
    // The finish delay and the delay after a return are both 2 s, so this value alone does not
    // tell which of them was used; the cancel test below separates them.
    EXPECT_EQ(kit.dismissDelay(), 2.0);
}

TEST(ScanProgress, AClosingAskedForInTheBackgroundComesTwoSecondsAfterTheReturn)
{
    PanelKit kit;
    enterBackground();
    // A busy scanner would take the other branch, which asks for no closing, and there would be
    // nothing to postpone.
    ASSERT_FALSE(kit.owner->info->scanner()->isScanning()) << "a cancel that closes at once";
    kit.panel->cancelScanning();
    EXPECT_TRUE(kit.panel->shouldDismiss());
    EXPECT_FALSE(kit.dismissDelay());
    enterForeground();
    EXPECT_FALSE(kit.panel->shouldDismiss());
    EXPECT_EQ(kit.dismissDelay(), 2.0) << "2 s after the return, not the cancel's 4 s";
}

TEST(ScanProgress, WithBackgroundActivityAFinishInTheBackgroundClosesThere)
{
    PanelKit kit;
    // The setting acts in two places: jobDidComplete handles the state instead of keeping it, and
    // canDismiss allows the timer, which is why shouldDismiss stays false.
    kit.panel->setEnableBackgroundActivity(true);
    enterBackground();
    kit.receive(10);
    kit.job->notifyJobDidCompleteWithState(completed());
    EXPECT_EQ(kit.panel->statusMessage(), localized("cScanningIsFinished"));
    EXPECT_EQ(kit.dismissDelay(), 2.0);
    EXPECT_FALSE(kit.panel->shouldDismiss());
}

TEST(ScanProgress, APanelIsABackgroundTaskForItsWholeLife)
{
    auto manager = MPBackgroundTaskManager::sharedManager();
    auto isRegistered = [&](const MPBackgroundTask* task) {
        const auto& tasks = manager->backgroundTasks();
        return std::find(tasks.begin(), tasks.end(), task) != tasks.end();
    };
    // Taken while the panel lives and used afterwards only as an address to search for; it must
    // not be dereferenced once the block has ended.
    const MPBackgroundTask* task = nullptr;
    {
        // The end of this block destroys the kit and with it the panel, whose destructor takes it
        // off the manager's list.
        PanelKit kit;
        task = kit.panel.get();
        EXPECT_TRUE(isRegistered(task));
    }
    EXPECT_FALSE(isRegistered(task));
}

TEST(ScanProgress, ANewShowingReplacesThePendingClosingOfTheLastOne)
{
    PanelKit kit;
    // Leaves a pending 2 s timer and a disabled Cancel button, the two things that the next
    // showing has to undo.
    kit.panel->showMessageInView("first", kit.host);
    ASSERT_EQ(kit.dismissDelay(), 2.0);
    // A second job, so the panel must also let go of kit.job and start its page count again from
    // 0.
    auto job = std::make_shared<FakeScanJob>();
    kit.panel->showInViewForScanJob(kit.host, job);
    EXPECT_FALSE(kit.dismissDelay()) << "the message's closing must not close the job's panel";
    EXPECT_TRUE(kit.panel->cancelButton()->isEnabled());
    EXPECT_EQ(kit.panel->statusMessage(), localized("cScanningEllipsis"));
    EXPECT_EQ(kit.panel->pageNumber(), 0u);
}

} // namespace scan_progress_test
