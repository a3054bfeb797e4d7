#pragma once
// The task behind the scan tile: owns the navigation stack rooted at the
// scan screen, collects the pages the current scanner delivers, shows them
// on the scan preview (where the user reorders, rotates, discards and adds
// pages) and saves them into the main documents storage as one PDF
// document, one JPEG image or a folder of JPEG images, under the name the
// user gives in the save-as dialog.
// Lives on the main thread; a page rotation and the PDF composition run
// on a global queue and hand their results back to the main queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/Screens/MPRenameViewController.h"
#include "platform/ui/AlertView.h"
#include "printui/tasks/MPSharingTaskController.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanPage.h"
#include "scanning/MPScanner.h"
#include "scanning/MPScanning.h"
#include "scanning/preview/MPScanPreviewController.h"
#include "scanning/screen/MPScanViewController.h"
#include "ui/MPContainers.h"
#include "ui/MPNavigationController.h"

class MPScanByScannerTaskController : public MPSharingTaskController,
                                      public MPScanViewControllerDelegate,
                                      public MPScanPreviewControllerDelegate,
                                      public MPScanPreviewDataSource,
                                      public MPRenameViewControllerDelegate {
    PLATFORM_CLASS(MPScanByScannerTaskController, MPSharingTaskController)
public:
    using PageList = std::vector<std::shared_ptr<MPScanPage>>;
    using ScanScreenFactory = std::function<std::shared_ptr<MPScanViewController>()>;
    using ScannerSource = std::function<std::shared_ptr<MPScanner>()>;

    // How the task makes its scan screen; by default (null) the phone or
    // tablet variant for the device's idiom.
    static void setScanScreenFactory(ScanScreenFactory factory);
    // Where the task finds the current scanner (for its model name); null
    // restores the scanners manager's current scanner.
    static void setScannerSource(ScannerSource source);

    MPScanByScannerTaskController() = default;
    ~MPScanByScannerTaskController() override;

    // The tile.
    [[nodiscard]] std::string title() const override;
    [[nodiscard]] std::shared_ptr<platform::Image> icon() const override;
    [[nodiscard]] std::shared_ptr<platform::Image> highlightedIcon() const override;
    [[nodiscard]] std::shared_ptr<platform::Image> footerImage() const override;
    [[nodiscard]] platform::ViewControllerRef contentViewController() override;
    [[nodiscard]] bool canHandeURL(const platform::URL& url) const override;
    // Pops the stack to the scan screen.
    bool handleURL(const platform::URL& url) override;
    void clearResources() override;

    [[nodiscard]] const std::shared_ptr<MPNavigationController>& navigationController();
    [[nodiscard]] std::shared_ptr<MPScanViewController> scanViewController();
    [[nodiscard]] const std::shared_ptr<MPScanPreviewController>& previewController() const { return m_previewController; }
    [[nodiscard]] PageList& pages() { return m_pages; }
    [[nodiscard]] const std::shared_ptr<MPScanInfo>& scanInfo() const { return m_scanInfo; }
    void setScanInfo(std::shared_ptr<MPScanInfo> info) { m_scanInfo = std::move(info); }
    [[nodiscard]] bool shouldUpdateLastPage() const { return m_shouldUpdateLastPage; }
    [[nodiscard]] bool isLastPageMoved() const { return m_lastPageMoved; }
    [[nodiscard]] const std::shared_ptr<MPRenameViewController>& saveAsViewController();
    void resetSaveAsViewController();
    [[nodiscard]] const std::optional<std::string>& scanResultFileURL() const { return m_scanResultFileURL; }
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& imageRotationErrorAlertView() const { return m_imageRotationErrorAlertView; }

    // The scan screen's.
    void scanControllerDidScanPages(MPScanViewController& controller, const PageList& pages) override;
    [[nodiscard]] bool scanViewControllerCanNavigateForward(MPScanViewController& controller) override;
    void scanViewControllerWantsNavigateForward(MPScanViewController& controller) override;
    void scanViewControllerWantDismiss(MPScanViewController& controller) override;

    // The preview's.
    [[nodiscard]] bool implementsWantToScanNextPage() const override { return true; }
    void scanPreviewControllerWantToScanNextPage(MPScanPreviewController& preview) override;
    [[nodiscard]] bool implementsWantToDiscardPage() const override { return true; }
    void scanPreviewControllerWantToDiscardPageAtIndex(MPScanPreviewController& preview, std::size_t index) override;
    [[nodiscard]] bool implementsWantToDiscardAllPages() const override { return true; }
    void scanPreviewControllerWantToDiscardAllPages(MPScanPreviewController& preview) override;
    [[nodiscard]] bool implementsWantToSaveAllPages() const override { return true; }
    void scanPreviewControllerWantToSaveAllPages(MPScanPreviewController& preview) override;
    [[nodiscard]] bool implementsWantToRotateImage() const override { return true; }
    void scanPreviewControllerWantToRotateImageAtIndex(MPScanPreviewController& preview, std::size_t index, int direction,
        const std::function<void()>& completion) override;
    [[nodiscard]] bool implementsCanRescanLastPage() const override { return true; }
    [[nodiscard]] bool scanPreviewControllerCanRescanLastPage(MPScanPreviewController& preview) override;

    // The preview's data source.
    [[nodiscard]] PageList scanPages() override { return m_pages; }
    void movePageAtIndex(std::size_t from, std::size_t to) override;
    [[nodiscard]] bool implementsScanSource() const override { return true; }
    [[nodiscard]] int scanSource() override { return 0; }

    // The save-as dialog's.
    void renameFileViewControllerWantsToRenameItemWithNewName(MPRenameViewController& controller, const std::string& name,
        std::function<void(bool)> completion) override;
    void renameFileViewControllerWantsToCancelRenaming(MPRenameViewController& controller) override;

    // The steps, reachable on their own.
    void showPreviewController();
    void prepareUniqueScanResultURLWithCompletion(std::function<void(std::optional<std::string>)> completion);
    void composePDFFromPages(PageList pages, std::shared_ptr<MPScanInfo> scanInfo,
        std::function<void(std::optional<std::string>)> completion);
    void saveLocallyAsDocument();
    void saveLocallyAsImage();
    void saveAsSingleImage();
    void saveAllImages();
    void openURL(const std::optional<std::string>& path);
    void showImageRotatingErrorAlert();

    // Whether `name` may be given to an item of `folder`: a plain file name
    // ("/" and NUL nowhere, no leading ".", at most 255 bytes), and the
    // resulting path, resolved, stays directly inside the folder.
    [[nodiscard]] static bool isAcceptableResultName(const std::string& folder, const std::string& name);

private:
    [[nodiscard]] std::shared_ptr<MPScanByScannerTaskController> taskSelf();
    [[nodiscard]] bool isDocument() const;
    [[nodiscard]] bool isLargeFormatScanner() const;
    void showPreviewProcessing();
    void hidePreviewProcessing();
    void clearScanScreen(bool resetScanArea);
    void popToScanScreen(bool animated);
    // After the saving indicator is gone: open the result and drop the pages.
    void finishSaving(const std::optional<std::string>& destination);
    void handleStorageAnswer(bool success, const std::optional<std::string>& destination);
    // A save that did not happen: the dialog says so and hears NO.
    void failSaving();
    // Whether the result is a page's own data file (a single image).
    [[nodiscard]] bool resultIsAPageFile() const;
    void sendPerformScanEvents() const;

    std::shared_ptr<MPScanPreviewController> m_previewController;
    std::shared_ptr<MPContentNavigationViewController> m_contentViewController;
    std::shared_ptr<MPNavigationController> m_navigationController;
    PageList m_pages;
    std::shared_ptr<MPScanInfo> m_scanInfo;
    bool m_shouldUpdateLastPage { false };
    bool m_lastPageMoved { false };
    std::shared_ptr<MPRenameViewController> m_saveAsViewController;
    std::optional<std::string> m_scanResultFileURL;
    // The full name the user gave the result.
    std::optional<std::string> m_resultName;
    std::function<void(bool)> m_savingCompletionBlock;
    std::shared_ptr<platform::AlertView> m_imageRotationErrorAlertView;
};
