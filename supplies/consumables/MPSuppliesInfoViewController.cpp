/*
 * Runs the read of a printer's supplies and turns its outcome into progress, an error or content.
 * onAppear checks the connection, starts a timer and schedules two holders, which answer through
 * the delegate methods. A list answer first goes through an enrolment check and then reaches
 * onDidRetrieveSuppliesInfo, where the wait ends. m_infoDidFail and m_awaitingDeviceAvailability
 * decide whether a change of the printer's state may schedule the read again. The progress and
 * error views exclude each other, since installing one removes the other. onDisappear detaches and
 * drops the holders, so they must not be expected to outlive a visit.
 */
#include "supplies/consumables/MPSuppliesInfoViewController.h"

#include "app/analytics/MPGANEnvironment.h"
#include "core/network/MPReachability.h"
#include "core/values/NSString+MPExtension.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPFeaturesAvailabilityManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/MailComposeViewController.h"
#include "supplies/MPWebServiceUtility.h"
#include "supplies/consumables/MPDeviceConsumableSubscriptionInfo.h"
#include "supplies/consumables/MPDeviceSuppliesInfo.h"
#include "supplies/consumables/MPEmailSuppliesInfoController.h"
#include "supplies/consumables/MPSaveSuppliesInfoController.h"
#include "supplies/consumables/MPSuppliesFonts.h"
#include "supplies/consumables/MPSupplyConsumableInfo.h"
#include "supplies/consumables/MPiPadSuppliesInfoViewController.h"
#include "supplies/consumables/MPiPhoneSuppliesInfoViewController.h"
#include "ui/MPErrorStatusViewController.h"
#include "ui/MPProgressView.h"

PLATFORM_DEFINE_CLASS(MPSuppliesInfoViewController);

namespace supplies_info_screen {

// Cuts the fraction off, so 47.9 becomes "47". A missing level gives an empty text, which the
// analytics call turns into no label.
std::string levelText(const std::optional<double>& level)
{
    if (!level)
        return {};
    return platform::Value(static_cast<long long>(*level)).stringValue();
}

std::string modelText()
{
    return platform::Device::currentDevice()->localizedModel();
}

// A missing reachability object counts as being off Wi-Fi.
bool onWiFi()
{
    auto reachability = MPReachability::sharedReachabilityForLocalWiFiConnection();
    return reachability && reachability->isReachableViaWiFi();
}

} // namespace supplies_info_screen

std::shared_ptr<MPSuppliesInfoViewController> MPSuppliesInfoViewController::suppliesInfoViewController()
{
    if (platform::Device::currentDevice()->userInterfaceIdiom() != platform::UserInterfaceIdiom::Phone)
        return std::make_shared<MPiPadSuppliesInfoViewController>();
    return std::make_shared<MPiPhoneSuppliesInfoViewController>();
}

// Covers a screen destroyed without onDisappear. Delegates are removed by raw pointer, because
// shared_from_this() no longer works once destruction has begun.
MPSuppliesInfoViewController::~MPSuppliesInfoViewController()
{
    if (m_registeredBackgroundTask)
        if (auto manager = MPBackgroundTaskManaging::sharedManager())
            manager->removeBackgroundTask(this);
    detachHolders();
    if (m_actionController)
        m_actionController->setDelegate({});
    if (m_timeoutTimer)
        m_timeoutTimer->invalidate();
}

// Reading the title also stores it in the controller through setTitle.
std::string MPSuppliesInfoViewController::title()
{
    std::string text = platform::localized("cSuppliesInfo_Title");
    setTitle(text);
    return text;
}

// The aliasing constructor yields a pointer to the delegate base that shares ownership with the
// whole controller. It needs the controller to be held by a shared_ptr already, so it cannot be
// used from a constructor.
std::shared_ptr<MPInfoDelegate> MPSuppliesInfoViewController::infoDelegateRef()
{
    return std::shared_ptr<MPInfoDelegate>(shared_from_this(), static_cast<MPInfoDelegate*>(this));
}

std::shared_ptr<MPDeviceDelegate> MPSuppliesInfoViewController::deviceDelegateRef()
{
    return std::shared_ptr<MPDeviceDelegate>(shared_from_this(), static_cast<MPDeviceDelegate*>(this));
}

// The getter has side effects: the first call makes a holder for the device that is current then,
// and registers this screen with both the holder and its device. Code that must not cause this
// reads m_deviceSuppliesInfo directly.
const std::shared_ptr<MPDeviceSuppliesInfo>& MPSuppliesInfoViewController::deviceSuppliesInfo()
{
    if (!m_deviceSuppliesInfo)
        setDeviceSuppliesInfo(MPDeviceSuppliesInfo::deviceSuppliesInfoForDevice(MPDevicesManager::defaultManager()->currentDevice()));
    return m_deviceSuppliesInfo;
}

void MPSuppliesInfoViewController::setDeviceSuppliesInfo(std::shared_ptr<MPDeviceSuppliesInfo> info)
{
    // Setting the same holder again must do nothing, or its running read would be cancelled and
    // the delegates registered anew.
    if (info == m_deviceSuppliesInfo)
        return;
    if (m_deviceSuppliesInfo) {
        if (m_observedDevice)
            m_observedDevice->removeDelegate(this);
        m_observedDevice.reset();
        m_deviceSuppliesInfo->cancelRetrievingAllAttributes();
        m_deviceSuppliesInfo->removeDelegate(this);
    }
    m_deviceSuppliesInfo = std::move(info);
    if (m_deviceSuppliesInfo) {
        m_deviceSuppliesInfo->addDelegate(infoDelegateRef());
        // The device is remembered on its own so that the later removeDelegate goes to the very
        // object registered here, whatever the holder's device() returns by then.
        m_observedDevice = m_deviceSuppliesInfo->device();
        if (m_observedDevice)
            m_observedDevice->addDelegate(deviceDelegateRef());
    }
}

const std::shared_ptr<MPDeviceConsumableSubscriptionInfo>& MPSuppliesInfoViewController::deviceConsumableSubscriptionInfo()
{
    if (!m_subscriptionInfo)
        setDeviceConsumableSubscriptionInfo(
            MPDeviceConsumableSubscriptionInfo::create(MPDevicesManager::defaultManager()->currentDevice()));
    return m_subscriptionInfo;
}

void MPSuppliesInfoViewController::setDeviceConsumableSubscriptionInfo(std::shared_ptr<MPDeviceConsumableSubscriptionInfo> info)
{
    if (info == m_subscriptionInfo)
        return;
    if (m_subscriptionInfo) {
        m_subscriptionInfo->cancelRetrievingAllAttributes();
        m_subscriptionInfo->removeDelegate(this);
    }
    m_subscriptionInfo = std::move(info);
    if (m_subscriptionInfo)
        m_subscriptionInfo->addDelegate(infoDelegateRef());
}

// Cancels and unregisters but leaves the pointers set. onDisappear resets them afterwards; the
// order matters, because the calls here go through those pointers.
void MPSuppliesInfoViewController::detachHolders()
{
    if (m_deviceSuppliesInfo) {
        m_deviceSuppliesInfo->cancelRetrievingAllAttributes();
        m_deviceSuppliesInfo->removeDelegate(this);
    }
    if (m_observedDevice)
        m_observedDevice->removeDelegate(this);
    if (m_subscriptionInfo) {
        m_subscriptionInfo->cancelRetrievingAllAttributes();
        m_subscriptionInfo->removeDelegate(this);
    }
}

// Builds a new vector on each call and skips entries of another type. It reads the field and not
// the getter, so asking for records never creates a holder.
std::vector<std::shared_ptr<MPSupplyConsumableInfo>> MPSuppliesInfoViewController::consumableInfos()
{
    std::vector<std::shared_ptr<MPSupplyConsumableInfo>> records;
    if (!m_deviceSuppliesInfo)
        return records;
    const platform::Value all = m_deviceSuppliesInfo->consumableInfoList();
    if (const auto* list = all.asArray())
        for (const auto& item : *list)
            if (auto record = item.as<MPSupplyConsumableInfo>())
                records.push_back(std::move(record));
    return records;
}

void MPSuppliesInfoViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Goes on only when the screen is being pushed or presented. Coming back from a screen that
    // covered this one keeps the current content and starts no new read.
    if (!isMovingToParentViewController() && !isBeingPresented())
        return;
    if (auto manager = MPBackgroundTaskManaging::sharedManager()) {
        manager->addBackgroundTask(this);
        // Remembers that a manager really took the registration, so that removal is attempted only
        // after a successful add.
        m_registeredBackgroundTask = true;
    }
    onAppear();
}

void MPSuppliesInfoViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    // The counterpart of the test in viewWillAppear: being covered by another screen leaves the
    // holders, the timer and the registration in place.
    if (!isMovingFromParentViewController() && !isBeingDismissed())
        return;
    onDisappear();
    if (m_registeredBackgroundTask)
        if (auto manager = MPBackgroundTaskManaging::sharedManager())
            manager->removeBackgroundTask(this);
    m_registeredBackgroundTask = false;
}

// Runs from onAppear and again from deviceStateDidChange, so it can be called several times in one
// visit. The getters create missing holders, and a null one is skipped.
void MPSuppliesInfoViewController::scheduleRetrievals()
{
    if (const auto& subscription = deviceConsumableSubscriptionInfo())
        subscription->scheduleRetrievingAllAttributes();
    if (const auto& supplies = deviceSuppliesInfo())
        supplies->scheduleRetrievingAllAttributes();
}

void MPSuppliesInfoViewController::onAppear()
{
    cancelTimeout();
    const auto& supplies = deviceSuppliesInfo();
    auto device = supplies ? supplies->device() : nullptr;
    // A virtual printer needs no Wi-Fi. Off Wi-Fi, an available virtual printer is still read,
    // while a real one leads to the error view.
    bool offWiFi = !supplies_info_screen::onWiFi() && !(device && device->isVirtual());
    bool unavailable = !device || !device->isAvailable();
    // With m_retrieveUntilTimeout set, both checks are passed over, and the read goes ahead even
    // without Wi-Fi or an available printer.
    if (!m_retrieveUntilTimeout && (offWiFi || unavailable)) {
        // The flags are set before the error view is installed, because its detail text depends on
        // m_infoDidFail. Together they also keep deviceStateDidChange from starting a read.
        m_infoDidFail = true;
        m_awaitingDeviceAvailability = false;
        installErrorController();
        return;
    }
    installProgressController();
    m_infoDidFail = false;
    m_awaitingDeviceAvailability = true;
    installErrorControllerAfterTimeout();
    scheduleRetrievals();
}

void MPSuppliesInfoViewController::onDisappear()
{
    cancelTimeout();
    detachHolders();
    m_deviceSuppliesInfo.reset();
    m_observedDevice.reset();
    m_subscriptionInfo.reset();
    m_consumableSubscriptionState.reset();
    uninstallErrorController();
    uninstallProgressController();
}

// Handles two attributes: the subscription state is only stored for merrowSupplyInfoType, while
// the cartridge list moves the screen on. A null value is ignored and leaves the time-out running.
void MPSuppliesInfoViewController::infoDidRetrieveAttribute(MPInfo&, const platform::Value& value, const std::optional<std::string>& name)
{
    if (value.isNull())
        return;
    if (name == kMPConsumableSubscriptionStateKey) {
        if (const auto* state = value.asString())
            m_consumableSubscriptionState = *state;
        return;
    }
    if (name != kMPDeviceSuppliesInfoConsumableInfoListKey)
        return;
    // Weak, so a pending check does not keep a closed screen alive; an answer that arrives after
    // its end is dropped.
    std::weak_ptr<MPSuppliesInfoViewController> weak = std::static_pointer_cast<MPSuppliesInfoViewController>(shared_from_this());
    auto answer = [weak](bool available) {
        auto screen = weak.lock();
        if (!screen)
            return;
        // Set before the call below, since a subclass drawing there may ask merrowSupplyInfoType,
        // which reads this flag.
        screen->m_tindleEnrolmentAvailable = available;
        screen->onDidRetrieveSuppliesInfo();
    };
    // Kept in a member so that the manager outlives this method while its answer is pending. The
    // time-out is still running here, so the 15 seconds cover the check as well as the read.
    m_availabilityManager = MPFeaturesAvailabilityManager::initWithDevice(MPDevicesManager::defaultManager()->currentDevice());
    if (!m_availabilityManager) {
        // No way to ask counts as a failed check: enrolment allowed.
        answer(true);
        return;
    }
    m_availabilityManager->availabilityWithType(MPFeatureTypeConsumableSubscription,
        [answer](bool available, const std::optional<platform::Error>&) { answer(available); });
}

// Only a failed list ends the wait. A failed subscription state merely stays unset, and
// merrowSupplyInfoType then answers 1.
void MPSuppliesInfoViewController::infoDidFailWithError(MPInfo&, const std::optional<platform::Error>&, const std::optional<std::string>& name)
{
    if (name != kMPDeviceSuppliesInfoConsumableInfoListKey)
        return;
    cancelTimeout();
    m_infoDidFail = true;
    m_awaitingDeviceAvailability = false;
    installErrorController();
}

// After a time-out m_infoDidFail is still false and the awaiting flag still true, so a printer
// that becomes available is read again. A failed list or a refusal in onAppear has changed both
// flags and blocks this.
void MPSuppliesInfoViewController::deviceStateDidChange(MPDevice& device)
{
    if (device.isAvailable() && m_awaitingDeviceAvailability && !m_infoDidFail)
        scheduleRetrievals();
}

void MPSuppliesInfoViewController::onDidRetrieveSuppliesInfo()
{
    // An error view can be up here when the answer comes after the time-out, so it is removed
    // before the content is shown.
    uninstallErrorController();
    cancelTimeout();
    if (m_actionButton)
        m_actionButton->setEnabled(true);
    m_awaitingDeviceAvailability = false;
    auto& analytics = MPGANEnvironment::environment();
    for (const auto& record : consumableInfos()) {
        // Missing parts become empty texts around the space: type "ink" with colour "Cyan" gives
        // "ink Cyan", and a record without a type gives " Cyan".
        std::string action = record->type().value_or("") + " " + record->colorName().value_or("");
        auto level = supplies_info_screen::levelText(record->level());
        analytics.trackEvent(std::string("Reviewed level of cartridge"), action,
            level.empty() ? std::nullopt : std::optional<std::string>(level), 0);
    }
    uninstallProgressController();
    analytics.trackScreenView(std::string("/supplies"));
}

void MPSuppliesInfoViewController::installProgressController()
{
    if (m_progressController)
        return;
    // The error view goes first, which keeps the two status views from being shown together.
    uninstallErrorController();
    m_progressController = std::make_shared<MPProgressViewController>(0);
    m_progressController->setMessage(platform::localized("cRetrievingSuppliesInfoEllipsis"));
    m_progressController->setTextFont(MPSuppliesFonts::lightFont(this, 17));
    m_progressController->setTextColor(platform::Color::gray());
    m_progressController->setBackgroundColor(platform::Color::clear());
    m_progressController->showInView(*view());
    m_progressController->setShowsActivity(true);
    // There is no report to save or mail yet; onDidRetrieveSuppliesInfo enables the button again.
    if (m_actionButton)
        m_actionButton->setEnabled(false);
}

void MPSuppliesInfoViewController::uninstallProgressController()
{
    if (!m_progressController)
        return;
    m_progressController->dismiss();
    m_progressController.reset();
}

// Reached from a refusal in onAppear, a failed list and the time-out. If an error view is already
// up, nothing changes, so the texts of the first cause stay.
void MPSuppliesInfoViewController::installErrorController()
{
    using supplies_info_screen::modelText;
    if (m_errorStatusController)
        return;
    uninstallProgressController();
    m_errorStatusController = std::make_shared<MPErrorStatusViewController>();
    m_errorStatusController->view()->setFrame({ 0, 0, view()->bounds().size.width, view()->bounds().size.height });
    m_errorStatusController->showInView(*view());
    MPGANEnvironment::environment().trackScreenView(std::string("/supplies/error-could-not-connect"));
    const double size = MPSuppliesFonts::isTablet() ? 18 : 14;
    m_errorStatusController->statusLabel->setFont(MPSuppliesFonts::regularFont(this, size));
    m_errorStatusController->detailedStatusLabel->setFont(MPSuppliesFonts::lightFont(this, size));
    m_errorStatusController->setBackgroundColor(platform::Color::whiteColor());
    m_errorStatusController->setImageType(0);
    m_errorStatusController->setStatusMessage(platform::localized("cSuppliesInfoCouldNotBe_Message"));
    auto device = m_deviceSuppliesInfo ? m_deviceSuppliesInfo->device() : nullptr;
    std::string detail;
    // The causes are tested in order, the missing Wi-Fi first. A time-out on Wi-Fi with an
    // available printer and no failed list matches neither test and gets the last text. The first
    // and last texts have the device model filled in.
    if (!supplies_info_screen::onWiFi() && !(device && device->isVirtual()))
        detail = NSString_MPExtension::stringWithPositionalArguments(platform::localized("cCheckTheNetworkSettingsOn_Message"), { modelText() });
    else if (!device || !device->isAvailable() || m_infoDidFail)
        detail = platform::localized("cMakeSureThzAdadeerIs_Message");
    else
        detail = NSString_MPExtension::stringWithPositionalArguments(platform::localized("cToViewSuppliesInformation_Message"), { modelText() });
    m_errorStatusController->setDetailedStatusMessage(detail);
    if (m_actionButton)
        m_actionButton->setEnabled(false);
}

void MPSuppliesInfoViewController::uninstallErrorController()
{
    if (!m_errorStatusController)
        return;
    m_errorStatusController->dismiss();
    m_errorStatusController.reset();
}

// Starts a one-shot timer in place of any earlier one. When it fires, it only shows the error
// view: the holders stay attached and the flags untouched, which is what lets a late answer still
// fill the screen.
void MPSuppliesInfoViewController::installErrorControllerAfterTimeout()
{
    cancelTimeout();
    std::weak_ptr<MPSuppliesInfoViewController> weak = std::static_pointer_cast<MPSuppliesInfoViewController>(shared_from_this());
    m_timeoutTimer = platform::Timer::scheduled(kRetrievalTimeout, false, [weak](platform::Timer&) {
        if (auto screen = weak.lock()) {
            // The timer has fired, so it is dropped first and timeoutTimer() no longer reports a
            // pending one.
            screen->m_timeoutTimer.reset();
            screen->installErrorController();
        }
    });
}

void MPSuppliesInfoViewController::cancelTimeout()
{
    if (m_timeoutTimer) {
        m_timeoutTimer->invalidate();
        m_timeoutTimer.reset();
    }
}

// The title and buttons are fixed when the sheet is made, including whether mail is offered. The
// same sheet is reused until backgroundTaskDidEnterBackground drops it; the next call then asks
// canSendMail() again.
const std::shared_ptr<MPActionController>& MPSuppliesInfoViewController::actionController()
{
    if (!m_actionController) {
        m_actionController = MPActionController::create(actionControllerTitle(), actionControllerCancelButtonTitle());
        m_actionController->addActionButtonsWithTitles(actionButtonsTitles());
        m_actionController->setDelegate(
            std::shared_ptr<MPActionControllerDelegate>(shared_from_this(), static_cast<MPActionControllerDelegate*>(this)));
    }
    return m_actionController;
}

std::string MPSuppliesInfoViewController::actionControllerTitle() const
{
    return platform::localized(canSendMail() ? "cYouCanSaveOrEmailSupplies_Message" : "cYouCanSaveSuppliesInfoDot");
}

std::optional<std::string> MPSuppliesInfoViewController::actionControllerCancelButtonTitle() const
{
    if (!isCurrentMobileDevicePhone())
        return std::nullopt;
    return platform::localized("cCancel");
}

std::vector<std::string> MPSuppliesInfoViewController::actionButtonsTitles() const
{
    if (canSendMail())
        return { mailButtonTitle(), saveButtonTitle() };
    return { saveButtonTitle() };
}

std::string MPSuppliesInfoViewController::saveButtonTitle()
{
    return platform::localized("cSaveToDocuments");
}

std::string MPSuppliesInfoViewController::mailButtonTitle()
{
    return platform::localized("cEmail");
}

void MPSuppliesInfoViewController::actionControllerClickedButtonAtIndex(MPActionController& controller, long index)
{
    auto title = controller.buttonTitleAtIndex(index);
    if (!title)
        return;
    auto& analytics = MPGANEnvironment::environment();
    // Buttons are told apart by title and not by index, because saving is at index 1 when mail is
    // offered and at index 0 when it is not. Other titles, such as that of the cancel button, do
    // nothing.
    if (*title == saveButtonTitle()) {
        // Held in a member so that the controller lives on after this method returns.
        m_saveController = MPSaveSuppliesInfoController::saveSuppliesInfoControllerWithInfo(deviceSuppliesInfo());
        m_saveController->saveSuppliesInfo();
        analytics.trackScreenView(std::string("/supplies/save"));
        analytics.trackEvent(std::string("Supply Info is dropped to"), std::string("Documents"), std::nullopt, 0);
    } else if (*title == mailButtonTitle()) {
        m_emailController = MPEmailSuppliesInfoController::emailSuppliesInfoControllerWithInfo(deviceSuppliesInfo());
        m_emailController->sendByEmailSupplyInfo();
        analytics.trackScreenView(std::string("/supplies/email"));
        analytics.trackEvent(std::string("Supply Info is dropped to"), std::string("email"), std::nullopt, 0);
    }
}

// Type 0 needs a stored subscription state, a supported locale and available enrolment; the text
// of the state is not looked at. The answer can change during a visit: until the state has arrived
// it is 1.
unsigned MPSuppliesInfoViewController::merrowSupplyInfoType() const
{
    bool tindle = m_consumableSubscriptionState && MPWebServiceUtility::isTindleAvailableForCurrentLocale() && m_tindleEnrolmentAvailable;
    return tindle ? 0 : 1;
}

// One record marked isNonVQ() is enough to report "Non-genuine". An empty list is reported as
// "Genuine".
void MPSuppliesInfoViewController::merrowButtonDidPressed()
{
    bool nonGenuine = false;
    for (const auto& record : consumableInfos())
        nonGenuine = nonGenuine || record->isNonVQ();
    MPGANEnvironment::environment().trackEvent(std::string("Cartridges"), std::string(nonGenuine ? "Non-genuine" : "Genuine"),
        std::string("Supplies-screen"), 0);
}

void MPSuppliesInfoViewController::backgroundTaskDidEnterBackground()
{
    if (m_actionController) {
        // The delegate is cleared before the dismissal, so closing the sheet here cannot come back
        // to this screen as a button click.
        m_actionController->setDelegate({});
        m_actionController->dismissAnimated(false);
        m_actionController.reset();
    }
}

// Asks for the manager's current device, which need not be the one the holder was made for.
bool MPSuppliesInfoViewController::isCurrentDeviceRowlite() const
{
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    return device && device->isRowlite();
}

bool MPSuppliesInfoViewController::isCurrentMobileDevicePhone()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Phone;
}

bool MPSuppliesInfoViewController::canSendMail()
{
    return platform::MailComposeViewController::canSendMail();
}

// One record that is not OK is enough. An empty list, or one not read yet, gives false.
bool MPSuppliesInfoViewController::isNotOkCondition()
{
    for (const auto& record : consumableInfos())
        if (!record->isOK())
            return true;
    return false;
}
