/*
 * Carries the work shared by cloud storage services: sign-in, uploads, downloads, metadata
 * updates, search, temporary copies and alerts. Uploads, downloads and updates each have their own
 * queue and in-progress flag, and one item runs at a time in each. Whoever ends an item must pop
 * it, which clears the flag, and then ask for the next, or that queue stops. Sign-in is kept in a
 * started flag and the issuer, which is told of each stage and is asked first to show or dismiss
 * screens. Public entry points check the thread, as none of this state is locked.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"

#include <algorithm>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTempPath.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPUploadToCloudStorageViewController.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "PrintKit/PrintService/Printer/GBPrintingEnvironment.h"
#include "core/network/MPReachability.h"
#include "core/system/GBSystemVersion.h"
#include "core/system/NSBundle+GBInfoDictionaryExtension.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/View.h"
#include "ui/MPNavigationController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPCloudStorageReference);

using NSString_MPExtension::stringWithPositionalArguments;

namespace cloud_storage_detail {

// Compared with versionNumber(): below kSystem8 alerts are shown as an AlertView, and from
// kSystem9 the resign-active notification is observed too.
constexpr unsigned kSystem8 = 80000;
constexpr unsigned kSystem9 = 90000;

// The running system's version, read afresh: the alert's kind and the
// observed application events follow a version a test sets.
unsigned systemVersion() { return GBSystemVersion::versionNumber(platform::Device::currentDevice()->systemVersion()); }

void setWindowInteraction(bool enabled)
{
    // Without an application or a key window this does nothing.
    auto application = platform::Application::sharedApplication();
    if (auto window = std::dynamic_pointer_cast<platform::View>(application ? application->keyWindow() : nullptr))
        window->setUserInteractionEnabled(enabled);
}

} // namespace cloud_storage_detail

MPCloudStorage::MPCloudStorage()
{
    // The manager is given a plain pointer, so the destructor has to take it back.
    if (auto manager = MPModalActivityTaskManaging::defaultManager())
        manager->addModalActivityTask(this);
}

MPCloudStorage::~MPCloudStorage()
{
    if (auto manager = MPModalActivityTaskManaging::defaultManager())
        manager->removeModalActivityTask(this);
    // The alert may outlive this storage on screen, so it must not keep calling it.
    if (m_alertView)
        m_alertView->setDelegate({});
    if (m_hostReachability)
        m_hostReachability->stopTracking();
    stopAppStateObserving();
}

unsigned MPCloudStorage::providerType() const
{
    // The two kinds are bits: a service that supports both answers kProviderTypeUpload |
    // kProviderTypeDownload.
    return (supportsUpload() ? kProviderTypeUpload : kProviderTypeNone) | (supportsDownload() ? kProviderTypeDownload : 0);
}

// ---- Reachability

MPReachability* MPCloudStorage::hostReachability() const
{
    // Made and started on first use, then kept. If none could be made, the next call tries again,
    // and until then isReachable() answers false.
    if (!m_hostReachability) {
        m_hostReachability = MPReachability::initWithHostName(hostReachabilityName());
        if (m_hostReachability)
            (void)m_hostReachability->startTracking();
    }
    return m_hostReachability.get();
}

bool MPCloudStorage::isReachable() const
{
    auto* reachability = hostReachability();
    return reachability && reachability->isReachable();
}

// The check that speaks up: it shows an alert and sends an analytics event on failure. Uploads and
// downloads use isReachable() instead and fail along their own paths.
bool MPCloudStorage::validateHostReachability()
{
    if (isReachable())
        return true;
    setupAlertWithTitle(platform::localized("cNoInternetConnection"), platform::localized("cTryAgainAfterYouHaveAn_Message"), kNoConnectionAlertTag);
    trackFailureGANEvent();
    return false;
}

void MPCloudStorage::trackFailureGANEvent()
{
    // The documents storage's analytics path: only while "MPGANEnable" is
    // on, with the unique user identifier added by the application shell.
    MPDocumentsStorageAnalytics::sendEvent("Fail to create account", GANLabelName());
}

// ---- Sign-in

void MPCloudStorage::configureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer)
{
    m_threadAffinity.check();
    if (m_waitingForMoveToBackground) {
        // A sign-in that left for another application is abandoned.
        m_waitingForMoveToBackground = false;
        // Left set, this would make the check below treat the abandoned sign-in as still running
        // and refuse the new one.
        m_configurationStarted = false;
        m_configureIssuer.reset();
        m_loginControllerVisible = false;
    }
    // The reachability test comes last because it can show an alert, which a storage already
    // signed in or signing in must not do.
    if (isConfigured() || m_configurationStarted || !validateHostReachability())
        return;
    // Stored before the issuer is told and the service starts, since a sign-in that ends at once
    // already needs both in onConfigurationSuccess() or onConfigurationCancel().
    m_configureIssuer = issuer;
    m_configurationStarted = true;
    if (issuer)
        issuer->modalOperationWillStart();
    // Must come before the sign-in begins, so that a switch to another application is noticed.
    startAppStateObserving();
    onConfigureWithIssuer(issuer);
}

void MPCloudStorage::onConfigurationSuccess()
{
    m_configurationStarted = false;
    // The local copy keeps the issuer alive through the calls below, even if one of them changes
    // m_configureIssuer.
    auto issuer = m_configureIssuer;
    if (!issuer || issuer->modalOperationShouldDismissOnFinish())
        dismissConfigurationControllerWithCompletion({});
    if (issuer)
        issuer->modalOperationDidFinish();
    m_loginControllerVisible = false;
}

// Follows the order of a success, dismissing first and telling the issuer after, but asks the
// issuer's separate rule for cancelling whether to dismiss.
void MPCloudStorage::onConfigurationCancel()
{
    m_configurationStarted = false;
    auto issuer = m_configureIssuer;
    if (!issuer || issuer->modalOperationShouldDismissOnCancel())
        dismissConfigurationControllerWithCompletion({});
    if (issuer)
        issuer->modalOperationDidCancel();
    // Only released now: the dismissal above finds the screen through m_configureIssuer and would
    // return early without it.
    m_configureIssuer.reset();
    m_loginControllerVisible = false;
}

void MPCloudStorage::postSuccessAuthNotification()
{
    auto self = std::dynamic_pointer_cast<MPCloudStorage>(weak_from_this().lock());
    platform::Value info = platform::Value::dictionary(
        { { kMPUserInfoCloudStorageKey, platform::Value(std::shared_ptr<platform::Object>(std::make_shared<MPCloudStorageReference>(self))) } });
    // The sender is this object's address as an MPCloudStorage, so an observer that compares
    // senders must use that same base pointer. The info dictionary carries the storage itself,
    // wrapped in an MPCloudStorageReference.
    platform::NotificationCenter::defaultCenter().post(kMPCloudStorageSuccessAuthorizationNotificationName, static_cast<const void*>(this), std::move(info));
}

void MPCloudStorage::presentConfigurationController(const platform::ViewControllerRef& controller, std::function<void()> completion)
{
    auto issuer = m_configureIssuer;
    if (!issuer || !controller)
        return;
    // The issuer may show the screen its own way and answer true. The completion is passed as a
    // copy because the fallback below still needs it.
    if (issuer->presentContentViewController(controller, !m_animationDisabled, completion))
        return;
    auto navigation = std::make_shared<MPNavigationController>(controller);
    navigation->view()->setBackgroundColor(platform::Color::whiteColor());
    navigation->setModalPresentationStyle(issuer->modalPresentationStyle().value_or(platform::ModalPresentationStyle::CurrentContext));
    // With no root controller nothing is presented, and the completion does not run.
    if (auto root = issuer->rootViewControllerForModalOperationInterface())
        root->presentViewController(navigation, true, std::move(completion));
}

void MPCloudStorage::presentLoginController(const platform::ViewControllerRef& controller, std::function<void()> completion)
{
    presentConfigurationController(controller, std::move(completion));
    // Counts as modal activity in hasModalActivity() until the sign-in succeeds, is cancelled or
    // is abandoned for a new one.
    m_loginControllerVisible = true;
}

void MPCloudStorage::dismissConfigurationControllerWithCompletion(std::function<void()> completion)
{
    auto issuer = m_configureIssuer;
    if (!issuer)
        return;
    if (issuer->dismissContentViewController(!m_animationDisabled, completion))
        return;
    // The screen was presented from the root's outermost container (a
    // root inside a navigation controller does not present itself).
    auto root = issuer->rootViewControllerForModalOperationInterface();
    platform::ViewController* presenter = root.get();
    // Climbs until a controller reports a presented screen or has no parent. For a list inside a
    // navigation controller that presented the sign-in, it goes from the list, if that reports
    // none, to the navigation controller.
    while (presenter && !presenter->presentedViewController() && presenter->parentViewController())
        presenter = presenter->parentViewController();
    if (presenter && presenter->presentedViewController())
        presenter->dismissViewController(true, std::move(completion));
}

void MPCloudStorage::enableWindowUserInteraction() { cloud_storage_detail::setWindowInteraction(true); }

void MPCloudStorage::disableWindowUserInteraction() { cloud_storage_detail::setWindowInteraction(false); }

// ---- Sign-in through another application

void MPCloudStorage::startAppStateObserving()
{
    // Only a sign-in through another application depends on the application's state, so other
    // services observe nothing.
    if (!supportsLoginViaNativeApp())
        return;
    auto& center = platform::NotificationCenter::defaultCenter();
    // The flags make repeated sign-ins harmless: without them each would add another observer and
    // the handler would run several times. The handlers capture this directly, so the destructor
    // must remove them.
    if (!m_observingBackground) {
        center.addObserver(this, platform::kApplicationDidEnterBackgroundNotification, nullptr,
            [this](const platform::Notification&) { applicationDidEnterBackground(); });
        m_observingBackground = true;
    }
    if (!m_observingResignActive && cloud_storage_detail::systemVersion() >= cloud_storage_detail::kSystem9) {
        center.addObserver(this, platform::kApplicationWillResignActiveNotification, nullptr,
            [this](const platform::Notification&) { applicationWillResignActive(); });
        m_observingResignActive = true;
    }
}

void MPCloudStorage::stopAppStateObserving()
{
    if (!m_observingBackground && !m_observingResignActive)
        return;
    // Removes both observers in one call, which is why both flags are cleared together.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    m_observingBackground = false;
    m_observingResignActive = false;
}

void MPCloudStorage::applicationWillResignActive()
{
    if (!m_waitingForMoveToBackground)
        return;
    // Leaving the foreground comes before entering the background, so the window is released here
    // and blocked again in applicationDidEnterBackground().
    enableWindowUserInteraction();
    if (m_configureIssuer)
        m_configureIssuer->modalOperationDidPause();
    platform::NotificationCenter::defaultCenter().removeObserver(this, platform::kApplicationWillResignActiveNotification);
    // This handler runs once per sign-in. With the flag cleared, the next startAppStateObserving()
    // registers it again, while the background observer stays.
    m_observingResignActive = false;
}

void MPCloudStorage::applicationDidEnterBackground()
{
    // Both flags are needed: entering the background for other reasons, or with no sign-in
    // running, must not block the window.
    if (!m_configurationStarted || !m_waitingForMoveToBackground)
        return;
    disableWindowUserInteraction();
    if (m_configureIssuer)
        m_configureIssuer->modalOperationWillContinue();
}

// ---- Upload

bool MPCloudStorage::canUploadItem(const MPStorageItemRef& item) const
{
    // Only an item backed by a local document can be uploaded; a null item cannot.
    return item && std::dynamic_pointer_cast<MPLocalStorageItem>(item->document()) != nullptr;
}

bool MPCloudStorage::canUploadItems(const MPStorageItems& items) const
{
    if (!supportsUpload() || !isSupported())
        return false;
    // An empty list passes, as all_of is true for no elements.
    return std::all_of(items.begin(), items.end(), [this](const MPStorageItemRef& item) { return canUploadItem(item); });
}

MPStorageItemRef MPCloudStorage::currentlyUploadedItem() const
{
    // An index just past the end gives null, as with index 2 of a queue of two. That is how
    // uploadNextItemIfNeeded() learns that the batch is done.
    if (m_uploadIndex >= 0 && m_uploadIndex < static_cast<int>(m_uploadQueue.size()))
        return m_uploadQueue[static_cast<std::size_t>(m_uploadIndex)];
    return nullptr;
}

void MPCloudStorage::uploadDocumentItems(const MPStorageItems& items, const std::shared_ptr<MPModalOperationIssuer>& issuer)
{
    m_threadAffinity.check();
    if (!canUploadItems(items))
        return;
    // A batch that is still running is not joined by a new one; the call is dropped. The exception
    // is a batch waiting for a sign-in in another application while the storage is still not
    // configured.
    if (currentlyUploadedItem()) {
        if (!m_waitingForMoveToBackground || isConfigured())
            return;
        // The sign-in that left for another application never came back.
        cancelDocumentItemsUploading();
    }
    if (!issuer)
        return;
    m_uploadIndex = 0;
    m_uploadQueue.insert(m_uploadQueue.begin(), items.begin(), items.end());
    m_uploadIssuer = issuer;
    // Checked after the queue is filled, because the failure path clears a batch through its
    // current item and would otherwise find none.
    if (!isReachable())
        uploadFileFailedWithError(std::nullopt);
    else if (isConfigured())
        startDocumentUpload();
    else
        configureForUploadingWithIssuer(issuer);
}

void MPCloudStorage::startDocumentUpload()
{
    // A screen still showing the last batch's end closes on its own; a new
    // batch gets a screen of its own.
    if (!m_uploadScreen || m_uploadScreenClosing) {
        m_uploadScreenClosing = false;
        m_uploadScreen = MPUploadToCloudStorageViewController::create(std::dynamic_pointer_cast<MPCloudStorage>(weak_from_this().lock()));
    }
    // An upload is already running, and its end will lead to the next item.
    if (m_uploadInProgress)
        return;
    auto root = m_uploadIssuer ? m_uploadIssuer->rootViewControllerForModalOperationInterface() : nullptr;
    // The screen gets its parent and delegate before it is shown, and the first item starts last,
    // so that its status message and a cancel from the user have a screen and a storage to go to.
    m_uploadScreen->setParentController(root);
    m_uploadScreen->setDelegate(std::dynamic_pointer_cast<MPCloudStorage>(weak_from_this().lock()));
    m_uploadScreen->showInView(root ? root->view() : nullptr);
    uploadNextItemIfNeeded();
}

void MPCloudStorage::setUploadStatusMessage(std::string message)
{
    m_statusMessage = std::move(message);
    if (m_uploadScreen)
        m_uploadScreen->setStatusMessage(m_statusMessage);
}

void MPCloudStorage::uploadNextItemIfNeeded()
{
    if (m_uploadInProgress)
        return;
    auto setStatus = [this](std::string message) { setUploadStatusMessage(std::move(message)); };
    const auto item = currentlyUploadedItem();
    if (!item) {
        setStatus(stringWithPositionalArguments(platform::localized("cUploadTo%@Completed_Message"), { storageName() }));
        // The queue is emptied before the screen closes, so a new batch can be accepted while the
        // completion message is still showing.
        m_uploadIndex = 0;
        m_uploadQueue.clear();
        finishUploadDelayed();
        return;
    }
    const auto position = std::find(m_uploadQueue.begin(), m_uploadQueue.end(), item);
    // A single file gets the plain message. In a longer batch the position is counted from one:
    // the second of three items reads 2 of 3.
    if (position == m_uploadQueue.end() || m_uploadQueue.size() == 1)
        setStatus(stringWithPositionalArguments(platform::localized("cUploadingTo%@Ellipsis"), { storageName() }));
    else
        setStatus(stringWithPositionalArguments(platform::localized("cUploadingFile%1$dOf%2$dTo_Message"),
            { std::to_string(position - m_uploadQueue.begin() + 1), std::to_string(m_uploadQueue.size()), storageName() }));
    // Stays set until popCurrentlyUploadedItem() runs, so a second call meanwhile returns at the
    // top and cannot start the same item twice.
    m_uploadInProgress = true;
    auto document = item->document();
    if (document && platform::FileManager::fileExists(document->URL().path())) {
        auto root = rootItem();
        uploadFile(item, root ? std::optional<platform::URL>(root->URL()) : std::nullopt);
        return;
    }
    // A document whose file has gone is skipped without a word.
    popCurrentlyUploadedItem();
    // Each skip moves the index on by one, so the recursion ends at the latest when the batch runs
    // out, and then reports completion.
    uploadNextItemIfNeeded();
}

void MPCloudStorage::popCurrentlyUploadedItem()
{
    // Uploaded items stay in the queue and only the index moves, which keeps the total and the
    // positions in the status message right throughout the batch.
    ++m_uploadIndex;
    m_uploadInProgress = false;
}

void MPCloudStorage::finishUploadDelayed()
{
    // A screen already closing (a cancel that ends in a failure) closes once.
    if (auto screen = m_uploadScreen; screen && !screen->isClosed()) {
        std::weak_ptr<platform::Object> weak = weak_from_this();
        const auto* shown = screen.get();
        m_uploadScreenClosing = true;
        // By the time this runs the storage may be gone, so the weak pointer is tested before any
        // member is touched. A new batch may also have replaced the screen, so it is released only
        // if it is still the one that was closing.
        screen->dismissDelayed(true, [this, weak, shown] {
            if (weak.lock() && m_uploadScreen.get() == shown)
                m_uploadScreen.reset();
        });
    }
    m_uploadIssuer.reset();
}

// The counterpart of finishUploadDelayed() for a cancelled or failed batch: the screen is
// dismissed with false instead of true, and queue and index are left to the caller.
void MPCloudStorage::abortUpload()
{
    if (auto screen = m_uploadScreen; screen && !screen->isClosed()) {
        std::weak_ptr<platform::Object> weak = weak_from_this();
        const auto* shown = screen.get();
        m_uploadScreenClosing = true;
        screen->dismissDelayed(false, [this, weak, shown] {
            if (weak.lock() && m_uploadScreen.get() == shown)
                m_uploadScreen.reset();
        });
    }
    m_uploadIssuer.reset();
}

void MPCloudStorage::cancelDocumentItemsUploading()
{
    if (!currentlyUploadedItem())
        return;
    // Called for the in-progress flag, which would block the next batch if left set; the index it
    // advances is reset just below.
    popCurrentlyUploadedItem();
    m_uploadQueue.clear();
    m_uploadIndex = 0;
    abortUpload();
}

void MPCloudStorage::uploadViewControllerDidCancel(MPUploadViewController&) { cancelDocumentItemsUploading(); }

void MPCloudStorage::uploadFileFailedWithError(const std::optional<platform::Error>& error)
{
    // Comes before the alert, so the queue is already empty when the user is told. A missing error
    // leaves the alert with a title and no message.
    cancelDocumentItemsUploading();
    setupAlertWithTitle(stringWithPositionalArguments(platform::localized("cCannotUploadTo%@"), { storageName() }),
        error ? error->localizedDescription() : std::string {}, kUploadFailedAlertTag);
    // Needed when there was no current item: the cancel above then returns early and leaves the
    // screen and the issuer in place.
    abortUpload();
}

// ---- Downloads, listings and metadata

std::shared_ptr<MPCloudStorageItem> MPCloudStorage::currentlyDownloadedItem() const
{
    // New items go in at the front and are served from the back, so the oldest comes first: after
    // A and then B the queue is B, A, and A is the current one.
    return m_downloadQueue.empty() ? nullptr : m_downloadQueue.back();
}

std::shared_ptr<MPCloudStorageItem> MPCloudStorage::currentlyUpdatingItem() const
{
    return m_updateQueue.empty() ? nullptr : m_updateQueue.back();
}

void MPCloudStorage::failItem(const std::shared_ptr<MPCloudStorageItem>& item, const std::optional<platform::Error>& error)
{
    // Only tells the item. Taking it off its queue is left to the caller, since items refused
    // before queueing come through here too.
    if (item)
        item->cloudStorageDidFailLoadingOfContentsWithError(*this, error);
}

void MPCloudStorage::downloadItem(const std::shared_ptr<MPCloudStorageItem>& item)
{
    m_threadAffinity.check();
    if (!supportsDownload() || !item)
        return;
    // Refused before it is queued, so there is nothing to pop here.
    if (!isReachable()) {
        failItem(item, std::nullopt);
        return;
    }
    m_downloadQueue.insert(m_downloadQueue.begin(), item);
    downloadNextItemIfNeeded();
}

void MPCloudStorage::downloadNextItemIfNeeded()
{
    if (m_downloadInProgress || m_downloadQueue.empty())
        return;
    m_downloadInProgress = true;
    auto item = currentlyDownloadedItem();
    if (!isConfigured()) {
        // The item is told before it is popped. If it asks for another download from that call,
        // the flag is still set and the request only joins the front, so the pop still removes the
        // right item.
        failItem(item, noAccessError());
        popCurrentlyDownloadedItem();
        downloadNextItemIfNeeded();
        return;
    }
    // Folders share the queue with files, but what is fetched for them is their listing.
    if (auto folder = std::dynamic_pointer_cast<MPCloudStorageFolder>(item)) {
        downloadMetadataForItem(folder);
        return;
    }
    auto file = std::dynamic_pointer_cast<MPCloudStorageFile>(item);
    if (!file) {
        failItem(item, std::nullopt);
        popCurrentlyDownloadedItem();
        downloadNextItemIfNeeded();
        return;
    }
    const std::string path = pathForTempRepresentationOfCloudDocument(*file);
    const std::string folderPath = path.substr(0, path.rfind('/'));
    // The copy's folder must exist before the service writes to it. If it cannot be made, this
    // item fails with the reason and the queue goes on.
    if (!platform::FileManager::isDirectory(folderPath)) {
        if (auto status = platform::FileManager::createDirectory(folderPath, true); !status.ok()) {
            failItem(item, status.error());
            popCurrentlyDownloadedItem();
            downloadNextItemIfNeeded();
            return;
        }
    }
    downloadFile(file, path);
}

void MPCloudStorage::popCurrentlyDownloadedItem()
{
    // An empty queue is allowed; the flag is cleared in either case.
    if (!m_downloadQueue.empty())
        m_downloadQueue.pop_back();
    m_downloadInProgress = false;
}

void MPCloudStorage::cancelItemDownloading(const std::shared_ptr<MPCloudStorageItem>& item)
{
    // Only the item being served can be cancelled; one still waiting keeps its place.
    if (!item || item != currentlyDownloadedItem())
        return;
    item->setDownloading(false);
    popCurrentlyDownloadedItem();
    downloadNextItemIfNeeded();
}

void MPCloudStorage::updateMetadataForItem(const std::shared_ptr<MPCloudStorageItem>& item)
{
    m_threadAffinity.check();
    if (!item)
        return;
    if (!isReachable()) {
        failItem(item, std::nullopt);
        return;
    }
    // Updates have their own queue and flag, so they do not wait for a long download.
    m_updateQueue.insert(m_updateQueue.begin(), item);
    updateMetadataForNextItemIfNeeded();
}

void MPCloudStorage::updateMetadataForNextItemIfNeeded()
{
    if (m_updateInProgress || m_updateQueue.empty())
        return;
    m_updateInProgress = true;
    auto item = currentlyUpdatingItem();
    if (!isConfigured()) {
        failItem(item, noAccessError());
        popCurrentlyUpdatingItem();
        // While the storage stays signed out, this goes through the whole queue: with three items
        // waiting, each is failed in turn.
        updateMetadataForNextItemIfNeeded();
        return;
    }
    updateMetadataForFile(item);
}

void MPCloudStorage::popCurrentlyUpdatingItem()
{
    if (!m_updateQueue.empty())
        m_updateQueue.pop_back();
    m_updateInProgress = false;
}

void MPCloudStorage::downloadMetadataForItem(const std::shared_ptr<MPCloudStorageFolder>& folder)
{
    // This version has no listing to offer and fails the folder. It still pops and asks for the
    // next item, without which the queue would stay blocked behind the in-progress flag.
    failItem(folder, std::nullopt);
    popCurrentlyDownloadedItem();
    downloadNextItemIfNeeded();
}

void MPCloudStorage::downloadFile(const std::shared_ptr<MPCloudStorageFile>& file, const std::string&)
{
    // Ends like the folder version above: the file fails, and the queue moves on.
    failItem(file, std::nullopt);
    popCurrentlyDownloadedItem();
    downloadNextItemIfNeeded();
}

void MPCloudStorage::updateMetadataForFile(const std::shared_ptr<MPCloudStorageItem>& file)
{
    // With nothing to fetch, the item is reported as updated with itself as the result, so whoever
    // waits for it gets an answer.
    if (file)
        file->cloudStorageDidFinishUpdatingItem(*this, *file);
    popCurrentlyUpdatingItem();
    updateMetadataForNextItemIfNeeded();
}

// ---- Search

void MPCloudStorage::searchChildrenOfFolder(const std::shared_ptr<MPStorageItemsContainer>& folder, const std::string& text)
{
    if (!folder)
        return;
    // Searching the same folder again first cancels its earlier search, so results for the old
    // text are not taken for the new one.
    if (m_searchedContainer == folder)
        cancelSearchingOfContainer(folder);
    m_searchedContainer = folder;
    if (isReachable()) {
        onSearchChildrenOfFolder(folder, text);
        return;
    }
    // Offline, the search still ends, with no results, so the folder is not left waiting.
    folder->finishSearchItemsWithResults({});
    m_searchedContainer.reset();
}

void MPCloudStorage::onSearchChildrenOfFolder(const std::shared_ptr<MPStorageItemsContainer>& folder, const std::string&)
{
    folder->finishSearchItemsWithResults({});
    m_searchedContainer.reset();
}

// ---- Temporary copies

const std::string& MPCloudStorage::tempStorageRootPath()
{
    // An empty path means that none has been made yet. Once made it is kept, so later copies share
    // one root; if no URL is given, the next call tries again.
    if (m_tempStorageRootPath.empty()) {
        if (auto url = GBPrintingEnvironment::environment()->uniqueTemporaryURLForSuggestedFileName(std::string("TempStorage")))
            m_tempStorageRootPath = url->path();
    }
    return m_tempStorageRootPath;
}

std::string MPCloudStorage::pathForTempRepresentationOfCloudDocument(const MPCloudStorageFile& file)
{
    const std::string relative = file.URLPartRalativeToStorageRoot();
    // For a relative part of docs/a/report.pdf the folder is docs/a; a name without a slash gives
    // an empty folder.
    const std::string folder = relative.substr(0, relative.rfind('/') == std::string::npos ? 0 : relative.rfind('/'));
    const std::string lastComponent = file.URL().lastPathComponent();
    const std::size_t dot = lastComponent.rfind('.');
    // Only the last dot splits the name, so a.tar.gz gives a.tar. A dot in first place does not
    // count: .profile is kept whole, and by the same rule it has no extension below.
    const std::string stem = dot == std::string::npos || dot == 0 ? lastComponent : lastComponent.substr(0, dot);
    const std::size_t slash = relative.rfind('/');
    const std::string relativeName = slash == std::string::npos ? relative : relative.substr(slash + 1);
    const std::size_t extensionDot = relativeName.rfind('.');
    const std::string extension = extensionDot == std::string::npos || extensionDot == 0 ? std::string() : relativeName.substr(extensionDot + 1);
    // The fresh UUID gives each call its own path, so two copies of the same document do not
    // overwrite each other. Calling this twice therefore does not return the same path.
    return MPCloudStorageTempPath::copyPath(tempStorageRootPath(), folder, stem, NSString_MPExtension::generateUUID(), extension);
}

// ---- Alerts

void MPCloudStorage::setupAlertWithTitle(const std::string& title, const std::string& message, int tag)
{
    // One alert at a time: a later one is dropped, not queued, until
    // handleAlertWasDismissedWithTag() releases the first.
    if (m_alertView || m_alertController)
        return;
    if (cloud_storage_detail::systemVersion() < cloud_storage_detail::kSystem8) {
        m_alertView = std::make_shared<platform::AlertView>(title, message,
            std::dynamic_pointer_cast<platform::AlertViewDelegate>(std::dynamic_pointer_cast<MPCloudStorage>(weak_from_this().lock())),
            platform::localized("cOk"));
        m_alertView->setTag(tag);
        disableWindowUserInteraction();
        m_alertView->show();
        return;
    }
    m_alertController = platform::AlertController::make(title, message, platform::AlertControllerStyle::Alert);
    std::weak_ptr<platform::Object> weak = weak_from_this();
    // The storage holds the alert and the alert holds this action, so a strong pointer here would
    // keep both alive in a cycle.
    m_alertController->addAction(platform::AlertAction::make(platform::localized("cOk"), platform::AlertActionStyle::Cancel, [weak, tag](platform::AlertAction&) {
        if (auto self = std::dynamic_pointer_cast<MPCloudStorage>(weak.lock()))
            self->handleAlertWasDismissedWithTag(tag);
    }));
    // Blocks touches only until the alert has been presented; the completion then lets them
    // through, as the user must reach the button. It captures nothing, so it does not depend on
    // this storage still existing.
    disableWindowUserInteraction();
    if (auto main = UIViewController_UIAdditions::mainToolbarController())
        main->showModalController(m_alertController, true, [] { cloud_storage_detail::setWindowInteraction(true); });
}

void MPCloudStorage::clickedButtonAtIndex(platform::AlertView& alert, int)
{
    // Answers from any alert other than the current one are ignored.
    if (&alert == m_alertView.get())
        handleAlertWasDismissedWithTag(alert.tag());
}

void MPCloudStorage::handleAlertWasDismissedWithTag(int)
{
    // The common end for both kinds of alert, whatever the tag. Releasing both pointers is what
    // lets setupAlertWithTitle() show the next one.
    enableWindowUserInteraction();
    if (m_alertView)
        m_alertView->setDelegate({});
    m_alertView.reset();
    m_alertController.reset();
}

// ---- Modal activity

bool MPCloudStorage::hasModalActivity() const
{
    // An alert controller counts for as long as it is held, an alert view only while it is
    // visible.
    return m_alertController || (m_alertView && m_alertView->isVisible()) || m_loginControllerVisible;
}

void MPCloudStorage::interruptModalActivity()
{
    if (auto alert = m_alertView) {
        // Cleared before the dismissal, which could otherwise come back through
        // clickedButtonAtIndex() while the alert is being taken down.
        alert->setDelegate({});
        if (alert->isVisible())
            alert->dismissWithClickedButtonIndex(0, false);
        m_alertView.reset();
    }
    if (auto alert = std::move(m_alertController)) {
        m_alertController.reset();
        // Not left on screen with nobody to answer it.
        if (auto* presenter = alert->presentingViewController())
            presenter->dismissViewController(false);
    }
    // Both alerts are already released by now; this call is for the window, which the alert may
    // have left blocked.
    handleAlertWasDismissedWithTag(0);
    const bool animationWasDisabled = m_animationDisabled;
    // A dismissal made while cancelConfiguration() runs asks the issuer for no animation. The
    // earlier value is put back afterwards, in case it was already set.
    m_animationDisabled = true;
    cancelConfiguration();
    m_animationDisabled = animationWasDisabled;
}

// ---- Errors

platform::Error MPCloudStorage::noAccessError() const
{
    // Dereferencing is valid because revokedAccessErrorFromError() returns nothing only when it is
    // given nothing.
    return *revokedAccessErrorFromError(platform::Error(kMPCloudStorageErrorDomain, -1));
}

std::optional<platform::Error> MPCloudStorage::revokedAccessErrorFromError(const std::optional<platform::Error>& error) const
{
    if (!error)
        return std::nullopt;
    const std::string bundleName = NSBundle_GBInfoDictionaryExtension::gb_bundleNameString(*platform::Bundle::mainBundle()).value_or("");
    const std::string message = stringWithPositionalArguments(platform::localized("c%1$@HasNoAccessToYour%2$@_Message"), { bundleName, storageName() });
    // Other entries of the user info are kept and only the description is replaced. If the info is
    // not a dictionary, an empty one takes its place, so the message has somewhere to go.
    platform::Value info = error->userInfo().isDictionary() ? error->userInfo() : platform::Value::dictionary();
    info.set(platform::Error::kLocalizedDescriptionKey, platform::Value(message));
    // Domain and code stay those of the original error, so code that tests them still recognises
    // it.
    return platform::Error(error->domain(), error->code(), std::move(info));
}
