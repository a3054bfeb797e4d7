/*
 * Measures and places a table row's wrapped italic text, so that the text decides how tall the row
 * is. The constructor sets the label up once; calculateHeigthForWidth then measures the text for a
 * proposed width, and layoutSubviews centres the label in whatever height the row was given. Both
 * take kInset off each side, so the text wraps in the layout as it did when measured; change the
 * inset for both or lines get cut.
 */
#include "cloudprint/screens/MPWendraerSearchStepCell.h"

#include <cmath>
#include <limits>

#include "ui/MPCellTheme.h"

PLATFORM_DEFINE_CLASS(MPWendraerSearchStepCell);

namespace wendraer_search_step_cell_detail {

constexpr double kInset = 7;
constexpr double kFontSize = 14;
constexpr double kPhoneMinHeight = 17, kPadMinHeight = 44;

} // namespace wendraer_search_step_cell_detail

MPWendraerSearchStepCell::MPWendraerSearchStepCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : MPTableViewCell(style, std::move(reuseIdentifier))
{
    namespace detail = wendraer_search_step_cell_detail;
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    auto& label = textLabel();
    label.setFont(platform::Font::italicSystemFont(detail::kFontSize));
    label.setTextColor(platform::Color::fromRGB255(147, 149, 152));
    label.setBackgroundColor(platform::Color::clear());
    label.setNumberOfLines(0);
    setUserInteractionEnabled(false);
}

double MPWendraerSearchStepCell::minHeight() const
{
    namespace detail = wendraer_search_step_cell_detail;
    return MPCellTheme::isPad() ? detail::kPadMinHeight : detail::kPhoneMinHeight;
}

double MPWendraerSearchStepCell::calculateHeigthForWidth(double width)
{
    namespace detail = wendraer_search_step_cell_detail;
    const double contentWidth = contentView().bounds().size.width;
    // Text wraps at the content view's width, so measuring at a wider proposal could count too few
    // lines. A content width of 0 is ignored.
    if (width > contentWidth && contentWidth > 0)
        width = contentWidth;
    double height = 2 * detail::kInset;
    if (!textLabel().text().empty())
        height = textLabel().sizeThatFits({ width - 2 * detail::kInset, std::numeric_limits<double>::max() }).height + 2 * detail::kInset;
    // Without text the height is 2 * 7 = 14, which the minimum raises to 17 on a phone and 44 on a
    // tablet.
    return std::max(height, minHeight());
}

void MPWendraerSearchStepCell::layoutSubviews()
{
    namespace detail = wendraer_search_step_cell_detail;
    // The base class lays out first, as the label's frame set below has to be the last word.
    MPTableViewCell::layoutSubviews();
    auto& label = textLabel();
    const platform::Size content = contentView().bounds().size;
    platform::Rect frame = label.frame();
    frame.origin.x = detail::kInset;
    frame.size.width = content.width - 2 * detail::kInset;
    if (frame.size.width > 0)
        frame.size.height = label.sizeThatFits({ frame.size.width, std::numeric_limits<double>::max() }).height;
    // Centred, but never closer to the top than the inset: a 17 point label in a 44 point row
    // gives round(13.5) = 14.
    frame.origin.y = std::max(detail::kInset, std::round((content.height - frame.size.height) * 0.5));
    label.setFrame(frame);
}
