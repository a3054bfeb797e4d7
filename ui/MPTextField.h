#pragma once
// The search bar's text field: a text field that places its left view 6
// points in from the left edge, centred vertically, and starts its text and
// placeholder after it (never nearer the edge than 6 points); while editing
// with a clear button the text stops 24 points short of the right edge.
// Lives on the main thread.

#include "platform/ui/TextField.h"

class MPTextField : public platform::TextField {
    PLATFORM_CLASS(MPTextField, platform::TextField)
public:
    using TextField::TextField;

    [[nodiscard]] platform::Rect leftViewRectForBounds(const platform::Rect& bounds) const override;
    [[nodiscard]] platform::Rect textRectForBounds(const platform::Rect& bounds) const override;
    [[nodiscard]] platform::Rect placeholderRectForBounds(const platform::Rect& bounds) const override;
    [[nodiscard]] platform::Rect editingRectForBounds(const platform::Rect& bounds) const override;
    // The text's rectangle: from the left view's right edge (at least 6) to the right edge.
    [[nodiscard]] platform::Rect shiftedRectForBounds(const platform::Rect& bounds) const;
};
