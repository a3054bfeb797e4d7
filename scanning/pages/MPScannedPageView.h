#pragma once
// The image of one page in the scanned pages strip; it knows the slot it
// occupies now. Lives on the main thread, like every view.

#include <cstddef>
#include <memory>

#include "platform/ui/ImageView.h"

class MPScannedPageView : public platform::ImageView {
    PLATFORM_CLASS(MPScannedPageView, platform::ImageView)

public:
    using platform::ImageView::ImageView;

    [[nodiscard]] std::size_t pageIndex() const { return m_pageIndex; }
    void setPageIndex(std::size_t index) { m_pageIndex = index; }

private:
    std::size_t m_pageIndex { 0 };
};

using MPScannedPageViewRef = std::shared_ptr<MPScannedPageView>;
