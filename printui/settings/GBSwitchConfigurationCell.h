#pragma once
// A row that edits a two-valued setting in place: a title and an on/off
// switch that writes one of two configured values straight into the print
// info's attributes (no re-validation of other settings, no report).
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "ui/MPSwitcher.h"

class GBSwitchConfigurationCell : public platform::TableViewCell {
    PLATFORM_CLASS(GBSwitchConfigurationCell, platform::TableViewCell)
public:
    // initWithPrintInfo:frame:reuseIdentifier: the content view takes the
    // frame; the title label and the switch (the accessory) are set up.
    [[nodiscard]] static std::shared_ptr<GBSwitchConfigurationCell> create(const std::shared_ptr<GBPrintInfo>& printInfo,
        const platform::Rect& frame, std::string reuseIdentifier);
    // Without the switch's action; create() adds it.
    GBSwitchConfigurationCell(const std::shared_ptr<GBPrintInfo>& printInfo, const platform::Rect& frame, std::string reuseIdentifier);

    [[nodiscard]] std::shared_ptr<GBPrintInfo> printInfo() const { return m_printInfo.lock(); }
    [[nodiscard]] const std::string& settingName() const { return m_settingName; }
    void setSettingName(std::string name) { m_settingName = std::move(name); }
    [[nodiscard]] const std::shared_ptr<platform::Label>& titleLabel() const { return m_titleLabel; }
    [[nodiscard]] std::string labelText() const { return m_titleLabel->text(); }
    void setLabelText(const std::string& text) { m_titleLabel->setText(text); }
    [[nodiscard]] const std::shared_ptr<MPSwitcher>& switchControl() const { return m_switchControl; }
    // YES and NO unless set; the first read keeps that default.
    [[nodiscard]] const platform::Value& settingValueForOnState();
    [[nodiscard]] const platform::Value& settingValueForOffState();
    void setSettingValueForOnState(platform::Value value) { m_onValue = std::move(value); }
    void setSettingValueForOffState(platform::Value value) { m_offValue = std::move(value); }

    // On exactly when the attribute equals the on-value.
    void update();
    // The switch's action.
    void onSwitch();

private:
    void setUpTitleLabel();
    void setUpSwitch();

    std::weak_ptr<GBPrintInfo> m_printInfo;
    std::string m_settingName;
    std::shared_ptr<platform::Label> m_titleLabel;
    std::shared_ptr<MPSwitcher> m_switchControl;
    std::optional<platform::Value> m_onValue;
    std::optional<platform::Value> m_offValue;
};
