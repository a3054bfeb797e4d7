/*
 * Runs the strip of page cards: takes the pages from its data source, finds the current page by
 * geometry and keeps crop rectangles by index path. No current index is stored;
 * currentPageIndexPath works it out from the scroll offset when asked. A drag on the frame enters
 * at selectionBorderDidChange, becomes canvas margins and a unit rectangle in m_cropRects, and
 * then the delegate is told. Cards come and go with scrolling, so m_cropRects is what lasts, and
 * setupCanvasCell puts its entry back on a card. Unit rectangles have their origin at the bottom
 * left, while views count from the top.
 */
#include "scanning/pages/MPScanPageCollectionController.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/FileManager.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Screen.h"
#include "scanning/MPScanPage.h"

PLATFORM_DEFINE_CLASS(MPScanPageCollectionController);

namespace scan_page_collection_detail {

// The smallest selection side, and the image length it never goes below.
constexpr double kMinimumSelectionPoints = 30;
constexpr double kMinimumSelectionPixels = 100;

const platform::Rect kWholePage { 0, 0, 1, 1 };

platform::IndexPath itemPath(std::size_t index)
{
    return platform::IndexPath::forItem(static_cast<int>(index), 0);
}

} // namespace scan_page_collection_detail

MPScanPageCollectionController::MPScanPageCollectionController(std::shared_ptr<platform::CollectionViewLayout> layout)
    : platform::CollectionViewController(std::move(layout))
{
}

// Made on the first call, so that the strip, updateLayout and the search for the current card
// share one layout whichever asks first. viewDidLoad installs it in place of the layout given to
// the constructor.
const std::shared_ptr<MPScanPagesCollectionViewFlowLayout>& MPScanPageCollectionController::collectionLayout()
{
    if (!m_collectionLayout)
        m_collectionLayout = std::make_shared<MPScanPagesCollectionViewFlowLayout>();
    return m_collectionLayout;
}

std::vector<std::shared_ptr<MPScanPage>> MPScanPageCollectionController::scanPages() const
{
    auto source = dataSource();
    return source ? source->scanPages() : std::vector<std::shared_ptr<MPScanPage>> {};
}

// The view.

void MPScanPageCollectionController::viewDidLoad()
{
    platform::CollectionViewController::viewDidLoad();
    auto strip = collectionView();
    strip->setBackgroundColor(platform::Color::white(kBackgroundWhite, 1));
    // Paging would stop at multiples of the strip's width, but the cards are narrower than that;
    // scrollViewWillEndDragging lets the layout choose the stop instead.
    strip->setPagingEnabled(false);
    strip->setBounces(true);
    // The controller marks the current card itself.
    strip->setAllowsSelection(false);
    strip->setCollectionViewLayout(collectionLayout());
    strip->setDecelerationRate(platform::kScrollViewDecelerationRateFast);
    strip->registerCell(kMPScanPageCellReuseIdentifier, [] { return platform::makeView<MPScanPageCanvasCell>(); });
}

void MPScanPageCollectionController::viewWillAppear(bool animated)
{
    collectionView()->reloadData();
    platform::CollectionViewController::viewWillAppear(animated);
}

void MPScanPageCollectionController::viewDidAppear(bool animated)
{
    selectCurrentPage();
    platform::CollectionViewController::viewDidAppear(animated);
}

void MPScanPageCollectionController::viewWillLayoutSubviews()
{
    platform::CollectionViewController::viewWillLayoutSubviews();
    // The new item size has to be in place before the strip lays out its cards. The visible
    // canvases are marked as well, since their size may follow from it.
    updateLayout();
    for (const auto& card : visibleCards())
        card->imageCanvas()->setNeedsLayout();
}

void MPScanPageCollectionController::viewDidLayoutSubviews()
{
    platform::CollectionViewController::viewDidLayoutSubviews();
    auto strip = collectionView();
    // While the strip moves, the marked card is left alone; scrollViewDidEndDecelerating marks the
    // new one.
    if (!strip->isDragging() && !strip->isDecelerating())
        selectCurrentPage();
}

unsigned MPScanPageCollectionController::supportedInterfaceOrientations() const
{
    return platform::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPScanPageCollectionController::updateLayout()
{
    const auto size = collectionView()->frame().size;
    const double W = size.width;
    const double H = size.height;
    const bool pad = platform::isPadIdiom();
    const platform::Size item { (pad ? 0.5 : 0.8) * W, 0.95 * H };
    // Each side inset is half of what the card leaves free, so the first and last cards can also
    // rest in the middle. For a strip 400 wide off the pad, the card is 320, the insets are 40
    // and, with a spacing of 10, card centres lie 330 apart.
    const double side = (pad ? 0.25 : 0.1) * W;
    const platform::EdgeInsets inset { 0, side, 0, side };
    const double spacing = pad ? 25 : 10;
    // Only real changes, so that a layout pass does not ask for another.
    auto& layout = *collectionLayout();
    if (layout.itemSize() != item)
        layout.setItemSize(item);
    if (layout.sectionInset() != inset)
        layout.setSectionInset(inset);
    if (layout.minimumLineSpacing() != spacing)
        layout.setMinimumLineSpacing(spacing);
}

// Pages and the current page.

void MPScanPageCollectionController::reloadPages()
{
    // A photo page turned is its file written again, other way round.
    m_pixelSizes.clear();
    auto strip = collectionView();
    strip->reloadData();
    // Lays the new cards out at once, because selectCurrentPage can only mark a card the strip
    // already has.
    strip->layoutIfNeeded();
    selectCurrentPage();
}

// Picks the card whose centre is nearest to the middle of the view. With a width of 400 and the
// phone layout, centres lie at 200, 530 and 860; at offset 100 the middle is 300, and the
// distances 100 and 230 choose item 0. On a tie the earlier entry stays. Empty when the layout has
// nothing in the visible part.
std::optional<platform::IndexPath> MPScanPageCollectionController::currentPageIndexPath()
{
    auto strip = collectionView();
    const auto bounds = strip->bounds();
    const double middle = strip->contentOffset().x + view()->bounds().width() / 2;
    const auto attributes = collectionLayout()->layoutAttributesForElementsInRect(
        { strip->contentOffset().x, bounds.y(), bounds.width(), bounds.height() });
    const platform::CollectionViewLayoutAttributes* nearest = nullptr;
    for (const auto& a : attributes)
        if (!nearest || std::abs(a.center().x - middle) < std::abs(nearest->center().x - middle))
            nearest = &a;
    if (!nearest)
        return std::nullopt;
    return nearest->indexPath;
}

// Gives 0 also when there is no current card, so the result must be checked against the number of
// pages before it is used as an index.
std::size_t MPScanPageCollectionController::currentPageIndex()
{
    auto path = currentPageIndexPath();
    return path ? static_cast<std::size_t>(path->item()) : 0;
}

// Before any card is laid out the first page counts as current. A path beyond the end of the list,
// as after pages were removed, gives null.
std::shared_ptr<MPScanPage> MPScanPageCollectionController::currentPage()
{
    const auto pages = scanPages();
    if (auto path = currentPageIndexPath()) {
        const auto index = static_cast<std::size_t>(path->item());
        return index < pages.size() ? pages[index] : nullptr;
    }
    return pages.empty() ? nullptr : pages.front();
}

// Clears the mark on all visible cards before setting one, so no two stay selected. In crop mode
// this also moves the knobs to the current card, through the card's setSelected.
void MPScanPageCollectionController::selectCurrentPage()
{
    for (const auto& card : visibleCards())
        card->setSelected(false);
    if (auto path = currentPageIndexPath())
        if (auto card = cardAt(*path))
            card->setSelected(true);
}

// Null before the view is loaded, and for a page that has no card at the moment. Callers therefore
// have to treat the card as optional and keep lasting state elsewhere.
std::shared_ptr<MPScanPageCanvasCell> MPScanPageCollectionController::cardAt(const platform::IndexPath& indexPath) const
{
    if (!isViewLoaded())
        return nullptr;
    auto strip = std::static_pointer_cast<platform::CollectionView>(viewIfLoaded());
    return std::dynamic_pointer_cast<MPScanPageCanvasCell>(strip->cellForItem(indexPath));
}

std::shared_ptr<MPScanPageCanvasCell> MPScanPageCollectionController::currentCard()
{
    auto path = currentPageIndexPath();
    return path ? cardAt(*path) : nullptr;
}

std::vector<std::shared_ptr<MPScanPageCanvasCell>> MPScanPageCollectionController::visibleCards() const
{
    std::vector<std::shared_ptr<MPScanPageCanvasCell>> cards;
    if (!isViewLoaded())
        return cards;
    auto strip = std::static_pointer_cast<platform::CollectionView>(viewIfLoaded());
    for (const auto& cell : strip->visibleCells())
        if (auto card = std::dynamic_pointer_cast<MPScanPageCanvasCell>(cell))
            cards.push_back(card);
    return cards;
}

// The collection view.

int MPScanPageCollectionController::numberOfItems(platform::CollectionView&, int)
{
    return static_cast<int>(scanPages().size());
}

platform::CollectionViewCellRef MPScanPageCollectionController::cellForItem(platform::CollectionView& view,
    const platform::IndexPath& indexPath)
{
    auto card = std::static_pointer_cast<MPScanPageCanvasCell>(view.dequeueReusableCell(kMPScanPageCellReuseIdentifier, indexPath));
    // The card takes its place first, so that its canvas has its size.
    if (auto attributes = view.collectionViewLayout()->layoutAttributesForItem(indexPath))
        card->setFrame(attributes->frame);
    setupCanvasCell(*card, indexPath);
    return card;
}

void MPScanPageCollectionController::didEndDisplayingCell(platform::CollectionView&, platform::CollectionViewCell& cell, const platform::IndexPath&)
{
    // A card in the reuse pool would otherwise keep its page (and the page's
    // preview) after the pages are saved or deleted.
    if (auto* card = dynamic_cast<MPScanPageCanvasCell*>(&cell))
        card->clearScanPage();
}

void MPScanPageCollectionController::setupCanvasCell(MPScanPageCanvasCell& cell, const platform::IndexPath& indexPath)
{
    const auto pages = scanPages();
    const auto index = static_cast<std::size_t>(indexPath.item());
    // A lone page gets no number; its label stays empty.
    if (pages.size() > 1)
        cell.setScanPageNumber(index);
    cell.setScanPage(index < pages.size() ? pages[index] : nullptr);
    // The page may have brought a new aspect constraint, and the canvas bounds read below must
    // already follow it.
    cell.layoutIfNeeded();

    const auto& canvas = cell.imageCanvas();
    // A card keeps its frame through reuse, so it is made only once. The delegate comes from
    // shared_from_this, which requires the controller to be owned by a shared_ptr.
    if (!canvas->scanSelectionView()) {
        auto selection = platform::makeView<MPScanSelectionView>();
        selection->setDelegate(std::static_pointer_cast<MPScanPageCollectionController>(shared_from_this()));
        canvas->setScanSelectionView(selection);
    }
    auto selection = canvas->scanSelectionView();
    selection->setSelectionBorderRect(canvas->bounds());
    // A page cropped before its card scrolled away, or through applyCropRect without a card, gets
    // its rectangle back here. The margins must be set before scanAreaRect is read.
    if (auto stored = m_cropRects.find(indexPath); stored != m_cropRects.end()) {
        setCanvasMarginsFromCropRect(*canvas, stored->second);
        selection->setSelectionBorderRect(canvas->scanAreaRect());
    }
    canvas->setNeedsLayout();
    canvas->layoutIfNeeded();
    // Comes after the frame is attached, because updateSelectionUI does nothing without one.
    cell.setInCropMode(m_inCropMode);
}

// Tells the delegate at every scroll step, even if the nearest card is still the same one.
void MPScanPageCollectionController::scrollViewDidScroll(platform::ScrollView&)
{
    if (auto owner = delegate())
        owner->scanPageCollectionDidChangeCurrentPage(*this);
}

void MPScanPageCollectionController::scrollViewWillEndDragging(platform::ScrollView&, platform::Point velocity,
    platform::Point& targetContentOffset)
{
    // The target is a reference the strip reads back, so writing to it decides where the scrolling
    // ends.
    targetContentOffset = collectionLayout()->targetContentOffsetForProposedContentOffset(targetContentOffset, velocity);
}

void MPScanPageCollectionController::scrollViewDidEndDecelerating(platform::ScrollView&)
{
    selectCurrentPage();
    if (auto owner = delegate())
        owner->scanPageCollectionDidChangeCurrentPage(*this);
}

// Crop.

void MPScanPageCollectionController::setInCropMode(bool inCropMode)
{
    if (inCropMode == m_inCropMode)
        return;
    m_inCropMode = inCropMode;
    // Entering and leaving crop mode both drop the stored rectangles. Whoever needs them must read
    // them through cropRectForPageIndex before switching the mode off.
    m_cropRects.clear();
    // Only visible cards are reset here; the others get the mode from m_inCropMode in
    // setupCanvasCell.
    for (const auto& card : visibleCards()) {
        const auto& canvas = card->imageCanvas();
        canvas->setLeftTopMargin({});
        canvas->setRightBottomMargin({});
        if (auto selection = canvas->scanSelectionView())
            selection->setSelectionBorderRect(canvas->scanAreaRect());
        card->setInCropMode(inCropMode);
        canvas->setNeedsLayout();
        canvas->layoutIfNeeded();
    }
}

// A stored rectangle wins; otherwise the frame on the card is measured, and a page with neither
// counts as whole. Measuring also sets the canvas margins, but the result is not stored.
platform::Rect MPScanPageCollectionController::cropRectForPageIndex(std::size_t index)
{
    const auto path = scan_page_collection_detail::itemPath(index);
    if (auto stored = m_cropRects.find(path); stored != m_cropRects.end())
        return stored->second;
    if (auto card = cardAt(path))
        if (auto selection = card->selectionView())
            return canvasMarginsRectFromCropRect(selection->selectionBorderRect(), *card);
    return scan_page_collection_detail::kWholePage;
}

void MPScanPageCollectionController::applyCropRect(const platform::Rect& cropRect, std::size_t index)
{
    const auto path = scan_page_collection_detail::itemPath(index);
    // Stored before the card is looked up, so a page out of sight keeps its crop and shows it when
    // its card is set up.
    m_cropRects[path] = cropRect;
    auto card = cardAt(path);
    if (!card)
        return;
    const auto& canvas = card->imageCanvas();
    setCanvasMarginsFromCropRect(*canvas, cropRect);
    if (auto selection = canvas->scanSelectionView())
        selection->setSelectionBorderRect(canvas->scanAreaRect());
    canvas->setNeedsLayout();
    canvas->layoutIfNeeded();
}

// Turns a unit rectangle into the share cut off at each edge, with y turned over. The rectangle
// (0.1, 0.2, 0.6, 0.5) ends at x 0.7 and y 0.7, so left is 0.1, top 0.3, right 0.3 and bottom 0.2.
void MPScanPageCollectionController::setCanvasMarginsFromCropRect(MPScanCanvasView& canvas, const platform::Rect& cropRect)
{
    canvas.setLeftTopMargin({ cropRect.minX(), 1 - cropRect.maxY() });
    canvas.setRightBottomMargin({ 1 - cropRect.maxX(), cropRect.minY() });
}

// The reverse way: takes a frame in canvas coordinates, sets the canvas margins and returns the
// unit rectangle. On a 200 by 400 canvas at the origin, the frame (20, 40, 100, 200) gives left
// 0.1, top 0.1, right 0.4 and bottom 0.4, hence (0.1, 0.4, 0.5, 0.5).
platform::Rect MPScanPageCollectionController::canvasMarginsRectFromCropRect(const platform::Rect& selection, MPScanPageCanvasCell& cell)
{
    const auto& canvas = cell.imageCanvas();
    const auto B = canvas->bounds();
    // A canvas not laid out yet has no size to divide by; its margins are left as they are.
    if (B.width() == 0 || B.height() == 0)
        return scan_page_collection_detail::kWholePage;
    const double left = (selection.minX() - B.minX()) / B.width();
    const double top = (selection.minY() - B.minY()) / B.height();
    const double right = 1 - (selection.maxX() - B.minX()) / B.width();
    const double bottom = 1 - (selection.maxY() - B.minY()) / B.height();
    canvas->setLeftTopMargin({ left, top });
    canvas->setRightBottomMargin({ right, bottom });
    return { left, bottom, 1 - right - left, 1 - top - bottom };
}

// The rectangle is filed under the current page's path, not one taken from the cell, so the cell
// passed in must be the current card. The frame itself is not set again, as it is where the
// rectangle came from.
void MPScanPageCollectionController::applyCropRectForCell(const platform::Rect& selection, MPScanPageCanvasCell& cell)
{
    const auto path = currentPageIndexPath();
    if (!path)
        return;
    m_cropRects[*path] = canvasMarginsRectFromCropRect(selection, cell);
    cell.imageCanvas()->setNeedsLayout();
    cell.imageCanvas()->layoutIfNeeded();
}

platform::Rect MPScanPageCollectionController::selectionViewRequiredCanvasRect()
{
    auto card = currentCard();
    return card ? card->imageCanvas()->bounds() : platform::Rect {};
}

// Width in pixels of the picture as shown. Sizes are kept by path and unturned, so a change of
// rotation needs no new reading: a 2000 by 3000 file gives 2000, or 3000 at rotation -1 or 1. A
// failed read is kept as zero too. A file rewritten under the same path is read again only after
// reloadPages clears the sizes.
double MPScanPageCollectionController::shownPixelWidth(MPScanPage& page)
{
    const std::string path = page.pathToScannedData();
    auto known = m_pixelSizes.find(path);
    if (known == m_pixelSizes.end()) {
        // A scanned page is a JPEG: its header alone tells its size. Only
        // another kind of picture is decoded.
        platform::Size pixels;
        if (auto size = platform::Image::JPEGPixelSizeOfFile(path))
            pixels = *size;
        else if (auto bytes = platform::FileManager::contentsOfFile(path))
            if (auto image = platform::Image::fromData(*bytes))
                pixels = { static_cast<double>(image->pixelWidth()), static_cast<double>(image->pixelHeight()) };
        known = m_pixelSizes.emplace(path, pixels).first;
    }
    const bool quarterTurned = page.rotation() % 2 != 0;
    return quarterTurned ? known->second.height : known->second.width;
}

platform::Size MPScanPageCollectionController::selectionViewRequiredSelectionMinSize()
{
    using namespace scan_page_collection_detail;
    // The current card and its page, from one look at the layout.
    const auto path = currentPageIndexPath();
    const auto card = path ? cardAt(*path) : nullptr;
    const auto pages = scanPages();
    const auto index = path ? static_cast<std::size_t>(path->item()) : 0;
    const auto page = index < pages.size() ? pages[index] : nullptr;
    if (!card || !page)
        return { kMinimumSelectionPoints, kMinimumSelectionPoints };
    const double E = card->imageCanvas()->bounds().width();
    const double F = card->imageCanvas()->bounds().height();
    const double g = shownPixelWidth(*page);
    // A page whose picture cannot be read has no pixels to keep apart: the
    // whole card is the least one may select.
    if (!(g > 0))
        return { E, F };
    // Converts the least pixel length into points at the card's scale. On a canvas 300 wide, a
    // page 2000 pixels wide gives 15 points, so the 30 point minimum applies; a page 600 wide
    // gives 50.
    const double p = kMinimumSelectionPixels * E / g;
    const double m = std::max(p, kMinimumSelectionPoints);
    // The minimum may not exceed the canvas, or no selection could meet it.
    return { std::min(E, m), std::min(F, m) };
}

// The rectangle is stored before the delegate is told, so a delegate that asks for the current
// page's crop gets the new one.
void MPScanPageCollectionController::selectionBorderDidChange(platform::Rect rect, bool)
{
    if (auto card = currentCard())
        applyCropRectForCell(rect, *card);
    if (auto owner = delegate())
        owner->scanPageCollectionDidChangeCropRectForCurrentPage(*this);
}
