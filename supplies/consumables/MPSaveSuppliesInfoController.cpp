/*
 * Carries a save from the name dialog to the opened document as a chain of callbacks.
 * saveSuppliesInfo shows the dialog, whose delegate call makes, writes and stores the report; the
 * storage's answer leads either to failSaving or to the timed confirmation that
 * dismissSavingController ends. Two kept blocks link these steps, one answering the dialog and one
 * opening the document, and both are moved out before they are called so that they run once. The
 * object must be owned by a shared_ptr, as the steps use shared_from_this.
 */
#include "supplies/consumables/MPSaveSuppliesInfoController.h"

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"
#include "core/files/NSFileManager+MPExtension.h"
#include "core/values/NSString+MPExtension.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/URL.h"
#include "supplies/consumables/MPHTMLSupplyInfoProvider.h"
#include "ui/MPDecoratedProgressViewController.h"
#include "ui/UIViewController+UIAdditions.h"

std::shared_ptr<MPSaveSuppliesInfoController> MPSaveSuppliesInfoController::saveSuppliesInfoControllerWithInfo(
    std::shared_ptr<MPDeviceSuppliesInfo> info)
{
    return std::make_shared<MPSaveSuppliesInfoController>(std::move(info));
}

MPSaveSuppliesInfoController::MPSaveSuppliesInfoController(std::shared_ptr<MPDeviceSuppliesInfo> info)
    : m_info(std::move(info))
{
}

MPSaveSuppliesInfoController::~MPSaveSuppliesInfoController()
{
    // The dialog may be held elsewhere too, so it is detached from this object and not just
    // released.
    resetSaveAsViewController();
    if (m_dismissTimer)
        m_dismissTimer->invalidate();
}

std::string MPSaveSuppliesInfoController::suppliesInfoFileName()
{
    std::string model;
    // Without a current printer or a model name the model stays empty, and a name is still
    // proposed.
    if (auto device = MPDevicesManager::defaultManager()->currentDevice(); device && device->modelName())
        model = platform::localized(*device->modelName());
    std::string name = NSString_MPExtension::stringWithPositionalArguments(platform::localized("cSuppliesInfo%@"), { model }) + " ";
    // The date is written with underscores and hyphens, as fileNameForEnteredName refuses a "/".
    return NSString_MPExtension::stringByAppendingDate(name, platform::Date::now(), "yyyy_MM_dd HH-mm-ss");
}

std::optional<std::string> MPSaveSuppliesInfoController::fileNameForEnteredName(const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    std::string fileName = name + ".html";
    // The size counts bytes with the suffix: 250 bytes and ".html" make 255 and pass, 251 make 256
    // and are refused. Letters outside ASCII take more than one byte in UTF-8. The suffix also
    // means that front() has a character to read.
    if (fileName.find('/') != std::string::npos || fileName.front() == '.' || fileName.size() >= 256)
        return std::nullopt;
    return fileName;
}

const std::shared_ptr<MPRenameViewController>& MPSaveSuppliesInfoController::saveAsViewController()
{
    // Made at first use and not in the constructor, where shared_from_this would not work yet.
    if (!m_saveAs) {
        m_saveAs = std::make_shared<MPRenameViewController>();
        m_saveAs->setDelegate(shared_from_this());
        m_saveAs->setTitle(platform::localized("cSaveAs"));
        m_saveAs->setActionButtonTitle(platform::localized("cSave"));
    }
    return m_saveAs;
}

void MPSaveSuppliesInfoController::resetSaveAsViewController()
{
    if (m_saveAs)
        m_saveAs->setDelegate({});
    m_saveAs.reset();
}

void MPSaveSuppliesInfoController::saveSuppliesInfo()
{
    const auto& dialog = saveAsViewController();
    // The dialog is kept between saves, so the name is set anew each time to carry the present
    // time.
    dialog->setItemName(suppliesInfoFileName());
    dialog->showAnimated(true);
}

const std::shared_ptr<MPDecoratedProgressViewController>& MPSaveSuppliesInfoController::savingController()
{
    if (!m_saving) {
        m_saving = std::make_shared<MPDecoratedProgressViewController>();
        m_saving->setMessage(platform::localized("cSavingEllipsis"));
    }
    return m_saving;
}

void MPSaveSuppliesInfoController::installSavingController()
{
    const auto& saving = savingController();
    // The text is set again because an earlier save may have left "cSaved" in this same dialog.
    saving->setMessage(platform::localized("cSavingEllipsis"));
    saving->setAnimating(true);
    saving->show();
}

void MPSaveSuppliesInfoController::uninstallSavingControllerWithCompletionBlock(std::function<void()> block)
{
    m_uninstallCompletionBlock = std::move(block);
    const auto& saving = savingController();
    saving->setAnimating(false);
    saving->setMessage(platform::localized("cSaved"));
    // A timer left from an earlier save would otherwise close the new confirmation too soon.
    if (m_dismissTimer)
        m_dismissTimer->invalidate();
    std::weak_ptr<MPSaveSuppliesInfoController> weak = shared_from_this();
    m_dismissTimer = platform::Timer::scheduled(kSavedConfirmationSeconds, false, [weak](platform::Timer&) {
        if (auto controller = weak.lock())
            controller->dismissSavingController();
    });
}

void MPSaveSuppliesInfoController::dismissSavingController()
{
    // This can also be called directly, before the time is up; stopping the timer keeps it from
    // coming here a second time.
    if (m_dismissTimer) {
        m_dismissTimer->invalidate();
        m_dismissTimer.reset();
    }
    if (m_saving)
        m_saving->dismiss();
    // The block leaves the member before it runs, so a save started from inside it can store its
    // own. The explicit null is needed because a moved-from std::function may still hold
    // something.
    auto block = std::move(m_uninstallCompletionBlock);
    m_uninstallCompletionBlock = nullptr;
    if (block)
        block();
}

void MPSaveSuppliesInfoController::renameFileViewControllerWantsToRenameItemWithNewName(MPRenameViewController& controller,
    const std::string& name, std::function<void(bool)> completion)
{
    auto fileName = fileNameForEnteredName(name);
    // The completion is not called for a refused name, and the dialog stays open for another one.
    if (!fileName) {
        controller.showAlert(platform::localized("cTheNameEnteredIsNotValidDot"));
        return;
    }
    m_savingCompletionBlock = std::move(completion);
    auto report = MPHTMLSupplyInfoProvider(m_info).generateSupplyInfoAsHTML();
    // The free path may differ from the entered name when that is taken, so the storage is given
    // the name separately.
    auto temporary = NSFileManager_MPExtension::uniquePathInFolder(platform::Container::temporaryDirectory(), *fileName, nullptr, "");
    std::weak_ptr<MPRenameViewController> dialog = std::static_pointer_cast<MPRenameViewController>(controller.shared_from_this());
    // No place to write the report to: said at once, the dialog stays.
    if (!temporary) {
        failSaving(dialog);
        return;
    }
    installSavingController();
    // An atomic write leaves no half-written report under the path if it fails.
    if (!platform::FileManager::writeAtomically(*temporary, report).ok()) {
        failSaving(dialog);
        return;
    }
    std::weak_ptr<MPSaveSuppliesInfoController> weak = shared_from_this();
    MPDocumentsStorage::defaultMainDocumentsStorage()->saveDocumentWithSourceURL(*temporary, *fileName, true,
        [weak, dialog, source = *temporary](bool success, const std::optional<std::string>& destination) {
            // If this object is gone by the time the storage answers, neither block runs.
            auto self = weak.lock();
            if (!self)
                return;
            if (!success || !destination) {
                // After a failure the storage may or may not have taken the file, so it is looked
                // for before it is removed.
                if (platform::FileManager::fileExists(source))
                    platform::FileManager::removeItem(source).ignore("a temporary file; the system clears the folder");
                self->failSaving(dialog);
                return;
            }
            std::string path = *destination;
            // The document is opened when the confirmation closes, not now. The block holds its
            // own copy of the path.
            self->uninstallSavingControllerWithCompletionBlock([path] {
                if (auto main = UIViewController_UIAdditions::mainController())
                    main->handleURL(platform::URL::fileURLWithPath(path));
            });
            // The dialog gets its answer at once, while the confirmation is still showing.
            auto done = std::move(self->m_savingCompletionBlock);
            self->m_savingCompletionBlock = nullptr;
            if (done)
                done(true);
        });
}

void MPSaveSuppliesInfoController::failSaving(const std::weak_ptr<MPRenameViewController>& dialog)
{
    // The completion is dropped without being called, not even with false, so the dialog stays for
    // another try.
    m_savingCompletionBlock = nullptr;
    m_uninstallCompletionBlock = nullptr;
    if (m_dismissTimer) {
        m_dismissTimer->invalidate();
        m_dismissTimer.reset();
    }
    // There is no progress dialog yet if the first save failed for want of a temporary path.
    if (m_saving)
        m_saving->dismiss();
    if (auto shown = dialog.lock())
        shown->showAlert(platform::localized("cOperationCannotBePerformed"));
}
