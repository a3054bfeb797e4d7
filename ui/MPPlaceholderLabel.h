#pragma once
// The grey hint laid over an empty text view. It never takes a touch: a tap
// on it reaches the text view beneath.
// Lives on the main thread, like every view.

#include "platform/ui/Label.h"

class MPPlaceholderLabel : public platform::Label {
    PLATFORM_CLASS(MPPlaceholderLabel, platform::Label)

public:
    explicit MPPlaceholderLabel(platform::Rect frame = {});
    platform::ViewRef hitTest(platform::Point point, const platform::Event* event) override { return nullptr; }

private:
    void setupAttributes();
};
