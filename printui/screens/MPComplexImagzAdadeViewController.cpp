/*
 * Shows a set of photos as pages and starts one print run for all of them. initWithImages has to
 * come before the view loads, because viewDidLoad sizes and installs the scroll view made there
 * and counts the photos. The scroll view then asks back for page controllers, which are made in
 * index order and kept in a growing list, while its scroll callbacks move the page navigator. The
 * screen and its pages share one print info object, and updateVisiblePages hands a replaced or
 * changed one to the pages in view.
 */
#include "printui/screens/MPComplexImagzAdadeViewController.h"

#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"
#include "platform/foundation/Bundle.h"
#include "printui/pdf/GBPageNavigationViewController.h"
#include "printui/toolbar/MPPrintToolbarController.h"

PLATFORM_DEFINE_CLASS(MPComplexImagzAdadeViewController);

MPComplexImagzAdadeViewController::~MPComplexImagzAdadeViewController()
{
    // The scroll view is shared and may outlive the screen, so its paging link back is cut here.
    // It is null if initWithImages never ran.
    if (m_imageScrollView)
        m_imageScrollView->clearPagingDelegate();
}

bool MPComplexImagzAdadeViewController::initWithImages(const std::vector<MPAssetRef>& assets, const Parameters& parameters)
{
    initWithPrintInfo(GBPrintInfo::defaultMultiplePhotosProfilzAdadeInfo(), parameters);
    m_images = assets;
    setTitle(platform::localized("cPrintPreview"));
    auto self = std::static_pointer_cast<MPComplexImagzAdadeViewController>(selfScreen());
    // An empty frame is enough for now; viewDidLoad sets the real one once the view and the
    // toolbar have sizes.
    m_imageScrollView = MPImageScrollView::initWithFrame({});
    m_imageScrollView->setDistanceBetweenImages(kDistanceBetweenImages);
    m_imageScrollView->setDataSource(std::static_pointer_cast<MPImageScrollViewDataSource>(self));
    m_imageScrollView->setPagingDelegate(std::static_pointer_cast<MPImageScrollViewDelegate>(self));
    return true;
}

void MPComplexImagzAdadeViewController::viewDidLoad()
{
    GBConcretzAdadeViewController::viewDidLoad();
    auto toolbar = toolbarController();
    toolbar->setControlsEnabled(true);
    const platform::Rect frame = view()->frame();
    // The toolbar's height comes off the bottom so that it covers no part of a page: in a view 568
    // high, a toolbar of 44 would leave 524 for the photos.
    m_imageScrollView->setFrame({ 0, 0, frame.size.width, frame.size.height - toolbar->toolbarHeight() });
    // The view is loaded here rather than in the initialiser, which would
    // load it before the photos are known.
    setContentView(m_imageScrollView);
    setupPageNavigatorWithPageCount(m_images.size());
}

void MPComplexImagzAdadeViewController::viewWillAppear(bool animated)
{
    GBConcretzAdadeViewController::viewWillAppear(animated);
    // The environment adds the unique user identifier as dimension 1 and
    // sends nothing while "MPGANEnable" is off.
    trackEvent("Print-preview", std::string("Photo"), std::nullopt, 0);
}

// The navigator counts pages from 1 and the scroll view from 0, hence the index + 1 in
// scrollViewDidChangeVisiblePageIndex. Another call makes a fresh navigator and replaces the held
// one.
void MPComplexImagzAdadeViewController::setupPageNavigatorWithPageCount(unsigned long count)
{
    m_pageNavigator = std::make_shared<GBPageNavigationViewController>();
    m_pageNavigator->addToParentView(*view());
    m_pageNavigator->setTotalPagesCount(count);
    m_pageNavigator->setCurrentPageNumber(1);
    m_pageNavigator->showForTime(kNavigatorShowTime, true);
}

GBConfigurationOptions MPComplexImagzAdadeViewController::configurationOptions() const
{
    auto options = GBConcretzAdadeViewController::configurationOptions() | GBConfigurationOptionPaper | GBConfigurationOptionMedia;
    auto current = printer();
    auto name = current ? current->humanReadableName() : std::nullopt;
    // With no printer, or one without a name, the inner test fails and both options are offered;
    // only a recognised model name leaves them out.
    if (!(name && NSString_NSStringModelNameExtension::isDraftmarkDeviceModelName(*name)))
        options |= GBConfigurationOptionPaperSource | GBConfigurationOptionDocumentLayout;
    return options;
}

std::shared_ptr<MPJobProcessor> MPComplexImagzAdadeViewController::jobProcessor() { return jobProcessorMadeOnFirstUse<MPImagesPrintJobProcessor>(); }

void MPComplexImagzAdadeViewController::startPrinting()
{
    if (isBusy() || fullScreenMode())
        return;
    setPrinting(true);
    // The transform below goes on this copy, not on the print info that the screen shares with its
    // pages.
    auto settings = printInfo()->copyPrintInfo();
    const long page = m_imageScrollView ? m_imageScrollView->currentPageIndex() : 0;
    // An index without a page controller is passed over. Otherwise the transform of the page being
    // shown goes on the one settings object used for the whole run, and an identity transform
    // leaves the settings as they are.
    if (page >= 0 && page < static_cast<long>(m_previewControllers.size())) {
        const auto transform = m_previewControllers[static_cast<size_t>(page)]->imageTransform();
        if (!transform.isIdentity())
            settings->setTransform(transform);
    }
    auto processor = std::static_pointer_cast<MPImagesPrintJobProcessor>(jobProcessor());
    processor->printImages(m_images, settings);
}

// Builds new settings from the multiple-photo defaults instead of editing the current ones, so a
// changed number of copies, for example, does not carry over by itself. The printer may be null;
// then nothing is merged in.
void MPComplexImagzAdadeViewController::updateCurrentPrintInfoWithPrinter(const std::shared_ptr<GBPrinter>& newPrinter)
{
    // The old printer has to be fetched before setPrintInfo below, after which printer() answers
    // the new one.
    if (auto old = printer())
        old->removeDelegate(this);
    auto info = GBPrintInfo::defaultMultiplePhotosProfilzAdadeInfo();
    if (newPrinter)
        newPrinter->mergzAdadeInfoWithLastUsed(*info);
    info->setPrinter(newPrinter);
    setPrintInfo(info);
    // The pages still hold the previous print info object by pointer, so they need to be given the
    // new one.
    updateVisiblePages();
    GBConcretzAdadeViewController::updateCurrentPrintInfoWithPrinter(newPrinter);
}

void MPComplexImagzAdadeViewController::updatzAdadeInfoForPaperSourceInfoAndDocument()
{
    GBConcretzAdadeViewController::updatzAdadeInfoForPaperSourceInfoAndDocument();
    updateVisiblePages();
}

void MPComplexImagzAdadeViewController::updateVisiblePages()
{
    for (const auto& page : m_previewControllers) {
        // Testing isViewLoaded first keeps view() from loading a view merely to find that it has
        // no superview.
        if (!page->isViewLoaded() || !page->view()->superview())
            continue;
        page->setPrintInfo(printInfo());
        page->paperSizeDidChange();
    }
}

// Does not check the index; prepareControllerWithImageIndex has done so before it calls this.
std::shared_ptr<MPImagePreviewController> MPComplexImagzAdadeViewController::imagePreviewControllerWithIndex(long index)
{
    auto page = MPImagePreviewController::initWithAsset(m_images[static_cast<size_t>(index)]);
    page->setPrintInfo(printInfo());
    page->setController(std::static_pointer_cast<platform::ViewController>(selfScreen()));
    page->view()->setFrame(view()->bounds());
    return page;
}

// With three photos and an empty list, asking for 0 makes pages 0 and 1, asking for 1 makes page
// 2, and asking for 2 makes nothing more.
std::shared_ptr<MPImagePreviewController> MPComplexImagzAdadeViewController::prepareControllerWithImageIndex(long index)
{
    const auto count = static_cast<long>(m_images.size());
    if (index == kNotFound || index < 0 || index >= count)
        return nullptr;
    const auto made = static_cast<long>(m_previewControllers.size());
    // A page's place in the list is its photo's index, so no gap may arise: with three pages made,
    // index 3 is appended but index 4 is refused.
    if (made < index)
        return nullptr;
    if (index == made)
        m_previewControllers.push_back(imagePreviewControllerWithIndex(index));
    // One page ahead, so that the next photo loads while this one shows.
    if (index + 1 < count && index + 1 == static_cast<long>(m_previewControllers.size()))
        m_previewControllers.push_back(imagePreviewControllerWithIndex(index + 1));
    return m_previewControllers[static_cast<size_t>(index)];
}

unsigned MPComplexImagzAdadeViewController::numberOfPagesInImageScrollView(MPImageScrollView&)
{
    return static_cast<unsigned>(m_images.size());
}

std::shared_ptr<platform::ViewController> MPComplexImagzAdadeViewController::imageScrollViewViewControllerForPageAtIndex(MPImageScrollView&, long index)
{
    return prepareControllerWithImageIndex(index);
}

void MPComplexImagzAdadeViewController::scrollViewDidChangeVisiblePageIndex(MPImageScrollView&, long index)
{
    // The navigator is made in viewDidLoad, so a callback that comes earlier has nothing to move.
    if (!m_pageNavigator)
        return;
    m_pageNavigator->setCurrentPageNumber(static_cast<unsigned long>(index + 1));
    m_pageNavigator->showForTime(kNavigatorShowTime, true);
}

void MPComplexImagzAdadeViewController::imageScrollViewDidScroll(MPImageScrollView&)
{
    if (m_pageNavigator)
        m_pageNavigator->showForTime(kNavigatorShowTime, true);
}

void MPComplexImagzAdadeViewController::assetsGroupDidUpdate(MPAssetsGroup&)
{
    // Judges the screen's own photos and does not look at the group passed in. One valid photo
    // keeps the controls on; a null asset counts as invalid, and an empty list turns them off.
    bool anyValid = false;
    for (const auto& asset : m_images)
        anyValid = anyValid || (asset && asset->isValid());
    toolbarController()->setControlsEnabled(anyValid);
}
