/*
 * Derives the side of the square tiles from the collection view's width, and the toolbar's height
 * from that side and the tile count. The constructor fixes insets and spacings once from the
 * device. Both prepareLayout and collectionViewHeight go through toolbarItemSize, which refreshes
 * the kept m_cellSize, so the height is right even before a layout pass has run.
 */
#include "app/home/MPMainToolbarFlowLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Screen.h"

PLATFORM_DEFINE_CLASS(MPMainToolbarFlowLayout);

namespace toolbar_flow_layout_detail {

// Single-precision epsilon: smaller differences of a side are no change.
inline constexpr double kSideTolerance = 1.0 / (1 << 23);

} // namespace toolbar_flow_layout_detail

MPMainToolbarFlowLayout::MPMainToolbarFlowLayout()
{
    setupLayout();
}

void MPMainToolbarFlowLayout::setupLayout()
{
    auto& layout = settings();
    if (platform::isPadIdiom()) {
        layout.sectionInset = { 10, 97, 47, 97 };
        layout.minimumInteritemSpacing = 13;
        layout.minimumLineSpacing = 8;
        return;
    }
    auto screen = platform::Screen::main().bounds();
    // Just a screen of exactly 320 by 480 takes this set; other non-tablet screens fall through to
    // the values below.
    if (screen.width() == 320 && screen.height() == 480) {
        layout.sectionInset = { 0, 50, 36, 50 };
        layout.minimumInteritemSpacing = 5;
        layout.minimumLineSpacing = 10;
        return;
    }
    layout.sectionInset = { 0, 26, 37, 26 };
    layout.minimumInteritemSpacing = 6;
    layout.minimumLineSpacing = 17;
}

unsigned MPMainToolbarFlowLayout::itemsInRow() const
{
    return platform::isPadIdiom() ? 5 : 2;
}

double MPMainToolbarFlowLayout::nearest(double x)
{
    return std::round(x);
}

unsigned MPMainToolbarFlowLayout::rowsForItemCount(unsigned count, unsigned perRow)
{
    // Whole rows, rounded up: a part-filled row still needs its height
    // (rounding to the nearest gave no row at all for one tablet tile).
    return perRow == 0 ? 0 : (count + perRow - 1) / perRow;
}

platform::Size MPMainToolbarFlowLayout::toolbarItemSize()
{
    double width = collectionView() ? collectionView()->bounds().width() : 0;
    double n = itemsInRow();
    const auto& layout = settings();
    // A 320-wide phone gives (320 - 6 x 3 - 26 - 26) / 2 = 125. Counting n + 1 spacings where a
    // row has n - 1 gaps leaves room to spare, so rounding up cannot push a tile off its row.
    double side = nearest((width - layout.minimumInteritemSpacing * (n + 1) - layout.sectionInset.left - layout.sectionInset.right) / n);
    // An unchanged side skips the background view's constraint update, which would otherwise be
    // requested on each layout pass.
    if (std::abs(m_cellSize.width - side) >= toolbar_flow_layout_detail::kSideTolerance) {
        m_cellSize = { side, side };
        if (collectionView() && collectionView()->backgroundView())
            collectionView()->backgroundView()->setNeedsUpdateConstraints();
    }
    return m_cellSize;
}

double MPMainToolbarFlowLayout::collectionViewHeight()
{
    unsigned count = 0;
    if (auto* view = collectionView()) {
        // A negative count becomes 0 before the cast, which would otherwise wrap it to a huge
        // unsigned number.
        if (auto dataSource = view->dataSource())
            count = static_cast<unsigned>(std::max(0, dataSource->numberOfItems(*view, 0)));
    }
    unsigned rows = rowsForItemCount(count, itemsInRow());
    const auto& layout = settings();
    return rows * toolbarItemSize().height + layout.sectionInset.top + layout.sectionInset.bottom + layout.minimumInteritemSpacing;
}

void MPMainToolbarFlowLayout::prepareLayout()
{
    settings().itemSize = toolbarItemSize();
    CollectionViewFlowLayout::prepareLayout();
}
