#pragma once
// The settings-list entry that opens the share-printer screen for the
// current printer: usable for a named printer with an address, greyed out
// for one reached only through the cloud e-mail print service, left out
// otherwise. Main thread only.

#include "app/home/MPContentSource.h"

class MPSharzAdadeerContentSource : public MPContentSource {
    PLATFORM_CLASS(MPSharzAdadeerContentSource, MPContentSource)
public:
    std::optional<std::string> name() const override { return "Share Printer"; }
    std::optional<std::string> title() const override;
    ImageRef icon() const override { return platform::Image::named("icon-share-printer-normal"); }
    ImageRef highlightedIcon() const override { return platform::Image::named("icon-share-printer-pressed"); }
    ImageRef disabledIcon() const override { return platform::Image::named("icon-share-printer-disabled"); }
    unsigned interactionState() const override;
    // A new screen while the entry is usable, none otherwise.
    platform::ViewControllerRef contentViewController() override;
};

// Installs the entry into the settings list (MPSettingsSeams).
void MPInstallSharzAdadeerEntry();
