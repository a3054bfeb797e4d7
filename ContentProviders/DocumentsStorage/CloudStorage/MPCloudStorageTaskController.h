#pragma once
// The task behind one cloud account's row: the saved-documents task on the
// account's storage. Its browser (made on first use) lists the storage's
// top folder; a document opens in the stored-document browser with the
// sharing tasks and saving it locally. After a failed listing of the top
// folder has been acknowledged, the browser leaves the stack and is made
// anew at the next use. Lives on the main thread.

#include <memory>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"
#include "printui/tasks/MPPrintSavedFilesTaskController.h"

class MPCloudStorageTaskController : public MPPrintSavedFilesTaskController {
    PLATFORM_CLASS(MPCloudStorageTaskController, MPPrintSavedFilesTaskController)
public:
    MPCloudStorageTaskController() = default;
    [[nodiscard]] static std::shared_ptr<MPCloudStorageTaskController> initWithCloudStorage(std::shared_ptr<MPCloudStorage> storage);

    [[nodiscard]] const std::shared_ptr<MPCloudStorage>& storage() const { return m_storage; }
    void setStorage(std::shared_ptr<MPCloudStorage> storage) { m_storage = std::move(storage); }

    [[nodiscard]] std::string title() const override;
    std::vector<unsigned> supportedTasks() override;
    void documentStorageControllerDidFailToPresentItem(MPDocumentStorageController& controller, const MPStorageItemRef& item) override;

protected:
    std::shared_ptr<MPDocumentStorageController> newDocumentStorageController() override;

private:
    std::shared_ptr<MPCloudStorage> m_storage;
};
