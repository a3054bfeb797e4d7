#pragma once
// The file-sharing switch, the port field while sharing is on, and a footer
// with the address computers use (or why sharing is not available). Off
// and locked while the host says sharing cannot be used (document sync),
// off without Wi-Fi. Each change goes to the file-sharing manager, which
// saves it and brings the server in line.
// Lives on the main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "core/network/MPReachability.h"
#include "fileserver/sharing/MPLocalStorageSharingManager.h"
#include "ui/MPEditControlCell.h"
#include "ui/MPSwitchControlCell.h"
#include "ui/MPTableViewSection.h"

class MPSharingTableViewSection;

class MPSharingTableViewSectionDelegate : public virtual MPTableViewSectionDelegate {
public:
    virtual void sharingSectionDidUpdate(MPSharingTableViewSection& section) = 0;
};

class MPSharingTableViewSection : public MPTableViewSection,
                                  public MPSwitchControlCellDelegate,
                                  public MPEditControlCellDelegate,
                                  public MPReachabilityDelegate {
    PLATFORM_CLASS(MPSharingTableViewSection, MPTableViewSection)

public:
    // Use create(): the section registers for Wi-Fi changes once owned.
    // Without a manager, the process's one.
    explicit MPSharingTableViewSection(std::shared_ptr<MPLocalStorageSharingManager> manager = nullptr);
    [[nodiscard]] static std::shared_ptr<MPSharingTableViewSection> create(
        std::shared_ptr<MPLocalStorageSharingManager> manager = nullptr);
    ~MPSharingTableViewSection() override;

    void update() override;
    // The footer for the state shown now.
    [[nodiscard]] std::string footerTitleText() const;

    [[nodiscard]] bool sharingDisabled() const { return m_sharingDisabled; }
    void setSharingDisabled(bool disabled);
    [[nodiscard]] bool sharingState() const { return m_sharingState; }
    void setSharingState(bool on);
    void updateCellsWithSharingState(bool on);
    void updateWithSharingState(bool on);
    void updateWithSharingPort(std::uint32_t port);
    void updatePortCell();
    void doOffSharing(bool disable);
    void notifyReloadNeeded();
    [[nodiscard]] bool isSharingOn() const { return m_sharingTurnCell->switchControlState(); }

    const std::shared_ptr<MPSwitchControlCell>& sharingTurnCell() const { return m_sharingTurnCell; }
    const std::shared_ptr<MPEditControlCell>& sharingPortCell() const { return m_sharingPortCell; }
    void setSharingPortCell(std::shared_ptr<MPEditControlCell> cell);
    [[nodiscard]] static std::shared_ptr<MPEditControlCell> newSharingPortCell();
    const std::shared_ptr<MPLocalStorageSharingManager>& manager() const { return m_manager; }

    void switchControlCellDidChangeState(MPSwitchControlCell& cell, bool on) override;
    bool implementsDidChangeState() const override { return true; }
    bool editControlCellShouldChangeValue(MPEditControlCell& cell, const std::string& proposed, const std::string& old) override;
    bool implementsShouldChangeValue() const override { return true; }
    void editControlCellDidEndEditing(MPEditControlCell& cell) override;
    void reachabilityDidChange(MPReachability& reachability) override;

private:
    [[nodiscard]] bool isReachableViaWiFi() const;

    std::shared_ptr<MPLocalStorageSharingManager> m_manager;
    std::shared_ptr<MPReachability> m_reachability;
    bool m_sharingDisabled { false };
    bool m_sharingState { false };
    std::shared_ptr<MPSwitchControlCell> m_sharingTurnCell;
    std::shared_ptr<MPEditControlCell> m_sharingPortCell;
};
