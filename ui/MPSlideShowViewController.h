#pragma once
// A horizontally paged series of slides, each an image with an optional
// centred message below it. It moves on by itself every 10 seconds,
// bouncing between the first and the last slide; a drag by the user pauses
// the advance until it ends. Main thread only; the timer fires on the run
// loop of the thread that showed the view.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Timer.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class MPSlideShowViewController : public platform::ViewController, public platform::ScrollViewDelegate {
    PLATFORM_CLASS(MPSlideShowViewController, platform::ViewController)

public:
    // One slide: its view, and the label when it has a message.
    struct Page {
        std::shared_ptr<platform::View> slidePage;
        std::shared_ptr<platform::Label> pageLabel;
    };

    static constexpr double kSlideInterval = 10.0;
    static constexpr double kSlideDuration = 0.5;

    MPSlideShowViewController() = default;
    ~MPSlideShowViewController() override;

    // Set before adding pages.
    const platform::Font& messageFont() const { return m_messageFont; }
    void setMessageFont(platform::Font font) { m_messageFont = std::move(font); }
    const platform::Color& messageColor() const { return m_messageColor; }
    void setMessageColor(platform::Color color) { m_messageColor = color; }

    // The parts of the screen's layout (made with the view).
    std::shared_ptr<platform::ScrollView> scrollView();
    std::shared_ptr<platform::PageControl> pageControl();
    const std::vector<Page>& pages() const { return m_pages; }
    const std::shared_ptr<platform::Timer>& timer() const { return m_timer; }
    // 1 forward, -1 backward.
    int slideshowDirection() const { return m_slideshowDirection; }
    const std::vector<platform::LayoutConstraintRef>& lastPageToSuperviewConstraint() const { return m_lastPageToSuperviewConstraint; }
    // 60 points on a tablet, 10 on a phone (or without an idiom).
    [[nodiscard]] static double labelHorizontalMargin();
    [[nodiscard]] static bool isIdiomPad();

    // A null image makes an empty slide image; no message, no label.
    void addPageWithImage(std::shared_ptr<platform::Image> image, const std::optional<std::string>& message);
    void onTimerDidFire();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

private:
    void scheduleTimer();
    void invalidateTimer();

    platform::Font m_messageFont { platform::Font::systemFont(17) };
    platform::Color m_messageColor { 0, 0, 0, 1 };
    std::shared_ptr<platform::ScrollView> m_scrollView;
    std::shared_ptr<platform::PageControl> m_pageControl;
    std::vector<Page> m_pages;
    std::shared_ptr<platform::Timer> m_timer;
    int m_slideshowDirection { 0 };
    std::vector<platform::LayoutConstraintRef> m_lastPageToSuperviewConstraint;
};
