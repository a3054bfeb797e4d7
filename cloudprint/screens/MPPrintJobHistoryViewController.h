#pragma once
// The e-mail printing job history: the account's cloud print jobs of the
// last seven days, newest first, with their submission time and state; a
// running job can be cancelled from its row. It mirrors the shared job
// history manager (polling while the screen is visible, the search
// widened as the user scrolls, refreshes asked for the visible rows).
// Signed out it shows a registration message; with no job, a picture.
// Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "cloudprint/account/MPOAuthCenter.h"
#include "cloudprint/history/MPCPPrintJobHistoryManager.h"
#include "cloudprint/screens/MPPrintJobHistoryCell.h"
#include "cloudprint/screens/MPSettingsMenuItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "ui/MPDisabledWorkflowViewController.h"

class MPPrintJobHistoryViewController : public platform::ViewController,
                                        public MPCPPrintJobHistoryManagerDelegate,
                                        public MPOAuthCenterDelegate,
                                        public MPPrintJobHistoryCellDelegate,
                                        public platform::TableViewDataSource,
                                        public platform::TableViewDelegate,
                                        public MPSettingsMenuItem {
    PLATFORM_CLASS(MPPrintJobHistoryViewController, platform::ViewController)
public:
    static constexpr std::size_t kPageSize = 10;
    static constexpr double kJobsTimeInterval = 604800;
    static constexpr double kRowHeight = 70;

    // One listed job: the job and whether its cancel button is armed.
    struct Entry {
        std::shared_ptr<GBCloudPrintPrintJob> job;
        bool cancelActivated { false };
    };

    [[nodiscard]] static std::shared_ptr<MPPrintJobHistoryViewController> create();
    // A new screen as the root of a navigation controller of its own.
    [[nodiscard]] static platform::ViewControllerRef jobHistoryController();
    ~MPPrintJobHistoryViewController() override;

    [[nodiscard]] std::shared_ptr<MPCPPrintJobHistoryManager> historyManager() const;
    [[nodiscard]] const std::vector<Entry>& jobs() const { return m_jobs; }
    [[nodiscard]] const std::shared_ptr<platform::TableView>& tableView() const { return m_tableView; }
    [[nodiscard]] const std::shared_ptr<MPDisabledWorkflowViewController>& registrationIsNeededViewController() const { return m_registrationMessage; }
    [[nodiscard]] const std::shared_ptr<platform::ImageView>& WendraImageView() const { return m_WendraImageView; }
    [[nodiscard]] const std::shared_ptr<platform::TapGestureRecognizer>& tapRecognizer() const { return m_tapRecognizer; }
    platform::ViewControllerRef contentViewController() override { return selfRef(); }

    void setupPrintJobHistoryManager();
    void installWendraImageView();
    void uninstallWendraImageView();
    void installRegistrationIsNeededMessage();
    void uninstallRegistrationIsNeededMessage();
    void onTapRecognizer();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    [[nodiscard]] unsigned supportedInterfaceOrientations() const override;
    [[nodiscard]] bool shouldAutorotate() const override;

    // Table.
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    void willDisplayCell(platform::TableView& table, platform::TableViewCell& cell, const platform::IndexPath& path) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    // History manager.
    void printJobHistoryManagerDidAddJob(MPCPPrintJobHistoryManager& manager, const std::shared_ptr<GBCloudPrintPrintJob>& job) override;
    void printJobHistoryManagerJobStatusDidChange(MPCPPrintJobHistoryManager& manager, const std::shared_ptr<GBCloudPrintPrintJob>& job) override;
    // Sign-in centre.
    void OAuthCenterWillInitiateAuthorization(MPOAuthCenter& center) override;
    // Rows.
    void printJobHistoryCellCancelWasActivated(MPPrintJobHistoryCell& cell) override;
    void printJobHistoryCellCancelWasDeactivated(MPPrintJobHistoryCell& cell) override;
    void printJobHistoryCellWantsToCancelJob(MPPrintJobHistoryCell& cell) override;

private:
    MPPrintJobHistoryViewController() = default;
    void start();
    [[nodiscard]] std::optional<std::size_t> rowOfCell(MPPrintJobHistoryCell& cell) const;
    static void sendNotificationReachedEvent();

    std::shared_ptr<platform::TableView> m_tableView;
    std::vector<Entry> m_jobs;
    std::shared_ptr<MPDisabledWorkflowViewController> m_registrationMessage;
    std::shared_ptr<platform::ImageView> m_WendraImageView;
    std::shared_ptr<platform::TapGestureRecognizer> m_tapRecognizer;
    std::weak_ptr<MPOAuthCenter> m_center;
};
