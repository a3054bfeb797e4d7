/*
 * Declares a subclass that changes the base screen through virtual hooks, and the delegate
 * interface through which it reports to its host. The base calls several of the overrides while
 * its view loads, so they have to work before the screen has been shown.
 */
#pragma once
// The privacy settings as a step of the first launch: a header text above
// the sections and a Done button above the footer links; the step that
// hosts it presents the learn-more screen and hears Done.
// Lives on the main thread.

#include <memory>

#include "app/agreements/MPPrivacySettingsTableViewController.h"
#include "platform/ui/Button.h"
#include "ui/MPHeaderFooterTableView.h"

class MPFLPrivacySettingsTableViewController;

// The callbacks have empty bodies, so a host overrides just what it needs; one that leaves out the
// learn-more callback shows no such screen.
class IMPFLPrivacySettingsTableViewControllerDelegate {
public:
    virtual ~IMPFLPrivacySettingsTableViewControllerDelegate() = default;
    // Both optional.
    virtual void privacySettingsTableViewControllerDidFinish(MPFLPrivacySettingsTableViewController&) { }
    virtual void privacySettingsTableViewController(MPFLPrivacySettingsTableViewController&, const platform::ViewControllerRef&) { }
};

class MPFLPrivacySettingsTableViewController : public MPPrivacySettingsTableViewController {
    PLATFORM_CLASS(MPFLPrivacySettingsTableViewController, MPPrivacySettingsTableViewController)

public:
    std::shared_ptr<IMPFLPrivacySettingsTableViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    // Held weakly: the host may own this controller without a cycle, and something else must keep
    // the host alive for the callbacks to arrive.
    void setDelegate(std::weak_ptr<IMPFLPrivacySettingsTableViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<platform::Button>& doneButton();
    void donePressed();
    [[nodiscard]] double doneButtonOffset() const;
    [[nodiscard]] double estimatedDoneButtonWidth();

    void viewDidLoad() override;
    void setupNavigation() override;
    [[nodiscard]] bool provideBorderedCells() const override;
    [[nodiscard]] std::shared_ptr<platform::View> tableViewHeader() override;
    [[nodiscard]] const platform::ClassObject& learnMoreControllerClass() const override;
    void showLearnMoreStatement() override;
    [[nodiscard]] std::map<std::string, platform::ViewRef> footerConstraintsMap() override;
    [[nodiscard]] std::map<std::string, double> footerConstraintsMetrics() const override;
    [[nodiscard]] std::string verticalFooterContrainsFormat() const override;
    [[nodiscard]] std::vector<platform::LayoutConstraintRef> additionalFooterConstraints() override;
    [[nodiscard]] double footerEstimatedHeight() override;

private:
    std::weak_ptr<IMPFLPrivacySettingsTableViewControllerDelegate> m_delegate;
    std::shared_ptr<platform::Button> m_doneButton;
    // Kept so that the header is measured once; a later change of width does not measure it again.
    std::shared_ptr<MPHeaderFooterTableView> m_headerView;
};
