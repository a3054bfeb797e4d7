#pragma once
// The base of the scan settings rows: a table cell that shows one scan
// setting, named by its key ("quality", "backgroundNoiseRemoval", …).
// Each kind of row shows the settings its own way.
// Lives on the main thread, like every view.

#include <memory>
#include <string>

#include "ui/MPTableViewCell.h"

class MPScanInfo;

class MPScanSettingCell : public MPTableViewCell {
    PLATFORM_CLASS(MPScanSettingCell, MPTableViewCell)
public:
    using MPTableViewCell::MPTableViewCell;

    [[nodiscard]] const std::string& settingName() const { return m_settingName; }
    void setSettingName(std::string name) { m_settingName = std::move(name); }

    // Shows the setting's name and current value from `scanInfo` (may be null).
    virtual void updateWithScanInfo(const std::shared_ptr<MPScanInfo>& scanInfo) = 0;

private:
    std::string m_settingName;
};
