#pragma once
// The photo print screen: one image on a preview of the chosen paper above
// the print toolbar, an edit mode in which the user moves, zooms and turns
// it, the settings (a popover on a tablet; on a phone a two-row menu behind
// the more button), a warning before an image prints with too few pixels
// for the printable area, and the hand-over of the image with a copy of
// the settings carrying the preview's placement to an images job processor.
// Found by its class name through GBPrintViewController::controllerWithImage.
// Lives on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableViewController.h"
#include "printui/jobs/MPImagesPrintJobProcessor.h"
#include "printui/preview/GBImagePreviewView.h"
#include "printui/screens/GBConcretzAdadeViewController.h"
#include "ui/MPDropdownController.h"
#include "ui/MPNavigationTitleView.h"
#include "ui/shell/MPModalActivityTask.h"

class GBImagzAdadeViewController;

// The two rows of the phone's settings menu: edit, settings.
class GBPrintScreenMenuController : public platform::TableViewController {
    PLATFORM_CLASS(GBPrintScreenMenuController, platform::TableViewController)
public:
    GBPrintScreenMenuController() = default;
    void setScreen(const std::shared_ptr<GBImagzAdadeViewController>& screen) { m_screen = screen; }
    int numberOfRows(platform::TableView&, int) override { return 2; }
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

private:
    std::weak_ptr<GBImagzAdadeViewController> m_screen;
};

class GBImagzAdadeViewController : public GBConcretzAdadeViewController,
                                   public GBImagePreviewViewDelegate,
                                   public MPModalActivityTask {
    PLATFORM_CLASS(GBImagzAdadeViewController, GBConcretzAdadeViewController)
public:
    // Pixels per point of printable area below which the warning shows
    // (50 pixels per inch).
    static constexpr double kMinimumPointsPerPixel = 1.44;
    static constexpr int kMenuRowEdit = 0;
    static constexpr int kMenuRowSettings = 1;

    GBImagzAdadeViewController() = default;
    ~GBImagzAdadeViewController() override;

    [[nodiscard]] const platform::ImageRef& image() const { return m_image; }
    // The image's file name; the job name and the document type of the
    // analytics. Empty when unknown (reported as "png").
    [[nodiscard]] const std::string& imageName() const { return m_imageName; }
    void setImageName(const std::string& name);
    [[nodiscard]] const std::shared_ptr<GBImagePreviewView>& previewView() const { return m_previewView; }
    // The activity over the preview while the image is processed.
    [[nodiscard]] const std::shared_ptr<MPDecoratedProgressViewController>& progressViewController();
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& tooLowResolutionAlert() const { return m_tooLowResolutionAlert; }
    [[nodiscard]] const std::vector<platform::BarButtonItemRef>& editModeBarButtonItems();
    [[nodiscard]] const platform::BarButtonItemRef& exitEditModeBarButtonItem();
    [[nodiscard]] const std::shared_ptr<MPNavigationTitleView>& editModeTitleView();
    [[nodiscard]] const std::shared_ptr<platform::Button>& returnToOriginalButton();
    [[nodiscard]] const std::shared_ptr<platform::Button>& rotateLeftButton();
    [[nodiscard]] const std::shared_ptr<platform::Button>& rotateRightButton();
    [[nodiscard]] const std::shared_ptr<GBPrintScreenMenuController>& menuController();
    [[nodiscard]] const std::shared_ptr<MPDropdownController>& dropdownController() const { return m_dropdownController; }

    // The image's extension, or "png" when its name has none.
    [[nodiscard]] std::string documentType() const;
    // Whether an image of w × h pixels is too small for the printable area.
    [[nodiscard]] static bool isResolutionTooLow(double w, double h, platform::Size printableArea);
    [[nodiscard]] platform::Size printableAreaSize() const;

    // GBPrintViewController.
    [[nodiscard]] bool initWithImage(const platform::ImageRef& image, const Parameters& parameters) override;
    [[nodiscard]] bool initWithImagePreviewImage(const platform::ImageRef& image, const platform::ImageRef& previewImage,
        const Parameters& parameters) override;

    // Overrides of the print screen.
    [[nodiscard]] GBConfigurationOptions configurationOptions() const override;
    [[nodiscard]] bool isPageSizeSelectionSupported() const override { return true; }
    void onChangzAdadeInfo() override;
    void onFinishPrintingConfiguration() override;
    void updateCurrentPrintInfoWithPrinter(const std::shared_ptr<GBPrinter>& printer) override;
    [[nodiscard]] std::shared_ptr<GBPaper> paperWithFlexiblePaperName(const std::string& name, platform::Size devicePaperSize) override;
    void startPrinting() override;
    void onFinishPrintingWithJobProcessor(const std::shared_ptr<MPJobProcessor>& processor) override;
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;
    void showEditMode() override;
    void moreInfo(platform::Object* sender) override;
    void GANTrackStartPrintingEvent() override;
    [[nodiscard]] std::shared_ptr<MPJobProcessor> jobProcessor() override;

    void printImage();
    void exitEditMode();
    void hidzAdadeToobar(bool hide, bool animated);
    void returnToOriginal();
    void rotateLeft();
    void rotateRight();

    // The menu.
    [[nodiscard]] bool isMenuRowActive(int row) const;
    void selectMenuRow(int row);
    [[nodiscard]] platform::Size menuTableViewPreferredContentSize();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // GBImagePreviewViewDelegate.
    void imageLoadingWillStart(GBImagePreviewView& view) override;
    void imageLoadingDidComplete(GBImagePreviewView& view) override;
    void imageEditingDidFinish(GBImagePreviewView& view) override;
    void imageDidReturnToInitialSize(GBImagePreviewView& view) override;

    // MPModalActivityTask: the phone's edit toolbar.
    [[nodiscard]] bool hasModalActivity() const override;
    [[nodiscard]] bool implementsCanInterruptModalActivity() const override { return true; }
    [[nodiscard]] bool canInterruptModalActivity() const override { return true; }
    [[nodiscard]] bool implementsInterruptModalActivity() const override { return true; }
    void interruptModalActivity() override { hidzAdadeToobar(false, false); }

private:
    std::shared_ptr<GBImagzAdadeViewController> selfPhotoScreen();
    void sendPhotoPrintEvent(const std::string& category, const std::optional<std::string>& action,
        const std::optional<std::string>& label, long long value);

    platform::ImageRef m_image;
    std::string m_imageName;
    std::shared_ptr<GBImagePreviewView> m_previewView;
    std::shared_ptr<platform::AlertView> m_tooLowResolutionAlert;
    std::shared_ptr<MPDecoratedProgressViewController> m_progressViewController;
    std::shared_ptr<platform::Button> m_returnToOriginalButton;
    std::shared_ptr<platform::Button> m_rotateLeftButton;
    std::shared_ptr<platform::Button> m_rotateRightButton;
    std::vector<platform::BarButtonItemRef> m_editModeBarButtonItems;
    platform::BarButtonItemRef m_exitEditModeBarButtonItem;
    std::shared_ptr<MPNavigationTitleView> m_editModeTitleView;
    std::vector<platform::BarButtonItemRef> m_savedBarButtonItems;
    std::shared_ptr<GBPrintScreenMenuController> m_menuController;
    std::shared_ptr<MPDropdownController> m_dropdownController;
    bool m_registeredModalActivity { false };
};
