/*
 * Leads from the albums list to a grid of one album's photos and on to a print screen, acting as
 * delegate of both the list and the grid. The library, list and grid are created on first use and
 * kept until clearResources. One print screen is held at a time: showPrintController refuses
 * another until printControllerDidFinish releases it. A flag set by handleURL marks a test print
 * and lasts until a print completes or the print screen closes.
 */
#include "printui/tasks/MPPrintPhotoAlbumsTaskController.h"

#include "ContentProviders/DocumentsStorage/Screens/MPFilesTableViewController.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassObject.h"
#include "platform/ui/NavigationController.h"
#include "printui/screens/MPMultiPhotoPrintScreen.h"

PLATFORM_DEFINE_CLASS(MPPrintPhotoAlbumsTaskController);

std::shared_ptr<MPPrintPhotoAlbumsTaskController> MPPrintPhotoAlbumsTaskController::albumsSelf()
{
    return std::dynamic_pointer_cast<MPPrintPhotoAlbumsTaskController>(selfRef());
}

std::string MPPrintPhotoAlbumsTaskController::title() const { return platform::localized("cAlbums"); }

std::shared_ptr<platform::Image> MPPrintPhotoAlbumsTaskController::icon() const { return platform::Image::named("icon-album-normal"); }

std::shared_ptr<platform::Image> MPPrintPhotoAlbumsTaskController::highlightedIcon() const
{
    return platform::Image::named("icon-album-pressed");
}

platform::ViewControllerRef MPPrintPhotoAlbumsTaskController::contentViewController() { return photosContentHolder(); }

std::shared_ptr<MPAssetsLibrary> MPPrintPhotoAlbumsTaskController::assetsLibrary()
{
    if (!m_assetsLibrary)
        m_assetsLibrary = MPAssetsLibrary::assetsLibrary();
    return m_assetsLibrary;
}

std::shared_ptr<MPPhotosContentHolder> MPPrintPhotoAlbumsTaskController::photosContentHolder()
{
    // The delegate is set once, at creation, and the holder shares the task's assets library,
    // which is created here if nothing has asked for it yet.
    if (!m_photosContentHolder) {
        m_photosContentHolder = MPPhotosContentHolder::initWithAssetsLibrary(assetsLibrary(), 0);
        m_photosContentHolder->setDelegate(std::static_pointer_cast<IMPPhotosContentHolderDelegate>(albumsSelf()));
    }
    return m_photosContentHolder;
}

std::shared_ptr<MPAssetsGroupViewController> MPPrintPhotoAlbumsTaskController::assetsGroupViewController()
{
    // A single grid serves all albums; photoContentHolderDidSelectGroup swaps its contents. The
    // presenting style is fixed at creation from the device kind.
    if (!m_assetsGroupViewController) {
        m_assetsGroupViewController = MPAssetsGroupViewController::assetsGroupViewControllerWithPresentingStyle(isPad() ? 0 : 1);
        m_assetsGroupViewController->setMultipleSelectionEnabled(true);
        m_assetsGroupViewController->setDelegate(std::static_pointer_cast<MPAssetsGroupViewControllerDelegate>(albumsSelf()));
    }
    return m_assetsGroupViewController;
}

void MPPrintPhotoAlbumsTaskController::photoContentHolderDidSelectGroup(MPPhotosContentHolder& holder, const MPAssetsGroupRef& group)
{
    auto grid = assetsGroupViewController();
    grid->updateWithAssetsGroup(group);
    if (isPad()) {
        if (auto display = documentDisplayController())
            display->showGridController(grid);
    } else if (auto* navigation = holder.navigationController()) {
        navigation->pushViewController(grid, true);
    }
}

void MPPrintPhotoAlbumsTaskController::photoContentHolderDidDeleteGroups(MPPhotosContentHolder& holder)
{
    // Reads the field instead of the getter, so a deletion does not create a grid just to check
    // it. The loaded test precedes view(), and a grid that is not in a window needs no closing.
    auto grid = m_assetsGroupViewController;
    if (!grid || !grid->isViewLoaded() || !grid->view()->window())
        return;
    // The grid stays open when its own album survived the deletion. It is closed when the album is
    // gone or no longer valid.
    if (grid->assetsGroup() && grid->assetsGroup()->isValid())
        return;
    if (isPad()) {
        if (auto display = documentDisplayController())
            display->hideGridController(grid);
    } else if (auto* navigation = holder.navigationController()) {
        (void)navigation->popToViewController(&holder, true);
    }
}

void MPPrintPhotoAlbumsTaskController::assetsGroupViewControllerDidSelectAssets(MPAssetsGroupViewController& controller,
    const std::vector<MPAssetRef>& assets)
{
    std::shared_ptr<GBPrintViewController> screen;
    // Three photos give the multi-photo screen and one gives the image screen. An empty choice, or
    // a single photo without a full-resolution image, leaves the screen null, which
    // showPrintController ignores.
    if (assets.size() >= 2) {
        screen = makeMultiPhotoPrintScreen(assets);
        // The multi-photo screen also listens to the album it prints from;
        // printControllerDidFinish takes it off again.
        if (auto albumDelegate = std::dynamic_pointer_cast<MPAssetsGroupDelegate>(screen); albumDelegate && controller.assetsGroup())
            controller.assetsGroup()->addDelegate(albumDelegate);
    } else if (assets.size() == 1 && assets.front()) {
        if (auto image = assets.front()->fullResolutionImage())
            screen = makeImagePrintScreen(image, nullptr, { { kGBPrintViewParameterPrintSourceTypeKey, "Gallery" } });
    }
    showPrintController(screen);
}

std::shared_ptr<GBPrintViewController> MPPrintPhotoAlbumsTaskController::makeMultiPhotoPrintScreen(const std::vector<MPAssetRef>& assets)
{
    // The class is looked up by name at run time, so an unregistered class ends in null and no
    // screen is shown.
    const auto* cls = platform::ClassObject::named(MPMultiPhotoPrintScreen::kClassName);
    if (!cls)
        return nullptr;
    auto screen = std::dynamic_pointer_cast<GBPrintViewController>(cls->instantiate());
    // Both pointers share the one new object, which must be a print screen and a multi-photo
    // screen at once. If either the cast or the initialisation with the photos fails, it is
    // discarded.
    auto multi = std::dynamic_pointer_cast<MPMultiPhotoPrintScreen>(screen);
    if (!multi || !multi->initWithImages(assets, {}))
        return nullptr;
    return screen;
}

void MPPrintPhotoAlbumsTaskController::showPrintController(const std::shared_ptr<GBPrintViewController>& controller)
{
    // While a print screen is held, a further choice of photos is ignored, so a quick second tap
    // cannot stack two screens.
    if (!controller || printViewController())
        return;
    MPPrintingTaskController::showPrintController(controller);
    if (isPad()) {
        if (auto display = documentDisplayController())
            display->showPrintPreviewController(controller);
    } else if (auto* navigation = assetsGroupViewController()->navigationController()) {
        navigation->pushViewController(controller, true);
    }
}

void MPPrintPhotoAlbumsTaskController::printControllerDidFinish(GBPrintViewController& controller)
{
    if (printViewController().get() != &controller)
        return;
    // The album was given this screen as a delegate, so it is removed while the screen is still
    // held, before the reference is cleared below. The grid's field is read directly to avoid
    // creating a grid here.
    if (auto multi = dynamic_cast<MPMultiPhotoPrintScreen*>(&controller); multi && m_assetsGroupViewController) {
        if (const auto& group = m_assetsGroupViewController->assetsGroup())
            group->removeDelegate(multi);
    }
    if (isPad()) {
        if (auto display = documentDisplayController())
            display->hidzAdadePreviewController(printViewController());
    } else {
        MPPrintingTaskController::printControllerDidFinish(controller);
    }
    // Clearing the reference lets showPrintController accept the next screen. It may be the last
    // one to the controller, which is therefore not used after this line.
    setPrintViewController(nullptr);
    // Closing the screen without printing also ends the test print, so a later ordinary print does
    // not send the user home.
    m_testPrint = false;
}

bool MPPrintPhotoAlbumsTaskController::canHandeURL(const platform::URL& url) const
{
    // Both scheme and host must match exactly; the path and query are not looked at.
    return url.scheme() == kMPApplicationURLScheme && url.host() == "testPrint";
}

bool MPPrintPhotoAlbumsTaskController::handleURL(const platform::URL&)
{
    // Only the flag changes here; no screen opens. It takes effect in
    // printControllerDidFinishPrinting.
    m_testPrint = true;
    return true;
}

void MPPrintPhotoAlbumsTaskController::printControllerDidFinishPrinting(GBPrintViewController& controller)
{
    MPPrintingTaskController::printControllerDidFinishPrinting(controller);
    if (!m_testPrint)
        return;
    // Cleared before the URL is opened, so one test print sends the application home once, even if
    // opening it leads back into this task.
    m_testPrint = false;
    (void)platform::Application::sharedApplication()->openURL(std::string(kMPApplicationURLScheme) + "://home/");
}

void MPPrintPhotoAlbumsTaskController::clearResources()
{
    MPPrintingTaskController::clearResources();
    m_assetsLibrary.reset();
    m_assetsGroupViewController.reset();
    // The holder was handed out as the content screen and may outlive this reference, so its
    // delegate is cleared first. The getters build new objects when next called.
    if (m_photosContentHolder)
        m_photosContentHolder->setDelegate({});
    m_photosContentHolder.reset();
}
