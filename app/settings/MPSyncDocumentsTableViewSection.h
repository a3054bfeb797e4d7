#pragma once
// The document sync switch of the sharing settings: on asks the main
// documents storage to synchronise, off stops synchronising and keeps the
// local copies. The state shown is the user default "MPSyncDocuments";
// without a sync container the storage does not synchronise and the state
// stays off. The host hears each switch so it can lock file sharing.
// Lives on the main thread.

#include <memory>

#include "ui/MPSwitchControlCell.h"
#include "ui/MPTableViewSection.h"

class MPSyncDocumentsTableViewSection;

class MPSyncDocumentsTableViewSectionDelegate : public virtual MPTableViewSectionDelegate {
public:
    virtual void syncDocumentSectionDidSwitchSync(MPSyncDocumentsTableViewSection&) { }
};

class MPSyncDocumentsTableViewSection : public MPTableViewSection, public MPSwitchControlCellDelegate {
    PLATFORM_CLASS(MPSyncDocumentsTableViewSection, MPTableViewSection)

public:
    // Use create(): the switch's delegate is set once the section is owned.
    MPSyncDocumentsTableViewSection();
    [[nodiscard]] static std::shared_ptr<MPSyncDocumentsTableViewSection> create();
    ~MPSyncDocumentsTableViewSection() override;

    // "MPSyncDocuments".
    [[nodiscard]] static bool syncDocumentsState();
    void update() override;
    const std::shared_ptr<MPSwitchControlCell>& syncDocumentsCell() const { return m_syncDocumentsCell; }

    void switchControlCellDidChangeState(MPSwitchControlCell& cell, bool on) override;
    bool implementsDidChangeState() const override { return true; }

private:
    std::shared_ptr<MPSwitchControlCell> m_syncDocumentsCell;
};
