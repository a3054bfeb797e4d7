#pragma once
// The scan preview: the pages of a scan or a camera capture, one current,
// where the user rotates, crops (with apply to all and its revert),
// rearranges, deletes and adds pages, goes back to redo the last page, and
// saves. The screen owns no pages: it reads them from its data source and
// asks its delegate for every change, except cropping, which it runs
// itself through the pages crop processor. The phone and tablet variants
// supply the page action buttons, the right bar items and how the delete
// sheet is shown.
// Lives on the main thread.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"
#include "scanning/output/MPScanPagesCropProcessor.h"
#include "scanning/preview/MPScanPreviewPageCollection.h"
#include "scanning/preview/MPScanPreviewProtocols.h"
#include "scanning/preview/MPScanRearrangeViewController.h"
#include "ui/MPActionController.h"
#include "ui/MPBackButton.h"
#include "ui/MPBarItemButton.h"
#include "ui/MPDecoratedProgressViewController.h"

enum MPScanPreviewMode : unsigned {
    MPScanPreviewModeBrowsing = 0,
    MPScanPreviewModeRearranging = 1,
    MPScanPreviewModeCropping = 2,
};

class MPScanPreviewController : public platform::ViewController,
                                public MPScanPreviewDataSource,
                                public MPScanPreviewDataSourceObserver,
                                public MPScanPreviewPageCollectionOwner,
                                public MPScannedPagesPreviewViewDataSource,
                                public MPScannedPagesPreviewViewDelegate,
                                public MPScanRearrangeViewControllerDataSource,
                                public MPScanPagesCropProcessorDataSource,
                                public MPScanPagesCropProcessorDelegate,
                                public MPActionControllerDelegate {
    PLATFORM_CLASS(MPScanPreviewController, platform::ViewController)
public:
    MPScanPreviewController();
    ~MPScanPreviewController() override;

    // The tablet variant on the pad idiom, else the phone variant.
    [[nodiscard]] static std::shared_ptr<MPScanPreviewController> scanPreviewController();

    // How long the back button and the crop-mode buttons fade.
    static constexpr double kFadeDuration = 0.2;

    [[nodiscard]] std::shared_ptr<MPScanPreviewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPScanPreviewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] std::shared_ptr<MPScanPreviewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<MPScanPreviewDataSource> dataSource);

    [[nodiscard]] const std::string& inputType() const { return m_inputType; }
    void setInputType(std::string inputType) { m_inputType = std::move(inputType); }
    [[nodiscard]] bool showsCoachmark() const { return m_showsCoachmark; }
    void setShowsCoachmark(bool shows) { m_showsCoachmark = shows; }
    [[nodiscard]] bool allowsAddPage() const { return m_allowsAddPage; }
    void setAllowsAddPage(bool allows) { m_allowsAddPage = allows; }
    [[nodiscard]] unsigned currentMode() const { return m_currentMode; }

    [[nodiscard]] std::vector<std::shared_ptr<MPScanPage>> scanPages() override;
    // As the pages' data source for its own views it moves nothing.
    void movePageAtIndex(std::size_t, std::size_t) override { }
    [[nodiscard]] std::shared_ptr<MPScanPage> currentPage();

    [[nodiscard]] const std::shared_ptr<MPScanPreviewPageCollection>& scannedCollectionController();
    [[nodiscard]] const std::shared_ptr<MPScanPagesCropProcessor>& pagesCropProcessor();
    [[nodiscard]] const std::shared_ptr<MPScanRearrangeViewController>& rearrangeController() const { return m_rearrangeController; }
    [[nodiscard]] const std::shared_ptr<MPDecoratedProgressViewController>& activityController();
    [[nodiscard]] const std::shared_ptr<MPActionController>& trashActionController() const { return m_trashActionController; }
    // After an apply to all: each page's rectangle from before, by index.
    [[nodiscard]] const std::map<std::size_t, platform::Rect>& customCropRects() const { return m_customCropRects; }
    [[nodiscard]] const std::optional<std::string>& originalScreenTitle() const { return m_originalScreenTitle; }

    // The screen's own buttons.
    [[nodiscard]] const std::shared_ptr<MPBackButton>& backButton() const { return m_backButton; }
    [[nodiscard]] const std::shared_ptr<MPBarItemButton>& barDoneButton() const { return m_barDoneButton; }
    [[nodiscard]] const std::shared_ptr<MPBarItemButton>& barSaveButton() const { return m_barSaveButton; }
    [[nodiscard]] const std::shared_ptr<MPBarItemButton>& barCancelButton() const { return m_barCancelButton; }
    // The variant's buttons.
    [[nodiscard]] const std::shared_ptr<platform::Button>& barTrashButton() const { return m_barTrashButton; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& barRotateLeftButton() const { return m_barRotateLeftButton; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& barRotateRightButton() const { return m_barRotateRightButton; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& barCropButton() const { return m_barCropButton; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& barRearrangeButton() const { return m_barRearrangeButton; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& addPageButton() const { return m_addPageButton; }
    [[nodiscard]] virtual std::shared_ptr<platform::Button> applyToAllButton() { return m_applyToAllButton; }
    [[nodiscard]] const platform::LayoutConstraintRef& rearrangeButtonWidthConstraint() const { return m_rearrangeButtonWidthConstraint; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // For the variants: to supply (the base has none).
    [[nodiscard]] virtual std::vector<platform::BarButtonItemRef> makeRightBarButtonItems() = 0;
    virtual void presentTrashActionController() = 0;
    // May override.
    virtual void updateCoachmarkAvailability() { }
    virtual void updateRearrangeButtonAvailability() { }
    virtual void toggleCropMode();
    // To call.
    virtual void addNavigationBarItems();
    void updateBackButton();

    // Actions of the buttons.
    void onTrashTapped();
    void onRotateTapped(platform::Object* sender);
    void onCropTapped();
    void rearrangePages();
    void onApplyToAllButton();
    void onAddPageTapped();
    void onDoneButton();
    void onSaveTapped();
    void onCancelButton();
    void onBackTapped();

    void toggleRearrangePagesMode();
    void updateApplyToAllButton();

    // The owner's notifications.
    void dataSourceDidAddPageAtIndex(std::size_t index) override;
    void dataSourceDidDeletePageAtIndex(std::size_t index) override;
    void dataSourceDidDeleteAllPages() override;
    void dataSourceDidUpdatePreviewImageOfPageAtIndex(std::size_t index) override;

    // The page collection's.
    std::vector<std::shared_ptr<MPScanPage>> collectionScanPages() override { return scanPages(); }
    std::shared_ptr<platform::Image> collectionPreviewImageAtIndex(std::size_t index) override { return previewImageAtIndex(index); }
    void scanPageCollectionControllerWantsToAddPage() override;
    void scanPageCollectionDidChangeCurrentPage() override;
    void scanPageCollectionDidChangeCropRectForCurrentPage() override;

    // Pages for the strip and the rearrange overlay.
    [[nodiscard]] std::size_t numberOfImagesInPreviewView(MPScannedPagesPreviewView&) override { return scanPages().size(); }
    [[nodiscard]] std::shared_ptr<platform::Image> previewImageAtIndex(std::size_t index) override;
    // A drag in a strip of the pages: forwarded to the data source.
    void previewView(MPScannedPagesPreviewView& view, std::size_t from, std::size_t to) override;
    // The strip's current page changed.
    void previewView(MPScannedPagesPreviewView&, std::size_t) override { updateBackButton(); }
    std::size_t numberOfImagesInRearrangeController(MPScanRearrangeViewController&) override { return scanPages().size(); }
    std::shared_ptr<platform::Image> rearrangeControllerPreviewImageAtIndex(MPScanRearrangeViewController&, std::size_t index) override
    {
        return previewImageAtIndex(index);
    }

    // The crop processor's.
    platform::Rect cropRectForPageAtIndex(std::size_t index) override;
    void scanPagesCropProcessorDidCropPages(MPScanPagesCropProcessor& processor) override;

    // The delete sheet's.
    void actionControllerClickedButtonAtIndex(MPActionController& controller, long index) override;

protected:
    // The variants set the buttons of their interface.
    void setBarTrashButton(std::shared_ptr<platform::Button> b) { m_barTrashButton = std::move(b); }
    void setBarRotateLeftButton(std::shared_ptr<platform::Button> b) { m_barRotateLeftButton = std::move(b); }
    void setBarRotateRightButton(std::shared_ptr<platform::Button> b) { m_barRotateRightButton = std::move(b); }
    void setBarCropButton(std::shared_ptr<platform::Button> b) { m_barCropButton = std::move(b); }
    void setBarRearrangeButton(std::shared_ptr<platform::Button> b) { m_barRearrangeButton = std::move(b); }
    void setAddPageButton(std::shared_ptr<platform::Button> b) { m_addPageButton = std::move(b); }
    void setApplyToAllButton(std::shared_ptr<platform::Button> b) { m_applyToAllButton = std::move(b); }
    void setRearrangeButtonWidthConstraint(platform::LayoutConstraintRef c) { m_rearrangeButtonWidthConstraint = std::move(c); }
    // Connects the variant's page action buttons to the actions above.
    void connectPageActionButtons();
    [[nodiscard]] std::shared_ptr<MPActionController> newTrashActionController();
    // The page collection as a child screen filling the container.
    void embedPageCollectionIn(const std::shared_ptr<platform::View>& container);

private:
    std::shared_ptr<MPScanPreviewController> selfPtr();
    void setTrashAndRotateEnabled(bool enabled);
    void leaveRearrangeMode();
    void trackAnalyticsFlag(const char* key);

    std::weak_ptr<MPScanPreviewControllerDelegate> m_delegate;
    std::weak_ptr<MPScanPreviewDataSource> m_dataSource;
    std::string m_inputType;
    bool m_showsCoachmark { false };
    bool m_allowsAddPage { false };
    unsigned m_currentMode { MPScanPreviewModeBrowsing };

    std::shared_ptr<MPScanPreviewPageCollection> m_scannedCollectionController;
    std::shared_ptr<MPScanPagesCropProcessor> m_pagesCropProcessor;
    std::shared_ptr<MPScanRearrangeViewController> m_rearrangeController;
    std::shared_ptr<MPDecoratedProgressViewController> m_activityController;
    std::shared_ptr<MPActionController> m_trashActionController;
    std::map<std::size_t, platform::Rect> m_customCropRects;
    std::optional<std::string> m_originalScreenTitle;

    std::shared_ptr<MPBackButton> m_backButton;
    std::shared_ptr<MPBarItemButton> m_barDoneButton;
    std::shared_ptr<MPBarItemButton> m_barSaveButton;
    std::shared_ptr<MPBarItemButton> m_barCancelButton;
    std::shared_ptr<platform::Button> m_barTrashButton;
    std::shared_ptr<platform::Button> m_barRotateLeftButton;
    std::shared_ptr<platform::Button> m_barRotateRightButton;
    std::shared_ptr<platform::Button> m_barCropButton;
    std::shared_ptr<platform::Button> m_barRearrangeButton;
    std::shared_ptr<platform::Button> m_addPageButton;
    std::shared_ptr<platform::Button> m_applyToAllButton;
    platform::LayoutConstraintRef m_rearrangeButtonWidthConstraint;
};
