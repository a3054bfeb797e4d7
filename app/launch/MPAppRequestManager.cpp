/*
 * Decides what happens to a URL handed to the application. A request is first refused with an
 * alert if running tasks cannot give way, then may start the setup of a device, and otherwise goes
 * to the main controller, with the web page screen as fallback. Files are first brought into a
 * folder of their own in the inbox, and the last one is remembered so that its folder can be
 * removed when another file takes its place. When a device setup finishes, its delegate call sends
 * the requested URL through the same path again, this time skipping the setup.
 */
#include "app/launch/MPAppRequestManager.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "app/launch/MPIncomingFiles.h"
#include "app/launch/MPWebPageRequest.h"
#include "app/shell/MPBackgroundTaskManager.h"
#include "app/shell/MPMainViewController.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "app/tasks/MPInboxFolder.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "ui/UIViewController+UIAdditions.h"

MPAppRequestManager::MPAppRequestManager() : MPAppRequestManager(MPCurrentDeviceSetupDevices::applicationDevices()) { }

MPAppRequestManager::MPAppRequestManager(std::shared_ptr<MPCurrentDeviceSetupDevices> devices) : m_devices(std::move(devices))
{
    // Files left in the inbox by an earlier run are dropped here, before any request is taken.
    renewInboxFolder();
    // The block captures a plain this, which is why the destructor must remove the observer.
    m_backgroundObserver = platform::NotificationCenter::defaultCenter().addObserver(this,
        platform::kApplicationDidEnterBackgroundNotification, nullptr, [this](const platform::Notification&) { applicationDidEnterBackground(); });
}

MPAppRequestManager::~MPAppRequestManager()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    setHandledURL(std::nullopt);
    if (m_currentDeviceSetupController)
        m_currentDeviceSetupController->setDelegate(nullptr);
}

std::shared_ptr<MPCurrentDeviceSetupController> MPAppRequestManager::currentDeviceSetupController()
{
    // The controller is made on first use and not in the constructor, because shared_from_this
    // works only once a shared_ptr owns this object.
    if (!m_currentDeviceSetupController) {
        m_currentDeviceSetupController = std::make_shared<MPCurrentDeviceSetupController>(m_devices);
        m_currentDeviceSetupController->setDelegate(shared_from_this());
    }
    return m_currentDeviceSetupController;
}

bool MPAppRequestManager::shouldSetupCurrentDeviceForURL(const platform::URL& url) const
{
    return MPCurrentDeviceSetupController::isValidDeviceSetupURL(url);
}

bool MPAppRequestManager::isCloudStorageURL(const platform::URL& url) { return MPMainViewController::isCloudCallbackURL(url); }

// More than a query: it ends tasks to make room. Background tasks that may be interrupted by this
// URL are finished first, and the call fails if any are still active. Those tasks stay finished
// even when the modal check below then refuses.
bool MPAppRequestManager::isHandlingAvailableWithURL(const platform::URL& url)
{
    if (auto background = MPBackgroundTaskManager::sharedManager()) {
        if (background->activeTasksCanBeInterruptedByOpeningURL(url))
            background->finishActiveTasks();
        if (background->numberOfActiveTasks() != 0)
            return false;
    }
    // A cloud callback is let through before the modal check, so modal tasks are neither asked nor
    // interrupted for it.
    if (isCloudStorageURL(url))
        return true;
    auto modal = MPModalActivityTaskManager::defaultManager();
    if (!modal->activeTasksCanBeInterrupted())
        return false;
    modal->interruptActiveTasks();
    return true;
}

void MPAppRequestManager::showBusyAlert()
{
    // Repeated refusals do not stack alerts: a visible one is left alone, and a hidden one is
    // shown again.
    if (m_alert && m_alert->isVisible())
        return;
    if (!m_alert) {
        m_alert = std::make_shared<platform::AlertView>();
        m_alert->setTitle(platform::localized("cApplicationIsBusy"));
        m_alert->setMessage(platform::localized("cWaitForTheTaskToFinishAndTryAgainDot"));
        m_alert->setCancelButtonIndex(m_alert->addButtonWithTitle(platform::localized("cOk")));
    }
    m_alert->show();
}

bool MPAppRequestManager::doHandleURL(const platform::URL& url, bool currentDeviceIsSetUp)
{
    if (!isHandlingAvailableWithURL(url)) {
        showBusyAlert();
        return false;
    }
    // The flag is tested first, so the call made after a finished setup cannot start the same
    // setup again. True here means that the setup has started; the URL itself is handled when the
    // delegate call arrives.
    if (!currentDeviceIsSetUp && currentDeviceSetupController()->startSetupOfCurrentDeviceWithURL(url)) {
        platform::NotificationCenter::defaultCenter().post(kMPStartedCurrentDeviceSetupNotification, this);
        return true;
    }
    auto handled = makeHandledURLWithURL(url);
    if (!handled)
        return false;
    auto root = UIViewController_UIAdditions::mainController();
    // Without a main controller the result is false, and a web page URL can still open below.
    bool result = root && root->handleURL(*handled);
    // A web page that no screen takes opens in the web page screen.
    if (!result && MPIsWebPageURL(*handled))
        result = MPOpenWebPageURL(*handled);
    // This runs even when no screen took the file, since its copy is in the inbox and must be
    // tracked to be removed later. Coming after the handling, it leaves the previous file in place
    // until the new one has been offered.
    if (handled->isFileURL())
        setHandledURL(handled);
    return result;
}

platform::URL MPAppRequestManager::inboxURL() const { return platform::URL::fileURLWithPath(MPInboxFolderPath(), true); }

void MPAppRequestManager::renewInboxFolder()
{
    const auto inbox = MPInboxFolderPath();
    if (platform::FileManager::fileExists(inbox))
        (void)platform::FileManager::removeItem(inbox);
    // Checked again because the removal may have failed; a folder that is still there is used as
    // it is.
    if (!platform::FileManager::fileExists(inbox))
        (void)platform::FileManager::createDirectory(inbox, true);
}

std::optional<platform::URL> MPAppRequestManager::makeUniqInboxSubfolder()
{
    // A fresh folder for each file lets two files of the same name coexist with their names
    // unchanged, and lets one be removed without touching the other.
    const auto folder = platform::FileManager::appendingPathComponent(MPInboxFolderPath(), NSString_MPExtension::generateUUID());
    if (!platform::FileManager::createDirectory(folder, true).ok())
        return std::nullopt;
    return platform::URL::fileURLWithPath(folder, true);
}

std::optional<platform::URL> MPAppRequestManager::makeHandledURLWithURL(const platform::URL& url)
{
    if (!url.isFileURL())
        return url;
    const auto source = url.path();
    // The name becomes the last part of the destination, where ".", ".." or nothing would mean the
    // folder itself or its parent.
    const auto name = platform::FileManager::lastPathComponent(source);
    // Only readable regular files are taken: a folder, or a file the tasks
    // could not read, stays where it is.
    if (name.empty() || name == "." || name == ".." || !platform::FileManager::fileExists(source)
        || platform::FileManager::isDirectory(source) || ::access(source.c_str(), R_OK) != 0)
        return std::nullopt;
    // Only what the platform put into its inbox for this application moves;
    // any other file is the user's own and is copied (its content, also
    // when it is reached through a link).
    std::error_code error;
    const bool handedOver = MPIsInPlatformInbox(source);
    // For a copied file the links are resolved but the name is still taken from the given path: a
    // link a.pdf to b.pdf arrives as <inbox>/<UUID>/a.pdf with the content of b.pdf. For a moved
    // file canonical is not called and error stays clear.
    const auto original = handedOver ? std::filesystem::path(source) : std::filesystem::canonical(source, error);
    if (error)
        return std::nullopt;
    auto folder = makeUniqInboxSubfolder();
    if (!folder)
        return std::nullopt;
    const auto destination = platform::FileManager::appendingPathComponent(folder->path(), name);
    const auto taken = handedOver ? platform::FileManager::moveItem(source, destination)
                                  : platform::FileManager::copyItem(original.string(), destination);
    // After a failed move or copy the new subfolder is removed, so no empty folder is left behind.
    if (!taken.ok()) {
        (void)platform::FileManager::removeItem(folder->path());
        return std::nullopt;
    }
    return platform::URL::fileURLWithPath(destination);
}

void MPAppRequestManager::setHandledURL(const std::optional<platform::URL>& url)
{
    // Setting the same URL again must stop here, or the folder of the file still in use would be
    // removed.
    if (url == m_handledURL)
        return;
    std::optional<platform::URL> previousFolder;
    if (m_handledURL)
        previousFolder = m_handledURL->deletingLastPathComponent();
    m_handledURL = url;
    // The former folder goes only when another file URL replaces it; passing nullopt just forgets
    // the URL.
    if (previousFolder && previousFolder->isFileURL() && platform::FileManager::fileExists(previousFolder->path()) && url
        && url->isFileURL()) {
        // Only folders of the inbox are ever removed.
        if (MPIsInboxFileURL(*previousFolder))
            (void)platform::FileManager::removeItem(previousFolder->path());
    }
}

void MPAppRequestManager::applicationDidEnterBackground()
{
    if (!m_alert)
        return;
    if (m_alert->isVisible())
        m_alert->dismissWithClickedButtonIndex(m_alert->cancelButtonIndex(), false);
    // Dropping the alert makes the next refusal build a new one.
    m_alert.reset();
}

void MPAppRequestManager::currentDeviceSetupControllerDidFinishSetupDevice(MPCurrentDeviceSetupController& controller,
    const std::shared_ptr<MPDevice>& device)
{
    if (device) {
        // With true as the second argument the URL goes on to the screens.
        if (controller.requestedURL())
            (void)doHandleURL(*controller.requestedURL(), true);
        return;
    }
    // Setup ended without a device: if none is current, the last one in the list becomes current,
    // and an existing choice is kept.
    if (!m_devices->currentDevice()) {
        auto devices = m_devices->devices();
        if (!devices.empty())
            m_devices->setCurrentDevice(devices.back());
    }
}
