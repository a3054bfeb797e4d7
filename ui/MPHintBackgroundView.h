#pragma once
// The hint bubble's stretchable background with a 15 x 7 arrow on its top
// (direction 1) or bottom (direction 2) edge. Main thread only.

#include <memory>

#include "ui/MPPopoverBackgroundView.h"

class MPHintBackgroundView : public MPPopoverBackgroundView {
    PLATFORM_CLASS(MPHintBackgroundView, MPPopoverBackgroundView)
public:
    using MPPopoverBackgroundView::MPPopoverBackgroundView;
    [[nodiscard]] static std::shared_ptr<MPHintBackgroundView> create(platform::Rect frame = {});
    // The named picture made resizable with caps of 6 on all sides, tiled.
    [[nodiscard]] static std::shared_ptr<platform::Image> imageNamed(const std::string& name);

    double arrowBase() const override { return 15.0; }
    double arrowHeight() const override { return 7.0; }
    platform::EdgeInsets contentViewInsets() const override { return { 10, 10, 10, 10 }; }
    platform::ImageView& backgroundImageView() { return backgroundView(); }

    void layoutSubviews() override;
};
