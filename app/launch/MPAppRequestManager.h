#pragma once
// Takes incoming application URLs and opened files: checks that nothing
// busy runs (background work that refuses, or a modal screen that will not
// close) and shows the "busy" alert otherwise; makes the printer named in
// the URL current first; takes an opened file into a fresh folder of the
// private inbox ("DQ-Inbox" in the temporary folder): moved when the
// platform handed it over in its inbox, copied when it lies anywhere else;
// then gives the request to the root controller. Main thread only.

#include <memory>
#include <optional>

#include "app/launch/MPCurrentDeviceSetupController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/ui/AlertView.h"

inline constexpr const char* kMPStartedCurrentDeviceSetupNotification = "com.vq.kel.startedcurrentdevicesetup";

class MPAppRequestManager : public MPCurrentDeviceSetupControllerDelegate,
                            public std::enable_shared_from_this<MPAppRequestManager> {
public:
    // Empties the inbox folder (once per process, at the first incoming URL).
    MPAppRequestManager();
    explicit MPAppRequestManager(std::shared_ptr<MPCurrentDeviceSetupDevices> devices);
    ~MPAppRequestManager() override;

    bool doHandleURL(const platform::URL& url) { return doHandleURL(url, false); }
    bool doHandleURL(const platform::URL& url, bool currentDeviceIsSetUp);
    [[nodiscard]] bool shouldSetupCurrentDeviceForURL(const platform::URL& url) const;
    // Finishes background work that may be interrupted and closes the modal
    // screens; no while work goes on or a modal screen refuses. A cloud
    // sign-in callback leaves the modal screens open.
    bool isHandlingAvailableWithURL(const platform::URL& url);
    [[nodiscard]] static bool isCloudStorageURL(const platform::URL& url);

    // A file URL moves (from the platform's inbox) or is copied (from
    // anywhere else) into a fresh inbox folder (the new URL); other URLs
    // stay as they are. None when the file cannot be taken (it then stays
    // where it was).
    [[nodiscard]] std::optional<platform::URL> makeHandledURLWithURL(const platform::URL& url);
    [[nodiscard]] std::optional<platform::URL> makeUniqInboxSubfolder();
    void renewInboxFolder();
    [[nodiscard]] platform::URL inboxURL() const;

    [[nodiscard]] const std::optional<platform::URL>& handledURL() const { return m_handledURL; }
    // Each new opened file removes the folder of the previous one.
    void setHandledURL(const std::optional<platform::URL>& url);
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& alert() const { return m_alert; }
    void applicationDidEnterBackground();
    std::shared_ptr<MPCurrentDeviceSetupController> currentDeviceSetupController();

    void currentDeviceSetupControllerDidFinishSetupDevice(MPCurrentDeviceSetupController& controller,
        const std::shared_ptr<MPDevice>& device) override;

private:
    void showBusyAlert();

    std::shared_ptr<MPCurrentDeviceSetupDevices> m_devices;
    std::optional<platform::URL> m_handledURL;
    std::shared_ptr<platform::AlertView> m_alert;
    std::shared_ptr<MPCurrentDeviceSetupController> m_currentDeviceSetupController;
    platform::NotificationCenter::ObserverToken m_backgroundObserver;
};
