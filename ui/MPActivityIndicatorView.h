#pragma once
// The application's spinner: a picture in one of three sizes turned endlessly
// (a full turn every 0.75 s) while its "rotation" animation is on. Hidden and
// not meant to turn from the moment it moves into or out of a superview until
// startAnimating; a spinner meant to turn turns again each time the
// application becomes active. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"

// A layer animation of one key path, as the spinner keeps it.
struct MPBasicAnimation {
    std::string keyPath;
    double toValue { 0 };
    double duration { 0 };
    bool cumulative { false };
    double repeatCount { 0 };
};

class MPActivityIndicatorView : public platform::ImageView {
    PLATFORM_CLASS(MPActivityIndicatorView, platform::ImageView)
public:
    // 0 medium, 1 small, 2 large; any other style has no picture.
    enum Style : unsigned { Medium = 0, Small = 1, Large = 2 };

    MPActivityIndicatorView() = default;
    ~MPActivityIndicatorView() override;
    // initWithSizeStyle:
    [[nodiscard]] static std::shared_ptr<MPActivityIndicatorView> create(unsigned style);
    [[nodiscard]] static std::shared_ptr<platform::Image> imageForSizeStyle(unsigned style);

    unsigned style() const { return m_style; }
    void setStyle(unsigned style);
    // Sets the picture for the stored style (a spinner from an interface file).
    void awakeFromNib();
    // "transform.rotation.z" to 2π in 0.75 s, cumulative, endless.
    const MPBasicAnimation& activityIndicatorViewAnimation();

    void startAnimating();
    void stopAnimating();
    // The "rotation" animation is on and the view is not hidden.
    [[nodiscard]] bool isAnimating() const;
    [[nodiscard]] bool shouldAnimating() const { return m_viewAnimating; }
    [[nodiscard]] bool isViewAnimating() const { return m_viewAnimating; }
    [[nodiscard]] bool hasAnimationForKey(const std::string& key) const { return m_animations.count(key) > 0; }
    // The turn shown at `time` (radians), 0 while not turning.
    [[nodiscard]] double rotationAngleAt(double time) const;
    void applicationDidBecomeActive();

    void willMoveToSuperview(platform::View* newSuperview) override;
    void draw(platform::GraphicsContext& context, const platform::Rect& rect) override;

private:
    void scheduleFrame();

    unsigned m_style { Medium };
    std::optional<MPBasicAnimation> m_animation;
    std::map<std::string, std::pair<MPBasicAnimation, double>> m_animations; // key → animation, start time
    bool m_viewAnimating { false };
    bool m_observing { false };
    unsigned m_frameGeneration { 0 };
};
