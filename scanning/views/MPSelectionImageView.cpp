#include "scanning/views/MPSelectionImageView.h"

#include "platform/graphics/GraphicsContext.h"

PLATFORM_DEFINE_CLASS(MPSelectionImageView);

namespace selection_image_detail {

constexpr double kCapInset = 17;
// The plain frame drawn when the resources have no border artwork: a line
// in the middle of the caps, so that stretching keeps it straight.
constexpr double kDrawnSide = 2 * kCapInset + 2;

std::shared_ptr<platform::Image> drawnFrame()
{
    platform::ImageRenderer renderer({ kDrawnSide, kDrawnSide });
    auto& context = renderer.context();
    context.setStrokeColor(platform::Color::systemBlue());
    context.setLineWidth(2);
    context.strokeRect({ 1, 1, kDrawnSide - 2, kDrawnSide - 2 });
    return renderer.image();
}

} // namespace selection_image_detail

MPSelectionImageView::MPSelectionImageView()
{
    setImage(frameImage());
    setContentMode(platform::ContentMode::ScaleToFill);
}

std::shared_ptr<platform::Image> MPSelectionImageView::frameImage()
{
    using namespace selection_image_detail;
    auto image = platform::Image::named("Frame.png");
    if (!image) {
        static const auto drawn = drawnFrame();
        image = drawn;
    }
    const platform::EdgeInsets caps { kCapInset, kCapInset, kCapInset, kCapInset };
    return image->resizable(caps, platform::ImageResizingMode::Stretch);
}
