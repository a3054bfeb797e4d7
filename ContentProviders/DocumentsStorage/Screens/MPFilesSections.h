#pragma once
// The sections of the sources screen, one row each: the documents kept on
// the device, the photo library, and the file another application handed
// over. Each makes its print task by class name (MPFilesSourceTask.h) and
// forwards URL questions to it. Lives on the main thread.

#include <memory>

#include "ContentProviders/DocumentsStorage/Screens/MPFilesSourceTask.h"
#include "ContentProviders/DocumentsStorage/Screens/MPURLHandler.h"
#include "ui/MPPrintShareItemTableViewCell.h"
#include "ui/MPTableViewSection.h"

// A section whose rows show their content in the tablet's display area
// (the cloud section, which lives above this library and is made by class
// name: `cloudStoragesSection`).
class MPDocumentDisplaySection {
public:
    virtual ~MPDocumentDisplaySection() = default;
    virtual void setDisplayController(std::weak_ptr<MPDocumentDisplayController> controller) = 0;
};

// The cloud storages section when its class is linked in, else none.
[[nodiscard]] std::shared_ptr<MPTableViewSection> cloudStoragesSection();

// The common part: the task, the one cell, URL forwarding.
class MPFilesSourceSection : public MPTableViewSection, public MPURLHandler {
    PLATFORM_CLASS(MPFilesSourceSection, MPTableViewSection)
public:
    [[nodiscard]] const std::shared_ptr<MPFilesSourceTask>& task() const { return m_task; }
    [[nodiscard]] const std::shared_ptr<MPPrintShareItemTableViewCell>& itemCell() const { return m_cell; }
    // Tablet only: where the task shows its content.
    void setDisplayController(std::weak_ptr<MPDocumentDisplayController> controller);
    // The screen that shows the item of a handled URL, if any.
    [[nodiscard]] virtual std::shared_ptr<platform::ViewController> handlerViewController();

    std::shared_ptr<platform::ViewController> contentViewControllerForRowAtIndex(std::size_t) override;
    bool canHandleURL(const platform::URL& url) override;
    bool handleURL(const platform::URL& url) override;
    // Takes the task's title and icons into the cell.
    void update() override;

protected:
    MPFilesSourceSection(const char* taskClassName, const char* titleKey);
    // The task's dismiss and go-home requests go on to the section's
    // delegate when it adopts MPFilesSourceTaskDelegate.
    void passTaskRequestsToDelegate();

private:
    class TaskListener;

    std::shared_ptr<MPFilesSourceTask> m_task;
    std::shared_ptr<TaskListener> m_taskListener;
    std::shared_ptr<MPPrintShareItemTableViewCell> m_cell;
    std::string m_titleKey;
};

class MPSavedFilesTableViewSection : public MPFilesSourceSection {
    PLATFORM_CLASS(MPSavedFilesTableViewSection, MPFilesSourceSection)
public:
    MPSavedFilesTableViewSection();
    ~MPSavedFilesTableViewSection() override;
};

class MPPhotoAlbumsSection : public MPFilesSourceSection {
    PLATFORM_CLASS(MPPhotoAlbumsSection, MPFilesSourceSection)
public:
    MPPhotoAlbumsSection();
    ~MPPhotoAlbumsSection() override;
    std::shared_ptr<platform::ViewController> handlerViewController() override { return nullptr; }
};

// The received file: modal on the tablet, where a tap starts the task.
class MPInboxFileTableViewSection : public MPFilesSourceSection {
    PLATFORM_CLASS(MPInboxFileTableViewSection, MPFilesSourceSection)
public:
    MPInboxFileTableViewSection();
    void setHandlerViewController(std::weak_ptr<platform::ViewController> controller) { m_handlerViewController = std::move(controller); }
    std::shared_ptr<platform::ViewController> handlerViewController() override;
    std::shared_ptr<platform::ViewController> contentViewControllerForRowAtIndex(std::size_t index) override;
    bool isModalViewControllerForRowAtIndex(std::size_t) override;
    void rowWasSelectedAtIndex(std::size_t) override;
    bool handleURL(const platform::URL& url) override;

private:
    std::weak_ptr<platform::ViewController> m_handlerViewController;
};
