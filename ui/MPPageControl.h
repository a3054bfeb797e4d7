#pragma once
// The application's own page indicator: one dot picture per page, the
// current one highlighted; a tap on the right half moves one page forward,
// on the left half one page back, and sends the value-changed actions.
// Lives on the main thread, like every view.

#include <memory>

#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"

class MPPageControl : public platform::Control {
    PLATFORM_CLASS(MPPageControl, platform::Control)

public:
    explicit MPPageControl(platform::Rect frame = {});

    long numberOfPages() const { return m_numberOfPages; }
    // Negative counts are 0; the current page is clamped to the new count.
    void setNumberOfPages(long count);
    long currentPage() const { return m_currentPage; }
    // Clamped to 0 .. count - 1 (0 without pages).
    void setCurrentPage(long page);

    [[nodiscard]] static std::shared_ptr<platform::Image> image();
    [[nodiscard]] static std::shared_ptr<platform::Image> highlightedImage();
    // 9 points between dots on a phone (or without an idiom), 10 elsewhere.
    [[nodiscard]] static double pagesGap();

    void layoutSubviews() override;
    void endTracking(const platform::Touch* touch, const platform::Event* event) override;

private:
    long m_numberOfPages { 0 };
    long m_currentPage { 0 };
};
