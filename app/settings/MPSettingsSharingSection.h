#pragma once
// The last section of the application settings: the shake-to-send-feedback
// switch ("MPShakeToSendFeedbackIsEnabledKey"), the sharing settings row and
// the privacy settings row. Each choice of a row makes a new screen.
// Lives on the main thread.

#include <memory>
#include <string>

#include "ui/MPSwitcher.h"
#include "ui/MPTableViewSection.h"

inline constexpr const char* kMPShakeToSendFeedbackIsEnabledKey = "MPShakeToSendFeedbackIsEnabledKey";

class MPSettingsSharingSection : public MPTableViewSection {
    PLATFORM_CLASS(MPSettingsSharingSection, MPTableViewSection)

public:
    // Use create(): the switch is made once the section is owned.
    MPSettingsSharingSection();
    [[nodiscard]] static std::shared_ptr<MPSettingsSharingSection> create();

    // Row 1: the sharing settings; row 2: the privacy settings; else none.
    std::shared_ptr<platform::ViewController> contentViewControllerForRowAtIndex(std::size_t row) override;
    bool isSelectionAllowedForRowAtIndex(std::size_t row) override { return row != 0; }

    [[nodiscard]] static platform::TableViewCellRef cellWithTitle(const std::string& title);
    const platform::TableViewCellRef& sharingCell() const { return m_sharingCell; }
    const platform::TableViewCellRef& privacyCell() const { return m_privacyCell; }
    const platform::TableViewCellRef& shakeCell() const { return m_shakeCell; }
    const std::shared_ptr<MPSwitcher>& shakeSwitcher();
    void switcherDidChangeValue(MPSwitcher& switcher);

private:
    platform::TableViewCellRef m_shakeCell;
    platform::TableViewCellRef m_sharingCell;
    platform::TableViewCellRef m_privacyCell;
    std::shared_ptr<MPSwitcher> m_shakeSwitcher;
};
