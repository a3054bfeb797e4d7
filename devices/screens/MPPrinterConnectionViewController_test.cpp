// The available-printers screen: the search problem view while no printer
// is known, the connection button, the tools area around the list's search
// bar, and picking a printer.

#include <gtest/gtest.h>

#include "core/network/MPIPAddress.h"
#include "devices/screens/MPPrinterConnectionViewController.h"
#include "ui/MPNavigationController.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ReferenceImage.h"

namespace printer_connection_test {

// Counts each report separately, so a test can tell one report from two and see that a different
// choice was not reported as well.
struct Home : IMPPrinterConnectionViewControllerDelegate {
    void printerConnectionControllerRequestsToConnectDevice(MPPrinterConnectionViewController&) override { ++connect; }
    void printerConnectionControllerWantsToShowConnection(MPPrinterConnectionViewController&) override { ++show; }
    void printerConnectionControllerWantsNewPrinterSetup(MPPrinterConnectionViewController&) override { ++setup; }
    void printerConnectionControllerDidFinish(MPPrinterConnectionViewController&) override { ++finished; }
    int connect { 0 }, show { 0 }, setup { 0 }, finished { 0 };
};

// Records what the screen asks for instead of adding a view: `shown` follows show and dismiss, and
// `updates` counts the refreshes.
struct SearchProblem : IMPDeviceSearchProblemController {
    void showInView(platform::View&, platform::Rect) override { shown = true; }
    void update() override { ++updates; }
    void dismissSearchView() override { shown = false; }
    bool shown { false };
    int updates { 0 };
};

// Gives each test its own manager, window and screen, driven without any network: printers appear
// only when a test calls find().
class PrinterConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Container::setRoot(root.path());
        platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
        // The factory keeps the newest controller in `problem`, so a test can still read its state
        // after the screen has let go of its own pointer.
        MPPrinterConnectionViewController::setSearchProblemControllerFactory([this] {
            problem = std::make_shared<SearchProblem>();
            return problem;
        });
        window->makeKeyAndVisible();
        // The screen holds its delegate weakly; the `home` member is what keeps it alive for the
        // length of a test.
        screen->setDelegate(home);
    }
    void TearDown() override
    {
        window->setRootViewController(nullptr);
        // The factory is static and its lambda captures this fixture, so it has to be cleared
        // before the fixture is destroyed.
        MPPrinterConnectionViewController::setSearchProblemControllerFactory({});
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
        platform::Container::setRoot("");
    }
    // Makes a printer known in two steps: the manager gets an item for it, then the find is
    // announced. Tests compare the returned device, the one the item holds, with the manager's
    // current device. The serial number is built from the name, so "Hall" gives "SN-Hall" and
    // different names stay different printers.
    std::shared_ptr<MPDevice> find(const std::string& name)
    {
        auto device = MPDevice::initWithModelName("Example Laserline 5", name, "SN-" + name);
        // The address matters to the connection button: the first test empties this list and
        // expects the button to become disabled.
        device->setIPAddresses({ MPIPAddress::addressWithString("127.0.95.1", 9100) });
        auto item = manager->addDeviceItemForDevice(device);
        manager->postDidFindDevice(item);
        return item->device();
    }

    platform::testing::TemporaryFolder root;
    // Members are initialised in the order they are declared, so the manager has to stand before
    // the screen, whose initialiser passes it to create().
    std::shared_ptr<MPDevicesManager> manager = MPDevicesManager::initWithServiceType(std::nullopt);
    std::shared_ptr<platform::Window> window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
    std::shared_ptr<MPPrinterConnectionViewController> screen = MPPrinterConnectionViewController::create(manager);
    std::shared_ptr<Home> home = std::make_shared<Home>();
    // Null until a screen asks the factory for a controller, which is why the first test asserts
    // it before reading it.
    std::shared_ptr<SearchProblem> problem;
};

TEST_F(PrinterConnectionTest, CoversAnEmptyListUntilAPrinterIsFound)
{
    // Becoming the root view controller makes the screen load and appear while the manager is
    // still empty, which brings up the search problem view.
    window->setRootViewController(screen);
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->shown);
    EXPECT_EQ(problem->updates, 1);
    EXPECT_TRUE(screen->showPrinterConnectionButton()->isHidden());

    auto hall = find("Hall");
    EXPECT_FALSE(problem->shown);
    // The screen drops its controller as well as dismissing it; only the fixture's `problem` still
    // refers to the object.
    EXPECT_FALSE(screen->searchProblemController());
    EXPECT_FALSE(screen->showPrinterConnectionButton()->isHidden());

    // The last device goes while it is current: the list stays.
    manager->setCurrentDevice(hall);
    EXPECT_TRUE(screen->showPrinterConnectionButton()->isEnabled());
    // Hall is the only printer added, so it sits at index 0 and its removal leaves the manager's
    // list empty.
    manager->removeDeviceAtIndex(0);
    EXPECT_FALSE(screen->searchProblemController());

    // Hall is gone from the manager's list but is still the printer the button follows. Emptying
    // its addresses and posting the state change must therefore still reach the screen and disable
    // the button.
    hall->setIPAddresses({});
    hall->postDeviceStateDidChange();
    EXPECT_FALSE(screen->showPrinterConnectionButton()->isEnabled()) << "the current printer is not available";
}

TEST_F(PrinterConnectionTest, TheToolsAreaMakesRoomForTheSearchBarOnce)
{
    find("Hall");
    window->setRootViewController(screen);
    auto list = screen->devicesListViewController();
    // Read after the screen is installed, since the constraint belongs to the layout the screen
    // builds when it loads.
    const double height = screen->toolsContainerHeightConstraint()->constant();
    screen->devicesListViewControllerWillShowSearchBar(*list);
    // The repeated notice must not shift the area again: the expected height is 30 less than at
    // the start, not 60 less.
    screen->devicesListViewControllerWillShowSearchBar(*list);
    EXPECT_EQ(screen->toolsContainerHeightConstraint()->constant(), height - 30);
    screen->devicesListViewControllerWillHideSearchBar(*list);
    // A second hide must not add the 30 again, or the area would end up taller than it began.
    screen->devicesListViewControllerWillHideSearchBar(*list);
    EXPECT_EQ(screen->toolsContainerHeightConstraint()->constant(), height);
}

TEST_F(PrinterConnectionTest, PickingAPrinterMakesItCurrentAndFinishesOnce)
{
    find("Hall");
    // Found after Hall, so Lab is expected in row 1, the row tapped below. A change to the order
    // of the list would make this test tap the wrong printer.
    auto lab = find("Lab");
    window->setRootViewController(screen);
    window->layoutIfNeeded();
    auto table = screen->devicesListViewController()->tableViewController()->tableView();
    // Converting to a null view gives window coordinates, which the window's tap needs; the tap
    // then lands in the middle of the row.
    const auto row = table->convertRectTo(table->rectForRow(platform::IndexPath::forRow(1, 0)), nullptr);
    window->tap({ row.origin.x + row.size.width / 2, row.origin.y + row.size.height / 2 }, 1.0);
    EXPECT_EQ(manager->currentDevice(), lab);
    // One tap must both change the manager's current printer and report the finish, and the report
    // must come exactly once.
    EXPECT_EQ(home->finished, 1);

    screen->printerNotListedButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(home->connect, 1);
}

// Both passes share one manager. The phone pass starts with no printers and finds them while the
// screen is up; the tablet pass opens on a list that is already filled.
TEST_F(PrinterConnectionTest, LooksRightOnPhoneAndTablet)
{
    for (bool pad : { false, true }) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        platform::Device::currentDevice()->setUserInterfaceIdiom(pad ? platform::UserInterfaceIdiom::Pad : platform::UserInterfaceIdiom::Phone);
        // Created after the idiom is set, so each pass builds its screen and layout for the device
        // it is meant to show.
        auto shown = MPPrinterConnectionViewController::create(manager);
        // On a tablet the screen shows in a popover of its preferred size.
        const platform::Size size = pad ? platform::Size { 320, 544 } : platform::Size { 320, 568 };
        auto frame = platform::makeView<platform::Window>(platform::Rect { { 0, 0 }, size });
        frame->setBackgroundColor(platform::Color::whiteColor());
        frame->makeKeyAndVisible();
        // On a phone the screen is pushed in a navigation controller, whose
        // bar sits under the status bar; a window lays its root view over the
        // whole window, status bar included, so on a tablet the popover's
        // content is a child placed below the status bar.
        if (pad) {
            auto popover = std::make_shared<platform::ViewController>();
            frame->setRootViewController(popover);
            popover->addChildViewController(shown);
            shown->view()->setFrame({ 0, 20, size.width, size.height - 20 });
            // Adding a child by hand does not go through a container that announces its
            // appearance, so the test brackets the insertion with the begin and end calls and then
            // tells the child about its parent.
            shown->beginAppearanceTransition(true, false);
            popover->view()->addSubview(shown->view());
            shown->endAppearanceTransition();
            shown->didMoveToParentViewController(popover.get());
        } else {
            frame->setRootViewController(std::make_shared<MPNavigationController>(shown));
        }
        frame->layoutIfNeeded();
        // True only in the first pass. Reception is found first, then the lab printer, which also
        // becomes current, so the pictures show one current and one other row.
        if (manager->devices().empty()) {
            find("Reception");
            manager->setCurrentDevice(find("Lab printer"));
        }
        // The printers found above change the list and remove the covering view, so the layout has
        // to be settled again before positions are measured.
        frame->layoutIfNeeded();
        auto table = shown->devicesListViewController()->tableViewController()->tableView();
        const auto tableInWindow = table->convertRectTo(table->bounds(), frame.get());
        // The phone adds 44 points for the navigation bar: with a status bar of 20 the list must
        // start at 64 or lower, on the tablet at 20 or lower.
        EXPECT_GE(tableInWindow.y(), platform::Screen::main().statusBarHeight() + (pad ? 0 : 44)) << "the list starts below the status bar and the phone's title bar";
        EXPECT_DOUBLE_EQ(table->contentOffset().y, table->minimumContentOffset().y) << "two rows that fit are not scrolled";
        auto image = platform::snapshotView(*frame, 1);
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(), std::string("devices-available-printers") + (pad ? "-tablet.png" : "-phone.png"));
        frame->setRootViewController(nullptr);
    }
}

} // namespace printer_connection_test
