#pragma once
// A row of dots for the pages of a paged view; a tap left or right of the
// current dot moves one page.
// Lives on the thread that made it, the main thread, like every view.

#include <optional>

#include "platform/ui/Control.h"

namespace platform {

class PageControl : public Control {
    PLATFORM_CLASS(PageControl, Control)

public:
    PageControl();
    explicit PageControl(Rect frame);
    int numberOfPages() const { return m_pages; }
    void setNumberOfPages(int n);
    int currentPage() const { return m_current; }
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return m_hidesForSingle; }
    void setHidesForSinglePage(bool h);
    bool defersCurrentPageDisplay() const { return m_defers; }
    void setDefersCurrentPageDisplay(bool d) { m_defers = d; }
    void updateCurrentPageDisplay() { setNeedsDisplay(); }
    void setPageIndicatorTintColor(std::optional<Color> c);
    void setCurrentPageIndicatorTintColor(std::optional<Color> c);
    static Size sizeForNumberOfPages(int pages) { return { pages > 0 ? pages * 16.0 - 9 + 16 : 0, 37 }; }

    Size sizeThatFits(Size) const override { return sizeForNumberOfPages(m_pages); }
    Size intrinsicContentSize() const override { return sizeForNumberOfPages(m_pages); }
    void endTracking(const Touch* touch, const Event* event) override;
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    int m_pages { 0 };
    int m_current { 0 };
    bool m_hidesForSingle { false };
    bool m_defers { false };
    std::optional<Color> m_tint;
    std::optional<Color> m_currentTint;
};

} // namespace platform
