/*
 * Keeps two records of the user's reordering in step, the list of moves and the permutation they
 * lead to, and draws the overlay around the strip that shows the result. Loading builds the
 * layers; viewDidLoad then fills the permutation from the data source's page count and makes this
 * controller the strip's data source. After that the strip asks for images by position, the
 * permutation turns a position into a starting index, and a finished drag updates both records
 * together. The data source has to be set before the view loads, because the permutation is sized
 * only then.
 */
#include "scanning/preview/MPScanRearrangeViewController.h"

#include <numeric>

#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/Window.h"

PLATFORM_DEFINE_CLASS(MPScanRearrangeViewController);

namespace scan_rearrange_detail {

constexpr double kPanelHeight = 200;
constexpr double kLabelHeight = 30;

} // namespace scan_rearrange_detail

MPScanRearrangeViewController::MPScanRearrangeViewController()
{
    setNibName(interfaceName());
}

MPScanRearrangeViewController::~MPScanRearrangeViewController()
{
    // The strip exists only once the view has loaded. It is shared, so it may outlive this
    // controller and must not keep asking it for pages.
    if (m_pagesView) {
        m_pagesView->setPagingDelegate({});
        m_pagesView->setDataSource(nullptr);
    }
}

std::string MPScanRearrangeViewController::interfaceName()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad
        ? "ScanRearrangeViewController~ipad"
        : "ScanRearrangeViewController~iphone";
}

// The interface: the dimming layer over the whole overlay, and the panel at
// the bottom with the two labels above the strip.
void MPScanRearrangeViewController::loadView()
{
    using namespace scan_rearrange_detail;
    platform::ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(platform::Color::clear());
    const platform::Rect bounds = root->bounds();

    // Added before the panel so that it lies underneath, and as a sibling, so that its alpha dims
    // the screen without fading the panel.
    m_translucentView = platform::makeView<platform::View>(bounds);
    m_translucentView->setBackgroundColor(platform::Color::black());
    m_translucentView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    root->addSubview(m_translucentView);

    // The flexible top margin keeps the panel at its fixed height on the bottom edge when
    // showInView gives the overlay the container's size.
    m_bottomContainerView = platform::makeView<platform::View>(
        platform::Rect { 0, bounds.size.height - kPanelHeight, bounds.size.width, kPanelHeight });
    m_bottomContainerView->setBackgroundColor(platform::Color::whiteColor());
    m_bottomContainerView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleTopMargin);
    root->addSubview(m_bottomContainerView);

    m_rearrangeLabel = platform::makeView<platform::Label>(platform::Rect { 20, 8, bounds.size.width / 2 - 20, kLabelHeight });
    m_pagesLabel = platform::makeView<platform::Label>(
        platform::Rect { bounds.size.width / 2, 8, bounds.size.width / 2 - 20, kLabelHeight });
    m_pagesLabel->setTextAlignment(platform::TextAlignment::Right);
    m_pagesLabel->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin);
    m_bottomContainerView->addSubview(m_rearrangeLabel);
    m_bottomContainerView->addSubview(m_pagesLabel);

    // The strip fills the panel below the labels: from y 38 with a height of 200 - 16 - 30 = 154
    // it ends at 192, 8 above the panel's bottom.
    m_pagesView = platform::makeView<MPScannedPagesPreviewView>(
        platform::Rect { 0, 8 + kLabelHeight, bounds.size.width, kPanelHeight - 16 - kLabelHeight });
    m_pagesView->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    m_bottomContainerView->addSubview(m_pagesView);
}

void MPScanRearrangeViewController::viewDidLoad()
{
    auto source = dataSource();
    const std::size_t count = source ? source->numberOfImagesInRearrangeController(*this) : 0;
    m_rearrangeLabel->setText(platform::localized("cRearrange"));
    m_pagesLabel->setText(NSString_MPExtension::stringWithPositionalArguments(platform::localized("c%dpages"), { std::to_string(count) }));
    // Both records are reset before the strip gets its data source, so its first questions already
    // find a filled permutation. For four pages that is 0 1 2 3.
    m_mutableIndexOrder.clear();
    m_rearrangedIndexes.resize(count);
    std::iota(m_rearrangedIndexes.begin(), m_rearrangedIndexes.end(), std::size_t { 0 });
    m_pagesView->setDataSource(std::static_pointer_cast<MPScanRearrangeViewController>(selfRef()));
    m_pagesView->setInReorderMode(true);
    platform::ViewController::viewDidLoad();
}

void MPScanRearrangeViewController::setKeyWindowTakesTouches(bool takes)
{
    if (auto window = platform::ApplicationWindows::shared().keyWindow())
        window->setUserInteractionEnabled(takes);
}

void MPScanRearrangeViewController::showInView(const std::shared_ptr<platform::View>& container)
{
    if (!container)
        return;
    // Asking for the view loads it if needed, so the panel and dimming layer used below exist.
    auto overlay = view();
    overlay->setFrame(container->bounds());
    overlay->layoutIfNeeded();
    const double height = overlay->bounds().size.height;
    platform::Rect panel = m_bottomContainerView->frame();
    // The slide starts just below the overlay. In a container 568 high the panel goes from y 568
    // to 368.
    panel.origin.y = height;
    m_bottomContainerView->setFrame(panel);
    m_translucentView->setAlpha(0);
    setKeyWindowTakesTouches(false);
    container->addSubview(overlay);
    // The animation holds a strong reference, so the controller stays alive even if its owner lets
    // go meanwhile.
    auto self = std::static_pointer_cast<MPScanRearrangeViewController>(selfRef());
    platform::View::animate(
        kSlideDuration,
        [self, height, panel] {
            platform::Rect shown = panel;
            shown.origin.y = height - panel.size.height;
            self->m_bottomContainerView->setFrame(shown);
            self->m_translucentView->setAlpha(kDimmedAlpha);
        },
        [](bool) { setKeyWindowTakesTouches(true); });
}

void MPScanRearrangeViewController::dismiss()
{
    // Without this check view() would load the whole interface only to remove it again.
    if (!isViewLoaded())
        return;
    setKeyWindowTakesTouches(false);
    auto self = std::static_pointer_cast<MPScanRearrangeViewController>(selfRef());
    platform::View::animate(
        kSlideDuration,
        [self] {
            platform::Rect hidden = self->m_bottomContainerView->frame();
            hidden.origin.y = self->view()->bounds().size.height;
            self->m_bottomContainerView->setFrame(hidden);
            self->m_translucentView->setAlpha(0);
        },
        [self](bool) {
            // The flag passed in is ignored: whenever the completion runs, the overlay goes and
            // touches come back.
            self->view()->removeFromSuperview();
            setKeyWindowTakesTouches(true);
        });
}

std::size_t MPScanRearrangeViewController::numberOfImagesInPreviewView(MPScannedPagesPreviewView&)
{
    auto source = dataSource();
    return source ? source->numberOfImagesInRearrangeController(*this) : 0;
}

std::shared_ptr<platform::Image> MPScanRearrangeViewController::previewImageAtIndex(std::size_t position)
{
    auto source = dataSource();
    if (!source || position >= m_rearrangedIndexes.size())
        return nullptr;
    // The strip knows positions, the data source only starting indexes. With the order 3 1 2 0,
    // position 0 asks for page 3.
    return source->rearrangeControllerPreviewImageAtIndex(*this, m_rearrangedIndexes[position]);
}

void MPScanRearrangeViewController::previewView(MPScannedPagesPreviewView&, std::size_t source, std::size_t destination)
{
    // A move outside the pages cannot come from a drag; it is not recorded
    // so that replaying the record stays within the pages.
    if (source >= m_rearrangedIndexes.size() || destination >= m_rearrangedIndexes.size())
        return;
    // The destination counts in the list after the page is taken out, as replaying expects. Moving
    // 0 to 3 in 0 1 2 3 leaves 1 2 3, then gives 1 2 3 0; the last index is thus a valid place to
    // insert at the end.
    m_mutableIndexOrder.push_back(MPScanRearrangeMove::arrayWithSourceIndex(source, destination));
    const std::size_t moved = m_rearrangedIndexes[source];
    m_rearrangedIndexes.erase(m_rearrangedIndexes.begin() + static_cast<std::ptrdiff_t>(source));
    m_rearrangedIndexes.insert(m_rearrangedIndexes.begin() + static_cast<std::ptrdiff_t>(destination), moved);
}
