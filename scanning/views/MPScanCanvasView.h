#pragma once
// The page (or scanner bed) under a scan selection: dims everything outside
// the scan area (over a picture; without one it draws the bare glass there), draws a thin border around itself and hosts the selection
// frame, which also gets the touches that fall outside the canvas's
// subviews (knobs hanging over the edge still react).
//
// The margins are fractions of the canvas's width and height.
// Lives on the main thread, like every view.

#include <cstddef>
#include <memory>

#include "platform/ui/ImageView.h"
#include "scanning/views/MPScanSelectionView.h"

class MPScanCanvasView : public platform::ImageView {
    PLATFORM_CLASS(MPScanCanvasView, platform::ImageView)

public:
    // Takes touches, so that the selection frame it hosts can be dragged.
    MPScanCanvasView();
    explicit MPScanCanvasView(platform::Rect frame);

    // The area between the margins, in the canvas's own coordinates.
    [[nodiscard]] platform::Rect scanAreaRect() const;

    [[nodiscard]] platform::Size leftTopMargin() const { return m_leftTopMargin; }
    void setLeftTopMargin(platform::Size margin);
    [[nodiscard]] platform::Size rightBottomMargin() const { return m_rightBottomMargin; }
    void setRightBottomMargin(platform::Size margin);
    // Stored for the owner only.
    [[nodiscard]] platform::Size imageLeftTopMargin() const { return m_imageLeftTopMargin; }
    void setImageLeftTopMargin(platform::Size margin) { m_imageLeftTopMargin = margin; }
    [[nodiscard]] platform::Size imageRightBottomMargin() const { return m_imageRightBottomMargin; }
    void setImageRightBottomMargin(platform::Size margin) { m_imageRightBottomMargin = margin; }
    [[nodiscard]] std::size_t pageIndex() const { return m_pageIndex; }
    void setPageIndex(std::size_t index) { m_pageIndex = index; }

    [[nodiscard]] const MPScanSelectionViewRef& scanSelectionView() const { return m_scanSelectionView; }
    // Adds the view as a subview in front of the others (the previous one leaves).
    void setScanSelectionView(const MPScanSelectionViewRef& view);

    // Created on first use.
    [[nodiscard]] const platform::ViewRef& borderView();
    [[nodiscard]] const platform::ViewRef& dimTopView();
    [[nodiscard]] const platform::ViewRef& dimBottomView();
    [[nodiscard]] const platform::ViewRef& dimLeftView();
    [[nodiscard]] const platform::ViewRef& dimRightView();

    void layoutSubviews() override;
    platform::ViewRef hitTest(platform::Point point, const platform::Event* event) override;

private:
    void init();
    // White at half alpha, added behind the other subviews.
    void setupDimView(platform::View& view);
    [[nodiscard]] const platform::ViewRef& dimView(platform::ViewRef& slot);

    platform::Size m_leftTopMargin;
    platform::Size m_rightBottomMargin;
    platform::Size m_imageLeftTopMargin;
    platform::Size m_imageRightBottomMargin;
    std::size_t m_pageIndex { 0 };
    MPScanSelectionViewRef m_scanSelectionView;
    platform::ViewRef m_borderView;
    platform::ViewRef m_dimTopView;
    platform::ViewRef m_dimBottomView;
    platform::ViewRef m_dimLeftView;
    platform::ViewRef m_dimRightView;
};

using MPScanCanvasViewRef = std::shared_ptr<MPScanCanvasView>;
