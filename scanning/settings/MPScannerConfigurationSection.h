#pragma once
// One section of the scan settings table: its rows (cells), the footer
// text under them and, for a row the user touches, the screen that edits
// that row's setting.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TableViewCell.h"

class MPChangeableSettingsTableViewController;

class MPScannerConfigurationSection {
public:
    virtual ~MPScannerConfigurationSection() = default;

    [[nodiscard]] virtual std::optional<std::string> titleForFooter() = 0;
    [[nodiscard]] virtual int numberOfRows() = 0;
    [[nodiscard]] virtual platform::TableViewCellRef cellForRowAtIndex(int row) = 0;
    // The value list of the row's setting; null when the row opens nothing.
    [[nodiscard]] virtual std::shared_ptr<MPChangeableSettingsTableViewController> configurationControllerForRowAtIndex(int row) = 0;
    // Optional: the setting a row edits (none when not told).
    [[nodiscard]] virtual std::optional<std::string> configurationControllerScanSettingNameForRowAtIndex(int row)
    {
        return std::nullopt;
    }
};
