#pragma once
// The page navigator: a small floating capsule over a paged print preview
// saying which page is in view ("cPage%1$dOf%2$d" filled with the page
// number and the page count). Shown, it fades in, stays for the time its
// user gives and fades out by itself. It floats 18 points from the edge
// that is at the top for the user, turned with the content when the
// orientation is landscape or upside down.
// Lives on the main thread; its fade-out timer runs on the main run loop.

#include <memory>

#include "platform/foundation/Timer.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class GBPageNavigationViewController : public platform::ViewController {
    PLATFORM_CLASS(GBPageNavigationViewController, platform::ViewController)
public:
    GBPageNavigationViewController() = default;
    ~GBPageNavigationViewController() override;

    // The bar's thickness, its distance from the edge it floats at, and
    // the label's height, in points.
    static constexpr double kBarThickness = 34;
    static constexpr double kEdgeDistance = 18;
    static constexpr double kLabelHeight = 24;
    // Fade in and fade out.
    static constexpr double kFadeDuration = 0.5;

    unsigned long totalPagesCount() const { return m_totalPagesCount; }
    void setTotalPagesCount(unsigned long count);
    // Counted from 1; held at most at the page count.
    unsigned long currentPageNumber() const { return m_currentPageNumber; }
    void setCurrentPageNumber(unsigned long number);
    // 1 portrait, 2 upside down, 3 landscape left, 4 landscape right; 0 is
    // taken as 1.
    int orientation() const { return m_orientation; }
    void setOrientation(int orientation);
    // Stores the orientation and lays the views out even when it did not
    // change (inside the print screen's layout animation).
    void updateContentWithOrientation(int orientation);
    platform::Size containerSize() const { return m_containerSize; }
    // Used by the next update.
    void setContainerSize(platform::Size size) { m_containerSize = size; }

    // Made on first use.
    std::shared_ptr<platform::Label> messageLabel();
    const std::shared_ptr<platform::Timer>& dismissTimer() const { return m_dismissTimer; }
    // The view's transform for the orientation: a quarter turn back for 4,
    // forward for 3, a half turn for 2, none otherwise.
    [[nodiscard]] platform::AffineTransform viewRotation() const;

    void loadView() override;

    // Adds the view to `view` (on top) unless it is already there.
    void addToParentView(platform::View& view);
    // Hides at once, leaves the parent and drops the timer.
    void removeFromParentView();
    // Fades in (0.5 s, or at once when not animated) and, once shown,
    // starts the fade-out timer of `duration` seconds. Nothing without a
    // page count and page number, or while already shown or fading in:
    // a second show does not lengthen the first one's time.
    void showForTime(double duration, bool animated);
    // Fades out (0.5 s, or at once) and drops the timer.
    void hide(bool animated);
    void dismissNavigationView(platform::Timer& timer);

    // The frame for a text `textWidth` points wide in the container: a bar
    // textWidth + 26 long (made even in its whole part) and 34 thick.
    [[nodiscard]] platform::Rect viewFrameForTextSize(double textWidth) const;
    // The localised text for the current page and count.
    [[nodiscard]] std::string messageText() const;

private:
    void updateViews();
    void replaceDismissTimer(std::shared_ptr<platform::Timer> timer);

    unsigned long m_totalPagesCount { 0 };
    unsigned long m_currentPageNumber { 0 };
    int m_orientation { 1 };
    platform::Size m_containerSize;
    std::shared_ptr<platform::Label> m_messageLabel;
    std::shared_ptr<platform::Timer> m_dismissTimer;
};
