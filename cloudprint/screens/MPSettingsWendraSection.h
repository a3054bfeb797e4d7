#pragma once
// The e-mail printing section of the application settings: the
// registration flow and the job history, offered when the current printer
// can do e-mail printing and its administrator has not switched the e-mail
// service off. It answers the application URLs that open the registration
// flow ("wexmoor://rEdaDi…"). Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/MPSettingsSeams.h"
#include "cloudprint/screens/MPPrintJobHistoryViewController.h"
#include "cloudprint/screens/MPWendraRegistrationController.h"
#include "devices/MPFeaturesAvailabilityManager.h"
#include "ui/MPTableViewSection.h"
#include "ui/shell/MPURLHandler.h"

class MPSettingsWendraSection : public MPTableViewSection, public MPURLHandler, public MPSettingsURLContentProvider {
    PLATFORM_CLASS(MPSettingsWendraSection, MPTableViewSection)
public:
    static constexpr const char* kCellIdentifier = "MPSettingsCellIdentifier";

    struct Item {
        std::string name;
        std::shared_ptr<MPSettingsMenuItem> contentController;
        std::optional<std::string> handledURL;
    };

    // The two entries, built on first use and kept.
    const std::vector<Item>& itemsMap();
    [[nodiscard]] const std::shared_ptr<MPFeaturesAvailabilityManager>& availabilityManager() const { return m_availabilityManager; }

    void update() override;
    void setupCells();
    [[nodiscard]] static platform::TableViewCellRef cellWithTitle(const std::string& title);
    std::shared_ptr<platform::ViewController> contentViewControllerForRowAtIndex(std::size_t index) override;

    bool canHandleURL(const platform::URL& url) override;
    bool handleURL(const platform::URL& url) override;
    platform::ViewControllerRef contentViewControllerForURL(const platform::URL& url) override;

private:
    [[nodiscard]] const Item* itemForURL(const platform::URL& url);

    std::vector<Item> m_items;
    std::shared_ptr<MPFeaturesAvailabilityManager> m_availabilityManager;
};
