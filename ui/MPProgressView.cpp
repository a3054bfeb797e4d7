/*
 * Shows a spinner, a title and a message as one block, with a view controller that passes its
 * properties through to the view. The view's text setters only store the value and fill the label;
 * the controller's setters for texts, insets and alignment then run layoutSubviews directly. That
 * pass creates the spinner if needed, measures the labels and places the block. Showing starts the
 * spinner and adds the view to a container; dismissing reverses both.
 */
#include "ui/MPProgressView.h"

#include <algorithm>
#include <cmath>

PLATFORM_DEFINE_CLASS(MPProgressView);
PLATFORM_DEFINE_CLASS(MPProgressViewController);

namespace mp_progress_view_detail {

// The platform's label font size.
constexpr double kLabelFontSize = 17.0;

} // namespace mp_progress_view_detail

std::shared_ptr<MPProgressView> MPProgressView::create(platform::Rect frame)
{
    auto view = platform::makeView<MPProgressView>(frame);
    // The labels must exist before any text setter or layout pass, as those dereference them;
    // instances therefore come from create().
    view->setupLabels();
    return view;
}

std::shared_ptr<MPProgressView> MPProgressView::createWithActivityIndicatorViewStyle(unsigned style)
{
    auto view = create({});
    // Takes effect because create() builds no spinner. The style is read once, when
    // setupActivityIndicator makes it.
    view->m_activitySizeStyle = style;
    return view;
}

void MPProgressView::setupLabels()
{
    using namespace platform;
    m_titleLabel = makeView<Label>();
    m_messageLabel = makeView<Label>();
    addSubview(m_titleLabel);
    addSubview(m_messageLabel);
    m_titleLabel->setTextColor(Color::whiteColor());
    m_titleLabel->setOpaque(false);
    m_titleLabel->setBackgroundColor(std::nullopt);
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    // Zero means no line limit, so long text wraps when it is fitted.
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setFont(Font::systemFont(16));
    m_messageLabel->setTextColor(Color::white(0.0, 0.5));
    m_messageLabel->setOpaque(false);
    m_messageLabel->setBackgroundColor(std::nullopt);
    m_messageLabel->setTextAlignment(TextAlignment::Center);
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setFont(Font::systemFont(mp_progress_view_detail::kLabelFontSize));
    setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleWidth | AutoresizingFlexibleRightMargin
        | AutoresizingFlexibleTopMargin | AutoresizingFlexibleHeight | AutoresizingFlexibleBottomMargin);
}

void MPProgressView::setTitleText(std::optional<std::string> text)
{
    // The optional is kept beside the label because layout asks whether a title is present: an
    // empty string still takes up its gaps, nullopt does not.
    m_title = std::move(text);
    m_titleLabel->setText(m_title.value_or(""));
}

void MPProgressView::setMessageText(std::optional<std::string> text)
{
    m_message = std::move(text);
    m_messageLabel->setText(m_message.value_or(""));
}

void MPProgressView::setupActivityIndicator()
{
    // Every layout pass comes through here, so the spinner is created and added only once.
    if (!m_activityIndicator) {
        m_activityIndicator = MPActivityIndicatorView::create(m_activitySizeStyle);
        addSubview(m_activityIndicator);
    }
    if (m_activityIndicator->shouldAnimating())
        m_activityIndicator->startAnimating();
}

void MPProgressView::layoutSubviews()
{
    View::layoutSubviews();
    // Comes before the empty-bounds return, so the spinner exists after any layout pass;
    // showInView relies on that even with an empty frame.
    setupActivityIndicator();
    const auto b = bounds();
    if (b.size.width <= 0 || b.size.height <= 0)
        return;
    const auto& in = m_contentInsets;
    const platform::Rect content { b.x() + in.left, b.y() + in.top, b.size.width - in.left - in.right,
        b.size.height - in.top - in.bottom };

    auto fit = [&](platform::Label& label, bool present) -> platform::Rect {
        // An absent label yields a zero rectangle and so adds nothing to the width or height
        // below.
        if (!present)
            return {};
        // The full content width is set first because fitting wraps the text to the label's
        // current width.
        label.setFrame(content);
        label.sizeToFit();
        return label.frame();
    };
    const bool hasTitle = m_title.has_value();
    const bool hasMessage = m_message.has_value();
    const auto title = fit(*m_titleLabel, hasTitle);
    const auto message = fit(*m_messageLabel, hasMessage);
    // Both labels get the wider one's width, so their centred texts share one axis.
    const double widest = std::max(title.size.width, message.size.width);
    // With a left inset of 10, a content width of 300 and a widest label of 120, the block starts
    // at 10 + 90 = 100.
    const double x0 = in.left + std::round((content.size.width - widest) / 2);
    const double width = widest;
    const bool spinning = m_activityIndicator->isAnimating();
    const double indicatorHeight = m_activityIndicator->frame().size.height;
    // The 20 stands for two gaps of 10, one under the spinner and one under the title. With a
    // spinner of 37 and labels of 20 each the block is 97 high: spinner from 0 to 37, title from
    // 47 to 67, message from 77 to 97.
    const double height = title.size.height + message.size.height + (spinning ? indicatorHeight : 0) + (hasTitle ? 20 : 0);
    double y0 = in.top;
    // Zero centres the block vertically: 97 in a content height of 300 moves it down by 102,
    // rounded from 101.5. Other values leave it at the top inset.
    if (m_contentAlignment == 0)
        y0 += std::round((content.size.height - height) / 2);
    double offset = 0;
    if (spinning) {
        const auto size = m_activityIndicator->frame().size;
        // Centred on the label column: with x0 at 100, a width of 120 and a spinner 20 wide, x is
        // 150.
        m_activityIndicator->setFrame({ x0 + width / 2 - size.width / 2, y0, size.width, size.height });
        offset = size.height + 10;
    }
    // Stays zero without a title, so the message moves up into the title's place.
    double push = 0;
    if (hasTitle) {
        m_titleLabel->setFrame({ x0, y0 + offset, width, title.size.height });
        push = title.size.height + 10;
    }
    if (hasMessage)
        m_messageLabel->setFrame({ x0, y0 + offset + push, width, message.size.height });
}

void MPProgressViewController::loadView()
{
    // The style is read when the view is loaded; changing it later does not alter a spinner
    // already made.
    setView(MPProgressView::createWithActivityIndicatorViewStyle(m_activityStyle));
}

std::shared_ptr<MPProgressView> MPProgressViewController::progressView()
{
    // The unchecked cast holds because loadView installs an MPProgressView.
    return std::static_pointer_cast<MPProgressView>(view());
}

std::optional<std::string> MPProgressViewController::message() { return progressView()->message(); }

void MPProgressViewController::setMessage(std::optional<std::string> message)
{
    progressView()->setMessageText(std::move(message));
    // Laid out at once, so the frames already match the new text when the setter returns.
    progressView()->layoutSubviews();
}

std::optional<std::string> MPProgressViewController::progressTitle() { return progressView()->title(); }

void MPProgressViewController::setProgressTitle(std::optional<std::string> title)
{
    progressView()->setTitleText(std::move(title));
    progressView()->layoutSubviews();
}

// In these accessors "text" means the message label only; the title has its own set.
platform::Color MPProgressViewController::textColor() { return progressView()->messageLabel().textColor(); }
void MPProgressViewController::setTextColor(const platform::Color& c) { progressView()->messageLabel().setTextColor(c); }
platform::Font MPProgressViewController::textFont() { return progressView()->messageLabel().font(); }
void MPProgressViewController::setTextFont(const platform::Font& f) { progressView()->messageLabel().setFont(f); }
platform::Color MPProgressViewController::titleColor() { return progressView()->titleLabel().textColor(); }
void MPProgressViewController::setTitleColor(const platform::Color& c) { progressView()->titleLabel().setTextColor(c); }
platform::Font MPProgressViewController::titleFont() { return progressView()->titleLabel().font(); }
void MPProgressViewController::setTitleFont(const platform::Font& f) { progressView()->titleLabel().setFont(f); }
std::optional<platform::Color> MPProgressViewController::backgroundColor() { return progressView()->backgroundColor(); }
void MPProgressViewController::setBackgroundColor(const std::optional<platform::Color>& c) { progressView()->setBackgroundColor(c); }
platform::EdgeInsets MPProgressViewController::contentInsets() { return progressView()->contentInsets(); }

void MPProgressViewController::setContentInsets(const platform::EdgeInsets& insets)
{
    progressView()->setContentInsets(insets);
    progressView()->layoutSubviews();
}

int MPProgressViewController::contentAlignment() { return progressView()->contentAlignment(); }

void MPProgressViewController::setContentAlignment(int alignment)
{
    progressView()->setContentAlignment(alignment);
    progressView()->layoutSubviews();
}

bool MPProgressViewController::isPresented() { return progressView()->superview() != nullptr; }

void MPProgressViewController::showInView(platform::View& container, const platform::Rect& frame)
{
    auto view = progressView();
    // A view already in this container is left as it is, and the new frame is not applied.
    if (view->superview() == &container)
        return;
    view->setFrame(frame);
    // Must precede the next line: this pass creates the spinner that is dereferenced there.
    view->layoutSubviews();
    view->activityIndicator()->startAnimating();
    container.addSubview(view);
    container.bringSubviewToFront(view.get());
    // The platform lays a view out again once it is in its new superview;
    // that pass places the spinner, which was not turning at the first one.
    view->setNeedsLayout();
}

void MPProgressViewController::showInView(platform::View& container) { showInView(container, container.bounds()); }

void MPProgressViewController::dismiss()
{
    auto view = progressView();
    // Null if the view has never been laid out, in which case there is nothing to stop.
    if (auto indicator = view->activityIndicator())
        indicator->stopAnimating();
    view->removeFromSuperview();
}

bool MPProgressViewController::showsActivity()
{
    // Before the first layout there is no spinner, and the answer is false.
    auto indicator = progressView()->activityIndicator();
    return indicator && indicator->isAnimating();
}

void MPProgressViewController::setShowsActivity(bool shows)
{
    auto view = progressView();
    // Makes sure the spinner exists. The call may also start it, so the explicit start or stop
    // comes afterwards and decides the final state.
    view->setupActivityIndicator();
    if (shows)
        view->activityIndicator()->startAnimating();
    else
        view->activityIndicator()->stopAnimating();
}
