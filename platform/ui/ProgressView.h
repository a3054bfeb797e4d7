#pragma once
// A bar that fills from left to right with the progress of a task.
// Lives on the thread that made it, the main thread, like every view.

#include <memory>
#include <optional>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform {

enum class ProgressViewStyle { Default, Bar };

class ProgressView : public View {
    PLATFORM_CLASS(ProgressView, View)

public:
    ProgressView();
    explicit ProgressView(ProgressViewStyle style);
    double progress() const { return m_progress; }
    void setProgress(double progress, bool animated = false);
    ProgressViewStyle progressViewStyle() const { return m_style; }
    void setProgressTintColor(std::optional<Color> c);
    void setTrackTintColor(std::optional<Color> c);
    void setProgressImage(std::shared_ptr<Image> image);
    void setTrackImage(std::shared_ptr<Image> image);

    Size intrinsicContentSize() const override { return { kNoIntrinsicMetric, 2 }; }
    Size sizeThatFits(Size size) const override { return { size.width, 2 }; }
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    ProgressViewStyle m_style { ProgressViewStyle::Default };
    double m_progress { 0 };
    std::optional<Color> m_progressTint;
    std::optional<Color> m_trackTint;
    std::shared_ptr<Image> m_progressImage;
    std::shared_ptr<Image> m_trackImage;
};

} // namespace platform
