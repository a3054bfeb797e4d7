/*
 * Fills a fixed three-row section and ties its switch to a stored user default. The constructor
 * makes the cells, and the factory adds the switch afterwards, because the switch's action needs a
 * pointer to an owned section. From then on a flip of the switch reaches the section through that
 * action and is written to the defaults at once.
 */
#include "app/settings/MPSettingsSharingSection.h"

#include "app/agreements/MPPrivacySettingsTableViewController.h"
#include "app/settings/MPSettingsSeams.h"
#include "app/settings/MPSharingConfigurationViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"

PLATFORM_DEFINE_CLASS(MPSettingsSharingSection);

namespace settings_sharing_detail {

constexpr const char* kCellIdentifier = "MPSettingsCellIdentifier";

} // namespace settings_sharing_detail

MPSettingsSharingSection::MPSettingsSharingSection()
{
    m_shakeCell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, settings_sharing_detail::kCellIdentifier);
    // Zero lines means no limit, so a long translation wraps instead of being cut off.
    m_shakeCell->textLabel().setNumberOfLines(0);
    m_shakeCell->textLabel().setText(platform::localized("cShakeToSendFeedback"));
    m_shakeCell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    m_sharingCell = cellWithTitle(platform::localized("cSharing"));
    m_privacyCell = cellWithTitle(platform::localized("cPrivacySettings"));
    // This order is a contract: the screen lookup and the selection rule go by row number, with
    // the switch at 0, sharing at 1 and privacy at 2.
    setCells({ m_shakeCell, m_sharingCell, m_privacyCell });
}

std::shared_ptr<MPSettingsSharingSection> MPSettingsSharingSection::create()
{
    auto section = std::make_shared<MPSettingsSharingSection>();
    // Must follow make_shared: shakeSwitcher calls shared_from_this, which throws while no shared
    // pointer owns the section.
    section->m_shakeCell->setAccessoryView(section->shakeSwitcher());
    return section;
}

platform::TableViewCellRef MPSettingsSharingSection::cellWithTitle(const std::string& title)
{
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, settings_sharing_detail::kCellIdentifier);
    cell->textLabel().setNumberOfLines(0);
    cell->textLabel().setHighlightedTextColor(platform::Color::whiteColor());
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    cell->textLabel().setText(title);
    return cell;
}

const std::shared_ptr<MPSwitcher>& MPSettingsSharingSection::shakeSwitcher()
{
    if (!m_shakeSwitcher) {
        m_shakeSwitcher = platform::makeView<MPSwitcher>();
        auto stored = platform::UserDefaults::standardUserDefaults()->objectForKey(kMPShakeToSendFeedbackIsEnabledKey);
        // Falls back to off when no value is stored. The state is set before the action is
        // attached, so showing the stored value cannot write it back.
        m_shakeSwitcher->setOn(stored.boolValue(false));
        m_shakeSwitcher->setUserInteractionEnabled(true);
        // The section owns the switch and the switch owns its action. A strong pointer in the
        // action would close that circle and neither would be freed.
        std::weak_ptr<MPSettingsSharingSection> weak = std::static_pointer_cast<MPSettingsSharingSection>(shared_from_this());
        m_shakeSwitcher->addAction([weak](platform::Control& control) {
            if (auto self = weak.lock())
                if (auto* switcher = dynamic_cast<MPSwitcher*>(&control))
                    self->switcherDidChangeValue(*switcher);
        }, platform::ControlEventValueChanged, "switcherDidChangeValue");
    }
    return m_shakeSwitcher;
}

void MPSettingsSharingSection::switcherDidChangeValue(MPSwitcher& switcher)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setBool(switcher.isOn(), kMPShakeToSendFeedbackIsEnabledKey);
    // A failed write keeps the value in memory until the next one; nothing to tell the user.
    defaults->synchronize();
}

std::shared_ptr<platform::ViewController> MPSettingsSharingSection::contentViewControllerForRowAtIndex(std::size_t row)
{
    if (row == 1) {
        // An installed maker has the last word: if it returns null, the row opens nothing and the
        // standard screen is not tried.
        if (const auto& maker = MPSettingsSeams::sharingConfigurationMaker())
            return maker();
        return std::make_shared<MPSharingConfigurationViewController>();
    }
    if (row == 2)
        return std::make_shared<MPPrivacySettingsTableViewController>();
    return nullptr;
}
