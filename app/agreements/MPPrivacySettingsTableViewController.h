#pragma once
// The privacy settings: the usage tracking choice, the supplies shopping
// switch (a section of the supplies screens, installed through a seam) and
// two footer links, the online privacy statement (system browser) and the
// learn-more screen. The first-launch variant adds a header text and a Done
// button. Lives on the main thread.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/agreements/MPLearnMoreViewController.h"
#include "platform/ui/TableViewController.h"
#include "ui/MPLinkLabel.h"
#include "ui/MPTableViewSection.h"

class MPPrivacySettingsTableViewController : public platform::TableViewController,
                                             public IMPLinkLabelDelegate,
                                             public MPLearnMoreViewControllerDelegate {
    PLATFORM_CLASS(MPPrivacySettingsTableViewController, platform::TableViewController)

public:
    // The supplies shopping section (bordered cells or not); installed by
    // the supplies screens. Without one the screen shows usage tracking only.
    using SectionFactory = std::function<std::shared_ptr<MPTableViewSection>(bool borderedCells)>;
    static void setSuppliesShoppingSectionFactory(SectionFactory factory);

    MPPrivacySettingsTableViewController();
    ~MPPrivacySettingsTableViewController() override;

    // From the settings menu item: the screen itself.
    [[nodiscard]] std::shared_ptr<platform::ViewController> contentViewController() { return selfRef(); }

    const std::vector<std::shared_ptr<MPTableViewSection>>& sections();
    const std::shared_ptr<MPLinkLabel>& privacyLink();
    const std::shared_ptr<MPLinkLabel>& learnMoreLink();
    const std::shared_ptr<platform::View>& footerView();
    const std::shared_ptr<MPLearnMoreViewController>& learnMoreStatementController();
    void setLearnMoreStatementController(std::shared_ptr<MPLearnMoreViewController> controller);
    [[nodiscard]] bool hasLearnMoreStatementController() const { return static_cast<bool>(m_learnMore); }

    [[nodiscard]] virtual bool provideBorderedCells() const { return false; }
    [[nodiscard]] virtual std::shared_ptr<platform::View> tableViewHeader() { return nullptr; }
    [[nodiscard]] virtual std::shared_ptr<platform::View> tableViewFooter() { return footerView(); }
    [[nodiscard]] virtual const platform::ClassObject& learnMoreControllerClass() const { return MPLearnMoreViewController::staticClass(); }
    virtual void setupNavigation();
    virtual void showLearnMoreStatement();
    static void showPrivacyStatement();

    // The footer's parts and measures.
    [[nodiscard]] virtual std::map<std::string, platform::ViewRef> footerConstraintsMap();
    [[nodiscard]] virtual std::map<std::string, double> footerConstraintsMetrics() const;
    [[nodiscard]] virtual std::string verticalFooterContrainsFormat() const;
    [[nodiscard]] virtual std::vector<platform::LayoutConstraintRef> additionalFooterConstraints() { return {}; }
    [[nodiscard]] double buttonSpacing() const;
    [[nodiscard]] double bottomFooterSpace() const;
    [[nodiscard]] virtual double footerEstimatedHeight();
    [[nodiscard]] static double linkFontSize() { return MPLearnMoreViewController::linkFontSize(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView&, const platform::IndexPath& path) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForFooter(platform::TableView&, int section) override;
    double heightForHeader(platform::TableView&, int section) override;
    double heightForFooter(platform::TableView&, int section) override;
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath& path) override { return path.section == 0; }
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;
    void learnMoreViewControllerDidFinish(MPLearnMoreViewController& controller) override;

private:
    [[nodiscard]] MPTableViewSection* sectionAt(int index);

    std::vector<std::shared_ptr<MPTableViewSection>> m_sections;
    std::shared_ptr<MPLinkLabel> m_privacyLink;
    std::shared_ptr<MPLinkLabel> m_learnMoreLink;
    std::shared_ptr<platform::View> m_footerView;
    std::shared_ptr<MPLearnMoreViewController> m_learnMore;
};
