// The e-mail printing device panel and the connection scheme screen: the
// address line against the printer's changes, what a device change
// refreshes, the home device panel taking the installed panel, and how
// both look on a phone and a tablet (reference pictures).

#include <gtest/gtest.h>

#include "cloudprint/browsers/GBCPFavoritesServiceBrowser.h"
#include "cloudprint/printers/testing/CloudPrintersTestSupport.h"
#include "cloudprint/screens/MPCloudPrintScreens.h"
#include "cloudprint/screens/MPWendraConnectionSchemeViewController.h"
#include "cloudprint/screens/MPeDeviceInfoViewController.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPPrintInterface.h"
#include "devices/screens/MPDeviceInfoViewController.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/NetworkFacts.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ReferenceImage.h"

namespace e_device_info_panel_test {

using devices_testing::FakePrintService;
using devices_testing::FakeRawService;

// A print service whose address is a plain field, so a test can change what email() returns
// without any cloud service.
class MailService : public FakePrintService {
    PLATFORM_CLASS(MailService, FakePrintService)
public:
    std::optional<std::string> email() const override { return address; }
    std::optional<std::string> address;
};

PLATFORM_DEFINE_CLASS(MailService);

// A device known only through e-mail printing: one cloud print service.
struct MailDevice {
    MailDevice()
    {
        platform::Device::currentDevice();
        auto raw = FakeRawService::make(std::string("SN-MAIL"), std::string("Hall printer"), {});
        raw->setModel(std::string("Example Inkdesk 200 series"));
        service = MPServiceBase::initWithRawService<MailService>(raw);
        // The same type that the browsed cloud service reports in the EmailOnlyDevice test below.
        service->m_type = 2;
        device = MPDevice::initWithModelName(std::string("Example Inkdesk 200 series"), std::string("Hall printer"), std::string("SN-MAIL"));
        interface = std::dynamic_pointer_cast<MPPrintInterface>(MPInterface::interfaceWithIdentifier(MPPrintInterface::kIdentifier, std::string("SN-MAIL")));
        // The interface is in place before the service is added. The last check makes sure that it
        // then has a printer, because changeAddress uses it without looking.
        device->addInterface(interface);
        // The ASSERT_ macros return from the function, which a constructor cannot do, so these
        // checks use EXPECT_.
        EXPECT_TRUE(device->addService(service));
        EXPECT_TRUE(interface->printer());
    }
    // The printer learns a new address from its service.
    void changeAddress(std::optional<std::string> address)
    {
        // Setting the field alone tells nobody. The printer takes the address over when the
        // service reports its attributes as resolved, and only then does it notify its delegates.
        service->address = std::move(address);
        interface->printer()->serviceDidResolveAttributes(*service);
    }
    std::shared_ptr<MailService> service;
    std::shared_ptr<MPDevice> device;
    std::shared_ptr<MPPrintInterface> interface;
};

// Puts the controller on screen, which loads its view and lets it appear, and lays it out so that
// frames are final on return. The caller keeps the returned window for as long as the controller
// should stay shown.
std::shared_ptr<platform::Window> showInWindow(const std::shared_ptr<platform::ViewController>& controller, platform::Size size)
{
    auto window = platform::makeView<platform::Window>(platform::Rect { 0, 0, size.width, size.height });
    // The home screen's white, which the panel lets through.
    window->setBackgroundColor(platform::Color::whiteColor());
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    return window;
}

class EDeviceInfoPanel : public testing::Test {
protected:
    // The idiom override belongs to the shared current device, so it would carry over into later
    // tests. Clearing it here works even when a failed ASSERT_ ends a test early.
    void TearDown() override { platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt); }
    platform::testing::TemporaryContainer container;
};

// One panel goes through a chain of states, each step building on the text the last one left: no
// address, a first address, changes that must not touch it, another device, and at last no printer
// at all.
TEST_F(EDeviceInfoPanel, TheAddressFollowsThePrinterAndADeviceChangeLeavesIt)
{
    MailDevice mail;
    auto panel = MPeDeviceInfoViewController::create();
    // Showing the panel comes first because its labels are made in loadView; the accessors return
    // null pointers before that.
    auto window = showInWindow(panel, { 320, 120 });
    EXPECT_EQ(panel->descriptionLabel()->text(), platform::localized("cThisPrinterCanNowBeUsed_Message"));
    EXPECT_EQ(panel->basicInfoViewController()->viewMode(), 2u);
    EXPECT_EQ(panel->basicInfoViewController()->view()->superview(), panel->deviceInfoHolderView().get());

    // The device is handed over directly, since the panel would otherwise ask its manager for the
    // current one, and this device was never given to a manager.
    panel->updateWendraInfoWithDevice(mail.device);
    EXPECT_EQ(panel->printer(), mail.interface->printer());
    EXPECT_EQ(panel->emailOfDevice()->text(), platform::localized("cVQWendraCapable")) << "no address yet";

    mail.changeAddress("hall@print.example.com");
    EXPECT_EQ(panel->emailOfDevice()->text(), "hall@print.example.com") << "shown at once";

    // A change list without the address changes nothing; a gone address
    // leaves the last one shown.
    panel->printerAttributesDidChange(*mail.interface->printer(),
        platform::Value::dictionary({ { "name", platform::Value::dictionary({ { "new", "Lobby" } }) } }));
    EXPECT_EQ(panel->emailOfDevice()->text(), "hall@print.example.com");
    // Clearing the field triggers no event by itself, so the change is delivered by hand in the
    // next step. It carries only "old", which means updateEmail is not called and the fallback
    // text does not appear.
    mail.service->address.reset();
    panel->printerAttributesDidChange(*mail.interface->printer(),
        platform::Value::dictionary({ { "WendraConfig.email", platform::Value::dictionary({ { "old", "hall@print.example.com" } }) } }));
    EXPECT_EQ(panel->emailOfDevice()->text(), "hall@print.example.com");

    // A device change reaches the brief view, not the address line.
    MailDevice other;
    other.changeAddress("other@print.example.com");
    panel->updateWithDevice(other.device);
    EXPECT_EQ(panel->basicInfoViewController()->device(), other.device);
    EXPECT_EQ(panel->emailOfDevice()->text(), "hall@print.example.com");
    EXPECT_EQ(panel->printer(), mail.interface->printer());

    // A device without a print interface gives no printer.
    panel->updateWendraInfoWithDevice(MPDevice::initWithModelName(std::string("Example Inkdesk 200 series"), std::string("Bare"), std::string("SN-0")));
    // A null printer also means that the old printer's delegate was removed, which the address
    // change below puts to the test.
    EXPECT_FALSE(panel->printer());
    EXPECT_EQ(panel->emailOfDevice()->text(), platform::localized("cVQWendraCapable"));
    mail.changeAddress("again@print.example.com");
    EXPECT_EQ(panel->emailOfDevice()->text(), platform::localized("cVQWendraCapable")) << "no longer the old printer's listener";
}

TEST_F(EDeviceInfoPanel, TheHomeDevicePanelShowsTheInstalledPanelForADeviceKnownOnlyByEmailPrinting)
{
    // Installed before the home panel chooses its content. The opener does nothing, so no link can
    // leave the test.
    MPInstallCloudPrintScreens([](const platform::URL&) { });
    MailDevice mail;
    // The e-mail panel is meant for this state alone. Stopping here tells a wrongly built device
    // apart from a wrong choice of panel further down.
    ASSERT_TRUE(mail.device->isOnlyWendraActivated());
    auto home = MPDeviceInfoViewController::create();
    auto window = showInWindow(home, { 320, 120 });
    home->setDevice(mail.device);
    home->updateScreen();
    // The cast gives null for any other kind of panel, so the check on the next line also proves
    // which one was chosen.
    auto panel = std::dynamic_pointer_cast<MPeDeviceInfoViewController>(home->infoController());
    ASSERT_TRUE(panel) << "the e-mail printing panel, not the stand-in";
    EXPECT_EQ(panel->basicInfoViewController()->device(), mail.device) << "handed the device";
    // The factory is static and would outlast this test.
    MPDeviceInfoViewController::setEmailPrintingPanelFactory(nullptr);
}

} // namespace e_device_info_panel_test

namespace e_device_info_panel_test {

// Counts failures as well as successes, so a wait on the sum of both ends as soon as there is an
// outcome instead of running into its time limit.
struct Resolved : MPServiceDelegate {
    void serviceDidResolveAttributes(MPService&) override { ++resolved; }
    void serviceDidNotResolve(MPService&, const std::optional<platform::Error>&) override { ++failed; }
    int resolved { 0 }, failed { 0 };
};

// Runs against the test cloud service of the base fixture, with the network overridden and a fresh
// shared favorites browser. These are process-wide, so TearDown undoes them before the base class
// takes its own part down.
class EmailOnlyDevice : public cloud_printers_testing::CloudPrintersTest {
protected:
    void SetUp() override
    {
        CloudPrintersTest::SetUp();
        // Off every network: the local browsers stay idle.
        platform::NetworkFacts::setConnectivityOverrideForTesting(platform::NetworkConnectivity {});
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
        // A printer registered by an earlier test would otherwise still be found. Installing then
        // makes the browser the one that MPPrintInterface::cloudPrintFavorites() answers from.
        GBCPFavoritesServiceBrowser::resetSharedCPFavoritesServiceBrowser();
        GBCPFavoritesServiceBrowser::installAsCloudPrintFavorites();
    }
    void TearDown() override
    {
        // The manager browses on a thread of its own, so it is stopped while the browser and the
        // service it uses still exist. It is null when the test ended before making it.
        if (manager)
            manager->stop();
        manager.reset();
        MPDeviceInfoViewController::setEmailPrintingPanelFactory(nullptr);
        GBCPFavoritesServiceBrowser::resetSharedCPFavoritesServiceBrowser();
        // Null removes the override, whereas the empty NetworkConnectivity in SetUp was itself an
        // override that stood for no network.
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        CloudPrintersTest::TearDown();
    }

    platform::testing::TemporaryContainer m_container;
    std::shared_ptr<MPDevicesManager> manager;
};

// A printer registered for e-mail printing, remembered from an earlier
// launch and now off the network: the devices manager browses the
// registered printers on its browsing thread, where the saved copy
// resolves against the cloud print service; the listed device takes the
// cloud service as its only one, and the home screen's device panel shows
// the e-mail printing panel with the printer's address.
TEST_F(EmailOnlyDevice, IsBrowsedOnTheBrowsingThreadAndShownAtHome)
{
    m_service.addPrinter(cloud_printers_testing::officePrinter());
    // Registered (as a provider does once the service resolved) before
    // this launch's discovery starts.
    auto registered = GBCPPrintService::serviceWithLink("/devices/printers/1");
    // Set before resolve(), so that it already holds for that request.
    registered->setResolvingEmail(true);
    auto listener = std::make_shared<Resolved>();
    registered->addDelegate(listener);
    registered->resolve();
    // Resolving finishes later, so the run loop is spun until either outcome arrives, for at most
    // 30 seconds.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->resolved + listener->failed > 0; }, 30));
    ASSERT_EQ(listener->resolved, 1);
    registered->removeDelegate(listener.get());
    ASSERT_TRUE(GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser()->registerPrintService(registered));
    // Asks through the print interface's hook and not the browser itself, which proves that the
    // installation in SetUp took effect. The serial number has to match the remembered device's
    // below.
    ASSERT_TRUE(MPPrintInterface::cloudPrintFavorites()->isPrinterRegisteredWithSerialNumber("SN0001"));

    // The device as the last launch kept it (with its traits, so its interfaces).
    // A model the supported-devices list knows.
    auto remembered = MPDevice::initWithModelName(std::string("Example Laser 5"), std::string("Office"), std::string("SN0001"));
    remembered->updateWithDeviceTraits(MPDeviceTraits::initWithTraits({}, true, false));
    platform::Value list = platform::Value::array();
    list.append(platform::Value(std::static_pointer_cast<platform::Object>(remembered)));
    auto data = platform::KeyedArchiver::archivedDataWithRootValue(list);
    ASSERT_TRUE(data);
    // Has to be stored before the manager is made, since the manager is expected to list the
    // device even before start() is called.
    platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(*data), kMPDevicesManagerWendraDevicesKey);

    manager = MPDevicesManager::initWithServiceType(std::nullopt);
    // An ASSERT_, because front() on an empty list is undefined.
    ASSERT_EQ(manager->deviceItems().size(), 1u) << "listed before discovery finds it";
    auto device = manager->deviceItems().front()->device();
    EXPECT_FALSE(device->isAvailable());
    manager->start();
    // Waits on the device object taken from the list before the start, so discovery has to update
    // that very entry; a second entry for the same printer would not end the wait.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return device->isOnlyWendraActivated() && device->isAvailable(); }, 60));
    auto print = std::dynamic_pointer_cast<MPPrintInterface>(device->interfaceForIdentifier(MPPrintInterface::kIdentifier));
    ASSERT_TRUE(print);
    EXPECT_TRUE(print->isWendraActivated());
    EXPECT_TRUE(print->isWendraAvailable());
    EXPECT_EQ(print->email(), "office@mail.example.com");
    auto cloud = print->printer()->currentPrintService();
    ASSERT_TRUE(cloud);
    EXPECT_EQ(cloud->type(), 2);
    // Compares identity and not content: both describe the same printer, but the objects must
    // differ between the threads.
    EXPECT_NE(cloud, registered) << "the main thread holds a copy of its own";

    MPInstallCloudPrintScreens([](const platform::URL&) { });
    auto home = MPDeviceInfoViewController::create();
    auto window = showInWindow(home, { 320, 120 });
    home->setDevice(device);
    home->updateScreen();
    auto panel = std::dynamic_pointer_cast<MPeDeviceInfoViewController>(home->infoController());
    ASSERT_TRUE(panel) << "the e-mail printing panel";
    // The address line does not follow updateWithDevice, so the device is handed to it directly
    // here.
    panel->updateWendraInfoWithDevice(device);
    window->layoutIfNeeded();
    EXPECT_EQ(panel->emailOfDevice()->text(), "office@mail.example.com");
    EXPECT_EQ(panel->descriptionLabel()->text(), platform::localized("cThisPrinterCanNowBeUsed_Message"));
    // The first status request came from registered->resolve() above, so a count of 2 needs at
    // least one more from the manager's browsing.
    EXPECT_GE(requestsFor("devices/printers/1/status/"), 2u) << "resolved again by the browsing thread";
}

} // namespace e_device_info_panel_test

namespace e_device_info_panel_test {

TEST_F(EDeviceInfoPanel, TheSchemeScreenIsLandscapeWithItsTexts)
{
    auto screen = std::make_shared<MPWendraConnectionSchemeViewController>();
    // The window is wider than high, in line with the landscape mask checked below.
    auto window = showInWindow(screen, { 568, 320 });
    EXPECT_EQ(screen->titleLabel()->text(), platform::localized("cPrinterConnection"));
    EXPECT_EQ(screen->descriptionLabel()->text(), platform::localized("cThisPrinterCanNowBeUsed_Message"));
    EXPECT_EQ(screen->supportedInterfaceOrientations(), unsigned(platform::OrientationMaskLandscape));
    EXPECT_TRUE(screen->shouldAutorotate());
}

// Compares both screens with stored pictures, once for each idiom. The suffix becomes part of the
// file name, for example "eDeviceInfoPanel-phone.png".
TEST_F(EDeviceInfoPanel, Looks)
{
    struct Case {
        platform::UserInterfaceIdiom idiom;
        platform::Size panelSize;
        platform::Size schemeSize;
        const char* suffix;
    };
    const Case cases[] = {
        { platform::UserInterfaceIdiom::Phone, { 300, 110 }, { 568, 320 }, "phone" },
        { platform::UserInterfaceIdiom::Pad, { 480, 110 }, { 1024, 768 }, "pad" },
    };
    for (const auto& c : cases) {
        // Adds the case's name to any failure inside the loop, which would otherwise not tell
        // phone from tablet.
        SCOPED_TRACE(c.suffix);
        // Set before any view of this round is made, so that choices made by idiom during
        // construction suit the case.
        platform::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        MailDevice mail;
        // The address is known before the panel exists, so here it is read from the printer on
        // handover, not from a change event as in the first test.
        mail.changeAddress("hall@print.example.com");
        auto panel = MPeDeviceInfoViewController::create();
        // Shown (with no current device), then handed the printer.
        auto window = showInWindow(panel, c.panelSize);
        panel->updateWithDevice(mail.device);
        panel->updateWendraInfoWithDevice(mail.device);
        // The new texts change the labels' sizes, so the layout has to run again before the
        // picture is taken.
        window->layoutIfNeeded();
        auto picture = platform::snapshotView(*window);
        // The picture is dereferenced on the next line, so a failed snapshot must end the test
        // here.
        ASSERT_TRUE(picture) << picture.error();
        platform::testing::expectMatchesReference(**picture, std::string("eDeviceInfoPanel-") + c.suffix + ".png");

        auto scheme = std::make_shared<MPWendraConnectionSchemeViewController>();
        auto schemeWindow = showInWindow(scheme, c.schemeSize);
        auto schemePicture = platform::snapshotView(*schemeWindow);
        ASSERT_TRUE(schemePicture) << schemePicture.error();
        platform::testing::expectMatchesReference(**schemePicture, std::string("WendraConnectionScheme-") + c.suffix + ".png");
        // Both windows are hidden so that the next round does not start with this one's still
        // showing.
        window->setHidden(true);
        schemeWindow->setHidden(true);
    }
}

} // namespace e_device_info_panel_test
