#pragma once
// The print task behind the photo albums section: the albums list, the
// photos of one album in a grid with multiple selection, the photo print
// screen for one chosen photo and the multi-photo screen for several. It
// also carries the test print after a printer's set-up: the application's
// "testPrint" URL, after whose print the task sends the application home.
// Lives on the main thread.

#include <vector>

#include "ContentProviders/DocumentsStorage/MPAssetsLibrary.h"
#include "ContentProviders/DocumentsStorage/Screens/MPAssetsGroupViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPFilesSourceTask.h"
#include "ContentProviders/DocumentsStorage/Screens/MPPhotosContentHolder.h"
#include "printui/tasks/MPFilesSourceTaskRelay.h"
#include "printui/tasks/MPPrintingTaskController.h"

class MPPrintPhotoAlbumsTaskController : public MPPrintingTaskController,
                                         public MPFilesSourceTask,
                                         public IMPPhotosContentHolderDelegate,
                                         public MPAssetsGroupViewControllerDelegate {
    PLATFORM_CLASS(MPPrintPhotoAlbumsTaskController, MPPrintingTaskController)
public:
    MPPrintPhotoAlbumsTaskController() = default;

    [[nodiscard]] std::string title() const override;
    [[nodiscard]] std::shared_ptr<platform::Image> icon() const override;
    [[nodiscard]] std::shared_ptr<platform::Image> highlightedIcon() const override;
    // The albums holder.
    [[nodiscard]] platform::ViewControllerRef contentViewController() override;
    void setDocumentDisplayController(std::weak_ptr<MPDocumentDisplayController> controller) override
    {
        setDocumentDisplayControllerRef(std::move(controller));
    }
    void setSourceDelegate(std::weak_ptr<MPFilesSourceTaskDelegate> delegate) override
    {
        MPFilesSourceTaskRelay::attach(*this, m_sourceRelay, std::move(delegate));
    }

    [[nodiscard]] std::shared_ptr<MPAssetsLibrary> assetsLibrary();
    [[nodiscard]] std::shared_ptr<MPAssetsGroupViewController> assetsGroupViewController();
    [[nodiscard]] std::shared_ptr<MPPhotosContentHolder> photosContentHolder();
    [[nodiscard]] bool isTestPrint() const { return m_testPrint; }

    void photoContentHolderDidSelectGroup(MPPhotosContentHolder& holder, const MPAssetsGroupRef& group) override;
    void photoContentHolderDidDeleteGroups(MPPhotosContentHolder& holder) override;
    void assetsGroupViewControllerDidSelectAssets(MPAssetsGroupViewController& controller, const std::vector<MPAssetRef>& assets) override;

    // Only "wexmoor://testPrint".
    [[nodiscard]] bool canHandeURL(const platform::URL& url) const override;
    // Starts a test print; the user then chooses a photo as usual.
    bool handleURL(const platform::URL& url) override;

    void showPrintController(const std::shared_ptr<GBPrintViewController>& controller) override;
    void printControllerDidFinish(GBPrintViewController& controller) override;
    void printControllerDidFinishPrinting(GBPrintViewController& controller) override;
    void clearResources() override;

protected:
    // The multi-photo screen; tests put a stand-in here.
    [[nodiscard]] virtual std::shared_ptr<GBPrintViewController> makeMultiPhotoPrintScreen(const std::vector<MPAssetRef>& assets);

private:
    [[nodiscard]] std::shared_ptr<MPPrintPhotoAlbumsTaskController> albumsSelf();

    bool m_testPrint { false };
    std::shared_ptr<MPAssetsLibrary> m_assetsLibrary;
    std::shared_ptr<MPAssetsGroupViewController> m_assetsGroupViewController;
    std::shared_ptr<MPPhotosContentHolder> m_photosContentHolder;
    std::shared_ptr<MPFilesSourceTaskRelay> m_sourceRelay;
};
