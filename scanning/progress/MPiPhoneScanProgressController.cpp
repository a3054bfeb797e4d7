/*
 * Lays out and drives the phone's scan progress sheet. buildInterface makes the views and one
 * adjustable constraint, the spinner's width; viewDidLoad then fills the holders with the spinner
 * and the device header, which is a child controller refreshed at each appearance. Showing a job
 * opens the spinner's space and starts it, while showing a message closes that space. Dismissal
 * first fades the sheet and leaves the actual removal to the base class once the animation has
 * ended. Most overrides call the base class first, because they touch views that exist only after
 * loading.
 */
#include "scanning/progress/MPiPhoneScanProgressController.h"

#include <cmath>

#include "devices/MPDevicesManager.h"
#include "devices/screens/MPBriefDeviceInfoViewController.h"
#include "scanning/progress/ScanProgressLooks.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/UIView+MPExtension.h"

PLATFORM_DEFINE_CLASS(MPiPhoneScanProgressController);

MPiPhoneScanProgressController::MPiPhoneScanProgressController()
{
    setNibName("ScanProgress");
}

MPiPhoneScanProgressController::~MPiPhoneScanProgressController()
{
    // Tests the field rather than calling deviceInfoController(), which would create a header just
    // to detach it.
    if (m_deviceInfoController)
        m_deviceInfoController->removeFromParentViewController();
}

std::shared_ptr<MPiPhoneScanProgressController> MPiPhoneScanProgressController::makeWithOwner(const std::shared_ptr<MPScanning>& owner)
{
    auto controller = std::make_shared<MPiPhoneScanProgressController>();
    controller->initWithOwner(owner);
    return controller;
}

const std::shared_ptr<MPBriefInterfaceInfoViewController>& MPiPhoneScanProgressController::deviceInfoController()
{
    if (!m_deviceInfoController)
        m_deviceInfoController = MPBriefInterfaceInfoViewController::initWithInterfaceIdentifiers({ "scan" });
    return m_deviceInfoController;
}

const std::shared_ptr<MPActivityIndicatorView>& MPiPhoneScanProgressController::activityIndicator()
{
    if (!m_activityIndicator)
        m_activityIndicator = MPActivityIndicatorView::create(MPActivityIndicatorView::Small);
    return m_activityIndicator;
}

std::string MPiPhoneScanProgressController::statusMessage() const
{
    return m_statusLabel ? m_statusLabel->text() : std::string();
}

void MPiPhoneScanProgressController::setStatusMessage(const std::string& message)
{
    // Loading the view runs the interface building that creates m_statusLabel; the text cannot be
    // set before that. statusMessage() makes the other choice and returns an empty string while
    // there is no label.
    if (!isViewLoaded())
        view();
    m_statusLabel->setText(message);
}

void MPiPhoneScanProgressController::buildInterface()
{
    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    using platform::LayoutRelation;
    auto root = view();
    root->setBackgroundColor(platform::Color::white(0.96));

    m_deviceInfoHolder = platform::makeView<platform::View>();
    m_toolbarView = platform::makeView<platform::View>();
    m_toolbarBackgroundView = platform::makeView<platform::ImageView>();
    m_toolbarBackgroundView->setImage(platform::Image::named("toolbar_bottom_white"));
    m_toolbarBackgroundView->setBackgroundColor(platform::Color::white(1));
    m_progressContainer = platform::makeView<platform::View>();
    m_activityIndicatorHolder = platform::makeView<platform::View>();
    m_statusLabel = ScanProgressLooks::makeStatusLabel();
    m_cancelButton = ScanProgressLooks::makeCancelButton();
    // The braced list needs elements of one type, so the image view, held by a different pointer
    // type, gets its own call below.
    for (const auto& view : { m_deviceInfoHolder, m_toolbarView, m_progressContainer, m_activityIndicatorHolder })
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_toolbarBackgroundView->setTranslatesAutoresizingMaskIntoConstraints(false);

    root->addSubview(m_deviceInfoHolder);
    root->addSubview(m_progressContainer);
    m_progressContainer->addSubview(m_activityIndicatorHolder);
    m_progressContainer->addSubview(m_statusLabel);
    root->addSubview(m_toolbarView);
    m_toolbarView->addSubview(m_toolbarBackgroundView);
    UIView_MPExtension::fillInSuperview(*m_toolbarBackgroundView);
    m_toolbarView->addSubview(m_cancelButton);

    // Kept in a field because it is changed later: showing a job sets it to kSpinnerWidth and
    // showing a message sets it to 0. It still has to be in the activated list below to take
    // effect.
    m_activityIndicatorWidthConstraint = LayoutConstraint::make(m_activityIndicatorHolder, LayoutAttribute::Width, LayoutRelation::Equal,
        kSpinnerWidth);
    // On a 320-point sheet the progress container runs from 20 to 300. With the spinner's width at
    // 25 the label starts at 20 + 25 + 8 = 53 and is 247 wide; with the width at 0 it starts at 28
    // and is 272 wide. The label is pinned to the container's top and bottom, so a text of several
    // lines makes the container grow beyond its minimum of 44 around the sheet's centre.
    LayoutConstraint::activate({
        LayoutConstraint::make(m_deviceInfoHolder, LayoutAttribute::Top, LayoutRelation::Equal, root, LayoutAttribute::Top, 1, 0),
        LayoutConstraint::make(m_deviceInfoHolder, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left, 1, 0),
        LayoutConstraint::make(m_deviceInfoHolder, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right, 1, 0),
        LayoutConstraint::make(m_deviceInfoHolder, LayoutAttribute::Height, LayoutRelation::Equal, 60),

        LayoutConstraint::make(m_progressContainer, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left, 1, 20),
        LayoutConstraint::make(m_progressContainer, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right, 1, -20),
        LayoutConstraint::make(m_progressContainer, LayoutAttribute::CenterY, LayoutRelation::Equal, root, LayoutAttribute::CenterY, 1, 0),
        LayoutConstraint::make(m_progressContainer, LayoutAttribute::Height, LayoutRelation::GreaterThanOrEqual, 44),
        LayoutConstraint::make(m_activityIndicatorHolder, LayoutAttribute::Left, LayoutRelation::Equal, m_progressContainer,
            LayoutAttribute::Left, 1, 0),
        LayoutConstraint::make(m_activityIndicatorHolder, LayoutAttribute::CenterY, LayoutRelation::Equal, m_progressContainer,
            LayoutAttribute::CenterY, 1, 0),
        LayoutConstraint::make(m_activityIndicatorHolder, LayoutAttribute::Height, LayoutRelation::Equal, 25),
        m_activityIndicatorWidthConstraint,
        LayoutConstraint::make(m_statusLabel, LayoutAttribute::Left, LayoutRelation::Equal, m_activityIndicatorHolder,
            LayoutAttribute::Right, 1, 8),
        LayoutConstraint::make(m_statusLabel, LayoutAttribute::Right, LayoutRelation::Equal, m_progressContainer, LayoutAttribute::Right,
            1, 0),
        LayoutConstraint::make(m_statusLabel, LayoutAttribute::Top, LayoutRelation::Equal, m_progressContainer, LayoutAttribute::Top, 1, 0),
        LayoutConstraint::make(m_statusLabel, LayoutAttribute::Bottom, LayoutRelation::Equal, m_progressContainer, LayoutAttribute::Bottom,
            1, 0),

        LayoutConstraint::make(m_toolbarView, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left, 1, 0),
        LayoutConstraint::make(m_toolbarView, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right, 1, 0),
        LayoutConstraint::make(m_toolbarView, LayoutAttribute::Bottom, LayoutRelation::Equal, root, LayoutAttribute::Bottom, 1, 0),
        LayoutConstraint::make(m_toolbarView, LayoutAttribute::Height, LayoutRelation::Equal, 56),
        LayoutConstraint::make(m_cancelButton, LayoutAttribute::CenterX, LayoutRelation::Equal, m_toolbarView, LayoutAttribute::CenterX, 1, 0),
        LayoutConstraint::make(m_cancelButton, LayoutAttribute::CenterY, LayoutRelation::Equal, m_toolbarView, LayoutAttribute::CenterY, 1, 0),
        LayoutConstraint::make(m_cancelButton, LayoutAttribute::Width, LayoutRelation::Equal, 140),
        LayoutConstraint::make(m_cancelButton, LayoutAttribute::Height, LayoutRelation::Equal, 36),
    });
}

void MPiPhoneScanProgressController::viewDidLoad()
{
    MPScanProgressController::viewDidLoad();
    view()->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    // The 1-point edges keep their size while the middle stretches, so the strip can take any
    // width. A missing picture leaves just the white background set in buildInterface.
    if (auto image = m_toolbarBackgroundView->image())
        m_toolbarBackgroundView->setImage(image->resizable(platform::EdgeInsets { 1, 1, 1, 1 }, platform::ImageResizingMode::Stretch));
    auto spinner = activityIndicator();
    spinner->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The spinner fills the holder on all sides, so the holder's width constraint also decides the
    // spinner's width.
    m_activityIndicatorHolder->addSubview(spinner);
    UIView_MPExtension::fillInSuperview(*spinner);
    auto header = deviceInfoController();
    // The header becomes a child controller before its view is put into the holder; the destructor
    // undoes this link.
    addChildViewController(header);
    header->view()->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_deviceInfoHolder->addSubview(header->view());
    UIView_MPExtension::fillInSuperview(*header->view());
}

void MPiPhoneScanProgressController::viewWillAppear(bool animated)
{
    MPScanProgressController::viewWillAppear(animated);
    // Done at each appearance rather than once at loading, so that the header shows the device
    // that is current when the sheet comes up.
    deviceInfoController()->updateWithDevice(MPDevicesManager::defaultManager()->currentDevice());
}

void MPiPhoneScanProgressController::viewDidLayoutSubviews()
{
    MPScanProgressController::viewDidLayoutSubviews();
    // A label of several lines needs its preferred width to work out its wrapped height, and that
    // width is known only after layout. It changes with the sheet's width and when the spinner's
    // space opens or closes. The half-point tolerance keeps rounding differences from causing
    // another pass.
    double width = m_statusLabel->bounds().size.width;
    // Only a changed width lays out again, so the second pass ends here.
    if (std::abs(m_statusLabel->preferredMaxLayoutWidth() - width) > 0.5) {
        m_statusLabel->setPreferredMaxLayoutWidth(width);
        view()->layoutIfNeeded();
    }
}

void MPiPhoneScanProgressController::showInView(const std::shared_ptr<platform::View>& view)
{
    auto sheet = this->view();
    // The sheet is made transparent before the base class puts it into the host, then turned
    // opaque after its frame is set, so it is not seen at a wrong size. Setting alpha back to 1
    // also matters for a sheet shown again, since dismiss leaves it at 0.
    sheet->setAlpha(0);
    MPScanProgressController::showInView(view);
    sheet->setFrame(view->bounds());
    platform::View::animate(0, [sheet] { sheet->setAlpha(1); });
}

void MPiPhoneScanProgressController::showInViewForScanJob(const std::shared_ptr<platform::View>& view, const std::shared_ptr<MPScanJob>& job)
{
    MPScanProgressController::showInViewForScanJob(view, job);
    // The constraint is made in buildInterface, so the base call that brings up the sheet has to
    // come first. The width is restored here because an earlier message may have set it to 0.
    m_activityIndicatorWidthConstraint->setConstant(kSpinnerWidth);
    activityIndicator()->startAnimating();
}

void MPiPhoneScanProgressController::showMessageInView(const std::string& message, const std::shared_ptr<platform::View>& view)
{
    MPScanProgressController::showMessageInView(message, view);
    // Collapses the spinner's holder, and the label moves left by 25 points. The 8-point gap
    // between holder and label remains.
    m_activityIndicatorWidthConstraint->setConstant(0);
}

void MPiPhoneScanProgressController::scanningDidFinish()
{
    // The base call may lead the owner to let go of this controller; the local reference keeps it
    // alive until the spinner has been stopped.
    auto keepAlive = shared_from_this();
    MPScanProgressController::scanningDidFinish();
    activityIndicator()->stopAnimating();
}

void MPiPhoneScanProgressController::dismiss()
{
    // Calling view() on a sheet that was never loaded would build it just to fade it out.
    if (!isViewLoaded())
        return;
    auto sheet = view();
    // The animation holds the sheet's view strongly but the controller weakly, so a fade under way
    // does not prolong the controller's life. If the controller is gone by the end, the completion
    // does nothing.
    std::weak_ptr<MPiPhoneScanProgressController> weak = std::static_pointer_cast<MPiPhoneScanProgressController>(shared_from_this());
    platform::View::animate(
        kFadeOutDuration, [sheet] { sheet->setAlpha(0); },
        [weak](bool) {
            if (auto self = weak.lock())
                self->MPScanProgressController::dismiss();
        });
}
