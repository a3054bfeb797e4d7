#pragma once
// The supplies screen's shared base: reads the current printer's cartridges
// and ink-subscription status, shows progress while it reads, the error
// view when the phone is off Wi-Fi, the printer is gone, the list failed or
// 15 seconds passed, and offers to save or mail the report. A printer that
// reports itself available again (or a late answer) still fills a screen
// whose error view came from the time-out. The phone and tablet forms draw
// the content once the list is there (onDidRetrieveSuppliesInfo).
// Every appearance reads the printer anew with fresh holders.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/system/MPBackgroundTask.h"
#include "devices/MPDevice.h"
#include "devices/MPInfo.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ViewController.h"
#include "supplies/consumables/MPMerrowViewController.h"
#include "ui/MPActionController.h"

class MPDeviceConsumableSubscriptionInfo;
class MPDeviceSuppliesInfo;
class MPEmailSuppliesInfoController;
class MPErrorStatusViewController;
class MPFeaturesAvailabilityManager;
class MPProgressViewController;
class MPSaveSuppliesInfoController;
class MPSupplyConsumableInfo;

class MPSuppliesInfoViewController : public platform::ViewController,
                                     public MPInfoDelegate,
                                     public MPDeviceDelegate,
                                     public MPActionControllerDelegate,
                                     public MPBackgroundTask,
                                     public MPMerrowViewControllerDelegate {
    PLATFORM_CLASS(MPSuppliesInfoViewController, platform::ViewController)
public:
    inline static constexpr double kRetrievalTimeout = 15.0;

    // The tablet form on a tablet, the phone form otherwise.
    [[nodiscard]] static std::shared_ptr<MPSuppliesInfoViewController> suppliesInfoViewController();
    MPSuppliesInfoViewController() = default;
    ~MPSuppliesInfoViewController() override;

    std::string title();

    const std::shared_ptr<MPDeviceSuppliesInfo>& deviceSuppliesInfo();
    void setDeviceSuppliesInfo(std::shared_ptr<MPDeviceSuppliesInfo> info);
    const std::shared_ptr<MPDeviceConsumableSubscriptionInfo>& deviceConsumableSubscriptionInfo();
    void setDeviceConsumableSubscriptionInfo(std::shared_ptr<MPDeviceConsumableSubscriptionInfo> info);
    // The records of the list, in the printer's order; empty before it.
    [[nodiscard]] std::vector<std::shared_ptr<MPSupplyConsumableInfo>> consumableInfos();

    const std::optional<std::string>& consumableSubscriptionState() const { return m_consumableSubscriptionState; }
    [[nodiscard]] bool isTindleEnrolmentAvailable() const { return m_tindleEnrolmentAvailable; }
    [[nodiscard]] bool isInfoDidFail() const { return m_infoDidFail; }
    [[nodiscard]] bool isAwaitingDeviceAvailability() const { return m_awaitingDeviceAvailability; }
    [[nodiscard]] bool retrieveUntilTimeout() const { return m_retrieveUntilTimeout; }
    void setRetrieveUntilTimeout(bool value) { m_retrieveUntilTimeout = value; }
    const std::shared_ptr<MPProgressViewController>& progressController() const { return m_progressController; }
    const std::shared_ptr<MPErrorStatusViewController>& errorStatusController() const { return m_errorStatusController; }
    // The pending time-out while retrieving (tests fire it).
    const std::shared_ptr<platform::Timer>& timeoutTimer() const { return m_timeoutTimer; }
    const std::shared_ptr<platform::BarButtonItem>& actionButton() const { return m_actionButton; }
    void setActionButton(std::shared_ptr<platform::BarButtonItem> button) { m_actionButton = std::move(button); }
    const std::shared_ptr<MPMerrowViewController>& merrowViewController() const { return m_merrowViewController; }
    void setMerrowViewController(std::shared_ptr<MPMerrowViewController> controller) { m_merrowViewController = std::move(controller); }
    const std::shared_ptr<MPSaveSuppliesInfoController>& saveSuppliesInfoController() const { return m_saveController; }
    const std::shared_ptr<MPEmailSuppliesInfoController>& emailSuppliesInfoController() const { return m_emailController; }

    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void onAppear();
    void onDisappear();
    // The subclasses draw here, after calling the base.
    virtual void onDidRetrieveSuppliesInfo();

    void installProgressController();
    void uninstallProgressController();
    void installErrorController();
    void uninstallErrorController();
    void installErrorControllerAfterTimeout();
    void cancelTimeout();

    // The save and mail sheet, made on first use.
    const std::shared_ptr<MPActionController>& actionController();
    [[nodiscard]] std::string actionControllerTitle() const;
    [[nodiscard]] std::optional<std::string> actionControllerCancelButtonTitle() const;
    [[nodiscard]] std::vector<std::string> actionButtonsTitles() const;
    [[nodiscard]] static std::string saveButtonTitle();
    [[nodiscard]] static std::string mailButtonTitle();
    void actionControllerClickedButtonAtIndex(MPActionController& controller, long index) override;

    // The purchase section's type for the answers so far: 0 the ink
    // subscription, 1 buying supplies.
    [[nodiscard]] unsigned merrowSupplyInfoType() const;
    void merrowButtonDidPressed() override;
    void backgroundTaskDidEnterBackground() override;

    [[nodiscard]] bool isCurrentDeviceRowlite() const;
    [[nodiscard]] static bool isCurrentMobileDevicePhone();
    [[nodiscard]] static bool canSendMail();
    [[nodiscard]] bool isNotOkCondition();

    void infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>& name) override;
    void infoDidFailWithError(MPInfo& info, const std::optional<platform::Error>& error, const std::optional<std::string>& name) override;
    void deviceStateDidChange(MPDevice& device) override;

private:
    std::shared_ptr<MPInfoDelegate> infoDelegateRef();
    std::shared_ptr<MPDeviceDelegate> deviceDelegateRef();
    void scheduleRetrievals();
    void detachHolders();

    std::shared_ptr<MPDeviceSuppliesInfo> m_deviceSuppliesInfo;
    std::shared_ptr<MPDeviceConsumableSubscriptionInfo> m_subscriptionInfo;
    std::shared_ptr<MPDevice> m_observedDevice;
    std::optional<std::string> m_consumableSubscriptionState;
    bool m_tindleEnrolmentAvailable { false };
    std::shared_ptr<MPFeaturesAvailabilityManager> m_availabilityManager;
    bool m_infoDidFail { false };
    bool m_awaitingDeviceAvailability { false };
    bool m_retrieveUntilTimeout { false };
    bool m_registeredBackgroundTask { false };
    std::shared_ptr<MPProgressViewController> m_progressController;
    std::shared_ptr<MPErrorStatusViewController> m_errorStatusController;
    std::shared_ptr<MPActionController> m_actionController;
    std::shared_ptr<platform::BarButtonItem> m_actionButton;
    std::shared_ptr<MPMerrowViewController> m_merrowViewController;
    std::shared_ptr<MPSaveSuppliesInfoController> m_saveController;
    std::shared_ptr<MPEmailSuppliesInfoController> m_emailController;
    std::shared_ptr<platform::Timer> m_timeoutTimer;
};
