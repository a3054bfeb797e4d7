/*
 * Puts one of two child screens inside the holder once the authorization answer for the photo
 * library arrives. Loading the view sends the request; the answer picks the album list or the
 * denied screen, which is then embedded as a child controller and kept in m_presenter. The album
 * list is made up front by the factory, the denied screen on first demand. Selections and
 * deletions in the list come to the holder as its delegate and go on to the holder's own delegate.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPPhotosContentHolder.h"

#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "ContentProviders/DocumentsStorage/Screens/MPNoAccessToPhotosViewController.h"
#include "platform/foundation/Bundle.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPPhotosContentHolder);

using namespace platform;

std::shared_ptr<MPPhotosContentHolder> MPPhotosContentHolder::initWithAssetsLibrary(std::shared_ptr<MPAssetsLibrary> library,
    unsigned libraryPresentingStyle)
{
    auto holder = std::make_shared<MPPhotosContentHolder>();
    holder->m_successPresenter = MPAssetsLibraryViewController::create(std::move(library), libraryPresentingStyle);
    // This pointer shares ownership with the holder but points at its delegate base, so no second
    // control block is made for the same object.
    holder->m_successPresenter->setDelegate(
        std::shared_ptr<MPAssetsLibraryViewControllerDelegate>(holder, static_cast<MPAssetsLibraryViewControllerDelegate*>(holder.get())));
    holder->setTitle(localized("cAlbums"));
    return holder;
}

MPPhotosContentHolder::~MPPhotosContentHolder()
{
    // A holder built by the constructor alone has no album list, hence the check.
    if (m_successPresenter)
        m_successPresenter->setDelegate({});
}

std::shared_ptr<MPNoAccessToPhotosViewController> MPPhotosContentHolder::deniedPresenter()
{
    // Made once and kept, so later calls return the same screen.
    if (!m_deniedPresenter)
        m_deniedPresenter = std::make_shared<MPNoAccessToPhotosViewController>();
    return m_deniedPresenter;
}

void MPPhotosContentHolder::loadView()
{
    auto root = makeView<View>(Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(Color::whiteColor());
    setView(root);
}

void MPPhotosContentHolder::viewDidLoad()
{
    ViewController::viewDidLoad();
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    // The pending request holds the controller weakly: an answer that comes after the holder is
    // gone is dropped.
    std::weak_ptr<ViewController> weak = selfRef();
    MPAssetsLibrary::requestAuthorization([weak](MPAssetsLibraryAuthorizationStatus status) {
        if (auto self = std::static_pointer_cast<MPPhotosContentHolder>(weak.lock()))
            self->showPresenterForStatus(status);
    });
}

void MPPhotosContentHolder::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    MPDocumentsStorageAnalytics::sendScreenView("/print-share/photos");
}

void MPPhotosContentHolder::showPresenterForStatus(MPAssetsLibraryAuthorizationStatus status)
{
    // The first answer wins. A later one returns here, before it could send a second analytics
    // event or embed a second child.
    if (m_presenter)
        return;
    MPDocumentsStorageAnalytics::sendEvent("Access to photo library", std::string(status == 2 ? "Do not allow" : "Allow"));
    // Only status 2 leads to the denied screen. The other values take the album list, which exists
    // only in a holder made by initWithAssetsLibrary.
    if (status == 2)
        m_presenter = deniedPresenter();
    else
        m_presenter = m_successPresenter;
    auto content = m_presenter->view();
    // Sized to the holder as it is at the moment of the answer; the mask below makes it follow
    // later resizing.
    content->setFrame(view()->bounds());
    content->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addChildViewController(m_presenter);
    // The answer usually comes after the holder appeared: the presenter
    // hears its own appearance then.
    const bool onScreen = appearanceState() == AppearanceState::Appeared;
    // The begin and end calls must enclose addSubview and come as a pair, which is why onScreen is
    // read once and used for both.
    if (onScreen)
        m_presenter->beginAppearanceTransition(true, false);
    view()->addSubview(content);
    if (onScreen)
        m_presenter->endAppearanceTransition();
    m_presenter->didMoveToParentViewController(this);
}

void MPPhotosContentHolder::assetsLibraryViewControllerDidSelectGroup(MPAssetsLibraryViewController&, const MPAssetsGroupRef& group)
{
    // The delegate is held weakly, so a choice made after it is gone is ignored.
    if (auto d = delegate())
        d->photoContentHolderDidSelectGroup(*this, group);
}

void MPPhotosContentHolder::assetsLibraryViewControllerDidDeleteGroups(MPAssetsLibraryViewController&)
{
    if (auto d = delegate())
        d->photoContentHolderDidDeleteGroups(*this);
}
