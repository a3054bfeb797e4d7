// The detail flow on alerts the printer simulator reports: a paper mismatch
// (with a print job held in "ProcessingError"), a yes/no question and a
// depleted cartridge with Buy Now give the offered lists the flow's rules
// make; each pick does its work on the wire (the printer's answer, the
// job's cancel, the re-ordering post and its page, the tray settings'
// address) and the flow closes. Also the picks that have nothing to send.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/UserDefaults.h"
#include "supplies/MPNotificationDetailFlowController.h"
#include "supplies/MPWebServiceUtility.h"
#include "supplies/testing/PrinterAlertDocuments.h"
#include "tova/resources/IMPJob.h"
#include "tova/resources/MPTOVAAlertDetails.h"
#include "tova/resources/MPTOVADeviceStatusInfo.h"
#include "tova/resources/MPTOVAUserAction.h"
#include "tova/testing/TOVASimulatorSession.h"
#include "ui/testing/UITestStage.h"

namespace notification_detail_flow_alerts_test {

using platform::testing::spinUntil;
using suppliestest::PrinterAlert;
using tovatest::TOVASimulatorSession;

// The tests plant this document in the simulator, and it is also the address to which the answers
// to a question or a paper mismatch are written.
constexpr const char* kStatusPath = "/DevMgmt/ProductStatusDyn.xml";
constexpr const char* kJobsPath = "/Jobs/JobList.xml";
using List = std::vector<std::pair<int, long>>;

// Stands in for the application's root controller: the addresses it is asked to handle.
class RecordingMainController : public platform::Object, public MPMainController {
public:
    // Returns true so that the caller takes the address as handled.
    bool handleURL(const platform::URL& url) override
    {
        handled.push_back(url.absoluteString());
        return true;
    }
    void startDeviceSetup() override { }
    std::vector<std::string> handled;
};

class DetailFlowAlerts : public testing::Test {
protected:
    void SetUp() override
    {
        // The session comes first because the device is then given the simulator's address. Making
        // the device the manager's current one lets code that asks the manager find it.
        session.setUp();
        device = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Demo"), std::string("Virtual_EXAMPLE0000001"));
        device->setIPAddresses({ TOVASimulatorSession::printerAddress() });
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
    }
    void TearDown() override
    {
        // Undone in reverse: the device leaves the manager and is released while the simulator is
        // still up.
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        device.reset();
        session.tearDown();
    }
    // The printer reports `alert` (and print jobs in `jobStates`); the
    // alert as the status holder reads and annotates it.
    std::shared_ptr<MPAlertInfo> reported(const PrinterAlert& alert, const std::vector<std::string>& jobStates = {})
    {
        // Both documents are replaced at every call and before the status is asked for, so calling
        // without job states also clears the jobs that an earlier case left behind.
        auto& printer = TOVASimulatorSession::printer();
        printer.setDocument(kStatusPath, suppliestest::productStatusDocument({ alert }));
        printer.setDocument(kJobsPath, suppliestest::printJobListDocument(jobStates));
        auto status = MPTOVADeviceStatusInfo::create(device);
        if (!status)
            return nullptr;
        bool arrived = false;
        struct Listener : MPInfoDelegate {
            bool* flag;
            // Raises the flag for whichever attribute arrives without looking at its name; that is
            // enough because only "alerts" is requested below.
            void infoDidRetrieveAttribute(MPInfo&, const platform::Value&, const std::optional<std::string>&) override { *flag = true; }
        };
        auto listener = std::make_shared<Listener>();
        listener->flag = &arrived;
        status->addDelegate(listener);
        status->scheduleRetrievingAttributeWithName(std::string("alerts"));
        // Null stands for each way this can fail: no status object, no answer in time, or an
        // answer without the alert. Callers therefore assert on the result before they use it.
        if (!spinUntil([&] { return arrived; }, 60))
            return nullptr;
        for (const auto& found : status->alerts())
            if (found->name() == alert.identifier)
                return found;
        return nullptr;
    }
    static std::optional<List> listOf(MPNotificationDetailFlowController& flow)
    {
        // Stays without a value until the completion runs, so that an empty list and no answer at
        // all can be told apart. Each entry becomes a pair of its type and its index, in the order
        // offered.
        std::optional<List> entries;
        flow.userActionListWithCompletion([&](const platform::Value& list) {
            entries = List();
            for (std::size_t i = 0; i < list.count(); ++i)
                entries->emplace_back(int(list.at(i)["type"].integerValue(0)), long(list.at(i)["index"].integerValue(0)));
        });
        if (!spinUntil([&] { return entries.has_value(); }, 60))
            return std::nullopt;
        return entries;
    }
    // The answers written to the printer: "path answer" per PUT that
    // carries one (a cartridge's acknowledgement is its "acknowledge" action).
    static std::vector<std::string> answersSent()
    {
        std::vector<std::string> sent;
        for (const auto& request : TOVASimulatorSession::printer().requests()) {
            if (request.method != "PUT")
                continue;
            // The answer is matched together with the brackets around it, so that it has to be an
            // element's whole text. Otherwise "acknowledge" would also be found inside
            // "acknowledgeConsumableState" and one request would be listed twice.
            for (const char* answer : { "acknowledgeConsumableState", "acknowledge", "pressCancel", "pressNo", "pressOK", "pressYes", "Canceled" })
                if (request.body.find(">" + std::string(answer) + "<") != std::string::npos)
                    sent.push_back(request.path + " " + answer);
        }
        return sent;
    }

    TOVASimulatorSession session;
    std::shared_ptr<MPDevice> device;
};

TEST_F(DetailFlowAlerts, TheSimulatorsAlertsGiveTheirLists)
{
    struct Case {
        const char* what;
        PrinterAlert alert;
        std::vector<std::string> jobs;
        List expected;
        // Tells apart cases whose lists are equal. With pressCancel on offer the entry { 2, 2 } is
        // the printer's own cancel and no job is kept, although one is held; without it the same
        // entry stands for the job.
        bool jobFound;
    };
    // The first number of a pair is the entry's type, the second its index: 4 is OK, yes or
    // Dismiss, 7 the settings or Buy Now, 2 a cancel or no. Only a job in "ProcessingError" adds a
    // cancel, so a list with just a "Completed" job ends at the settings.
    const Case cases[] = {
        { "paper mismatch and a held job: OK, the tray settings, the job's cancel", suppliestest::trayMismatchAlert(), { "Completed", "ProcessingError" },
            { { 4, 0 }, { 7, 1 }, { 2, 2 } }, true },
        // The job's entry belongs at position 2 of a one-entry list: kept in index order.
        { "paper mismatch the printer takes no answer for: the job's cancel after the settings", suppliestest::trayMismatchAlert({}),
            { "ProcessingError" }, { { 7, 1 }, { 2, 2 } }, true },
        { "paper mismatch without a held job", suppliestest::trayMismatchAlert(), { "Completed" }, { { 4, 0 }, { 7, 1 } }, false },
        { "paper mismatch the printer cancels itself", suppliestest::trayMismatchAlert({ "pressOK", "pressCancel" }), { "ProcessingError" },
            { { 4, 0 }, { 7, 1 }, { 2, 2 } }, false },
        { "a yes/no question: yes takes the OK's place, no the cancel's", suppliestest::alignQuestionAlert(), {}, { { 4, 0 }, { 2, 1 } }, false },
        { "a depleted cartridge: Buy Now, then Dismiss", suppliestest::depletedCartridgeAlert(), {}, { { 7, 0 }, { 4, 1 } }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto alert = reported(c.alert, c.jobs);
        ASSERT_TRUE(alert);
        auto flow = MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(alert, 1);
        // The list is awaited before the job is asked for, since the job comes from the printer's
        // job list and has to be read first.
        EXPECT_EQ(listOf(*flow), std::optional(c.expected));
        EXPECT_EQ(flow->jobToCancel() != nullptr, c.jobFound);
    }
}

// Every pick ends the flow; what goes to the printer follows the alert.
TEST_F(DetailFlowAlerts, EachPickSendsItsAnswerAndTheFlowCloses)
{
    // Declared outside the loop so that the main window lasts for all the flows shown in the cases
    // below.
    ui_testing::MainWindowStage stage;
    struct Case {
        const char* what;
        PrinterAlert alert;
        std::vector<std::string> jobs;
        // The entry's index and not its place in the list: the cancel keeps index 2 even when the
        // settings at index 1 are the only other entry.
        long pick;
        std::vector<std::string> sent;
    };
    // An answer that the printer offers goes before the job's cancel. With pressNo on offer and a
    // job held, pick 2 sends pressNo alone; without it the same pick cancels job 1 and sends no
    // answer.
    const Case cases[] = {
        { "yes", suppliestest::alignQuestionAlert(), {}, 0, { "/DevMgmt/ProductStatusDyn.xml pressYes" } },
        { "no", suppliestest::alignQuestionAlert(), {}, 1, { "/DevMgmt/ProductStatusDyn.xml pressNo" } },
        { "the cartridge's Dismiss", suppliestest::depletedCartridgeAlert(), {}, 1,
            { "/DevMgmt/ConsumableConfigDyn.xml acknowledge" } },
        { "the held job's cancel: the job, no answer", suppliestest::trayMismatchAlert(), { "ProcessingError" }, 2,
            { "/Jobs/JobList/1 Canceled" } },
        { "a paper mismatch's cancel the printer offered as no: that answer", suppliestest::trayMismatchAlert({ "pressOK", "pressNo" }),
            { "ProcessingError" }, 2, { "/DevMgmt/ProductStatusDyn.xml pressNo" } },
        { "a paper mismatch's cancel the printer offered itself", suppliestest::trayMismatchAlert({ "pressCancel" }), {}, 2,
            { "/DevMgmt/ProductStatusDyn.xml pressCancel" } },
        { "an OK while the printer takes only yes: nothing", suppliestest::closedCoverAlert({ "pressYes" }), {}, 0, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto alert = reported(c.alert, c.jobs);
        ASSERT_TRUE(alert);
        auto flow = std::dynamic_pointer_cast<MPNotificationDetailFlowAlertController>(
            MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(alert, 1));
        flow->showAnimated(false, nullptr);
        // Showing may have to wait for the printer, so the flow is given time to appear before
        // anything is picked.
        ASSERT_TRUE(spinUntil([&] { return flow->isVisible(); }, 60));
        // Forgets the requests made while the alert was read and shown, so that the comparison
        // below covers the pick alone. It has to stand between showing and picking.
        TOVASimulatorSession::printer().resetLog();
        flow->handleUserActionIndex(c.pick);
        ASSERT_TRUE(spinUntil([&] { return !flow->isVisible(); }, 60)) << "the flow closes";
        // The answer may reach the printer after the flow has closed, so it is awaited. The
        // comparison that follows is exact and so also fails on an answer too many.
        if (!c.sent.empty())
            ASSERT_TRUE(spinUntil([&] { return answersSent().size() >= c.sent.size(); }, 60));
        EXPECT_EQ(answersSent(), c.sent);
    }
}

// Entries whose numbers the flow does not know, or that have none: one is
// offered in the OK's place while the printer takes OK, but its pick sends
// nothing and the flow closes.
TEST_F(DetailFlowAlerts, EntriesOfUnknownNumbersSendNothing)
{
    ui_testing::MainWindowStage stage;
    // Makes an action entry carrying the given numbers; with none, its "actions" is an empty list
    // and not a missing one.
    auto entry = [](std::initializer_list<int> numbers) {
        platform::Value list = platform::Value::array();
        for (int number : numbers)
            list.append(number);
        return platform::Value::dictionary({ { "title", "cOk" }, { "actions", list } });
    };
    // Built by hand instead of through reported(), which gives full control over the numbers in
    // the entries.
    auto alert = std::make_shared<MPAlertInfo>(std::string("someQuestion"), 70002);
    alert->setActions(platform::Value::array({ entry({ 9 }), entry({}) }));
    // User action type 4 is what the printer takes here, and it opens the OK's place in the list.
    // Without it the check for { 4, 0 } below would have no entry to find.
    alert->setDetails(platform::Value::dictionary(
        { { kMPTOVAAlertDetailsUserAction, platform::Value::array({ platform::Value(std::static_pointer_cast<platform::Object>(MPTOVAUserAction::initWithType(4))) }) } }));
    // With an address and a resource type set, an empty log at the end comes from the unknown
    // number and not from a missing place to send an answer to.
    alert->setResourceURI(std::string(kStatusPath));
    alert->setResourceType(std::string("tova:vqTovaProductStatusDyn"));
    auto flow = std::dynamic_pointer_cast<MPNotificationDetailFlowAlertController>(
        MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(alert, 1));
    // Two entries go in and one comes out: it gets the type and index of an OK although neither
    // entry carries a number that the flow knows.
    EXPECT_EQ(listOf(*flow), std::optional(List { { 4, 0 } }));
    flow->showAnimated(false, nullptr);
    // Expected on screen as soon as showAnimated() returns, without the wait that the reported
    // alerts are given.
    ASSERT_TRUE(flow->isVisible());
    TOVASimulatorSession::printer().resetLog();
    flow->handleUserActionIndex(0);
    EXPECT_TRUE(spinUntil([&] { return !flow->isVisible(); }, 60));
    EXPECT_FALSE(flow->askResolver());
    EXPECT_TRUE(answersSent().empty());
}

// Change Settings: the flow closes, the held job is cancelled, and the
// root controller gets the tray settings page's address with its close
// button asked for.
TEST_F(DetailFlowAlerts, ChangeSettingsCancelsTheHeldJobAndAsksForTheTrayPage)
{
    ui_testing::MainWindowStage stage;
    auto main = std::make_shared<RecordingMainController>();
    // The recorder has to be the root before the pick, as the address goes to whatever root is set
    // at that time.
    stage.delegate->root = main;
    auto alert = reported(suppliestest::trayMismatchAlert(), { "ProcessingError" });
    ASSERT_TRUE(alert);
    auto flow = std::dynamic_pointer_cast<MPNotificationDetailFlowAlertController>(
        MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(alert, 1));
    flow->showAnimated(false, nullptr);
    ASSERT_TRUE(spinUntil([&] { return flow->isVisible(); }, 60));
    TOVASimulatorSession::printer().resetLog();
    // Index 1 is the settings entry, between OK at 0 and the job's cancel at 2.
    flow->handleUserActionIndex(1);
    ASSERT_TRUE(spinUntil([&] { return !main->handled.empty(); }, 60));
    // Checked without a wait: once the root has the address, the flow must already be closed.
    EXPECT_FALSE(flow->isVisible());
    EXPECT_EQ(main->handled, std::vector<std::string> { "wexmoor://EWS/?EWS_page=pgSimpleTrayMgmt&presentation_style=0" });
    // The job's cancel travels to the printer separately from the address and may arrive later, so
    // it gets its own wait. The single entry also shows that no answer to the alert itself was
    // sent.
    ASSERT_TRUE(spinUntil([&] { return !answersSent().empty(); }, 60));
    EXPECT_EQ(answersSent(), std::vector<std::string> { "/Jobs/JobList/1 Canceled" });
    // Puts the stage's own root back before the stage is taken down at the end of the test.
    stage.delegate->root = stage.root;
}

// The cartridge's Buy Now: one re-ordering post (to the simulator standing
// in for the supplies service), then the landing page in the browser.
TEST_F(DetailFlowAlerts, TheCartridgesBuyNowPostsAndOpensTheLandingPage)
{
    ui_testing::MainWindowStage stage;
    auto& printer = TOVASimulatorSession::printer();
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // Sends the supplies service's traffic to the simulator, so both the post and the landing
    // page's address start from its base address. It has to be set before Buy Now is picked.
    defaults->setObject(platform::Value(printer.baseURL()), "MPMerrowServiceRootURL");
    // The user allowed the printer's information to be sent.
    defaults->setBool(true, MPWebServiceUtility::kPrinterInformationAllowKey);
    std::vector<std::string> opened;
    // Catches the address instead of starting a browser, and returns true to report it as opened.
    platform::Application::sharedApplication()->setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    auto alert = reported(suppliestest::depletedCartridgeAlert());
    ASSERT_TRUE(alert);
    auto flow = MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(alert, 1);
    flow->showAnimated(false, nullptr);
    printer.resetLog();
    // For this alert index 0 is Buy Now and index 1 is Dismiss.
    flow->handleUserActionIndex(0);
    EXPECT_TRUE(spinUntil([&] { return !opened.empty(); }, 60)) << "the landing page opens";
    // The expectation above does not stop the test, so an empty list must be kept away from
    // front(). Searching backwards from position 0 gives 0 only if the address starts with the
    // prefix; what follows it is left open.
    if (!opened.empty())
        EXPECT_EQ(opened.front().rfind(printer.baseURL() + "/slp/direct/", 0), 0u) << opened.front();
    // Counts by method and path, so other requests that reach the simulator in the meantime do not
    // disturb the result.
    const auto posts = [&] {
        std::size_t count = 0;
        for (const auto& request : printer.requests())
            count += request.method == "POST" && request.path == "/MNS/API/v2/events/buildwithpreferenceid" ? 1 : 0;
        return count;
    };
    // Waits for the first post and then asks for exactly one, since a second would be a second
    // re-ordering event.
    EXPECT_TRUE(spinUntil([&] { return posts() > 0; }, 60)) << "the re-ordering event is posted";
    EXPECT_EQ(posts(), 1u);
    EXPECT_FALSE(flow->isVisible());
    EXPECT_TRUE(answersSent().empty()) << "Buy Now answers nothing to the printer";
    // The opener refers to the local `opened` and must not outlast it. The two settings are
    // removed as well, because the defaults object is shared and would otherwise keep pointing at
    // this simulator.
    platform::Application::sharedApplication()->setURLOpener(nullptr);
    defaults->removeObjectForKey("MPMerrowServiceRootURL");
    defaults->removeObjectForKey(MPWebServiceUtility::kPrinterInformationAllowKey);
}

} // namespace notification_detail_flow_alerts_test
