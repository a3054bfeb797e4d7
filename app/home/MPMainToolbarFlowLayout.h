#pragma once
// The home toolbar's tile grid: insets and spacings per device, square
// tiles sized to fill a row (5 on a tablet, 2 on a phone), and the height
// the toolbar needs for its rows. Lives on the main thread with the
// collection view it serves.

#include "platform/ui/CollectionViewLayout.h"

class MPMainToolbarFlowLayout : public platform::CollectionViewFlowLayout {
    PLATFORM_CLASS(MPMainToolbarFlowLayout, platform::CollectionViewFlowLayout)
public:
    // init: setupLayout.
    MPMainToolbarFlowLayout();

    [[nodiscard]] unsigned itemsInRow() const;
    // The square tile side for the collection view's width, kept as cellSize.
    [[nodiscard]] platform::Size toolbarItemSize();
    // Rows × tile side + top and bottom inset + the interitem spacing.
    [[nodiscard]] double collectionViewHeight();
    [[nodiscard]] platform::Size cellSize() const { return m_cellSize; }
    void setCellSize(platform::Size size) { m_cellSize = size; }

    // The whole rows needed for `count` tiles, `perRow` to a row.
    [[nodiscard]] static unsigned rowsForItemCount(unsigned count, unsigned perRow);
    // The whole number nearest to x, halves away from zero.
    [[nodiscard]] static double nearest(double x);

    // Sizes the tiles before the lines are laid out.
    void prepareLayout() override;

private:
    void setupLayout();

    platform::Size m_cellSize;
};
