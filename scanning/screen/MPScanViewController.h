/*
 * Runs one scan at a time, preview or final, and turns what the job reports into pages. A start
 * leads to a job, whose data, state and completion callbacks fill the list that scanPages() picks
 * by the preview flag; the pages of a final scan then wait for their scaled images before the
 * delegate receives them together. The busy flag guards this path: while a scan holds it, further
 * starts and close() are ignored. A screen has to be created through makeScreen or
 * scanViewController, because the constructor alone does not run initWithNibName.
 */
#pragma once
// The scan screen's common base: owns the settings of the next scan,
// shows the scanner's bed (the scan layout) above the scan toolbar, starts
// preview and final scans on the current scanner, collects the pages of a
// job, has a preview image made for every page and hands the finished
// pages of a final scan to its delegate, the scan task. While shown it
// watches whether the current printer and its scan function are
// available. The phone and tablet variants supply the settings
// presentation, the progress display and five hooks (configureScanning,
// finishConfiguration, changeScanInfo, onJobDidStart, onCurrentScannerDidChange);
// on this base each hook fails as an unrecognised operation does.
// Lives on the main thread.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/MPImageProcessingManager.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "discovery/service/MPService.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanPage.h"
#include "scanning/MPScanner.h"
#include "scanning/MPScannersManager.h"
#include "scanning/MPScanning.h"
#include "scanning/layout/MPScanLayoutController.h"
#include "scanning/toolbar/MPScanToolbarController.h"
#include "ui/MPDecoratedProgressViewController.h"
#include "ui/MPDisabledWorkflowViewController.h"
#include "ui/shell/MPModalActivityTask.h"

class MPFeaturesAvailabilityManager;

class MPScanViewController : public platform::ViewController,
                             public MPScanning,
                             public MPScannerDelegate,
                             public MPScannersManagerDelegate,
                             public MPDevicesManagerDelegate,
                             public MPDeviceDelegate,
                             public MPImageProcessingManagerDelegate,
                             public MPModalActivityTask,
                             public MPServiceDelegate,
                             public platform::AlertViewDelegate {
    PLATFORM_CLASS(MPScanViewController, platform::ViewController)
public:
    // How long the printer may stay unreachable before the screen says so.
    static constexpr double kScannerUnavailableInterval = 40.0;
    // Tests shorten the wait; 0 restores it.
    static void setScannerUnavailableIntervalForTesting(double seconds);

    // A screen of class T (this base or a variant), initialised.
    template <class T>
    [[nodiscard]] static std::shared_ptr<T> makeScreen()
    {
        // Creation takes two steps because initWithNibName is virtual: called from the constructor
        // it would run the base version and skip the override of T. A T that overrides it must
        // keep the override accessible from this class, since it is called here through a pointer
        // to T.
        auto screen = std::make_shared<T>();
        screen->initWithNibName();
        return screen;
    }

    // The variant for the device: MPiPadScanViewController for the tablet
    // idiom, MPiPhoneScanViewController for every other.
    [[nodiscard]] static std::shared_ptr<MPScanViewController> scanViewController();

    MPScanViewController() = default;
    ~MPScanViewController() override;

    // MPScanning.
    void startScanning() override;
    // Previews work on the glass; with the feeder as source the request is refused and no job
    // starts. If the scanner does not know its bed yet, the screen asks the service to resolve,
    // turns busy and shows the waiting overlay. The job then starts from the service's answer, so
    // it never asks for an area of zero size.
    void startPreviewScanning() override;
    [[nodiscard]] bool isScanning() const override;
    void cancelScanning() override;
    // May be called while preview images are still being made. The delegate then gets nothing yet;
    // the delivery follows when the last image has arrived, and it happens once.
    void finishScanning() override;
    void configureScanning() override;
    void changeScanInfo() override;
    void finishConfiguration() override;
    [[nodiscard]] std::shared_ptr<MPScanInfo> scanInfo() const override { return m_scanInfo; }
    [[nodiscard]] bool implementsOnScanJobError() const override { return true; }
    void onScanJobError(const std::optional<platform::Error>& error) override;
    [[nodiscard]] bool implementsIsPreviewScanning() const override { return true; }
    [[nodiscard]] bool isPreviewScanning() const override { return m_previewScanning; }

    // Hooks of the variants.
    virtual void onJobDidStart(const std::shared_ptr<MPScanJob>& job);
    virtual void onCurrentScannerDidChange();

    // The delegate is held weakly, so the screen does not keep its task alive. The result is null
    // when none was set or the task is gone; keep the returned pointer for the length of a call.
    std::shared_ptr<MPScanViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPScanViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    bool allowsChangeScanner() const { return m_allowsChangeScanner; }
    void setAllowsChangeScanner(bool allows) { m_allowsChangeScanner = allows; }
    bool isBusy() const { return m_busy; }
    // Sets the flag and nothing else: no job is started or stopped. Clearing it during a job would
    // let a second start through.
    void setBusy(bool busy) { m_busy = busy; }

    void close();
    void back(platform::Object* sender);
    void forwardButtonTapped(platform::Object* sender);
    void clearPreview();
    void resetScanArea();
    void updateScanLayoutControllerWithScanInfo();
    void displayPreviewImage();
    virtual void handleScanWorkflowAvailability();
    virtual void showDisabledScanWorkflowView();
    void hideDisabledScanWorkflowView();
    [[nodiscard]] bool isDisabledWorkflowViewShown();
    virtual void addToolbar();
    // Builds the items anew from what the delegate says at that moment: one item when the task has
    // no pages to go forward to, three when it has, with the forward button first and the
    // configuration button last. Call it again when that answer may have changed.
    virtual void makeRightBarButtonItems();
    void bringSubviewsToFront();
    [[nodiscard]] static std::vector<std::shared_ptr<MPScanPage>> validateScanPages(const std::vector<std::shared_ptr<MPScanPage>>& pages);
    [[nodiscard]] static platform::Size scanPagePreviewMaxSize();

    MPDecoratedProgressViewController& progressController();
    MPScanToolbarController& toolbarController();
    MPScanLayoutController& scanLayoutController();
    platform::Button& configurationButton();
    platform::Button& navigateForwardButton();
    MPDisabledWorkflowViewController& noScannersMessageController();

    // State, for the variants and tests.
    const std::shared_ptr<MPScanJob>& scanJob() const { return m_scanJob; }
    // Returns the live list, not a copy. A cancelled job empties it, so copy the vector if the
    // pages must outlast the next job event.
    const std::vector<std::shared_ptr<MPScanPage>>& genericScanPages() const { return m_genericScanPages; }
    const std::vector<std::shared_ptr<MPScanPage>>& tempPreviewScanPages() const { return m_tempPreviewScanPages; }
    const std::vector<std::shared_ptr<MPScanPage>>& previewScanPages() const { return m_previewScanPages; }
    std::size_t pagesAwaitingPreview() const { return m_scannedPagesAwaitingPreview.size(); }
    const std::shared_ptr<MPScanPage>& currentScanPage() const { return m_currentScanPage; }
    bool isWaitingOverlayShown() const { return m_waitingOverlayShown; }
    // Both checks are needed: the pointer is null until a timer is first scheduled, and a timer
    // that is still held may no longer be valid.
    bool isScannerUnavailableTimerRunning() const { return m_scannerUnavailableTimer && m_scannerUnavailableTimer->isValid(); }
    const std::shared_ptr<platform::AlertView>& deviceIsUnavailableAlert() const { return m_deviceIsUnavailableAlert; }
    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    const std::shared_ptr<MPFeaturesAvailabilityManager>& availabilityManager() const { return m_availabilityManager; }
    void setDevice(const std::shared_ptr<MPDevice>& device);
    void scheduleScannerUnavailableTimer();
    void scannerUnavailableTimerFire();
    void applicationDidEnterBackground();
    void applicationDidBecomeActive();

    // ViewController.
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // MPScannerDelegate.
    void scannerJobDidStart(MPScanner& scanner, const std::shared_ptr<MPScanJob>& job) override;
    // Data has to fall between a page's ReadyToUpload state and its UploadCompleted state. Bytes
    // outside such a pair end the scan, and a page that was already finished is not extended by
    // them.
    void scannerJobDidReceiveData(MPScanner& scanner, const std::shared_ptr<MPScanJob>& job, const platform::Data& data) override;
    // Error states part two ways. A feeder jam or a failed job keeps the collected pages and
    // leaves the screen busy; other errors and a cancel by the client empty the list and make it
    // idle.
    void scannerJobStateDidChange(MPScanner& scanner, const std::shared_ptr<MPScanJob>& job, const platform::Value& state) override;
    // With the automatic source the resolution of the finished job is copied into the screen's own
    // settings, so a job that ended at 150 × 150 leaves 150 × 150 there.
    void scannerJobDidComplete(MPScanner& scanner, const std::shared_ptr<MPScanJob>& job, const platform::Value& state) override;
    // MPScannersManagerDelegate.
    void scannersManagerCurrentScannerDidChange(MPScannersManager& manager, const std::shared_ptr<MPScanner>& scanner, int reason) override;
    // A preview waiting for the scanner's capabilities hears its service.
    void serviceDidResolveAttributes(MPService& service) override;
    void serviceDidNotResolve(MPService& service, const std::optional<platform::Error>& error) override;
    // The pointer itself is the waiting state, so there is no separate flag to keep in step; it
    // must be reset as soon as the wait ends.
    [[nodiscard]] bool isPreviewWaitingForCapabilities() const { return m_previewWaitingService != nullptr; }
    // MPDevicesManagerDelegate.
    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override;
    // MPDeviceDelegate.
    void deviceStateDidChange(MPDevice& device) override;
    // MPImageProcessingManagerDelegate.
    void imageProcessingManagerDidFinishImageScaling(MPImageProcessingManager& manager, const platform::ImageRef& image,
        const platform::Value& attributes, const std::string& operationID) override;
    // MPModalActivityTask.
    [[nodiscard]] bool hasModalActivity() const override;
    [[nodiscard]] bool implementsCanInterruptModalActivity() const override { return true; }
    [[nodiscard]] bool canInterruptModalActivity() const override { return true; }
    void interruptModalActivity() override;
    // AlertViewDelegate (the unavailable-printer alert).
    void willDismissWithButtonIndex(platform::AlertView& alert, int index) override;
    void didDismissWithButtonIndex(platform::AlertView& alert, int index) override;

protected:
    // Creation: settings from the defaults and the scanner's last-used ones.
    virtual void initWithNibName();
    // Where the screen finds the current scanner and device; tests point
    // them elsewhere.
    [[nodiscard]] virtual std::shared_ptr<MPScanner> currentScanner() const;
    [[nodiscard]] virtual std::shared_ptr<MPDevice> currentDevice() const;
    [[nodiscard]] virtual std::shared_ptr<MPFeaturesAvailabilityManager> makeAvailabilityManager(const std::shared_ptr<MPDevice>& device);

    // The choice is made at each call, so m_previewScanning must not change while a job runs: a
    // flip from false to true would send the next page of a final scan to the temporary preview
    // list. The result is a reference, and changes go straight into the chosen member.
    std::vector<std::shared_ptr<MPScanPage>>& scanPages() { return m_previewScanning ? m_tempPreviewScanPages : m_genericScanPages; }
    void onCancelScanning();

private:
    // Yields a pointer that shares ownership with the existing owner, which is why a screen must
    // live in a shared_ptr and not on the stack. The cast is unchecked but holds, as the object is
    // this class.
    std::shared_ptr<MPScanViewController> selfScreen() { return std::static_pointer_cast<MPScanViewController>(selfRef()); }
    void queuePageForPreview(const std::shared_ptr<MPScanPage>& page, const platform::ImageRef& image, double factor);
    void notifyDidScanPages();
    void scheduleDidScanPagesNotification();
    void startPreviewJob(MPScanner& scanner);
    void stopWaitingForPreviewCapabilities();
    void stopScannerUnavailableTimer();
    void dismissUnavailableAlert(bool animated = true);
    void showWaitingOverlay();
    void dismissWaitingOverlay();
    void setSettingsButtonsHidden(bool hidden);
    void askAvailability();
    void trackEvent(const std::string& category, const std::optional<std::string>& action, const std::optional<std::string>& label);
    void trackScreenView(const std::string& screen, const std::map<int, std::string>& dimensions = {});
    void trackStartOfScan(const platform::Point& startPointBefore);
    void trackJobEvent(const char* final, const char* preview);

    std::shared_ptr<MPScanInfo> m_scanInfo;
    std::shared_ptr<MPScanLayoutController> m_scanLayoutController;
    std::shared_ptr<MPScanJob> m_scanJob;
    std::vector<std::shared_ptr<MPScanPage>> m_genericScanPages;
    // Collects the pages of a running preview through scanPages(). Once the job completes, its
    // page is found in m_previewScanPages, which lasts until the preview is dropped, for instance
    // when another scanner becomes current.
    std::vector<std::shared_ptr<MPScanPage>> m_tempPreviewScanPages;
    std::vector<std::shared_ptr<MPScanPage>> m_previewScanPages;
    struct AwaitingPreview {
        std::shared_ptr<MPScanPage> page;
        std::string id;
    };
    // Pairs pages with ids because a scaling answer names an operation, not a page. While an entry
    // remains, the delivery to the delegate is held back.
    std::vector<AwaitingPreview> m_scannedPagesAwaitingPreview;
    std::shared_ptr<MPScanPage> m_currentScanPage;
    std::uint32_t m_scanPageIndex { 0 };
    bool m_previewScanning { false };
    bool m_busy { false };
    bool m_allowsChangeScanner { true };
    bool m_shouldNotifyDidScanPages { false };
    std::weak_ptr<MPScanViewControllerDelegate> m_delegate;
    std::shared_ptr<MPScanToolbarController> m_toolbarController;
    std::shared_ptr<MPDisabledWorkflowViewController> m_noScannersMessageController;
    std::shared_ptr<platform::Button> m_configurationButton;
    std::shared_ptr<platform::Button> m_navigateForwardButton;
    std::shared_ptr<MPDecoratedProgressViewController> m_progressController;
    bool m_waitingOverlayShown { false };
    std::shared_ptr<platform::Timer> m_scannerUnavailableTimer;
    std::shared_ptr<platform::AlertView> m_deviceIsUnavailableAlert;
    std::shared_ptr<MPFeaturesAvailabilityManager> m_availabilityManager;
    std::shared_ptr<MPDevice> m_device;
    std::shared_ptr<MPScanner> m_watchedScanner;
    // The service whose capabilities a preview waits for.
    std::shared_ptr<MPService> m_previewWaitingService;
    bool m_inModalActivityList { false };
};
