#pragma once
// The print task behind the inbox section: the one file another program
// has just handed over (in a fresh folder inside "DQ-Inbox" in the
// temporary folder), shown in a browser without delete and rename, and
// printed or shared like a stored document. Only one inbox file is kept on
// disk: taking a new one removes the previous one and its emptied folder.
// Lives on the main thread.

#include <optional>

#include "ContentProviders/DocumentsStorage/Screens/MPFilesSourceTask.h"
#include "ContentProviders/DocumentsStorage/Screens/MPStoredDocumentBrowserController.h"
#include "printui/tasks/MPSharingTaskController.h"

class MPPrintInboxFileTaskController : public MPSharingTaskController,
                                       public MPFilesSourceTask,
                                       public MPStoredDocumentBrowserControllerDelegate {
    PLATFORM_CLASS(MPPrintInboxFileTaskController, MPSharingTaskController)
public:
    MPPrintInboxFileTaskController() = default;
    ~MPPrintInboxFileTaskController() override;

    // The file's name.
    [[nodiscard]] std::string title() const override;
    [[nodiscard]] std::shared_ptr<platform::Image> icon() const override { return nullptr; }
    [[nodiscard]] std::shared_ptr<platform::Image> highlightedIcon() const override { return nullptr; }
    // A browser on the phone; none on the tablet, where activate shows it.
    [[nodiscard]] platform::ViewControllerRef contentViewController() override;
    void activate() override;
    void setDocumentDisplayController(std::weak_ptr<MPDocumentDisplayController> controller) override
    {
        setDocumentDisplayControllerRef(std::move(controller));
    }

    // A file inside the inbox folder once its path is resolved ("..",
    // links): nothing elsewhere is ever taken, nor deleted later.
    [[nodiscard]] bool canHandeURL(const platform::URL& url) const override;
    bool handleURL(const platform::URL& url) override;
    // Removes the file held before (and its folder once empty).
    void setURL(const std::optional<platform::URL>& url);
    [[nodiscard]] const std::optional<platform::URL>& URL() const { return m_URL; }
    [[nodiscard]] MPStorageItemRef storageItem();
    [[nodiscard]] const std::shared_ptr<MPStoredDocumentBrowserController>& browserController() const { return m_browserController; }
    [[nodiscard]] const std::optional<platform::URL>& documentURL() const { return m_documentURL; }

    std::vector<unsigned> supportedTasks() override;

    std::shared_ptr<platform::WebView> contentWebViewForStoredDocumentBrowserController(MPStoredDocumentBrowserController& browser) override;
    void storedDocumentBrowserControllerWantsToShareDocument(MPStoredDocumentBrowserController& browser, const MPStorageItemRef& item) override;
    void storedDocumentBrowserControllerWantsToPrintDocument(MPStoredDocumentBrowserController& browser, const MPStorageItemRef& item) override;

    void showPrintController(const std::shared_ptr<GBPrintViewController>& controller) override;
    void printControllerDidFinish(GBPrintViewController& controller) override;
    void clearResources() override;

private:
    [[nodiscard]] std::shared_ptr<MPPrintInboxFileTaskController> inboxSelf();
    void setBrowserController(std::shared_ptr<MPStoredDocumentBrowserController> browser);

    std::optional<platform::URL> m_URL;
    MPStorageItemRef m_storageItem;
    std::optional<platform::URL> m_documentURL;
    std::shared_ptr<MPStoredDocumentBrowserController> m_browserController;
};
