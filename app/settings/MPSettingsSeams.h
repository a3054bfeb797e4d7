#pragma once
// What the application settings take from neighbours built elsewhere: the
// cloud storage accounts section, the e-mail printing section, the sharing
// settings screen, and the settings list's entries for sharing the
// printer, the tour, the resource hub and the about screen. Each neighbour
// installs its maker at load time; without one the section, row screen or
// entry is left out. Main thread only.

#include <functional>
#include <memory>

#include "app/home/MPContentSource.h"
#include "platform/foundation/URL.h"
#include "platform/ui/ViewController.h"
#include "ui/MPTableViewSection.h"

// A settings section that offers a screen for an incoming URL (the e-mail
// printing section), beside MPURLHandler.
class MPSettingsURLContentProvider {
public:
    virtual ~MPSettingsURLContentProvider() = default;
    [[nodiscard]] virtual platform::ViewControllerRef contentViewControllerForURL(const platform::URL& url) = 0;
};

struct MPSettingsSeams {
    using SectionMaker = std::function<std::shared_ptr<MPTableViewSection>()>;
    using ControllerMaker = std::function<platform::ViewControllerRef()>;
    using EntryMaker = std::function<std::shared_ptr<MPContentSource>()>;

    // MPSettingsAccountSection.
    static SectionMaker& accountSectionMaker();
    // MPSettingsWendraSection; may adopt MPURLHandler and MPSettingsURLContentProvider.
    static SectionMaker& emailPrintingSectionMaker();
    // Another sharing settings screen; without one the row opens
    // MPSharingConfigurationViewController.
    static ControllerMaker& sharingConfigurationMaker();
    // MPSharzAdadeerContentSource, MPGuideContentSource,
    // MPResourceHubContentSource, MPAboutContentSource.
    static EntryMaker& sharePrinterEntryMaker();
    static EntryMaker& tourEntryMaker();
    static EntryMaker& resourceHubEntryMaker();
    static EntryMaker& aboutEntryMaker();
};
