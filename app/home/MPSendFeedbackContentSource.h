#pragma once
// The settings-list entry that opens the send-feedback form, asked anew
// from the shared presenter each time. Main thread only.

#include "app/home/MPContentSource.h"

class MPSendFeedbackContentSource : public MPContentSource {
    PLATFORM_CLASS(MPSendFeedbackContentSource, MPContentSource)
public:
    std::optional<std::string> name() const override { return "Send feedback"; }
    std::optional<std::string> title() const override;
    ImageRef icon() const override { return platform::Image::named("icon-feedback-normal"); }
    ImageRef highlightedIcon() const override { return platform::Image::named("icon-feedback-pressed"); }
    platform::ViewControllerRef contentViewController() override;
    unsigned interactionState() const override { return MPContentInteractionStateUsable; }
};
