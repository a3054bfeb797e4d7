#pragma once
// A scan setting chosen from a list: the setting's name on the left, the
// current value on the right and a disclosure indicator; touching the row
// opens the list.
// Lives on the main thread, like every view.

#include <memory>

#include "scanning/settings/MPScanSettingCell.h"

class MPScanSettingDisclosureCell : public MPScanSettingCell {
    PLATFORM_CLASS(MPScanSettingDisclosureCell, MPScanSettingCell)
public:
    // The value style, reused under the class's name.
    MPScanSettingDisclosureCell();

    // The localised name of the setting and of its current value.
    void updateWithScanInfo(const std::shared_ptr<MPScanInfo>& scanInfo) override;
};
