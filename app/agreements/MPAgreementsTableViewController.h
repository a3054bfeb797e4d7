/*
 * Declares a table controller that answers the table view's questions about rows, headers and
 * heights, and reports which choices are ticked. Events reach it in three ways: sections report
 * inserted or deleted rows, child cells report tapped links, and section headers report theirs.
 * The links leave by the single delegate callback, while the owner pulls the choices through the
 * bool queries when it needs them.
 */
#pragma once
// The table of the agreements screen: the licence section (a header only)
// and three disclosable sections whose checkboxes are the user's choices.
// It discloses and closes the sections' rows and passes every link on to
// its delegate. Lives on the main thread.

#include <memory>
#include <vector>

#include "app/agreements/MPAgreementsChildTableViewCell.h"
#include "app/agreements/MPAgreementsTableViewSection.h"
#include "platform/ui/TableViewController.h"
#include "ui/MPTableViewSection.h"

class MPAgreementsTableViewController;

// Receives a tapped link together with the controller it came from. MPAgreementsViewController
// implements this and opens the page in a web view.
class IMPAgreementsTableViewControllerDelegate {
public:
    virtual ~IMPAgreementsTableViewControllerDelegate() = default;
    virtual void agreementsTableViewController(MPAgreementsTableViewController& controller, const platform::URL& url) = 0;
};

// The pages the links of the agreements open: the maker's licence
// agreement document and online privacy statement (configuration).
struct MPAgreementsLinks {
    static platform::URL licenseAgreementURL();
    static platform::URL privacyStatementURL();
};

// Must be owned by a shared_ptr: a section takes its URL handler as a weak_ptr, which can't be
// formed for an object on the stack.
class MPAgreementsTableViewController : public platform::TableViewController,
                                        public MPTableViewSectionDelegate,
                                        public IMPAgreementsChildTableViewCellDelegate,
                                        public IMPAgreementsTableViewSectionURLHandler {
    PLATFORM_CLASS(MPAgreementsTableViewController, platform::TableViewController)

public:
    explicit MPAgreementsTableViewController(platform::TableViewStyle style = platform::TableViewStyle::Grouped);

    const std::shared_ptr<MPAgreementsTableViewSection>& endUserLicenseAgreementSection();
    const std::shared_ptr<MPAgreementsTableViewSection>& webServicesEnablementSection();
    const std::shared_ptr<MPAgreementsTableViewSection>& usageTrackingSection();
    const std::shared_ptr<MPAgreementsTableViewSection>& supplyShoppingSection();
    // Returns the list as it stands, by reference, so later changes to it show through.
    const std::vector<std::shared_ptr<MPAgreementsTableViewSection>>& sections() const { return m_sections; }

    // Null when no delegate was set or it has been destroyed; the returned pointer keeps the
    // delegate alive while the caller uses it.
    std::shared_ptr<IMPAgreementsTableViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    // Held weakly because the screen owns this controller and sets itself as the delegate. A
    // strong pointer would form a cycle that frees neither.
    void setDelegate(std::weak_ptr<IMPAgreementsTableViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // The agreements screen reads these four when it builds its option bits and again when the
    // user continues.
    [[nodiscard]] bool enableWebServices();
    [[nodiscard]] bool automaticallyRegisterPrinter();
    [[nodiscard]] bool allowSendData();
    [[nodiscard]] bool allowSendPrinterInfo();

    // The rows count within the given section; each index path adds the section number that a bare
    // row lacks.
    [[nodiscard]] std::vector<platform::IndexPath> indexPathsForRows(const std::vector<std::size_t>& rows, const MPTableViewSection& section) const;

    void loadView() override;
    void viewDidLoad() override;

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView&, const platform::IndexPath& path) override;
    double heightForRow(platform::TableView&, const platform::IndexPath& path) override;
    // A section's header height comes from its laid-out content, so updateHeaderViewForWidth must
    // have run on the section before heightForHeaderView gives a usable value.
    double heightForHeader(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath& path) override;

    void tableViewSectionDidInsertRowsAtIndexes(MPTableViewSection& section, const std::vector<std::size_t>& rows) override;
    void tableViewSectionDidDeleteRowsAtIndexes(MPTableViewSection& section, const std::vector<std::size_t>& rows) override;
    // These two answers must stay in step with the insert and delete overrides above.
    bool implementsDidInsertRows() const override { return true; }
    bool implementsDidDeleteRows() const override { return true; }

    void childTableViewCell(MPAgreementsChildTableViewCell& cell, const platform::URL& url) override;
    void agreementsTableViewSection(MPAgreementsTableViewSection& section, const platform::URL& url) override;

private:
    std::shared_ptr<MPAgreementsTableViewSection> makeSection(const std::string& title, const std::string& headerTitle,
        const std::string& headerMessage, const MPTableViewSection::Cells& children);
    std::shared_ptr<MPAgreementsChildTableViewCell> checkboxCell(const std::string& key);
    std::shared_ptr<MPAgreementsChildTableViewCell> privacyLinkCell(bool indent);
    [[nodiscard]] bool isChecked(const std::shared_ptr<MPAgreementsTableViewSection>& section, std::size_t child);
    // The pointer doesn't own the section and is valid only as long as the section lives.
    [[nodiscard]] MPAgreementsTableViewSection* sectionAt(int index) const;

    std::shared_ptr<MPAgreementsTableViewSection> m_endUserLicenseAgreementSection;
    std::shared_ptr<MPAgreementsTableViewSection> m_webServicesEnablementSection;
    std::shared_ptr<MPAgreementsTableViewSection> m_usageTrackingSection;
    std::shared_ptr<MPAgreementsTableViewSection> m_supplyShoppingSection;
    std::vector<std::shared_ptr<MPAgreementsTableViewSection>> m_sections;
    std::weak_ptr<IMPAgreementsTableViewControllerDelegate> m_delegate;
};
