/*
 * Takes a snapshot of a view's geometry and place in the hierarchy, and later puts the view back
 * from it. The superview is held weakly, so a snapshot doesn't keep it alive.
 */
#include "ui/UIView+GBLayoutAdditions.h"

namespace UIView_GBLayoutAdditions {

LayoutInfo layoutInfo(platform::View& view)
{
    LayoutInfo info;
    info.frame = view.frame();
    info.bounds = view.bounds();
    if (auto* superview = view.superview()) {
        info.hasSuperview = true;
        info.superview = superview->self();
        info.subviewIndex = superview->indexOfSubview(&view);
    }
    return info;
}

void restoreViewLayout(platform::View& view, const LayoutInfo& info)
{
    if (info.hasSuperview) {
        auto superview = info.superview.lock();
        // A view still in its saved superview isn't reinserted, and if that superview is gone only
        // the geometry is restored.
        if (superview && superview.get() != view.superview()) {
            if (info.subviewIndex && *info.subviewIndex <= superview->subviews().size())
                superview->insertSubview(view.self(), *info.subviewIndex);
            else
                superview->addSubview(view.self());
        }
    }
    if (info.frame)
        view.setFrame(*info.frame);
    if (info.bounds)
        view.setBounds(*info.bounds);
}

} // namespace UIView_GBLayoutAdditions
