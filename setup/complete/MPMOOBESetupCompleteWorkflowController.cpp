/*
 * Steps the user through the end of setup: a share page, the set-up-complete page and, in some
 * cases, a partner app offer. The pages call back through the content delegate methods, which lead
 * to currentStepDidFinish(), where m_currentStep and the screen type choose the next step. The
 * controller shows nothing itself; it hands pages to its delegate and tells it when the workflow
 * is over. Share and partner pages come from makers that may be unset, and then their step is
 * passed over. It must be owned by a shared_ptr, because the pages hold it weakly and the
 * callbacks take a strong reference.
 */
#include "setup/complete/MPMOOBESetupCompleteWorkflowController.h"

#include "devices/MPDevice.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "setup/complete/MPMOOBESetupCompleteViewController.h"
#include "setup/complete/MPQrb2Unlocker.h"
#include "setup/complete/MPSetupCompleteSeams.h"
#include "setup/onboarding/MPWendraUsageDataCollection.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"

namespace {

// The text of `key` used as a format with one argument (its "%@").
std::string formatted(const char* key, const std::string& argument)
{
    // Replaces the first "%@" only, and does not search the inserted argument again. A text
    // without the placeholder comes back unchanged.
    std::string text = wsow_screens::localized(key);
    if (auto at = text.find("%@"); at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

} // namespace

// The ULM class adds the onboarding message to the base class's texts, so callers get it through
// the virtual setupCompleteScreenInfo().
std::shared_ptr<MPMOOBESetupCompleteWorkflowBaseController> MPMOOBESetupCompleteWorkflowBaseController::setupCompleteWorkflowController()
{
    return std::make_shared<MPMOOBESetupCompleteWorkflowULMController>();
}

// Whoever presented the pages may still hold them, so they are cut off from this controller here.
// Pages that were never made are skipped, as the cast of a null pointer gives null.
MPMOOBESetupCompleteWorkflowBaseController::~MPMOOBESetupCompleteWorkflowBaseController()
{
    if (m_setupCompleteController)
        m_setupCompleteController->setDelegate({});
    for (const auto& page : { m_neatController, m_sharzAdadeerController })
        if (auto content = std::dynamic_pointer_cast<IMPMOOBEContentViewController>(page))
            content->setDelegate({});
}

std::optional<std::string> MPMOOBESetupCompleteWorkflowBaseController::modelName() const
{
    return m_device ? m_device->VQModelName() : std::nullopt;
}

void MPMOOBESetupCompleteWorkflowBaseController::startWithSetupCompleteScreenType(unsigned screenType, unsigned registrationOptions,
    unsigned registrationResult, bool scanToNCCapable, bool presentTindleInfo)
{
    m_screenType = screenType;
    m_registrationOption = registrationOptions;
    m_registrationResult = registrationResult;
    m_scanToNCCapable = scanToNCCapable;
    m_TLFunctionalityEnabled = presentTindleInfo;
    // Leaving setup early goes straight to the complete page; the other screen types begin with
    // the share page.
    m_currentStep = screenType == MPSetupCompleteScreenTypeExitSetup ? MPSetupCompleteStepCompletePage : MPSetupCompleteStepSharzAdadeer;
    startSetupCompleteWorkflow();
}

// Without a delegate the page is dropped silently, and the workflow stays at its current step.
void MPMOOBESetupCompleteWorkflowBaseController::present(const std::shared_ptr<platform::ViewController>& page)
{
    if (auto d = delegate())
        d->setupCompleteWorkflowControllerWantsPresentViewController(*this, page);
}

void MPMOOBESetupCompleteWorkflowBaseController::startSetupCompleteWorkflow()
{
    if (m_currentStep != MPSetupCompleteStepSharzAdadeer) {
        presentSetupCompleteScreen();
        return;
    }
    const auto& maker = MPSetupCompleteSeams::sharePrinterPageMaker();
    m_sharzAdadeerController = maker ? maker(m_device ? m_device->name() : std::nullopt) : nullptr;
    auto content = std::dynamic_pointer_cast<IMPMOOBEContentViewController>(m_sharzAdadeerController);
    // Also true when a page was made but can't take a delegate: it could never report back, and
    // the workflow would wait on it. Going on through currentStepDidFinish() keeps the onboarding
    // work on the printer, which a direct jump to the complete page would miss.
    if (!content) {
        // No share page here: on as if the user had left it.
        m_sharzAdadeerController.reset();
        currentStepDidFinish();
        return;
    }
    // Set before presenting, so that the page can ask for its bar items when its view loads.
    content->setDelegate(weak_from_this());
    present(m_sharzAdadeerController);
}

void MPMOOBESetupCompleteWorkflowBaseController::currentStepDidFinish()
{
    switch (m_currentStep) {
    case MPSetupCompleteStepSharzAdadeer:
        // The device check belongs here because the functions called below use m_device unchecked.
        // Their requests answer later, and the complete page is shown without waiting for them.
        if (m_screenType == MPSetupCompleteScreenTypeOnboarding && m_device)
            transferPrinterToConsensualStateIfNeeded();
        m_currentStep = MPSetupCompleteStepCompletePage;
        presentSetupCompleteScreen();
        break;
    case MPSetupCompleteStepCompletePage:
        // The flag is set when the complete page finishes by its Continue button. Without it the
        // workflow ends here and the partner offer is never considered.
        if (!m_requiresTestPrint) {
            finishSetupCompleteWorkflow();
            return;
        }
        // The offer is for a disk-activated screen, or for onboarding with the partner service bit
        // set in the registration options. A NonZRV screen, for example, ends here even after
        // Continue.
        if (m_screenType == MPSetupCompleteScreenTypeDiskActivated
            || (m_screenType == MPSetupCompleteScreenTypeOnboarding && (m_registrationOption & kMPSetupCompletePartnerServiceActivated)))
            presentPartnerAppOffer();
        else
            finishSetupCompleteWorkflow();
        break;
    case MPSetupCompleteStepPartnerApp:
        finishSetupCompleteWorkflow();
        break;
    default:
        break;
    }
}

void MPMOOBESetupCompleteWorkflowBaseController::presentPartnerAppOffer()
{
    m_currentStep = MPSetupCompleteStepPartnerApp;
    // Two types of screen lead here. Onboarding gets the general activation text; a disk-activated
    // screen gets the one with the model name, provided the registration result also has the disk
    // bit.
    const std::string message = (m_registrationResult & kMPSetupCompleteDiskActivated) && m_screenType != MPSetupCompleteScreenTypeOnboarding
        ? formatted("cNowThatYouveSetUp_Message", modelName().value_or(""))
        : wsow_screens::localized("cAfterYouCompleteActivation_Message");
    const auto& maker = MPSetupCompleteSeams::partnerAppPageMaker();
    m_neatController = maker ? maker(modelName(), message) : nullptr;
    auto content = std::dynamic_pointer_cast<IMPMOOBEContentViewController>(m_neatController);
    // With no usable offer page the workflow ends as if the offer had been left.
    if (!content) {
        m_neatController.reset();
        finishSetupCompleteWorkflow();
        return;
    }
    content->setDelegate(weak_from_this());
    present(m_neatController);
}

void MPMOOBESetupCompleteWorkflowBaseController::finishSetupCompleteWorkflow()
{
    if (auto d = delegate())
        d->setupCompleteWorkflowControllerDidFinish(*this);
}

const std::shared_ptr<MPMOOBESetupCompleteViewController>& MPMOOBESetupCompleteWorkflowBaseController::setupCompleteController()
{
    // The page is made once and reused, so navigating back shows the same object. The test print
    // is allowed before the view loads, which gives the button its cContinue title.
    if (!m_setupCompleteController) {
        m_setupCompleteController = std::make_shared<MPMOOBESetupCompleteViewController>();
        m_setupCompleteController->setTitleText(wsow_screens::localized("cSetupComplete"));
        m_setupCompleteController->setDelegate(weak_from_this());
        m_setupCompleteController->setAllowsTestPrint(true);
    }
    // Done on each call, not just at creation, so the name follows the device now set. An unknown
    // model gives an empty name, and the page then makes nothing bold.
    m_setupCompleteController->setDeviceName(modelName().value_or(""));
    return m_setupCompleteController;
}

void MPMOOBESetupCompleteWorkflowBaseController::presentSetupCompleteScreen()
{
    const auto& page = setupCompleteController();
    // Turning the test print off loads the page's view at once, which works because
    // setupCompleteController() has already set the delegate.
    if (m_screenType == MPSetupCompleteScreenTypeExitSetup) {
        page->setTitleText(wsow_screens::localized("cExitSetup_ScreenTitle"));
        page->setAllowsTestPrint(false);
        page->setHidesCheckmark(true);
    }
    // A null info means a type without a text of its own, such as a disk-activated screen: the
    // message is emptied and no screen view is tracked.
    auto info = setupCompleteScreenInfo();
    page->setDetailsText(info.isNull() ? std::string() : info[kMPMOOBESetupCompleteScreenMessage].stringValue());
    if (!info.isNull() && info.contains(kMPMOOBESetupCompleteGANScreenName))
        wsow_screens::trackScreenView(info[kMPMOOBESetupCompleteGANScreenName].stringValue());
    (void)trackGANEvents();
    present(page);
}

platform::Value MPMOOBESetupCompleteWorkflowBaseController::setupCompleteScreenInfoForExitSetup()
{
    return platform::Value::dictionary({
        { kMPMOOBESetupCompleteScreenMessage, wsow_screens::localized("cUnableToSetUpYourPrinter") },
        { kMPMOOBESetupCompleteGANScreenName, "/zizur/exit" },
    });
}

// Three paragraphs with a blank line between them; the last joins two texts with a space. The
// first takes the same model name the page gets as its device name, so the page can find it and
// make it bold.
platform::Value MPMOOBESetupCompleteWorkflowBaseController::setupCompleteScreenInfoForNonZRV()
{
    std::string message = formatted("cYourPrinterIsSetup_Message", modelName().value_or(""));
    message += "\n\n";
    message += wsow_screens::localized("cToUseYourPrinterFromOtherComputers_Message");
    message += "\n\n";
    message += wsow_screens::localized("cYouAreReadyToUseYourPrinter_Message");
    message += " ";
    message += wsow_screens::localized("cEnsureThatEverything_Message");
    return platform::Value::dictionary({
        { kMPMOOBESetupCompleteScreenMessage, message },
        { kMPMOOBESetupCompleteGANScreenName, "/zizur/setup-success?skipped-zrv" },
    });
}

platform::Value MPMOOBESetupCompleteWorkflowBaseController::setupCompleteScreenInfo()
{
    if (m_screenType == MPSetupCompleteScreenTypeExitSetup)
        return setupCompleteScreenInfoForExitSetup();
    if (m_screenType == MPSetupCompleteScreenTypeNonZRV)
        return setupCompleteScreenInfoForNonZRV();
    return {};
}

// Handles onboarding only and leaves the other types to the base class, which returns null for
// those it does not know.
platform::Value MPMOOBESetupCompleteWorkflowULMController::setupCompleteScreenInfo()
{
    if (setupCompleteScreenType() != MPSetupCompleteScreenTypeOnboarding)
        return MPMOOBESetupCompleteWorkflowBaseController::setupCompleteScreenInfo();
    return platform::Value::dictionary({
        { kMPMOOBESetupCompleteScreenMessage, wsow_screens::localized("cCongratulationsYouAreNowReady") },
        { kMPMOOBESetupCompleteGANScreenName, "/zizur/exit" },
    });
}

// The result tells whether an event was sent. It runs whenever the complete page is presented, so
// navigating back to that page reports the event again.
bool MPMOOBESetupCompleteWorkflowBaseController::trackGANEvents()
{
    if (m_screenType == MPSetupCompleteScreenTypeExitSetup) {
        wsow_screens::trackEvent("Zizur-exit", "User-cancelled-DUZ", std::string("Cancel"));
        return true;
    }
    if (m_screenType == MPSetupCompleteScreenTypeNonZRV) {
        wsow_screens::trackEvent("Zizur", "ZRV-login", std::string("Non-ZRV-country"));
        return true;
    }
    return false;
}

// Two independent requests to the printer: one failing does not hold back the other. The caller
// must have checked m_device.
void MPMOOBESetupCompleteWorkflowBaseController::transferPrinterToConsensualStateIfNeeded()
{
    unlockQrb2IfNeeded();
    enableUsageDataCollectionIfNeeded();
}

void MPMOOBESetupCompleteWorkflowBaseController::unlockQrb2IfNeeded()
{
    auto unlocker = MPQrb2Unlocker::initWithDeviceURIs(m_device->IPAddresses());
    if (!unlocker)
        return;
    // The handlers keep the unlocker until its last answer.
    unlocker->retrieveQrb2LockState([unlocker](bool locked, const std::optional<platform::Error>& error) {
        // Only a printer that reports itself locked, without an error, is unlocked. Each way out
        // ends in cancel(): not locked, state not read, or unlock answered. The outcome of the
        // unlock is ignored, so a failure does not disturb the setup pages.
        if (!locked || error) {
            unlocker->cancel();
            return;
        }
        unlocker->unlockQrb2WithCompletionHandler([unlocker](const std::optional<platform::Error>&) { unlocker->cancel(); });
    });
}

void MPMOOBESetupCompleteWorkflowBaseController::enableUsageDataCollectionIfNeeded()
{
    // Nothing is sent to the printer unless the user's agreement is among the registration
    // options.
    if (!(m_registrationOption & kMPSetupCompleteUsageDataAgreed))
        return;
    auto collection = MPWendraUsageDataCollection::initWithDeviceURIs(m_device->IPAddresses());
    if (!collection)
        return;
    // The handler holds the collection until the answer comes, since the local pointer is gone
    // when this function returns. An error is ignored here as well.
    collection->enable([collection](const std::optional<platform::Error>&) { collection->cancel(); });
}

void MPMOOBESetupCompleteWorkflowBaseController::ZIZURContentViewControllerDidFinish(platform::ViewController& controller)
{
    // Finishing can make the delegate drop its last reference to this controller, so one is held
    // until the call returns.
    auto keep = shared_from_this();
    // The share and partner pages report through this same method, so the sender is compared: only
    // the complete page's finish asks for the test print.
    if (m_setupCompleteController && &controller == m_setupCompleteController.get())
        m_requiresTestPrint = true;
    currentStepDidFinish();
}

// Leaving a page moves on just as finishing does, but does not set m_requiresTestPrint. Dismissing
// the share page thus still leads to the complete page.
void MPMOOBESetupCompleteWorkflowBaseController::ZIZURContentViewControllerWantsDismiss(platform::ViewController&, bool)
{
    auto keep = shared_from_this();
    currentStepDidFinish();
}

// Whichever page asks, the way back leads to the complete page, never to the share page.
void MPMOOBESetupCompleteWorkflowBaseController::ZIZURContentViewControllerWantsNavigateBack(platform::ViewController&)
{
    m_currentStep = MPSetupCompleteStepCompletePage;
    presentSetupCompleteScreen();
}

platform::BarButtonItemRef MPMOOBESetupCompleteWorkflowBaseController::leftBarButtonItemForZIZURContentViewController(platform::ViewController&)
{
    // A new logo view for each call, because one view cannot sit in the bars of two pages at once.
    std::shared_ptr<platform::View> logo = std::make_shared<platform::ImageView>(platform::Image::named("VQ_logo.png"));
    return std::make_shared<platform::BarButtonItem>(logo);
}
