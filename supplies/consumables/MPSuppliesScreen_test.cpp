// The supplies screens against the printer simulator, in a window: content
// after progress, the error view off Wi-Fi (no request), after a failure
// and after the time-out (then the content), the save and mail sheet, the
// ink-subscription entry and screen, and saving the report to the documents.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <mutex>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "app/analytics/MPGANClient.h"
#include "app/analytics/MPGANEnvironment.h"
#include "core/network/MPIPAddress.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkFacts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "supplies/consumables/MPConsumablesDeviceInfoHolder.h"
#include "supplies/consumables/MPDeviceConsumableSubscriptionInfo.h"
#include "supplies/consumables/MPDeviceSuppliesInfo.h"
#include "supplies/consumables/MPMerrowViewController.h"
#include "supplies/consumables/MPSaveSuppliesInfoController.h"
#include "supplies/consumables/MPSuppliesInfoInkViewController.h"
#include "supplies/consumables/MPSupplyConsumableInfo.h"
#include "supplies/consumables/MPTindleViewController.h"
#include "supplies/consumables/MPiPadSuppliesInfoViewController.h"
#include "supplies/consumables/MPiPadSupplyTableCell.h"
#include "supplies/consumables/MPiPadSupplyTableViewController.h"
#include "supplies/consumables/MPiPhoneSuppliesInfoViewController.h"
#include "supplies/consumables/testing/SuppliesDocuments.h"
#include "tova/testing/TOVASimulatorSession.h"
#include "ui/MPDecoratedProgressViewController.h"
#include "ui/MPErrorStatusViewController.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/testing/UITestStage.h"

namespace supplies_screen_test {

using platform::testing::spinUntil;
using tovatest::TOVASimulatorSession;

// Paths on the simulated printer. The tests put documents and faults on them and count the
// requests that reach them.
constexpr const char* kConsumablesPath = "/DevMgmt/ConsumableConfigDyn.xml";
constexpr const char* kSubscriptionPath = "/ConsumableSubscription/Info.xml";

platform::NetworkConnectivity onWiFi(bool connected)
{
    if (!connected)
        return {};
    platform::InterfaceAddress entry;
    entry.interfaceName = "wlan0";
    entry.address = MPIPAddress::addressWithString(std::string_view("192.168.1.20"), 0)->data();
    entry.netmask = MPIPAddress::addressWithString(std::string_view("255.255.255.0"), 0)->data();
    entry.isUp = true;
    return platform::NetworkConnectivity { { entry }, true };
}

// Sets LC_ALL while the object lives, then puts back what was there. The variable belongs to the
// whole process, so a scope has to be created before the code that reads the region runs, and
// scopes must nest rather than overlap.
class LocaleScope {
public:
    explicit LocaleScope(const char* locale)
    {
        // The old value is copied into a string before the variable changes, because the pointer
        // from getenv may no longer be valid afterwards. A variable that was not set leaves m_old
        // empty, and the destructor then unsets it instead of setting an empty text.
        if (const char* old = std::getenv("LC_ALL"))
            m_old = old;
        platform::environment::set("LC_ALL", locale);
    }
    ~LocaleScope()
    {
        if (m_old)
            platform::environment::set("LC_ALL", m_old->c_str());
        else
            platform::environment::unset("LC_ALL");
    }

private:
    std::optional<std::string> m_old;
};

// The analytics hits of the test, through the client with a transport of ours.
class HitRecorder {
public:
    // The transport goes in before tracking is turned on, so the first tracked hit already lands
    // here. It captures this object, which therefore has to stay in place until the destructor has
    // taken the transport out again.
    HitRecorder()
    {
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            std::lock_guard lock(m_mutex);
            m_hits.push_back(hit);
        });
        MPGANEnvironment::environment().enableGATracking(true);
    }
    // The reverse of the constructor: tracking stops first, then the transport that points at this
    // object is removed, both before m_hits and m_mutex are destroyed.
    ~HitRecorder()
    {
        MPGANEnvironment::environment().enableGATracking(false);
        MPGANClient::sharedInstance()->setTransport(nullptr);
    }
    // Screen views as "/path", events as "category|action|label|value".
    std::vector<std::string> hits()
    {
        // Pairs with the lock in the transport, so a hit delivered from another thread cannot
        // change the list while it is read. The result is a copy; hits that arrive later need
        // another call.
        std::lock_guard lock(m_mutex);
        std::vector<std::string> texts;
        // A field the hit lacks reads as an empty text. An event with a category and the value 0
        // but no action or label thus becomes "category|||0", the form the analytics test expects
        // for its "Hit Buy Now" event.
        auto field = [](const MPGANHit& hit, const char* key) { return hit.count(key) ? hit.at(key) : std::string(); };
        for (const auto& hit : m_hits) {
            if (field(hit, "&t") == "screenview")
                texts.push_back(field(hit, "&cd"));
            else if (field(hit, "&t") == "event")
                texts.push_back(field(hit, "&ec") + "|" + field(hit, "&ea") + "|" + field(hit, "&el") + "|" + field(hit, "&ev"));
        }
        return texts;
    }
    // Looks at screen views and events and passes over other hit types. An empty recording also
    // gives true, so a test should first check that the hits it expects did arrive.
    bool allCarryTheUserIdentifier()
    {
        std::lock_guard lock(m_mutex);
        const auto id = MPGANUniqueUserIdentifier();
        return std::all_of(m_hits.begin(), m_hits.end(), [&](const MPGANHit& hit) {
            const auto type = hit.count("&t") ? hit.at("&t") : "";
            return (type != "screenview" && type != "event") || (hit.count("&cd1") && hit.at("&cd1") == id);
        });
    }

private:
    std::mutex m_mutex;
    std::vector<MPGANHit> m_hits;
};

// Runs each test once as a phone and once as a tablet, against the printer simulator and with the
// demo printer as current device. A test first prepares faults, documents or the locale, then
// calls open(), and calls shown() when it needs the loaded content. shown() and errorDetail() use
// `screen`, so they need open() before them.
class SuppliesScreen : public testing::TestWithParam<platform::UserInterfaceIdiom> {
protected:
    // The session comes first because the device takes its address from it. The Wi-Fi override and
    // the current device are in place before a test creates a screen, since the screen starts
    // reading as soon as it is opened.
    void SetUp() override
    {
        session.setUp();
        MPDocumentsStorage::resetDefaultMainDocumentsStorageForTesting();
        platform::NetworkFacts::setConnectivityOverrideForTesting(onWiFi(true));
        const bool pad = GetParam() == platform::UserInterfaceIdiom::Pad;
        stage = std::make_unique<ui_testing::MainWindowStage>(pad ? platform::Size { 1024, 768 } : platform::Size { 320, 568 }, GetParam());
        device = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Demo"),
            std::string("Virtual_EXAMPLE0000001"));
        device->setIPAddresses({ TOVASimulatorSession::printerAddress() });
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
    }
    void TearDown() override
    {
        // Takes things down roughly in reverse. The pushed screens leave the stack while the
        // window and the simulator still exist, and the session ends after the objects that talk
        // to it are released. A test that pushed nothing has no navigation, hence the check.
        if (navigation)
            navigation->popToRootViewController(false);
        navigation.reset();
        screen.reset();
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        stage.reset();
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        device.reset();
        MPDocumentsStorage::resetDefaultMainDocumentsStorageForTesting();
        session.tearDown();
    }
    // Returns as soon as the navigation bar has its share button, which is before the printer has
    // answered. Tests use that moment to look at the progress view. A failed ASSERT leaves this
    // function but not the test that called it.
    void open()
    {
        screen = MPSuppliesInfoViewController::suppliesInfoViewController();
        push(screen);
        ASSERT_TRUE(spinUntil([&] { return screen->actionButton() != nullptr; }, 10))
            << "loaded " << screen->isViewLoaded() << " in navigation " << (screen->navigationController() != nullptr);
    }
    // The shell's root shows the first launch here: the screens go on a
    // stack of their own in the stage's window.
    void push(const platform::ViewControllerRef& controller)
    {
        // The stack is made on the first push, with an empty controller at the bottom. That leaves
        // popToRootViewController in TearDown something to return to while it takes off the
        // screens the test pushed.
        if (!navigation) {
            navigation = std::make_shared<platform::NavigationController>(std::make_shared<platform::ViewController>());
            stage->window->setRootViewController(navigation);
        }
        navigation->pushViewController(controller, false);
        stage->window->layoutIfNeeded();
    }
    // Waits up to 60 seconds for the purchase panel, which the tests take as the sign that the
    // answers have been handled. The panel's controller comes for an empty cartridge list too, so
    // this does not prove that there is a cartridge.
    bool shown() { return spinUntil([&] { return screen->merrowViewController() != nullptr; }, 60); }
    // Gives an empty text when there is no error view, so that a comparison fails with a readable
    // message instead of following a null pointer.
    std::string errorDetail() { return screen->errorStatusController() ? screen->errorStatusController()->detailedStatusMessage() : ""; }
    static std::string format(const char* key) { return platform::localized(key); }

    TOVASimulatorSession session;
    std::unique_ptr<ui_testing::MainWindowStage> stage;
    std::shared_ptr<MPDevice> device;
    std::shared_ptr<MPSuppliesInfoViewController> screen;
    std::shared_ptr<platform::NavigationController> navigation;
};

// Looks at the same screen twice: right after open(), with the progress view up and the share
// button disabled, and after shown(), with the progress gone and the button enabled. The first
// group of checks has to stay ahead of shown(), which lets the answers in.
TEST_P(SuppliesScreen, ProgressThenGaugesTableAndPanel)
{
    open();
    const bool pad = GetParam() == platform::UserInterfaceIdiom::Pad;
    EXPECT_EQ(bool(std::dynamic_pointer_cast<MPiPadSuppliesInfoViewController>(screen)), pad);
    EXPECT_TRUE(screen->progressController()) << "progress while reading";
    EXPECT_FALSE(screen->actionButton()->isEnabled());
    ASSERT_TRUE(shown());
    EXPECT_FALSE(screen->progressController());
    EXPECT_FALSE(screen->errorStatusController());
    EXPECT_TRUE(screen->actionButton()->isEnabled());
    EXPECT_EQ(screen->consumableInfos().size(), 2u);
    EXPECT_EQ(screen->merrowViewController()->supplyInfoType(), 1u) << "a not-subscribed printer outside a subscription country buys";
    if (auto tablet = std::dynamic_pointer_cast<MPiPadSuppliesInfoViewController>(screen)) {
        ASSERT_TRUE(tablet->suppliesInfoInkViewController());
        EXPECT_EQ(tablet->suppliesInfoInkViewController()->items().size(), 2u);
        const auto& rows = tablet->supplyTableViewController()->cellsCache();
        ASSERT_EQ(rows.size(), 3u);
        // The columns are one for the row's title and one for each of the two cartridges, so 3
        // times 160 makes 480. The rows after this one list the installed and the supported
        // numbers under the same columns.
        EXPECT_EQ(rows[0]->cellSize().width, 480) << "three columns of 160";
        EXPECT_EQ(rows[1]->columnTexts(), (std::vector<std::string> { format("cInstalledCartridge"), "SIM-61", "SIM-60" }))
            << "the shipped brand is not the maker's";
        EXPECT_EQ(rows[2]->columnTexts(), (std::vector<std::string> { format("cSupportedCartridges"), "SIM-61, SIM-61XL", "SIM-60" }));
    } else {
        auto phone = std::dynamic_pointer_cast<MPiPhoneSuppliesInfoViewController>(screen);
        ASSERT_EQ(phone->detailedSuppliesCells().size(), 2u);
        EXPECT_FALSE(phone->isExpandedTableView());
        EXPECT_EQ(phone->numberOfRows(*phone->suppliesInfoTableView, 0), 1);
        // Closed, the list has its one heading row. Selecting that row opens it, and the two
        // cartridges bring the count to 1 + 2 = 3.
        phone->didSelectRow(*phone->suppliesInfoTableView, platform::IndexPath::forRow(0, 0));
        EXPECT_EQ(phone->numberOfRows(*phone->suppliesInfoTableView, 0), 3);
        // The cartridge supports SIM-61 and SIM-61XL. The installed SIM-61 goes into the title,
        // which leaves SIM-61XL for the detail line.
        EXPECT_EQ(phone->detailedSuppliesCells()[0]->textLabel().text(), "SIM-61 (" + format("cInstalled") + ")");
        EXPECT_EQ(phone->detailedSuppliesCells()[0]->detailTextLabel()->text(), "SIM-61XL") << "the installed number left out";
    }
}

TEST_P(SuppliesScreen, OffWiFiTheErrorViewComesAtOnceWithoutARequest)
{
    // The override changes before the screen opens, and the log is emptied so that the count of
    // zero below speaks for this opening alone. The error view is checked without waiting: it has
    // to be there by the time the share button is.
    platform::NetworkFacts::setConnectivityOverrideForTesting(onWiFi(false));
    TOVASimulatorSession::printer().resetLog();
    open();
    ASSERT_TRUE(screen->errorStatusController());
    EXPECT_TRUE(screen->isInfoDidFail());
    EXPECT_FALSE(screen->progressController());
    EXPECT_NE(errorDetail().find(platform::Device::currentDevice()->localizedModel()), std::string::npos) << errorDetail();
    EXPECT_EQ(screen->errorStatusController()->statusMessage(), format("cSuppliesInfoCouldNotBe_Message"));
    EXPECT_EQ(TOVASimulatorSession::printer().requestCount(kConsumablesPath), 0u);
}

TEST_P(SuppliesScreen, AListFailureShowsTheErrorView)
{
    testsupport::PrinterSimulator::Fault failing;
    // The printer can be reached but answers the cartridge list with status 500. That gives
    // another detail text than being off Wi-Fi, where the message names the phone or tablet
    // instead.
    failing.status = 500;
    TOVASimulatorSession::printer().setFault(kConsumablesPath, failing);
    open();
    ASSERT_TRUE(spinUntil([&] { return screen->errorStatusController() != nullptr; }, 60));
    EXPECT_EQ(errorDetail(), format("cMakeSureThzAdadeerIs_Message"));
    EXPECT_TRUE(screen->isInfoDidFail());
    // The failure has ended the wait. A timer still running could fire later, on a screen that
    // already shows its error.
    EXPECT_FALSE(screen->timeoutTimer()) << "the time-out is cancelled";
}

TEST_P(SuppliesScreen, TheTimeOutShowsTheErrorViewAndALateAnswerStillFillsTheScreen)
{
    testsupport::PrinterSimulator::Fault slow;
    // The answer is held back for 3 seconds, well within the 15 of the timer. The test does not
    // wait for the timer but fires it by hand, so the time-out comes first and the real answer
    // follows.
    slow.delaySeconds = 3;
    TOVASimulatorSession::printer().setFault(kConsumablesPath, slow);
    open();
    ASSERT_TRUE(screen->timeoutTimer());
    EXPECT_DOUBLE_EQ(screen->timeoutTimer()->timeInterval(), 15.0);
    screen->timeoutTimer()->fire();
    ASSERT_TRUE(screen->errorStatusController());
    // This is what sets a time-out apart from a failure: the error view is up, yet the reading
    // does not count as failed and the screen still waits. The late answer can then replace the
    // error with the content.
    EXPECT_FALSE(screen->isInfoDidFail());
    EXPECT_TRUE(screen->isAwaitingDeviceAvailability());
    EXPECT_NE(errorDetail().find(platform::Device::currentDevice()->localizedModel()), std::string::npos);
    ASSERT_TRUE(shown()) << "the answer after the time-out";
    EXPECT_FALSE(screen->errorStatusController());
}

TEST_P(SuppliesScreen, TheSheetOffersMailOnlyWhenMailCanBeSent)
{
    const bool pad = GetParam() == platform::UserInterfaceIdiom::Pad;
    // Each pass makes a new controller after changing the mail setting, so the sheet is built
    // under that setting. Nothing is pushed or loaded, as the sheet is there without the printer's
    // answers.
    for (bool mail : { false, true }) {
        platform::MailComposeViewController::setCanSendMail(mail);
        auto fresh = MPSuppliesInfoViewController::suppliesInfoViewController();
        const auto& sheet = fresh->actionController();
        EXPECT_EQ(sheet->actionTitle(), format(mail ? "cYouCanSaveOrEmailSupplies_Message" : "cYouCanSaveSuppliesInfoDot"));
        std::vector<std::string> titles;
        // Collects the titles without the cancel button, which a phone has and a tablet has not,
        // so that one expected list serves both. The index is compared as a signed number because
        // it is negative when there is no cancel button.
        for (unsigned i = 0; i < sheet->numberOfButtons(); ++i)
            if (long(i) != sheet->cancelButtonIndex())
                titles.push_back(sheet->buttonTitleAtIndex(long(i)).value_or(""));
        auto expected = mail ? std::vector<std::string> { format("cEmail"), format("cSaveToDocuments") }
                             : std::vector<std::string> { format("cSaveToDocuments") };
        EXPECT_EQ(titles, expected);
        EXPECT_EQ(sheet->cancelButtonIndex() >= 0, !pad) << "no cancel button on a tablet";
    }
    // The setting is shared by the whole process, so it is put back for the tests that follow.
    platform::MailComposeViewController::setCanSendMail(false);
}

TEST_P(SuppliesScreen, ThePurchasePanelFollowsSubscriptionRegionAndEnrolment)
{
    // Region and subscription document are both set before open(), because the screen reads them
    // while it loads. With the US region and the status "subscribed" the panel has type 0; the
    // default printer in the first test gets type 1.
    LocaleScope us("en_US.UTF-8");
    TOVASimulatorSession::printer().setDocument(kSubscriptionPath,
        "<?xml version=\"1.0\"?><cs:ConsumableSubscriptionInfo xmlns:cs=\"http://schemas.steward.example/schemas/imaging/con/"
        "tova/consumablesubscription/2012/06/18\"><cs:Status>subscribed</cs:Status></cs:ConsumableSubscriptionInfo>");
    open();
    ASSERT_TRUE(shown());
    EXPECT_EQ(screen->consumableSubscriptionState(), std::optional<std::string>("subscribed"));
    EXPECT_EQ(screen->merrowViewController()->supplyInfoType(), 0u) << "subscription state, region and enrolment allowed";
}

// The subscription form's line names the buy-supplies service, and a tap
// on the name runs the buy-supplies flow: its event (with the user
// identifier), the screen told, the landing page in the browser.
TEST_P(SuppliesScreen, TheSubscriptionFormsMerrowLinkBuysSupplies)
{
    LocaleScope us("en_US.UTF-8");
    TOVASimulatorSession::printer().setDocument(kSubscriptionPath,
        "<?xml version=\"1.0\"?><cs:ConsumableSubscriptionInfo xmlns:cs=\"http://schemas.steward.example/schemas/imaging/con/"
        "tova/consumablesubscription/2012/06/18\"><cs:Status>subscribed</cs:Status></cs:ConsumableSubscriptionInfo>");
    HitRecorder recorder;
    open();
    ASSERT_TRUE(shown());
    auto panel = screen->merrowViewController();
    ASSERT_EQ(panel->supplyInfoType(), 0u);
    // The label needs its final frame before its text layout can say where a character lies, and
    // the tap further down depends on that.
    stage->window->layoutIfNeeded();
    auto& line = *panel->bottomInfoLabel;
    EXPECT_FALSE(line.isHidden());
    EXPECT_TRUE(line.window()) << "the line is on screen";
    const std::string text = line.text();
    const auto at = text.find("VQ Merrow");
    ASSERT_NE(at, std::string::npos) << text;
    ASSERT_EQ(line.links().size(), 1u);
    // The link has to cover exactly the name: it starts where the name starts in the line and is 9
    // characters long, the length of "VQ Merrow".
    EXPECT_EQ(line.links()[0]->location, at);
    EXPECT_EQ(line.links()[0]->length, std::string("VQ Merrow").size());

    auto defaults = platform::UserDefaults::standardUserDefaults();
    // The purchase flow takes the root of its service from this default, so it has to be set
    // before the tap. With the simulator as root, the address that opens must begin with the
    // simulator's own base address.
    defaults->setObject(platform::Value(TOVASimulatorSession::printer().baseURL()), "MPMerrowServiceRootURL");
    std::vector<std::string> opened;
    platform::Application::sharedApplication()->setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // Aims at the middle of one character inside the name: 3 places after its start is the "M" of
    // "VQ Merrow". The point is converted to window coordinates because the tap is sent through
    // the window, and so also tests that nothing covers the line.
    const platform::Rect glyph = line.textLayout().characterRect(at + 3);
    stage->window->tap(line.convertPointTo({ glyph.midX(), glyph.midY() }, nullptr), 1.0);
    ASSERT_TRUE(spinUntil([&] { return !opened.empty(); }, 60)) << "the landing page opens in the browser";
    // rfind with position 0 can match at the very start alone, so a result of 0 means that the
    // address begins with this text. The rest of the address is left open.
    EXPECT_EQ(opened.front().rfind(TOVASimulatorSession::printer().baseURL() + "/slp/direct/", 0), 0u) << opened.front();
    // The opener holds a reference to the local vector, so it is taken out before that vector
    // goes.
    platform::Application::sharedApplication()->setURLOpener(nullptr);
    defaults->removeObjectForKey("MPMerrowServiceRootURL");
    const auto hits = recorder.hits();
    EXPECT_NE(std::find(hits.begin(), hits.end(), "Supply|Buy-now|VQ-merrow-link|0"), hits.end()) << testing::PrintToString(hits);
    EXPECT_EQ(std::find(hits.begin(), hits.end(), "Tindle|Go-to-tindle-button|Supply-screen|0"), hits.end());
    EXPECT_TRUE(recorder.allCarryTheUserIdentifier());
}

// A buy-supplies form that shows its line names the ink subscription in
// it, the name is the link, and a tap on it opens the subscription's home
// page in the browser without a buy-supplies event.
TEST_P(SuppliesScreen, TheBuyFormsLineNamesTheSubscriptionAndLinksItsHomePage)
{
    LocaleScope us("en_US.UTF-8");
    HitRecorder recorder;
    // The panel is made directly with type 2 and pushed by itself, so no supplies screen is opened
    // and no printer answer is awaited. The US locale matters, as the line is compared with its
    // English text.
    auto panel = MPMerrowViewController::initWithSupplyInfoType(2);
    push(panel);
    stage->window->layoutIfNeeded();
    auto& line = *panel->bottomInfoLabel;
    EXPECT_FALSE(line.isHidden());
    EXPECT_TRUE(line.window()) << "the line is on screen";
    EXPECT_EQ(line.text(), "You can also save on ink with VQ Tindle, the ink subscription.");
    const std::string text = line.text();
    const auto at = text.find("VQ Tindle");
    ASSERT_NE(at, std::string::npos) << text;
    ASSERT_EQ(line.links().size(), 1u);
    EXPECT_EQ(line.links()[0]->location, at);
    EXPECT_EQ(line.links()[0]->length, std::string("VQ Tindle").size());

    std::vector<std::string> opened;
    platform::Application::sharedApplication()->setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    const platform::Rect glyph = line.textLayout().characterRect(at + 3);
    stage->window->tap(line.convertPointTo({ glyph.midX(), glyph.midY() }, nullptr), 1.0);
    // Checked right after the tap, with no waiting: this link opens a fixed address, while the
    // buy-supplies link has to go through its service first. Comparing the whole vector also
    // proves that the address was opened once.
    EXPECT_EQ(opened, (std::vector<std::string> { "https://subscriptions.example.com/r/subscriptions" }));
    platform::Application::sharedApplication()->setURLOpener(nullptr);
    const auto hits = recorder.hits();
    EXPECT_EQ(std::find(hits.begin(), hits.end(), "Supply|Buy-now|VQ-merrow-link|0"), hits.end()) << testing::PrintToString(hits);
}

TEST_P(SuppliesScreen, TheEntryFollowsTheSubscriptionStateInSubscriptionRegions)
{
    struct Case {
        const char* locale;
        std::optional<std::string> status;
        bool tindle;
        std::size_t requests;
    };
    // Austria gives no request and the ordinary screen, even though the printer says "subscribed".
    // In the other regions the printer is asked once: "unsubscribed" gives the ordinary screen,
    // "subscribed" the subscription screen, and so does a status the program does not know. A
    // printer without the document gets the ordinary screen.
    const Case cases[] = {
        { "de_AT.UTF-8", "subscribed", false, 0 },
        { "en_US.UTF-8", "unsubscribed", false, 1 },
        { "en_GB.UTF-8", "subscribed", true, 1 },
        { "fr_FR.UTF-8", "somethingNew", true, 1 },
        { "en_US.UTF-8", std::nullopt, false, 1 },
    };
    for (const Case& c : cases) {
        LocaleScope locale(c.locale);
        auto& printer = TOVASimulatorSession::printer();
        if (c.status)
            printer.setDocument(kSubscriptionPath, "<?xml version=\"1.0\"?><cs:ConsumableSubscriptionInfo xmlns:cs=\"http://schemas.steward.example/"
                                                   "schemas/imaging/con/tova/consumablesubscription/2012/06/18\"><cs:Status>"
                + *c.status + "</cs:Status></cs:ConsumableSubscriptionInfo>");
        else
            printer.removeDocument(kSubscriptionPath);
        // The log and the holder are new for each case, so neither a request nor an answer from
        // the case before counts here.
        printer.resetLog();
        auto entry = std::make_shared<MPConsumablesDeviceInfoHolder>();
        auto basic = MPBasicDeviceInfo::basicDeviceInfoForDevice(device);
        entry->updateWithBasicInfo(basic);
        // The same information is given twice on purpose. The second update must not ask the
        // printer again, which the request count of 1 below checks.
        entry->updateWithBasicInfo(basic);
        // Where no request is expected there is no answer to wait for. Otherwise the title and the
        // flow are settled only when the information exists and has finished loading.
        if (c.requests)
            ASSERT_TRUE(spinUntil([&] { return entry->consumableSubscriptionInfo() && !entry->consumableSubscriptionInfo()->isLoading(); }, 60));
        EXPECT_EQ(printer.requestCount(kSubscriptionPath), c.requests) << c.locale << ": once per printer";
        EXPECT_EQ(entry->shouldUseTindleFlow(), c.tindle) << c.locale;
        // The title is compared as a key, not as localized text. For the "en_GB" case the key is
        // "cVQTindle", the style 0 and the content an MPTindleViewController; for "de_AT" the key
        // depends on phone or tablet, the style is 1 and the content is the supplies screen.
        EXPECT_EQ(entry->title(), c.tindle ? "cVQTindle" : (GetParam() == platform::UserInterfaceIdiom::Pad ? "cSuppliesInfo_Title" : "cSuppliesInformation_Title"));
        EXPECT_EQ(entry->presentationStyle(), c.tindle ? 0 : 1);
        auto content = entry->contentViewController();
        EXPECT_EQ(bool(std::dynamic_pointer_cast<MPTindleViewController>(content)), c.tindle);
        EXPECT_EQ(bool(std::dynamic_pointer_cast<MPSuppliesInfoViewController>(content)), !c.tindle);
    }
}

TEST_P(SuppliesScreen, TheSubscriptionButtonHandsItsPageToTheURLOpener)
{
    std::vector<std::string> opened;
    platform::Application::sharedApplication()->setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    auto tindle = std::make_shared<MPTindleViewController>();
    push(tindle);
    EXPECT_EQ(tindle->actionButton->titleForState(platform::ControlStateNormal), std::optional(platform::localized("cGoToVQTindle")));
    // The event goes straight to the button instead of through a tap on the window, so this checks
    // the button's action and not whether a finger could reach it.
    tindle->actionButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(opened, (std::vector<std::string> { "https://subscriptions.example.com/r/subscriptions" }));
    platform::Application::sharedApplication()->setURLOpener(nullptr);
}

// A printer that lists no cartridges: the phone shows no cartridge row,
// no gauges and no purchase panel; the tablet its three empty rows.
TEST_P(SuppliesScreen, AnEmptyListLeavesTheAreasEmpty)
{
    // The empty document has to be in place before open(), since the screen asks for it while
    // loading.
    TOVASimulatorSession::printer().setDocument(kConsumablesPath, suppliestest::consumableConfigDyn({}));
    open();
    ASSERT_TRUE(shown());
    EXPECT_TRUE(screen->consumableInfos().empty());
    if (auto phone = std::dynamic_pointer_cast<MPiPhoneSuppliesInfoViewController>(screen)) {
        EXPECT_FALSE(phone->isConsumableInfoAvailable());
        EXPECT_EQ(phone->numberOfRows(*phone->suppliesInfoTableView, 0), 0);
        EXPECT_TRUE(phone->inkViewHolder->subviews().empty());
        // The panel's controller does exist, otherwise shown() would have failed, but on the phone
        // its view is not put into the holder.
        EXPECT_TRUE(phone->merrowHolderView->subviews().empty());
    } else {
        auto tablet = std::dynamic_pointer_cast<MPiPadSuppliesInfoViewController>(screen);
        ASSERT_TRUE(tablet && tablet->supplyTableViewController());
        EXPECT_EQ(tablet->supplyTableViewController()->cellsCache().size(), 3u);
    }
}

// The screens as drawn once the cartridges came: gauges, cartridges and
// the purchase panel; the phone's list also opened.
TEST_P(SuppliesScreen, LooksWithTheCartridgesAndThePanel)
{
    open();
    ASSERT_TRUE(shown());
    const bool pad = GetParam() == platform::UserInterfaceIdiom::Pad;
    // Lays out before drawing, so that changes made just before, such as opening the list, are in
    // the picture. An ASSERT in here leaves the lambda and not the test, so the later pictures are
    // still compared.
    auto snapshot = [&](const char* reference) {
        stage->window->layoutIfNeeded();
        auto image = platform::snapshotView(*stage->window, 1);
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(), reference);
    };
    snapshot(pad ? "supplies-screen-pad.png" : "supplies-screen-phone.png");
    if (auto phone = std::dynamic_pointer_cast<MPiPhoneSuppliesInfoViewController>(screen)) {
        phone->didSelectRow(*phone->suppliesInfoTableView, platform::IndexPath::forRow(0, 0));
        snapshot("supplies-screen-phone-expanded.png");
        // Row 0 opened the list, and row 1 is a cartridge. Selecting it brings the list from 3
        // rows back to 1, so a tap on an open list closes it wherever it lands.
        phone->didSelectRow(*phone->suppliesInfoTableView, platform::IndexPath::forRow(1, 0));
        EXPECT_FALSE(phone->isExpandedTableView()) << "a tap on a cartridge row closes the list too";
        EXPECT_EQ(phone->numberOfRows(*phone->suppliesInfoTableView, 0), 1);
    }
}

// Stands in for the application's root controller: the addresses it is asked to handle.
class RecordingMainController : public platform::Object, public MPMainController {
public:
    // Keeps the path instead of the whole address, so that a test can compare it directly with a
    // file path. The answer true tells the caller that the address was handled.
    bool handleURL(const platform::URL& url) override
    {
        handled.push_back(url.path());
        return true;
    }
    void startDeviceSetup() override { }
    std::vector<std::string> handled;
};

// The dialog proposes the report's name with the date; names the dialog
// refuses leave it open with its error; a good name gives an HTML document
// among the user's documents, handed to the root controller only when the
// "Saved" confirmation goes 2 seconds later.
TEST_P(SuppliesScreen, SavingPutsTheReportAmongTheDocuments)
{
    open();
    ASSERT_TRUE(shown());
    auto main = std::make_shared<RecordingMainController>();
    // The recording controller takes the root's place until the end of the test, where the stage's
    // own root is put back.
    stage->delegate->root = main;
    auto save = MPSaveSuppliesInfoController::saveSuppliesInfoControllerWithInfo(screen->deviceSuppliesInfo());
    save->saveSuppliesInfo();
    const auto& dialog = save->saveAsViewController();
    EXPECT_EQ(dialog->titleLabel->text(), "Save As");
    // The date and time change with each run, so their shape is checked and not their value.
    // regex_match has to match the whole name, which means that no extension may show in the
    // dialog.
    EXPECT_TRUE(std::regex_match(dialog->itemName(),
        std::regex("Supplies Information Steward Demo Printer 100 series [0-9]{4}_[0-9]{2}_[0-9]{2} [0-9]{2}-[0-9]{2}-[0-9]{2}")))
        << dialog->itemName();
    // One name for each rule: a slash, a leading dot, an empty name, and one that is a character
    // too long. The limit is 250, as the check after the loop shows: with the 5 characters of
    // ".html" that makes 255, the longest file name many file systems take.
    for (const std::string& refused : { std::string("a/b"), std::string(".hidden"), std::string(), std::string(251, 'a') }) {
        bool called = false;
        save->renameFileViewControllerWantsToRenameItemWithNewName(*dialog, refused, [&](bool) { called = true; });
        EXPECT_FALSE(called) << refused;
        EXPECT_EQ(dialog->state(), MPRenameViewController::StateAlert) << refused;
        EXPECT_EQ(dialog->alertDetailLabel->text(), "The name you entered is not valid.") << refused;
        // Answers the alert, so that the next name does not find the dialog still in its alert
        // state.
        dialog->ok();
    }
    EXPECT_EQ(MPSaveSuppliesInfoController::fileNameForEnteredName(std::string(250, 'a')), std::string(250, 'a') + ".html");
    // Empty until the callback runs, which keeps "not called yet" apart from "called with false".
    // The wait ends in either case, and the value is checked after it.
    std::optional<bool> done;
    save->renameFileViewControllerWantsToRenameItemWithNewName(*dialog, "Supplies report", [&](bool ok) { done = ok; });
    ASSERT_TRUE(spinUntil([&] { return done.has_value(); }, 60));
    EXPECT_TRUE(*done);
    EXPECT_EQ(save->savingController()->message(), "Saved");
    EXPECT_FALSE(save->savingController()->isAnimating());
    EXPECT_TRUE(main->handled.empty()) << "nothing handed on before the confirmation goes";
    ASSERT_TRUE(save->dismissTimer());
    EXPECT_DOUBLE_EQ(save->dismissTimer()->timeInterval(), 2.0);
    // Fired by hand after its interval was checked, which saves the 2 seconds. The root controller
    // has nothing before this line and exactly one path after it, the stored file with ".html"
    // added to the entered name.
    save->dismissTimer()->fire();
    const std::string stored = platform::Container::documentsDirectory() + "/Supplies report.html";
    EXPECT_TRUE(std::filesystem::is_regular_file(stored));
    EXPECT_EQ(main->handled, std::vector<std::string> { stored });
    stage->delegate->root = stage->root;
}

// A report that cannot be written, or that the documents storage does not
// take: the dialog says the operation cannot be performed and stays, no
// "Saved", nothing handed on.
TEST_P(SuppliesScreen, ASaveThatFailsSaysSoAndHandsNothingOn)
{
    open();
    ASSERT_TRUE(shown());
    auto main = std::make_shared<RecordingMainController>();
    stage->delegate->root = main;
    struct Case {
        const char* what;
        std::string blocked; // a folder made a plain file
    };
    // The two cases break the save at different steps. With the temporary folder blocked the
    // report cannot be written at all; with the documents folder blocked it is written first, and
    // the move into the storage fails.
    const Case cases[] = {
        { "the report cannot be written", platform::Container::temporaryDirectory() },
        { "the storage does not take it", platform::Container::documentsDirectory() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a fresh storage, so that nothing kept from an earlier save hides
        // the blocked folder.
        MPDocumentsStorage::resetDefaultMainDocumentsStorageForTesting();
        std::filesystem::remove_all(c.blocked);
        // A plain file in the folder's place makes writing below that path fail. The unnamed
        // stream closes at the end of this statement, so the file is there before the save begins.
        std::ofstream(c.blocked) << "not a folder";
        auto save = MPSaveSuppliesInfoController::saveSuppliesInfoControllerWithInfo(screen->deviceSuppliesInfo());
        save->saveSuppliesInfo();
        const auto& dialog = save->saveAsViewController();
        bool called = false;
        save->renameFileViewControllerWantsToRenameItemWithNewName(*dialog, "Supplies report", [&](bool) { called = true; });
        // Waits for the alert before checking that the callback was not called; without the wait
        // that check could pass just because the save was still running.
        EXPECT_TRUE(spinUntil([&] { return dialog->state() == MPRenameViewController::StateAlert; }, 60));
        EXPECT_EQ(dialog->alertDetailLabel->text(), "The operation cannot be performed.");
        EXPECT_FALSE(called) << "the dialog stays";
        EXPECT_FALSE(save->dismissTimer()) << "no \"Saved\"";
        EXPECT_NE(save->savingController()->message(), "Saved");
        EXPECT_TRUE(main->handled.empty());
        // In the first case this path is a plain file, and a directory iterator on it would throw.
        // The check therefore does its work in the second case, where a temporary copy was written
        // and has to be gone after the failure.
        if (std::filesystem::is_directory(platform::Container::temporaryDirectory()))
            for (const auto& entry : std::filesystem::directory_iterator(platform::Container::temporaryDirectory()))
                EXPECT_NE(entry.path().filename().string().rfind("Supplies report", 0), 0u) << "the report's temporary copy is gone";
        // The folder comes back before the next case, which needs a working temporary folder to
        // get as far as the storage.
        std::filesystem::remove(c.blocked);
        std::filesystem::create_directories(c.blocked);
        dialog->dismissAnimated(false);
    }
    // Once more after the loop, so that later tests do not get a storage that was created while
    // its folder was blocked.
    MPDocumentsStorage::resetDefaultMainDocumentsStorageForTesting();
    stage->delegate->root = stage->root;
}

TEST_P(SuppliesScreen, AnalyticsOfTheScreenAndItsActions)
{
    // Compares the whole text of a hit. Neither the order nor additional hits matter to these
    // checks.
    auto has = [](const std::vector<std::string>& hits, const std::string& hit) { return std::find(hits.begin(), hits.end(), hit) != hits.end(); };
    {
        HitRecorder recorder;
        open();
        ASSERT_TRUE(shown());
        // The level is the event's label: 40 for the colour cartridge and 70 for the black one.
        // The cartridges appear under their keys and not under localized names, so the expected
        // texts hold in any language.
        const std::vector<std::string> expected {
            "Reviewed level of cartridge|ink cTriColor|40|0", "Reviewed level of cartridge|ink cBlack|70|0", "/supplies",
        };
        auto hits = recorder.hits();
        for (const auto& hit : expected)
            EXPECT_TRUE(has(hits, hit)) << hit << " in " << testing::PrintToString(hits);
        screen->merrowButtonDidPressed();
        // The re-ordering service is the simulator here: nothing leaves the machine.
        auto defaults = platform::UserDefaults::standardUserDefaults();
        defaults->setObject(platform::Value(TOVASimulatorSession::printer().baseURL()), "MPMerrowServiceRootURL");
        std::vector<std::string> opened;
        platform::Application::sharedApplication()->setURLOpener([&](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        screen->merrowViewController()->buttonAction();
        ASSERT_TRUE(spinUntil([&] { return !opened.empty(); }, 60)) << "the landing page opens in the browser";
        EXPECT_EQ(opened.front().rfind(TOVASimulatorSession::printer().baseURL() + "/slp/direct/", 0), 0u) << opened.front();
        platform::Application::sharedApplication()->setURLOpener(nullptr);
        defaults->removeObjectForKey("MPMerrowServiceRootURL");
        // Read again because the earlier list is a copy from before the two button calls, and the
        // hits checked next come from those calls.
        hits = recorder.hits();
        for (const char* hit : { "Cartridges|Genuine|Supplies-screen|0", "Supply|Buy-now|Buy-now-button|0", "Hit Buy Now within Supplies Information|||0" })
            EXPECT_TRUE(has(hits, hit)) << hit << " in " << testing::PrintToString(hits);
        EXPECT_TRUE(recorder.allCarryTheUserIdentifier());
    }
    {
        // The first recorder has gone with its block, and tracking with it, so this one starts
        // empty. The error's screen view is expected right after the push, without waiting, as the
        // screen finds out that it is offline without asking the printer.
        HitRecorder recorder;
        platform::NetworkFacts::setConnectivityOverrideForTesting(onWiFi(false));
        auto offline = MPSuppliesInfoViewController::suppliesInfoViewController();
        push(offline);
        EXPECT_TRUE(has(recorder.hits(), "/supplies/error-could-not-connect"));
    }
}

// The names become the ends of the test names, as in
// "Idioms/SuppliesScreen.AListFailureShowsTheErrorView/Phone". They must be unique and made of
// letters, digits or underscores, or the test library rejects them.
INSTANTIATE_TEST_SUITE_P(Idioms, SuppliesScreen, testing::Values(platform::UserInterfaceIdiom::Phone, platform::UserInterfaceIdiom::Pad),
    [](const testing::TestParamInfo<platform::UserInterfaceIdiom>& info) {
        return info.param == platform::UserInterfaceIdiom::Pad ? std::string("Tablet") : std::string("Phone");
    });

} // namespace supplies_screen_test
