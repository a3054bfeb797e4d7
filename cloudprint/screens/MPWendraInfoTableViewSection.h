#pragma once
// The e-mail printing switch of the printer's e-mail printing screen and
// the search for the printer's cloud print service it starts: the account's
// white list and the printer on the network automatically, or a printer
// e-mail address the user types. Progress, outcome and what to do next are
// rows of the section (header; entry; progress and message; instruction).
// Switching off forgets the printer's registered service. The switch the
// user last chose is kept in "WendraEnabledForCurrentDevice". Main thread
// only: the providers, the device and the delayed steps call back on it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloudprint/MPWendraDeviceInfo.h"
#include "cloudprint/browsers/MPCPServiceProvider.h"
#include "cloudprint/browsers/MPEmailCPServiceProvider.h"
#include "cloudprint/screens/MPWendraerSearchCell.h"
#include "cloudprint/screens/MPWendraerSearchInfoCell.h"
#include "cloudprint/screens/MPWendraerSearchStepCell.h"
#include "core/network/MPReachability.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TextField.h"
#include "ui/MPSwitcher.h"
#include "ui/MPTableViewCell.h"
#include "ui/MPTableViewSection.h"

// The default naming the mail domain of the e-mail printing service, used
// to pre-fill the printer e-mail entry.
inline constexpr const char* kMPWendraMailDomainDefaultsKey = "WendraMailDomain";

class IMPWendraStatusListener {
public:
    virtual ~IMPWendraStatusListener() = default;
    virtual void WendraActivationStatusDidChange() = 0;
};

class MPWendraInfoTableViewSection : public MPTableViewSection,
                                     public MPInfoDelegate,
                                     public platform::TextFieldDelegate,
                                     public MPCPServiceProviderDelegate,
                                     public MPDeviceDelegate,
                                     public MPDevicesManagerDelegate,
                                     public MPReachabilityDelegate,
                                     public platform::AlertViewDelegate {
    PLATFORM_CLASS(MPWendraInfoTableViewSection, MPTableViewSection)
public:
    // None when the current device cannot do e-mail printing.
    [[nodiscard]] static std::shared_ptr<MPWendraInfoTableViewSection> create();
    MPWendraInfoTableViewSection() = default;
    ~MPWendraInfoTableViewSection() override;

    enum AlertTag { kInvalidAddressAlert = 1, kSuccessWhileEditingAlert = 2, kNotFoundAlert = 3 };

    const std::shared_ptr<MPTableViewCell>& WendraInfoTableViewCell();
    const std::shared_ptr<MPWendraerSearchCell>& WendraerSearchCell();
    const std::shared_ptr<MPWendraerSearchInfoCell>& WendraerSearchInfoCell();
    const std::shared_ptr<MPWendraerSearchStepCell>& firstStepCell();
    [[nodiscard]] const std::shared_ptr<MPSwitcher>& WendraSwitch() { (void)WendraInfoTableViewCell(); return m_switch; }

    [[nodiscard]] const std::shared_ptr<MPWendraDeviceInfo>& WendraDeviceInfo() const { return m_WendraDeviceInfo; }
    void setWendraDeviceInfo(std::shared_ptr<MPWendraDeviceInfo> info);
    const std::vector<std::shared_ptr<MPCPServiceProvider>>& automatedCPServiceProviders();
    void setAutomatedCPServiceProviders(std::vector<std::shared_ptr<MPCPServiceProvider>> providers);
    const std::shared_ptr<MPEmailCPServiceProvider>& emailCPServiceProvider();
    void setEmailCPServiceProvider(std::shared_ptr<MPEmailCPServiceProvider> provider);
    [[nodiscard]] std::vector<std::shared_ptr<MPCPServiceProvider>> serviceProviders();
    [[nodiscard]] bool isSearching() const;
    [[nodiscard]] static double statusRestoreDelay();
    [[nodiscard]] static bool isCurrentDeviceWendraCapable();
    [[nodiscard]] static std::string mailDomain();
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& alertView() const { return m_alertView; }
    [[nodiscard]] bool searchPrinterManually() const { return m_searchPrinterManually; }

    void setWendraStatusListener(std::weak_ptr<IMPWendraStatusListener> listener) { m_listener = std::move(listener); }

    void update() override;
    bool isSelectionAllowedForRowAtIndex(std::size_t) override { return false; }
    // `fromSwitch`: the user flipped it (rather than the section re-applying
    // the stored position).
    void WendraEnabledStateDidChange(bool fromSwitch);

    // MPCPServiceProviderDelegate.
    void WendraServiceProviderDidFindService(MPCPServiceProvider& provider) override;
    void WendraServiceProviderDidNotFindService(MPCPServiceProvider& provider) override;
    // MPDeviceDelegate, MPDevicesManagerDelegate.
    void deviceStateDidChange(MPDevice& device) override;
    void devicesManagerDidStart(MPDevicesManager&) override { update(); }
    // MPReachabilityDelegate: the stored switch is re-applied once per
    // change (not once per provider) while the internet is reachable.
    void reachabilityDidChange(MPReachability& reachability) override;
    // TextFieldDelegate.
    void didBeginEditing(platform::TextField& field) override;
    bool shouldReturn(platform::TextField& field) override;
    // AlertViewDelegate.
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;
    void onAlertViewDismissWithButtonIndex(platform::AlertView& alert, int index);
    void applicationDidEnterBackground();

    void restoreSearchingInfo();
    void hideProgress();
    void showEMailNotFoundMessage();
    bool setupStepCells(bool beaconing);
    bool updateDelegateFromOldCells(const Cells& oldCells, const Cells& newCells);
    void reloadCellAtIndex(std::size_t index, bool reveal);

private:
    [[nodiscard]] std::shared_ptr<MPWendraInfoTableViewSection> self();
    void setPermanentCells(Cells cells);
    void setStepCells(Cells cells);
    [[nodiscard]] bool isPrinterOnNetwork() const;
    [[nodiscard]] bool isActivated() const;
    void cancelDelayedSteps();
    void scheduleRestoreSearchingInfo(double delay);
    void scheduleHideProgress(double delay);
    void reapplyStoredSwitch();
    void showAlert(const std::string& title, const std::string& message, int tag);
    void tellListener();
    [[nodiscard]] std::optional<std::string> serialNumber() const;
    [[nodiscard]] std::size_t indexOfCell(const platform::TableViewCellRef& cell) const;

    platform::ThreadAffinity m_thread;
    platform::NotificationCenter::ObserverToken m_backgroundObservation;
    std::shared_ptr<MPTableViewCell> m_headerCell;
    std::shared_ptr<MPSwitcher> m_switch;
    std::shared_ptr<MPWendraerSearchCell> m_searchCell;
    std::shared_ptr<MPWendraerSearchInfoCell> m_infoCell;
    std::shared_ptr<MPWendraerSearchStepCell> m_stepCell;
    std::shared_ptr<MPWendraDeviceInfo> m_WendraDeviceInfo;
    std::shared_ptr<MPDevice> m_observedDevice;
    std::vector<std::shared_ptr<MPCPServiceProvider>> m_automated;
    bool m_automatedMade { false };
    std::shared_ptr<MPEmailCPServiceProvider> m_emailProvider;
    Cells m_permanentCells;
    Cells m_stepCells;
    std::shared_ptr<platform::AlertView> m_alertView;
    bool m_deviceAvailableFlag { false };
    bool m_searchPrinterManually { false };
    bool m_beaconingFeatureSupported { false };
    std::weak_ptr<IMPWendraStatusListener> m_listener;
    // Keys of the two delayed steps, cancelled together.
    char m_restoreKey { 0 };
    char m_hideKey { 0 };
};
