#pragma once
// The settings-list entries whose screens are built by other parts of the
// shell: application settings, help, the tour and the resource hub. Each
// makes its screen once through the maker its screen's owner installs
// (MPContentScreenMakers) and reuses it; without a maker it opens nothing.
// Main thread only.

#include <functional>
#include <memory>

#include "app/home/MPContentSource.h"

struct MPContentScreenMakers {
    using Maker = std::function<platform::ViewControllerRef()>;
    // MPApplicationSettingsViewController; may adopt MPURLHandler.
    static Maker& applicationSettings();
    // MPiPadHelpSplitViewController (any idiom but the phone).
    static Maker& helpSplitView();
    // MPHelpViewController (phone), shown in a content navigation container.
    static Maker& help();
    // MPGuideViewController.
    static Maker& guide();
    // MPResourceHubTableViewController.
    static Maker& resourceHub();
};

// An entry that makes its screen once and keeps it.
class MPScreenContentSource : public MPContentSource {
    PLATFORM_CLASS(MPScreenContentSource, MPContentSource)
public:
    platform::ViewControllerRef contentViewController() override;

protected:
    [[nodiscard]] virtual platform::ViewControllerRef makeContentViewController() = 0;
    [[nodiscard]] std::optional<std::string> localizedTitle(const char* key) const;

private:
    platform::ViewControllerRef m_contentViewController;
};

class MPSettingsContentSource : public MPScreenContentSource {
    PLATFORM_CLASS(MPSettingsContentSource, MPScreenContentSource)
public:
    std::optional<std::string> name() const override { return "AppSettings"; }
    std::optional<std::string> title() const override { return localizedTitle("cSettings"); }
    ImageRef icon() const override { return platform::Image::named("icon-app-settings-normal"); }
    ImageRef highlightedIcon() const override { return platform::Image::named("icon-app-settings-pressed"); }
    // Those the settings screen accepts, when it takes URLs at all.
    bool canHandleURL(const platform::URL& url) override;
    bool handleURL(const platform::URL& url) override;

protected:
    platform::ViewControllerRef makeContentViewController() override;
};

class MPHelpContentSource : public MPScreenContentSource {
    PLATFORM_CLASS(MPHelpContentSource, MPScreenContentSource)
public:
    std::optional<std::string> name() const override { return "Help"; }
    std::optional<std::string> title() const override { return localizedTitle("cHelpCenter"); }
    ImageRef icon() const override { return platform::Image::named("icon-help-normal"); }
    ImageRef highlightedIcon() const override { return platform::Image::named("icon-help-pressed"); }
    // Full screen on a tablet, a form sheet otherwise.
    int presentationStyle() const override;

protected:
    platform::ViewControllerRef makeContentViewController() override;
};

class MPGuideContentSource : public MPScreenContentSource {
    PLATFORM_CLASS(MPGuideContentSource, MPScreenContentSource)
public:
    std::optional<std::string> name() const override { return "Guide"; }
    std::optional<std::string> title() const override { return localizedTitle("cTour"); }
    ImageRef icon() const override { return platform::Image::named("icon-tour-normal"); }
    ImageRef highlightedIcon() const override { return platform::Image::named("icon-tour-pressed"); }
    // Scheme "wexmoor", host "tour", whatever the path or query.
    bool canHandleURL(const platform::URL& url) override;
    // Opening the tour is the presenter's part.
    bool handleURL(const platform::URL&) override { return true; }

protected:
    platform::ViewControllerRef makeContentViewController() override;
};

class MPResourceHubContentSource : public MPScreenContentSource {
    PLATFORM_CLASS(MPResourceHubContentSource, MPScreenContentSource)
public:
    std::optional<std::string> name() const override { return "ResourceHub"; }
    std::optional<std::string> title() const override { return localizedTitle("cVQResourceHub"); }
    ImageRef icon() const override { return platform::Image::named("icon-vq-resources-hub-normal"); }
    ImageRef highlightedIcon() const override { return platform::Image::named("icon-vq-resources-hub-pressed"); }

protected:
    platform::ViewControllerRef makeContentViewController() override;
};
