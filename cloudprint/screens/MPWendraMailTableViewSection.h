#pragma once
// The section of the e-mail printing screen with the printer's e-mail
// address: one value row ("E-mail" and the address, with a disclosure
// indicator while an address is known) that comes and goes as the
// address is found or found missing. `update` reads the current printer's
// e-mail printing state again. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "cloudprint/MPWendraDeviceInfo.h"
#include "ui/MPTableViewCell.h"
#include "ui/MPTableViewSection.h"

class MPWendraMailTableViewSection : public MPDeviceTableViewSection, public MPInfoDelegate {
    PLATFORM_CLASS(MPWendraMailTableViewSection, MPDeviceTableViewSection)

public:
    // Bound to `device`, updated once, with its row.
    static std::shared_ptr<MPWendraMailTableViewSection> create(std::shared_ptr<MPDevice> device);
    MPWendraMailTableViewSection() = default;
    ~MPWendraMailTableViewSection() override;

    void update() override;
    bool isSelectionAllowedForRowAtIndex(std::size_t) override { return true; }

    [[nodiscard]] const std::shared_ptr<MPWendraDeviceInfo>& WendraInfo() const { return m_WendraInfo; }
    void setWendraInfo(std::shared_ptr<MPWendraDeviceInfo> info);
    // The one row, made on first use.
    const std::shared_ptr<MPTableViewCell>& emailCell();
    // The address the information holds; none while unknown.
    [[nodiscard]] std::optional<std::string> email() const;

    // MPInfoDelegate.
    void infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>& name) override;

private:
    void updateSection();
    void updateEmailCell();

    std::shared_ptr<MPWendraDeviceInfo> m_WendraInfo;
    std::shared_ptr<MPTableViewCell> m_emailCell;
};
