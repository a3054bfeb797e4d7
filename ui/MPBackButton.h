#pragma once
// The themed back arrow: 43 points wide, the arrow image's height, aligned
// 16 points further left than its frame. Main thread only.

#include <memory>

#include "platform/ui/Button.h"

class MPBackButton : public platform::Button {
    PLATFORM_CLASS(MPBackButton, platform::Button)
public:
    MPBackButton();
    [[nodiscard]] static std::shared_ptr<MPBackButton> create() { return platform::makeView<MPBackButton>(); }
    platform::EdgeInsets alignmentRectInsets() const override { return { 0, 16.0, 0, 0 }; }
};
