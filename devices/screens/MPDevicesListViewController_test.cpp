// The devices list screen sizes the printer list to whole rows above its
// tool area and offers "show more" while not all rows fit.

#include <gtest/gtest.h>

#include "core/network/MPIPAddress.h"
#include "devices/MPDevicesManager.h"
#include "devices/screens/MPDeviceListCell.h"
#include "devices/screens/MPDevicesListViewController.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/ui/Window.h"

namespace devices_list_screen_test {

// Counts picks and set-up requests. The search bar calls keep their empty defaults.
struct Requests : IMPDevicesListViewControllerDelegate {
    void devicesListViewControllerToFinish(MPDevicesListViewController&) override { ++finished; }
    void devicesListViewControllerRequestsToSetupAPrinter(MPDevicesListViewController&) override { ++setups; }
    int finished { 0 }, setups { 0 };
};

class DevicesListScreenTest : public ::testing::Test {
protected:
    // Makes a manager of its own for the test instead of using the default one, so the screen must
    // follow the manager passed to create(). The window is 400 points high, the figure the
    // expected tool heights start from.
    void SetUp() override
    {
        platform::Container::setRoot(root.path());
        platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
        manager = MPDevicesManager::initWithServiceType(std::nullopt);
        window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 400 });
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // Takes the screen out of the window before the phone idiom and the container root are put
        // back.
        window->setRootViewController(nullptr);
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
        platform::Container::setRoot("");
    }

    // Adds and announces `count` printers. Numbering goes on across calls: find(3) and then
    // find(2) give "Printer 1" to "Printer 5", so names, serial numbers and addresses do not
    // repeat within a test.
    void find(int count)
    {
        for (int i = 0; i < count; ++i) {
            const auto name = "Printer " + std::to_string(++found);
            auto device = MPDevice::initWithModelName("Example Laserline 5", name, "SN-" + name);
            device->setIPAddresses({ MPIPAddress::addressWithString("127.0.60." + std::to_string(found), 9100) });
            manager->postDidFindDevice(manager->addDeviceItemForDevice(device));
        }
    }

    platform::testing::TemporaryFolder root;
    std::shared_ptr<MPDevicesManager> manager;
    std::shared_ptr<platform::Window> window;
    int found { 0 };
};

// Follows one screen through fitting rows, too many rows, fitting rows again and full mode. The
// printers arrive after the screen is in the window, so the heights are reached through the row
// observer and not through the first pass in viewDidLoad().
TEST_F(DevicesListScreenTest, ShowsWholeRowsAndShowMoreOnlyWhileRowsDoNotFit)
{
    auto screen = MPDevicesListViewController::create(manager);
    auto requests = std::make_shared<Requests>();
    screen->setDelegate(requests);
    window->setRootViewController(screen);
    find(3);
    // The heights below are worked out from this count and a row height of 75, so a wrong count
    // ends the test here.
    ASSERT_EQ(screen->tableViewController()->numberOfRows(), 3u);
    EXPECT_EQ(screen->tableViewController()->rowHeight(), 75);
    // 400 − 3 × 75, no search bar; the folded button is hidden too.
    EXPECT_EQ(screen->heightOfShowMoreButton()->constant(), 0);
    EXPECT_TRUE(screen->showMoreButton()->isHidden());
    EXPECT_EQ(screen->heightOfToolView()->constant(), 175);

    // Five rows do not fit: the button shows and the list keeps (400 − 65) / 75 → 4 rows.
    find(2);
    EXPECT_EQ(screen->heightOfShowMoreButton()->constant(), 30);
    EXPECT_FALSE(screen->showMoreButton()->isHidden());
    EXPECT_EQ(screen->heightOfToolView()->constant(), 100);
    // While the button shows, the list stands still on its four whole rows; scrolling comes with
    // full mode.
    EXPECT_FALSE(screen->tableViewController()->tableView()->isScrollEnabled());

    // Back to three: the button goes without full mode.
    manager->removeDeviceAtIndex(4);
    // Removed from the end: once index 4 is gone, index 3 is the last item.
    manager->removeDeviceAtIndex(3);
    EXPECT_EQ(screen->heightOfShowMoreButton()->constant(), 0);
    EXPECT_TRUE(screen->showMoreButton()->isHidden());
    EXPECT_EQ(screen->heightOfToolView()->constant(), 175);
    EXPECT_FALSE(screen->fullMode());

    // The new printers are numbers 6 and 7, but there are five rows again, so the button has to
    // return after having been folded.
    find(2);
    ASSERT_EQ(screen->heightOfShowMoreButton()->constant(), 30);
    window->layoutIfNeeded();
    // Sends the button's own event instead of calling tapShowMoreButton(), so the wiring from
    // viewDidLoad() is covered too.
    screen->showMoreButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_TRUE(screen->fullMode());
    EXPECT_EQ(screen->heightOfShowMoreButton()->constant(), 0);
    EXPECT_TRUE(screen->showMoreButton()->isHidden());
    EXPECT_EQ(screen->heightOfToolView()->constant(), 35) << "400 − 5 × 75 is below the least tool area";
    // In full mode the list gets 400 − 35 = 365 points for 375 points of rows, so the last row can
    // be reached only by scrolling.
    EXPECT_TRUE(screen->tableViewController()->tableView()->isScrollEnabled());

    screen->addNewButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(requests->setups, 1);
}

// Resizes the window under a loaded screen. The cases share that screen, so each starts from the
// height and button state the previous one left; the button unfolds in the last.
TEST_F(DevicesListScreenTest, ANewHeightKeepsTheListToWholeRows)
{
    // `height` is the window's new height; `toolHeight` and `showMore` are the constraint
    // constants expected from it.
    struct Case {
        const char* label;
        double height;
        double toolHeight;
        double showMore;
    };
    // Three rows of 75: the tool area takes what the rows leave; in 200
    // points only (200 − 65) / 75 → 1 row fits and the button shows.
    const Case cases[] = {
        { "taller", 500, 275, 0 },
        { "shorter", 380, 155, 0 },
        { "too short for all rows", 200, 125, 30 },
    };
    auto screen = MPDevicesListViewController::create(manager);
    window->setRootViewController(screen);
    find(3);
    ASSERT_EQ(screen->heightOfToolView()->constant(), 175);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        window->setFrame({ 0, 0, 320, c.height });
        window->layoutIfNeeded();
        // The expected values hold only if the screen's view really took the window's height, so
        // that is checked first.
        ASSERT_EQ(screen->view()->bounds().height(), c.height);
        EXPECT_EQ(screen->heightOfShowMoreButton()->constant(), c.showMore);
        EXPECT_EQ(screen->heightOfToolView()->constant(), c.toolHeight);
        // The constants alone do not prove the layout. The list's frame must already be right
        // after the single layout call above: 500 − 275 = 225 for three rows, 200 − 125 = 75 for
        // one.
        EXPECT_EQ(screen->devicesListView()->frame().height(), c.height - c.toolHeight);
    }
}

// Follows a real tap through the table and the screen to the screen's delegate, which hears of it
// once.
TEST_F(DevicesListScreenTest, PickingAPrinterFinishesTheScreen)
{
    auto screen = MPDevicesListViewController::create(manager);
    auto requests = std::make_shared<Requests>();
    screen->setDelegate(requests);
    window->setRootViewController(screen);
    find(2);
    // The tap is resolved by position, so the rows need their frames first. The point used below
    // is 112 from the top, inside the second row's span of 75 to 150.
    window->layoutIfNeeded();
    // A tap on the second row (75 points each, the list at the top).
    window->tap({ 160, 75 + 37 }, 1.0);
    EXPECT_EQ(manager->currentDevice()->name(), "Printer 2");
    EXPECT_EQ(requests->finished, 1);
    // The check mark follows the list's own manager.
    auto table = screen->tableViewController()->tableView();
    // The picked printer is still expected at row 1: becoming current while the list is shown
    // moves the check mark, not the row.
    auto picked = std::dynamic_pointer_cast<MPDeviceListCell>(table->cellForRow(platform::IndexPath::forRow(1, 0)));
    auto other = std::dynamic_pointer_cast<MPDeviceListCell>(table->cellForRow(platform::IndexPath::forRow(0, 0)));
    // A row without a cell, or with a cell of another type, gives null here and would crash the
    // checks below.
    ASSERT_TRUE(picked && other);
    EXPECT_TRUE(picked->isCheckmarkShown());
    EXPECT_FALSE(other->isCheckmarkShown());
}

} // namespace devices_list_screen_test
