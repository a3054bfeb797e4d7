#pragma once
// The settings-list entry that opens the about screen, made once and then
// reused. Main thread only.

#include "app/home/MPAboutViewController.h"
#include "app/home/MPContentSource.h"

class MPAboutContentSource : public MPContentSource {
    PLATFORM_CLASS(MPAboutContentSource, MPContentSource)
public:
    std::optional<std::string> name() const override { return "About"; }
    std::optional<std::string> title() const override;
    ImageRef icon() const override { return platform::Image::named("icon-info-normal"); }
    ImageRef highlightedIcon() const override { return platform::Image::named("icon-info-pressed"); }
    platform::ViewControllerRef contentViewController() override;

private:
    std::shared_ptr<MPAboutViewController> m_contentViewController;
};
