// A test tool, not a feature: runs the wireless set-up's network choice and
// connecting stages in a window the way the set-up workflow runs them,
// against a simulated set-up printer on loopback, so that the screens can
// be seen and clicked. The phone is put on the printer's set-up network
// through the network facts' test call; the printer sees "HomeNet"
// (WPA2, pass phrase "correct horse"), "Cafe Open" (open) and "Old Router"
// (WEP), and the phone was on "HomeNet" before the set-up.
//
// With --access-denied the printer refuses the profile (401), which shows
// the disabled-feature message.
//
// --stage=connect-to-printer shows the first stage waiting for the phone
// (on "HomeNet") to join the printer's set-up network, --stage=reconnect
// the last one waiting for the phone (on "VQ-Setup-Steward") to come back
// to "HomeNet"; --returns=N has the user come back from Settings N times
// on the wrong network first (each return shows more help). Neither ever
// searches: the phone never reaches the network they wait for.
// --page=welcome|manual-connect shows that set-up page on its own.
//
// Every step is printed on stdout ("wireless-setup-host: ...").
//   steward-wireless-setup-host [--access-denied | --stage=S [--returns=N] | --page=P]
//       [--headless] [--idiom=pad|phone] [--zoom=N] ...
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/shell/MPUIManager.h"
#include "app/shell/MPUIScreenBuilder.h"
#include "devices/MPDevice.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/net/NetworkFacts.h"
#include "platform/net/SocketAddress.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "platform/ui/host/WindowHost.h"
#include "setup/wireless/MPWSOWChangeNetworkStageControllers.h"
#include "setup/wireless/MPWSOWConnectPrinterToNetworkStageController.h"
#include "setup/wireless/MPWSOWConnectingStageController.h"
#include "setup/wireless/MPWSOWWorkflowController.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tests/support/printer-simulator/WirelessSetupPrinter.h"
#include "setup/zizur/MPMOOBEConnectViewController.h"
#include "setup/zizur/MPMOOBEWelcomeViewController.h"
#include "tova/MPTOVARequestProcessor.h"
#include "ui/MPNavigationController.h"

namespace wireless_setup_host {

void say(const std::string& text)
{
    std::printf("wireless-setup-host: %s\n", text.c_str());
    std::fflush(stdout);
}

// Runs the two stages one after the other, each screen replacing the last
// in the navigation controller, as the workflow presents them.
class Host : public IMPWSOWStageDelegate, public std::enable_shared_from_this<Host> {
public:
    Host(std::shared_ptr<MPNavigationController> navigation, std::shared_ptr<MPWSOWContext> context,
        testsupport::WirelessSetupPrinter& printer, bool accessDenied)
        : m_navigation(std::move(navigation)), m_context(std::move(context)), m_printer(printer), m_accessDenied(accessDenied)
    {
    }

    void start()
    {
        m_choice = std::make_shared<MPWSOWConnectPrinterToNetworkStageController>();
        m_choice->setDelegate(weak_from_this());
        (void)m_choice->startWithContext(m_context);
    }

    void WSOWStageControllerWantsPresentContentViewController(MPWSOWStageController& stage,
        const std::shared_ptr<platform::ViewController>& controller, std::function<void()> completion) override
    {
        say("stage " + stage.GANStageName() + " shows " + std::string(controller->objectClass().name()));
        m_navigation->setViewControllers({ controller }, false);
        if (completion)
            completion();
    }

    void WSOWStageControllerDidFinish(MPWSOWStageController& stage) override
    {
        say("stage " + stage.GANStageName() + " finished with " + std::to_string(unsigned(stage.finishResult())));
        if (&stage == m_choice.get() && stage.finishResult() == MPWSOWFinishResultSucceeded) {
            if (m_accessDenied)
                m_printer.setAccessDenied(true);
            if (!m_connecting) {
                m_connecting = std::make_shared<MPWSOWConnectingStageController>();
                m_connecting->setDelegate(weak_from_this());
            }
            (void)m_connecting->startWithContext(m_context);
        } else if (&stage == m_connecting.get() && stage.finishResult() == MPWSOWFinishResultRetry) {
            m_printer.setAccessDenied(false);
            (void)m_choice->startWithContext(m_context);
        } else {
            say(std::string("workflow ended: ") + (stage.finishResult() == MPWSOWFinishResultSucceeded ? "connected" : "failed"));
        }
    }

    platform::BarButtonItemRef leftButtonItemForContentOfWSOWStageController(MPWSOWStageController&) override
    {
        std::shared_ptr<platform::View> logo = std::make_shared<platform::ImageView>(platform::Image::named("VQ_logo.png"));
        return std::make_shared<platform::BarButtonItem>(logo);
    }

private:
    std::shared_ptr<MPNavigationController> m_navigation;
    std::shared_ptr<MPWSOWContext> m_context;
    testsupport::WirelessSetupPrinter& m_printer;
    bool m_accessDenied;
    std::shared_ptr<MPWSOWConnectPrinterToNetworkStageController> m_choice;
    std::shared_ptr<MPWSOWConnectingStageController> m_connecting;
};

// Shows one change-network stage, as the workflow presents it, and has the
// user come back from Settings on the wrong network `returns` times.
class ChangeNetworkHost : public IMPWSOWStageDelegate, public std::enable_shared_from_this<ChangeNetworkHost> {
public:
    ChangeNetworkHost(std::shared_ptr<MPNavigationController> navigation, std::shared_ptr<MPWSOWContext> context)
        : m_navigation(std::move(navigation)), m_context(std::move(context))
    {
    }

    void start(std::shared_ptr<MPWSOWChangeNetworkStageController> stage, int returns)
    {
        m_stage = std::move(stage);
        m_stage->setDelegate(weak_from_this());
        (void)m_stage->startWithContext(m_context);
        for (int i = 0; i < returns; ++i) {
            m_stage->backgroundTaskDidEnterBackground();
            m_stage->backgroundTaskWillEnterForeground();
        }
        say("stage " + m_stage->GANStageName() + " waits after " + std::to_string(returns) + " returns");
    }

    void WSOWStageControllerWantsPresentContentViewController(MPWSOWStageController& stage,
        const std::shared_ptr<platform::ViewController>& controller, std::function<void()> completion) override
    {
        say("stage " + stage.GANStageName() + " shows " + std::string(controller->objectClass().name()));
        m_navigation->setViewControllers({ controller }, false);
        if (completion)
            completion();
    }
    // The workflow would go on: an empty screen stands for what follows.
    void WSOWStageControllerDidFinish(MPWSOWStageController& stage) override
    {
        say("stage " + stage.GANStageName() + " finished with " + std::to_string(unsigned(stage.finishResult())));
        m_navigation->setViewControllers({ std::make_shared<platform::ViewController>() }, false);
    }
    platform::BarButtonItemRef leftButtonItemForContentOfWSOWStageController(MPWSOWStageController&) override
    {
        std::shared_ptr<platform::View> logo = std::make_shared<platform::ImageView>(platform::Image::named("VQ_logo.png"));
        return std::make_shared<platform::BarButtonItem>(logo);
    }
    bool canWSOWStageControllerNavigateBack(MPWSOWStageController& stage) override
    {
        return stage.stageClassName() == MPWSOWDefaultWorkflowController::kConnectToPrinterStage;
    }
    void WSOWStageControllerWantsNavigateBack(MPWSOWStageController& stage) override { say("stage " + stage.GANStageName() + " wants back"); }

private:
    std::shared_ptr<MPNavigationController> m_navigation;
    std::shared_ptr<MPWSOWContext> m_context;
    std::shared_ptr<MPWSOWChangeNetworkStageController> m_stage;
};

// The owner of a set-up page shown on its own; what the set-up would show
// next stands as an empty screen.
class PageOwner : public IMPMOOBEWelcomeViewControllerDelegate {
public:
    explicit PageOwner(std::shared_ptr<MPNavigationController> navigation) : m_navigation(std::move(navigation)) { }
    void ZIZURContentViewControllerDidFinish(platform::ViewController&) override
    {
        say("page finished");
        goOn();
    }
    void ZIZURContentViewControllerWantsDismiss(platform::ViewController&, bool) override { say("page wants dismiss"); }
    platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController&) override
    {
        std::shared_ptr<platform::View> logo = std::make_shared<platform::ImageView>(platform::Image::named("VQ_logo.png"));
        return std::make_shared<platform::BarButtonItem>(logo);
    }
    platform::BarButtonItemRef rightBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }
    void welcomeControllerWantsSetup(platform::ViewController&) override
    {
        say("welcome wants set-up");
        goOn();
    }

private:
    void goOn() { m_navigation->setViewControllers({ std::make_shared<platform::ViewController>() }, false); }

    std::shared_ptr<MPNavigationController> m_navigation;
};

} // namespace wireless_setup_host

int main(int argc, char** argv)
{
    using namespace wireless_setup_host;
    platform::HostOptions options;
    if (!platform::parseHostOptions(argc, argv, options))
        return 2;
    options.exitAfterScreenshot = options.headless;
    if (const char* path = std::getenv("STEWARD_VIEW_TREE"); path && *path)
        options.viewTreePath = path;
    bool accessDenied = false;
    std::string stageName;
    std::string pageName;
    int returns = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--access-denied") {
            accessDenied = true;
        } else if (arg.rfind("--stage=", 0) == 0 && (arg == "--stage=connect-to-printer" || arg == "--stage=reconnect")) {
            stageName = arg.substr(8);
        } else if (arg == "--page=welcome" || arg == "--page=manual-connect") {
            pageName = arg.substr(7);
        } else if (arg.rfind("--returns=", 0) == 0 && arg.size() == 11 && arg[10] >= '0' && arg[10] <= '9') {
            returns = arg[10] - '0';
        } else {
            std::fprintf(stderr, "usage: steward-wireless-setup-host [--access-denied | --stage=connect-to-printer|reconnect [--returns=N] | "
                                 "--page=welcome|manual-connect] [--headless] [--idiom=pad|phone] [--zoom=N]\n");
            return 2;
        }
    }

    testsupport::PrinterSimulator simulator({ {}, "127.0.0.1", 0, false });
    if (!simulator.start()) {
        std::fprintf(stderr, "steward-wireless-setup-host: the printer simulator did not start\n");
        return 1;
    }
    MPTOVARequestProcessor::setHTTPPortForTesting(simulator.port());
    testsupport::WirelessSetupPrinter printer(simulator, {
        .networks = { { "HomeNet", "WPA2", "correct horse", 4 }, { "Cafe Open", "none", "", 2 }, { "Old Router", "WEP", "12345", 1 } },
        .adapterReadsToAssociate = 1,
        .homeAddress = "192.0.2.50",
    });

    // The phone on the printer's set-up network.
    platform::NetworkConnectivity facts;
    facts.interfaces = { { "wlan0", *platform::ipv4AddressRecord("192.168.223.20", 0), *platform::ipv4AddressRecord("255.255.255.0", 0), true, false } };
    facts.hasDefaultRoute = true;

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<Host> host;
    std::shared_ptr<ChangeNetworkHost> changeHost;
    std::shared_ptr<PageOwner> pageOwner;
    const int status = platform::runApplication(argc, argv, options, [&] {
        if (!MPUIManager::sharedManager()->defaultUIBuilder())
            MPUIManager::sharedManager()->setDefaultUIBuilder(std::make_shared<MPUIScreenBuilder>());
        platform::NetworkFacts::setWiFiNetworkForTesting(stageName == "connect-to-printer" ? "HomeNet" : "VQ-Setup-Steward", facts);
        auto context = std::make_shared<MPWSOWContext>();
        context->setSourceWiFiNetworkSSID("HomeNet");
        auto device = MPDevice::initWithModelName("Steward Demo Printer 100 series", "Steward Demo", "Virtual_EXAMPLE0000001");
        device->setIPAddresses({ MPIPAddress::addressWithString("127.0.0.1", 0) });
        context->setSetupDevice(device);

        auto navigation = std::make_shared<MPNavigationController>(std::make_shared<platform::ViewController>());
        window = platform::makeView<platform::Window>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        if (!pageName.empty()) {
            pageOwner = std::make_shared<PageOwner>(navigation);
            std::shared_ptr<platform::ViewController> page;
            if (pageName == "welcome") {
                auto welcome = std::make_shared<MPMOOBEWelcomeViewController>();
                welcome->setDelegate(pageOwner);
                page = welcome;
            } else {
                auto manual = std::make_shared<MPMOOBEConnectViewController>();
                manual->setDelegate(pageOwner);
                page = manual;
            }
            navigation->setViewControllers({ page }, false);
            say("page " + pageName + " shows");
        } else if (!stageName.empty()) {
            auto home = std::make_shared<MPNetworkInfo>();
            home->setHumanReadableSSID("HomeNet");
            context->setDestinationWiFiNetwork(home);
            changeHost = std::make_shared<ChangeNetworkHost>(navigation, context);
            if (stageName == "reconnect")
                changeHost->start(std::make_shared<MPWSOWReconnectToNetworkStageController>(), returns);
            else
                changeHost->start(std::make_shared<MPWSOWConnectToPrinterStageController>(), returns);
        } else {
            host = std::make_shared<Host>(navigation, context, printer, accessDenied);
            host->start();
        }
    });
    changeHost.reset();
    pageOwner.reset();
    host.reset();
    window.reset();
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
    return status;
}
