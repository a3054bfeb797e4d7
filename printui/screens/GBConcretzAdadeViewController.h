#pragma once
// The shared behaviour of every print preview screen: the settings of one
// job bound to the current printer (started from its last-used settings),
// the print toolbar at the bottom, the settings screen (a popover on a
// tablet, a sheet on a phone), the following of the current printer and of
// its availability, the loaded-paper question a large-format printer is
// asked before it prints, full-screen taps and content rotation on a
// phone, the screen's analytics, and the delegate calls. Concrete screens
// derive from it and override the hooks below.
// Lives on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "PrintKit/PrintService/Printer/GBPrintersManager.h"
#include "PrintKit/PrintService/Processor/MPJobProcessor.h"
#include "devices/MPDevicePaperSourceInfo.h"
#include "devices/MPInfo.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/DeviceOrientation.h"
#include "platform/ui/NavigationController.h"
#include "printui/screens/GBPrintViewController.h"
#include "ui/MPDecoratedProgressViewController.h"
#include "ui/MPPopoverController.h"

class GBConfigurationViewController;
class GBPageNavigationViewController;
class GBPaper;

class GBConcretzAdadeViewController : public GBPrintViewController,
                                      public GBPrinting,
                                      public MPPrintersFilter,
                                      public MPInfoDelegate,
                                      public MPPopoverControllerDelegate,
                                      public platform::NavigationControllerDelegate,
                                      public platform::AlertViewDelegate,
                                      public GBPrinterDelegate,
                                      public GBPrintersManagerDelegate {
    PLATFORM_CLASS(GBConcretzAdadeViewController, GBPrintViewController)
public:
    static constexpr int kContentViewTag = 102;
    static constexpr double kTapDelay = 0.3;
    static constexpr double kTapSlop = 20;
    static constexpr double kPadToolbarHeight = 80;
    static constexpr double kPhoneToolbarHeight = 124;

    GBConcretzAdadeViewController() = default;
    ~GBConcretzAdadeViewController() override;

    // Print info and parameters, either may be absent (a new print info is
    // made then). Binds to the current printer and its last-used settings.
    void initWithPrintInfo(std::shared_ptr<GBPrintInfo> printInfo, const Parameters& parameters);

    [[nodiscard]] const Parameters& parameters() const { return m_parameters; }
    [[nodiscard]] std::optional<std::string> parameter(const std::string& key) const;
    void setPrintInfo(std::shared_ptr<GBPrintInfo> info) { m_printInfo = std::move(info); }
    // The printer of the print info, when it is a real printer.
    [[nodiscard]] std::shared_ptr<GBPrinter> printer() const;

    // GBPrintViewController.
    [[nodiscard]] std::shared_ptr<MPPrintToolbarController> toolbarController() override;
    [[nodiscard]] bool isBusy() const override { return m_printing || m_configuring || m_shouldStartPrinting; }

    // GBPrinting.
    void onChangzAdadeInfo() override;
    void onStartPrinting() override;
    void onFinishPrintingWithJobProcessor(const std::shared_ptr<MPJobProcessor>& processor) override;
    void onConfigurzAdadeing() override;
    void onFinishPrintingConfiguration() override;
    [[nodiscard]] std::shared_ptr<GBPrintInfo> printInfo() const override { return m_printInfo; }
    [[nodiscard]] std::shared_ptr<MPPrintersFilter> printersFilter() const override;
    [[nodiscard]] bool isPageSizeSelectionSupported() const override;
    [[nodiscard]] bool isDocumentContentType() const override { return m_documentContentType; }
    void setDocumentContentType(bool documentContentType) override { m_documentContentType = documentContentType; }
    [[nodiscard]] GBConfigurationOptions configurationOptions() const override;

    // MPPrintersFilter: every printer.
    [[nodiscard]] bool isPrinterAllowedForPrinting(const GBPrinter&) const override { return true; }
    [[nodiscard]] bool canSelectPrinter(const GBPrinter&, std::optional<std::string>*) const override { return true; }

    // Hooks of the concrete screens.
    virtual void startPrinting();
    virtual void updateCurrentPrintInfoWithPrinter(const std::shared_ptr<GBPrinter>& printer);
    [[nodiscard]] virtual std::shared_ptr<GBPaper> paperWithFlexiblePaperName(const std::string& name, platform::Size devicePaperSize);
    virtual void updatzAdadeInfoForPaperSourceInfoAndDocument();
    [[nodiscard]] virtual GBConfigurationOptions extendedPrintingOptions() const { return GBConfigurationOptionExtended; }
    virtual void moreInfo(platform::Object* sender) { (void)sender; }
    virtual void showEditMode() { }
    [[nodiscard]] virtual std::shared_ptr<GBPageNavigationViewController> pageNavigator() const { return nullptr; }
    [[nodiscard]] virtual std::shared_ptr<MPJobProcessor> jobProcessor() { return m_jobProcessor; }
    virtual void setJobProcessor(std::shared_ptr<MPJobProcessor> processor) { m_jobProcessor = std::move(processor); }
    // The screen's processor, made on first use with the toolbar as its
    // delegate; the concrete screens' jobProcessor() answer this.
    template <class Processor>
    [[nodiscard]] std::shared_ptr<MPJobProcessor> jobProcessorMadeOnFirstUse()
    {
        auto processor = GBConcretzAdadeViewController::jobProcessor();
        if (!processor) {
            auto made = std::make_shared<Processor>();
            made->setDelegate(toolbarController());
            processor = made;
            setJobProcessor(processor);
        }
        return processor;
    }
    // The start-of-printing events.
    virtual void GANTrackStartPrintingEvent();
    virtual void relayoutContentIfNeeded();

    void setContentView(const std::shared_ptr<platform::View>& view);
    [[nodiscard]] std::shared_ptr<platform::View> contentView();

    // Loaded paper of a large-format printer.
    void showPaperInfoRetrievingIfNeeded();
    void updatzAdadeInfoForPaperSourceInfo(const MPPaperSourceInfo& loaded);
    [[nodiscard]] const std::shared_ptr<MPDevicePaperSourceInfo>& devicePaperSourceInfo() const { return m_devicePaperSourceInfo; }
    // Tests and the document screen may give a reader of their own.
    void setDevicePaperSourceInfo(std::shared_ptr<MPDevicePaperSourceInfo> reader);
    [[nodiscard]] const std::shared_ptr<MPDecoratedProgressViewController>& paperInfoRetrievingProgressViewController();
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& cannotLoadSizeAlert() const { return m_cannotLoadSizeAlert; }

    // Configuration.
    void showConfigurationController();
    void showConfigurationPopover();
    [[nodiscard]] const std::shared_ptr<GBConfigurationViewController>& configurationViewController();
    [[nodiscard]] const std::shared_ptr<MPPopoverController>& configurationPopover() const { return m_configurationPopover; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& configurationButton();
    [[nodiscard]] const std::shared_ptr<platform::Button>& moreInfoButton();
    [[nodiscard]] const std::shared_ptr<platform::Button>& editButton();

    // Full-screen mode (phone, cut-sheet paper).
    [[nodiscard]] bool isFullScreenModePossible() const;
    [[nodiscard]] bool allowFullScreenMode() const { return m_allowFullScreenMode; }
    void setAllowFullScreenMode(bool allow);
    [[nodiscard]] bool fullScreenMode() const { return m_fullScreenMode; }
    void setFullScreenMode(bool fullScreen);
    void toggleFullScreen();
    void handlzAdadePreviewDoubleTap();
    [[nodiscard]] bool allowEditMode() const { return m_allowEditMode; }
    void setAllowEditMode(bool allow) { m_allowEditMode = allow; }
    [[nodiscard]] bool hasPendingTap() const { return m_toggleFullScreenTimer && m_toggleFullScreenTimer->isValid(); }

    // Content rotation (phone).
    [[nodiscard]] static platform::AffineTransform rotationForDeviceOrientation(platform::DeviceOrientation orientation);
    void deviceOrientationDidChange();
    void adjustContentView(bool animated);
    void updatePageNavigatorAnimated(bool animated);

    [[nodiscard]] bool isPrinting() const { return m_printing; }
    [[nodiscard]] bool isConfiguring() const { return m_configuring; }
    [[nodiscard]] bool shouldStartPrinting() const { return m_shouldStartPrinting; }

    // View events.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void touchesBegan(const platform::TouchSet& touches, const platform::Event& event) override;
    void touchesEnded(const platform::TouchSet& touches, const platform::Event& event) override;
    [[nodiscard]] unsigned supportedInterfaceOrientations() const override;
    [[nodiscard]] bool shouldAutorotate() const override { return true; }
    void applicationDidEnterBackground();

    // The printers manager and the printer.
    void printersManagerCurrentPrinterDidChange(GBPrintersManager& manager, const std::shared_ptr<GBPrinter>& printer, int reason) override;
    void printersManagerPrinterAvailabilityDidChange(GBPrintersManager& manager, const std::shared_ptr<GBPrinter>& printer, int kind) override;
    // The paper-source reader.
    void infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>& name) override;
    void infoDidFailWithError(MPInfo& info, const std::optional<platform::Error>& error, const std::optional<std::string>& name) override;
    // The settings popover, the settings navigation and the mismatch alert.
    void popoverControllerDidDismissPopover(MPPopoverController& popover) override;
    void didShowViewController(platform::NavigationController& navigation, platform::ViewController& controller, bool animated) override;
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

protected:
    // Shared pointers to this screen as each of its roles.
    [[nodiscard]] std::shared_ptr<GBConcretzAdadeViewController> selfScreen();
    [[nodiscard]] std::shared_ptr<GBPrinting> selfPrinting() { return selfScreen(); }
    void setPrinting(bool printing) { m_printing = printing; }
    void setupRightBarButtonItems();
    // A screen view or event through the analytics environment (read
    // "MPGANEnable" there for every hit).
    static void trackEvent(const std::string& category, const std::optional<std::string>& action,
        const std::optional<std::string>& label, long long value);
    static void trackScreenView(const std::string& screen, const std::map<int, std::string>& dimensions = {});

private:
    [[nodiscard]] bool isLargeFormatPrinter() const;
    void dismissPaperInfoProgress();
    void cancelTapTimer();
    void scheduleTap(int tapCount);

    std::shared_ptr<GBPrintInfo> m_printInfo;
    Parameters m_parameters;
    std::shared_ptr<MPPrintToolbarController> m_toolbarController;
    std::shared_ptr<GBConfigurationViewController> m_configurationViewController;
    std::shared_ptr<MPPopoverController> m_configurationPopover;
    std::shared_ptr<platform::Button> m_configurationButton;
    std::shared_ptr<platform::Button> m_moreInfoButton;
    std::shared_ptr<platform::Button> m_editButton;
    std::shared_ptr<MPDevicePaperSourceInfo> m_devicePaperSourceInfo;
    std::shared_ptr<MPDecoratedProgressViewController> m_paperInfoRetrievingProgressViewController;
    std::shared_ptr<platform::AlertView> m_cannotLoadSizeAlert;
    std::shared_ptr<MPJobProcessor> m_jobProcessor;
    std::shared_ptr<platform::Timer> m_toggleFullScreenTimer;
    std::shared_ptr<platform::View> m_contentView;
    platform::Point m_previousTouchLocation;
    platform::NotificationCenter::ObserverToken m_backgroundObserver {};
    platform::NotificationCenter::ObserverToken m_orientationObserver {};
    bool m_observing { false };
    bool m_phone { false };
    bool m_printing { false };
    bool m_configuring { false };
    bool m_shouldStartPrinting { false };
    bool m_allowFullScreenMode { false };
    bool m_fullScreenMode { false };
    bool m_allowEditMode { false };
    bool m_documentContentType { false };
};
