/*
 * Fills the hooks of the shell, the home screen, the settings list and the printer set-up with
 * factories for concrete screens. Four installers run one after another; what they store is mostly
 * lambdas, so a screen is built when its owner calls the hook, while the notifications controller
 * is fetched during installation. Events travel back the other way through closures or through
 * relay delegates, which the home screen or the screen itself must keep alive because the screens
 * hold their delegates weakly. Incoming e-mail printing URLs open the application settings, which
 * get the URL once they are shown.
 */
#include "app/wiring/MPApplicationScreens.h"

#include <algorithm>

#include "app/home/MPAboutContentSource.h"
#include "app/home/MPDeviceInfoHolder.h"
#include "app/home/MPHomeScreenSeams.h"
#include "app/home/MPHomeScreenViewController.h"
#include "app/home/MPSettingsListEntries.h"
#include "app/launch/MPCurrentDeviceSetupController.h"
#include "app/settings/IMPiPadSettingsMaster.h"
#include "app/settings/MPApplicationSettingsViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPSettingsAccountSection.h"
#include "cloudprint/screens/MPCloudPrintScreens.h"
#include "cloudprint/screens/MPWendraRegistrationController.h"
#include "ui/UIViewController+UIAdditions.h"
#include "app/settings/MPSettingsSeams.h"
#include "app/shell/MPMainViewController.h"
#include "app/tour/MPGuideViewController.h"
#include "app/tour/MPResourceHubTableViewController.h"
#include "app/analytics/MPGANEnvironment.h"
#include "app/help/MPHelpDocumentViewController.h"
#include "app/help/MPHelpManager.h"
#include "app/help/MPInteractiveHelpURLFetchSession.h"
#include "app/wiring/MPHomeNotificationsController.h"
#include "app/wiring/MPSetupSteps.h"
#include "devices/MPDeviceEnvironment.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPDeviceNetworkInfo.h"
#include "devices/screens/MPBriefDeviceInfoViewController.h"
#include "devices/screens/MPDeviceInfoViewController.h"
#include "devices/screens/MPPrinterConnectionViewController.h"
#include "discovery/screens/MPUnsupportedPrinterViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Color.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "setup/share/MPSharzAdadeerContentSource.h"
#include "setup/zizur/MPSetupDeviceViewController.h"
#include "ui/shell/MPUIScreenBuilding.h"
#include "supplies/MPNotificationHelpSeam.h"
#include "ui/MPNavigationController.h"
#include "ui/MPWebViewController.h"
#include "tools/MPPrinterConnectionsViewController.h"
#include "tools/names/MPNetworkSchemeDataProvider.h"
#include "tools/settings/MPGeneralSettingsDeviceInfoHolder.h"
#include "tools/settings/MPiPadSettingsMasterViewController.h"

namespace application_screens_detail {

// The home screen is asked for when the shell calls the factory, not here, so the installers that
// run after this one can still fill the seams it reads.
void installShellScreens()
{
    MPMainViewController::setHomeScreenFactory(
        []() -> std::shared_ptr<MPHomeScreen> { return MPHomeScreenViewController::homeScreenViewController(); });
    MPInstallSetupDeviceViewController();
    MPInstallSetupSteps();
    MPMainViewController::setTrackingBannerAdder(&MPHomeScreenViewController::addTrackingBannerKindTypeIfAny);
}

// The printer list holds its delegate weakly: the home screen keeps this
// relay for as long as it wants to hear the list.
class HomePrinterListRelay final : public IMPPrinterConnectionViewControllerDelegate {
public:
    // Takes the weak reference unchecked: if the home screen is already gone, the four calls below
    // simply do nothing.
    explicit HomePrinterListRelay(std::weak_ptr<IMPHomePrinterListDelegate> home) : m_home(std::move(home)) { }
    void printerConnectionControllerRequestsToConnectDevice(MPPrinterConnectionViewController&) override
    {
        // The lock gives a strong reference for the length of the call, so the home screen can't
        // be destroyed halfway through its own reaction. The calling list is not passed on, as the
        // home screen's interface has no parameter for it.
        if (auto home = m_home.lock())
            home->printerConnectionControllerRequestsToConnectDevice();
    }
    void printerConnectionControllerWantsToShowConnection(MPPrinterConnectionViewController&) override
    {
        if (auto home = m_home.lock())
            home->printerConnectionControllerWantsToShowConnection();
    }
    void printerConnectionControllerWantsNewPrinterSetup(MPPrinterConnectionViewController&) override
    {
        if (auto home = m_home.lock())
            home->printerConnectionControllerWantsNewPrinterSetup();
    }
    void printerConnectionControllerDidFinish(MPPrinterConnectionViewController&) override
    {
        if (auto home = m_home.lock())
            home->printerConnectionControllerDidFinish();
    }

private:
    // Weak because the home screen owns this relay; a strong reference back would keep the two
    // alive for good.
    std::weak_ptr<IMPHomePrinterListDelegate> m_home;
};

// The notification details' help: the interactive help address service
// finds the page (the details' help screen shows it).
void installNotificationHelp()
{
    // The returned bool tells whether a fetch was started. On false no session could be made for
    // this device and reference, and the completion is not called.
    MPNotificationHelpSeam::fetchPage() = [](const std::shared_ptr<MPDevice>& device, const std::string& reference,
                                              MPNotificationHelpSeam::PageCompletion completion) {
        auto session = MPInteractiveHelpURLFetchSession::create(device, reference);
        if (!session)
            return false;
        // The session lives until its answer.
        auto held = std::make_shared<std::shared_ptr<MPInteractiveHelpURLFetchSession>>(session);
        // The handler holds the slot and the slot holds the session, which keeps the session alive
        // after this lambda returns. The slot is a shared pointer to a shared pointer so that
        // copies of the handler empty the same one, and so that a handler with const captures can
        // still reset it.
        session->startSessionWithCompletion([held, completion = std::move(completion)](std::shared_ptr<MPFetchSession>,
                                                const std::optional<platform::URL>& url, const std::optional<platform::Error>& error) {
            // Lets go of the session before the answer is passed on. Without this the handler
            // would go on holding the session for as long as the handler itself exists.
            held->reset();
            completion(url, error);
        });
        // True says no more than that the session was started; the page or the error arrives
        // through the completion.
        return true;
    };
    // The learn-how-to-print banners' pages, from the application's help.
    MPNotificationHelpSeam::showDocument() = [](const std::string& identifier, MPNotificationHelpSeam::DocumentPresentation how,
                                                 platform::ViewController& presenter, std::function<void()> opened) {
        auto document = std::make_shared<MPHelpDocumentViewController>();
        document->setPreferredTitle(platform::localized("cNotifications"));
        // May be null. The pushed form then gets no page address, and the analytics path below has
        // no subsection part.
        auto manager = MPHelpManager::defaultHelpManager();
        // The modal form takes the identifier itself and makes no use of `presenter`; the pushed
        // form needs the address worked out first and the presenter's navigation controller.
        if (how == MPNotificationHelpSeam::DocumentPresentation::Modal) {
            document->presentModallyHelpDocumentWithIdentifier(identifier, [] { });
            // Runs as soon as the presenting call returns, not from the block handed to that call.
            if (opened)
                opened();
        } else {
            // Pushed at once: the page loads as it appears (a page loaded
            // before would load a second time then, after being drawn off
            // screen).
            document->setHelpSubsectionURL(manager ? manager->helpURLForSubsectionIdentifier(identifier) : std::nullopt);
            if (auto* navigation = presenter.navigationController())
                navigation->pushViewController(document, true);
            if (opened)
                opened();
        }
        // Looked up for both forms, and needed for nothing but the analytics name.
        auto subsection = manager ? manager->subsectionWithIdentifier(identifier) : nullptr;
        // A subsection with the screen name "/x" is reported as "/notifications/x"; without a
        // subsection or a screen name the path is plain "/notifications".
        MPGANEnvironment::environment().trackScreenView(
            "/notifications" + (subsection && subsection->GANScreenName() ? *subsection->GANScreenName() : std::string()));
    };
}

// The seams hand out references to stored functions, so an assignment here replaces what a seam
// held before. The tests count on that, since they install anew for each test.
void installHomeScreenNeighbours()
{
    MPHomeScreenSeams::deviceInfoViewControllerMaker() = [](std::function<void()> tapped) -> platform::ViewControllerRef {
        auto panel = MPDeviceInfoViewController::create();
        panel->setPrinterListAction(std::move(tapped));
        return panel;
    };
    MPHomeScreenSeams::briefDeviceInfoViewControllerMaker() = [](std::function<void()> tapped) -> platform::ViewControllerRef {
        // The button view's handler receives the view, which the caller's closure has no parameter
        // for, so it is wrapped. The check inside matters because calling an empty std::function
        // throws.
        return MPBriefDeviceInfoViewController::createWithAction([tapped = std::move(tapped)](MPBriefDeviceInfoButtonView&) {
            if (tapped)
                tapped();
        });
    };
    MPHomeScreenSeams::printerConnectionViewControllerMaker()
        = []() -> platform::ViewControllerRef { return MPPrinterConnectionViewController::create(); };
    MPHomeScreenSeams::printerListBinder() = [](const platform::ViewControllerRef& list,
                                                 std::weak_ptr<IMPHomePrinterListDelegate> home) -> std::shared_ptr<void> {
        // Anything other than a printer list is left untouched and gives null, so the caller can
        // tell that no connection was made.
        auto screen = std::dynamic_pointer_cast<MPPrinterConnectionViewController>(list);
        if (!screen)
            return nullptr;
        auto relay = std::make_shared<HomePrinterListRelay>(std::move(home));
        screen->setDelegate(relay);
        // The returned pointer is the connection itself: the list holds the relay weakly, so
        // dropping this pointer ends the forwarding. As a shared_ptr<void> it still destroys the
        // relay correctly, because the deleter was fixed when the relay was made.
        return relay;
    };
    MPHomeScreenSeams::connectionDetailedViewControllerMaker()
        = []() -> platform::ViewControllerRef { return std::make_shared<MPConnectionDetailedViewController>(); };
    MPHomeScreenSeams::phoneConnectionsViewControllerMaker()
        = []() -> platform::ViewControllerRef { return std::make_shared<MPiPhonzAdadeerConnectionsViewController>(); };
    // The printer settings: the home tile and the tablet container's menu.
    MPDeviceInfoHolderRegistry::registerMaker(MPDeviceInfoHolderKind::GeneralSettings,
        [] { return std::make_shared<MPGeneralSettingsDeviceInfoHolder>(); });
    MPiPadSettingsSeams::masterMaker() = []() -> platform::ViewControllerRef { return std::make_shared<MPiPadSettingsMasterViewController>(); };
    // The home screen's printer-network event reads the connection scheme.
    MPHomeScreenSeams::networkSchemeProvider() = [](const MPDeviceNetworkInfo& info) {
        // Built anew for each reading, so network records handed over for an earlier printer don't
        // carry over into this one.
        auto scheme = std::make_shared<MPNetworkSchemeDataProvider>();
        scheme->setNetworkInfoList(info.networkInfoList());
        MPNetworkScheme reading;
        // Without a connection record the network type keeps the default of MPNetworkScheme; the
        // wireless direct part is read either way.
        if (const auto& record = scheme->networkConnectionNetworkInfo())
            reading.connectionNetworkType = record->networkType();
        reading.wirelessDirectAvailability = scheme->wirelessDirectAvailability();
        return reading;
    };
    MPHomeScreenSeams::connectDeviceViewControllerMaker() = [](std::function<void()> dismiss) -> platform::ViewControllerRef {
        // Copied before `dismiss` is moved from. Naming both in the one call below would leave it
        // open whether the copy is taken before or after the move.
        auto failed = dismiss;
        // Both ends get the same action, so here a failed flow is hidden just like a finished one.
        return std::make_shared<MPSetupConnectDeviceViewController>(std::move(dismiss), std::move(failed));
    };
    // The connection screen's search page comes from the selection screens,
    // which install it when they load.
    installNotificationHelp();
    // One notifications controller for the life of the process: the device
    // environment's, which the home screen reaches through its seam.
    MPDeviceEnvironment::setNotificationsControllerMaker(
        []() -> std::shared_ptr<MPDeviceEnvironmentNotificationsController> { return MPHomeNotificationsController::create(); });
    // The maker has to be set before this, because asking the environment for its controller is
    // what makes use of it. A seam that is already filled is left alone, so a repeated
    // installation keeps the first controller. If the environment's controller is of another
    // class, the cast gives null and the seam stays empty.
    if (!MPHomeScreenSeams::notificationsController())
        MPHomeScreenSeams::notificationsController()
            = std::dynamic_pointer_cast<MPHomeNotificationsController>(MPDeviceEnvironment::environment()->notificationsController());
}

// Opens the application settings over whatever is shown and hands them an
// e-mail printing URL: they push the registration flow's screen for it.
void openEmailPrintingEntry(const platform::URL& url)
{
    // With no main toolbar controller there is nothing to present on, and the URL is dropped.
    auto toolbar = UIViewController_UIAdditions::mainToolbarController();
    if (!toolbar)
        return;
    auto settings = std::make_shared<MPApplicationSettingsViewController>();
    auto navigation = std::make_shared<MPNavigationController>(settings);
    // The order matters: first whatever is modal goes away, without animation, then the settings
    // come up, and the URL is handled when they are shown, since handling it pushes a further
    // screen. The captures keep the controllers alive until these later steps run, as the locals
    // here are gone by then.
    toolbar->hideModalViewControllerAnimated(false, [toolbar, settings, navigation, url] {
        toolbar->showModalController(navigation, true, [settings, url] { (void)settings->handleURL(url); });
    });
}

// The e-mail printing section, the portal's login screen and the sign-in's
// analytics; incoming e-mail printing URLs ("wexmoor://rEdaDi…", the
// verification link among them) open the registration entry.
void installCloudPrintScreens()
{
    MPInstallCloudPrintScreens(&openEmailPrintingEntry);
    // The application's own scheme: what the home screen did not take.
    MPMainViewController::registerCloudCallbackScheme(kMPApplicationURLScheme, [](const platform::URL& url) {
        // The whole address is compared from its first character and with case. Other addresses of
        // this scheme end here without any effect.
        if (url.absoluteString().starts_with(MPWendraRegistrationController::kHandledURL))
            openEmailPrintingEntry(url);
    });
}

// The settings list builds its own screens; the tour's and the about
// screen's entries and screens come from here.
void installSettingsScreens()
{
    MPContentScreenMakers::guide() = []() -> platform::ViewControllerRef { return MPGuideViewController::create(); };
    MPContentScreenMakers::resourceHub()
        = []() -> platform::ViewControllerRef { return std::make_shared<MPResourceHubTableViewController>(); };
    // An entry maker supplies the content source behind a row of the settings list, while the
    // screen makers above supply the screens, so guide and resource hub need one of each.
    MPSettingsSeams::tourEntryMaker() = []() -> std::shared_ptr<MPContentSource> { return std::make_shared<MPGuideContentSource>(); };
    MPSettingsSeams::resourceHubEntryMaker()
        = []() -> std::shared_ptr<MPContentSource> { return std::make_shared<MPResourceHubContentSource>(); };
    MPSettingsSeams::aboutEntryMaker() = []() -> std::shared_ptr<MPContentSource> { return std::make_shared<MPAboutContentSource>(); };
    MPInstallSharzAdadeerEntry();
    // The cloud storage accounts: the settings' first section.
    MPSettingsSeams::accountSectionMaker() = []() -> std::shared_ptr<MPTableViewSection> { return std::make_shared<MPSettingsAccountSection>(); };
    installCloudPrintScreens();
}

// The current printer's set-up shows the selection flow, and the selection
// screens' page for a printer the application does not support, in the
// form of the idiom.
void installPrinterSetupScreens()
{
    // No failure action is passed, unlike for the home screen's flow above: a failed flow stays on
    // screen and keeps its delegate.
    MPCurrentDeviceSetupController::setConnectScreenFactory([](std::function<void()> dismiss) -> platform::ViewControllerRef {
        return std::make_shared<MPSetupConnectDeviceViewController>(std::move(dismiss));
    });
    MPCurrentDeviceSetupController::setUnsupportedScreenFactory(
        [](const std::string& name, const std::shared_ptr<platform::BarButtonItem>& doneButton) -> platform::ViewControllerRef {
            std::shared_ptr<MPUnsupportedPrinterViewController> screen;
            // The idiom is read when the page is asked for, not at installation, so a change in
            // between counts. Whatever is not a phone gets the tablet form.
            if (platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Phone)
                screen = MPiPhoneUnsupportedPrinterViewController::create();
            else
                screen = MPiPadUnsupportedPrinterViewController::create();
            screen->setDeviceName(name);
            // What the button does is up to the caller that made it; it is just placed here.
            screen->navigationItem().setRightBarButtonItem(doneButton);
            return screen;
        });
}

} // namespace application_screens_detail

// The tests call this before each test, so a second call in the same process has to keep working:
// the stored makers are replaced, and the notifications controller is kept.
void MPInstallApplicationScreens()
{
    application_screens_detail::installShellScreens();
    application_screens_detail::installHomeScreenNeighbours();
    application_screens_detail::installSettingsScreens();
    application_screens_detail::installPrinterSetupScreens();
}

MPSetupConnectDeviceViewController::MPSetupConnectDeviceViewController(std::function<void()> dismiss, std::function<void()> failed)
    : m_relay(std::make_shared<Relay>(std::move(dismiss), std::move(failed)))
{
    setFirstLaunchSetupWorkflow(false);
    // The base holds its delegate weakly, so the relay must already have its owner in m_relay; the
    // initializer list has seen to that by now.
    setConnectDelegate(m_relay);
}

void MPSetupConnectDeviceViewController::Relay::connectDeviceControllerShouldDismiss(MPConnectDeviceViewController& screen)
{
    // Cleared before the action runs, so that a flow which ends twice reports it once.
    screen.setConnectDelegate({});
    // Runs a copy, because the action may release the screen and with it this relay; the member
    // would then be destroyed while it is being called.
    if (auto dismiss = m_dismiss)
        dismiss();
}

void MPSetupConnectDeviceViewController::Relay::connectDeviceControllerDidFail(MPConnectDeviceViewController& screen)
{
    // Tested before the delegate is cleared: without a failure action the relay stays connected,
    // and a later dismissal of the same flow still gets through.
    if (!m_failed)
        return;
    screen.setConnectDelegate({});
    // A local copy for the same reason as in the dismissal: the action may take the screen and
    // this relay with it.
    auto failed = m_failed;
    failed();
}
