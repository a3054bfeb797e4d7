/*
 * Fills a settings row through two lookups in the scan info: the setting's key gives the title,
 * and that key with the current value gives the text on the right. What the tables return is then
 * localised. The setting name must be set before updateWithScanInfo, because setting it does not
 * refresh the labels.
 */
#include "scanning/settings/MPScanSettingDisclosureCell.h"

#include "platform/foundation/Bundle.h"
#include "printui/settings/GBSettingValues.h"
#include "scanning/MPScanInfo.h"

PLATFORM_DEFINE_CLASS(MPScanSettingDisclosureCell);

namespace scan_setting_disclosure_cell_detail {

// The localised text behind a key of the scan settings' tables; empty for none.
std::string localizedText(const platform::Value& key)
{
    return key.isString() ? platform::localized(key.stringValue()) : std::string();
}

} // namespace scan_setting_disclosure_cell_detail

MPScanSettingDisclosureCell::MPScanSettingDisclosureCell()
    : MPScanSettingCell(platform::TableViewCellStyle::Value1, "MPScanSettingDisclosureCell")
{
    setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    textLabel().setBackgroundColor(platform::Color::clear());
    textLabel().setHighlightedTextColor(platform::Color::whiteColor());
    if (auto* detail = detailTextLabel())
        detail->setBackgroundColor(platform::Color::clear());
}

void MPScanSettingDisclosureCell::updateWithScanInfo(const std::shared_ptr<MPScanInfo>& scanInfo)
{
    using scan_setting_disclosure_cell_detail::localizedText;
    // Both start empty and are written to the labels in every case, so a reused row given null
    // scan info loses its previous text.
    std::string title;
    std::string value;
    if (scanInfo) {
        title = localizedText(scanInfo->localizedSettingNames()[settingName()]);
        const platform::Value current = GBSettingValues::valueForKey(*scanInfo, settingName());
        // A number is looked up by its string form, so a bitDepth of 8 uses the entry "8"; null
        // leaves the value blank.
        if (current.isString() || current.isNumber())
            value = localizedText(scanInfo->localizedSettingValues()[settingName()][current.stringValue()]);
    }
    textLabel().setText(title);
    if (auto* detail = detailTextLabel())
        detail->setText(value);
}
