/*
 * A view whose style picks its size and default colour, and whose animation state is a flag, a
 * phase and a generation that ties delayed steps to the start that scheduled them.
 */
#pragma once
// The spinning wheel of a task in progress.
// Lives on the thread that made it, the main thread, like every view.

#include <optional>

#include "platform/ui/View.h"

namespace platform {

// WhiteLarge measures 37 by 37, the others 20 by 20; only Gray changes the default colour.
enum class ActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

class ActivityIndicatorView : public View {
    PLATFORM_CLASS(ActivityIndicatorView, View)

public:
    ActivityIndicatorView();
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style);
    ActivityIndicatorViewStyle style() const { return m_style; }
    void setStyle(ActivityIndicatorViewStyle style);
    Color color() const;
    void setColor(std::optional<Color> c);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool h);
    int phase() const { return m_phase; }

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size) const override { return intrinsicContentSize(); }
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    void spin(unsigned generation);
    ActivityIndicatorViewStyle m_style { ActivityIndicatorViewStyle::White };
    // Overrides the style's colour; empty falls back to it.
    std::optional<Color> m_color;
    bool m_animating { false };
    bool m_hidesWhenStopped { true };
    // The brightest spoke, 0 to 11; kept across a stop, so the wheel resumes where it stood.
    int m_phase { 0 };
    // Raised by both start and stop.
    unsigned m_generation { 0 };
};

} // namespace platform
