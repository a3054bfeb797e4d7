#pragma once
// A one-line row of a small spinner and a text, centred in the view, with a
// checkmark that takes the spinner's place when the work is done. Main
// thread only.

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/MPActivityIndicatorView.h"

class MPActivityView : public platform::View {
    PLATFORM_CLASS(MPActivityView, platform::View)
public:
    MPActivityView() = default;
    using View::View;
    // initWithFrame:activityIndicatorViewStyle:; initWithFrame: uses the small style.
    [[nodiscard]] static std::shared_ptr<MPActivityView> create(platform::Rect frame, unsigned style = MPActivityIndicatorView::Small);

    platform::Label& textLabel() { return *m_textLabel; }
    MPActivityIndicatorView& indicator() { return *m_indicator; }
    platform::ImageView& completedCheckmark() { return *m_completedCheckmark; }
    std::shared_ptr<platform::Image> checkmarkImage() const { return m_completedCheckmark->image(); }
    bool shouldAutolayoutActivityIndicator() const { return m_shouldAutolayoutActivityIndicator; }
    void setShouldAutolayoutActivityIndicator(bool f) { m_shouldAutolayoutActivityIndicator = f; }

    void startActivity();
    void stopActivity();
    void showCompletedCheckmark();
    void hideCompletedCheckmark();

    // The label's text changed from `old` (null: none before) to `text`.
    void textDidChange(const std::string* old, const std::string& text);

    [[nodiscard]] platform::Point indicatorCenter() const;
    [[nodiscard]] double indicatorCenterOriginX() const;
    [[nodiscard]] platform::Rect textLabelFrame() const;
    [[nodiscard]] double textLabelOriginX() const;
    [[nodiscard]] double textLabelOriginY() const;
    [[nodiscard]] platform::Size textLabelSize() const;
    [[nodiscard]] platform::Size maxTextLabelSize() const;
    [[nodiscard]] double maxTextLabelWidth() const;
    [[nodiscard]] double centerOriginY() const;
    [[nodiscard]] double centeredAreaOriginXWithWidth(double width) const;
    [[nodiscard]] double filledAreaOriginX() const;
    [[nodiscard]] double filledAreaWidth() const;

    void layoutSubviews() override;
    platform::Size sizeThatFits(platform::Size size) const override;
    platform::Size intrinsicContentSize() const override;

    // Counts intrinsic-size invalidations, for tests.
    unsigned intrinsicInvalidations() const { return m_invalidations; }

private:
    std::shared_ptr<platform::Label> m_textLabel;
    std::shared_ptr<MPActivityIndicatorView> m_indicator;
    std::shared_ptr<platform::ImageView> m_completedCheckmark;
    bool m_shouldAutolayoutActivityIndicator { false };
    unsigned m_invalidations { 0 };
};
