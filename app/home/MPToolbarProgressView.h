#pragma once
// The progress bar styled for toolbars: rounded track (6 points on a
// tablet, 1 otherwise), blue progress on a light grey track.
// Lives on the main thread like every view.

#include "platform/ui/ProgressView.h"

class MPToolbarProgressView : public platform::ProgressView {
    PLATFORM_CLASS(MPToolbarProgressView, platform::ProgressView)
public:
    MPToolbarProgressView();
    [[nodiscard]] static platform::Color toolbarTintColor() { return platform::Color::fromRGB255(26, 150, 214); }
    [[nodiscard]] static platform::Color toolbarTrackTintColor() { return platform::Color::fromRGB255(213, 213, 213); }
    [[nodiscard]] static double cornerRadius();

private:
    void setup();
};
