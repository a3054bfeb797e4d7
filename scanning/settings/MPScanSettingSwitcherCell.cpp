/*
 * Shows one on/off scan setting as a title with a switch to its right. updateWithScanInfo fills
 * both from the scan info, and a turn of the switch runs through didChangeSwitcher to the delegate
 * as an old and a new value. m_on keeps the last known state between those two paths.
 */
#include "scanning/settings/MPScanSettingSwitcherCell.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Bundle.h"
#include "scanning/MPScanInfo.h"
#include "ui/MPCellTheme.h"

PLATFORM_DEFINE_CLASS(MPScanSettingSwitcherCell);

MPScanSettingSwitcherCell::MPScanSettingSwitcherCell()
    : MPScanSettingCell(platform::TableViewCellStyle::Default, "MPScanSettingSwitcherCell")
    , m_switcher(platform::makeView<MPSwitcher>())
{
    textLabel().setBackgroundColor(platform::Color::clear());
    textLabel().setFont(MPCellTheme::regularCustomFontWithSize(17));
    // The switch belongs to the cell, so the action cannot outlive it.
    m_switcher->addAction([this](platform::Control&) { didChangeSwitcher(); }, platform::ControlEventValueChanged, "didChangeSwitcher");
    // In the content view rather than as the accessory: the settings
    // theme builder takes a cell's accessory away when it shows none.
    contentView().addSubview(m_switcher);
}

void MPScanSettingSwitcherCell::layoutSubviews()
{
    // The base layout goes first: the title's frame read below is its result, and only the width
    // is changed here.
    MPScanSettingCell::layoutSubviews();
    const platform::Rect content = contentView().bounds();
    const platform::Size size = m_switcher->frame().size;
    const double x = content.width() - kSwitcherRightMargin - size.width;
    m_switcher->setFrame({ x, std::round((content.height() - size.height) / 2), size.width, size.height });
    platform::Rect title = textLabel().frame();
    // With a content width of 320, a switch 51 wide and a title starting at 15, x is 254 and the
    // title gets at most 229. The outer max keeps the width from going negative in a very narrow
    // cell.
    title.size.width = std::max(0.0, std::min(title.size.width, x - kTitleGap - title.origin.x));
    textLabel().setFrame(title);
}

void MPScanSettingSwitcherCell::updateWithScanInfo(const std::shared_ptr<MPScanInfo>& scanInfo)
{
    std::string title;
    if (scanInfo) {
        const platform::Value names = scanInfo->localizedSettingNames();
        // The setting name must be set before this runs; a name the scan info does not list leaves
        // the title empty.
        if (const auto& key = names[settingName()]; key.isString())
            title = platform::localized(key.stringValue());
    }
    textLabel().setText(title);
    // No scan info, or a setting without a value, counts as off.
    m_on = scanInfo && scanInfo->backgroundNoiseRemoval().value_or(false);
    m_switcher->setOn(m_on);
}

void MPScanSettingSwitcherCell::didChangeSwitcher()
{
    // The switch has already moved when this runs, so the old state can only come from m_on, read
    // before it is overwritten.
    const bool old = m_on;
    m_on = m_switcher->isOn();
    notifyDelegateDidChangeSettingFrom(old, m_on);
}

void MPScanSettingSwitcherCell::notifyDelegateDidChangeSettingFrom(bool from, bool to)
{
    notifyDelegateDidChangeSetting(settingName(), platform::Value(from), platform::Value(to));
}
