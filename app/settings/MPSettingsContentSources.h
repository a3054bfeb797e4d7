#pragma once
// The settings list's entries for the screens built here: the application
// settings screen and the help centre. Each makes its screen once and then
// reuses it. Main thread only.

#include "app/home/MPContentSource.h"

class MPSettingsContentSource : public MPContentSource {
    PLATFORM_CLASS(MPSettingsContentSource, MPContentSource)
public:
    std::optional<std::string> name() const override { return "AppSettings"; }
    std::optional<std::string> title() const override;
    ImageRef icon() const override { return platform::Image::named("icon-app-settings-normal"); }
    ImageRef highlightedIcon() const override { return platform::Image::named("icon-app-settings-pressed"); }
    platform::ViewControllerRef contentViewController() override;
    // Those URLs its screen takes.
    bool canHandleURL(const platform::URL& url) override;
    bool handleURL(const platform::URL& url) override;

private:
    platform::ViewControllerRef m_contentViewController;
};

class MPHelpContentSource : public MPContentSource {
    PLATFORM_CLASS(MPHelpContentSource, MPContentSource)
public:
    std::optional<std::string> name() const override { return "Help"; }
    std::optional<std::string> title() const override;
    ImageRef icon() const override { return platform::Image::named("icon-help-normal"); }
    ImageRef highlightedIcon() const override { return platform::Image::named("icon-help-pressed"); }
    // The split view on a tablet; elsewhere the phone help centre in a
    // content navigation container that hides its owner's bar.
    platform::ViewControllerRef contentViewController() override;
    // Full screen on a tablet.
    int presentationStyle() const override;

private:
    platform::ViewControllerRef m_contentViewController;
};
