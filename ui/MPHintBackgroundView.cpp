/*
 * Builds a hint bubble from two image views, a tiled body and an arrow, which layoutSubviews
 * places from the frame, the arrow direction and the arrow offset, with direction 0 letting the
 * body fill the whole frame.
 */
#include "ui/MPHintBackgroundView.h"

#include <cmath>

#include "platform/graphics/Image.h"

PLATFORM_DEFINE_CLASS(MPHintBackgroundView);

std::shared_ptr<MPHintBackgroundView> MPHintBackgroundView::create(platform::Rect frame)
{
    auto view = platform::makeView<MPHintBackgroundView>(frame);
    view->setup(1); // no dimming layer
    view->arrowView().setImage(platform::Image::named("Popover_Hint_Arrow_Bottom"));
    view->arrowView().setClipsToBounds(false);
    view->backgroundView().setImage(imageNamed("Popover_Hint_Background"));
    view->setArrowDirection(0);
    return view;
}

std::shared_ptr<platform::Image> MPHintBackgroundView::imageNamed(const std::string& name)
{
    auto image = platform::Image::named(name);
    return image ? image->resizable({ 6, 6, 6, 6 }, platform::ImageResizingMode::Tile) : nullptr;
}

void MPHintBackgroundView::layoutSubviews()
{
    View::layoutSubviews();
    const double w = frame().size.width;
    const double h = frame().size.height;
    // The arrow keeps 10 from either side: at w = 100 and offset 40, round(82.5) = 83 would end at
    // 98, so ax becomes 75. The left limit is tested last and wins when w is below 35.
    double ax = std::round((w - 15) / 2 + arrowOffset());
    if (ax + 15 > w - 10)
        ax = w - 25;
    if (ax < 10)
        ax = 10;
    switch (arrowDirection()) {
    case 1:
        arrowView().setImage(platform::Image::named("Popover_Hint_Arrow_Up"));
        // The arrow is 7 high and the body starts at 5, so they overlap by 2.
        backgroundView().setFrame({ 0, 5, w, h - 7 });
        arrowView().setFrame({ ax, 0, 15, 7 });
        break;
    case 2:
        arrowView().setImage(platform::Image::named("Popover_Hint_Arrow_Bottom"));
        backgroundView().setFrame({ 0, 0, w, h - 6 });
        arrowView().setFrame({ ax, h - 7, 15, 7 });
        break;
    default:
        backgroundView().setFrame({ 0, 0, w, h });
        arrowView().setFrame({ 0, 0, 15, 7 });
        break;
    }
}
