#pragma once
// The multi-photo print screen: the chosen photos one per page in a paged
// scroll view, each on a drawing of the paper, with the page navigator
// telling which photo is shown, above the print toolbar. Print hands all
// photos with one copy of the settings to an images job processor, which
// prints one job per photo. Made by class name by the photo-albums task,
// which keeps it told of album changes while it shows.
// Lives on the main thread.

#include <memory>
#include <vector>

#include "printui/jobs/MPImagesPrintJobProcessor.h"
#include "printui/preview/MPImagePreviewController.h"
#include "printui/screens/GBConcretzAdadeViewController.h"
#include "printui/screens/MPImageScrollView.h"
#include "printui/screens/MPMultiPhotoPrintScreen.h"

class MPComplexImagzAdadeViewController : public GBConcretzAdadeViewController,
                                          public MPMultiPhotoPrintScreen,
                                          public MPImageScrollViewDataSource,
                                          public MPImageScrollViewDelegate {
    PLATFORM_CLASS(MPComplexImagzAdadeViewController, GBConcretzAdadeViewController)
public:
    static constexpr double kDistanceBetweenImages = 5.0;
    static constexpr double kNavigatorShowTime = 2.0;
    static constexpr long kNotFound = 0x7FFFFFFF;

    MPComplexImagzAdadeViewController() = default;
    ~MPComplexImagzAdadeViewController() override;

    // MPMultiPhotoPrintScreen.
    [[nodiscard]] bool initWithImages(const std::vector<MPAssetRef>& assets, const Parameters& parameters) override;

    [[nodiscard]] const std::vector<MPAssetRef>& images() const { return m_images; }
    [[nodiscard]] const std::shared_ptr<MPImageScrollView>& imageScrollView() const { return m_imageScrollView; }
    [[nodiscard]] const std::vector<std::shared_ptr<MPImagePreviewController>>& previewControllers() const { return m_previewControllers; }
    [[nodiscard]] std::shared_ptr<GBPageNavigationViewController> pageNavigator() const override { return m_pageNavigator; }

    // The page controller of photo `index`, one made ahead; null for an
    // index past the photos or a page not reached in order.
    [[nodiscard]] std::shared_ptr<MPImagePreviewController> prepareControllerWithImageIndex(long index);
    void setupPageNavigatorWithPageCount(unsigned long count);
    // Every page in the view takes the current print info.
    void updateVisiblePages();

    // Overrides of the print screen.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void startPrinting() override;
    [[nodiscard]] GBConfigurationOptions configurationOptions() const override;
    void updateCurrentPrintInfoWithPrinter(const std::shared_ptr<GBPrinter>& printer) override;
    void updatzAdadeInfoForPaperSourceInfoAndDocument() override;
    [[nodiscard]] std::shared_ptr<MPJobProcessor> jobProcessor() override;

    // MPImageScrollViewDataSource.
    [[nodiscard]] unsigned numberOfPagesInImageScrollView(MPImageScrollView& view) override;
    [[nodiscard]] std::shared_ptr<platform::ViewController> imageScrollViewViewControllerForPageAtIndex(MPImageScrollView& view, long index) override;
    // MPImageScrollViewDelegate.
    void scrollViewDidChangeVisiblePageIndex(MPImageScrollView& view, long index) override;
    void imageScrollViewDidScroll(MPImageScrollView& view) override;
    // MPAssetsGroupDelegate.
    void assetsGroupDidUpdate(MPAssetsGroup& group) override;

private:
    [[nodiscard]] std::shared_ptr<MPImagePreviewController> imagePreviewControllerWithIndex(long index);

    std::vector<MPAssetRef> m_images;
    std::shared_ptr<MPImageScrollView> m_imageScrollView;
    std::vector<std::shared_ptr<MPImagePreviewController>> m_previewControllers;
    std::shared_ptr<GBPageNavigationViewController> m_pageNavigator;
};
