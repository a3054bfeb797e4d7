// The resource hub as a user meets it: two rows, their footers, and what
// each row does with and without the app installed.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/analytics/MPGANEnvironment.h"
#include "app/shell/MPMainViewController.h"
#include "app/shell/MPUIScreenBuilder.h"
#include "app/tour/MPResourceHubTableViewController.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "ui/testing/UITestImages.h"

namespace resource_hub_test {

using platform::IndexPath;

// A hub is the root of a phone-sized window, and analytics hits land in a list guarded by a mutex,
// so the transport may run on another thread. Tests that check events poll with spinUntil, because
// hits can arrive after the call that caused them.
class ResourceHub : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& analytics = MPGANEnvironment::environment();
        analytics.client()->setTransport([this](const MPGANHit& hit) {
            std::lock_guard lock(mutex);
            hits.push_back(hit);
        });
        // Tracking starts once the transport is in place, and the list is emptied afterwards so
        // that hits sent by the switch itself do not count.
        analytics.enableGATracking(true);
        {
            std::lock_guard lock(mutex);
            hits.clear();
        }
        hub = std::make_shared<MPResourceHubTableViewController>();
        window->makeKeyAndVisible();
        window->setRootViewController(hub);
        window->layoutIfNeeded();
    }

    void TearDown() override
    {
        // The opener, loader, tracking switch and transport outlive the fixture. They are reset
        // here because closures given to them capture the fixture or a test's locals by reference.
        window->setRootViewController(nullptr);
        platform::Application::sharedApplication()->setURLOpener({});
        MPStoreProductViewController::setLoader({});
        MPGANEnvironment::environment().enableGATracking(false);
        MPGANEnvironment::environment().client()->setTransport({});
    }

    // Category and action of each event hit, in order.
    std::vector<std::string> events()
    {
        std::lock_guard lock(mutex);
        std::vector<std::string> list;
        for (const auto& hit : hits) {
            // Other hits are skipped, such as the screen view that viewWillAppear sends when the
            // hub comes up.
            if (!hit.count("&t") || hit.at("&t") != "event")
                continue;
            // An event without an action gets a dash, so the portal row reads "Zarvo button
            // pressed/-".
            const auto action = hit.find("&ea");
            list.push_back(hit.at("&ec") + "/" + (action == hit.end() ? std::string("-") : action->second));
        }
        return list;
    }

    // Calls the table callback directly, without a touch. The arguments are section first, while
    // IndexPath::forRow takes the row first.
    void select(int section, int row) { hub->didSelectRow(*hub->tableView(), IndexPath::forRow(row, section)); }

    std::shared_ptr<MPResourceHubTableViewController> hub;
    std::shared_ptr<platform::Window> window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
    std::mutex mutex;
    std::vector<MPGANHit> hits;
    platform::testing::TemporaryContainer m_container;
};

TEST_F(ResourceHub, TwoRowsThatNeverScroll)
{
    auto& table = *hub->tableView();
    ASSERT_EQ(hub->numberOfSections(table), 2);
    EXPECT_EQ(hub->numberOfRows(table, 0), 1);
    EXPECT_EQ(hub->numberOfRows(table, 1), 1);
    EXPECT_FALSE(table.isScrollEnabled());
    EXPECT_EQ(hub->heightForRow(table, IndexPath::forRow(0, 0)), 46);
    const auto app = hub->cellForRow(table, IndexPath::forRow(0, 0));
    EXPECT_EQ(app->textLabel().text(), "VQ Wendra");
    const auto portal = hub->cellForRow(table, IndexPath::forRow(0, 1));
    EXPECT_EQ(portal->textLabel().text(), "Zarvo");
    EXPECT_EQ(hub->sectionFooters().size(), 2u);
    // The top and bottom insets alone make 5 + 5 = 10, so a larger height shows that the text was
    // measured too.
    EXPECT_GT(hub->heightForFooter(table, 0), 10);
    EXPECT_EQ(hub->supportedInterfaceOrientations(), platform::OrientationMaskPortrait);
}

TEST_F(ResourceHub, TheBuilderStylesTheTableAndCells)
{
    // The two bar images differ in width, 5 against 6, so the width checked below tells which one
    // the bar uses.
    ui_testing::TestImages images;
    images.add("Nav-Modal", 5, 44);
    images.add("NavBar-Basic", 6, 44);
    // The builder is installed before a second hub is made. The one from SetUp has already loaded
    // its view, and viewDidLoad is where the table gets its style.
    MPMainViewController::setupUIBuilder();
    auto themed = std::make_shared<MPResourceHubTableViewController>();
    auto navigation = std::make_shared<platform::NavigationController>(themed);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    auto& table = *themed->tableView();
    ASSERT_TRUE(table.backgroundColor());
    EXPECT_NEAR(table.backgroundColor()->red(), 0.96, 1e-9);
    EXPECT_EQ(table.separatorInset(), platform::EdgeInsets {});
    // The modal bar.
    ASSERT_TRUE(navigation->navigationBar().backgroundImage());
    EXPECT_DOUBLE_EQ(navigation->navigationBar().backgroundImage()->size().width, 5.0);
    // Colour parts run from 0 to 1, so they are scaled back to 255 and compared with a small
    // tolerance.
    EXPECT_NEAR(navigation->navigationBar().titleColor().red() * 255, 60, 1e-6);
    EXPECT_FALSE(navigation->navigationBar().isTranslucent());
    const auto cell = themed->cellForRow(table, IndexPath::forRow(0, 0));
    EXPECT_NEAR(cell->textLabel().textColor().red() * 255, 76, 1e-6);
    EXPECT_DOUBLE_EQ(cell->textLabel().font().pointSize(), 18.0);
    // The disclosure the screen put there stays.
    ASSERT_TRUE(cell->accessoryView());
    // The builder's own disclosure carries this tag; a different one shows that setupCell kept the
    // view set by cellForRow.
    EXPECT_NE(cell->accessoryView()->tag(), MPUIScreenBuilder::kBuilderAccessoryTag);
}

TEST_F(ResourceHub, AnInstalledAppOpensAndAMissingOneGoesToTheStoreSheet)
{
    std::vector<std::string> asked;
    bool installed = true;
    // The opener reads installed by reference, so flipping the flag later changes its answer
    // without a new opener.
    platform::Application::sharedApplication()->setURLOpener([&](const std::string& url) {
        asked.push_back(url);
        return installed;
    });
    select(0, 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], *MPConfluxAppItem().appScheme());
    // openItem asks for the sheet after the address is refused, so an app that opened leaves none
    // behind.
    EXPECT_FALSE(hub->currentStoreController());

    installed = false;
    select(0, 0);
    // The sheet is up before the product has loaded.
    ASSERT_TRUE(hub->currentStoreController());
    EXPECT_EQ(hub->presentedViewController(), hub->currentStoreController().get());
    EXPECT_EQ(hub->currentStoreController()->productIdentifier(), *MPConfluxAppItem().appStoreId());
    EXPECT_TRUE(platform::testing::spinUntil([&] { return events().size() >= 2; }, 10));
    EXPECT_EQ(events(), (std::vector<std::string> { "Wendra button pressed/Open app", "Wendra button pressed/Install app" }));

    // Closing the sheet drops it.
    hub->currentStoreController()->finish();
    EXPECT_FALSE(hub->currentStoreController());
}

TEST_F(ResourceHub, AStorePageThatDoesNotLoadShowsItsErrorAndClosesWithIt)
{
    platform::Application::sharedApplication()->setURLOpener([](const std::string&) { return false; });
    // The loader answers at once, but it runs from the main run loop, so the failure appears after
    // select() has returned and the loop turns.
    MPStoreProductViewController::setLoader([](const std::string&, MPStoreProductViewController::Completion done) {
        done(false, platform::Error("test.store", 1,
            platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey, "The product is not available" } })));
    });
    select(0, 0);
    ASSERT_TRUE(hub->currentStoreController());
    EXPECT_TRUE(platform::testing::spinUntil([&] { return static_cast<bool>(hub->failureAlert()); }, 10));
    // This copy keeps the alert alive while its own dismissal makes the hub reset its pointer.
    const auto alert = hub->failureAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "The product is not available");
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_FALSE(hub->currentStoreController());
}

TEST_F(ResourceHub, AnItemWithoutSchemeOrStoreIdOpensItsStorePage)
{
    // With neither appScheme nor appStoreId overridden, openItem falls through to appStoreURL, so
    // the opener is asked once, for the store page.
    class StoreOnly : public MPMoreResourcesAppItem {
    public:
        std::optional<std::string> appStoreURL() const override { return "https://apps.example.com/app/only"; }
        std::optional<std::string> GANCategory() const override { return "Only button pressed"; }
    };
    std::vector<std::string> asked;
    platform::Application::sharedApplication()->setURLOpener([&](const std::string& url) {
        asked.push_back(url);
        return true;
    });
    hub->openItem(StoreOnly());
    EXPECT_EQ(asked, (std::vector<std::string> { "https://apps.example.com/app/only" }));
    EXPECT_FALSE(hub->currentStoreController());

    select(1, 0);
    EXPECT_EQ(asked.back(), MPResourceHubTableViewController::kPortalAddress);
    EXPECT_TRUE(platform::testing::spinUntil([&] { return events().size() >= 2; }, 10));
    // The action is still "Install app" although the opener accepted the address: it takes a
    // scheme that opens to change it to "Open app".
    EXPECT_EQ(events(), (std::vector<std::string> { "Only button pressed/Install app", "Zarvo button pressed/-" }));
}

TEST(MPMerrowAppItem, OpensOnTheCurrentPrintersSupplies)
{
    MPDevicesManager::defaultManager()->setCurrentDevice(
        MPDevice::initWithModelName("Example Inkdesk 100", "Office printer/2nd floor", "SN-HUB-1"));
    // The space in the service name turns into %20 while the slash stays as it is.
    EXPECT_EQ(*MPMerrowAppItem().appScheme(),
        "merrow://view_printer_supplies?printer_bonjour_service_ID=Office%20printer/2nd%20floor");
    // The manager is shared across tests, so the device is cleared again.
    MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
}

} // namespace resource_hub_test
