/*
 * Lays slides side by side in a paging scroll view and moves through them with a repeating timer.
 * addPageWithImage() builds each slide and links it to the previous one by constraints, and the
 * scroll view's content size follows from that chain. The timer only moves the content offset;
 * scrollViewDidScroll() turns the offset into the current page, which the next firing reads back
 * from the page control. Appearing and the end of a drag start the timer, while disappearing, the
 * start of a drag and destruction stop it.
 */
#include "ui/MPSlideShowViewController.h"

#include <cmath>

#include "core/system/UIDevice+MPExtension.h"
#include "platform/foundation/RunLoop.h"
#include "ui/UIColor+KELColors.h"
#include "ui/UIView+MPExtension.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPSlideShowViewController);

namespace slide_show_detail {
// The screen's own layout: the page indicator in a strip along the bottom.
constexpr double kPageControlHeight = 37.0;
constexpr double kImageToLabelSpacingPhone = 25.0;

std::vector<LayoutConstraintRef> format(const std::string& visualFormat, const std::map<std::string, ViewRef>& views,
    const std::map<std::string, double>& metrics = {})
{
    return LayoutConstraint::withVisualFormat(visualFormat, 0, metrics, views);
}
} // namespace slide_show_detail

MPSlideShowViewController::~MPSlideShowViewController()
{
    // The view may never have been loaded, and then there is no scroll view. Otherwise it can
    // outlive this object, as scrollView() hands out shared pointers, so it must not keep this
    // delegate.
    if (m_scrollView)
        m_scrollView->setDelegate({});
    invalidateTimer();
}

bool MPSlideShowViewController::isIdiomPad() { return UIDevice_MPExtension::iPadInterface(); }

double MPSlideShowViewController::labelHorizontalMargin() { return isIdiomPad() ? 60.0 : 10.0; }

std::shared_ptr<ScrollView> MPSlideShowViewController::scrollView()
{
    (void)view();
    // Asking for view() first runs loadView() when needed, so slides can be added before the
    // screen is shown.
    return m_scrollView;
}

std::shared_ptr<PageControl> MPSlideShowViewController::pageControl()
{
    (void)view();
    return m_pageControl;
}

void MPSlideShowViewController::loadView()
{
    ViewController::loadView();
    auto root = view();
    const Rect b = root->bounds();
    const double strip = slide_show_detail::kPageControlHeight;
    // The page control takes 37 points: a root 568 high leaves 531 for the slides. The lower limit
    // of 0 keeps a root smaller than the strip from giving a negative height.
    m_scrollView = makeView<ScrollView>(Rect { 0, 0, b.width(), std::max(0.0, b.height() - strip) });
    m_scrollView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setScrollsToTop(false);
    root->addSubview(m_scrollView);
    m_pageControl = makeView<PageControl>(Rect { 0, std::max(0.0, b.height() - strip), b.width(), strip });
    m_pageControl->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    // The indicator only displays the page; touches on it do not change the slide.
    m_pageControl->setUserInteractionEnabled(false);
    m_pageControl->setPageIndicatorTintColor(UIColor_KELColors::controlGrayColorForState(ControlStateNormal));
    m_pageControl->setCurrentPageIndicatorTintColor(UIColor_KELColors::controlBlueColorForState(ControlStateNormal));
    root->addSubview(m_pageControl);
}

void MPSlideShowViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_scrollView->setDelegate(std::static_pointer_cast<MPSlideShowViewController>(selfRef()));
    m_slideshowDirection = 1;
}

void MPSlideShowViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    scheduleTimer();
}

void MPSlideShowViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    invalidateTimer();
}

void MPSlideShowViewController::scheduleTimer()
{
    // A timer left running would fire twice as often.
    invalidateTimer();
    // A strong reference in the block would let the running timer keep the controller alive, and
    // the destructor that stops the timer would not run.
    std::weak_ptr<MPSlideShowViewController> weak = std::static_pointer_cast<MPSlideShowViewController>(selfRef());
    m_timer = Timer::scheduled(kSlideInterval, true, [weak](Timer&) {
        if (auto self = weak.lock())
            self->onTimerDidFire();
    });
}

void MPSlideShowViewController::invalidateTimer()
{
    // The stopped timer stays in m_timer, so timer() can return one that is no longer valid until
    // scheduleTimer() replaces it.
    if (m_timer)
        m_timer->invalidate();
}

void MPSlideShowViewController::addPageWithImage(std::shared_ptr<Image> image, const std::optional<std::string>& message)
{
    auto scroll = scrollView();
    Page page;
    auto slide = makeView<View>();
    slide->setTranslatesAutoresizingMaskIntoConstraints(false);
    scroll->addSubview(slide);
    page.slidePage = slide;

    auto imageView = makeView<ImageView>(std::move(image));
    imageView->setContentMode(ContentMode::ScaleAspectFit);
    imageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    slide->addSubview(imageView);
    slide->addConstraints(slide_show_detail::format("|[image]|", { { "image", imageView } }));
    slide->addConstraints(slide_show_detail::format("V:|[image]", { { "image", imageView } }));

    if (message) {
        auto label = makeView<Label>();
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        label->setFont(m_messageFont);
        label->setTextColor(m_messageColor);
        label->setLineBreakMode(LineBreakMode::WordWrap);
        label->setTextAlignment(TextAlignment::Center);
        label->setNumberOfLines(0);
        label->setText(*message);
        // With both priorities required, the label is exactly as tall as its text and the image
        // view takes the rest of the slide.
        label->setContentCompressionResistancePriority(priority::required, LayoutAxis::Vertical);
        label->setContentHuggingPriority(priority::required, LayoutAxis::Vertical);
        page.pageLabel = label;
        slide->addSubview(label);
        // Line wrapping needs a width before the first layout; viewDidLayoutSubviews() sets it
        // again when the scroll view's size is known or changes.
        label->setPreferredMaxLayoutWidth(scroll->frame().size.width - 2 * labelHorizontalMargin());
        UIView_MPExtension::addHorizontalContraintsInSuperviewWithLeftOffset(*label, labelHorizontalMargin(), labelHorizontalMargin());
        const double spacing = isIdiomPad() ? 0.0 : slide_show_detail::kImageToLabelSpacingPhone;
        slide->addConstraints(slide_show_detail::format("V:[image]-spacing-[label]|", { { "image", imageView }, { "label", label } },
            { { "spacing", spacing } }));
    } else {
        slide->addConstraints(slide_show_detail::format("V:[image]|", { { "image", imageView } }));
    }

    // Width and height come from the scroll view itself, because the edge pins below only define
    // the content size. Three slides in a scroll view 320 wide make a content 960 wide.
    scroll->addConstraint(LayoutConstraint::make(slide, LayoutAttribute::Width, LayoutRelation::Equal, scroll, LayoutAttribute::Width));
    scroll->addConstraint(LayoutConstraint::make(slide, LayoutAttribute::Height, LayoutRelation::Equal, scroll, LayoutAttribute::Height));
    scroll->addConstraints(slide_show_detail::format("V:|[slide]|", { { "slide", slide } }));

    if (!m_pages.empty()) {
        // The previous slide must give up its pin to the content's right edge before another
        // follows it, or the two slides would both have to end there. m_pages.back() is still the
        // previous slide, since the new one is stored last.
        scroll->removeConstraints(m_lastPageToSuperviewConstraint);
        scroll->addConstraints(slide_show_detail::format("H:[lastView]-0-[view]", { { "lastView", m_pages.back().slidePage }, { "view", slide } }));
    } else {
        scroll->addConstraints(slide_show_detail::format("H:|[view]", { { "view", slide } }));
    }
    m_lastPageToSuperviewConstraint = slide_show_detail::format("H:[view]|", { { "view", slide } });
    scroll->addConstraints(m_lastPageToSuperviewConstraint);

    m_pages.push_back(std::move(page));
    pageControl()->setNumberOfPages(static_cast<int>(m_pages.size()));
}

void MPSlideShowViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    // After a rotation or resize the labels wrap at the new width, and the layout call below
    // applies that at once.
    const double width = m_scrollView->frame().size.width - 2 * labelHorizontalMargin();
    for (const auto& page : m_pages)
        if (page.pageLabel)
            page.pageLabel->setPreferredMaxLayoutWidth(width);
    m_scrollView->layoutIfNeeded();
}

void MPSlideShowViewController::onTimerDidFire()
{
    const int current = m_pageControl->currentPage();
    const int count = m_pageControl->numberOfPages();
    // The direction changes only at the ends. With four slides, page 3 turns it to -1 and the
    // target is 2; page 0 turns it to 1 again.
    if (current + 1 == count)
        m_slideshowDirection = -1;
    else if (current == 0)
        m_slideshowDirection = 1;
    const int target = current + m_slideshowDirection;
    // A single slide counts as the last one and gets target -1; no slides at all give target 1
    // with count 0. Both are out of range and fall back to offset 0.
    const double x = target >= 0 && target < count ? target * m_scrollView->frame().size.width : 0.0;
    auto scroll = m_scrollView;
    View::animate(kSlideDuration, [&] { scroll->setContentOffset({ x, 0 }); });
}

void MPSlideShowViewController::scrollViewDidScroll(ScrollView& scrollView)
{
    const double width = scrollView.bounds().size.width;
    // The width is 0 until the view has a size, hence the check before dividing. At width 320,
    // offset 639.5 is still page 1, and -40 gives page 0.
    const double page = width > 0 ? std::trunc(scrollView.contentOffset().x / width) : 0.0;
    m_pageControl->setCurrentPage(page > 0 ? static_cast<int>(page) : 0);
}

void MPSlideShowViewController::scrollViewWillBeginDragging(ScrollView&) { invalidateTimer(); }

// Counting starts when the finger lifts, even if the scroll view is still slowing down, and a full
// interval passes before the next step.
void MPSlideShowViewController::scrollViewDidEndDragging(ScrollView&, bool) { scheduleTimer(); }
