#pragma once
// A scanned pages strip inside a wider view: the strip takes the middle
// half (tablet) or three quarters (phone) of the width, or all of it in
// reorder mode, and touches in the margins still drive it.
// Lives on the main thread, like every view.

#include <memory>

#include "platform/ui/View.h"
#include "scanning/pages/MPScannedPagesPreviewView.h"

class MPiPadScanPreviewView : public platform::View {
    PLATFORM_CLASS(MPiPadScanPreviewView, platform::View)

public:
    MPiPadScanPreviewView() : MPiPadScanPreviewView(platform::Rect {}) { }
    explicit MPiPadScanPreviewView(platform::Rect frame);

    [[nodiscard]] const MPScannedPagesPreviewViewRef& pagesView() const { return m_pagesView; }
    [[nodiscard]] platform::Rect pagesViewFrame() const;

    void layoutSubviews() override;
    platform::ViewRef hitTest(platform::Point point, const platform::Event* event) override;

private:
    MPScannedPagesPreviewViewRef m_pagesView;
};
