/*
 * Presents one cloud storage as a sharing task: the storage supplies the title, and its root item
 * is where the document browser starts. When the browser fails to present an item, the task drops
 * it and returns to the screen below. Without a storage the title is empty and no browser is made.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTaskController.h"

#include <algorithm>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudDocumentsStorageController.h"
#include "platform/ui/NavigationController.h"

PLATFORM_DEFINE_CLASS(MPCloudStorageTaskController);

using namespace platform;

std::shared_ptr<MPCloudStorageTaskController> MPCloudStorageTaskController::initWithCloudStorage(std::shared_ptr<MPCloudStorage> storage)
{
    auto task = std::make_shared<MPCloudStorageTaskController>();
    task->setStorage(std::move(storage));
    return task;
}

std::string MPCloudStorageTaskController::title() const { return m_storage ? m_storage->storageName() : std::string(); }

std::vector<unsigned> MPCloudStorageTaskController::supportedTasks()
{
    auto tasks = MPSharingTaskController::supportedTasks();
    tasks.push_back(kMPSharingTaskSaveAsDocument);
    return tasks;
}

std::shared_ptr<MPDocumentStorageController> MPCloudStorageTaskController::newDocumentStorageController()
{
    return m_storage ? MPCloudDocumentsStorageController::initWithRootStorageItem(m_storage->rootItem()) : nullptr;
}

void MPCloudStorageTaskController::documentStorageControllerDidFailToPresentItem(MPDocumentStorageController&, const MPStorageItemRef&)
{
    auto browser = documentStorageController();
    auto* navigation = browser ? browser->navigationController() : nullptr;
    if (!navigation)
        return;
    const auto& stack = navigation->viewControllers();
    const auto at = std::find(stack.begin(), stack.end(), std::static_pointer_cast<ViewController>(browser));
    // A browser that is not on the stack, or is its first screen, has nothing below it to return
    // to, so it stays.
    if (at == stack.end() || at == stack.begin())
        return;
    // Found while the browser is still known and on the stack, before the task forgets it.
    const ViewController* previous = std::prev(at)->get();
    forgetDocumentStorageController();
    (void)navigation->popToViewController(previous, true);
}
