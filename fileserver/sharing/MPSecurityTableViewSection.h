#pragma once
// The password-required switch of file sharing, with the user-name and
// password fields while it is on. Fields take printable ASCII only; each
// finished edit goes to the file-sharing manager and applies to the
// running server at once. While a password is required and cannot be
// read, the footer says that computers are turned away.
// Lives on the main thread.

#include <memory>
#include <string>
#include <vector>

#include "fileserver/sharing/MPLocalStorageSharingManager.h"
#include "ui/MPEditControlCell.h"
#include "ui/MPSwitchControlCell.h"
#include "ui/MPTableViewSection.h"

class MPSecurityTableViewSection : public MPTableViewSection, public MPSwitchControlCellDelegate, public MPEditControlCellDelegate {
    PLATFORM_CLASS(MPSecurityTableViewSection, MPTableViewSection)

public:
    // Use create(). Without a manager, the process's one.
    explicit MPSecurityTableViewSection(std::shared_ptr<MPLocalStorageSharingManager> manager = nullptr);
    [[nodiscard]] static std::shared_ptr<MPSecurityTableViewSection> create(
        std::shared_ptr<MPLocalStorageSharingManager> manager = nullptr);
    ~MPSecurityTableViewSection() override;

    void update() override;
    // The footer for the manager's state now (empty when all is well).
    [[nodiscard]] std::string footerTitleText() const;
    // The user-name and password cells filled from the manager.
    [[nodiscard]] Cells toolCells();
    [[nodiscard]] static std::shared_ptr<MPEditControlCell> newUserNameCell();
    [[nodiscard]] static std::shared_ptr<MPEditControlCell> newPasswordCell();
    void updateWithAuthentificationState(bool on);
    void updateWithSecurityState(bool on);
    void updateWithUserName(const std::string& userName);
    void updateWithPassword(const std::string& password);
    // Printable ASCII and control characters up to U+007E, without CR and LF.
    [[nodiscard]] static bool isValidString(const std::string& text);
    void notifyReloadNeeded();

    const std::shared_ptr<MPSwitchControlCell>& requirePasswordCell() const { return m_requirePasswordCell; }
    const std::shared_ptr<MPEditControlCell>& userNameCell() const { return m_userNameCell; }
    const std::shared_ptr<MPEditControlCell>& passwordCell() const { return m_passwordCell; }
    void setUserNameCell(std::shared_ptr<MPEditControlCell> cell);
    void setPasswordCell(std::shared_ptr<MPEditControlCell> cell);

    void switchControlCellDidChangeState(MPSwitchControlCell& cell, bool on) override;
    bool implementsDidChangeState() const override { return true; }
    bool editControlCellShouldChangeValue(MPEditControlCell& cell, const std::string& proposed, const std::string& old) override;
    bool implementsShouldChangeValue() const override { return true; }
    void editControlCellDidEndEditing(MPEditControlCell& cell) override;
    bool editControlCellShouldReturn(MPEditControlCell& cell) override;
    bool implementsShouldReturn() const override { return true; }

private:
    void replaceFieldCell(std::shared_ptr<MPEditControlCell>& slot, std::shared_ptr<MPEditControlCell> cell);

    std::shared_ptr<MPLocalStorageSharingManager> m_manager;
    std::shared_ptr<MPSwitchControlCell> m_requirePasswordCell;
    std::shared_ptr<MPEditControlCell> m_userNameCell;
    std::shared_ptr<MPEditControlCell> m_passwordCell;
};
