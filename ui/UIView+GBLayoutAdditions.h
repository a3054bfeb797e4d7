#pragma once
// Saving and restoring a view's place: frame, bounds, superview and index
// among its siblings. Main thread only.

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/ui/View.h"

namespace UIView_GBLayoutAdditions {

// "ViewSavedFrame", "ViewSavedBounds", "ViewSavedSuperview" and
// "ViewSavedSubviewIndex" of the design, as fields. A view without a
// superview gives the frame and bounds only.
struct LayoutInfo {
    std::optional<platform::Rect> frame;
    std::optional<platform::Rect> bounds;
    std::weak_ptr<platform::View> superview;
    std::optional<std::size_t> subviewIndex; // absent: not found among the superview's subviews
    bool hasSuperview { false };
};

[[nodiscard]] LayoutInfo layoutInfo(platform::View& view);
// A saved superview other than the current one takes the view back at the
// saved index (on top when there is none); then the frame, then the bounds.
void restoreViewLayout(platform::View& view, const LayoutInfo& info);

} // namespace UIView_GBLayoutAdditions
