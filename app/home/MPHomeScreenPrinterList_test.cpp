// What the home screen does for the printer list's requests on each form,
// and how it closes its settings list when the list opens an entry.

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "app/analytics/MPGANEnvironment.h"
#include "app/home/MPHomeScreenViewController.h"
#include "app/home/MPiPadHomeScreenViewController.h"
#include "app/home/MPiPhoneHomeScreenViewController.h"
#include "app/home/testing/HomeTestDoubles.h"
#include "app/shell/testing/StubSetupDevice.h"
#include "devices/MPDevice.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Control.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewController.h"
#include "supplies/MPNotificationBannerController.h"
#include "ui/testing/UITestStage.h"

namespace home_printer_list_test {

using platform::Size;
using platform::UserInterfaceIdiom;

// Stands in for a screen that a neighbour would supply; the title is what the tests recognise it
// by.
platform::ViewControllerRef titled(const std::string& title)
{
    auto controller = std::make_shared<platform::ViewController>();
    controller->setTitle(title);
    return controller;
}

// The title of a modal screen, or of the root of a modal navigation.
std::string shownTitle(platform::ViewController* presented)
{
    // Nothing presented gives "", the same value the cases use for "no screen follows", so both
    // can be compared directly.
    if (!presented)
        return "";
    // A screen may be shown bare or wrapped in a navigation controller; looking at the root makes
    // both read alike.
    if (auto* navigation = dynamic_cast<platform::NavigationController*>(presented))
        return navigation->viewControllers().empty() ? "" : navigation->viewControllers().front()->title();
    return presented->title();
}

// The settings list as the home screen holds it.
class FakeSettingsList final : public platform::TableViewController, public IMPSettingsTableViewController {
public:
    void setDelegate(std::weak_ptr<MPSettingsTableViewControllerDelegate> d) override { delegate = std::move(d); }
    // Empty sections: what the table shows changes only when it reloads.
    int numberOfSections(platform::TableView&) override { return sections; }
    std::weak_ptr<MPSettingsTableViewControllerDelegate> delegate;
    // The tests raise this without telling the table, so the table's own count shows whether a
    // reload took place.
    int sections { 1 };
};

class HomePrinterListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_testing::registered());
        MPNotificationBannerController::shownBannerType(0); // no banner in the way
        MPGANClient::sharedInstance()->setTransport([](const MPGANHit&) { });
        MPHomeScreenSeams::printerConnectionViewControllerMaker() = [] { return titled("printers"); };
        MPHomeScreenSeams::connectionDetailedViewControllerMaker() = [] { return titled("tablet connection"); };
        MPHomeScreenSeams::phoneConnectionsViewControllerMaker() = [] { return titled("phone connections"); };
        // Keeps the callback the home screen passes in, so a test can end the connect flow itself,
        // as the real screen would.
        MPHomeScreenSeams::connectDeviceViewControllerMaker() = [this](std::function<void()> dismiss) {
            connectDismiss = std::move(dismiss);
            return titled("connect");
        };
        MPHomeScreenSeams::settingsViewControllerMaker() = [] { return std::make_shared<FakeSettingsList>(); };
    }
    // The makers live in static slots that outlast the fixture, and the connect maker captures
    // this fixture, so each slot is emptied before the fixture is destroyed.
    void TearDown() override
    {
        MPHomeScreenSeams::printerConnectionViewControllerMaker() = nullptr;
        MPHomeScreenSeams::connectionDetailedViewControllerMaker() = nullptr;
        MPHomeScreenSeams::phoneConnectionsViewControllerMaker() = nullptr;
        MPHomeScreenSeams::connectDeviceViewControllerMaker() = nullptr;
        MPHomeScreenSeams::settingsViewControllerMaker() = nullptr;
        MPGANClient::sharedInstance()->setTransport(nullptr);
    }
    std::function<void()> connectDismiss;
    platform::testing::TemporaryContainer m_container;
};

// A main window with the home screen as the root of its navigation. Members are built in the order
// declared and destroyed in reverse, so the set-up stub is in place before the stage and outlives
// both the stage and the home screen.
struct HomeStage {
    // The comma expression runs notFirstLaunch() before the stage is constructed; its result is
    // dropped and the size is passed on.
    HomeStage(Size size, UserInterfaceIdiom idiom)
        : stage((home_testing::notFirstLaunch(), size), idiom)
    {
        // Made after the stage, because the factory picks the tablet or the phone class by the
        // idiom in force at that moment.
        home = MPHomeScreenViewController::homeScreenViewController();
        stage.root->rootNavigation()->setViewControllers({ home }, false);
        stage.window->layoutIfNeeded();
    }
    // Modal screens are looked up on the stage's root controller, not on the home screen.
    [[nodiscard]] platform::ViewController* presented() const { return stage.root->presentedViewController(); }
    // A new printer's set-up shows a set-up container.
    shell_testing::StubSetupDeviceInstalled setup;
    ui_testing::MainWindowStage stage;
    std::shared_ptr<MPHomeScreenViewController> home;
};

enum class Request { Finish, ShowConnection, ConnectDevice, NewPrinterSetup };

// Calls the delegate operation directly, as the list's binding would, so the tests need no
// printerListBinder.
void send(IMPHomePrinterListDelegate& home, Request request)
{
    switch (request) {
    case Request::Finish: home.printerConnectionControllerDidFinish(); break;
    case Request::ShowConnection: home.printerConnectionControllerWantsToShowConnection(); break;
    case Request::ConnectDevice: home.printerConnectionControllerRequestsToConnectDevice(); break;
    case Request::NewPrinterSetup: home.printerConnectionControllerWantsNewPrinterSetup(); break;
    }
}

// Taps the close button the home screen put on a modal navigation's root.
void tapClose(platform::ViewController* presented)
{
    // A failed ASSERT in here leaves just this helper; the calling test goes on and fails at its
    // own next check.
    auto* navigation = dynamic_cast<platform::NavigationController*>(presented);
    ASSERT_TRUE(navigation);
    auto item = navigation->viewControllers().front()->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(item);
    // The button is the bar item's custom view, so the tap is sent to that control and not to the
    // item.
    auto* button = dynamic_cast<platform::Control*>(item->customView().get());
    ASSERT_TRUE(button);
    button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
}

// Each case opens the list's popover, sends one request and looks twice: right after the call and
// again after running the loop. For "connection" the popover is gone at once with nothing
// presented, and "tablet connection" comes up later.
TEST_F(HomePrinterListTest, TheTabletClosesThePopoverAndShowsTheNextScreenAMomentLater)
{
    struct Case {
        const char* name;
        Request request;
        bool listClosed;
        std::string shown; // the modal screen that follows, "" for none
        bool setUp;
    };
    const Case cases[] = {
        { "finish", Request::Finish, true, "", false },
        { "connection", Request::ShowConnection, true, "tablet connection", false },
        { "connect device", Request::ConnectDevice, true, "connect", false },
        // The list closes as the home screen disappears behind the set-up.
        { "new printer", Request::NewPrinterSetup, true, "", true },
    };
    for (const auto& c : cases) {
        // A new stage for each case, so a popover or modal left by one request cannot satisfy the
        // next.
        HomeStage s({ 1024, 768 }, UserInterfaceIdiom::Pad);
        auto pad = std::dynamic_pointer_cast<MPiPadHomeScreenViewController>(s.home);
        ASSERT_TRUE(pad);
        pad->showAvailablePrintersList(nullptr);
        ASSERT_TRUE(pad->devicesListPopover()) << c.name;
        send(*pad, c.request);
        EXPECT_EQ(!pad->devicesListPopover(), c.listClosed) << c.name;
        // The set-up container is expected for the new printer request and for no other; there the
        // modal slot stays empty.
        EXPECT_EQ(s.stage.root->setupDeviceViewController() != nullptr, c.setUp) << c.name;
        if (c.shown.empty()) {
            // The list's popover goes when it was closed, else it stays up.
            if (c.listClosed)
                EXPECT_TRUE(platform::testing::spinUntil([&] { return s.presented() == nullptr; }, 10)) << c.name;
            else
                EXPECT_NE(s.presented(), nullptr) << c.name;
            continue;
        }
        // Checked before the run loop gets a turn, so a screen presented straight from the request
        // would be caught here.
        EXPECT_EQ(s.presented(), nullptr) << c.name << ": shown only after the delay";
        ASSERT_TRUE(platform::testing::spinUntil([&] { return s.presented() != nullptr; }, 10)) << c.name;
        EXPECT_EQ(shownTitle(s.presented()), c.shown) << c.name;
        // The connection screen is left by the close button the home screen added, while the
        // connect flow is ended through the callback its maker received. Either way the modal has
        // to go.
        if (c.request == Request::ShowConnection) {
            tapClose(s.presented());
        } else {
            ASSERT_TRUE(connectDismiss);
            connectDismiss();
        }
        EXPECT_TRUE(platform::testing::spinUntil([&] { return s.presented() == nullptr; }, 10)) << c.name;
    }
}

// On the phone the list is itself the modal screen, so it has to be hidden before another can take
// its place. For "connect device" the title goes from "printers" to "connect", and to "" once the
// flow is dismissed.
TEST_F(HomePrinterListTest, ThePhoneHidesTheListBeforeShowingTheNextScreen)
{
    struct Case {
        const char* name;
        Request request;
        std::string shown;
        bool setUp;
    };
    const Case cases[] = {
        { "finish", Request::Finish, "", false },
        { "connection", Request::ShowConnection, "phone connections", false },
        { "connect device", Request::ConnectDevice, "connect", false },
        { "new printer", Request::NewPrinterSetup, "", true },
    };
    for (const auto& c : cases) {
        HomeStage s({ 320, 568 }, UserInterfaceIdiom::Phone);
        s.home->showAvailablePrintersList(nullptr);
        ASSERT_EQ(shownTitle(s.presented()), "printers") << c.name;
        send(*s.home, c.request);
        // The wait ends as soon as the title is no longer "printers", be it "" or the next
        // screen's. The check after it does not wait again, so the next screen must already be up
        // by then.
        EXPECT_TRUE(platform::testing::spinUntil([&] { return shownTitle(s.presented()) != "printers"; }, 10)) << c.name;
        EXPECT_EQ(shownTitle(s.presented()), c.shown) << c.name;
        EXPECT_EQ(s.stage.root->setupDeviceViewController() != nullptr, c.setUp) << c.name;
        // With no screen to follow there is nothing to close.
        if (c.shown.empty())
            continue;
        if (c.request == Request::ShowConnection) {
            tapClose(s.presented());
        } else {
            ASSERT_TRUE(connectDismiss);
            connectDismiss();
        }
        EXPECT_TRUE(platform::testing::spinUntil([&] { return s.presented() == nullptr; }, 10)) << c.name;
    }
}

// Runs on both forms, since the phone holds the settings list in a dropdown and the tablet in a
// popover, while the delegate call that closes it is the same.
TEST_F(HomePrinterListTest, TheSettingsListClosesWhenItOpensAnEntry)
{
    struct Case {
        Size size;
        UserInterfaceIdiom idiom;
    };
    for (const auto& c : { Case { { 320, 568 }, UserInterfaceIdiom::Phone }, Case { { 1024, 768 }, UserInterfaceIdiom::Pad } }) {
        HomeStage s(c.size, c.idiom);
        s.home->tapAppSettingsDetail(s.home->appSettingsButton().get());
        auto list = std::dynamic_pointer_cast<FakeSettingsList>(s.home->appSettingsController());
        ASSERT_TRUE(list);
        auto delegate = list->delegate.lock();
        // The home screen names itself as delegate when it makes the list; without that the list's
        // report would reach nobody.
        ASSERT_EQ(delegate.get(), static_cast<MPSettingsTableViewControllerDelegate*>(s.home.get()));
        // Reads the holder afresh on each call and accepts a null one as closed, as dismissing may
        // either hide the holder or drop it.
        auto isOpen = [&] {
            if (auto pad = std::dynamic_pointer_cast<MPiPadHomeScreenViewController>(s.home))
                return pad->appSettingsPopover() && pad->appSettingsPopover()->isPopoverVisible();
            auto phone = std::dynamic_pointer_cast<MPiPhoneHomeScreenViewController>(s.home);
            return phone->appSettingsDropdown() && phone->appSettingsDropdown()->isVisible();
        };
        ASSERT_TRUE(isOpen());

        // The home screen compares addresses, so a second list of the same class does not count as
        // its own.
        FakeSettingsList other;
        delegate->settingsControllerDidFinish(other);
        EXPECT_TRUE(isOpen()) << "another list leaves it open";
        delegate->settingsControllerDidFinish(*list);
        EXPECT_FALSE(isOpen());
    }
}

// Follows the section count through two reports. The first turns the saved state from false to
// true, so the table reloads and reads 2. The second finds true again, so the table keeps 2
// although its source now says 3.
TEST_F(HomePrinterListTest, TheOpenSettingsListIsReloadedWhenThePrintersAvailabilityChanges)
{
    HomeStage s({ 320, 568 }, UserInterfaceIdiom::Phone);
    ASSERT_FALSE(s.home->device()); // nothing shown: taken as unavailable
    s.home->tapAppSettingsDetail(s.home->appSettingsButton().get());
    auto list = std::dynamic_pointer_cast<FakeSettingsList>(s.home->appSettingsController());
    ASSERT_TRUE(list);
    auto table = list->tableView();
    // The home screen reloads the list just when its table is in a window, so this has to hold for
    // the steps below to mean anything.
    ASSERT_TRUE(table->window()) << "the list is on screen";
    ASSERT_EQ(table->numberOfSections(), 1);

    auto device = MPDevice::initWithService(devices_testing::FakeRawService::make("SN-SET", "Office", { "127.0.0.1" }));
    ASSERT_TRUE(device->isAvailable());
    struct Step {
        const char* name;
        int sections;
        int shown;
    };
    // The first report changes the availability; the second repeats it.
    for (const auto& step : { Step { "became available", 2, 2 }, Step { "still available", 3, 2 } }) {
        // The new count is set before the report, so a reload caused by the report picks it up.
        list->sections = step.sections;
        // The report is delivered by hand; the device has not been made the current one.
        s.home->deviceStateDidChange(*device);
        EXPECT_EQ(table->numberOfSections(), step.shown) << step.name;
    }
}

} // namespace home_printer_list_test
