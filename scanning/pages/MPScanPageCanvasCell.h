#pragma once
// One page card of the scan page collection: the page image on a canvas
// that dims what lies outside the crop and carries the selection frame,
// with the page number under it. Outside crop mode the selected card shows
// a plain frame; in crop mode every card shows its frame and only the
// selected one can be changed.
// Lives on the main thread with its collection view.

#include <cstddef>
#include <memory>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "scanning/views/MPScanCanvasView.h"

class MPScanPage;

inline constexpr const char* kMPScanPageCellReuseIdentifier = "com.vq.ScanPageCell";

class MPScanPageCanvasCell : public platform::CollectionViewCell {
    PLATFORM_CLASS(MPScanPageCanvasCell, platform::CollectionViewCell)

public:
    MPScanPageCanvasCell();

    [[nodiscard]] const MPScanCanvasViewRef& imageCanvas() const { return m_imageCanvas; }
    // The canvas's selection frame (none until the collection gives one).
    [[nodiscard]] MPScanSelectionViewRef selectionView() const { return m_imageCanvas->scanSelectionView(); }
    [[nodiscard]] const std::shared_ptr<platform::Label>& pageNumberLabel() const { return m_pageNumberLabel; }
    [[nodiscard]] const platform::LayoutConstraintRef& canvasAspectRatioConstraint() const { return m_canvasAspectRatioConstraint; }

    [[nodiscard]] const std::shared_ptr<MPScanPage>& scanPage() const { return m_scanPage; }
    // Shows the page's preview image; the canvas keeps the image's aspect.
    void setScanPage(const std::shared_ptr<MPScanPage>& page);
    // Lets go of the page and its preview image while the cell waits for
    // reuse.
    void clearScanPage();
    [[nodiscard]] std::size_t scanPageNumber() const { return m_scanPageNumber; }
    // 0-based; the label reads one more.
    void setScanPageNumber(std::size_t number);
    [[nodiscard]] bool inCropMode() const { return m_inCropMode; }
    void setInCropMode(bool inCropMode);
    void setSelected(bool selected) override;
    void updateSelectionUI();
    void prepareForReuse() override;

    // Space between the card's edges and the canvas, and the label's height.
    static constexpr double kCanvasMargin = 8;
    static constexpr double kLabelHeight = 24;

private:
    MPScanCanvasViewRef m_imageCanvas;
    std::shared_ptr<platform::Label> m_pageNumberLabel;
    platform::LayoutConstraintRef m_canvasAspectRatioConstraint;
    std::shared_ptr<MPScanPage> m_scanPage;
    std::size_t m_scanPageNumber { 0 };
    bool m_inCropMode { false };
};

using MPScanPageCanvasCellRef = std::shared_ptr<MPScanPageCanvasCell>;
