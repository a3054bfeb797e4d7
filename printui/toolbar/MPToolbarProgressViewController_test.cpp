// The job progress without a printer to follow: messages for job states,
// completion states, the background, the bar or spinner, the paper-size
// mismatch's detail flow and the phone's message queue.

#include <gtest/gtest.h>

#include <mutex>

#include "app/analytics/MPGANEnvironment.h"
#include "app/home/MPToolbarProgressView.h"
#include "app/shell/MPBackgroundTaskManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "printui/toolbar/MPiPhoneToolbarProgressViewController.h"
#include "printui/toolbar/testing/ToolbarTestDoubles.h"
#include "supplies/MPNotificationDetailFlowController.h"
#include "tova/resources/MPTOVAAlertDetails.h"
#include "tova/resources/MPTOVAUserAction.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/testing/UITestStage.h"


namespace toolbar_progress_test {

using platform::localized;
using platform::testing::spinUntil;
using printui_toolbar_testing::FakePrintScreen;
using printui_toolbar_testing::ManualPrinterKit;
using printui_toolbar_testing::TestJobProcessor;

// Plays both delegates for the tests. It keeps the reported states and job starts, and holds each
// height-change completion instead of running it, so a test decides when the toolbar has finished
// changing its height.
struct ProgressRecorder final : MPToolbarProgressViewControllerDelegate, MPJobProcessorDelegate {
    std::vector<int> states;
    int starts { 0 };
    // Answers implementsToolbarHeightChange. While it is false, a message that finds the phone's
    // queue empty is shown at once, however tall it is.
    bool heightChanges { false };
    std::vector<double> asked;
    std::vector<std::function<void()>> pending;
    void progressController(MPToolbarProgressViewController&, int state) override { states.push_back(state); }
    bool implementsToolbarHeightChange() const override { return heightChanges; }
    void progressViewController(MPToolbarProgressViewController&, double value, std::function<void()> completion) override
    {
        asked.push_back(value);
        pending.push_back(std::move(completion));
    }
    void jobProcessorDidStartPrinting(MPJobProcessor&) override { ++starts; }
};

// A job running on the manual printer, and its progress (made after the
// start, as the toolbar makes it).
struct ProgressKit {
    // Brings the job to its start before the progress is made, then gives the progress a size. The
    // phone idiom is the default, and the message queue test at the end relies on it.
    explicit ProgressKit(bool wendra = false, platform::UserInterfaceIdiom idiom = platform::UserInterfaceIdiom::Phone)
        : stage(platform::Size { 320, 568 }, idiom)
    {
        printer.wendra = wendra;
        screen->info = printer.info;
        processor->setDelegate(recorder);
        processor->print(printer.info);
        // An ASSERT would return early, which a constructor does not allow, so a job that never
        // starts is reported here and the rest still runs.
        EXPECT_TRUE(spinUntil([&] { return recorder->starts == 1; })) << "the job never started";
        progress = MPToolbarProgressViewController::toolbarProgressViewControllerWithPrintController(screen, processor);
        progress->setDelegate(recorder);
        progress->view()->setFrame(platform::Rect { 0, 0, 320, 60 });
        // The label needs a real width: while it is 0, heightChangeFor answers 0 and the phone
        // would never ask for another height.
        progress->view()->layoutIfNeeded();
    }
    std::shared_ptr<printservice_testing::ManualPrintJob> job() const { return printer.job(1); }

    // Members are destroyed in reverse order, so the progress goes first and the container only
    // after everything that ran inside it.
    platform::testing::TemporaryContainer container;
    ui_testing::MainWindowStage stage;
    ManualPrinterKit printer;
    std::shared_ptr<FakePrintScreen> screen = std::make_shared<FakePrintScreen>();
    std::shared_ptr<TestJobProcessor> processor = std::make_shared<TestJobProcessor>();
    std::shared_ptr<ProgressRecorder> recorder = std::make_shared<ProgressRecorder>();
    std::shared_ptr<MPToolbarProgressViewController> progress;
};

platform::Value errorInfo()
{
    return platform::Value(std::make_shared<GBPrintJobErrorInfo>(platform::Error("test", 1)));
}

struct MessageCase {
    const char* name;
    bool wendra;
    bool document;
    platform::Value state;
    std::string expected;
};

TEST(MPToolbarProgressViewController, MessagesForJobStates)
{
    // The rows fix which key wins. isCancelled beats a plain isCompleted, errorInfo gives the
    // problem text unless a warningMessage comes with it, and a job still running shows its
    // warning before its progress message.
    const MessageCase cases[] = {
        { "image sent", false, false, platform::Value::dictionary({ { "isCompleted", true } }), localized("cTheImageWasSentToThe_Message") },
        { "document sent", false, true, platform::Value::dictionary({ { "isCompleted", true } }),
            localized("cTheDocumentWasSentToThe_Message") },
        { "cancelled", false, false, platform::Value::dictionary({ { "isCompleted", true }, { "isCancelled", true } }),
            localized("cPrintingIsCanceled") },
        { "failed", false, false, platform::Value::dictionary({ { "isCompleted", true }, { "errorInfo", errorInfo() } }),
            localized("cThereWasAProblemDuring_Message220") },
        { "failed with a warning", false, false,
            platform::Value::dictionary({ { "isCompleted", true }, { "errorInfo", errorInfo() }, { "warningMessage", "Low ink" } }),
            localized("cTheImageWasSentToThe_Message") },
        { "progress", false, false, platform::Value::dictionary({ { "progressMessage", "Page 1" } }), "Page 1" },
        { "warning before progress", false, false,
            platform::Value::dictionary({ { "progressMessage", "Page 1" }, { "warningMessage", "Low ink" } }), "Low ink" },
        { "e-mail image sent", true, false, platform::Value::dictionary({ { "isCompleted", true } }),
            localized("cTheImageWasSentToThe_Message1241") },
        { "e-mail document sent", true, true, platform::Value::dictionary({ { "isCompleted", true } }),
            localized("cTheDocumentWasSentToThe_Message253") },
        { "e-mail cancelled", true, false, platform::Value::dictionary({ { "isCompleted", true }, { "isCancelled", true } }),
            localized("cJobCanceled") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressKit kit(c.wendra);
        // Set when the progress already exists, so the image and document rows hold only if the
        // screen is asked at the moment the message is made.
        kit.screen->document = c.document;
        EXPECT_EQ(kit.progress->isWendraJob(), c.wendra);
        EXPECT_EQ(kit.progress->progressMessageForJobState(c.state), c.expected);
    }
}

TEST(MPToolbarProgressViewController, AFailureWithAPrinterAlertShownLeavesTheAlertsText)
{
    ProgressKit kit;
    auto alert = std::make_shared<MPAlertInfo>(std::string("jamInPrinter"), 0);
    alert->setTitle(std::string("cPaperJam"));
    kit.progress->processJobState(alert);
    EXPECT_EQ(kit.progress->currentAlertInfo(), alert);
    EXPECT_EQ(kit.progress->messageLabel()->text(), localized("cPaperJam"));
    // The same state gives the problem text in the table above. With an alert current it gives an
    // empty string, which the phone's updateMessage ignores, so the alert's text is not replaced.
    EXPECT_EQ(kit.progress->progressMessageForJobState(platform::Value::dictionary({ { "isCompleted", true }, { "errorInfo", errorInfo() } })),
        "");
}

TEST(MPToolbarProgressViewController, TheProblemScreenIsSentOnlyWhileAnalyticsIsOn)
{
    ProgressKit kit;
    // Taken both when a hit is stored and when hits are counted, so a hit sent from another thread
    // cannot change the vector during the count.
    std::mutex mutex;
    std::vector<MPGANHit> hits;
    // The transport refers to the locals above, so it has to be taken out again before the test
    // returns.
    MPGANClient::sharedInstance()->setTransport([&](const MPGANHit& hit) {
        std::lock_guard lock(mutex);
        hits.push_back(hit);
    });
    auto failed = platform::Value::dictionary({ { "isCompleted", true }, { "errorInfo", errorInfo() } });
    auto screens = [&] {
        std::lock_guard lock(mutex);
        return std::count_if(hits.begin(), hits.end(),
            [](const MPGANHit& hit) { return hit.count("&cd") && hit.at("&cd") == "/printing/error-there-might-be-printing-problem"; });
    };
    (void)kit.progress->progressMessageForJobState(failed);
    EXPECT_EQ(screens(), 0) << "off by default";
    MPGANEnvironment::environment().enableGATracking(true);
    (void)kit.progress->progressMessageForJobState(failed);
    EXPECT_EQ(screens(), 1);
    // The environment and the client are shared objects. Tracking is switched off again because
    // this test itself relies on finding it off.
    MPGANEnvironment::environment().enableGATracking(false);
    MPGANClient::sharedInstance()->setTransport(nullptr);
}

struct CompletionCase {
    const char* name;
    bool wendra;
    std::function<void(printservice_testing::ManualPrintJob&)> end;
    int expected;
    // Needed because the state does not tell: a cancelled job gives 3, just like a completed one,
    // so the label's text is checked too.
    bool cancelled;
};

TEST(MPToolbarProgressViewController, EachWayAJobEndsGivesItsCompletionState)
{
    // The first and last rows end the job in the same way, with finish(true); the e-mail flag
    // alone turns 3 into 2.
    const CompletionCase cases[] = {
        { "completed", false, [](printservice_testing::ManualPrintJob& job) { job.finish(true); }, 3, false },
        { "failed", false, [](printservice_testing::ManualPrintJob& job) { job.abort(); }, 1, false },
        { "cancelled on the phone", false, [](printservice_testing::ManualPrintJob& job) { job.cancel(); }, 3, true },
        { "e-mail job handed over", true, [](printservice_testing::ManualPrintJob& job) { job.finish(true); }, 2, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressKit kit(c.wendra);
        c.end(*kit.job());
        ASSERT_TRUE(spinUntil([&] { return !kit.recorder->states.empty(); }));
        // Comparing the whole vector also catches a state that was reported twice by then.
        EXPECT_EQ(kit.recorder->states, std::vector<int> { c.expected });
        EXPECT_EQ(kit.progress->deviceJobState(), MPToolbarProgressViewController::kDeviceJobStateEnded);
        EXPECT_TRUE(kit.progress->savedJobState().isNull()) << "shown at once in the foreground";
        if (c.cancelled) {
            EXPECT_EQ(kit.progress->messageLabel()->text(), localized("cPrintingIsCanceled"));
        }
    }
}

TEST(MPToolbarProgressViewController, AnEndInTheBackgroundIsShownOnReturn)
{
    ProgressKit kit;
    auto manager = MPBackgroundTaskManager::sharedManager();
    auto application = platform::Application::sharedApplication();
    // A known text to compare with: the label must still hold it after the job has ended in the
    // background.
    kit.progress->updateMessage("Page 1");
    EXPECT_TRUE(kit.progress->hasBackgroundActivity());
    manager->applicationDidEnterBackground(*application);
    kit.job()->finish(true);
    // The delegate hears of the end while still in the background; it is the label's text that
    // waits for the return.
    ASSERT_TRUE(spinUntil([&] { return !kit.recorder->states.empty(); }));
    EXPECT_EQ(kit.progress->messageLabel()->text(), "Page 1") << "nothing shown in the background";
    EXPECT_TRUE(kit.progress->savedJobState()["isCompleted"].boolValue());
    manager->applicationWillEnterForeground(*application);
    EXPECT_EQ(kit.progress->messageLabel()->text(), localized("cTheImageWasSentToThe_Message"));
    EXPECT_TRUE(kit.progress->savedJobState().isNull());
}

TEST(MPToolbarProgressViewController, APrinterWithoutNumericProgressShowsTheSpinnerAndALeftAlignedMessage)
{
    ProgressKit kit;
    // The kit never adds the progress view to the stage, so its appearance is called by hand.
    kit.progress->viewWillAppear(false);
    EXPECT_FALSE(kit.progress->isProgressViewUsed());
    EXPECT_TRUE(kit.progress->progressView()->isHidden());
    EXPECT_TRUE(kit.progress->activityIndicatorView()->isViewAnimating());
    EXPECT_EQ(kit.progress->messageLabel()->textAlignment(), platform::TextAlignment::Left);
    EXPECT_EQ(kit.progress->messageLabel()->text(), localized("cPrintingEllipsis"));
    EXPECT_EQ(kit.progress->activityIndicatorWidthConstraint()->constant(), 15);
    EXPECT_EQ(kit.progress->activityIndicatorView()->style(), MPActivityIndicatorView::Small);
    // Hiding takes the spinner's width from 15 to 0 and the message's left margin from 10 to 0, so
    // the message moves to the edge.
    kit.progress->setActivityIndicatorViewHidden(true);
    EXPECT_EQ(kit.progress->activityIndicatorWidthConstraint()->constant(), 0);
    EXPECT_EQ(kit.progress->messageLabelLeftConstraint()->constant(), 0);
}

TEST(MPToolbarProgressViewController, APaperSizeMismatchOpensTheDetailFlowAndTheNextAlertClosesIt)
{
    ProgressKit kit;
    auto mismatch = std::make_shared<MPAlertInfo>(std::string("sizeMismatchInTray"), 65809);
    mismatch->setTitle(std::string("cLoadPaperOfSize"));
    // The printer takes an OK for it: the flow has an action to offer.
    mismatch->setActions(platform::Value::array({ platform::Value::dictionary({ { "title", "cOk" }, { "actions", platform::Value::array({ 4 }) } }) }));
    mismatch->setDetails(platform::Value::dictionary({ { kMPTOVAAlertDetailsUserAction,
        platform::Value::array({ platform::Value(std::shared_ptr<platform::Object>(MPTOVAUserAction::initWithType(MPTOVAUserActionTypeOK))) }) } }));
    mismatch->setResourceURI(std::string("/DevMgmt/ProductStatusDyn.xml"));
    kit.progress->processJobState(mismatch);
    // The test keeps its own reference, so it can still ask the flow whether it is visible after
    // the progress has moved on to the jam.
    auto flow = std::dynamic_pointer_cast<MPNotificationDetailFlowAlertController>(kit.progress->notificationDetail());
    ASSERT_TRUE(flow) << "alert style";
    EXPECT_EQ(flow->alertInfo(), mismatch);
    EXPECT_TRUE(flow->isVisible());
    EXPECT_EQ(kit.progress->messageLabel()->text(), localized("cLoadPaperOfSize"));

    auto jam = std::make_shared<MPAlertInfo>(std::string("jamInPrinter"), 0);
    kit.progress->processJobState(jam);
    EXPECT_TRUE(spinUntil([&] { return !flow->isVisible(); }));
    EXPECT_EQ(kit.progress->currentAlertInfo(), jam);
}

TEST(MPToolbarProgressViewController, AMismatchInTheBackgroundOpensNoFlow)
{
    ProgressKit kit;
    auto manager = MPBackgroundTaskManager::sharedManager();
    auto application = platform::Application::sharedApplication();
    manager->applicationDidEnterBackground(*application);
    kit.progress->processJobState(std::make_shared<MPAlertInfo>(std::string("sizeMismatchInTray"), 65809));
    // The manager is shared, so the foreground is restored for later tests. Checking after the
    // return also shows that the flow is not opened late.
    manager->applicationWillEnterForeground(*application);
    EXPECT_FALSE(kit.progress->notificationDetail());
}

TEST(MPToolbarProgressViewController, OnThePhoneTwoMessagesDuringOneHeightChangeAreBothShownInTurn)
{
    ProgressKit kit;
    auto phone = std::dynamic_pointer_cast<MPiPhoneToolbarProgressViewController>(kit.progress);
    ASSERT_TRUE(phone);
    kit.recorder->heightChanges = true;
    const std::string tall = "A message long enough to need three lines of the message label on a phone, "
                             "so the toolbar must grow before it can be shown whole.";
    // The queue is empty, so this message asks for its height at once and stays at the front until
    // the completion runs.
    phone->updateMessage(tall);
    ASSERT_EQ(kit.recorder->asked.size(), 1u);
    EXPECT_GT(kit.recorder->asked[0], 1);
    EXPECT_EQ(phone->messageLabel()->text(), localized("cPrintingEllipsis")) << "waits for the height";
    phone->updateMessage("Second");
    phone->updateMessage("Second"); // the same as the last queued: ignored
    phone->updateMessage("Third");
    // The tall message, Second and Third: the front is the one whose height is awaited, and the
    // repeated Second left no entry.
    EXPECT_EQ(phone->statusMessageQueue().size(), 3u);
    // canChangeHeight answers false from now on, so heightChangeDidFinish shows Second and Third
    // without asking, whatever height they would need.
    kit.recorder->heightChanges = false; // the next ones need no change from here on
    // Copied out before the call: a completion that asked for another height would push to
    // pending, and a growing vector could move the function while it runs.
    auto done = kit.recorder->pending[0];
    done();
    // One call shows all three messages in turn, so the last is what remains.
    EXPECT_EQ(phone->messageLabel()->text(), "Third");
    EXPECT_TRUE(phone->statusMessageQueue().empty());
    EXPECT_EQ(kit.recorder->asked.size(), 1u);
}

} // namespace toolbar_progress_test
