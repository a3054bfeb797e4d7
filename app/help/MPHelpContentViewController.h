#pragma once
// The help centre's table: its sections (all of the catalogue, or the ones
// set) with their pages; choosing a page tells the delegate. Records the
// screen view "/app-settings/help" each time it appears.
// Lives on the main thread.

#include <memory>
#include <optional>
#include <vector>

#include "app/help/MPHelpManager.h"
#include "platform/ui/TableViewController.h"

class MPHelpContentViewController;

class MPHelpContentViewControllerDelegate {
public:
    virtual ~MPHelpContentViewControllerDelegate() = default;
    // Optional.
    virtual void helpContentViewController(MPHelpContentViewController&, const std::shared_ptr<MPHelpSubsection>&) { }
};

class MPHelpContentViewController : public platform::TableViewController {
    PLATFORM_CLASS(MPHelpContentViewController, platform::TableViewController)

public:
    MPHelpContentViewController();

    std::shared_ptr<MPHelpContentViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPHelpContentViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    // Only these sections; none: every section of the catalogue.
    void setSections(std::optional<std::vector<std::shared_ptr<MPHelpSection>>> sections) { m_sections = std::move(sections); }

    [[nodiscard]] static std::shared_ptr<MPHelpManager> helpManager() { return MPHelpManager::defaultHelpManager(); }
    [[nodiscard]] std::shared_ptr<MPHelpSection> sectionWithIndex(int index) const;
    [[nodiscard]] std::optional<int> indexOfSection(const std::shared_ptr<MPHelpSection>& section) const;
    [[nodiscard]] std::shared_ptr<MPHelpSubsection> subsectionWithIndex(int row, int sectionIndex) const;
    // Selects the page's row as if the user had tapped it.
    void selectSubSection(const std::shared_ptr<MPHelpSubsection>& subsection);
    [[nodiscard]] double calculateHeigthForCell(platform::TableViewCell& cell);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<std::string> titleForHeader(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    double heightForHeader(platform::TableView&, int section) override;
    double heightForRow(platform::TableView& table, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath& path) override;

private:
    [[nodiscard]] std::vector<std::shared_ptr<MPHelpSection>> shownSections() const;

    std::weak_ptr<MPHelpContentViewControllerDelegate> m_delegate;
    std::optional<std::vector<std::shared_ptr<MPHelpSection>>> m_sections;
};
