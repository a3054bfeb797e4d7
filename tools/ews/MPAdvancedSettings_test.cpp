// The advanced settings: the page templates filtered by the printer's
// pages, the screen's rows and application address, and the content-only
// view of a page on a scripted web engine against the simulator's web
// server (its authentication check, password, lock, load watch and links).

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "devices/MPDevicesManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/net/URLCredentialStorage.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "tools/ews/MPAdvanczAdadeerSettingsViewController.h"
#include "tools/ews/MPEWSDeviceInfoHolder.h"
#include "tools/settings/MPPrinterSettingsTableViewController.h"
#include "tools/testing/ContentOnlyEventsRecorder.h"
#include "tools/testing/EwsWebServer.h"
#include "tools/testing/ToolsJobsFixture.h"
#include "ui/MPErrorStatusViewController.h"

using toolstest::EwsWebServer;

namespace advanced_settings_test {

using Rows = std::vector<std::vector<std::string>>; // page identifiers by section

// Reads the whole data source through its public counts and names, so one comparison checks
// sections, rows and their order.
Rows rowsOf(const MPAdvanczAdadeerSettingsDataSource& source)
{
    Rows rows;
    for (int section = 0; section < source.numberOfSections(); ++section) {
        // Added before its rows are read: a section left without rows shows up as an empty list
        // and fails the comparison instead of going unnoticed.
        rows.emplace_back();
        for (int row = 0; row < source.numberOfRowsInSection(section); ++row)
            rows.back().push_back(source.pageNameForRowAtIndexPath(platform::IndexPath::forRow(row, section)).value_or("?"));
    }
    return rows;
}

// The record shared by the scripted engines. Web views get their engines from a factory, so a test
// has no engine of its own to ask; it reads this instead, and SetUp() empties it.
struct Engines {
    struct Load {
        // Not owned, and the tests here do not follow it; they look at the address and the number
        // of loads.
        platform::WebView* view;
        std::string url;
    };
    std::vector<Load> loads;
    std::vector<std::string> scripts;
    int stops { 0 };
};

Engines& engines()
{
    static Engines shared;
    return shared;
}

// Notes what a web view asks for and loads nothing. The page's part is played by the tests, which
// call notifyDidFinish() and shouldStartPageNavigation() on the web view themselves.
class ScriptedEngine : public platform::WebViewEngine {
public:
    void load(platform::WebView& view, const platform::WebRequest& request) override { engines().loads.push_back({ &view, request.url }); }
    void loadContent(platform::WebView&, const platform::Data&, const std::string&, const std::string&) override { }
    std::string evaluateScript(platform::WebView&, const std::string& script) override
    {
        engines().scripts.push_back(script);
        // Every script gets an empty answer; the tests look at the script's text, not at its
        // result.
        return {};
    }
    void stop(platform::WebView&) override { ++engines().stops; }
};

using tools_testing::ChainListener;

// Stands in for the surrounding screen: it presents nothing, but keeps each controller it is
// handed, in order and by the way it was asked to appear. Holding the references also keeps those
// controllers alive for later checks.
struct Container : platform::ViewController, IMPCompositeContentViewControllerDelegate {
    std::vector<platform::ViewControllerRef> shown;
    std::vector<platform::ViewControllerRef> pushed;
    void compositeControllerWantsToShowController(platform::ViewController&, const platform::ViewControllerRef& c, bool) override { shown.push_back(c); }
    void compositeControllerWantsToPushController(platform::ViewController&, const platform::ViewControllerRef& c, bool) override { pushed.push_back(c); }
};

class AdvancedSettingsTest : public toolstest::ToolsJobsTest {
protected:
    // Gives each test empty storage, no remembered passwords and an empty engine record, then a
    // running web server and a simulated current printer.
    void SetUp() override
    {
        ToolsJobsTest::SetUp();
        platform::Container::setRoot(m_folder.path());
        platform::UserDefaults::resetStandardUserDefaults();
        platform::URLCredentialStorage::shared().reset();
        engines() = Engines {};
        platform::WebView::setEngineFactory([] { return std::make_unique<ScriptedEngine>(); });
        // The server has to be running before its port is read below. A failure here skips the
        // test's body, while TearDown() still runs.
        ASSERT_TRUE(m_server.start());
        MPEwsAuthChecker::setHTTPSPortForTesting(m_server.port());
        // Comes last, when the engine factory and the checker's port are already in place for
        // whatever the new printer sets off.
        MPDevicesManager::defaultManager()->setCurrentDevice(simulatedDevice());
    }
    // The ports, timeouts and factories are static and would carry over into the next test, so
    // they go back to their usual values. The defaults are reset while the container root still
    // points to the temporary folder.
    void TearDown() override
    {
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        MPEwsAuthChecker::setHTTPSPortForTesting(443);
        // Undoes the 0.3 that the test of a page that does not load sets.
        MPEwsContentOnlyViewController::setContentTimeoutForTesting(30);
        platform::WebView::setEngineFactory(nullptr);
        platform::URLCredentialStorage::shared().reset();
        platform::UserDefaults::resetStandardUserDefaults();
        platform::Container::setRoot({});
        ToolsJobsTest::TearDown();
    }

    // A content view of `page` on screen, told about by `listener`.
    std::shared_ptr<MPEwsContentOnlyViewController> open(const std::string& page, const std::shared_ptr<ChainListener>& listener)
    {
        auto view = std::make_shared<MPEwsContentOnlyViewController>(m_server.pageURL(page));
        view->setDelegate(listener);
        // A further call replaces the navigation controller of the one before; the pointer
        // returned to the caller is what a test uses to hold on to the earlier view.
        m_navigation = std::make_shared<platform::NavigationController>(view);
        // The width matters: the viewport script is later expected to contain "width=320".
        view->view()->setFrame(platform::Rect { 0, 0, 320, 480 });
        // The appearance is reported by hand; tests then wait for a load or an alert, as the check
        // is answered later.
        view->viewWillAppear(false);
        return view;
    }
    // `count` is the total since SetUp(), not the number of new loads: a test waiting for its
    // second page passes 2.
    static bool waitForLoad(std::size_t count) { return platform::testing::spinUntil([&] { return engines().loads.size() >= count; }); }
    static bool waitForAlert(MPEwsContentOnlyViewController& view, int tag)
    {
        // There may be no alert yet while the loop turns, so the pointer is tested before the tag.
        return platform::testing::spinUntil([&] { return view.connectionAlert() && view.connectionAlert()->tag() == tag; });
    }
    // Answers the alert as a user would, finding the button by its localised title so that the
    // order of buttons does not matter. The fatal check in here ends this helper, not the test
    // that called it.
    static void answer(MPEwsContentOnlyViewController& view, const char* buttonKey, const std::string& text = {})
    {
        auto alert = view.connectionAlert();
        ASSERT_TRUE(alert);
        // An alert without a text field gives null, and `text` is then unused.
        if (auto* field = alert->textFieldAtIndex(0))
            field->setText(text);
        for (int i = 0; i < alert->numberOfButtons(); ++i)
            if (alert->buttonTitleAtIndex(i) == platform::localized(buttonKey)) {
                // Calls the view's handler directly, without going through the alert's own
                // display.
                view.clickedButtonAtIndex(*alert, i);
                return;
            }
        // Reached when no title matched, so a mistyped key fails the test instead of passing as an
        // unanswered alert.
        ADD_FAILURE() << "no button " << buttonKey;
    }

    // Members are destroyed after TearDown(), so the folder still exists when the defaults are
    // reset and the container root is put back.
    platform::testing::TemporaryFolder m_folder;
    EwsWebServer m_server;
    std::shared_ptr<platform::NavigationController> m_navigation;
};

} // namespace advanced_settings_test

using advanced_settings_test::AdvancedSettingsTest;
using advanced_settings_test::ChainListener;
using advanced_settings_test::engines;
using advanced_settings_test::Rows;
using advanced_settings_test::rowsOf;

// Needs no fixture: the data source gets its pages and both switches through the constructor, so
// no printer or server takes part.
TEST(AdvancedSettingsTemplates, RowsFollowThePrintersPagesAndTheWebServicesAnswer)
{
    const std::set<std::string> base { "pgNetworkSummary", "pgHostName", "netProtoPage", "ProxySettingsPage", "pgAirPrint" };
    auto withDHCP = base;
    // One page joins a section that already exists, the other two bring a section of their own in
    // front of it.
    withDHCP.insert({ "pgDHCP", "pgPower", "pgScheduleOnOff" });
    // One set of constructor arguments with the rows expected from it. `pages` without a value
    // means the printer's pages are unknown, which differs from a known but empty set.
    struct Case {
        const char* label;
        std::optional<std::set<std::string>> pages;
        bool dynamic;
        bool webServices;
        Rows rows;
    } cases[] = {
        { "the base set: no power section, no DHCP row", base, false, true,
            { { "pgNetworkSummary", "pgHostName", "netProtoPage", "ProxySettingsPage" }, { "pgAirPrint" } } },
        { "with DHCP and power pages", withDHCP, false, true,
            { { "pgPower", "pgScheduleOnOff" }, { "pgNetworkSummary", "pgHostName", "netProtoPage", "ProxySettingsPage", "pgDHCP" },
                { "pgAirPrint" } } },
        { "web services not allowed: their section goes", base, false, false,
            { { "pgNetworkSummary", "pgHostName", "netProtoPage", "ProxySettingsPage" } } },
        { "no pages known", std::nullopt, false, true, {} },
        { "the printer's own list: the dynamic template", std::set<std::string> { "pgSimpleTrayMgmt", "pgHostName", "unknownPage" }, true,
            true, { { "pgSimpleTrayMgmt" }, { "pgHostName" } } },
        { "the static template has no tray page", std::set<std::string> { "pgSimpleTrayMgmt" }, false, true, {} },
    };
    for (const Case& c : cases) {
        MPAdvanczAdadeerSettingsDataSource source(c.pages, c.dynamic, c.webServices);
        // The label names the failing case, since all of them share this line.
        EXPECT_EQ(rowsOf(source), c.rows) << c.label;
    }
    MPAdvanczAdadeerSettingsDataSource source(withDHCP, false, true);
    // The power section is number 0 here, which makes the network section 1; four rows stand
    // before pgDHCP, so its row is 4.
    EXPECT_EQ(source.indexPathOfPage("pgDHCP"), platform::IndexPath::forRow(4, 1));
    // The static template does not list this page, so there is no path, even though the dynamic
    // one knows it.
    EXPECT_FALSE(source.indexPathOfPage("pgSimpleTrayMgmt"));
    // With the power pages present the web services section is the third, index 2.
    EXPECT_EQ(source.textForSectionHeader(2), platform::localized("cWebServices"));
    EXPECT_EQ(source.humanReadablePageNameForRowAtIndexPath(platform::IndexPath::forRow(1, 1)), platform::localized("cHostName"));
    // A path beyond the table gives no name instead of an error.
    EXPECT_FALSE(source.pageNameForRowAtIndexPath(platform::IndexPath::forRow(9, 9)));
    // The result must still be an array, only an empty one: asArray() is followed without a test.
    EXPECT_TRUE(MPAdvanczAdadeerSettingsDataSource::filterPages(base, platform::Value(), true).asArray()->empty()) << "an unreadable template";
}

// Without a password the page loads after the check; the page's "loaded"
// signal ends the watch; then a tapped link of the printer opens a further
// view, another site's tapped link goes to the browser and an untapped one
// nowhere.
TEST_F(AdvancedSettingsTest, APageLoadsAfterTheCheckAndItsLinksGoWhereTheyBelong)
{
    auto listener = std::make_shared<ChainListener>();
    auto view = open("pgHostName", listener);
    // The indicator turns from the appearance on, while the check is still running and nothing has
    // been loaded.
    EXPECT_TRUE(view->isIndicatorAnimating());
    // Fatal, because the next line reads the first load by index.
    ASSERT_TRUE(waitForLoad(1));
    EXPECT_EQ(engines().loads[0].url, m_server.pageURL("pgHostName"));
    auto& web = *view->webView();
    // The scripted engine does not finish by itself. Reporting the end of the load is what makes
    // the view run its hook script.
    web.notifyDidFinish();
    ASSERT_FALSE(engines().scripts.empty());
    EXPECT_NE(engines().scripts.back().find("#contentPane"), std::string::npos) << "the hook binds to the content pane";
    // The page signals through a navigation to a made-up scheme. The view takes the signal but
    // refuses the navigation, so the page stays where it is.
    EXPECT_FALSE(web.shouldStartPageNavigation(platform::WebRequest("vqajaxhandler://loaded"), platform::WebViewNavigationType::Other));
    EXPECT_TRUE(view->isPageLoaded());
    EXPECT_FALSE(view->isIndicatorAnimating());
    // The signal has run one more script, so the last one is now the viewport's; 320 is the width
    // open() gave the view.
    EXPECT_NE(engines().scripts.back().find("width=320"), std::string::npos) << engines().scripts.back();

    // Same host and port as the page on show, so this counts as the printer's own link.
    const std::string same = "https://127.0.0.1:" + std::to_string(m_server.port()) + "/?contentOnly=1#pgDHCP";
    // Refused in this view and handed to the delegate instead, which is expected to open the
    // further view.
    EXPECT_FALSE(web.shouldStartPageNavigation(platform::WebRequest(same), platform::WebViewNavigationType::LinkClicked));
    EXPECT_EQ(listener->events, (std::vector<std::string> { "open " + same }));

    auto app = platform::Application::sharedApplication();
    // The application object is shared, so addresses opened earlier may be in its list; the checks
    // compare with this count.
    const auto before = app->openedURLs().size();
    EXPECT_FALSE(web.shouldStartPageNavigation(platform::WebRequest("https://127.0.0.2/help"), platform::WebViewNavigationType::Other));
    EXPECT_EQ(app->openedURLs().size(), before) << "a page's own navigation to another site opens nothing";
    EXPECT_FALSE(web.shouldStartPageNavigation(platform::WebRequest("https://127.0.0.2/help"), platform::WebViewNavigationType::LinkClicked));
    ASSERT_EQ(app->openedURLs().size(), before + 1);
    EXPECT_EQ(app->openedURLs().back(), "https://127.0.0.2/help");
}

// A page that never stops saying it loaded: every such navigation is
// refused, the page counts as loaded once, its viewport is set once and
// nothing else happens.
TEST_F(AdvancedSettingsTest, EndlessLoadedNavigationsCountOnce)
{
    auto listener = std::make_shared<ChainListener>();
    auto view = open("pgHostName", listener);
    ASSERT_TRUE(waitForLoad(1));
    auto& web = *view->webView();
    web.notifyDidFinish();
    // Counted after the hook script has run, so the one script more expected below is the
    // viewport's.
    const auto scripts = engines().scripts.size();
    // A fatal check ends the test at the first navigation let through, instead of reporting up to
    // 10000 failures.
    for (int i = 0; i < 10000; ++i)
        ASSERT_FALSE(web.shouldStartPageNavigation(platform::WebRequest("vqajaxhandler://loaded"), platform::WebViewNavigationType::Other));
    EXPECT_TRUE(view->isPageLoaded());
    EXPECT_EQ(engines().scripts.size(), scripts + 1) << "the viewport is set once";
    EXPECT_EQ(engines().loads.size(), 1u);
    // Neither an opened link nor a failure may have been reported to the delegate.
    EXPECT_TRUE(listener->events.empty());
    EXPECT_FALSE(view->connectionAlert());
}

// A password the administrator set: asked, kept for the session, checked
// again and the page loaded; cancelling the question gives up.
TEST_F(AdvancedSettingsTest, APasswordIsAskedKeptForTheSessionAndCheckedAgain)
{
    // Set before the view opens, so the first check already meets a password.
    m_server.setAdmin(EwsWebServer::Admin::Password, "s3cret");
    auto listener = std::make_shared<ChainListener>();
    auto view = open("pgHostName", listener);
    ASSERT_TRUE(waitForAlert(*view, MPEwsContentOnlyViewController::PasswordAlert));
    EXPECT_TRUE(view->hasModalActivity());
    // A wrong password must lead back to the question, not to a load or a failure.
    answer(*view, "cOk", "wrong");
    ASSERT_TRUE(waitForAlert(*view, MPEwsContentOnlyViewController::PasswordAlert)) << "a wrong password is asked again";
    answer(*view, "cOk", "s3cret");
    ASSERT_TRUE(waitForLoad(1));
    // Looked up in the space the checker itself builds for the host, so the test also shows that
    // the password is filed where later checks look.
    auto stored = platform::URLCredentialStorage::shared().defaultCredential(MPEwsAuthChecker::administratorProtectionSpace("127.0.0.1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->password(), "s3cret");
    // Kept for the session and not stored permanently.
    EXPECT_EQ(stored->persistence(), platform::URLCredentialPersistence::ForSession);

    auto second = open("pgDHCP", listener);
    // No question is answered in between: the second load can only come if the stored password was
    // used.
    ASSERT_TRUE(waitForLoad(2)) << "the next page uses the session's password";
    EXPECT_TRUE(listener->events.empty());

    // The stored password no longer fits the server's, so the next view has to ask again instead
    // of failing at once.
    m_server.setAdmin(EwsWebServer::Admin::Password, "changed");
    auto third = open("pgPower", listener);
    ASSERT_TRUE(waitForAlert(*third, MPEwsContentOnlyViewController::PasswordAlert));
    answer(*third, "cCancel");
    // The three views share one listener, so a single entry also shows that the first two reported
    // nothing.
    EXPECT_EQ(listener->events, (std::vector<std::string> { "fail" }));
}

TEST_F(AdvancedSettingsTest, ALockedSessionAndAPageThatNeverLoadsEndInFailure)
{
    // Both cases run through the same steps and differ in the server's answer and in the alert
    // expected from it.
    struct Case {
        const char* label;
        EwsWebServer::Admin admin;
        int alert;
    } cases[] = {
        { "the session locked", EwsWebServer::Admin::Locked, MPEwsContentOnlyViewController::ForbiddenAlert },
        { "never loaded", EwsWebServer::Admin::NoPassword, MPEwsContentOnlyViewController::NotCompleteAlert },
    };
    // Shortens the watch on the page, which the second case has to wait out. TearDown() restores
    // it.
    MPEwsContentOnlyViewController::setContentTimeoutForTesting(0.3);
    for (const Case& c : cases) {
        m_server.setAdmin(c.admin);
        auto listener = std::make_shared<ChainListener>();
        // In the second case the check passes and a load is requested, but the test sends no
        // finish and no "loaded" signal, so the watch runs out.
        auto view = open("pgNeverLoads", listener);
        ASSERT_TRUE(waitForAlert(*view, c.alert)) << c.label;
        // These alerts leave nothing to try again: confirming them reports the failure, once.
        answer(*view, "cOk");
        EXPECT_EQ(listener->events, (std::vector<std::string> { "fail" })) << c.label;
    }
}

// A server that redirects the check or fails it: the bad-connection alert
// offers a retry instead of an indicator turning for ever.
TEST_F(AdvancedSettingsTest, ACheckAnsweredNeitherWayOffersARetry)
{
    // The two answers are neither a pass nor a refusal of the password, and both must end in the
    // same alert.
    for (auto check : { EwsWebServer::AuthCheck::Redirect, EwsWebServer::AuthCheck::ServerError }) {
        m_server.setAuthCheck(check);
        auto listener = std::make_shared<ChainListener>();
        auto view = open("pgHostName", listener);
        ASSERT_TRUE(waitForAlert(*view, MPEwsContentOnlyViewController::BadConnectionAlert));
        // The server recovers before the button is pressed, so the retry's check can succeed.
        m_server.setAuthCheck(EwsWebServer::AuthCheck::Normal);
        // The engine record runs on through both rounds. The first goes from 0 loads to 1, the
        // second from 1 to 2, so a fixed number would not do.
        const auto loads = engines().loads.size();
        answer(*view, "cOk");
        ASSERT_TRUE(waitForLoad(loads + 1));
    }
}

// The application address opens the named page with a close button; a
// page the template does not list only changes the flags; closing drops
// the chain.
TEST_F(AdvancedSettingsTest, TheApplicationAddressOpensItsPageWithACloseButton)
{
    std::set<std::string> pages { "pgNetworkSummary", "pgHostName", "pgDHCP" };
    // The arguments are the printer's pages, the static template and web services allowed.
    auto screen = std::make_shared<MPAdvanczAdadeerSettingsViewController>(pages, false, true);
    auto container = std::make_shared<advanced_settings_test::Container>();
    screen->setCompositeDelegate(container);
    auto navigation = std::make_shared<platform::NavigationController>(screen);
    // Called for its effect: asking for the view loads it, and the title is checked right after.
    screen->view();
    EXPECT_EQ(screen->title(), platform::localized("cAdvancedSettings"));

    auto url = platform::URL::parse("wexmoor://EWS/?EWS_page=pgDHCP&presentation_style=0");
    ASSERT_TRUE(url);
    EXPECT_TRUE(screen->canHandleURL(*url));
    // Same scheme and page, but another host: that part decides whether the screen takes the
    // address.
    EXPECT_FALSE(screen->canHandleURL(*platform::URL::parse("wexmoor://Other/?EWS_page=pgDHCP")));
    EXPECT_TRUE(screen->handleURL(*url));
    ASSERT_EQ(container->shown.size(), 1u);
    auto page = std::dynamic_pointer_cast<MPEwsContentOnlyViewController>(container->shown[0]);
    ASSERT_TRUE(page);
    // The page's name from the query ends up in the address on the current printer's server.
    EXPECT_EQ(page->contentURL(), m_server.pageURL("pgDHCP"));
    EXPECT_TRUE(page->hasCloseButton());
    EXPECT_EQ(page->title(), platform::localized("cEWSDHCP"));

    // Plays the part of a link tapped in the page. The further view is pushed, while the first one
    // was shown, and both are now in the chain.
    screen->contentOnlyViewControllerWantsOpenURL(*page, m_server.pageURL("pgHostName"));
    ASSERT_EQ(container->pushed.size(), 1u);
    EXPECT_EQ(screen->presentedContentViewControllers().size(), 2u);
    // Going back drops only the last view; the page opened by the address stays.
    screen->contentOnlyViewControllerWillNavigateBack(*screen->presentedContentViewControllers().back());
    EXPECT_EQ(screen->presentedContentViewControllers().size(), 1u);

    // The address counts as handled although its page is not in the static template. Its
    // presentation_style of 1 still takes effect and turns the close button off.
    EXPECT_TRUE(screen->handleURL(*platform::URL::parse("wexmoor://EWS/?EWS_page=pgSimpleTrayMgmt&presentation_style=1")));
    EXPECT_FALSE(screen->hasCloseButton());
    EXPECT_EQ(container->shown.size(), 1u) << "a page the template does not list opens nothing";

    // A failure empties the whole chain, and the error screen becomes the second controller shown.
    screen->contentOnlyViewControllerDidFail(*screen->presentedContentViewControllers().back());
    EXPECT_TRUE(screen->presentedContentViewControllers().empty());
    ASSERT_EQ(container->shown.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<MPErrorStatusViewController>(container->shown[1])) << "the failure shows the error screen";

    // The row still exists, as the screen was built with its pages, but selecting it without a
    // printer leads to the error screen.
    MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
    screen->onSelectIndexPath(platform::IndexPath::forRow(0, 0));
    ASSERT_EQ(container->shown.size(), 3u);
    EXPECT_TRUE(std::dynamic_pointer_cast<MPErrorStatusViewController>(container->shown[2])) << "no printer: the error screen";
}

// The menu's advanced section comes once the printer lists its pages and
// allows its settings to be changed; the application address then opens
// the page above the advanced settings on the phone's navigation.
TEST_F(AdvancedSettingsTest, TheMenuShowsTheAdvancedSectionAndOpensTheAddressesPage)
{
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    // Two servers take part: the simulated printer answers for the list of pages over HTTP, while
    // m_server answers for the pages themselves.
    MPEWSSupportResolver::setHTTPPortForTesting(printer().port());
    // Put in place before the menu appears, so this list is the one it reads.
    printer().setDocument("/web/SupportedPages", R"(["pgHostName", "pgDHCP"])");
    auto menu = std::make_shared<MPiPhonzAdadeerSettingsViewController>();
    auto navigation = std::make_shared<platform::NavigationController>(menu);
    menu->view();
    menu->viewWillAppear(false);
    // Looks through the menu afresh on each call, because the section is added when the printer's
    // answer arrives, some time after viewWillAppear().
    auto hasAdvancedSection = [&] {
        for (const auto& section : menu->deviceInfoHolders())
            if (section.titleKey == "cAdvancedSettings")
                return true;
        return false;
    };
    EXPECT_TRUE(platform::testing::spinUntil(hasAdvancedSection));
    EXPECT_TRUE(menu->isEWSAvailable());
    // The advanced section is the menu's last, and its first row is the holder the menu itself
    // gives out.
    EXPECT_EQ(menu->deviceInfoHolders().back().rows.front(), menu->EWSDeviceInfoHolder());

    auto url = platform::URL::parse("wexmoor://EWS/?EWS_page=pgDHCP&presentation_style=0");
    ASSERT_TRUE(url && menu->canHandleURL(*url));
    EXPECT_TRUE(menu->handleURL(*url));
    // The menu, the advanced settings and the page, from bottom to top. The check is fatal because
    // positions 1 and 2 are read next.
    ASSERT_EQ(navigation->viewControllers().size(), 3u);
    EXPECT_TRUE(std::dynamic_pointer_cast<MPAdvanczAdadeerSettingsViewController>(navigation->viewControllers()[1]));
    auto page = std::dynamic_pointer_cast<MPEwsContentOnlyViewController>(navigation->viewControllers()[2]);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->hasCloseButton());
    EXPECT_EQ(page->contentURL(), m_server.pageURL("pgDHCP"));
    // Once its page is open, the address is no longer kept waiting.
    EXPECT_FALSE(menu->handledURL());

    // TearDown() does not reset this port or the idiom, so the test puts both back itself.
    MPEWSSupportResolver::setHTTPPortForTesting(80);
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

// The printer's own page list (the simulator's, as shipped) names the
// tray settings: the address a printer alert's Change Settings makes opens
// that page above the advanced settings, with its close button.
TEST_F(AdvancedSettingsTest, TheAlertsTraySettingsAddressOpensItsPageWithClose)
{
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    MPEWSSupportResolver::setHTTPPortForTesting(printer().port());
    auto menu = std::make_shared<MPiPhonzAdadeerSettingsViewController>();
    auto navigation = std::make_shared<platform::NavigationController>(menu);
    menu->view();
    menu->viewWillAppear(false);
    // Availability is the sign that the page list has arrived; before that the address would have
    // to wait.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return menu->isEWSAvailable(); }));
    // With this printer's own list the tray page is found, whereas the static template of the
    // earlier test does not have it.
    auto url = platform::URL::parse("wexmoor://EWS/?EWS_page=pgSimpleTrayMgmt&presentation_style=0");
    ASSERT_TRUE(url && menu->canHandleURL(*url));
    EXPECT_TRUE(menu->handleURL(*url));
    // The advanced settings lie between the menu and the page, so closing the page leads back to
    // them.
    ASSERT_EQ(navigation->viewControllers().size(), 3u);
    auto page = std::dynamic_pointer_cast<MPEwsContentOnlyViewController>(navigation->viewControllers()[2]);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->hasCloseButton());
    EXPECT_EQ(page->contentURL(), m_server.pageURL("pgSimpleTrayMgmt"));
    MPEWSSupportResolver::setHTTPPortForTesting(80);
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

// With no printer to answer, an address waits under the progress dialog
// only so long, then is dropped.
TEST_F(AdvancedSettingsTest, AnAddressNoPrinterAnswersForIsDroppedInTime)
{
    // Takes away the printer SetUp() chose, so nothing can answer for the address.
    MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
    // Shortens the wait so the test can sit it out; the last line sets it back to 30.
    MPPrinterSettingsTableViewController::setURLWaitLimitForTesting(0.3);
    auto menu = std::make_shared<MPiPhonzAdadeerSettingsViewController>();
    auto navigation = std::make_shared<platform::NavigationController>(menu);
    menu->view();
    menu->viewWillAppear(false);
    // True means the address was accepted, not that its page is open: it is still held on the next
    // line.
    EXPECT_TRUE(menu->handleURL(*platform::URL::parse("wexmoor://EWS/?EWS_page=pgDHCP")));
    EXPECT_TRUE(menu->handledURL());
    EXPECT_TRUE(platform::testing::spinUntil([&] { return !menu->handledURL(); }));
    // Dropping the address pushes nothing, so the menu is still alone on the stack.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    MPPrinterSettingsTableViewController::setURLWaitLimitForTesting(30);
}
