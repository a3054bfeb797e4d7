/*
 * Puts the program's spinner and Cancel button on the library's waiting screen, all in one step
 * when the view loads, and takes its orientations from the function the web sign-in screen uses,
 * so the two cannot differ.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxOpenURLActivityController.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxConnectController.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/MPBarItemButton.h"
#include "ui/UIView+MPExtension.h"

PLATFORM_DEFINE_CLASS(MPDropboxOpenURLActivityController);

MPDropboxOpenURLActivityController::MPDropboxOpenURLActivityController(std::shared_ptr<platform::dropbox::DropboxSession> session)
    : platform::dropbox::DropboxOpenURLActivityController(std::move(session))
{
}

void MPDropboxOpenURLActivityController::viewDidLoad()
{
    platform::dropbox::DropboxOpenURLActivityController::viewDidLoad();
    m_activityIndicator = MPActivityIndicatorView::create(0);
    // Constraints made from the autoresizing mask would conflict with the centring and size
    // constraints added below.
    m_activityIndicator->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Added first, because centring constraints need a superview to refer to.
    view()->addSubview(m_activityIndicator);
    UIView_MPExtension::centerInSuperview(*m_activityIndicator);
    UIView_MPExtension::addSizeConstraints(*m_activityIndicator, m_activityIndicator->bounds().size);
    m_activityIndicator->startAnimating();
    // Held weakly, since this screen's own navigation item keeps the button and a strong capture
    // would close a cycle.
    std::weak_ptr<MPDropboxOpenURLActivityController> weak = std::static_pointer_cast<MPDropboxOpenURLActivityController>(shared_from_this());
    auto button = MPBarItemButton::create(1, platform::localized("cCancel"), [weak] {
        if (auto self = weak.lock())
            self->cancel();
    });
    navigationItem().setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(button));
}

unsigned MPDropboxOpenURLActivityController::supportedInterfaceOrientations() const
{
    return MPDropboxScreenOrientations();
}
