/*
 * Binds one setting in the print info's attributes to a switch. update() carries the stored value
 * to the switch and onSwitch() carries the switch's state back; both use the same setting name and
 * on/off values, so these need setting before either runs. The print info is held weakly: once it
 * is gone, the switch shows off and flips are not stored.
 */
#include "printui/settings/GBSwitchConfigurationCell.h"

#include "printui/settings/GBSettingValues.h"

PLATFORM_DEFINE_CLASS(GBSwitchConfigurationCell);

GBSwitchConfigurationCell::GBSwitchConfigurationCell(const std::shared_ptr<GBPrintInfo>& printInfo, const platform::Rect& frame,
    std::string reuseIdentifier)
    : TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
    , m_printInfo(printInfo)
    , m_titleLabel(platform::makeView<platform::Label>())
    , m_switchControl(platform::makeView<MPSwitcher>())
{
    contentView().setFrame(frame);
    setUpTitleLabel();
    setUpSwitch();
    contentView().addSubview(m_titleLabel);
    setAccessoryView(m_switchControl);
}

std::shared_ptr<GBSwitchConfigurationCell> GBSwitchConfigurationCell::create(const std::shared_ptr<GBPrintInfo>& printInfo,
    const platform::Rect& frame, std::string reuseIdentifier)
{
    auto cell = platform::makeView<GBSwitchConfigurationCell>(printInfo, frame, std::move(reuseIdentifier));
    // The cell owns the switch and the switch keeps this action, so a strong capture would be a
    // cycle that keeps both alive.
    std::weak_ptr<GBSwitchConfigurationCell> weak = cell;
    cell->m_switchControl->addAction(
        [weak](platform::Control&) {
            if (auto strong = weak.lock())
                strong->onSwitch();
        },
        platform::ControlEventValueChanged, "onSwitch");
    return cell;
}

void GBSwitchConfigurationCell::setUpTitleLabel()
{
    // Reads the switch's frame, so the switch has to exist already. A 320 wide cell with a 51 wide
    // switch leaves 320 - 20 - 20 - 51 - 10 = 219 for the title.
    double width = bounds().size.width - 20 - 20 - m_switchControl->frame().size.width - 10;
    m_titleLabel->setFrame({ 10, 15, width, 20 });
    m_titleLabel->setFont(platform::Font::boldSystemFont(16));
}

void GBSwitchConfigurationCell::setUpSwitch()
{
    m_switchControl->setOn(false);
}

const platform::Value& GBSwitchConfigurationCell::settingValueForOnState()
{
    // The default is stored, not returned as a temporary, because the caller gets a reference.
    if (!m_onValue)
        m_onValue = platform::Value(true);
    return *m_onValue;
}

const platform::Value& GBSwitchConfigurationCell::settingValueForOffState()
{
    if (!m_offValue)
        m_offValue = platform::Value(false);
    return *m_offValue;
}

void GBSwitchConfigurationCell::update()
{
    // A missing print info, a missing attribute and a value that equals neither choice all show as
    // off; nothing is written back here.
    auto info = printInfo();
    bool on = info && info->attributes().contains(m_settingName)
        && GBSettingValues::areEqual(info->attributes()[m_settingName], settingValueForOnState());
    m_switchControl->setOn(on);
}

void GBSwitchConfigurationCell::onSwitch()
{
    auto info = printInfo();
    if (!info)
        return;
    info->mutableAttributes().set(m_settingName, m_switchControl->isOn() ? settingValueForOnState() : settingValueForOffState());
}
