/*
 * Chooses between a side-by-side and a stacked layout for two labels and reports the height that
 * layout needs. A changed text in either label reaches textDidChange, which forces a constraint
 * pass at once; updateConstraints then measures, stores the result in m_style and swaps in the
 * matching constraint set. calculateHeigthForWidth reads the stored m_style, so it counts on a
 * pass having run since the last change. Both constraint sets are built on first use and then
 * kept.
 */
#include "ui/MPDynamicStyleTableViewCell.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/graphics/TextLayout.h"
#include "ui/MPCellTheme.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPDynamicStyleTableViewCell);

namespace dynamic_style_cell_detail {
constexpr double kSpacing = 14;
// Three gaps of 14: left edge, between the labels and right edge, as in the value style format.
constexpr double kSideAllowance = 42;
constexpr double kMinimumHeight = 48;
} // namespace dynamic_style_cell_detail

// A label that tells its cell when its text changes.
class MPDynamicStyleTableViewCell::ObservedLabel : public Label {
public:
    std::function<void(Label&)> onTextChange;
    void setText(const std::string& text) override
    {
        // Compared before the base call, which replaces the old text; setting an equal text starts
        // no constraint pass.
        const bool changed = text != this->text();
        Label::setText(text);
        if (changed && onTextChange)
            onTextChange(*this);
    }
};

MPDynamicStyleTableViewCell::MPDynamicStyleTableViewCell(long style, std::string reuseIdentifier)
    : MPTableViewCell(TableViewCellStyle::Default, std::move(reuseIdentifier))
    , m_style(style)
{
    setupContent();
}

void MPDynamicStyleTableViewCell::setupContent()
{
    contentView().addSubview(textLabel());
    contentView().addSubview(detailTextLabel());
}

const std::shared_ptr<Label>& MPDynamicStyleTableViewCell::textLabel()
{
    if (!m_textLabel) {
        auto label = makeView<ObservedLabel>();
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        // The title asks at 1000 not to be squeezed sideways, while the detail keeps its default
        // priority.
        label->setContentCompressionResistancePriority(1000, LayoutAxis::Horizontal);
        if (!MPCellTheme::isPad()) {
            label->setNumberOfLines(0);
            label->setLineBreakMode(LineBreakMode::WordWrap);
        }
        label->onTextChange = [this](Label& l) { textDidChange(l); };
        m_textLabel = label;
    }
    return m_textLabel;
}

const std::shared_ptr<Label>& MPDynamicStyleTableViewCell::detailTextLabel()
{
    if (!m_detailTextLabel) {
        auto label = makeView<ObservedLabel>();
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        label->setTextAlignment(TextAlignment::Right);
        if (!MPCellTheme::isPad()) {
            label->setNumberOfLines(0);
            label->setLineBreakMode(LineBreakMode::WordWrap);
        }
        label->onTextChange = [this](Label& l) { textDidChange(l); };
        m_detailTextLabel = label;
    }
    return m_detailTextLabel;
}

void MPDynamicStyleTableViewCell::textDidChange(Label& label)
{
    // The old measured size has to go first, since determineStyle reads intrinsicContentSize
    // during the pass below. updateConstraintsIfNeeded runs that pass now, so style() is up to
    // date when setText returns.
    label.invalidateIntrinsicContentSize();
    setNeedsUpdateConstraints();
    updateConstraintsIfNeeded();
}

double MPDynamicStyleTableViewCell::labelWidthForCellWidth(double cellWidth) const
{
    const double accessory = accessoryView() ? accessoryView()->bounds().size.width : 0;
    return cellWidth - dynamic_style_cell_detail::kSideAllowance - accessory;
}

// Rounds each width up before adding. A 320 wide cell without accessory has room for 320 - 42 =
// 278; widths of 100.2 and 177.1 become 101 + 178 = 279 and stack, though their plain sum would
// fit. The room comes from the bounds at the time of the call.
long MPDynamicStyleTableViewCell::determineStyle()
{
    if (MPCellTheme::isPad())
        return kValueStyle;
    if (detailTextLabel()->text().empty())
        return kValueStyle;
    const double tw = std::ceil(textLabel()->intrinsicContentSize().width);
    const double dw = std::ceil(detailTextLabel()->intrinsicContentSize().width);
    // A tie takes the subtitle style.
    return tw + dw >= labelWidthForCellWidth(bounds().size.width) ? kSubtitleStyle : kValueStyle;
}

const std::vector<LayoutConstraintRef>& MPDynamicStyleTableViewCell::styleSubtitleConstrains()
{
    // Built once because installConstraints recognises constraints by ==: the stored ones must be
    // those that were added, or they could not be taken out again.
    if (m_styleSubtitleConstrains.empty()) {
        const std::map<std::string, ViewRef> views { { "titleLabel", textLabel() }, { "descriptionLabel", detailTextLabel() } };
        for (const char* format : { "V:|-14-[titleLabel][descriptionLabel]-14-|", "|-14-[titleLabel]-(>=14)-|",
                 "|-14-[descriptionLabel]-(>=14)-|" }) {
            auto made = LayoutConstraint::withVisualFormat(format, 0, {}, views);
            m_styleSubtitleConstrains.insert(m_styleSubtitleConstrains.end(), made.begin(), made.end());
        }
    }
    return m_styleSubtitleConstrains;
}

const std::vector<LayoutConstraintRef>& MPDynamicStyleTableViewCell::styleValue1Constrains()
{
    if (m_styleValue1Constrains.empty()) {
        const std::map<std::string, ViewRef> views { { "titleLabel", textLabel() }, { "descriptionLabel", detailTextLabel() } };
        m_styleValue1Constrains = LayoutConstraint::withVisualFormat("|-14-[titleLabel]-(>=14)-[descriptionLabel]-14-|", 0, {}, views);
        for (const auto& label : { textLabel(), detailTextLabel() })
            m_styleValue1Constrains.push_back(LayoutConstraint::make(label, LayoutAttribute::CenterY, LayoutRelation::Equal,
                contentViewRef(), LayoutAttribute::CenterY));
    }
    return m_styleValue1Constrains;
}

void MPDynamicStyleTableViewCell::installConstraints(const std::vector<LayoutConstraintRef>& constraints, bool install)
{
    const auto& installed = contentView().constraints();
    for (const auto& c : constraints) {
        // Skipping what is already there lets each constraint pass call this again without adding
        // duplicates.
        const bool present = std::find(installed.begin(), installed.end(), c) != installed.end();
        if (install && !present)
            contentView().addConstraint(c);
        else if (!install && present)
            contentView().removeConstraint(c);
    }
}

// Takes the other set out before adding its own, so the two never hold together and conflict. A
// number other than 1 or 3 changes nothing.
void MPDynamicStyleTableViewCell::setUpStyle(long style)
{
    if (style == kValueStyle) {
        detailTextLabel()->setTextAlignment(TextAlignment::Right);
        installConstraints(styleSubtitleConstrains(), false);
        installConstraints(styleValue1Constrains(), true);
    } else if (style == kSubtitleStyle) {
        detailTextLabel()->setTextAlignment(TextAlignment::Left);
        installConstraints(styleValue1Constrains(), false);
        installConstraints(styleSubtitleConstrains(), true);
    }
}

void MPDynamicStyleTableViewCell::updateConstraints()
{
    // Replaces whatever the constructor or setStyle stored.
    m_style = determineStyle();
    setUpStyle(m_style);
    MPTableViewCell::updateConstraints();
}

void MPDynamicStyleTableViewCell::layoutSubviews()
{
    // Both labels wrap at the full row width, 278 of 320 without accessory, which is also what
    // calculateHeigthForWidth measures with.
    MPTableViewCell::layoutSubviews();
    const double width = labelWidthForCellWidth(frame().size.width);
    textLabel()->setPreferredMaxLayoutWidth(width);
    detailTextLabel()->setPreferredMaxLayoutWidth(width);
}

// Stacked texts 20 and 60 high give 20 + 60 + 28 = 108. In value style the title and one gap
// count, so 20 + 14 = 34 is raised to 48. An empty text adds 0 without being measured.
double MPDynamicStyleTableViewCell::calculateHeigthForWidth(double width)
{
    const double L = labelWidthForCellWidth(width);
    auto measure = [L](const Label& label) {
        return label.text().empty() ? 0.0 : TextLayout::measure(label.text(), label.font(), L, 0, LineBreakMode::WordWrap).height;
    };
    double height;
    if (m_style == kSubtitleStyle)
        height = measure(*textLabel()) + measure(*detailTextLabel()) + 2 * dynamic_style_cell_detail::kSpacing;
    else if (m_style == kValueStyle)
        height = measure(*textLabel()) + dynamic_style_cell_detail::kSpacing;
    else
        height = dynamic_style_cell_detail::kMinimumHeight;
    return std::max(height, dynamic_style_cell_detail::kMinimumHeight);
}
