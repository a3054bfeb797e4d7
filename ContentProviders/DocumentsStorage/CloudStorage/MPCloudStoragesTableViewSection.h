#pragma once
// The files screen's cloud section ("cCloudFiles"): one row per signed-in
// account that can be browsed, in the registry's order, then the
// add-account row, which opens the provider picker for browsable
// providers. An account row opens its storage's browser through the task
// controller of that storage, made on first use and kept while the section
// lives. The files screen makes the section by class name. Lives on the
// main thread.

#include <memory>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"
#include "ContentProviders/DocumentsStorage/Screens/MPDocumentDisplayController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPFilesSections.h"
#include "app/tasks/MPTaskController.h"
#include "ui/MPTableViewSection.h"

class MPCloudStorageTaskController;

class MPCloudStoragesTableViewSection : public MPTableViewSection, public MPTaskControllerDelegate, public MPDocumentDisplaySection {
    PLATFORM_CLASS(MPCloudStoragesTableViewSection, MPTableViewSection)
public:
    static constexpr const char* kCellIdentifier = "AccountCellID";

    MPCloudStoragesTableViewSection();
    ~MPCloudStoragesTableViewSection() override;

    void update() override;
    std::shared_ptr<platform::ViewController> contentViewControllerForRowAtIndex(std::size_t index) override;
    void rowWasSelectedAtIndex(std::size_t index) override;
    bool isModalViewControllerForRowAtIndex(std::size_t) override { return false; }

    [[nodiscard]] std::shared_ptr<MPCloudStorageTaskController> taskControllerForCloudStorage(const std::shared_ptr<MPCloudStorage>& storage) const;
    // Tablets only.
    void setDisplayController(std::weak_ptr<MPDocumentDisplayController> controller) override;
    // Every task controller loses its display controller and delegate; the list is dropped.
    void removeTaskControllers();

    [[nodiscard]] const std::vector<std::shared_ptr<MPAccount>>& accounts() const { return m_accounts; }
    void setAccounts(std::vector<std::shared_ptr<MPAccount>> accounts) { m_accounts = std::move(accounts); }
    [[nodiscard]] std::shared_ptr<MPDocumentDisplayController> documentDisplayController() const { return m_documentDisplayController.lock(); }
    void setDocumentDisplayController(std::weak_ptr<MPDocumentDisplayController> controller) { m_documentDisplayController = std::move(controller); }
    [[nodiscard]] const std::vector<std::shared_ptr<MPCloudStorageTaskController>>& taskControllers() const { return m_taskControllers; }
    void setTaskControllers(std::vector<std::shared_ptr<MPCloudStorageTaskController>> controllers) { m_taskControllers = std::move(controllers); }

private:
    std::vector<std::shared_ptr<MPAccount>> m_accounts;
    std::weak_ptr<MPDocumentDisplayController> m_documentDisplayController;
    std::vector<std::shared_ptr<MPCloudStorageTaskController>> m_taskControllers;
};
