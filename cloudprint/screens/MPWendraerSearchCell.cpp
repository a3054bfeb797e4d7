/*
 * Builds a table row around a single e-mail text field and gives both their sizes. The sizes come
 * in phone and tablet pairs, and the static helpers pick one on each call, so nothing is cached.
 * The table asks the cell for its height, then layoutSubviews() places the field, and the field in
 * turn insets its own text. The field's height is set apart from the row's, so the two pairs must
 * be changed together.
 */
#include "cloudprint/screens/MPWendraerSearchCell.h"

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "ui/MPCellTheme.h"

PLATFORM_DEFINE_CLASS(MPWendraerSearchTextField);
PLATFORM_DEFINE_CLASS(MPWendraerSearchCell);

namespace wendraer_search_cell_detail {

// With the 6-point inset the field ends at 6 + 31 = 37 of 41 points on a phone and at 6 + 44 = 50
// of 54 on a tablet, which leaves 4 below it either way.
constexpr double kPhoneRowHeight = 41, kPadRowHeight = 54;
constexpr double kPhoneFieldHeight = 31, kPadFieldHeight = 44;
constexpr double kPhoneTextInset = 5, kPadTextInset = 10;
constexpr double kFieldInset = 6;
constexpr double kBackgroundCap = 5;

} // namespace wendraer_search_cell_detail

MPWendraerSearchTextField::MPWendraerSearchTextField()
{
    namespace detail = wendraer_search_cell_detail;
    setClearButtonMode(platform::TextFieldViewMode::WhileEditing);
    // The 5-point caps keep the artwork's edges unstretched at any field size. Without the image
    // the field simply gets no background.
    if (auto background = platform::Image::named("TableView_Cell_Grey"))
        setBackgroundImage(background->resizable({ detail::kBackgroundCap, detail::kBackgroundCap, detail::kBackgroundCap, detail::kBackgroundCap },
            platform::ImageResizingMode::Stretch));
    setTextColor(platform::Color(1.7 / 255, 150 / 255.0, 214 / 255.0));
    setKeyboardType(platform::KeyboardType::EmailAddress);
    setReturnKeyType(platform::ReturnKeyType::Search);
    setPlaceholder(platform::localized("cVQWendraEmailAddress"));
}

double MPWendraerSearchTextField::textInset()
{
    namespace detail = wendraer_search_cell_detail;
    return MPCellTheme::isPad() ? detail::kPadTextInset : detail::kPhoneTextInset;
}

platform::Rect MPWendraerSearchTextField::textRectForBounds(const platform::Rect& bounds) const
{
    // The qualified call fetches the platform's own rect. The inset applies to the height too, so
    // on a phone 10 points go from both dimensions.
    return platform::TextField::textRectForBounds(bounds).insetBy(textInset(), textInset());
}

platform::Rect MPWendraerSearchTextField::editingRectForBounds(const platform::Rect& bounds) const
{
    // The platform's editing rect is the text rect, which this field
    // already insets: insetting it again left the typed text a line 4
    // points high on the tablet (11 on the phone), cut through its letters.
    return textRectForBounds(bounds);
}

MPWendraerSearchCell::MPWendraerSearchCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : MPTableViewCell(style, std::move(reuseIdentifier))
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    m_textField = platform::makeView<MPWendraerSearchTextField>();
    m_textField->setAutocapitalizationType(platform::AutocapitalizationType::None);
    contentView().addSubview(m_textField);
}

double MPWendraerSearchCell::fieldHeight()
{
    namespace detail = wendraer_search_cell_detail;
    return MPCellTheme::isPad() ? detail::kPadFieldHeight : detail::kPhoneFieldHeight;
}

double MPWendraerSearchCell::calculateHeigthForWidth(double)
{
    namespace detail = wendraer_search_cell_detail;
    return MPCellTheme::isPad() ? detail::kPadRowHeight : detail::kPhoneRowHeight;
}

void MPWendraerSearchCell::layoutSubviews()
{
    // The base class goes first so that the content view's bounds are settled before they are
    // read.
    MPTableViewCell::layoutSubviews();
    platform::Rect frame = contentView().bounds().insetBy(wendraer_search_cell_detail::kFieldInset, wendraer_search_cell_detail::kFieldInset);
    // Only the origin and width of the inset rect survive: a content view 320 wide gives x 6,
    // width 308 and the fixed height.
    frame.size.height = fieldHeight();
    m_textField->setFrame(frame);
}
