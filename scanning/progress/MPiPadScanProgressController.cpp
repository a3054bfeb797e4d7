/*
 * Lays out the tablet's scan progress in code: a white strip holding a spinner, a status label and
 * a cancel button. makeWithOwner creates the controller and binds it to its owner, buildInterface
 * makes the views, viewDidLoad puts the spinner into the holder made there, and showInView starts
 * the spinner and stretches the panel over the host view. The label and holder do not exist before
 * the interface is built, so the status methods either load the view first or cope without it.
 * Following the job and dismissing the panel are inherited from MPScanProgressController.
 */
#include "scanning/progress/MPiPadScanProgressController.h"

#include "scanning/progress/ScanProgressLooks.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/UIView+MPExtension.h"

PLATFORM_DEFINE_CLASS(MPiPadScanProgressController);

MPiPadScanProgressController::MPiPadScanProgressController()
{
    setNibName("iPadScanProgress");
}

std::shared_ptr<MPiPadScanProgressController> MPiPadScanProgressController::makeWithOwner(const std::shared_ptr<MPScanning>& owner)
{
    auto controller = std::make_shared<MPiPadScanProgressController>();
    // A separate step after make_shared: inside the constructor no shared pointer to the
    // controller exists yet.
    controller->initWithOwner(owner);
    return controller;
}

const std::shared_ptr<MPActivityIndicatorView>& MPiPadScanProgressController::activityIndicator()
{
    if (!m_activityIndicator)
        m_activityIndicator = MPActivityIndicatorView::create(MPActivityIndicatorView::Medium);
    return m_activityIndicator;
}

std::string MPiPadScanProgressController::statusMessage() const
{
    // Reading the status does not load the view; before the label exists the answer is an empty
    // string.
    return m_statusLabel ? m_statusLabel->text() : std::string();
}

void MPiPadScanProgressController::setStatusMessage(const std::string& message)
{
    // m_statusLabel is made in buildInterface, so the view has to be loaded before the text can be
    // set. Without this a message set ahead of showing would go through a null label.
    if (!isViewLoaded())
        view();
    m_statusLabel->setText(message);
}

void MPiPadScanProgressController::buildInterface()
{
    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    using platform::LayoutRelation;
    auto root = view();
    // The panel's own strip covers the toolbar right of the device header.
    auto strip = platform::makeView<platform::View>();
    strip->setBackgroundColor(platform::Color::white(1));
    strip->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(strip);
    m_activityIndicatorHolder = platform::makeView<platform::View>();
    m_activityIndicatorHolder->setTranslatesAutoresizingMaskIntoConstraints(false);
    strip->addSubview(m_activityIndicatorHolder);
    m_statusLabel = ScanProgressLooks::makeStatusLabel();
    strip->addSubview(m_statusLabel);
    m_cancelButton = ScanProgressLooks::makeCancelButton();
    strip->addSubview(m_cancelButton);
    // On a 768-point toolbar the strip runs from 290 to 768. The spinner holder starts at 300, the
    // label at 300 + 32 + 10 = 342, and the button at 768 - 10 - 110 = 648. The label may
    // therefore reach 638 at most, and a shorter text simply ends earlier.
    LayoutConstraint::activate({
        LayoutConstraint::make(strip, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left, 1, kContentLeftInset),
        LayoutConstraint::make(strip, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right, 1, 0),
        LayoutConstraint::make(strip, LayoutAttribute::Top, LayoutRelation::Equal, root, LayoutAttribute::Top, 1, 1),
        LayoutConstraint::make(strip, LayoutAttribute::Bottom, LayoutRelation::Equal, root, LayoutAttribute::Bottom, 1, 0),
        LayoutConstraint::make(m_activityIndicatorHolder, LayoutAttribute::Left, LayoutRelation::Equal, strip, LayoutAttribute::Left, 1, 10),
        LayoutConstraint::make(m_activityIndicatorHolder, LayoutAttribute::CenterY, LayoutRelation::Equal, strip, LayoutAttribute::CenterY, 1,
            0),
        LayoutConstraint::make(m_activityIndicatorHolder, LayoutAttribute::Width, LayoutRelation::Equal, 32),
        LayoutConstraint::make(m_activityIndicatorHolder, LayoutAttribute::Height, LayoutRelation::Equal, 32),
        LayoutConstraint::make(m_statusLabel, LayoutAttribute::Left, LayoutRelation::Equal, m_activityIndicatorHolder, LayoutAttribute::Right,
            1, 10),
        LayoutConstraint::make(m_statusLabel, LayoutAttribute::CenterY, LayoutRelation::Equal, strip, LayoutAttribute::CenterY, 1, 0),
        LayoutConstraint::make(m_statusLabel, LayoutAttribute::Right, LayoutRelation::LessThanOrEqual, m_cancelButton, LayoutAttribute::Left,
            1, -10),
        LayoutConstraint::make(m_cancelButton, LayoutAttribute::Right, LayoutRelation::Equal, strip, LayoutAttribute::Right, 1, -10),
        LayoutConstraint::make(m_cancelButton, LayoutAttribute::CenterY, LayoutRelation::Equal, strip, LayoutAttribute::CenterY, 1, 0),
        LayoutConstraint::make(m_cancelButton, LayoutAttribute::Width, LayoutRelation::Equal, 110),
        LayoutConstraint::make(m_cancelButton, LayoutAttribute::Height, LayoutRelation::Equal, 36),
    });
}

void MPiPadScanProgressController::viewDidLoad()
{
    MPScanProgressController::viewDidLoad();
    auto spinner = activityIndicator();
    spinner->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_activityIndicatorHolder->addSubview(spinner);
    UIView_MPExtension::fillInSuperview(*spinner);
}

void MPiPadScanProgressController::showInView(const std::shared_ptr<platform::View>& view)
{
    MPScanProgressController::showInView(view);
    activityIndicator()->startAnimating();
    // The parameter hides the view() method, hence this->. The host's bounds, not its frame, are
    // used because the panel is placed in the host's own coordinates.
    this->view()->setFrame(view->bounds());
}
