/*
 * Shows one picture in a single image subview and sizes that subview to fit inside the bounds less
 * a margin on each side. setImage lays out at once, so the frame is already right when it returns.
 */
#include "capture/screens/MPCapturingImportContentView.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(MPCapturingImportContentView);

namespace import_content_detail {
constexpr double kMargin = 15;
} // namespace import_content_detail

MPCapturingImportContentView::MPCapturingImportContentView() { init(); }

MPCapturingImportContentView::MPCapturingImportContentView(platform::Rect frame)
    : platform::View(frame)
{
    init();
}

void MPCapturingImportContentView::init()
{
    m_imageView = platform::makeView<platform::ImageView>();
    addSubview(m_imageView);
}

void MPCapturingImportContentView::setImage(platform::ImageRef image)
{
    m_imageView->setImage(std::move(image));
    setNeedsLayout();
    layoutIfNeeded();
}

platform::Rect MPCapturingImportContentView::calculateImageViewFrame() const
{
    using import_content_detail::kMargin;
    const auto image = m_imageView->image();
    if (!image)
        return {};
    const auto size = image->size();
    if (size.width == 0 && size.height == 0)
        return {};
    const double W = bounds().width() - 2 * kMargin, H = bounds().height() - 2 * kMargin;
    const double A = size.width / size.height;
    // roundf: halves away from zero.
    const auto roundf = [](double v) { return double(std::round(static_cast<float>(v))); };
    // In bounds of 320 by 548 the room is 290 by 518. A 3264 by 2448 picture (ratio 1.33) is wider
    // than the room (0.56), so it takes the width 290, the height round(217.5) = 218 and the top
    // 15 + round(150.25) = 165.
    if (W / H < A)
        return { kMargin, kMargin + roundf((H - W / A) * 0.5), W, roundf(W / A) };
    return { kMargin + roundf((W - H * A) * 0.5), kMargin, roundf(H * A), H };
}

void MPCapturingImportContentView::layoutSubviews()
{
    platform::View::layoutSubviews();
    m_imageView->setFrame(calculateImageViewFrame());
}
