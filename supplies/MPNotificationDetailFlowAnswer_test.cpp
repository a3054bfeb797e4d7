// The detail flow's offered actions and answers against the printer
// simulator: the list built from the alert's buttons and the printer's
// accepted answers, a picked answer written to the printer, after which
// the flow closes, and Buy Now opening the landing page.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/foundation/Application.h"
#include "printui/settings/testing/HitRecorder.h"
#include "supplies/MPNotificationDetailFlowController.h"
#include "tova/resources/IMPJob.h"
#include "tova/resources/MPTOVAAlertDetails.h"
#include "tova/resources/MPTOVADeviceStatusInfo.h"
#include "tova/resources/MPTOVAUserAction.h"
#include "tova/testing/TOVASimulatorSession.h"
#include "ui/testing/UITestStage.h"

namespace notification_detail_flow_answer_test {

using platform::testing::spinUntil;
using tovatest::TOVASimulatorSession;

// Serves twice: as the resource URI given to the built alerts, and as the path under which the
// simulator's log is searched for the answer.
constexpr const char* kStatusPath = "/DevMgmt/ProductStatusDyn.xml";

// Returned as a plain object so that it can be wrapped in a Value, the form in which the flow
// reads accepted answers from an alert's details.
std::shared_ptr<platform::Object> action(int type)
{
    return MPTOVAUserAction::initWithType(type);
}

// Builds one alert button in the shape the flow reads: a title key and the array of action numbers
// the button stands for. The title is not localized here; the flow does that when it shows the
// button.
platform::Value button(const char* title, std::initializer_list<int> types)
{
    platform::Value numbers = platform::Value::array();
    for (int type : types)
        numbers.append(type);
    return platform::Value::dictionary({ { "title", title }, { "actions", numbers } });
}

// The buttons become the alert's actions and the accepted types become user actions under its
// details. With resource false the alert has no resource URI, so the flow offers none of the
// printer's answers, however many are accepted.
std::shared_ptr<MPAlertInfo> alertWith(platform::Value buttons, std::vector<int> accepted, bool resource)
{
    auto alert = std::make_shared<MPAlertInfo>(std::string("someAlert"), 70001);
    alert->setActions(std::move(buttons));
    platform::Value answers = platform::Value::array();
    for (int type : accepted)
        answers.append(platform::Value(action(type)));
    alert->setDetails(platform::Value::dictionary({ { kMPTOVAAlertDetailsUserAction, answers } }));
    if (resource)
        alert->setResourceURI(std::string(kStatusPath));
    return alert;
}

// Collects the offered entries as pairs of type and alert index. The callback writes to locals by
// reference, which holds because without a job lookup the flow calls it before returning; the
// expectation below checks just that.
std::vector<std::pair<int, long>> listOf(MPNotificationDetailFlowController& flow)
{
    std::vector<std::pair<int, long>> entries;
    bool called = false;
    flow.userActionListWithCompletion([&](const platform::Value& list) {
        called = true;
        for (std::size_t i = 0; i < list.count(); ++i)
            entries.emplace_back(int(list.at(i)["type"].integerValue(0)), long(list.at(i)["index"].integerValue(0)));
    });
    EXPECT_TRUE(called) << "no job lookup: the list comes at once";
    return entries;
}

// Covers the list alone, so nothing is shown. A pair such as { 4, 1 } means type 4 offered for the
// source item at index 1.
TEST(MPNotificationDetailFlowController, TheOfferedActionsFollowTheButtonsAndTheAcceptedAnswers)
{
    using List = std::vector<std::pair<int, long>>;
    struct Case {
        const char* what;
        std::shared_ptr<MPAlertInfo> alert;
        List expected;
    };
    // In the first case button 2 uses up the printer's "no" and button 4 its "yes", yet the
    // entries carry 2 and 4, the types of the buttons. In the second, the single accepted 4 is
    // used up by the first button, so the second is dropped. Without buttons, answers { 4, 6, 2 }
    // lose the 6, and the 2 keeps index 2 because indexes count positions in the full list.
    const Case cases[] = {
        { "cancel and OK while the printer takes no and yes",
            alertWith(platform::Value::array({ button("cCancelPrint", { 2 }), button("cOk", { 4 }) }), { 3, 5 }, true), { { 2, 0 }, { 4, 1 } } },
        { "two OK buttons and one accepted OK", alertWith(platform::Value::array({ button("cOk", { 4 }), button("cOk", { 4 }) }), { 4 }, true),
            { { 4, 0 } } },
        { "no resource: nothing to answer", alertWith(platform::Value::array({ button("cOk", { 4 }) }), { 4 }, false), {} },
        { "no buttons: the accepted answers but the power cycle",
            alertWith(platform::Value::array(), { 4, 6, 2 }, true), { { 4, 0 }, { 2, 2 } } },
        { "no buttons and no resource", alertWith(platform::Value::array(), { 4 }, false), {} },
        { "an application action", alertWith(platform::Value::array({ button("cBuyNow", { 7 }) }), {}, false), { { 7, 0 } } },
    };
    for (const Case& c : cases) {
        auto flow = MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(c.alert, 1);
        EXPECT_EQ(listOf(*flow), c.expected) << c.what;
    }
    auto alert = alertWith(platform::Value::array({ button("cBuyNow", { 7 }) }), {}, false);
    auto flow = MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(alert, 1);
    // The last case above shows the same alert giving { 7, 0 } while the flag has its initial
    // value; clearing it must drop the entry, though type 7 needs neither a resource nor an
    // accepted answer.
    flow->inkSubscriptionAvailability = false;
    EXPECT_TRUE(listOf(*flow).empty()) << "no application actions without the subscription's availability";
}

TEST(MPNotificationDetailFlowController, AnAlertWithNothingOfferedShowsNoAlertView)
{
    auto flow = std::dynamic_pointer_cast<MPNotificationDetailFlowAlertController>(
        MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(alertWith(platform::Value::array(), {}, false), 1));
    // An empty list makes the flow return before it creates an alert view, so the pointer stays
    // null rather than holding a hidden view.
    flow->showAnimated(false, nullptr);
    EXPECT_FALSE(flow->alertView());
}

// The alert style's buttons: equal titles make one button for the later
// index, a cancelling action without a title no cancel button, and the
// power cycle (no title) none; a pick past the alert's lists does nothing.
TEST(MPNotificationDetailFlowController, TheAlertStyleButtonsByTitle)
{
    platform::testing::TemporaryContainer container;
    ui_testing::MainWindowStage stage;
    // Has action numbers but no "title" entry, so the flow finds no title for it.
    platform::Value untitledCancel = platform::Value::dictionary({ { "actions", platform::Value::array({ 2 }) } });
    struct Case {
        const char* what;
        std::shared_ptr<MPAlertInfo> alert;
        std::optional<std::string> cancel;
        std::map<std::string, long> buttons; // title to the alert's index
    };
    // With equal titles both buttons are offered, at indexes 0 and 1, and the second takes over
    // the shared title, leaving 1. In the power cycle case there are no buttons, so indexes count
    // the accepted answers { 6, 4 }: the 6 is not offered and the 4 keeps index 1, its title
    // coming from the answer itself.
    const Case cases[] = {
        { "equal titles", alertWith(platform::Value::array({ button("cOk", { 4 }), button("cOk", { 5 }) }), { 4, 5 }, true), std::nullopt,
            { { platform::localized("cOk"), 1 } } },
        { "a cancel without title", alertWith(platform::Value::array({ untitledCancel, button("cOk", { 4 }) }), { 2, 4 }, true), std::nullopt,
            { { platform::localized("cOk"), 1 } } },
        { "the power cycle", alertWith(platform::Value::array(), { 6, 4 }, true), std::nullopt, { { platform::localized("cOk"), 1 } } },
        { "cancel and OK", alertWith(platform::Value::array({ button("cCancelPrint", { 2 }), button("cOk", { 4 }) }), { 2, 4 }, true),
            platform::localized("cCancelPrint"), { { platform::localized("cOk"), 1 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The factory returns the base type; the cast reaches the alert view and the index map,
        // which belong to the alert style.
        auto flow = std::dynamic_pointer_cast<MPNotificationDetailFlowAlertController>(
            MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(c.alert, 1));
        flow->showAnimated(false, nullptr);
        const auto& view = flow->alertView();
        ASSERT_TRUE(view);
        std::map<std::string, long> buttons;
        std::optional<std::string> cancel;
        // Positions in the view differ from the alert's indexes, so they are translated through
        // the flow's map before being compared. The cancel button is kept apart because it is
        // expected by title.
        for (int i = 0; i < view->numberOfButtons(); ++i) {
            const auto found = flow->indexMap().find(i);
            ASSERT_NE(found, flow->indexMap().end()) << "every button answers: " << view->buttonTitleAtIndex(i);
            if (i == view->cancelButtonIndex())
                cancel = view->buttonTitleAtIndex(i);
            else
                buttons[view->buttonTitleAtIndex(i)] = found->second;
        }
        EXPECT_EQ(cancel, c.cancel);
        EXPECT_EQ(buttons, c.buttons);
        // Each case has two source items, so 9 falls out at the range check, before a resolver is
        // made or the alert is touched.
        flow->handleUserActionIndex(9);
        EXPECT_FALSE(flow->askResolver()) << "past the lists: no answer";
        EXPECT_TRUE(flow->isVisible());
        // Takes this case's alert down so that the next one starts without it.
        view->dismissWithClickedButtonIndex(view->cancelButtonIndex(), false);
    }
}

// Runs the flow against a printer simulator. The flow takes its printer from the devices manager
// and not from its caller, so the fixture makes a device with the simulator's address the current
// one.
class DetailFlowAnswer : public testing::Test {
protected:
    void SetUp() override
    {
        session.setUp();
        device = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Demo"), std::string("Virtual_EXAMPLE0000001"));
        device->setIPAddresses({ TOVASimulatorSession::printerAddress() });
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
    }
    void TearDown() override
    {
        // Undoes the setup in reverse: the manager lets go of the device before the simulator
        // session ends.
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        device.reset();
        session.tearDown();
    }
    // The size mismatch as the printer's status holder reads and annotates it.
    std::shared_ptr<MPAlertInfo> sizeMismatch()
    {
        // Returns null when the status object can't be made, the alerts don't arrive in time or
        // the mismatch isn't among them; callers assert on the result before building a flow.
        auto status = MPTOVADeviceStatusInfo::create(device);
        if (!status)
            return nullptr;
        bool arrived = false;
        // A local class can't use the enclosing function's variables, so it gets a pointer to the
        // flag. It doesn't look at which attribute arrived, as "alerts" is the one asked for here.
        struct Listener : MPInfoDelegate {
            bool* flag;
            void infoDidRetrieveAttribute(MPInfo&, const platform::Value&, const std::optional<std::string>&) override { *flag = true; }
        };
        auto listener = std::make_shared<Listener>();
        listener->flag = &arrived;
        // Registered before the retrieval is scheduled, so that the arrival can't be missed.
        status->addDelegate(listener);
        status->scheduleRetrievingAttributeWithName(std::string("alerts"));
        if (!spinUntil([&] { return arrived; }, 60))
            return nullptr;
        // Stays null without a match; with several of that name the last one is taken.
        std::shared_ptr<MPAlertInfo> mismatch;
        for (const auto& alert : status->alerts())
            if (alert->name() == "mediaSizeMismatch")
                mismatch = alert;
        return mismatch;
    }
    // Searches the whole request log for a PUT to the status path whose body contains the text.
    // Requests from before the pick would count too, which is why the tests reset the log first.
    static bool answered(const char* answer)
    {
        for (const auto& request : TOVASimulatorSession::printer().requests())
            if (request.method == "PUT" && request.path == kStatusPath && request.body.find(answer) != std::string::npos)
                return true;
        return false;
    }

    TOVASimulatorSession session;
    std::shared_ptr<MPDevice> device;
};

TEST_F(DetailFlowAnswer, OKOnASizeMismatchAnswersThePrinterAndTheFlowCloses)
{
    auto mismatch = sizeMismatch();
    ASSERT_TRUE(mismatch);
    auto flow = std::dynamic_pointer_cast<MPNotificationDetailFlowAlertController>(
        MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(mismatch, 1));
    flow->showAnimated(false, nullptr);
    ASSERT_TRUE(flow->alertView());
    EXPECT_EQ(flow->alertView()->buttonTitleAtIndex(flow->alertView()->cancelButtonIndex()), platform::localized("cCancelPrint"));
    // The button's place in the view depends on how the view numbers its buttons, so it is looked
    // up by its title; -1 means it wasn't found.
    int ok = -1;
    for (int i = 0; i < flow->alertView()->numberOfButtons(); ++i)
        if (flow->alertView()->buttonTitleAtIndex(i) == platform::localized("cOk"))
            ok = i;
    ASSERT_GE(ok, 0);
    TOVASimulatorSession::printer().resetLog();
    bool closed = false;
    // Plays a user's tap in two steps: the click starts the answer, then the view goes away. The
    // flow therefore finds its alert already gone when the answer comes back.
    flow->clickedButtonAtIndex(*flow->alertView(), ok);
    flow->alertView()->dismissWithClickedButtonIndex(ok, false);
    EXPECT_FALSE(flow->progressController()) << "the alert style shows no dialog while it answers";
    // The answer is sent from this thread's run loop: spin it while waiting.
    ASSERT_TRUE(spinUntil([] { return answered("pressOK"); }, 60));
    ASSERT_TRUE(spinUntil([&] { return !flow->isVisible(); }, 60));
    // On a flow that is no longer visible the completion runs within the call, so the flag can be
    // checked on the next line without spinning.
    flow->dismissAnimated(false, [&] { closed = true; });
    EXPECT_TRUE(closed);
}

// A size mismatch whose printer takes no "cancel" answer: Cancel Printing
// cancels the print job the mismatch blocks, and sends the printer no answer.
TEST_F(DetailFlowAnswer, CancelOnASizeMismatchCancelsTheBlockingJob)
{
    auto& printer = TOVASimulatorSession::printer();
    // The simulator's status document is edited and put back before the alert is read from it, so
    // the flow sees a mismatch without the cancelling answer.
    auto status = printer.document(kStatusPath);
    ASSERT_TRUE(status);
    const std::string cancelAnswer = "<ad:AlertDetailsUserAction>pressCancel</ad:AlertDetailsUserAction>";
    const auto at = status->find(cancelAnswer);
    // Erasing at npos would throw, so the test stops here if the document doesn't hold the answer.
    ASSERT_NE(at, std::string::npos);
    status->erase(at, cancelAnswer.size());
    printer.setDocument(kStatusPath, *status);
    // Two print jobs, the completed one first: a lookup that took the first print job without
    // regard to its state would pick job 1, and the URL check below would fail.
    printer.setDocument("/Jobs/JobList.xml",
        R"(<?xml version="1.0" encoding="UTF-8"?><j:JobList xmlns:j="http://schemas.steward.example/schemas/imaging/con/tova/jobs/2009/04/30">)"
        "<j:Job><j:JobUrl>/Jobs/JobList/1</j:JobUrl><j:JobCategory>Print</j:JobCategory><j:JobState>Completed</j:JobState></j:Job>"
        "<j:Job><j:JobUrl>/Jobs/JobList/2</j:JobUrl><j:JobCategory>Print</j:JobCategory><j:JobState>ProcessingError</j:JobState></j:Job>"
        "</j:JobList>");
    auto mismatch = sizeMismatch();
    ASSERT_TRUE(mismatch);
    auto flow = std::dynamic_pointer_cast<MPNotificationDetailFlowAlertController>(
        MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(mismatch, 1));
    flow->showAnimated(false, nullptr);
    // This flow asks for the job list before it builds its alert, so the view isn't there yet when
    // showAnimated returns.
    ASSERT_TRUE(spinUntil([&] { return flow->alertView() != nullptr; }, 60)) << "shown once the job list came";
    const int cancel = flow->alertView()->cancelButtonIndex();
    ASSERT_GE(cancel, 0);
    EXPECT_EQ(flow->alertView()->buttonTitleAtIndex(cancel), platform::localized("cCancelPrint"));
    ASSERT_TRUE(flow->jobToCancel());
    EXPECT_EQ(flow->jobToCancel()->URL(), std::optional<std::string>("/Jobs/JobList/2")) << "the print job in error";
    printer.resetLog();
    flow->clickedButtonAtIndex(*flow->alertView(), cancel);
    flow->alertView()->dismissWithClickedButtonIndex(cancel, false);
    // Cancelling a job is a PUT to the job's own URL, unlike an answer, which goes to the status
    // path. Both are looked for, the second to show it was not sent.
    auto cancelled = [&] {
        for (const auto& request : printer.requests())
            if (request.method == "PUT" && request.path == "/Jobs/JobList/2" && request.body.find("Canceled") != std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(spinUntil(cancelled, 60));
    EXPECT_FALSE(answered("pressCancel"));
}

TEST_F(DetailFlowAnswer, TheDetailsScreenShowsProcessingWhileItAnswersThePrinter)
{
    auto mismatch = sizeMismatch();
    ASSERT_TRUE(mismatch);
    auto flow = std::dynamic_pointer_cast<MPNotificationDetailFlowModalController>(
        MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(mismatch, 0));
    // Drops the requests made while reading the alert, so that a match below comes from the pick.
    TOVASimulatorSession::printer().resetLog();
    // The OK button: the first of the alert's buttons.
    flow->notificationDetailsControllerDidTapButtonAtIndex(*flow->detailsController(), 0);
    // The dialog must be up as soon as the tap returns, since the answer goes out later, while the
    // run loop is spun.
    ASSERT_TRUE(flow->progressController());
    EXPECT_EQ(flow->progressController()->message(), "Processing…");
    EXPECT_TRUE(flow->progressController()->isAnimating());
    ASSERT_TRUE(spinUntil([] { return answered("pressOK"); }, 60));
    EXPECT_TRUE(spinUntil([&] { return !flow->progressController(); }, 60)) << "the dialog goes once the printer answered";
}

// "Buy Now" with the printer's offer and a printer that answers: the
// re-ordering session posts its event (to the simulator standing in for the
// supplies service), the flow closes, and the landing page opens in the
// browser. The pick's own event comes after those of carrying it out.
TEST_F(DetailFlowAnswer, BuyNowClosesTheFlowAndOpensTheLandingPage)
{
    ui_testing::MainWindowStage stage;
    printui_settings_testing::HitRecorder hits;
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // Points the supplies service's root URL at the simulator through the user defaults; the key
    // is removed again at the end.
    defaults->setObject(platform::Value(TOVASimulatorSession::printer().baseURL()), "MPMerrowServiceRootURL");
    std::vector<std::string> opened;
    // Records the address instead of starting a browser. The closure refers to a local vector, so
    // the opener is taken out before the test ends.
    platform::Application::sharedApplication()->setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // Has neither details nor a resource URI: an application action is offered and carried out
    // without the printer's accepted answers.
    auto alert = std::make_shared<MPAlertInfo>(std::string("inkVeryLow"), 65600);
    alert->setActions(platform::Value::array({ button("cBuyNow", { 7 }) }));
    auto flow = std::dynamic_pointer_cast<MPNotificationDetailFlowAlertController>(
        MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(alert, 1));
    flow->showAnimated(false, nullptr);
    ASSERT_TRUE(flow->isVisible());
    flow->handleUserActionIndex(0);
    ASSERT_TRUE(spinUntil([&] { return !opened.empty(); }, 60)) << "the landing page opens in the browser";
    // A reverse search from position 0 can match at the start alone, so this tests that the
    // address begins with the service root and path.
    EXPECT_EQ(opened.front().rfind(TOVASimulatorSession::printer().baseURL() + "/slp/direct/", 0), 0u) << opened.front();
    EXPECT_FALSE(flow->isVisible()) << "the flow closed first";
    EXPECT_FALSE(flow->connectionErrorAlert());
    EXPECT_FALSE(flow->progressController());
    // The flow's events, after those the opt-in itself sends.
    const auto flowEvents = [&] {
        // Works on its own copy of the events. While the first event is still missing the search
        // ends at end() and the result is empty, so the wait below goes on.
        auto events = hits.events(std::nullopt);
        auto first = std::find(events.begin(), events.end(), "Hit the Device Status alert button///0");
        return std::vector<std::string>(first, events.end());
    };
    ASSERT_TRUE(spinUntil([&] { return flowEvents().size() >= 3; }));
    // The tap's event precedes that of Buy Now because the title handler records it before it
    // branches to the purchase.
    EXPECT_EQ(flowEvents(), std::vector<std::string>({ "Hit the Device Status alert button///0",
                                "Hit Buy Now from Device Status/Alerts section///0", "Printers-status/inkVeryLow/cBuyNow/0" }));
    EXPECT_TRUE(hits.allCarryTheUserIdentifier()) << "custom dimension 1 on every event";
    platform::Application::sharedApplication()->setURLOpener(nullptr);
    defaults->removeObjectForKey("MPMerrowServiceRootURL");
}

} // namespace notification_detail_flow_answer_test
