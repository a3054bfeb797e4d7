/*
 * Runs the document sync switch and, while no iCloud identity is available, an information row
 * under it. m_switchSavedState holds what the user asked for and the stored flag what is in
 * effect; checkSyncDocumentsFlag switches sync on when the first is set and the second is not.
 * Switching off may first raise one or two alerts, whose answers arrive in clickedButtonAtIndex.
 * The storage's callbacks then drive the progress dialog, tell the host and refresh the rows.
 * Sections that are to take part in this must come from create(), which does the registering.
 */
#include "app/settings/MPSyncDocumentsTableViewSection.h"

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPRootMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/MPUbiquitousAccessorsChecker.h"
#include "app/analytics/MPGANEnvironment.h"
#include "core/system/NSBundle+GBInfoDictionaryExtension.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

PLATFORM_DEFINE_CLASS(MPSyncDocumentsTableViewSection);

namespace sync_documents_section_detail {

constexpr const char* kCellIdentifier = "MPSyncDocumentsCellIdentifier";
constexpr const char* kInfoCellIdentifier = "MPSyncDocumentsInfoCellIdentifier";

// Replaces the first "%@", two characters long, and no later one: "On %@" with "iPad" gives "On
// iPad". A text without the mark comes back unchanged, so translations may leave it out.
std::string fillFormat(std::string format, const std::string& argument)
{
    if (auto at = format.find("%@"); at != std::string::npos)
        format.replace(at, 2, argument);
    return format;
}

std::string withModel(const char* key)
{
    return fillFormat(platform::localized(key), platform::Device::currentDevice()->localizedModel());
}

} // namespace sync_documents_section_detail

// Builds the row but registers nowhere, because no shared pointer to the object exists yet during
// construction. create() does that part.
MPSyncDocumentsTableViewSection::MPSyncDocumentsTableViewSection() : m_switchSavedState(syncDocumentsState())
{
    auto bundle = platform::Bundle::mainBundle();
    setFooterTitle(sync_documents_section_detail::fillFormat(platform::localized("cAutomaticallyUploadsNew_Message"),
        bundle ? NSBundle_GBInfoDictionaryExtension::gb_bundleNameString(*bundle).value_or("") : std::string()));
    m_syncDocumentsCell = platform::makeView<MPSwitchControlCell>(sync_documents_section_detail::kCellIdentifier);
    m_syncDocumentsCell->setLabelText(platform::localized("cSyncDocuments"));
    m_syncDocumentsCell->titleLabel()->setNumberOfLines(0);
    m_syncDocumentsCell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    m_syncDocumentsCell->setSwitchControlState(m_switchSavedState);
    m_syncDocumentsCell->setSwitchControlInteractionEnabled(true);
    setCells({ m_syncDocumentsCell });
}

std::shared_ptr<MPSyncDocumentsTableViewSection> MPSyncDocumentsTableViewSection::create()
{
    auto section = std::make_shared<MPSyncDocumentsTableViewSection>();
    section->m_syncDocumentsCell->setDelegate(std::static_pointer_cast<MPSwitchControlCellDelegate>(section));
    // The constructor took the saved state from the same flag, so at this point the call normally
    // just refreshes the rows. It needs the section to be owned by a shared pointer already,
    // because updateCells takes a weak one.
    section->checkSyncDocumentsFlag();
    MPDocumentsStorage::defaultMainDocumentsStorage()->addDelegate(std::static_pointer_cast<MPDocumentsStorageDelegate>(section));
    if (auto manager = MPBackgroundTaskManaging::sharedManager())
        manager->addBackgroundTask(section.get());
    if (auto manager = MPModalActivityTaskManaging::defaultManager())
        manager->addModalActivityTask(section.get());
    // A sign-in or sign-out made outside the application is seen when it
    // becomes active again.
    std::weak_ptr<MPSyncDocumentsTableViewSection> weak = section;
    // The block holds the section weakly; a strong pointer would keep it alive through the
    // notification centre, and the destructor that removes the observer would not run.
    platform::NotificationCenter::defaultCenter().addObserver(section.get(), platform::kApplicationDidBecomeActiveNotification, nullptr,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->ubiquitousTokenDidChange();
        });
    // Tells the destructor that there are registrations to undo.
    section->m_registered = true;
    return section;
}

MPSyncDocumentsTableViewSection::~MPSyncDocumentsTableViewSection()
{
    *m_alive = false;
    // The cell and the alert are shared objects that may outlive the section, so their way back to
    // it is cut here, whether or not the section was registered.
    m_syncDocumentsCell->setDelegate({});
    if (m_alertView)
        m_alertView->setDelegate({});
    // A section made without create() joined nothing. For the others, the removals below mirror
    // create(), where both task managers were given a plain pointer that must not outlive the
    // object.
    if (!m_registered)
        return;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    MPDocumentsStorage::defaultMainDocumentsStorage()->removeDelegate(this);
    if (auto manager = MPBackgroundTaskManaging::sharedManager())
        manager->removeBackgroundTask(this);
    if (auto manager = MPModalActivityTaskManaging::defaultManager())
        manager->removeModalActivityTask(this);
}

bool MPSyncDocumentsTableViewSection::syncDocumentsState()
{
    return platform::UserDefaults::standardUserDefaults()->boolForKey(kMPSyncDocumentsKey);
}

std::shared_ptr<MPAppSettingsInfoCell> MPSyncDocumentsTableViewSection::infoCell()
{
    if (!m_infoCell) {
        m_infoCell = platform::makeView<MPAppSettingsInfoCell>(platform::TableViewCellStyle::Default,
            sync_documents_section_detail::kInfoCellIdentifier);
        m_infoCell->showInfoMessage(sync_documents_section_detail::withModel("cToEnableSynchronizationSet_Message"));
    }
    return m_infoCell;
}

std::shared_ptr<MPDecoratedProgressViewController> MPSyncDocumentsTableViewSection::progressController()
{
    if (!m_progressController) {
        m_progressController = std::make_shared<MPDecoratedProgressViewController>();
        m_progressController->setMessage(platform::localized("cProcessingEllipsis"));
        m_progressController->setAnimating(true);
    }
    return m_progressController;
}

void MPSyncDocumentsTableViewSection::update() { checkSyncDocumentsFlag(); }

void MPSyncDocumentsTableViewSection::notifyWillSwitchSyncToState(bool state)
{
    if (auto host = std::dynamic_pointer_cast<MPSyncDocumentsTableViewSectionDelegate>(delegate()))
        host->syncDocumentSectionWillSwitchSyncToState(*this, state);
}

void MPSyncDocumentsTableViewSection::notifyDidSwitchSync()
{
    if (auto host = std::dynamic_pointer_cast<MPSyncDocumentsTableViewSectionDelegate>(delegate()))
        host->syncDocumentSectionDidSwitchSync(*this);
}

// Works in one direction: asked on but stored off, it tells the host and then enables sync. With
// the saved state off it leaves the storage alone, so callers that switch off must disable sync
// themselves.
void MPSyncDocumentsTableViewSection::checkSyncDocumentsFlag()
{
    if (m_switchSavedState && !syncDocumentsState()) {
        notifyWillSwitchSyncToState(true);
        MPDocumentsStorage::enableDocumentSync();
    }
    updateCells();
}

void MPSyncDocumentsTableViewSection::updateCells()
{
    std::weak_ptr<platform::Object> weak = weak_from_this();
    std::weak_ptr<bool> alive = m_alive;
    // The answer may come later and on another thread, so the rows are changed from the main
    // queue. The weak pointer and the flag are tested when the block runs there, so a section gone
    // by then is left alone.
    MPUbiquitousAccessorsChecker::checkUbiquityTokenWithCompletionHandler([weak, alive](MPUbiquityTokenState state) {
        platform::DispatchQueue::main()->async([weak, alive, state] {
            auto self = std::static_pointer_cast<MPSyncDocumentsTableViewSection>(weak.lock());
            if (self && alive.lock() && *alive.lock())
                self->updateCellsWithTokenState(state);
        });
    });
}

void MPSyncDocumentsTableViewSection::updateCellsWithTokenState(unsigned state)
{
    // The number of cells tells whether the information row is showing, so a repeated answer
    // changes nothing: unavailable with one cell adds row 1, available with two cells removes it,
    // and the other combinations fall through.
    if (state == MPUbiquityTokenStateUnavailable && cells().size() == 1) {
        // Without an identity sync can be switched off, not on.
        m_syncDocumentsCell->setSwitchControlInteractionEnabled(m_syncDocumentsCell->switchControlState());
        // The cells are replaced before the host is told, so that the row count the table asks for
        // already matches the insertion.
        setCells({ m_syncDocumentsCell, infoCell() });
        tellDidInsertRows({ 1 });
        tellDidReloadRows({ 1 });
    } else if (state != MPUbiquityTokenStateUnavailable && cells().size() == 2) {
        m_syncDocumentsCell->setSwitchControlInteractionEnabled(true);
        setCells({ m_syncDocumentsCell });
        tellDidDeleteRows({ 1 });
        tellDidReloadRows({ 0 });
    }
}

void MPSyncDocumentsTableViewSection::switchControlCellDidChangeState(MPSwitchControlCell&, bool on)
{
    // Changes made while a question is open, or while an earlier change is being handled, are
    // ignored; clickedButtonAtIndex clears the flag for the first case.
    if (m_busy)
        return;
    m_busy = true;
    (void)MPGANEnvironment::environment().trackEvent(std::string("App-settings"), std::string("Sync-documents"),
        std::string(on ? "On" : "Off"), 0);
    if (on) {
        m_switchSavedState = true;
        checkSyncDocumentsFlag();
        m_busy = false;
        return;
    }
    if (syncDocumentsState() && MPUbiquitousAccessorsChecker::savedUbiquityToken()) {
        // Stays busy until the question is answered.
        showAlert(kDisableSyncAlertTag);
        return;
    }
    if (syncDocumentsState()) {
        // No identity any more: only what the cloud has not received comes back.
        m_syncDocumentsCell->setSwitchControlInteractionEnabled(false);
        notifyWillSwitchSyncToState(false);
        MPDocumentsStorage::disableDocumentSync(false);
        notifyDidSwitchSync();
    }
    m_switchSavedState = false;
    // With the saved state now off, this cannot switch sync on again and just refreshes the rows.
    checkSyncDocumentsFlag();
    m_busy = false;
}

void MPSyncDocumentsTableViewSection::showAlert(int tag)
{
    using sync_documents_section_detail::withModel;
    // The alert gets a weak pointer, because the section owns the alert and a strong one would
    // keep both alive.
    std::weak_ptr<platform::AlertViewDelegate> self = std::static_pointer_cast<MPSyncDocumentsTableViewSection>(shared_from_this());
    // The order of the buttons matters to clickedButtonAtIndex: cancel is 0, keeping the copies 1
    // and deleting them 2.
    if (tag == kDisableSyncAlertTag)
        m_alertView = std::make_shared<platform::AlertView>(platform::localized("cSyncDocuments"), platform::localized("cWhatWouldYouLikeToDoWith_Message"),
            self, platform::localized("cDoNotDisableSync"), std::vector<std::string> { withModel("cKeepOnMy%@"), withModel("cDeleteFromMy%@") });
    else
        m_alertView = std::make_shared<platform::AlertView>(std::string(), platform::localized("cSynchronizationHasNotBeen_Message"), self,
            platform::localized("cCancel"), std::vector<std::string> { platform::localized("cOk") });
    m_alertView->setTag(tag);
    m_hasModalActivity = true;
    m_alertView->show();
}

// The host hears of the coming change here, but of its completion when the storage reports the new
// state through documentStorageDidChangeSynchronizationState.
void MPSyncDocumentsTableViewSection::disableSync(bool keepLocalCopies)
{
    notifyWillSwitchSyncToState(false);
    MPDocumentsStorage::disableDocumentSync(keepLocalCopies);
    m_switchSavedState = false;
}

void MPSyncDocumentsTableViewSection::clickedButtonAtIndex(platform::AlertView& alert, int index)
{
    // Keeps the section alive to the end of the method, even if the host drops it in answer to a
    // notice sent from here.
    auto keep = shared_from_this();
    const int tag = alert.tag();
    m_busy = false;
    m_hasModalActivity = false;
    m_alertView.reset();
    if (index == alert.cancelButtonIndex()) {
        // Neither question changes the saved state, so it is still on after a cancel, and the
        // switch the user moved goes back.
        m_syncDocumentsCell->setSwitchControlState(m_switchSavedState);
        return;
    }
    if (tag == kDisableSyncAlertTag) {
        // Remembered in a member because the second alert is answered in a separate call. Button 1
        // gives true and button 2 false; after alert 102 is confirmed, this block is skipped and
        // the remembered choice is used.
        m_shouldSaveSyncDocumentsFlag = index == 1;
        auto root = MPDocumentsStorage::defaultMainDocumentsStorage()->rootFolder();
        if (root && root->hasNotDownloadedChildren()) {
            showAlert(kNotDownloadedAlertTag);
            return;
        }
    }
    disableSync(m_shouldSaveSyncDocumentsFlag);
}

void MPSyncDocumentsTableViewSection::documentStorageWillStartMergeOfSynchronizedItems(MPDocumentsStorage&)
{
    progressController()->show();
    m_hasBackgroundActivity = true;
}

void MPSyncDocumentsTableViewSection::documentStorageDidFinishMergeOfSynchronizedItems(MPDocumentsStorage&)
{
    // Cleared before the listener is told, so that a listener that asks about background activity
    // in its callback finds none.
    m_hasBackgroundActivity = false;
    if (auto listener = backgroundTaskDelegate())
        listener->backgroundTaskDidFinish(*this);
    updateCells();
    // Tests the member directly, since going through progressController() would create a dialog
    // just to dismiss it.
    if (m_progressController)
        m_progressController->dismiss();
}

void MPSyncDocumentsTableViewSection::documentStorageDidChangeSynchronizationState(MPDocumentsStorage&, bool)
{
    // Also reached when the change was not started from this switch, so the host can bring
    // whatever depends on sync, such as the sharing lock, up to date.
    notifyDidSwitchSync();
    updateCells();
}
