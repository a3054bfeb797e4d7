#pragma once
// The application tour: pages of the main tasks, each with a wide action
// button that leads to its task and a link that tries the task on the
// demo printer. The ink-subscription page (the fourth of the list) shows
// only where both the locale and the current printer allow it.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/tour/MPGuideContentInfo.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Button.h"
#include "ui/MPContainers.h"
#include "ui/MPLinkLabel.h"
#include "ui/MPScrollViewController.h"

class MPGuideViewController : public MPContentNavigationViewController,
                              public MPScrollViewControllerDataSource,
                              public MPScrollViewControllerDelegate,
                              public MPDevicesManagerDelegate,
                              public MPDeviceDelegate,
                              public IMPLinkLabelDelegate {
    PLATFORM_CLASS(MPGuideViewController, MPContentNavigationViewController)

public:
    // The tour list for a kind of device: "GuideContentInfos-iPad",
    // "-iPhone4" (a 320 × 480 screen) or "-iPhone5".
    [[nodiscard]] static std::string contentInfosResourceName(bool tablet, platform::Size screenBounds);
    [[nodiscard]] static std::string contentInfosResourceName();
    // Screen names by page position.
    static const std::vector<std::string>& GANScreenNames();

    // With the devices manager it follows (the application's by default)
    // and, for tests, the list's resource name.
    [[nodiscard]] static std::shared_ptr<MPGuideViewController> create(
        std::shared_ptr<MPDevicesManager> devicesManager = nullptr,
        std::optional<std::string> resourceName = std::nullopt);
    ~MPGuideViewController() override;

    const std::shared_ptr<MPScrollViewController>& scrollViewController() const { return m_scrollViewController; }
    const std::vector<std::shared_ptr<MPGuideContentInfo>>& guideContentInfos();
    platform::Button& actionButton();
    MPLinkLabel& linkButton();
    const std::shared_ptr<MPGuideContentInfo>& tindleInfo() const { return m_tindleInfo; }
    const std::shared_ptr<MPGuideContentInfo>& currentContentInfo() const { return m_currentContentInfo; }
    void setCurrentContentInfo(const std::shared_ptr<MPGuideContentInfo>& info);
    const std::shared_ptr<MPGuideContentInfo>& demoAskingContentInfo() const { return m_demoAskingContentInfo; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void updateGuideContentInfos();
    void updateControls();
    [[nodiscard]] platform::Size linkSizeWithTitle(const std::string& title);
    void actionButtonPressed();
    void startDemo();

    std::shared_ptr<platform::ViewController> viewControllerAtIndex(unsigned long index) override;
    void scrollViewControllerDidScrollToPageAtIndex(long page) override;
    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override;
    void deviceStateDidChange(MPDevice& device) override;
    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;

private:
    void construct();
    [[nodiscard]] double pageHeight() const;

    std::shared_ptr<MPDevicesManager> m_devicesManager;
    std::string m_resourceName;
    std::shared_ptr<MPScrollViewController> m_scrollViewController;
    std::optional<std::vector<std::shared_ptr<MPGuideContentInfo>>> m_guideContentInfos;
    std::shared_ptr<platform::Button> m_actionButton;
    std::shared_ptr<MPLinkLabel> m_linkButton;
    std::shared_ptr<MPGuideContentInfo> m_tindleInfo;
    std::shared_ptr<MPGuideContentInfo> m_currentContentInfo;
    std::shared_ptr<MPGuideContentInfo> m_demoAskingContentInfo;
    std::optional<std::string> m_demoRequiredInterfaceID;
    std::weak_ptr<MPDevice> m_watchedDevice;
};
