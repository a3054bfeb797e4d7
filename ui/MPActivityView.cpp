/*
 * Lays out a spinner and a text as one centred group and swaps the spinner for a checkmark when
 * work is done. The geometry methods build on each other from the measured text, the spinner's
 * width and the row's own size; nothing is cached, so layoutSubviews works from current values. A
 * text change reaches the row through its label, which makes the row invalidate its intrinsic
 * size.
 */
#include "ui/MPActivityView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/values/NSString+MPDrawingExtension.h"
#include "platform/graphics/Image.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPActivityView);

namespace mp_activity_view_detail {

constexpr double kHuge = std::numeric_limits<float>::max();

// The row's label: tells the row when its text changes (the design observes "text").
class ObservedLabel : public platform::Label {
public:
    // Weak because the row owns the label; a strong pointer back would keep both alive for good.
    std::weak_ptr<MPActivityView> owner;
    std::optional<std::string> current;

    void setText(const std::string& text) override
    {
        // Copied before it is overwritten. An empty optional means no text was ever set, so a
        // first setText counts as a change even when the text is empty.
        const auto old = current;
        current = text;
        Label::setText(text);
        // Comes after Label::setText so that a row measuring itself in response sees the new text.
        if (auto row = owner.lock())
            row->textDidChange(old ? &*old : nullptr, text);
    }
};

} // namespace mp_activity_view_detail

std::shared_ptr<MPActivityView> MPActivityView::create(platform::Rect frame, unsigned style)
{
    auto view = platform::makeView<MPActivityView>(frame);
    view->m_indicator = MPActivityIndicatorView::create(style);
    view->addSubview(view->m_indicator);
    auto label = platform::makeView<mp_activity_view_detail::ObservedLabel>();
    label->owner = std::static_pointer_cast<MPActivityView>(view->self());
    auto manager = MPUIManaging::sharedManager();
    if (auto builder = manager ? manager->defaultUIBuilder() : nullptr)
        label->setFont(builder->lightCustomFontWithSize(16.0));
    label->setNumberOfLines(1);
    label->setLineBreakMode(platform::LineBreakMode::TruncateTail);
    label->setBackgroundColor(platform::Color::clear());
    view->m_textLabel = label;
    view->addSubview(label);
    view->m_completedCheckmark = platform::makeView<platform::ImageView>(platform::Image::named("SmallCheckmark"));
    view->addSubview(view->m_completedCheckmark);
    view->m_completedCheckmark->setHidden(true);
    return view;
}

void MPActivityView::startActivity()
{
    // The checkmark shares the spinner's place, so it is hidden before the spinner shows.
    m_completedCheckmark->setHidden(true);
    m_indicator->startAnimating();
}

void MPActivityView::stopActivity() { m_indicator->stopAnimating(); }

void MPActivityView::showCompletedCheckmark()
{
    stopActivity();
    m_completedCheckmark->setHidden(false);
}

void MPActivityView::hideCompletedCheckmark() { m_completedCheckmark->setHidden(true); }

void MPActivityView::textDidChange(const std::string* old, const std::string& text)
{
    if (!old || *old != text) {
        ++m_invalidations;
        invalidateIntrinsicContentSize();
    }
}

platform::Size MPActivityView::textLabelSize() const
{
    const auto& text = m_textLabel->text();
    if (text.empty())
        return { 0, 0 };
    return NSString_MPDrawingExtension::crossSystemSizeWithFont(text, m_textLabel->font(), maxTextLabelSize());
}

platform::Size MPActivityView::maxTextLabelSize() const { return { maxTextLabelWidth(), mp_activity_view_detail::kHuge }; }
// The 30 covers the 10-point gap after the spinner and 10 points at each side. A 200-point row
// with a 20-point spinner leaves 150 for text; text that wide fills 180 and starts the group at
// 10.
double MPActivityView::maxTextLabelWidth() const { return frame().size.width - m_indicator->frame().size.width - 30; }
double MPActivityView::filledAreaWidth() const { return textLabelSize().width + m_indicator->frame().size.width + 10; }
double MPActivityView::centeredAreaOriginXWithWidth(double width) const { return std::round((bounds().size.width - width) / 2); }
// With the same row and an 80-point text, the group is 80 + 20 + 10 = 110 wide and starts at 45.
// The spinner's centre is then at 55 and the text starts at 75. An empty text still counts the
// gap.
double MPActivityView::filledAreaOriginX() const { return centeredAreaOriginXWithWidth(filledAreaWidth()); }
double MPActivityView::centerOriginY() const { return bounds().size.height / 2; }
double MPActivityView::indicatorCenterOriginX() const { return filledAreaOriginX() + m_indicator->frame().size.width / 2; }
platform::Point MPActivityView::indicatorCenter() const { return { indicatorCenterOriginX(), centerOriginY() }; }
double MPActivityView::textLabelOriginX() const { return filledAreaOriginX() + m_indicator->frame().size.width + 10; }
// Rounded to a whole point: a 19-point text in a 44-point row gives 22 − 9.5 = 12.5, which becomes
// 13.
double MPActivityView::textLabelOriginY() const { return std::round(centerOriginY() - textLabelSize().height / 2); }

platform::Rect MPActivityView::textLabelFrame() const
{
    const auto size = textLabelSize();
    return { textLabelOriginX(), textLabelOriginY(), size.width, size.height };
}

void MPActivityView::layoutSubviews()
{
    View::layoutSubviews();
    m_indicator->setCenter(indicatorCenter());
    // Copies the spinner's frame, so the spinner has to be placed first.
    m_completedCheckmark->setFrame(m_indicator->frame());
    m_textLabel->setFrame(textLabelFrame());
}

platform::Size MPActivityView::sizeThatFits(platform::Size size) const
{
    const auto text = m_textLabel->sizeThatFits(size);
    const auto indicator = m_indicator->frame().size;
    // Uses the same 30 points as maxTextLabelWidth: an 80-point text and a 20-point spinner ask
    // for 130, and a row of that width leaves exactly 80 for the text. The offered size is an
    // upper limit in both directions.
    return { std::min(text.width + indicator.width + 30, size.width),
        std::min(std::max(text.height, indicator.height), size.height) };
}

platform::Size MPActivityView::intrinsicContentSize() const
{
    return sizeThatFits({ mp_activity_view_detail::kHuge, mp_activity_view_detail::kHuge });
}
