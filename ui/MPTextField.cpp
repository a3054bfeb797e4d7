/*
 * Works out where the field's left view, text and placeholder go; all the text rectangles come
 * from shiftedRectForBounds, which in turn starts from the left view's rectangle.
 */
#include "ui/MPTextField.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(MPTextField);

namespace mp_text_field_detail {
constexpr double kLeftInset = 6;
constexpr double kClearButtonAllowance = 24;
} // namespace mp_text_field_detail

platform::Rect MPTextField::leftViewRectForBounds(const platform::Rect& bounds) const
{
    if (!leftView())
        return {};
    const platform::Size size = leftView()->frame().size;
    return { mp_text_field_detail::kLeftInset, (bounds.size.height - size.height) * 0.5, size.width, size.height };
}

platform::Rect MPTextField::shiftedRectForBounds(const platform::Rect& bounds) const
{
    // A left view 20 points wide ends at 26, so in bounds 200 wide the text gets 174. Without a
    // left view the minimum of 6 applies.
    const double left = std::max(leftViewRectForBounds(bounds).maxX(), mp_text_field_detail::kLeftInset);
    return { left, bounds.origin.y, bounds.size.width - left, bounds.size.height };
}

platform::Rect MPTextField::textRectForBounds(const platform::Rect& bounds) const { return shiftedRectForBounds(bounds); }

platform::Rect MPTextField::placeholderRectForBounds(const platform::Rect& bounds) const { return shiftedRectForBounds(bounds); }

platform::Rect MPTextField::editingRectForBounds(const platform::Rect& bounds) const
{
    platform::Rect rect = shiftedRectForBounds(bounds);
    // Only the editing rectangle gives up room for the clear button, so the 174 above becomes 150.
    if (clearButtonMode() == platform::TextFieldViewMode::WhileEditing)
        rect.size.width -= mp_text_field_detail::kClearButtonAllowance;
    return rect;
}
