/*
 * Runs the settings rows that switch on e-mail printing for the current printer and search for its
 * address. The switch stores its value, rebuilds the rows and starts the automated providers,
 * while an address typed in the search row starts the e-mail provider. Providers report back as
 * found or not found, which changes the info row, raises alerts and queues delayed steps that
 * restore or collapse the rows. The visible rows are the permanent cells followed by the step
 * cells; a change takes a copy of the old rows, sets the new ones and then passes the difference
 * to the table. update() drops the running search and starts over from the current device.
 */
#include "cloudprint/screens/MPWendraInfoTableViewSection.h"

#include <algorithm>

#include "app/analytics/MPGANEnvironment.h"
#include "cloudprint/account/MPOAuthCenter.h"
#include "cloudprint/browsers/GBCPFavoritesServiceBrowser.h"
#include "cloudprint/browsers/MPWhiteListCPServiceProvider.h"
#include "cloudprint/browsers/MPWiFiCPServiceProvider.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Color.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPWendraInfoTableViewSection);

namespace {

// Seconds the success message stays in the info row before hideProgress() collapses the rows.
constexpr double kHideProgressDelay = 2.0;

bool signedIn()
{
    auto center = MPOAuthCenter::defaultCenter();
    return center && center->isAuthorized();
}

void trackEvent(const std::string& category, const std::string& action, const std::optional<std::string>& label)
{
    (void)MPGANEnvironment::environment().trackEvent(category, action, label, 0);
}

} // namespace

// Returns null when the current printer cannot use the feature, so callers have to check.
// Registration happens here and not in a constructor because it needs a shared pointer to the
// finished section. The printer's state is not read yet; that is left to update().
std::shared_ptr<MPWendraInfoTableViewSection> MPWendraInfoTableViewSection::create()
{
    if (!isCurrentDeviceWendraCapable())
        return nullptr;
    auto section = std::make_shared<MPWendraInfoTableViewSection>();
    section->setCells({ section->WendraInfoTableViewCell() });
    section->m_permanentCells = section->cells();
    MPDevicesManager::defaultManager()->addDelegate(section);
    // The observer holds a weak reference, since a shared one would keep the section alive for as
    // long as it is registered and its destructor, which removes the observer, would not run.
    std::weak_ptr<MPWendraInfoTableViewSection> weak = section;
    section->m_backgroundObservation = platform::NotificationCenter::defaultCenter().addObserver(
        platform::kApplicationDidEnterBackgroundNotification, nullptr, [weak](const platform::Notification&) {
            if (auto alive = weak.lock())
                alive->applicationDidEnterBackground();
        });
    if (auto reachability = MPReachability::sharedReachabilityForInternetConnection())
        reachability->addDelegate(section);
    return section;
}

// Passes this to the removeDelegate() calls because self() cannot be used once destruction has
// begun. For providers and the alert the delegate is cleared before cancelling or dismissing, so
// nothing they report on the way out reaches a half-destroyed section.
MPWendraInfoTableViewSection::~MPWendraInfoTableViewSection()
{
    if (auto manager = MPDevicesManager::defaultManager())
        manager->removeDelegate(this);
    if (m_backgroundObservation)
        platform::NotificationCenter::defaultCenter().removeObserver(m_backgroundObservation);
    if (auto reachability = MPReachability::sharedReachabilityForInternetConnection())
        reachability->removeDelegate(this);
    for (const auto& provider : m_automated) {
        provider->setDelegate({});
        provider->cancel();
    }
    if (m_emailProvider) {
        m_emailProvider->setDelegate({});
        m_emailProvider->cancel();
    }
    if (m_alertView) {
        m_alertView->setDelegate({});
        if (m_alertView->isVisible())
            m_alertView->dismissWithClickedButtonIndex(m_alertView->cancelButtonIndex(), false);
    }
    if (m_observedDevice)
        m_observedDevice->removeDelegate(this);
    if (m_WendraDeviceInfo) {
        m_WendraDeviceInfo->removeDelegate(this);
        m_WendraDeviceInfo->cancelRetrievingAllAttributes();
    }
    if (m_searchCell)
        m_searchCell->textField()->setDelegate({});
    // The delayed steps are keyed by the addresses of two members, so they are cancelled before
    // those addresses can be reused by another object.
    cancelDelayedSteps();
}

// Works only while a shared pointer owns the section, so it must not be called from a constructor
// or destructor.
std::shared_ptr<MPWendraInfoTableViewSection> MPWendraInfoTableViewSection::self()
{
    return std::static_pointer_cast<MPWendraInfoTableViewSection>(shared_from_this());
}

// ---- Rows

const std::shared_ptr<MPTableViewCell>& MPWendraInfoTableViewSection::WendraInfoTableViewCell()
{
    // The header row and its switch are made together on first use. deviceStateDidChange() tests
    // m_headerCell to learn whether there is a switch to reapply yet.
    if (!m_headerCell) {
        m_headerCell = platform::makeView<MPTableViewCell>(platform::TableViewCellStyle::Value1, "WendraInfoTableViewCell");
        auto& title = m_headerCell->textLabel();
        title.setText(platform::localized("cVQWendra"));
        if (auto builder = MPUIManaging::sharedManager() ? MPUIManaging::sharedManager()->defaultUIBuilder() : nullptr)
            title.setFont(builder->regularCustomFontWithSize(18.0));
        title.setTextColor(platform::Color::fromRGB255(76, 76, 77));
        title.setBackgroundColor(platform::Color::clear());
        m_switch = platform::makeView<MPSwitcher>();
        // The switch lives in the section's own row.
        m_switch->addAction([this](platform::Control&) { WendraEnabledStateDidChange(true); }, platform::ControlEventValueChanged,
            "WendraEnabledStateDidChange");
        m_headerCell->setAccessoryView(m_switch);
        m_headerCell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    }
    return m_headerCell;
}

const std::shared_ptr<MPWendraerSearchCell>& MPWendraInfoTableViewSection::WendraerSearchCell()
{
    if (!m_searchCell) {
        m_searchCell = platform::makeView<MPWendraerSearchCell>();
        m_searchCell->textField()->setDelegate(self());
    }
    return m_searchCell;
}

const std::shared_ptr<MPWendraerSearchInfoCell>& MPWendraInfoTableViewSection::WendraerSearchInfoCell()
{
    // A new info cell starts out with its activity running, so paths that show a final message,
    // such as the signed-out one, stop it explicitly.
    if (!m_infoCell) {
        m_infoCell = platform::makeView<MPWendraerSearchInfoCell>();
        m_infoCell->startActivity();
    }
    return m_infoCell;
}

const std::shared_ptr<MPWendraerSearchStepCell>& MPWendraInfoTableViewSection::firstStepCell()
{
    if (!m_stepCell)
        m_stepCell = platform::makeView<MPWendraerSearchStepCell>();
    return m_stepCell;
}

// Changes the list only; the table is not told. Callers copy cells() first and pass both lists to
// updateDelegateFromOldCells(). With header, search and info as permanent cells and one step cell,
// the step row is at index 3.
void MPWendraInfoTableViewSection::setPermanentCells(Cells cells)
{
    m_permanentCells = std::move(cells);
    Cells all = m_permanentCells;
    all.insert(all.end(), m_stepCells.begin(), m_stepCells.end());
    setCells(std::move(all));
}

void MPWendraInfoTableViewSection::setStepCells(Cells cells)
{
    m_stepCells = std::move(cells);
    Cells all = m_permanentCells;
    all.insert(all.end(), m_stepCells.begin(), m_stepCells.end());
    setCells(std::move(all));
}

// Gives cells().size() for a cell that is not shown, so compare the result with the size unless
// the cell was just placed.
std::size_t MPWendraInfoTableViewSection::indexOfCell(const platform::TableViewCellRef& cell) const
{
    const auto& all = cells();
    return static_cast<std::size_t>(std::find(all.begin(), all.end(), cell) - all.begin());
}

// ---- State

void MPWendraInfoTableViewSection::setWendraDeviceInfo(std::shared_ptr<MPWendraDeviceInfo> info)
{
    if (info == m_WendraDeviceInfo)
        return;
    // The old device and info are released before the new ones are taken on. The device is kept in
    // its own member, so the delegate is removed from the same object it was added to.
    if (m_observedDevice)
        m_observedDevice->removeDelegate(this);
    if (m_WendraDeviceInfo)
        m_WendraDeviceInfo->removeDelegate(this);
    m_WendraDeviceInfo = std::move(info);
    m_observedDevice = m_WendraDeviceInfo ? m_WendraDeviceInfo->device() : nullptr;
    if (m_WendraDeviceInfo)
        m_WendraDeviceInfo->addDelegate(self());
    if (m_observedDevice)
        m_observedDevice->addDelegate(self());
    // Starting from false makes a printer that is already online count as a change, so the call
    // below reapplies the stored switch for it. The beaconing flag has to be set before that call
    // as well, or deviceStateDidChange() would see a difference and run update() again.
    m_deviceAvailableFlag = false;
    m_beaconingFeatureSupported = m_WendraDeviceInfo && m_WendraDeviceInfo->isBeaconingFeatureSupported();
    if (m_observedDevice)
        deviceStateDidChange(*m_observedDevice);
}

const std::vector<std::shared_ptr<MPCPServiceProvider>>& MPWendraInfoTableViewSection::automatedCPServiceProviders()
{
    // Whether the Wi-Fi provider is included is decided once, when the list is built. A later
    // change in beaconing support only takes effect after the list is dropped, which
    // deviceStateDidChange() does through update().
    if (!m_automatedMade) {
        m_automatedMade = true;
        m_automated.push_back(std::make_shared<MPWhiteListCPServiceProvider>());
        if (m_WendraDeviceInfo && m_WendraDeviceInfo->isBeaconingFeatureSupported())
            m_automated.push_back(std::make_shared<MPWiFiCPServiceProvider>());
        for (const auto& provider : m_automated)
            provider->setDelegate(self());
    }
    return m_automated;
}

void MPWendraInfoTableViewSection::setAutomatedCPServiceProviders(std::vector<std::shared_ptr<MPCPServiceProvider>> providers)
{
    if (providers == m_automated && m_automatedMade)
        return;
    // The old providers are cancelled with their delegate still set. A caller that does not want
    // to hear from them clears it first, as update() does.
    for (const auto& provider : m_automated)
        provider->cancel();
    m_automated = std::move(providers);
    m_automatedMade = !m_automated.empty();
}

const std::shared_ptr<MPEmailCPServiceProvider>& MPWendraInfoTableViewSection::emailCPServiceProvider()
{
    if (!m_emailProvider) {
        m_emailProvider = std::make_shared<MPEmailCPServiceProvider>();
        m_emailProvider->setDelegate(self());
    }
    return m_emailProvider;
}

// Null drops the current provider, and the next emailCPServiceProvider() call makes a new one with
// the section as its delegate.
void MPWendraInfoTableViewSection::setEmailCPServiceProvider(std::shared_ptr<MPEmailCPServiceProvider> provider)
{
    if (provider == m_emailProvider)
        return;
    if (m_emailProvider)
        m_emailProvider->cancel();
    m_emailProvider = std::move(provider);
}

std::vector<std::shared_ptr<MPCPServiceProvider>> MPWendraInfoTableViewSection::serviceProviders()
{
    // Returns a copy, so a caller can go on using the providers, and keeps them alive, after the
    // members have been replaced. It also creates providers that do not exist yet.
    auto all = automatedCPServiceProviders();
    all.push_back(emailCPServiceProvider());
    return all;
}

bool MPWendraInfoTableViewSection::isSearching() const
{
    // Reads the members directly instead of the lazy getters, so asking does not create providers.
    for (const auto& provider : m_automated)
        if (provider->isStarted())
            return true;
    return m_emailProvider && m_emailProvider->isStarted();
}

double MPWendraInfoTableViewSection::statusRestoreDelay()
{
    auto center = MPOAuthCenter::defaultCenter();
    // 30 seconds applies under the same condition that adds a second sentence to the not-found
    // message; otherwise, or without a sign-in centre, it is 2 seconds.
    return center && center->isWebLoginSupported() ? 30.0 : 2.0;
}

bool MPWendraInfoTableViewSection::isCurrentDeviceWendraCapable()
{
    auto manager = MPDevicesManager::defaultManager();
    auto device = manager ? manager->currentDevice() : nullptr;
    return device && device->isWendraCapable();
}

std::string MPWendraInfoTableViewSection::mailDomain()
{
    return platform::UserDefaults::standardUserDefaults()->stringForKey(kMPWendraMailDomainDefaultsKey).value_or("");
}

bool MPWendraInfoTableViewSection::isPrinterOnNetwork() const
{
    // An address alone is not enough: the printer must also be available. deviceStateDidChange()
    // applies the same test to the device it is given.
    return m_observedDevice && !m_observedDevice->IPAddresses().empty() && m_observedDevice->isAvailable();
}

bool MPWendraInfoTableViewSection::isActivated() const
{
    return m_WendraDeviceInfo && m_WendraDeviceInfo->isWendraActivated();
}

std::optional<std::string> MPWendraInfoTableViewSection::serialNumber() const
{
    return m_observedDevice ? m_observedDevice->serialNumber() : std::nullopt;
}

void MPWendraInfoTableViewSection::tellListener()
{
    if (auto listener = m_listener.lock())
        listener->WendraActivationStatusDidChange();
}

// ---- Delayed steps

void MPWendraInfoTableViewSection::cancelDelayedSteps()
{
    // Restoring and hiding have separate keys, so WendraServiceProviderDidFindService() can drop a
    // waiting restore without touching the hide step.
    platform::Clock::cancelPerforms(&m_restoreKey);
    platform::Clock::cancelPerforms(&m_hideKey);
}

void MPWendraInfoTableViewSection::scheduleRestoreSearchingInfo(double delay)
{
    std::weak_ptr<MPWendraInfoTableViewSection> weak = self();
    platform::Clock::performAfterDelay(delay, &m_restoreKey, [weak] {
        if (auto section = weak.lock())
            section->restoreSearchingInfo();
    });
}

void MPWendraInfoTableViewSection::scheduleHideProgress(double delay)
{
    std::weak_ptr<MPWendraInfoTableViewSection> weak = self();
    platform::Clock::performAfterDelay(delay, &m_hideKey, [weak] {
        if (auto section = weak.lock())
            section->hideProgress();
    });
}

// ---- Update and the switch

void MPWendraInfoTableViewSection::update()
{
    m_thread.check();
    // Must come first, as the steps below work on the new printer. For an online printer it may
    // already reapply the switch and start providers; those are then dropped with the rest.
    // Delegates are cleared before the cancels so that dropping a search is not reported as a
    // failed one.
    setWendraDeviceInfo(MPWendraDeviceInfo::WendraDeviceInfoForCurrentDevice());
    for (const auto& provider : m_automated)
        provider->setDelegate({});
    if (m_emailProvider)
        m_emailProvider->setDelegate({});
    setAutomatedCPServiceProviders({});
    m_automatedMade = false;
    setEmailCPServiceProvider(nullptr);
    cancelDelayedSteps();
    hideProgress();
    // An activated printer only needs its switch shown as on. Returning here skips
    // reapplyStoredSwitch(), which would begin a search.
    if (isActivated()) {
        WendraSwitch()->setOn(true);
        return;
    }
    reapplyStoredSwitch();
}

void MPWendraInfoTableViewSection::reapplyStoredSwitch()
{
    // With a stored value of off this runs the whole off branch, including the unregistering of
    // the printer's service. Passing false only keeps the table from scrolling to the last row.
    WendraSwitch()->setOn(platform::UserDefaults::standardUserDefaults()->boolForKey(kMPWendraEnabledForCurrentDeviceKey));
    WendraEnabledStateDidChange(false);
}

void MPWendraInfoTableViewSection::WendraEnabledStateDidChange(bool fromSwitch)
{
    m_thread.check();
    const bool on = WendraSwitch()->isOn();
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setBool(on, kMPWendraEnabledForCurrentDeviceKey);
    (void)defaults->synchronize();
    if (on) {
        const Cells old = cells();
        bool stepTextChanged = false;
        if (signedIn()) {
            // The step cell has to be in place before setupStepCells(), which writes to the first
            // step cell and does nothing when there is none. Starting from the header alone, the
            // rows become header, search, info and step, so rows 1, 2 and 3 are inserted.
            setStepCells({ firstStepCell() });
            stepTextChanged = setupStepCells(m_WendraDeviceInfo && m_WendraDeviceInfo->isBeaconingFeatureSupported());
            setPermanentCells({ WendraInfoTableViewCell(), WendraerSearchCell(), WendraerSearchInfoCell() });
            WendraerSearchInfoCell()->startActivity();
            WendraerSearchInfoCell()->showInfoMessage(platform::localized("cSearchingPrinterEmailEllipsis"));
            // While the printer is off the network, only providers able to work without it are
            // started; the others wait until deviceStateDidChange() reapplies the switch.
            const bool onNetwork = isPrinterOnNetwork();
            for (const auto& provider : automatedCPServiceProviders())
                if (onNetwork || provider->isAbleToWorkInDeviceOfflineState())
                    provider->start();
        } else {
            WendraerSearchInfoCell()->stopActivity();
            setStepCells({});
            WendraerSearchInfoCell()->showInfoMessage(platform::localized("cToEnableVQWendraRegister_Message"));
            setPermanentCells({ WendraInfoTableViewCell(), WendraerSearchInfoCell() });
        }
        // The table update stands first in the condition because it has to run in every case;
        // placed after the text check, it could be skipped by the short circuit.
        if (updateDelegateFromOldCells(old, cells()) && stepTextChanged && !m_stepCells.empty())
            reloadCellAtIndex(indexOfCell(firstStepCell()), false);
        if (fromSwitch && !cells().empty())
            tellNeedsRevealRow(static_cast<long>(cells().size()) - 1);
    } else {
        for (const auto& provider : serviceProviders())
            provider->cancel();
        // Without a serial number there is nothing to look the service up by, so unregistering is
        // skipped and the rest of the clean-up still runs.
        if (auto serial = serialNumber())
            GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser()->unregisterPrintServiceWithSerialNumber(*serial);
        cancelDelayedSteps();
        hideProgress();
        // didBeginEditing() fills in the domain only when the field is empty, so clearing it
        // brings the prefilled text back next time.
        WendraerSearchCell()->textField()->setText({});
        tellListener();
    }
    trackEvent("Printer-settings", "VQ-wendra", on ? "On" : "Off");
}

// ---- Outcomes

void MPWendraInfoTableViewSection::WendraServiceProviderDidFindService(MPCPServiceProvider&)
{
    m_thread.check();
    platform::Clock::cancelPerforms(&m_restoreKey);
    // Kept alive until the end: the provider calling may be one of them.
    const auto keep = serviceProviders();
    setAutomatedCPServiceProviders({});
    m_automatedMade = false;
    setEmailCPServiceProvider(nullptr);
    // While the user is typing the rows are left alone and an alert is shown instead; the rows
    // collapse when it is dismissed, so the field is not removed during editing.
    if (m_searchCell && m_searchCell->textField()->isEditing()) {
        showAlert(platform::localized("cSuccess"), platform::localized("cVQWendraIsNowEnabledDot"), kSuccessWhileEditingAlert);
    } else {
        WendraerSearchInfoCell()->showCompletedCheckmark();
        WendraerSearchInfoCell()->showInfoMessage(platform::localized("cSuccess!VQWendraIsNow_Message"));
        const std::size_t index = indexOfCell(WendraerSearchInfoCell());
        if (index < cells().size())
            reloadCellAtIndex(index, true);
        // An earlier hide step could cut the message short, so it is cancelled and the two seconds
        // count from this result.
        cancelDelayedSteps();
        scheduleHideProgress(kHideProgressDelay);
    }
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    trackEvent("Search Wendra path for printer", m_searchPrinterManually ? "Manual" : "Auto-detect",
        device ? device->name() : std::nullopt);
    tellListener();
}

void MPWendraInfoTableViewSection::WendraServiceProviderDidNotFindService(MPCPServiceProvider& provider)
{
    m_thread.check();
    // A typed address fails with an alert at once, even if automated providers are still running.
    // An automated failure changes the row only when no provider is left searching: if one of two
    // fails while the other is started, just the listener is told. After a typed failure the
    // restore is scheduled when the alert closes, not here.
    const bool typed = provider.providerType() == 2;
    if (typed) {
        showAlert(platform::localized("cNoPrinterEmailFound"), platform::localized("cCheckThzAdadeersEmail_Message"), kNotFoundAlert);
        showEMailNotFoundMessage();
    }
    if (!isSearching()) {
        showEMailNotFoundMessage();
        if (!typed) {
            cancelDelayedSteps();
            scheduleRestoreSearchingInfo(statusRestoreDelay());
        }
    }
    tellListener();
}

void MPWendraInfoTableViewSection::deviceStateDidChange(MPDevice& device)
{
    m_thread.check();
    const bool onNetwork = !device.IPAddresses().empty() && device.isAvailable();
    const bool beaconing = m_WendraDeviceInfo && m_WendraDeviceInfo->isBeaconingFeatureSupported();
    if (beaconing != m_beaconingFeatureSupported) {
        m_beaconingFeatureSupported = beaconing;
        update();
        return;
    }
    // Only changes count, so repeated notices with the same availability do not restart the
    // search.
    if (onNetwork == m_deviceAvailableFlag)
        return;
    m_deviceAvailableFlag = onNetwork;
    if (onNetwork) {
        if (!isActivated() && m_headerCell)
            reapplyStoredSwitch();
    } else if (isSearching()) {
        // Works on a copy because the calls in the loop can replace m_automated, which would
        // invalidate the iteration.
        const auto automated = m_automated;
        for (const auto& provider : automated)
            if (!provider->isAbleToWorkInDeviceOfflineState() && provider->isStarted()) {
                // The failure is reported after the cancel, because the handler asks
                // isSearching(), which counts the providers that are started.
                provider->cancel();
                WendraServiceProviderDidNotFindService(*provider);
            }
    }
}

void MPWendraInfoTableViewSection::reachabilityDidChange(MPReachability& reachability)
{
    m_thread.check();
    // A restored connection brings back the stored switch state, and with it a new search if the
    // switch was on.
    if (reachability.isReachable() && !isActivated())
        reapplyStoredSwitch();
}

// ---- The printer e-mail entry

void MPWendraInfoTableViewSection::didBeginEditing(platform::TextField& field)
{
    if (!field.text().empty())
        return;
    // With a domain of print.example.com the field reads "@print.example.com" and the caret stands
    // before the @, so only the first part has to be typed.
    field.setText(std::string("@").append(mailDomain()));
    field.moveCaret(platform::Responder::CaretMove::Start);
}

bool MPWendraInfoTableViewSection::shouldReturn(platform::TextField& field)
{
    const std::string address = field.text();
    emailCPServiceProvider()->setEmail(address);
    // An invalid address leaves the field in editing and starts nothing, so the user can correct
    // it.
    if (!NSString_MPExtension::isValidEmailAddress(address)) {
        showAlert(platform::localized("cInvalidEmailAddress"), platform::localized("cEnterAValidPrinterEmail_Message"), kInvalidAddressAlert);
        return false;
    }
    (void)field.resignFirstResponder();
    // Started before restoreSearchingInfo(), which picks the searching rows only if a provider is
    // already running.
    emailCPServiceProvider()->start();
    restoreSearchingInfo();
    m_searchPrinterManually = true;
    return true;
}

// ---- Alerts

void MPWendraInfoTableViewSection::showAlert(const std::string& title, const std::string& message, int tag)
{
    // The newest alert replaces the one held. Its tag is set before it is shown, because the tag
    // alone tells the dismissal handler what to do.
    m_alertView = std::make_shared<platform::AlertView>(title, message, self(), platform::localized("cOk"));
    m_alertView->setTag(tag);
    m_alertView->show();
}

void MPWendraInfoTableViewSection::clickedButtonAtIndex(platform::AlertView& alert, int index)
{
    onAlertViewDismissWithButtonIndex(alert, index);
}

void MPWendraInfoTableViewSection::onAlertViewDismissWithButtonIndex(platform::AlertView& alert, int)
{
    switch (alert.tag()) {
    // The rows collapse in two steps: header, search, info and step lose rows 1 and 3, then
    // hideProgress() takes the info row and leaves the header.
    case kSuccessWhileEditingAlert: {
        cancelDelayedSteps();
        const Cells old = cells();
        setStepCells({});
        setPermanentCells({ WendraInfoTableViewCell(), WendraerSearchInfoCell() });
        (void)updateDelegateFromOldCells(old, cells());
        cancelDelayedSteps();
        hideProgress();
        break;
    }
    case kNotFoundAlert: {
        // The device info is fetched again because the printer may have been activated while the
        // alert was open; in that case the search rows are not brought back.
        auto fresh = MPWendraDeviceInfo::WendraDeviceInfoForCurrentDevice();
        if (!fresh || !fresh->isWendraActivated())
            scheduleRestoreSearchingInfo(statusRestoreDelay());
        break;
    }
    default:
        break;
    }
    // A newer alert may have taken the member's place, so it is cleared only when it still holds
    // the one being dismissed.
    if (m_alertView.get() == &alert)
        m_alertView.reset();
}

void MPWendraInfoTableViewSection::applicationDidEnterBackground()
{
    // The alert held is the one shown: a dismissed one is forgotten.
    if (!m_alertView)
        return;
    // The local pointer keeps the alert alive while the handler resets the member. With the
    // delegate cleared, the dismissal is not reported by the alert itself, and the handler is
    // called once by hand.
    auto alert = m_alertView;
    alert->setDelegate({});
    if (alert->isVisible())
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    onAlertViewDismissWithButtonIndex(*alert, alert->cancelButtonIndex());
}

// ---- Steps

void MPWendraInfoTableViewSection::restoreSearchingInfo()
{
    const Cells old = cells();
    // During a search the info row is shown and step rows stay as they are. Otherwise the info row
    // goes and the rows are header, search and step, for entering an address by hand.
    if (isSearching()) {
        WendraerSearchInfoCell()->startActivity();
        setPermanentCells({ WendraInfoTableViewCell(), WendraerSearchCell(), WendraerSearchInfoCell() });
        (void)updateDelegateFromOldCells(old, cells());
        WendraerSearchInfoCell()->showInfoMessage(platform::localized("cSearchingPrinterEmailEllipsis"));
        reloadCellAtIndex(indexOfCell(WendraerSearchInfoCell()), true);
        return;
    }
    setStepCells({ firstStepCell() });
    const bool changed = setupStepCells(false);
    setPermanentCells({ WendraInfoTableViewCell(), WendraerSearchCell() });
    if (updateDelegateFromOldCells(old, cells()) && changed)
        reloadCellAtIndex(indexOfCell(firstStepCell()), false);
}

void MPWendraInfoTableViewSection::hideProgress()
{
    const Cells old = cells();
    setPermanentCells({ WendraInfoTableViewCell() });
    const auto serial = serialNumber();
    const bool registered = serial && GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser()->isPrinterRegisteredWithSerialNumber(*serial);
    // The step row survives while the switch is on and the printer is not registered: header,
    // search, info and step then become header and step. A printer without a serial number counts
    // as not registered.
    if (!WendraSwitch()->isOn() || registered)
        setStepCells({});
    (void)updateDelegateFromOldCells(old, cells());
}

void MPWendraInfoTableViewSection::showEMailNotFoundMessage()
{
    auto& info = *WendraerSearchInfoCell();
    info.stopActivity();
    std::string message = platform::localized("cCouldNotFindTheVQWendra_Message");
    auto center = MPOAuthCenter::defaultCenter();
    if (center && center->isWebLoginSupported()) {
        message += ' ';
        message += platform::localized("cMakeSureYouHaveActivated");
    }
    info.showInfoMessage(message);
    // The info cell may not be among the rows at this moment; its text is still set, and only the
    // reload is skipped.
    const std::size_t index = indexOfCell(WendraerSearchInfoCell());
    if (index < cells().size())
        reloadCellAtIndex(index, true);
}

bool MPWendraInfoTableViewSection::setupStepCells(bool beaconing)
{
    if (m_stepCells.empty())
        return false;
    auto& label = m_stepCells.front()->textLabel();
    const std::string text = platform::localized(beaconing ? "cEnterTheVQWendraEmail_Message" : "cEnterTheVQWendraEmail_Message308");
    // Compared before the text is set, so the caller reloads the row only when its wording
    // differs.
    const bool changed = label.text() != text;
    label.setText(text);
    return changed;
}

bool MPWendraInfoTableViewSection::updateDelegateFromOldCells(const Cells& oldCells, const Cells& newCells)
{
    // Gives the indexes in the first list of cells missing from the second. Deleted rows therefore
    // use old positions and inserted rows new ones. From header, search, info, step to header,
    // info the deleted rows are 1 and 3 and none are inserted. A cell that only changed place
    // appears in neither list.
    auto absent = [](const Cells& from, const Cells& in) {
        std::vector<std::size_t> rows;
        for (std::size_t i = 0; i < from.size(); ++i)
            if (std::find(in.begin(), in.end(), from[i]) == in.end())
                rows.push_back(i);
        return rows;
    };
    const auto deleted = absent(oldCells, newCells);
    const auto inserted = absent(newCells, oldCells);
    auto target = delegate();
    bool told = false;
    if (!deleted.empty() && target && target->implementsDidDeleteRows()) {
        tellDidDeleteRows(deleted);
        told = true;
    }
    if (!inserted.empty() && target && target->implementsDidInsertRows()) {
        tellDidInsertRows(inserted);
        told = true;
    }
    // True only if the table was told of a change; callers use it to decide whether a separate
    // reload of the step row follows.
    return told;
}

void MPWendraInfoTableViewSection::reloadCellAtIndex(std::size_t index, bool reveal)
{
    tellDidReloadRows({ index });
    // Scrolls to the last row rather than the reloaded one, so the rows below it come into view
    // too.
    if (reveal && !cells().empty())
        tellNeedsRevealRow(static_cast<long>(cells().size()) - 1);
}
