// The help centre's screens on a help bundle of the test's own, driven
// through a real window: choosing pages, following links, the printer's
// name in a page.

#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "app/analytics/MPGANEnvironment.h"
#include "app/help/MPHelpViewController.h"
#include "app/help/MPiPadHelpSplitViewController.h"
#include "app/shell/MPFirstLaunchController.h"
#include "app/shell/MPMainViewController.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/ApplicationDelegate.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Window.h"

namespace help_screens_test {

namespace fs = std::filesystem;

// Missing parent folders are made first, since an output stream creates the file but no directory.
// The stream is a temporary, so it is flushed and closed at the end of its statement and the text
// can be read as soon as this returns.
void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Stands in for the application's delegate and hands out whatever controller the fixture puts in
// root. Until SetUp fills root in, mainViewController() gives null.
class Delegate : public platform::ApplicationDelegate, public MPMainViewControllerOwner {
public:
    std::shared_ptr<platform::Object> root;
    std::shared_ptr<platform::Object> mainViewController() const override { return root; }
};

// Gives each test a help bundle on disk, a visible window around a main controller and a record of
// the analytics hits. Much of what SetUp changes is shared by the whole process (the environment
// variable, the shared managers, the application's delegate), so a new redirect here needs its
// counterpart in TearDown, or later tests see this test's state.
class HelpScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process ID keeps parallel runs apart and the test's name keeps tests of one run
        // apart. The folder is cleared before use in case a process with the same ID left one
        // behind.
        root = fs::path(::testing::TempDir()) / ("help-screens-" + std::to_string(::getpid()) + "-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        auto bundle = root / "resources" / "Help.bundle";
        // One section with two pages. The first has a plain identifier and a screen name for
        // analytics. The second has no screen name, and its identifier begins with "?DeviceName$":
        // the tests expect its URL to carry a query and its page to have $$DeviceName$$ replaced.
        write(bundle / "HelpContent.xml",
            "<Help><HelpSection><Identifier>Printing</Identifier><Name>cHelpPrinting</Name>"
            "<HelpSubsection><Identifier>PrintDocumentsUsingQuillmere</Identifier><Name>cPrintDocuments</Name>"
            "<RelativePath>print-documents.html</RelativePath><GANScreenName>/print-documents</GANScreenName></HelpSubsection>"
            "<HelpSubsection><Identifier>?DeviceName$PrintFromYourMobileDevice</Identifier><Name>cPrintFromPhone</Name>"
            "<RelativePath>print-from-phone.html</RelativePath></HelpSubsection>"
            "</HelpSection></Help>");
        write(bundle / "print-documents.html", "<html><body><p>Print documents</p><a href=\"print-from-phone.html\">phone</a></body></html>");
        write(bundle / "print-from-phone.html", "<html><body><p>Printing to $$DeviceName$$ now</p></body></html>");
        write(bundle / "notes.txt", "Plain notes");
        // A page beside the bundle, and below it a symbolic link inside the bundle that leads to
        // it. The link test uses both: one path is plainly outside, the other lies inside by name
        // and outside once resolved.
        write(root / "outside.html", "<html>secret</html>");
        fs::create_symlink(root / "outside.html", bundle / "escape.html");
        pages = bundle;

        // The value is copied into a string because the pointer from getenv may no longer be valid
        // once the variable is set. An unset variable is kept as an empty text, which TearDown
        // takes as the sign to unset it again.
        previousResources = std::getenv("STEWARD_RESOURCES") ? std::getenv("STEWARD_RESOURCES") : "";
        platform::environment::set("STEWARD_RESOURCES", (root / "resources").string().c_str());
        // The shared bundle and help manager are dropped after the variable has changed, so that
        // the next use finds the test's resources instead of those an earlier test looked up.
        platform::Bundle::resetMainBundleForTesting();
        MPHelpManager::resetDefaultHelpManagerForTesting();
        platform::Container::setRoot((root / "container").string());
        platform::UserDefaults::resetStandardUserDefaults();
        // Not the first launch: the root controller shows home, not the set-up.
        platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);

        // Hits go into a vector instead of out to the network. The block holds a bare pointer to
        // the fixture, so TearDown has to take it out before the fixture is destroyed. The lock
        // allows for hits delivered on another thread.
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            std::lock_guard lock(mutex);
            hits.push_back(hit);
        });
        MPGANEnvironment::environment().enableGATracking(true);
        // The root is filled in before the delegate is installed, and both come before the window
        // is shown, so code that runs on appearing can already reach the main controller through
        // the application.
        delegate->root = main;
        platform::Application::sharedApplication()->setDelegate(delegate);
        window->setRootViewController(main);
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // Tracking stops and the transport goes first, so that nothing the following steps set off
        // is recorded into a fixture on its way out.
        MPGANEnvironment::environment().enableGATracking(false);
        MPGANClient::sharedInstance()->setTransport(nullptr);
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        window->setHidden(true);
        platform::Application::sharedApplication()->setDelegate(nullptr);
        // Clears the idiom override for every test, though only the tablet test sets one;
        // otherwise the tests after it would run as on a tablet.
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
        if (previousResources.empty())
            platform::environment::unset("STEWARD_RESOURCES");
        else
            platform::environment::set("STEWARD_RESOURCES", previousResources.c_str());
        platform::Bundle::resetMainBundleForTesting();
        MPHelpManager::resetDefaultHelpManagerForTesting();
        platform::UserDefaults::resetStandardUserDefaults();
        fs::remove_all(root);
    }

    // Sends a real tap through the window, so hit testing and row selection run as they do for a
    // user. The point lies 40 from the row's left edge and halfway down: a row at y 44 with height
    // 44 is tapped at y 66 of the table, then converted to the window's coordinates. Each tap
    // comes one time unit after the last, so no two share a moment. The layout pass lets the
    // screens settle before the caller checks them.
    void tapRow(platform::TableViewController& table, int row, int section = 0)
    {
        auto view = table.tableView();
        auto rect = view->rectForRow(platform::IndexPath::forRow(row, section));
        window->tap(view->convertPointTo({ rect.origin.x + 40, rect.origin.y + rect.size.height / 2 }, nullptr), time += 1);
        window->layoutIfNeeded();
    }

    // Returns a copy made under the lock, so a test can walk through the hits while further ones
    // arrive.
    std::vector<MPGANHit> recorded()
    {
        std::lock_guard lock(mutex);
        return hits;
    }

    // What the web view is asked when the user taps a link in the page.
    static bool tapLink(MPHelpDocumentViewController& screen, const std::string& url)
    {
        // True means the web view may load the link itself. False means the screen has dealt with
        // the link in some other way or ignored it.
        return screen.shouldStartLoad(*screen.webView(), platform::WebRequest(url), platform::WebViewNavigationType::LinkClicked);
    }

    fs::path root;
    fs::path pages;
    std::string previousResources;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::shared_ptr<MPMainViewController> main = std::make_shared<MPMainViewController>();
    std::shared_ptr<platform::Window> window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
    // Guards hits, which the transport block fills and recorded() reads.
    std::mutex mutex;
    std::vector<MPGANHit> hits;
    double time { 0 };
};

TEST_F(HelpScreens, APrinterNameArrivesInThePageExactlyAsThePrinterReportsIt)
{
    // The names get harder in turn: plain words with spaces, then markup with the characters that
    // have a meaning in a query or in HTML (&, =, quotes), then a script element followed by
    // letters outside ASCII.
    for (const std::string& name : { std::string("Office Printer 2"), std::string("<b>Ann & Co</b> \"Q=1\""),
             std::string("<script>alert(1)</script>Ünïcode") }) {
        MPDevicesManager::defaultManager()->setCurrentDevice(MPDevice::initWithModelName("Inkjet", name, "SN-help"));
        auto screen = std::make_shared<MPHelpDocumentViewController>();
        auto url = MPHelpManager::defaultHelpManager()->helpURLForSubsectionIdentifier("?DeviceName$PrintFromYourMobileDevice");
        bool loaded = false;
        // The block captures a local by reference and the flag is checked on the next line, so the
        // load has to finish within this call.
        screen->loadWebViewByURL(url, [&] { loaded = true; });
        ASSERT_TRUE(loaded) << name;
        EXPECT_EQ(screen->webView()->shownText(), "Printing to " + name + " now");
        // The text on screen must equal the raw name, while the page's source must not contain its
        // tags. Both hold only if the name is escaped on its way into the HTML and neither
        // stripped nor escaped twice.
        auto html = MPHelpDocumentViewController::HTMLStringWithReplacedDynamicKeysFromURL(url);
        ASSERT_TRUE(html);
        EXPECT_EQ(html->find("<b>"), std::string::npos) << "no markup from the name";
        EXPECT_EQ(html->find("<script>"), std::string::npos);
    }
    EXPECT_FALSE(MPHelpDocumentViewController::HTMLStringWithReplacedDynamicKeysFromURL(
        MPHelpManager::defaultHelpManager()->helpURLForSubsectionIdentifier("PrintDocumentsUsingQuillmere")))
        << "a page without a query loads from its file";
}

TEST_F(HelpScreens, ThePhoneHelpCentrePushesAChosenPageAndRecordsIt)
{
    auto centre = MPHelpViewController::create();
    main->showModalController(centre, false, {});
    window->layoutIfNeeded();
    auto table = std::dynamic_pointer_cast<MPHelpContentViewController>(centre->viewControllers().front());
    ASSERT_TRUE(table);
    // The rows are the two subsections of the bundle's single section.
    EXPECT_EQ(table->tableView()->numberOfRowsInSection(0), 2);
    tapRow(*table, 0);
    ASSERT_EQ(centre->viewControllers().size(), 2u) << "the page is pushed once loaded";
    EXPECT_EQ(centre->topViewController(), centre->helpDocumentViewController().get());
    EXPECT_EQ(centre->helpDocumentViewController()->webView()->shownText().find("Print documents"), 0u);

    // The event and the screen view are looked for separately over all hits, as they need not
    // share a hit and showing the screens may add others. Each key is tested with count() first
    // because at() throws on a missing one.
    bool event = false;
    bool screen = false;
    for (const auto& hit : recorded()) {
        if (hit.count("&ec") && hit.at("&ec") == "Help page opened" && hit.count("&ea") && hit.at("&ea") == "cPrintDocuments")
            event = true;
        // The path is the help centre's own prefix followed by the page's GANScreenName,
        // "/print-documents".
        if (hit.count("&cd") && hit.at("&cd") == "/app-settings/help/print-documents")
            screen = true;
    }
    EXPECT_TRUE(event) << "the event carries the localisation key";
    EXPECT_TRUE(screen);
}

// A page that cannot be shown leaves no empty screen: the phone help centre
// shows the page screen with its message and a way to try again, which
// shows the page once it can be loaded.
TEST_F(HelpScreens, APageThatCannotBeShownSaysSoInsteadOfStayingBlank)
{
    // A way to make the page unusable. breakPage moves the real page to kept, so that the loop can
    // put it back for the second half of the case.
    struct Case {
        const char* name;
        std::function<void(const fs::path& pages, const fs::path& kept)> breakPage;
    };
    const Case cases[] = {
        { "the page's file is missing", [](const fs::path& pages, const fs::path& kept) { fs::rename(pages / "print-documents.html", kept); } },
        { "the page does not load", [](const fs::path& pages, const fs::path& kept) {
             // A directory takes the page's name: the path still exists, so a check for existence
             // passes and the failure comes only when the page is read.
             fs::rename(pages / "print-documents.html", kept);
             fs::create_directory(pages / "print-documents.html"); // found, but no page to read
         } },
    };
    for (const auto& c : cases) {
        c.breakPage(pages, root / "kept.html");
        auto centre = MPHelpViewController::create();
        main->showModalController(centre, false, {});
        window->layoutIfNeeded();
        auto table = std::dynamic_pointer_cast<MPHelpContentViewController>(centre->viewControllers().front());
        ASSERT_TRUE(table) << c.name;
        tapRow(*table, 0);
        ASSERT_EQ(centre->viewControllers().size(), 2u) << c.name << ": the page screen is shown all the same";
        auto document = centre->helpDocumentViewController();
        // Gives the failure view its final frame before the check below that it fits within the
        // screen's bounds.
        window->layoutIfNeeded();
        ASSERT_TRUE(document->failureView()) << c.name;
        EXPECT_FALSE(document->failureView()->isHidden()) << c.name;
        EXPECT_EQ(document->failureView()->superview(), document->view().get()) << c.name;
        EXPECT_EQ(document->failureLabel()->text(), platform::localized("cConnectionError") + "\n" + platform::localized("cRepead_Message"))
            << c.name;
        EXPECT_FALSE(document->webViewDidFinishLoad()) << c.name;
        EXPECT_TRUE(document->view()->bounds().contains(document->failureView()->frame())) << c.name;

        // Back in place, the page shows after "Try again".
        fs::remove_all(pages / "print-documents.html");
        fs::rename(root / "kept.html", pages / "print-documents.html");
        MPHelpManager::resetDefaultHelpManagerForTesting();
        // The address is looked up afresh now that the file is back, since the earlier lookup was
        // made while it was missing. The button then has to load from this new address.
        document->setHelpSubsectionURL(MPHelpManager::defaultHelpManager()->helpURLForSubsectionIdentifier("PrintDocumentsUsingQuillmere"));
        document->tryAgainButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        window->layoutIfNeeded();
        EXPECT_TRUE(document->webViewDidFinishLoad()) << c.name;
        EXPECT_TRUE(document->failureView()->isHidden()) << c.name;
        EXPECT_EQ(document->webView()->shownText().find("Print documents"), 0u) << c.name;
        // Closes this case's help centre so that the next one can be presented from the same main
        // controller.
        main->hideModalViewControllerAnimated(false, nullptr);
        window->layoutIfNeeded();
    }
}

// Each tap is checked twice: by the answer to the web view and by what happened to the navigation
// stack. The stack grows from 2 to 4 screens along the way, so the steps depend on their order.
TEST_F(HelpScreens, LinksInAPageOpenPagesOfTheBundleTheBrowserOrNothing)
{
    auto centre = MPHelpViewController::create();
    main->showModalController(centre, false, {});
    window->layoutIfNeeded();
    auto document = centre->helpDocumentViewController();
    auto url = MPHelpManager::defaultHelpManager()->helpURLForSubsectionIdentifier("PrintDocumentsUsingQuillmere");

    // While the page loads, links do nothing.
    document->loadWebViewByURL(url, nullptr);
    // The page is pushed by hand, because the load above was started without a block; a choice in
    // the table would push it from the load's completion.
    centre->pushViewController(document, false);
    window->layoutIfNeeded();
    ASSERT_TRUE(document->webViewDidFinishLoad());

    // The application object outlives a single test and may already hold opened URLs, so the check
    // compares with the count before the tap and not with a fixed number.
    auto opened = platform::Application::sharedApplication()->openedURLs().size();
    EXPECT_FALSE(tapLink(*document, "https://www.example.com/help"));
    EXPECT_EQ(platform::Application::sharedApplication()->openedURLs().size(), opened + 1) << "web links go to the browser";
    EXPECT_EQ(centre->viewControllers().size(), 2u) << "the help page stays";

    // Four ways out of the bundle: a file beside it, a file of the system, a symbolic link inside
    // it and a path with "..". The last two are built from the bundle's own folder, so comparing
    // how the paths begin would not be enough to tell them apart from its pages.
    for (const auto& outside : { platform::URL::fileURLWithPath((root / "outside.html").string()).absoluteString(),
             std::string("file:///etc/hostname"), platform::URL::fileURLWithPath((pages / "escape.html").string()).absoluteString(),
             platform::URL::fileURLWithPath((pages / ".." / "outside.html").string()).absoluteString() }) {
        EXPECT_FALSE(tapLink(*document, outside));
        window->layoutIfNeeded();
        EXPECT_EQ(centre->viewControllers().size(), 2u) << outside << " opens nothing";
    }

    EXPECT_FALSE(tapLink(*document, platform::URL::fileURLWithPath((pages / "notes.txt").string()).absoluteString()));
    window->layoutIfNeeded();
    ASSERT_EQ(centre->viewControllers().size(), 3u) << "a file of the bundle opens in a new document screen";

    auto notes = std::dynamic_pointer_cast<MPHelpDocumentViewController>(centre->viewControllers().back());
    ASSERT_TRUE(notes);
    // The screen's own address must be let through, or the web view could never load the page it
    // was opened for.
    EXPECT_TRUE(tapLink(*notes, notes->helpSubsectionURL()->absoluteString())) << "its own page loads";
    EXPECT_FALSE(tapLink(*notes, platform::URL::fileURLWithPath((pages / "print-from-phone.html").string()).absoluteString()));
    window->layoutIfNeeded();
    ASSERT_EQ(centre->viewControllers().size(), 4u);
    auto phonePage = std::dynamic_pointer_cast<MPHelpDocumentViewController>(centre->viewControllers().back());
    // The tapped link was a plain file address without a query. The new screen's address has one,
    // so the file was matched to its help page and not just opened as it stood.
    ASSERT_TRUE(phonePage->helpSubsectionURL());
    EXPECT_TRUE(phonePage->helpSubsectionURL()->query().has_value()) << "a help page gets its dynamic strings again";
}

// The screen has an address but no load was started. Even a web link, which a loaded page passes
// to the browser, must then leave the list of opened URLs unchanged.
TEST_F(HelpScreens, ALinkTappedBeforeThePageLoadedDoesNothing)
{
    auto screen = std::make_shared<MPHelpDocumentViewController>();
    screen->setHelpSubsectionURL(MPHelpManager::defaultHelpManager()->helpURLForSubsectionIdentifier("PrintDocumentsUsingQuillmere"));
    auto opened = platform::Application::sharedApplication()->openedURLs().size();
    EXPECT_FALSE(tapLink(*screen, "https://www.example.com/help"));
    EXPECT_EQ(platform::Application::sharedApplication()->openedURLs().size(), opened);
}

TEST_F(HelpScreens, TheTabletHelpCentreShowsTheFirstPageAtOnce)
{
    // The idiom is set and the tablet's bundle is in place before the help manager is reset, so
    // that the new manager finds both. The bundle is copied with its symbolic link kept as a link.
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    fs::copy(pages, root / "resources" / "iPadHelp.bundle", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    MPHelpManager::resetDefaultHelpManagerForTesting();
    auto split = MPiPadHelpSplitViewController::create();
    main->pushController(split, false);
    window->layoutIfNeeded();
    auto detail = split->detailController();
    ASSERT_TRUE(detail->helpSubsectionURL());
    EXPECT_TRUE(detail->helpSubsectionURL()->path().ends_with("iPadHelp.bundle/print-documents.html"));
    EXPECT_EQ(detail->preferredTitle(), "cPrintDocuments");
    // Choosing the second row changes the page inside the existing detail screen: the same detail
    // object gets the new address and its navigation stack stays at one screen.
    tapRow(*split->masterController(), 1);
    EXPECT_TRUE(detail->helpSubsectionURL()->path().ends_with("print-from-phone.html"));
    EXPECT_EQ(split->detailNavigationController()->viewControllers().size(), 1u);
}

TEST_F(HelpScreens, AModalPageClosesAndRunsItsBlockOnce)
{
    auto screen = std::make_shared<MPHelpDocumentViewController>();
    // A counter and not a flag, so that a block run twice would show.
    int dismissed = 0;
    screen->presentModallyHelpDocumentWithIdentifier("PrintDocumentsUsingQuillmere", [&] { ++dismissed; });
    window->layoutIfNeeded();
    ASSERT_TRUE(screen->helpSubsectionURL());
    EXPECT_TRUE(screen->webViewDidFinishLoad());
    screen->close();
    window->layoutIfNeeded();
    EXPECT_EQ(dismissed, 1);
}

TEST_F(HelpScreens, AMissingBundleShowsAnEmptyTable)
{
    // The bundle goes first and the manager is reset after it; a manager made earlier could still
    // hold the parsed content. The table must then have no section at all, not one section without
    // rows.
    fs::remove_all(pages);
    MPHelpManager::resetDefaultHelpManagerForTesting();
    auto centre = MPHelpViewController::create();
    main->showModalController(centre, false, {});
    window->layoutIfNeeded();
    auto table = std::dynamic_pointer_cast<MPHelpContentViewController>(centre->viewControllers().front());
    EXPECT_EQ(table->tableView()->numberOfSections(), 0);
}

} // namespace help_screens_test
