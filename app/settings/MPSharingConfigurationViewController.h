#pragma once
// The sharing settings screen ("cSharing"): document sync, file sharing
// and, while sharing is on, its security, as sections of a grouped table
// with the theme's headers and footers. Sync locks sharing off; the
// security section comes and goes with the sharing switch. Back in the
// foreground the sharing sections catch up. Below the table a link opens
// the help pages about transferring files. Lives on the main thread.

#include <memory>
#include <vector>

#include "app/help/MPHelpContentViewController.h"
#include "app/help/MPHelpDocumentViewController.h"
#include "app/settings/MPSyncDocumentsTableViewSection.h"
#include "fileserver/sharing/MPSecurityTableViewSection.h"
#include "fileserver/sharing/MPSharingTableViewSection.h"
#include "platform/ui/TableViewController.h"
#include "ui/MPHeaderFooterTableView.h"
#include "ui/MPLinkLabel.h"

class MPSharingConfigurationViewController : public platform::TableViewController,
                                             public MPSharingTableViewSectionDelegate,
                                             public MPSyncDocumentsTableViewSectionDelegate,
                                             public IMPLinkLabelDelegate,
                                             public MPHelpContentViewControllerDelegate {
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

    // The link to the help about transferring files, under the table.
    [[nodiscard]] std::shared_ptr<MPLinkLabel> helpLabel();
    [[nodiscard]] const std::shared_ptr<MPHelpContentViewController>& helpContentViewController() const { return m_helpContent; }
    [[nodiscard]] std::shared_ptr<MPHelpDocumentViewController> helpDocumentViewController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;
    void applicationWillEnterForeground();

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<std::string> titleForHeader(platform::TableView&, int section) override;
    std::optional<std::string> titleForFooter(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView& table, int section) override;
    double heightForHeader(platform::TableView& table, int section) override;
    std::shared_ptr<platform::View> viewForFooter(platform::TableView& table, int section) override;
    double heightForFooter(platform::TableView& table, int section) override;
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
    // The application's own URLs open the help's "Transferring" section;
    // others go to the platform.
    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;
    void helpContentViewController(MPHelpContentViewController& content, const std::shared_ptr<MPHelpSubsection>& subsection) override;

private:
    [[nodiscard]] int indexOfSection(const MPTableViewSection& section);
    [[nodiscard]] std::vector<platform::IndexPath> paths(int section, const std::vector<std::size_t>& rows) const;
    [[nodiscard]] std::shared_ptr<MPSharingConfigurationViewController> self();
    [[nodiscard]] std::shared_ptr<MPHeaderFooterTableView> headerFooterView(const std::string& title, bool footer);

    std::shared_ptr<MPLocalStorageSharingManager> m_manager;
    std::shared_ptr<MPSyncDocumentsTableViewSection> m_syncSection;
    std::shared_ptr<MPSharingTableViewSection> m_sharingSection;
    std::shared_ptr<MPSecurityTableViewSection> m_securitySection;
    std::vector<std::shared_ptr<MPTableViewSection>> m_sections;
    std::shared_ptr<MPLinkLabel> m_helpLabel;
    std::shared_ptr<MPHelpContentViewController> m_helpContent;
    std::shared_ptr<MPHelpDocumentViewController> m_helpDocument;
};
