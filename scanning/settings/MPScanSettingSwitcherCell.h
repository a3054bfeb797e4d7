#pragma once
// A scan setting that is on or off (background noise removal): its name
// and a switch. Turning the switch tells the delegate the change from the
// old to the new state as numbers; the settings themselves are written by
// the delegate (the settings table). The delegate is held weakly, so a
// cell that outlives its table tells nobody.
// Lives on the main thread, like every view.

#include <memory>

#include "platform/ui/Label.h"
#include "printui/settings/MPSettingsChangeNotifier.h"
#include "scanning/settings/MPScanSettingCell.h"
#include "ui/MPSwitcher.h"

class MPScanSettingSwitcherCell : public MPScanSettingCell, public MPSettingsChangeNotifier {
    PLATFORM_CLASS(MPScanSettingSwitcherCell, MPScanSettingCell)
public:
    // The cell's layout: the title as its text label, the switch as its
    // accessory, the switch's change wired to didChangeSwitcher.
    MPScanSettingSwitcherCell();

    [[nodiscard]] bool isOn() const { return m_on; }
    void setOn(bool on) { m_on = on; }
    // The cell's text label.
    [[nodiscard]] std::shared_ptr<platform::Label> titleLabel() { return textLabelRef(); }
    [[nodiscard]] const std::shared_ptr<MPSwitcher>& switcher() const { return m_switcher; }

    // The setting's localised name; on = the settings' background noise removal.
    void updateWithScanInfo(const std::shared_ptr<MPScanInfo>& scanInfo) override;
    // The switch's action: on takes the switch's state and the delegate
    // hears the change.
    void didChangeSwitcher();
    void notifyDelegateDidChangeSettingFrom(bool from, bool to);

    // The switch at the right of the content view, the title left of it.
    void layoutSubviews() override;

private:
    static constexpr double kSwitcherRightMargin = 15;
    static constexpr double kTitleGap = 10;

    bool m_on { false };
    std::shared_ptr<MPSwitcher> m_switcher;
};
