// The printer list as a user meets it: rows for the printers the devices
// manager knows, rows added and removed as printers come and go, the live
// search, picking a printer, and the list drawn at phone and tablet size.

#include <gtest/gtest.h>

#include "core/network/MPIPAddress.h"
#include "devices/MPDevicesManager.h"
#include "devices/screens/MPDeviceListCell.h"
#include "devices/screens/MPDeviceListTableViewController.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ReferenceImage.h"

namespace device_list_table_test {

// Counts how often the list reports that the user is done, so a test can tell one pick from none
// or two.
struct Picks : MPDeviceListTableViewControllerDelegate {
    void deviceListTableViewControllerDidFinish(MPDeviceListTableViewController&) override { ++count; }
    int count { 0 };
};

// Puts the process into phone or tablet idiom for its own lifetime, with a key window of the
// matching size. The tests declare it before the list, so C++ destroys it after their own
// reference to the list is gone, even when an ASSERT leaves the test early.
struct Screen {
    bool pad;
    platform::Size size;
    std::shared_ptr<platform::Window> window;
    explicit Screen(bool isPad) : pad(isPad), size(isPad ? platform::Size { 768, 1024 } : platform::Size { 320, 568 })
    {
        // Set before the window is made, so views built from here on see the idiom that goes with
        // `size`.
        platform::Device::currentDevice()->setUserInterfaceIdiom(pad ? platform::UserInterfaceIdiom::Pad : platform::UserInterfaceIdiom::Phone);
        window = platform::makeView<platform::Window>(platform::Rect { { 0, 0 }, size });
        window->setBackgroundColor(platform::Color::whiteColor());
        window->makeKeyAndVisible();
    }
    ~Screen()
    {
        // The root controller leaves the window while the idiom still holds; the override is
        // lifted last.
        window->setRootViewController(nullptr);
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
};

class DeviceListTableTest : public ::testing::Test {
protected:
    // Points the container at a fresh temporary folder before asking for the manager, then empties
    // the manager. It is the default one, which the lists here follow because they are created
    // without a manager, so printers left by another test would show up as extra rows.
    void SetUp() override
    {
        platform::Container::setRoot(root.path());
        manager = MPDevicesManager::defaultManager();
        manager->setCurrentDevice(nullptr);
        // Index 0 is taken again and again because a removal moves the rest down; the loop ends
        // when no item is left.
        while (!manager->deviceItems().empty())
            manager->removeDeviceAtIndex(0);
    }
    void TearDown() override
    {
        // Same emptying as in SetUp, so that later tests in this process find no printers from
        // here. The container root is reset while the folder still exists: `root` is a member and
        // goes with the fixture, after TearDown.
        manager->setCurrentDevice(nullptr);
        while (!manager->deviceItems().empty())
            manager->removeDeviceAtIndex(0);
        platform::Container::setRoot("");
    }

    // A printer the manager has found (loopback addresses: the icon
    // fetch a row starts stays on this machine).
    std::shared_ptr<MPDevice> find(const std::string& name, const std::string& address, bool announce = true)
    {
        // The serial number is built from the name ("Lobby" gives "SN-Lobby"), so printers with
        // different names are different devices.
        auto device = MPDevice::initWithModelName("Example Laserline 5", name, "SN-" + name);
        device->setIPAddresses({ MPIPAddress::addressWithString(address, 9100) });
        auto item = manager->addDeviceItemForDevice(device);
        // With `announce` false the printer is in the manager but no notice goes out. Tests use
        // that for printers which must already be there when the list is created.
        if (announce)
            manager->postDidFindDevice(item);
        // Hands back the device held by the manager's item, since tests compare it by pointer with
        // currentDevice().
        return item->device();
    }

    // Types into the list's search field, as the keyboard would.
    static void type(MPDeviceListTableViewController& list, const std::string& text)
    {
        // Setting the text is followed by an explicit change call, which is what makes the list
        // look at the new text.
        list.searchBar()->searchTextField()->setText(text);
        list.searchBar()->searchFieldTextDidChange();
    }

    // Reduces holders to printer names in list order, so one comparison checks content, order and
    // count. A device without a name gives an empty string.
    static std::vector<std::string> names(const std::vector<std::shared_ptr<MPDeviceHolder>>& holders)
    {
        std::vector<std::string> out;
        for (const auto& holder : holders)
            out.push_back(holder->device()->name().value_or(""));
        return out;
    }

    platform::testing::TemporaryFolder root;
    std::shared_ptr<MPDevicesManager> manager;
};

// Covers both ways a printer reaches the list: Lobby and Office are read from the manager when the
// list loads, Lab arrives by notice while it is on screen. The holders, the table's section and
// numberOfRows() have to agree after a change.
TEST_F(DeviceListTableTest, ListsKnownPrintersOnceAndAppendsNewOnes)
{
    Screen screen(false);
    find("Lobby", "127.0.10.1", false);
    find("Office", "127.0.10.2", false);
    auto list = MPDeviceListTableViewController::create();
    screen.window->setRootViewController(list);
    EXPECT_EQ(names(list->deviceHolders()), (std::vector<std::string> { "Lobby", "Office" }));
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(list->numberOfRows(), 2u);

    // Appearing again adds nothing twice.
    list->beginAppearanceTransition(false, false);
    list->endAppearanceTransition();
    list->beginAppearanceTransition(true, false);
    list->endAppearanceTransition();
    EXPECT_EQ(list->deviceHolders().size(), 2u);

    // Announced this time, so the list has to take it in by itself, at the end and without
    // reordering the rows it has.
    find("Lab", "127.0.10.3");
    EXPECT_EQ(names(list->deviceHolders()), (std::vector<std::string> { "Lobby", "Office", "Lab" }));
    EXPECT_EQ(list->numberOfRows(), 3u);
    // With three rows, the first row animates from the bottom, one in between uses the middle, and
    // index 3, one past the last row, comes from the top.
    EXPECT_EQ(list->rowAnimationForIndexPath(platform::IndexPath::forRow(0, 0)), platform::TableViewRowAnimation::Bottom);
    EXPECT_EQ(list->rowAnimationForIndexPath(platform::IndexPath::forRow(1, 0)), platform::TableViewRowAnimation::Middle);
    EXPECT_EQ(list->rowAnimationForIndexPath(platform::IndexPath::forRow(3, 0)), platform::TableViewRowAnimation::Top);

    // Index 0 is Lobby, the first one added. No notice is posted by the test: the removal itself
    // must reach the list.
    manager->removeDeviceAtIndex(0);
    EXPECT_EQ(names(list->deviceHolders()), (std::vector<std::string> { "Office", "Lab" }));
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(list->numberOfRows(), 2u);
}

// Runs one list through a chain of searches, each starting from the results of the one before, and
// ends with a pick from the results. The waits are needed because results may arrive after type()
// has returned.
TEST_F(DeviceListTableTest, SearchFindsByAddressAndPickingAResultMakesItCurrent)
{
    Screen screen(false);
    find("Lobby", "127.0.20.1", false);
    auto office = find("Office", "127.0.21.7", false);
    auto list = MPDeviceListTableViewController::create();
    auto picks = std::make_shared<Picks>();
    list->setDelegate(picks);
    screen.window->setRootViewController(list);

    // "0.21" occurs in Office's address but in neither name nor in Lobby's address, so a hit
    // proves that addresses are searched, and from the middle too.
    type(*list, "0.21");
    // The filtered list has no value until a first search has delivered, so this also guards the
    // dereferences below.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return list->filteredDeviceHolders().has_value(); }));
    EXPECT_EQ(names(*list->filteredDeviceHolders()), (std::vector<std::string> { "Office" }));

    // A printer found while the results show joins them when it matches.
    type(*list, "office");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return names(*list->filteredDeviceHolders()) == std::vector<std::string> { "Office" }; }));
    // Announced while "office" is still in the field. Its address has nothing in common with the
    // query, so it joins by name, after the earlier match.
    find("Office annex", "127.0.30.1");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return list->filteredDeviceHolders()->size() == 2; }));
    EXPECT_EQ(names(*list->filteredDeviceHolders()), (std::vector<std::string> { "Office", "Office annex" }));

    // Upper case against "Lobby" shows that case is ignored. The result count falls from two to
    // one, which lets the wait tell the new answer from the old.
    type(*list, "LOBBY");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return list->filteredDeviceHolders()->size() == 1; }));
    EXPECT_EQ(names(*list->filteredDeviceHolders()), (std::vector<std::string> { "Lobby" }));

    // Empty text yields an empty result list, not a missing one: the optional still holds a value.
    // It also brings the count to zero, so the next wait for one result cannot be met by the Lobby
    // answer.
    type(*list, "");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return list->filteredDeviceHolders()->empty(); }));

    type(*list, "127.0.21");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return list->filteredDeviceHolders()->size() == 1; }));
    // Results are drawn in the search controller's own table, where Office is row 0; in the main
    // table it is row 1. The pick must therefore be resolved against the filtered holders.
    auto results = list->searchController()->tableView();
    list->didSelectRow(*results, platform::IndexPath::forRow(0, 0));
    EXPECT_EQ(manager->currentDevice(), office);
    ASSERT_TRUE(list->currentHolder());
    EXPECT_EQ(list->currentHolder()->device(), office);
    EXPECT_EQ(picks->count, 1);
    // Looks in the main table, not the results: the check mark has to be on Office's row there as
    // well.
    auto row = std::dynamic_pointer_cast<MPDeviceListCell>(list->tableView()->cellForRow(platform::IndexPath::forRow(1, 0)));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isCheckmarkShown());
}

// The manager holds Lobby before Office, and Office is made current before the list exists. The
// list must put the current printer on top and keep the others behind it.
TEST_F(DeviceListTableTest, TheCurrentPrinterComesFirst)
{
    Screen screen(false);
    find("Lobby", "127.0.40.1", false);
    auto office = find("Office", "127.0.40.2", false);
    manager->setCurrentDevice(office);
    auto list = MPDeviceListTableViewController::create();
    screen.window->setRootViewController(list);
    EXPECT_EQ(names(list->deviceHolders()), (std::vector<std::string> { "Office", "Lobby" }));
    EXPECT_EQ(list->currentHolder()->device(), office);
}

// Draws the same three printers at both sizes and compares them with stored images. The second
// printer is current, so the pictures also cover its move to the top.
TEST_F(DeviceListTableTest, LooksRightOnPhoneAndTablet)
{
    for (bool pad : { false, true }) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        Screen screen(pad);
        find("Reception", "127.0.50.1", false);
        auto lab = find("Lab printer (2nd floor)", "127.0.50.2", false);
        find("Warehouse", "127.0.50.3", false);
        manager->setCurrentDevice(lab);
        auto list = MPDeviceListTableViewController::create();
        screen.window->setRootViewController(list);
        // Below the status bar, as the list screen places it.
        list->tableView()->setFrame({ 0, 20, screen.size.width, screen.size.height - 20 });
        // Layout is settled before the snapshot; otherwise the image could show frames from before
        // the table was moved.
        screen.window->layoutIfNeeded();
        auto image = platform::snapshotView(*screen.window, 1);
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(), std::string("devices-printer-list") + (pad ? "-tablet.png" : "-phone.png"));
        // The list is let go before the manager is emptied, and the manager is emptied before the
        // next pass, which adds the same three printers again.
        screen.window->setRootViewController(nullptr);
        list.reset();
        manager->setCurrentDevice(nullptr);
        while (!manager->deviceItems().empty())
            manager->removeDeviceAtIndex(0);
    }
}

} // namespace device_list_table_test
