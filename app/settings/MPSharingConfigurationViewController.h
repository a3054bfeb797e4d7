#pragma once
// The sharing settings screen ("cSharing"): document sync, file sharing
// and, while sharing is on, its security, as sections of a grouped table.
// Sync locks sharing off; the security section comes and goes with the
// sharing switch. Back in the foreground the sharing sections catch up.
// Lives on the main thread.

#include <memory>
#include <vector>

#include "app/settings/MPSyncDocumentsTableViewSection.h"
#include "fileserver/sharing/MPSecurityTableViewSection.h"
#include "fileserver/sharing/MPSharingTableViewSection.h"
#include "platform/ui/TableViewController.h"

class MPSharingConfigurationViewController : public platform::TableViewController,
                                             public MPSharingTableViewSectionDelegate,
                                             public MPSyncDocumentsTableViewSectionDelegate {
    PLATFORM_CLASS(MPSharingConfigurationViewController, platform::TableViewController)

public:
    // Without a manager, the process's file-sharing manager.
    explicit MPSharingConfigurationViewController(std::shared_ptr<MPLocalStorageSharingManager> manager = nullptr);
    ~MPSharingConfigurationViewController() override;

    // Made on first use: sync, sharing, and security while sharing shows on.
    const std::vector<std::shared_ptr<MPTableViewSection>>& sections();
    const std::shared_ptr<MPSyncDocumentsTableViewSection>& syncSection() { return (void)sections(), m_syncSection; }
    const std::shared_ptr<MPSharingTableViewSection>& sharingSection() { return (void)sections(), m_sharingSection; }
    const std::shared_ptr<MPSecurityTableViewSection>& securitySection() { return (void)sections(), m_securitySection; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void applicationWillEnterForeground();

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<std::string> titleForHeader(platform::TableView&, int section) override;
    std::optional<std::string> titleForFooter(platform::TableView&, int section) override;
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath&) override { return false; }
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

    void tableViewSectionDidReloadRowsAtIndexes(MPTableViewSection& section, const std::vector<std::size_t>& rows) override;
    void tableViewSectionDidInsertRowsAtIndexes(MPTableViewSection& section, const std::vector<std::size_t>& rows) override;
    void tableViewSectionDidDeleteRowsAtIndexes(MPTableViewSection& section, const std::vector<std::size_t>& rows) override;
    void tableViewSectionNeedsReload(MPTableViewSection& section) override;
    bool implementsDidReloadRows() const override { return true; }
    bool implementsDidInsertRows() const override { return true; }
    bool implementsDidDeleteRows() const override { return true; }
    bool implementsNeedsReload() const override { return true; }
    void sharingSectionDidUpdate(MPSharingTableViewSection& section) override;
    void syncDocumentSectionDidSwitchSync(MPSyncDocumentsTableViewSection& section) override;

private:
    [[nodiscard]] int indexOfSection(const MPTableViewSection& section);
    [[nodiscard]] std::vector<platform::IndexPath> paths(int section, const std::vector<std::size_t>& rows) const;
    [[nodiscard]] std::shared_ptr<MPSharingConfigurationViewController> self();

    std::shared_ptr<MPLocalStorageSharingManager> m_manager;
    std::shared_ptr<MPSyncDocumentsTableViewSection> m_syncSection;
    std::shared_ptr<MPSharingTableViewSection> m_sharingSection;
    std::shared_ptr<MPSecurityTableViewSection> m_securitySection;
    std::vector<std::shared_ptr<MPTableViewSection>> m_sections;
};
