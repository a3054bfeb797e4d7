/*
 * Runs the set-up as a state machine: m_currentStep names the step in progress, and
 * currentStepDidFinish decides what follows when it ends. Pages, the wireless set-up and the disk
 * request report back through delegate calls or closures, which lead to currentStepDidFinish or to
 * one of the exits. m_device, m_initialRegistrationOptions and m_diskInfo are filled on the way;
 * they choose later branches and fill the requests for the onboarding and set-up-complete steps.
 * The step has to be set before anything that may finish at once, because the finish is handled
 * according to it.
 */
#include "setup/zizur/MPMOOBEWorkflowController.h"

#include "app/analytics/MPGANEnvironment.h"
#include "cloudprint/account/MPOAuth2Center.h"
#include "core/network/GBNetworkSettings.h"
#include "core/network/MPIPAddress.h"
#include "core/system/NSLocale+Additions.h"
#include "devices/MPDevicesManager.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Environment.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"
#include "setup/zizur/MPSetupDeviceDiagnosticAndUsageViewController.h"
#include "setup/zizur/MPMOOBZAdadeerConnectedViewController.h"
#include "setup/zizur/MPNeatPages.h"
#include "setup/zizur/MPZIZURPageSupport.h"
#include "tova/MPTOVAErrors.h"
#include "ui/shell/MPUIScreenBuilding.h"

namespace moobe_workflow_detail {

// "en_US.UTF-8" gives "US"; no country gives "".
std::string countryCode(std::string_view locale)
{
    const auto underscore = locale.find('_');
    if (underscore == std::string_view::npos)
        return {};
    const std::string_view rest = locale.substr(underscore + 1);
    // Without a '.' or '@' the search gives npos and substr keeps the whole rest, so "en_GB" gives
    // "GB"; otherwise the cut falls before the suffix, so "de_DE@euro" gives "DE".
    return std::string(rest.substr(0, rest.find_first_of(".@")));
}

} // namespace moobe_workflow_detail

MPMOOBEWorkflowSteps::OnboardingStepMaker& MPMOOBEWorkflowSteps::onboardingStepMaker()
{
    // One maker for the whole process, handed out by reference so that assigning to the result
    // installs it. It starts empty, which means there is no step to run.
    static OnboardingStepMaker maker;
    return maker;
}

MPMOOBEWorkflowSteps::SetupCompleteStepMaker& MPMOOBEWorkflowSteps::setupCompleteStepMaker()
{
    static SetupCompleteStepMaker maker;
    return maker;
}

MPMOOBEWorkflowController::WirelessSetupMaker& MPMOOBEWorkflowController::wirelessSetupMaker()
{
    static WirelessSetupMaker maker;
    return maker;
}

MPMOOBEWorkflowController::DirectSetupNetworkCheck& MPMOOBEWorkflowController::directSetupNetworkCheck()
{
    static DirectSetupNetworkCheck check;
    return check;
}

MPMOOBEWorkflowController::~MPMOOBEWorkflowController()
{
    // These objects are shared and may outlive the controller, so they are told that nobody
    // listens any more. The connected, partner and diagnostics pages are not kept here; they were
    // given a weak reference.
    if (m_agreementsController)
        m_agreementsController->setDelegate({});
    if (m_welcomeViewController)
        m_welcomeViewController->setDelegate({});
    if (m_discoveryController)
        m_discoveryController->setDelegate({});
    if (m_WSOWController)
        m_WSOWController->setDelegate({});
    if (m_alert)
        m_alert->setDelegate({});
}

void MPMOOBEWorkflowController::present(const platform::ViewControllerRef& page, std::function<void()> completion)
{
    // Once the initiator is gone nothing is shown, and the completion is not called either.
    auto issuer = initiator();
    if (!issuer)
        return;
    // The completion is copied into the first call because it is needed again if the issuer
    // declines the page. The fallback presents modally on the issuer's root controller; with no
    // root controller the page is dropped.
    if (!issuer->presentContentViewController(page, true, completion))
        if (auto root = issuer->rootViewControllerForModalOperationInterface())
            root->presentViewController(page, true, std::move(completion));
}

void MPMOOBEWorkflowController::startWithInitiator(const std::shared_ptr<MPModalOperationIssuer>& initiator, bool skipWelcome)
{
    m_thread.check();
    m_initiator = initiator;
    m_currentStep = MPMOOBEStepWelcome;
    m_skipWelcome = skipWelcome;
    // Skipping the welcome acts as if the printer search had just ended, so the agreements come
    // first and neither the welcome nor the search page is made.
    if (skipWelcome) {
        m_currentStep = MPMOOBEStepDiscovery;
        currentStepDidFinish();
        return;
    }
    m_welcomeViewController = std::make_shared<MPMOOBEWelcomeViewController>();
    m_welcomeViewController->setDelegate(weak_from_this());
    present(m_welcomeViewController);
}

void MPMOOBEWorkflowController::currentStepDidFinish()
{
    m_thread.check();
    // m_currentStep is the step that has just ended. A case that shows a page moves it on first,
    // so that whatever the page reports is read against the new step.
    switch (m_currentStep) {
    case MPMOOBEStepWelcome:
        // Made once and presented again on a later pass, for example after
        // backFromDiagnosticAndUsage.
        if (!m_discoveryController) {
            m_discoveryController = std::make_shared<MPMOOBEConnectDeviceViewController>();
            m_discoveryController->setDelegate(weak_from_this());
            m_discoveryController->setZIZURWorkflow(true);
        }
        m_currentStep = MPMOOBEStepDiscovery;
        present(m_discoveryController);
        break;
    case MPMOOBEStepDiscovery:
        // The page is kept because its choices are read again by getULMAgreementsOptions when
        // onboarding starts, and because Back from the wireless set-up shows it once more.
        if (!m_agreementsController) {
            m_agreementsController = std::make_shared<MPAgreementsViewController>();
            m_agreementsController->setDelegate(weak_from_this());
        }
        m_currentStep = MPMOOBEStepAgreements;
        present(m_agreementsController);
        break;
    case MPMOOBEStepWirelessSetup:
        // A missing printer or model name is reported as an empty label, not as no label.
        wsow_screens::trackEvent("ZIZUR Printer Selection", "Selected Printer",
            m_device && m_device->modelName() ? m_device->modelName() : std::optional<std::string>(std::string()));
        // A wireless set-up that ended without a printer goes on as for a
        // printer the set-up does not support.
        if (m_device && m_device->isZIZURCompatible())
            startDiskDetection();
        else
            completeZIZURWorkflow();
        break;
    case MPMOOBEStepDiskDetection:
        // The name goes into the set-up-complete request. It is still empty when the set-up ends
        // before the disk detection has passed.
        m_appName = platform::localized("cNeat");
        startPrinterConnectedStep();
        break;
    case MPMOOBEStepPrinterConnected:
        // Usage data alone does not start an onboarding session: 16 & (1 | 2) is 0, so set-up
        // complete follows directly. Web services with usage data is 18, and 18 & 3 is 2, so
        // onboarding comes first.
        if (m_initialRegistrationOptions & (MPMOOBERegistrationOptionProductRegistration | MPMOOBERegistrationOptionWebServices)) {
            if (scanFlag() && isCurrentLocaleQuaverSupported()) {
                m_currentStep = MPMOOBEStepPartnerService;
                auto partner = std::make_shared<MPNeatActivateViewController>();
                partner->setDelegate(weak_from_this());
                partner->deviceName = m_device ? m_device->VQModelName() : std::nullopt;
                present(partner);
            } else {
                startULMSetupStep();
            }
        } else {
            m_currentStep = MPMOOBEStepSetupComplete;
            setupCompleteWithCompleteScreenType(7, m_initialRegistrationOptions, 0, scanFlag(), false);
        }
        break;
    case MPMOOBEStepAgreements:
        // Has to run before the later branches test these bits. It starts from zero, so a partner
        // bit from an earlier pass is gone.
        getRegistrationOptions();
        m_currentStep = MPMOOBEStepWirelessSetup;
        // With a printer already known there is nothing to set up wirelessly: the step is marked
        // as the wireless set-up and ended at once, so the call below lands in that case and
        // checks the printer.
        if (m_device) {
            currentStepDidFinish();
        } else {
            // An earlier wireless set-up can still be around after Back. Without its delegate a
            // late report from it cannot move the workflow.
            if (m_WSOWController)
                m_WSOWController->setDelegate({});
            const auto& maker = wirelessSetupMaker();
            m_WSOWController = maker ? maker() : MPWSOWWorkflowController::WSOWWorkflowController();
            m_WSOWController->setDelegate(weak_from_this());
            m_WSOWController->start();
        }
        break;
    case MPMOOBEStepPartnerService:
        // getULMAgreementsOptions turns this bit into 8, so it has to be set before the onboarding
        // request is built.
        m_initialRegistrationOptions |= MPMOOBERegistrationOptionPartnerService;
        startULMSetupStep();
        break;
    case MPMOOBEStepExit:
        // The exit does not go through completeZIZURWorkflow, so the authorization of the set-up
        // center is left as it is.
        finishWorkflow();
        break;
    case MPMOOBEStepOnboarding:
        m_currentStep = MPMOOBEStepSetupComplete;
        setupCompleteWithCompleteScreenType(7, m_initialRegistrationOptions, 0, scanFlag(), false);
        break;
    case MPMOOBEStepSetupComplete:
        completeZIZURWorkflow();
        break;
    case MPMOOBEStepDiagnostics:
        finishWorkflow();
        break;
    default:
        break;
    }
}

void MPMOOBEWorkflowController::finishWorkflow()
{
    if (auto owner = delegate())
        owner->ZIZURWorkflowControllerDidFinish(*this);
}

bool MPMOOBEWorkflowController::requiresTestPrint() const
{
    return m_setupCompleteController && m_setupCompleteController->requiresTestPrint();
}

void MPMOOBEWorkflowController::getRegistrationOptions()
{
    m_initialRegistrationOptions = 0;
    const unsigned agreed = m_agreementsController ? m_agreementsController->agreementsOptions() : 0;
    if (agreed & MPAgreementsOptionRegisterPrinter)
        m_initialRegistrationOptions |= MPMOOBERegistrationOptionProductRegistration;
    if (agreed & MPAgreementsOptionEnableWebServices)
        m_initialRegistrationOptions |= MPMOOBERegistrationOptionWebServices;
    if (agreed & MPAgreementsOptionAllowSendData)
        m_initialRegistrationOptions |= MPMOOBERegistrationOptionUsageData;
}

unsigned MPMOOBEWorkflowController::getULMAgreementsOptions()
{
    // Onboarding uses its own bit values, so the choices are mapped again from the page. Web
    // services and usage data give 4 | 1 | 2, which is 7; the partner service adds 8 and makes 15.
    const unsigned agreed = m_agreementsController ? m_agreementsController->agreementsOptions() : 0;
    unsigned options = 0;
    if (agreed & MPAgreementsOptionRegisterPrinter)
        options |= 16;
    if (agreed & MPAgreementsOptionAllowSendData)
        options |= 1 | 2;
    if (agreed & MPAgreementsOptionEnableWebServices)
        options |= 4;
    if (m_initialRegistrationOptions & MPMOOBERegistrationOptionPartnerService)
        options |= 8;
    return options;
}

void MPMOOBEWorkflowController::startDiskDetection()
{
    m_progress = std::make_shared<MPDecoratedProgressViewController>();
    m_progress->setAnimating(true);
    m_progress->setMessage(platform::localized("cConnectingEllipsis"));
    m_progress->show();
    // Set before the request goes out, as the reply calls currentStepDidFinish and must find the
    // disk detection as the current step.
    m_currentStep = MPMOOBEStepDiskDetection;
    m_diskInfo = MPDiskDriveInfo::infoForDevice(m_device);
    // The strong reference keeps the controller alive until the reply comes. The two copies below
    // name the objects of this attempt, whatever the members point to by then.
    auto self = shared_from_this();
    auto progress = m_progress;
    auto info = m_diskInfo;
    info->retrieveDiskDriveInfoWithCompletionBlock([self, progress, info](bool success, const std::optional<platform::Error>& error) {
        progress->dismiss();
        // The members may belong to a newer attempt by now, so they are cleared on condition that
        // they are still this one's.
        if (self->m_progress == progress)
            self->m_progress = nullptr;
        if (!success && self->m_diskInfo == info)
            self->m_diskInfo = nullptr;
        // Code 1 of the TOVA domain does not stop the set-up. It goes on as with no error, though
        // without disk info if the request did not succeed, and scanFlag is then false.
        if (!error || (error->domain() == kMPTOVAProviderDomain && error->code() == 1)) {
            self->currentStepDidFinish();
            return;
        }
        // Exit set-up is the cancel button and Try again the other one; clickedButtonAtIndex tells
        // them apart by the cancel index. The step stays at disk detection while the alert is up.
        self->m_alert = std::make_shared<platform::AlertView>(platform::localized("cOperationCouldNotBe_Message272"),
            platform::localized("cCheckYourNetworkSettingsDot"), self, platform::localized("cExitSetup"),
            std::vector<std::string> { platform::localized("cTryAgain") });
        self->m_alert->show();
        wsow_screens::trackEvent("Quaver HD claim", "Failed", std::string("HD TOVA info request failure"));
        // Code first, then domain: code 5 in a domain named D is reported as "5, D".
        std::string label = std::to_string(error->code());
        label += ", ";
        label += error->domain();
        wsow_screens::trackEvent("Quaver HD claim failed", "HD TOVA info request failure", label);
    });
}

void MPMOOBEWorkflowController::clickedButtonAtIndex(platform::AlertView& alert, int index)
{
    const bool exit = index == alert.cancelButtonIndex();
    if (exit)
        setupComplete();
    else
        startDiskDetection();
    wsow_screens::trackEvent("ZIZUR Communication Error", exit ? "Exit" : "Try again", std::nullopt);
    // A retry that fails at once has already put a new alert into m_alert, and that one has to
    // stay. The reset can free the tapped alert, so it is not used after this.
    if (&alert == m_alert.get()) {
        m_alert->setDelegate({});
        m_alert = nullptr;
    }
}

void MPMOOBEWorkflowController::startPrinterConnectedStep()
{
    m_currentStep = MPMOOBEStepPrinterConnected;
    auto& analytics = MPGANEnvironment::environment();
    // The message is used up here, so one notification is counted once.
    if (analytics.localNotificationMessage) {
        wsow_screens::trackEvent("Zizur", "Printer-connected", std::string("From-notification"));
        analytics.localNotificationMessage.reset();
    }
    auto page = std::make_shared<MPMOOBZAdadeerConnectedViewController>(m_device ? m_device->name() : std::nullopt);
    page->setDelegate(weak_from_this());
    present(page);
}

std::vector<platform::URL> MPMOOBEWorkflowController::deviceURIs(const MPDevice& device)
{
    std::vector<platform::URL> uris;
    for (const auto& address : device.IPAddresses()) {
        // Null entries are skipped, and so is text that does not parse as a URL. The list can
        // therefore be shorter than the addresses, or empty; the order is kept.
        if (!address)
            continue;
        std::string text = "http://";
        text += address->hostString();
        text += "/";
        if (auto url = platform::URL::parse(text))
            uris.push_back(*url);
    }
    return uris;
}

void MPMOOBEWorkflowController::runStep(const std::shared_ptr<MPMOOBEWorkflowStep>& step)
{
    // If onboarding is run 1 and set-up complete is run 2, a late finish from run 1 finds
    // m_stepRun at 2 and does nothing.
    const unsigned run = ++m_stepRun;
    // This controller owns the step and the step may keep the closures, so a strong reference in
    // them would keep both alive for good.
    std::weak_ptr<MPMOOBEWorkflowController> weak = weak_from_this();
    auto present = [weak](const platform::ViewControllerRef& page, std::function<void()> completion) {
        if (auto self = weak.lock())
            self->present(page, std::move(completion));
    };
    auto finished = [weak, run] {
        auto self = weak.lock();
        if (self && self->m_stepRun == run)
            self->currentStepDidFinish();
    };
    // A null step means that no maker is installed or that it returned nothing. finished then runs
    // inside this call, so callers have to set m_currentStep beforehand.
    if (step)
        step->start(std::move(present), std::move(finished));
    else
        finished();
}

void MPMOOBEWorkflowController::startULMSetupStep()
{
    m_currentStep = MPMOOBEStepOnboarding;
    MPMOOBEOnboardingRequest request;
    if (m_device)
        request.deviceURIs = deviceURIs(*m_device);
    request.agreementsOptions = getULMAgreementsOptions();
    const auto& maker = MPMOOBEWorkflowSteps::onboardingStepMaker();
    m_ULMController = maker ? maker(request) : nullptr;
    runStep(m_ULMController);
}

void MPMOOBEWorkflowController::showDiagnosticsAndUsage()
{
    auto page = std::make_shared<MPSetupDeviceDiagnosticAndUsageViewController>();
    page->setSetupDeviceContentDelegate(weak_from_this());
    std::weak_ptr<MPMOOBEWorkflowController> weak = weak_from_this();
    auto back = [weak] {
        if (auto self = weak.lock())
            self->backFromDiagnosticAndUsage();
    };
    std::shared_ptr<MPUIScreenBuilding> builder = MPUIManaging::sharedManager() ? MPUIManaging::sharedManager()->defaultUIBuilder() : nullptr;
    if (builder)
        page->setBackButton(builder->backNavigationBarButtonItemWithTarget(back));
    present(page);
}

void MPMOOBEWorkflowController::backFromDiagnosticAndUsage()
{
    // The printer is forgotten because a known one would skip the wireless set-up later. Ending
    // the welcome step then shows the printer search, also when the page was reached straight from
    // the welcome.
    m_device = nullptr;
    m_currentStep = MPMOOBEStepWelcome;
    currentStepDidFinish();
}

void MPMOOBEWorkflowController::setupComplete()
{
    m_currentStep = MPMOOBEStepSetupComplete;
    setupCompleteWithCompleteScreenType(7, m_initialRegistrationOptions, 0, scanFlag(), false);
}

void MPMOOBEWorkflowController::performExitSetup()
{
    // The step is set first: a step that finishes at once ends the set-up.
    m_currentStep = MPMOOBEStepExit;
    setupCompleteWithCompleteScreenType(0, 0, 0, scanFlag(), false);
}

void MPMOOBEWorkflowController::completeZIZURWorkflow()
{
    auto current = MPOAuthCenter::defaultCenter();
    auto setupCentre = MPOAuth2Center::ZRVDefaultCenter();
    // The set-up center's authorization is discarded unless that center is the very object used as
    // the default one. The cast gives both pointers the same type for the comparison.
    if (setupCentre && current.get() != static_cast<MPOAuthCenter*>(setupCentre.get()))
        setupCentre->discardAuthorization();
    finishWorkflow();
}

void MPMOOBEWorkflowController::setupCompleteWithCompleteScreenType(unsigned screenType, unsigned registrationOptions,
    unsigned registrationResult, bool scanToNCCapable, bool presentTindleInfo)
{
    MPMOOBESetupCompleteRequest request;
    request.device = m_device;
    request.appName = m_appName;
    request.screenType = screenType;
    request.registrationOptions = registrationOptions;
    request.registrationResult = registrationResult;
    request.scanToNCCapable = scanToNCCapable;
    request.presentTindleInfo = presentTindleInfo;
    const auto& maker = MPMOOBEWorkflowSteps::setupCompleteStepMaker();
    m_setupCompleteController = maker ? maker(request) : nullptr;
    runStep(m_setupCompleteController);
}

bool MPMOOBEWorkflowController::isCurrentLocaleQuaverSupported()
{
    return moobe_workflow_detail::countryCode(platform::environment::messagesLocale()) == "US"
        && NSLocale_Additions::deviceLanguageCode() == "en";
}

void MPMOOBEWorkflowController::ZIZURContentViewControllerDidFinish(platform::ViewController&)
{
    currentStepDidFinish();
}

void MPMOOBEWorkflowController::ZIZURContentViewControllerWantsDismiss(platform::ViewController&, bool)
{
    switch (m_currentStep) {
    case MPMOOBEStepDiscovery: {
        auto current = selection_screens::devicesManager()->currentDevice();
        const auto& check = directSetupNetworkCheck();
        const bool onSetupNetwork = check ? check() : GBNetworkSettings::isCurrentNetworkDirectSetupNetwork();
        // An available current printer, with the phone on a set-up network, goes through the full
        // set-up, so the search counts as finished and the agreements follow. Otherwise the
        // selected printer goes to the diagnostics page.
        if (current && current->isAvailable() && onSetupNetwork) {
            currentStepDidFinish();
            return;
        }
        // Null is possible here; setupDeviceContentViewControllerDidFinish then ends the set-up
        // without the set-up-complete step.
        m_device = m_discoveryController ? m_discoveryController->selectedDevice() : nullptr;
        m_currentStep = MPMOOBEStepDiagnostics;
        showDiagnosticsAndUsage();
        break;
    }
    case MPMOOBEStepAgreements:
    case MPMOOBEStepWelcome:
        performExitSetup();
        break;
    case MPMOOBEStepSetupComplete:
        completeZIZURWorkflow();
        break;
    default:
        // Leaving a later step, such as the printer-connected or partner page, still gives the
        // normal end with the options gathered so far.
        setupComplete();
        break;
    }
}

platform::BarButtonItemRef MPMOOBEWorkflowController::leftBarButtonItemForZIZURContentViewController(platform::ViewController&)
{
    return zizur_pages::logoBarButtonItem();
}

bool MPMOOBEWorkflowController::canContentViewControllerNavigateBack(platform::ViewController& page)
{
    // Compared by identity. A page that has not been made yet is a null pointer here and matches
    // nothing.
    return &page == m_discoveryController.get() || &page == m_agreementsController.get();
}

void MPMOOBEWorkflowController::ZIZURContentViewControllerWantsNavigateBack(platform::ViewController& page)
{
    if (&page == m_agreementsController.get()) {
        // Without a welcome there is no earlier page to return to, so Back cancels the whole
        // set-up.
        if (m_skipWelcome) {
            if (auto owner = delegate())
                owner->ZIZURWorkflowControllerDidCancel(*this);
            return;
        }
        if (auto issuer = initiator())
            (void)issuer->dismissContentViewController(true, {});
        // The dismissal uncovers the earlier page and nothing is presented, so the step has to be
        // set back by hand to match it.
        m_currentStep = MPMOOBEStepDiscovery;
    } else if (&page == m_discoveryController.get()) {
        if (auto issuer = initiator())
            (void)issuer->dismissContentViewController(true, {});
        m_currentStep = MPMOOBEStepWelcome;
    }
}

void MPMOOBEWorkflowController::welcomeControllerWantsSetup(platform::ViewController&)
{
    currentStepDidFinish();
}

void MPMOOBEWorkflowController::welcomeControllerWantsConnect(platform::ViewController&)
{
    m_currentStep = MPMOOBEStepDiagnostics;
    showDiagnosticsAndUsage();
}

void MPMOOBEWorkflowController::WSOWWorkflowControllerWantsPresentViewController(MPWSOWWorkflowController&,
    const std::shared_ptr<platform::ViewController>& controller, std::function<void()> completion)
{
    present(controller, std::move(completion));
}

void MPMOOBEWorkflowController::WSOWWorkflowControllerDidFinish(MPWSOWWorkflowController&, const std::shared_ptr<MPDevice>& device)
{
    // No printer (a selection flow that ended without a current printer):
    // nothing is added.
    m_device = device;
    if (device)
        selection_screens::devicesManager()->addDevice(device, true);
    // Comes last: the wireless case reads m_device to choose between the disk detection and the
    // end of the set-up.
    currentStepDidFinish();
}

void MPMOOBEWorkflowController::WSOWWorkflowControllerDidFail(MPWSOWWorkflowController&)
{
    performExitSetup();
}

void MPMOOBEWorkflowController::WSOWWorkflowControllerWantsNavigateBack(MPWSOWWorkflowController&)
{
    // Acts as if the search had just ended, which presents the kept agreements page. The next
    // Continue makes a new wireless set-up.
    m_currentStep = MPMOOBEStepDiscovery;
    currentStepDidFinish();
}

void MPMOOBEWorkflowController::setupDeviceContentViewControllerDidFinish(MPSetupDeviceContentViewController&)
{
    if (m_device) {
        m_currentStep = MPMOOBEStepSetupComplete;
        setupCompleteWithCompleteScreenType(7, m_initialRegistrationOptions, 0, scanFlag(), false);
    } else {
        finishWorkflow();
    }
}
