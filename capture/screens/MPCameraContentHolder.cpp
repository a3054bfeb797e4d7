/*
 * Asks for camera access as the view loads and turns the answer into one embedded child
 * controller. viewDidLoad makes the request, accessAnswered picks the child, and embed puts its
 * view and controller inside this screen. The request holds the screen weakly, so an answer that
 * comes after the screen has gone is dropped.
 */
#include "capture/screens/MPCameraContentHolder.h"

#include "capture/screens/MPCameraCapturer.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPCameraContentHolder);

MPCameraContentHolder::MPCameraContentHolder() { setTitle(platform::localized("cCapture")); }

const std::shared_ptr<MPNoAccessToCameraViewController>& MPCameraContentHolder::noAccessToCameraPresenter()
{
    if (!m_noAccessToCameraPresenter)
        m_noAccessToCameraPresenter = std::make_shared<MPNoAccessToCameraViewController>();
    return m_noAccessToCameraPresenter;
}

void MPCameraContentHolder::viewDidLoad()
{
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    view()->setBackgroundColor(platform::Color::whiteColor());
    std::weak_ptr<MPCameraContentHolder> weak = std::static_pointer_cast<MPCameraContentHolder>(selfRef());
    MPCameraCapturer::requestAccessToCameraWithCompletionHandler([weak](bool granted) {
        if (auto self = weak.lock())
            self->accessAnswered(granted);
    });
}

void MPCameraContentHolder::accessAnswered(bool granted)
{
    // A granted answer also needs a live data source, since that supplies the camera screen;
    // without one the explanation is shown instead. The navigation bar is hidden just for the
    // camera.
    auto dataSource = m_dataSource.lock();
    if (granted && dataSource) {
        m_cameraPresenter = dataSource->contentControllerForCameraPresenting();
        if (auto navigation = navigationController())
            navigation->setNavigationBarHidden(true);
        embed(m_cameraPresenter);
    } else {
        embed(noAccessToCameraPresenter());
    }
}

void MPCameraContentHolder::embed(const std::shared_ptr<platform::ViewController>& controller)
{
    // The data source may hand over null; nothing is embedded then and embeddedController() stays
    // null.
    if (!controller)
        return;
    m_embedded = controller;
    auto childView = controller->view();
    childView->setFrame(view()->bounds());
    childView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    view()->addSubview(childView);
    addChildViewController(controller);
    controller->didMoveToParentViewController(this);
}
