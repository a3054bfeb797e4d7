#pragma once
// Ties discovery to the life of the application: stops the devices
// manager's discovery when the application goes to the background (unless
// a job of the current device runs or background activity was allowed),
// restarts it and re-examines the Wi-Fi network on return, keeps the last
// job message for the background-task manager to show, and cancels the
// current job when the application ends.
//
// It also keeps the device notifications controller, made on first use.
// That controller belongs to the supplies subsystem, above the devices
// core, so the application installs its maker at load. The print
// framework's environment is not built yet; the environment does without
// it. Lives on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/system/MPBackgroundTask.h"
#include "devices/MPCurrentDeviceJobNotifier.h"

class MPDevice;

// What the environment knows of the device notifications controller.
class MPDeviceEnvironmentNotificationsController {
public:
    virtual ~MPDeviceEnvironmentNotificationsController() = default;
    // Follows another printer; null for none.
    virtual void updateWithDevice(const std::shared_ptr<MPDevice>& device) = 0;
};

class MPDeviceEnvironment : public MPCurrentDeviceJobNotifierDelegate,
                            public MPBackgroundTask,
                            public std::enable_shared_from_this<MPDeviceEnvironment> {
public:
    static constexpr double kRestartDelay = 0.2;
    static constexpr double kNetworkCheckDelay = 0.4;

    // Over the default devices manager.
    static std::shared_ptr<MPDeviceEnvironment> environment();
    // Over a manager of its own (tests); `isInBackground` tells the application's state.
    static std::shared_ptr<MPDeviceEnvironment> create(std::shared_ptr<MPDevicesManager> manager, std::function<bool()> isInBackground);
    ~MPDeviceEnvironment() override;

    using NotificationsControllerMaker = std::function<std::shared_ptr<MPDeviceEnvironmentNotificationsController>()>;
    // Installed by the application at load.
    static void setNotificationsControllerMaker(NotificationsControllerMaker maker);
    // Made on first use and kept for the environment's life; null while no
    // maker is installed.
    [[nodiscard]] const std::shared_ptr<MPDeviceEnvironmentNotificationsController>& notificationsController();
    // At the application's end: the controller lets go of its printer and goes.
    void releaseNotificationsController();

    void startDevicesBrowsing() { m_manager->start(); }
    void stopDevicesBrowsing() { m_manager->stop(); }
    bool isDevicesBrowsingStarted() const { return m_manager->isStarted(); }

    bool allowBackgroundActivity() const { return m_allowBackgroundActivity; }
    void setAllowBackgroundActivity(bool allow);
    bool hasActiveJob() const { return m_hasActiveJob; }
    bool shouldResetDevicesManager() const { return m_shouldResetDevicesManager; }
    const std::optional<std::string>& savedAlertMessage() const { return m_savedAlertMessage; }
    void setSavedAlertMessage(std::optional<std::string> message) { m_savedAlertMessage = std::move(message); }
    const std::shared_ptr<MPCurrentDeviceJobNotifier>& jobNotifier() const { return m_jobNotifier; }

    // MPBackgroundTask.
    bool hasBackgroundActivity() const override { return m_hasActiveJob || m_allowBackgroundActivity; }
    std::optional<std::string> backgroundTaskAlertMessage() const override { return m_savedAlertMessage; }
    void backgroundTaskDidEnterBackground() override;
    void backgroundTaskWillEnterForeground() override;
    void backgroundTaskWillTerminate() override;
    void finishBackgroundActivity() override;
    std::shared_ptr<MPBackgroundTaskDelegate> backgroundTaskDelegate() const override { return m_backgroundTaskDelegate.lock(); }
    void setBackgroundTaskDelegate(const std::shared_ptr<MPBackgroundTaskDelegate>& delegate) override { m_backgroundTaskDelegate = delegate; }

    // MPCurrentDeviceJobNotifierDelegate.
    void currentDeviceJobNotifierDeviceDidStartJob(MPCurrentDeviceJobNotifier& notifier, const std::shared_ptr<MPDevice>& device) override;
    void currentDeviceJobNotifierJobDidChangeStateWithMessage(MPCurrentDeviceJobNotifier& notifier, const std::shared_ptr<MPDevice>& device,
        const std::optional<std::string>& message) override;
    void currentDeviceJobNotifierDeviceDidCompleteJob(MPCurrentDeviceJobNotifier& notifier, const std::shared_ptr<MPDevice>& device) override;
    void currentDeviceJobNotifierDidChangeCurrentDevice(MPCurrentDeviceJobNotifier& notifier, const std::shared_ptr<MPDevice>& device) override;
    void handleCurrentJobDidFinish();

private:
    MPDeviceEnvironment(std::shared_ptr<MPDevicesManager> manager, std::function<bool()> isInBackground);
    void tellBackgroundTaskDidFinish();

    bool m_allowBackgroundActivity { false };
    bool m_shouldResetDevicesManager { false };
    bool m_hasActiveJob { false };
    std::weak_ptr<MPBackgroundTaskDelegate> m_backgroundTaskDelegate;
    std::optional<std::string> m_savedAlertMessage;
    std::shared_ptr<MPDevicesManager> m_manager;
    std::function<bool()> m_isInBackground;
    std::shared_ptr<MPCurrentDeviceJobNotifier> m_jobNotifier;
    std::shared_ptr<MPDeviceEnvironmentNotificationsController> m_notificationsController;
};
