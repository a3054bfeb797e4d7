#pragma once
// The document sync switch of the sharing settings. On asks the main
// documents storage to synchronise (asked again at every update while the
// wish cannot be met yet, for want of a container); off while synchronised
// and signed in asks first whether to keep or delete the local copies
// (alert 101) and, when documents have not been downloaded, warns that
// they stay in the cloud only (alert 102). Without a cloud identity a
// second row says how to turn sync on, and the switch can only be switched
// off. While the storage merges, a progress dialog shows and the section
// keeps the application alive in the background. The state shown is the
// user default "MPSyncDocuments". The host hears each switch so it can
// lock file sharing. Lives on the main thread.

#include <memory>
#include <optional>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "app/settings/MPAppSettingsInfoCell.h"
#include "core/system/MPBackgroundTask.h"
#include "platform/ui/AlertView.h"
#include "ui/MPDecoratedProgressViewController.h"
#include "ui/MPSwitchControlCell.h"
#include "ui/MPTableViewSection.h"
#include "ui/shell/MPModalActivityTask.h"

class MPSyncDocumentsTableViewSection;

class MPSyncDocumentsTableViewSectionDelegate : public virtual MPTableViewSectionDelegate {
public:
    virtual void syncDocumentSectionWillSwitchSyncToState(MPSyncDocumentsTableViewSection&, bool) { }
    virtual void syncDocumentSectionDidSwitchSync(MPSyncDocumentsTableViewSection&) { }
};

class MPSyncDocumentsTableViewSection : public MPTableViewSection,
                                        public MPSwitchControlCellDelegate,
                                        public MPDocumentsStorageDelegate,
                                        public MPBackgroundTask,
                                        public MPModalActivityTask,
                                        public platform::AlertViewDelegate {
    PLATFORM_CLASS(MPSyncDocumentsTableViewSection, MPTableViewSection)

public:
    static constexpr int kDisableSyncAlertTag = 101;
    static constexpr int kNotDownloadedAlertTag = 102;

    // Use create(): the section registers itself once it is owned.
    MPSyncDocumentsTableViewSection();
    [[nodiscard]] static std::shared_ptr<MPSyncDocumentsTableViewSection> create();
    ~MPSyncDocumentsTableViewSection() override;

    // "MPSyncDocuments".
    [[nodiscard]] static bool syncDocumentsState();
    [[nodiscard]] bool switchSavedState() const { return m_switchSavedState; }
    [[nodiscard]] bool isBusy() const { return m_busy; }
    void update() override;
    void ubiquitousTokenDidChange() { checkSyncDocumentsFlag(); }
    const std::shared_ptr<MPSwitchControlCell>& syncDocumentsCell() const { return m_syncDocumentsCell; }
    [[nodiscard]] std::shared_ptr<MPAppSettingsInfoCell> infoCell();
    [[nodiscard]] std::shared_ptr<MPDecoratedProgressViewController> progressController();
    // The alert shown (101 or 102), none when none is.
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& alertView() const { return m_alertView; }

    // Asks for sync while the switch is on and the storage does not
    // synchronise; then brings the rows up to date.
    void checkSyncDocumentsFlag();
    void updateCells();
    void updateCellsWithTokenState(unsigned state);

    void switchControlCellDidChangeState(MPSwitchControlCell& cell, bool on) override;
    bool implementsDidChangeState() const override { return true; }
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

    void documentStorageWillStartMergeOfSynchronizedItems(MPDocumentsStorage& storage) override;
    void documentStorageDidFinishMergeOfSynchronizedItems(MPDocumentsStorage& storage) override;
    void documentStorageDidChangeSynchronizationState(MPDocumentsStorage& storage, bool synchronized) override;

    bool hasBackgroundActivity() const override { return m_hasBackgroundActivity; }
    std::shared_ptr<MPBackgroundTaskDelegate> backgroundTaskDelegate() const override { return m_backgroundTaskDelegate.lock(); }
    void setBackgroundTaskDelegate(const std::shared_ptr<MPBackgroundTaskDelegate>& delegate) override { m_backgroundTaskDelegate = delegate; }
    [[nodiscard]] bool hasModalActivity() const override { return m_hasModalActivity; }

private:
    void showAlert(int tag);
    void notifyWillSwitchSyncToState(bool state);
    void notifyDidSwitchSync();
    void disableSync(bool keepLocalCopies);

    bool m_switchSavedState { false };
    bool m_busy { false };
    bool m_hasBackgroundActivity { false };
    bool m_hasModalActivity { false };
    bool m_shouldSaveSyncDocumentsFlag { false };
    bool m_registered { false };
    std::shared_ptr<MPSwitchControlCell> m_syncDocumentsCell;
    std::shared_ptr<MPAppSettingsInfoCell> m_infoCell;
    std::shared_ptr<MPDecoratedProgressViewController> m_progressController;
    std::weak_ptr<MPBackgroundTaskDelegate> m_backgroundTaskDelegate;
    std::shared_ptr<platform::AlertView> m_alertView;
    // Answers of earlier token checks arrive after the section has gone.
    std::shared_ptr<bool> m_alive { std::make_shared<bool>(true) };
};
