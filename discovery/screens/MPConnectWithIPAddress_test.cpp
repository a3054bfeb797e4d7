// Connecting a printer by typing its address: the input filter, the
// not-found alert, and the whole way from the no-printers page to the
// printer simulator's loopback address becoming the current device.

#include <gtest/gtest.h>

#include "devices/MPDevicesAnalytics.h"
#include "discovery/screens/MPConnectDeviceViewController.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "discovery/screens/MPSelectionTestSupport.h"
#include "discovery/service/MPManualServiceBrowser.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Pasteboard.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestScheduler.h"

namespace connect_by_address_test {

using platform::testing::spinUntil;
using selection_testing::IdiomScope;
using selection_testing::SelectionEnvironment;
using testsupport::PrinterSimulator;

class FlowEnd : public MPConnectDeviceViewControllerDelegate {
public:
    void connectDeviceControllerShouldDismiss(MPConnectDeviceViewController&) override { ++dismissals; }
    int dismissals { 0 };
};

class ConnectByAddress : public ::testing::Test {
protected:
    // One simulator serves all the tests of this suite. Its port is read only after start() has
    // succeeded, since that port is then handed to the request processor and, before each test, to
    // the other two overrides.
    static void SetUpTestSuite()
    {
        printer = new PrinterSimulator({ {}, "127.0.0.2", 0, false });
        ASSERT_TRUE(printer->start());
        MPTOVARequestProcessor::setHTTPPortForTesting(printer->port());
    }
    static void TearDownTestSuite()
    {
        delete printer;
        printer = nullptr;
    }
    // The browser and the address page each have a print port override of their own, and both must
    // name the simulator's port. Waiting for idle comes before reset(), so that work left from the
    // previous test does not run into the freshly reset simulator.
    void SetUp() override
    {
        // The simulator's own port stands in for the print port.
        MPManualServiceBrowser::setServiceTypeToTCPPortMapForTesting(
            std::map<std::string, unsigned> { { kMPDefaultDiscoveryServiceType, printer->port() } });
        MPConnectWithIPAddressViewController::setPrintPortForTesting(printer->port());
        printer->waitUntilIdle(10);
        printer->reset();
    }
    // The screens go before the environment they run in. The ports are put back last, once the
    // request thread has ended, so that no late request of this test meets changed settings.
    void TearDown() override
    {
        window.reset();
        outer.reset();
        flow.reset();
        environment.reset();
        MPDevicesAnalytics::setSink(nullptr);
        // Fetched before the reset, because afterwards the default scheduler is no longer the one
        // this test used and its thread could not be waited for.
        auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
        MPTOVARequestScheduler::resetDefaultRequestScheduler();
        if (thread)
            thread->waitUntilFinished();
        MPManualServiceBrowser::setServiceTypeToTCPPortMapForTesting(std::nullopt);
        MPConnectWithIPAddressViewController::setPrintPortForTesting(0);
    }
    // The flow in not-listed mode, on the address page.
    std::shared_ptr<MPConnectWithIPAddressViewController> openAddressPage(bool pad)
    {
        // The idiom is set before any controller is made, so that the flow is built for the right
        // kind of device from the start.
        idiom = std::make_unique<IdiomScope>(pad);
        flow = std::make_shared<MPConnectDeviceViewController>();
        flow->setFirstLaunchSetupWorkflow(false);
        flow->setConnectDelegate(end);
        outer = std::make_shared<MPNavigationController>(flow);
        window = selection_testing::makeWindow(pad);
        window->setRootViewController(outer);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        selection_testing::tapView(*window, *flow->noPrintersController()->addDeviceByIPLink);
        // Gives null when the link led to some other page, so each test asserts the result before
        // using it.
        return std::dynamic_pointer_cast<MPConnectWithIPAddressViewController>(
            flow->contentNavigationController()->viewControllers().back());
    }
    // Sends each byte as a key press of its own, so the input filter judges every character
    // separately, unlike a paste. Only single-byte characters can be typed this way.
    void type(MPConnectWithIPAddressViewController& page, const std::string& text)
    {
        selection_testing::tapView(*window, *page.IPAddressTextField);
        for (char c : text)
            window->pressKey(platform::KeyPress { platform::Key::Character, std::string(1, c) });
    }

    static PrinterSimulator* printer;
    std::unique_ptr<SelectionEnvironment> environment = std::make_unique<SelectionEnvironment>("connect-by-address");
    std::unique_ptr<IdiomScope> idiom;
    std::shared_ptr<FlowEnd> end = std::make_shared<FlowEnd>();
    std::shared_ptr<MPConnectDeviceViewController> flow;
    std::shared_ptr<MPNavigationController> outer;
    std::shared_ptr<platform::Window> window;
};

PrinterSimulator* ConnectByAddress::printer = nullptr;

TEST_F(ConnectByAddress, TheFieldTakesAddressCharactersOnly)
{
    auto page = openAddressPage(false);
    ASSERT_TRUE(page) << "the link opens the address page";
    EXPECT_FALSE(page->connectButton()->isEnabled()) << "nothing typed yet";
    type(*page, "192.168.0.10");
    EXPECT_EQ(page->IPAddressTextField->text(), "192.168.0.10");
    EXPECT_TRUE(page->connectButton()->isEnabled());
    // Three refused keys: the letter g, the space and the slash all lie outside the allowed set,
    // so the text must stay as it was.
    type(*page, "g /");
    EXPECT_EQ(page->IPAddressTextField->text(), "192.168.0.10");

    struct Paste {
        const char* field;
        const char* pasted;
        bool accepted;
    };
    const Paste pastes[] = {
        { "", "fe80::1", true },
        { "", "printer.example.com", false },
        { "", "10.0.0.1 ", false },
        { "", "ABCDEF:abcdef", true },
    };
    for (const auto& p : pastes) {
        SCOPED_TRACE(p.pasted);
        page->IPAddressTextField->setText(p.field);
        // Starting at the text's end with length 0 describes an insertion that replaces nothing.
        // The filter only answers yes or no here; calling it directly does not change the field.
        const std::size_t end = std::string(p.field).size();
        EXPECT_EQ(page->shouldChangeCharacters(*page->IPAddressTextField, end, 0, p.pasted), p.accepted);
    }
    // 39 characters can be typed; the 40th is refused.
    page->IPAddressTextField->setText(std::string(38, '1'));
    // 38 characters plus 1 make 39, just within kMaximumAddressLength; the next case asks for 39
    // plus 1. A fully written IPv6 address needs exactly 39: 8 groups of 4 digits and 7 colons.
    EXPECT_TRUE(page->shouldChangeCharacters(*page->IPAddressTextField, 38, 0, "1"));
    page->IPAddressTextField->setText(std::string(39, '1'));
    EXPECT_FALSE(page->shouldChangeCharacters(*page->IPAddressTextField, 39, 0, "2"));
    page->IPAddressTextField->setText("fe80::1");
    // The range 0 to 7 covers all of "fe80::1", so this empties the field.
    EXPECT_TRUE(page->shouldChangeCharacters(*page->IPAddressTextField, 0, 7, "")) << "a deletion always passes";
}

TEST_F(ConnectByAddress, TextThatIsNoAddressEndsInTheAlertWithoutASearch)
{
    auto page = openAddressPage(false);
    ASSERT_TRUE(page);
    // Every character passes the filter, yet the whole is no IPv6 address: it has two groups and
    // no "::" to stand for the others. The filter therefore cannot replace the check made when the
    // button is pressed.
    type(*page, "fe80:1");
    selection_testing::tapView(*window, *page->connectButton());
    // Checked right after the tap without running the loop, so the refusal and its alert have to
    // come within the button's action.
    EXPECT_FALSE(page->isSearching());
    ASSERT_TRUE(page->notFoundAlert());
    EXPECT_EQ(page->notFoundAlert()->title(), selection_screens::localized("cUnableToConnect"));
    EXPECT_EQ(page->notFoundAlert()->message(), selection_screens::localized("cTheMobileDeviceCannot_Message"));
    EXPECT_EQ(page->IPAddressTextField->text(), "fe80:1") << "the typed text stays";
    EXPECT_FALSE(environment->manager()->isStarted());
}

TEST_F(ConnectByAddress, TheSimulatedPrinterBecomesTheCurrentDevice)
{
    for (bool pad : { false, true }) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        if (pad) {
            // The phone round is taken down in the same order as in TearDown. The environment is
            // reset before the new one is made, as a plain assignment would build the second while
            // the first still lives.
            window.reset();
            outer.reset();
            flow.reset();
            environment.reset();
            environment = std::make_unique<SelectionEnvironment>("connect-by-address-pad");
            end->dismissals = 0;
        }
        auto page = openAddressPage(pad);
        ASSERT_TRUE(page);
        type(*page, "127.0.0.2");
        selection_testing::tapView(*window, *page->connectButton());
        EXPECT_TRUE(page->isSearching());
        EXPECT_TRUE(page->IPAddressTextField->isHidden()) << "the connecting indicator takes the field's place";
        // Taken before the wait so that the loop can compare identities: the flow must show this
        // very controller, within 60 seconds.
        auto found = flow->onzAdadeerFoundController();
        ASSERT_TRUE(spinUntil([&] { return flow->contentNavigationController()->topViewController() == found.get(); }, 60));
        EXPECT_EQ(found->deviceSource(), kMPDeviceSourceConnectByIP);
        EXPECT_EQ(found->preferedTitle(), selection_screens::localized("cPrinterFound"));
        ASSERT_TRUE(found->currentDevice());
        EXPECT_EQ(found->currentDevice()->serialNumber(), "Virtual_EXAMPLE0000001");
        EXPECT_EQ(found->printerModelLabel->text(), "Steward Demo Printer 100 series");
        window->layoutIfNeeded();
        selection_testing::tapView(*window, *found->yesButton);
        ASSERT_TRUE(environment->manager()->currentDevice());
        EXPECT_EQ(environment->manager()->currentDevice()->serialNumber(), "Virtual_EXAMPLE0000001");
        // Holds for each round only because the count is set back to 0 before the tablet one; the
        // same FlowEnd serves both.
        EXPECT_EQ(end->dismissals, 1);
    }
}

} // namespace connect_by_address_test
