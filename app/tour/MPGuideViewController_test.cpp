// The tour as a user meets it: pages from the tour list, the ink page by
// locale and printer, screen names by position, the controls' frames, the
// page texts and the title's motion, and the print workflow it starts.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/analytics/MPGANEnvironment.h"
#include "app/tour/MPGuideViewController.h"
#include "app/tour/MPGuideWorkflowController.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace guide_view_test {

using platform::Rect;

// A page record of the test's tour list.
std::string pageRecord(const std::string& name, const std::string& contentPath, const std::string& link,
    const std::string& message = "")
{
    const std::string required = name == "capture" ? "" : "<key>demoRequiredDeviceInterfaceID</key><string>print</string>";
    return "<dict><key>contentController</key><dict>"
           "<key>titleText</key><string>title-" + name + "</string>"
           "<key>message</key><string>" + (message.empty() ? "message-" + name : message) + "</string>" + required +
           "<key>parallaxItems</key><array><dict><key>initialFrame</key><string>{{0.1, 0.5}, {0.8, 0.3}}</string>"
           "<key>imageName</key><string>tour-" + name + "</string></dict></array>"
           "</dict>"
           "<key>actionButtonTitle</key><string>action-" + name + "</string>"
           "<key>linkButtonTitle</key><string>" + link + "</string>"
           "<key>contentPath</key><string>" + contentPath + "</string></dict>\n";
}

// Resources, container and locale of the test's own; analytics recorded.
class Tour : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = std::filesystem::path(::testing::TempDir()) / ("guide-" + std::to_string(::getpid()) + "-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "container");
        std::filesystem::create_directories(root / "resources" / "en.lproj");
        platform::Container::setRoot((root / "container").string());
        platform::UserDefaults::resetStandardUserDefaults();
        if (const char* old = std::getenv("STEWARD_RESOURCES"))
            oldResources = old;
        if (const char* old = std::getenv("LANG"))
            oldLang = old;
        platform::environment::set("STEWARD_RESOURCES", (root / "resources").string().c_str());
        setLocale("en_US.UTF-8");
        std::ofstream((root / "resources" / "en.lproj" / "Localizable.strings").string())
            << "\"cTour\" = \"Tour\";\n\"model-message\" = \"Your %@ prints, your %@ scans\";\n";
        writeList("GuideContentInfos-Test",
            pageRecord("print", "wexmoor://files", "Try it") + pageRecord("capture", "wexmoor://capture", "")
                + pageRecord("scan", "wexmoor://scan", "Try scanning on the demo printer")
                + pageRecord("tindle", "https://example.com/r/subscriptions", "")
                + pageRecord("apps", "https://example.com/apps", "", "model-message"));

        manager = MPDevicesManager::initWithServiceType(std::nullopt);
        manager->setCurrentDevice(MPDevice::initWithModelName("Example Inkdesk 100", "Inkdesk", "SN-TOUR-1"));

        auto& analytics = MPGANEnvironment::environment();
        analytics.client()->setTransport([this](const MPGANHit& hit) {
            std::lock_guard lock(mutex);
            hits.push_back(hit);
        });
        analytics.enableGATracking(true);
        std::lock_guard lock(mutex);
        hits.clear();
    }

    void TearDown() override
    {
        if (window)
            window->setRootViewController(nullptr);
        MPGANEnvironment::environment().enableGATracking(false);
        MPGANEnvironment::environment().client()->setTransport({});
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
        restore("STEWARD_RESOURCES", oldResources);
        restore("LANG", oldLang);
        platform::Bundle::resetMainBundleForTesting();
        platform::UserDefaults::resetStandardUserDefaults();
        platform::Container::setRoot("");
        std::filesystem::remove_all(root);
    }

    static void restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            platform::environment::set(name, value->c_str());
        else
            platform::environment::unset(name);
    }

    void setLocale(const char* locale)
    {
        platform::environment::set("LANG", locale);
        platform::environment::unset("LC_ALL");
        platform::environment::unset("LC_MESSAGES");
        platform::Bundle::resetMainBundleForTesting();
    }

    void writeList(const std::string& name, const std::string& records)
    {
        std::ofstream((root / "resources" / (name + ".plist")).string())
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>\n" << records
            << "</array></plist>\n";
    }

    // The tour shown full-window at the idiom's size.
    std::shared_ptr<MPGuideViewController> show(const std::string& list = "GuideContentInfos-Test", bool tablet = false)
    {
        platform::Device::currentDevice()->setUserInterfaceIdiom(
            tablet ? platform::UserInterfaceIdiom::Pad : platform::UserInterfaceIdiom::Phone);
        auto tour = MPGuideViewController::create(manager, list);
        window = platform::makeView<platform::Window>(tablet ? Rect { 0, 0, 1024, 768 } : Rect { 0, 0, 320, 568 });
        window->makeKeyAndVisible();
        window->setRootViewController(tour);
        window->layoutIfNeeded();
        return tour;
    }

    std::vector<std::string> screens()
    {
        std::lock_guard lock(mutex);
        std::vector<std::string> names;
        for (const auto& hit : hits)
            if (auto found = hit.find("&cd"); found != hit.end() && hit.count("&t") && hit.at("&t") == "screenview")
                names.push_back(found->second);
        return names;
    }

    std::vector<std::string> pageTitles(MPGuideViewController& tour)
    {
        std::vector<std::string> titles;
        for (const auto& info : tour.guideContentInfos())
            titles.push_back(info->actionButtonTitle);
        return titles;
    }

    std::filesystem::path root;
    std::optional<std::string> oldResources;
    std::optional<std::string> oldLang;
    std::shared_ptr<MPDevicesManager> manager;
    std::shared_ptr<platform::Window> window;
    std::mutex mutex;
    std::vector<MPGANHit> hits;
};

TEST(MPGuideViewControllerList, TheListFollowsTheKindOfDevice)
{
    struct Case {
        bool tablet;
        platform::Size screen;
        const char* name;
    };
    const Case cases[] = {
        { false, { 320, 480 }, "GuideContentInfos-iPhone4" },
        { false, { 320, 568 }, "GuideContentInfos-iPhone5" },
        { false, { 480, 320 }, "GuideContentInfos-iPhone5" },
        { true, { 768, 1024 }, "GuideContentInfos-iPad" },
        { true, { 320, 480 }, "GuideContentInfos-iPad" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MPGuideViewController::contentInfosResourceName(c.tablet, c.screen), c.name);
}

TEST_F(Tour, TheInkPageFollowsLocaleAndPrinter)
{
    // Offered here and by the printer: all five pages, the ink page fourth.
    auto tour = show();
    EXPECT_EQ(pageTitles(*tour),
        (std::vector<std::string> { "action-print", "action-capture", "action-scan", "action-tindle", "action-apps" }));
    EXPECT_EQ(tour->tindleInfo()->actionButtonTitle, "action-tindle");
    EXPECT_EQ(tour->scrollViewController()->numberOfPages(), 5u);

    // A printer without it: the page goes; a suitable printer brings it back last.
    platform::UserDefaults::standardUserDefaults()->setBool(true, kMPDevicesManagerTindleBlockKey);
    manager->setCurrentDevice(MPDevice::initWithModelName("Example Laserline 200", "Laser", "SN-TOUR-2"));
    EXPECT_EQ(pageTitles(*tour), (std::vector<std::string> { "action-print", "action-capture", "action-scan", "action-apps" }));
    EXPECT_EQ(tour->scrollViewController()->numberOfPages(), 4u);
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPDevicesManagerTindleBlockKey);
    manager->setCurrentDevice(MPDevice::initWithModelName("Example Inkdesk 100", "Inkdesk", "SN-TOUR-1"));
    EXPECT_EQ(pageTitles(*tour),
        (std::vector<std::string> { "action-print", "action-capture", "action-scan", "action-apps", "action-tindle" }));
    EXPECT_EQ(tour->scrollViewController()->numberOfPages(), 5u);
}

TEST_F(Tour, InALocaleWithoutTheSubscriptionTheInkPageNeverShows)
{
    setLocale("de_AT.UTF-8");
    auto tour = show();
    EXPECT_EQ(pageTitles(*tour), (std::vector<std::string> { "action-print", "action-capture", "action-scan", "action-apps" }));
    manager->setCurrentDevice(MPDevice::initWithModelName("Example Inkdesk 300", "Other", "SN-TOUR-3"));
    EXPECT_EQ(tour->guideContentInfos().size(), 4u);
}

TEST_F(Tour, ScreenNamesGoByPosition)
{
    setLocale("de_AT.UTF-8");
    auto tour = show();
    ASSERT_EQ(tour->currentContentInfo(), tour->guideContentInfos()[0]);
    // The page that moved into fourth place sends the fourth name.
    for (long page : { 1L, 3L, 3L, 0L })
        tour->scrollViewControllerDidScrollToPageAtIndex(page);
    tour->scrollViewControllerDidScrollToPageAtIndex(7);
    EXPECT_TRUE(platform::testing::spinUntil([&] { return screens().size() >= 4; }, 10));
    EXPECT_EQ(screens(), (std::vector<std::string> { "/tour/print", "/tour/capture", "/tour/apps", "/tour/print" }));
}

TEST_F(Tour, ControlsSitBelowThePages)
{
    struct Case {
        bool tablet;
        double width, height, margin;
    };
    for (const Case& c : { Case { false, 320, 568, 20 }, Case { true, 1024, 768, 100 } }) {
        auto tour = show("GuideContentInfos-Test", c.tablet);
        const double pager = c.height - 44 - 37;
        EXPECT_EQ(tour->scrollViewController()->view()->frame(), (Rect { 0, 0, c.width, pager }));
        EXPECT_EQ(tour->actionButton().frame(), (Rect { c.margin, pager, c.width - 2 * c.margin, 44 }));
        EXPECT_EQ(tour->actionButton().titleForState(platform::ControlStateNormal), std::optional<std::string>("action-print"));
        // Pages leave the page indicator its strip.
        EXPECT_EQ(tour->guideContentInfos()[0]->contentController->view()->frame().height(), pager - 40);

        const platform::Rect link = tour->linkButton().frame();
        EXPECT_EQ(link.y(), c.height - 37);
        EXPECT_EQ(link.height(), 37);
        EXPECT_GT(link.width(), 0);
        EXPECT_EQ(link.x(), std::round((c.width - link.width()) / 2));
        // A page without a link title: a zero-width link with no text; the
        // link shows the title of the page its frame is measured for.
        tour->scrollViewControllerDidScrollToPageAtIndex(1);
        EXPECT_EQ(tour->linkButton().frame().width(), 0);
        EXPECT_EQ(tour->linkButton().text(), "");
        EXPECT_EQ(tour->actionButton().titleForState(platform::ControlStateNormal), std::optional<std::string>("action-capture"));
        tour->scrollViewControllerDidScrollToPageAtIndex(0);
        EXPECT_EQ(tour->linkButton().text(), "Try it");
        EXPECT_EQ(tour->linkButton().frame(), link) << "back in the middle below the first page";
        window->setRootViewController(nullptr);
    }
}

TEST_F(Tour, PagesShowTheirTextsAndTheTitleOvertakesThePage)
{
    auto tour = show();
    const auto& print = tour->guideContentInfos()[0]->contentController;
    EXPECT_EQ(print->titleText(), "title-print");
    EXPECT_EQ(print->demoRequiredDeviceInterfaceID(), "print");
    const std::string model = platform::Device::currentDevice()->localizedModel();
    EXPECT_EQ(tour->guideContentInfos()[4]->contentController->message(),
        "Your " + model + " prints, your " + model + " scans");
    // The pictures first, then the title, then the message.
    ASSERT_EQ(print->parallaxItems().size(), 3u);
    EXPECT_EQ(print->parallaxItems()[1], print->titleParallaxItem());
    EXPECT_EQ(print->parallaxItems()[2], print->messageParallaxItem());

    const auto title = print->titleParallaxItem();
    ASSERT_EQ(title->parallaxOperations().size(), 2u);
    const Rect region = print->parallaxSceneRegion();
    const Rect frame = print->titleFrame();
    const double x = (frame.x() - region.x()) / region.width();
    const auto* in = dynamic_cast<MPParallaxLinearTransformOperation*>(title->parallaxOperations()[0].get());
    const auto* out = dynamic_cast<MPParallaxLinearTransformOperation*>(title->parallaxOperations()[1].get());
    ASSERT_TRUE(in && out);
    EXPECT_NEAR(in->startPoint.x, x + 0.3, 1e-6);
    EXPECT_NEAR(in->endPoint.x, x, 1e-6);
    EXPECT_NEAR(out->endPoint.x, x - 0.15, 1e-6);
    EXPECT_NEAR(frame.y(), region.height() * 0.057, 1e-9);

    // Half a page on: the title has gone 0.075 page widths further left.
    print->updateWithContentOffset({ print->view()->frame().x() + region.width() / 2, 0 });
    EXPECT_NEAR(title->contentView()->transform().tx, -0.075 * region.width(), 1e-3);
}

TEST_F(Tour, TheDemoWaitsForTheInterfaceItsPageNeeds)
{
    auto demo = MPDevice::initWithModelName("Example Inkdesk 100", "Demo", "SN-DEMO");
    demo->setIsVirtual(true);
    manager->setCurrentDevice(demo);
    auto tour = show();
    // The print page needs a print interface the device does not offer yet.
    tour->linkLabel(tour->linkButton(), *platform::URL::parse("EmptyStringForLink"));
    EXPECT_EQ(tour->demoAskingContentInfo(), tour->guideContentInfos()[0]);
    tour->deviceStateDidChange(*demo);
    tour->scrollViewControllerDidScrollToPageAtIndex(2);
    EXPECT_EQ(tour->demoAskingContentInfo(), tour->guideContentInfos()[0]);
    // A page that needs nothing is served at once on the demo printer.
    tour->scrollViewControllerDidScrollToPageAtIndex(1);
    tour->linkLabel(tour->linkButton(), *platform::URL::parse("EmptyStringForLink"));
    EXPECT_FALSE(tour->demoAskingContentInfo());
    EXPECT_TRUE(platform::testing::spinUntil(
        [&] {
            std::lock_guard lock(mutex);
            return std::count_if(hits.begin(), hits.end(), [](const MPGANHit& hit) {
                return hit.count("&ec") && hit.at("&ec") == "Try Simulator used";
            }) == 2;
        },
        10));
}

TEST_F(Tour, AMissingListShowsNoPages)
{
    auto tour = show("GuideContentInfos-Missing");
    EXPECT_TRUE(tour->guideContentInfos().empty());
    EXPECT_FALSE(tour->currentContentInfo());
    EXPECT_EQ(tour->viewControllerAtIndex(0), nullptr);
    EXPECT_EQ(tour->linkButton().frame().width(), 0);
}

// The print workflow started from the tour, on a workflow controller of the test's own.
TEST_F(Tour, FollowingThePrintPageOnARealPrinterRemembersItAcrossLaunches)
{
    auto workflow = std::make_shared<MPGuideWorkflowController>();
    EXPECT_FALSE(workflow->printWorkflowActivatedFromTour());
    struct Case {
        const char* url;
        bool virtualDevice;
        bool flagged;
    };
    const Case cases[] = {
        { "wexmoor://files", true, false },
        { "wexmoor://scan", false, false },
        { "https://files/elsewhere", false, true },
    };
    for (const Case& c : cases) {
        auto device = MPDevice::initWithModelName("Example Inkdesk 100", "Inkdesk", "SN-TOUR-4");
        device->setIsVirtual(c.virtualDevice);
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
        auto fresh = std::make_shared<MPGuideWorkflowController>();
        fresh->registerActivatedWorkflowWithContentURL(*platform::URL::parse(c.url));
        EXPECT_EQ(fresh->printWorkflowActivatedFromTour(), c.flagged) << c.url;
        // What was stored comes back with the next launch.
        EXPECT_EQ(std::make_shared<MPGuideWorkflowController>()->printWorkflowActivatedFromTour(), c.flagged) << c.url;
        fresh->printCompletedControllerWantsToDismiss(*fresh->printCompletedViewController());
    }
    MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
}

TEST_F(Tour, ASuccessfulPrintAfterTheTourShowsTheCongratulationUntilDismissed)
{
    auto workflow = std::make_shared<MPGuideWorkflowController>();
    auto printScreen = std::make_shared<platform::ViewController>();
    auto navigation = std::make_shared<platform::NavigationController>(std::make_shared<platform::ViewController>());
    navigation->pushViewController(printScreen, false);
    // Not started from the tour: nothing.
    workflow->completingWorkflowIfNeeded(*printScreen);
    EXPECT_EQ(navigation->topViewController(), printScreen.get());

    MPDevicesManager::defaultManager()->setCurrentDevice(MPDevice::initWithModelName("Example Inkdesk 100", "I", "SN-5"));
    workflow->registerActivatedWorkflowWithContentURL(*platform::URL::parse("wexmoor://files"));
    workflow->completingWorkflowIfNeeded(*printScreen);
    EXPECT_EQ(navigation->topViewController(), workflow->printCompletedViewController().get());
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_TRUE(platform::testing::spinUntil([&] { return !screens().empty(); }, 10));
    EXPECT_EQ(screens().back(), "/printing/success");

    auto& completed = *workflow->printCompletedViewController();
    completed.view();
    EXPECT_EQ(completed.headerLabel()->text(), "cCongratulations");
    EXPECT_EQ(completed.button()->titleForState(platform::ControlStateNormal), std::optional<std::string>("cOk"));
    EXPECT_EQ(completed.title(), "cPrintSuccessful");
    completed.button()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_FALSE(workflow->printWorkflowActivatedFromTour());
    EXPECT_FALSE(std::make_shared<MPGuideWorkflowController>()->printWorkflowActivatedFromTour());
    MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
}

TEST_F(Tour, AnotherSchemeGoesToTheSystem)
{
    auto workflow = std::make_shared<MPGuideWorkflowController>();
    MPGuideContentInfo info;
    info.contentPath = "https://example.com/apps";
    const auto before = platform::Application::sharedApplication()->openedURLs().size();
    workflow->activateWorkflowForGuideContentInfo(info);
    const auto opened = platform::Application::sharedApplication()->openedURLs();
    ASSERT_EQ(opened.size(), before + 1);
    EXPECT_EQ(opened.back(), "https://example.com/apps");
}

} // namespace guide_view_test
