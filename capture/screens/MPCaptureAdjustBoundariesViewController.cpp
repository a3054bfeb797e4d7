/*
 * Takes a photo from corner detection to a finished page image. On its first appearance the screen
 * detects on the serial queue and comes back to the main thread in doneDetectionWithResult. A
 * convex quadrilateral is animated and rectified at the same time, and completeIfReady waits for
 * both before it enables Next; otherwise the user starts from the draw view's default shape. Next
 * hands over a result that is already there, or first rectifies the shape as it stands. Touching
 * the shape drops the earlier result.
 */
#include "capture/screens/MPCaptureAdjustBoundariesViewController.h"

#include <cmath>

#include "app/analytics/MPGANEnvironment.h"
#include "capture/MPDocumentCaptureAdjustDraw.h"
#include "capture/MPDocumentCaptureImageUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPCaptureAdjustBoundariesViewController);
PLATFORM_DEFINE_CLASS(MPiPhoneCaptureAdjustBoundariesViewController);
PLATFORM_DEFINE_CLASS(MPiPadCaptureAdjustBoundariesViewController);

namespace adjust_boundaries_detail {

constexpr unsigned kNextColorType = 1;
constexpr double kAnimationDoneDelay = 0.1;

// The tablet wants landscape and the phone portrait: 40 x 30 is turned on a phone but not on a
// tablet, and 30 x 40 the other way round. A square is left as it is on both.
bool rotationRequired(const platform::ImageRef& image, bool pad)
{
    if (!image)
        return false;
    const auto size = image->size();
    return pad ? size.height > size.width : size.width > size.height;
}

} // namespace adjust_boundaries_detail

std::shared_ptr<MPCaptureAdjustBoundariesViewController>
MPCaptureAdjustBoundariesViewController::adjustBoundariesViewControllerWithImage(platform::ImageRef image)
{
    if (platform::Device::currentDevice()->userInterfaceIdiom() != platform::UserInterfaceIdiom::Phone)
        return std::make_shared<MPiPadCaptureAdjustBoundariesViewController>(std::move(image));
    return std::make_shared<MPiPhoneCaptureAdjustBoundariesViewController>(std::move(image));
}

MPCaptureAdjustBoundariesViewController::MPCaptureAdjustBoundariesViewController(platform::ImageRef image)
    : m_originalImage(std::move(image))
{
}

MPCaptureAdjustBoundariesViewController::~MPCaptureAdjustBoundariesViewController()
{
    // The kernel's shared instance is released with the screen. Queued work holds a strong
    // reference to its screen, so this does not run while the same screen's detection or
    // rectification is using the kernel.
    libQuadrixKernel::cleanupSharedInstance();
    if (m_drawView)
        m_drawView->setDelegate({});
}

bool MPiPhoneCaptureAdjustBoundariesViewController::isRotationRequiredForImage(const platform::ImageRef& image) const
{
    return adjust_boundaries_detail::rotationRequired(image, false);
}

bool MPiPadCaptureAdjustBoundariesViewController::isRotationRequiredForImage(const platform::ImageRef& image) const
{
    return adjust_boundaries_detail::rotationRequired(image, true);
}

std::shared_ptr<MPCaptureAdjustBoundariesViewController> MPCaptureAdjustBoundariesViewController::selfPtr()
{
    return std::static_pointer_cast<MPCaptureAdjustBoundariesViewController>(selfRef());
}

unsigned MPCaptureAdjustBoundariesViewController::supportedInterfaceOrientations() const
{
    if (platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad)
        return platform::OrientationMaskLandscapeLeft | platform::OrientationMaskLandscapeRight;
    return platform::OrientationMaskPortrait;
}

const std::shared_ptr<MPBarItemButton>& MPCaptureAdjustBoundariesViewController::nextButton()
{
    if (!m_nextButton) {
        // The screen owns the button, so a strong reference in the tap handler would keep both
        // alive for good.
        std::weak_ptr<MPCaptureAdjustBoundariesViewController> weak = selfPtr();
        m_nextButton = MPBarItemButton::create(adjust_boundaries_detail::kNextColorType, platform::localized("cNext"), [weak] {
            if (auto self = weak.lock())
                self->onNextTapped();
        });
    }
    return m_nextButton;
}

const std::shared_ptr<platform::DispatchQueue>& MPCaptureAdjustBoundariesViewController::backgroundQueue()
{
    // Serial, so one screen's detection and rectifications run one after another and never overlap
    // in the kernel.
    if (!m_backgroundQueue)
        m_backgroundQueue = platform::DispatchQueue::createSerial("wexmoor.capture.adjustBoundaries");
    return m_backgroundQueue;
}

void MPCaptureAdjustBoundariesViewController::viewDidLoad()
{
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    navigationItem().setRightBarButtonItem(
        std::make_shared<platform::BarButtonItem>(std::shared_ptr<platform::View>(nextButton())));
    // Next stays off until there is something to take: doneDetectionWithResult turns it on when no
    // usable shape was found, completeIfReady when the automatic result is in.
    nextButton()->setEnabled(false);
}

void MPCaptureAdjustBoundariesViewController::viewWillAppear(bool animated)
{
    // The bar carries the title and Next, so it has to show even if an earlier screen hid it.
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
    setTitle(platform::localized("cAdjustBoundaries"));
    MPGANEnvironment::environment().trackScreenView("/capture/adjust-boundaries");
}

void MPCaptureAdjustBoundariesViewController::viewDidAppear(bool)
{
    // An existing draw view marks a later appearance: coming back must not detect again or throw
    // away the corners the user has set.
    if (m_drawView)
        return;
    installProgressControllerWithMessage(platform::localized("cAutoDetectingBoundariesEllipsis"));
    // The empty draw view goes in before detection starts, so the check above already holds if the
    // screen appears again while detection is running.
    setDrawViewWithImage(nullptr, nullptr);
    startDetection();
}

void MPCaptureAdjustBoundariesViewController::installProgressControllerWithMessage(const std::string& message)
{
    m_progressController = std::make_shared<MPDecoratedProgressViewController>();
    m_progressController->setMessage(message);
    m_progressController->setAnimating(true);
    m_progressController->show();
}

void MPCaptureAdjustBoundariesViewController::dismissProgressController()
{
    if (m_progressController)
        m_progressController->dismiss();
}

platform::Rect MPCaptureAdjustBoundariesViewController::calcViewFrame(platform::Size imageSize) const
{
    const auto bounds = const_cast<MPCaptureAdjustBoundariesViewController*>(this)->view()->bounds().size;
    const double W = bounds.width, H = bounds.height;
    platform::Rect frame { 0, 0, W, H };
    // An empty image or view would lead to a division by zero below, so the whole bounds are the
    // answer.
    if (!(imageSize.width > 0 && imageSize.height > 0 && W > 0 && H > 0))
        return frame;
    // A is the image's width over its height. For a 2448 x 3264 photo in a 1024 x 704 view A is
    // 0.75, below 1024 / 704 = 1.45, so the height is filled: the width is 704 * 0.75 = 528 and x
    // is (1024 - 528) / 2 = 248.
    const double A = imageSize.width / imageSize.height;
    if (W / H < A) {
        frame.origin.y += std::round((H - W / A) * 0.5);
        frame.size.height = std::round(W / A);
    } else {
        frame.origin.x = std::round((W - H * A) * 0.5);
        frame.size.width = std::round(H * A);
    }
    return frame;
}

void MPCaptureAdjustBoundariesViewController::setDrawViewWithImage(const platform::ImageRef& image, const QXQuadrilateral* quad)
{
    // The old draw view loses its delegate first, so it can no longer report a touch or an
    // animation's end into state that now belongs to the new one.
    if (m_drawView) {
        m_drawView->setDelegate({});
        m_drawView->removeFromSuperview();
    }
    // Sized from m_originalImage even when no image is passed, so the empty view shown during
    // detection has the photo's shape. After detection it is worked out again, as the photo may
    // have been turned.
    const auto frame = calcViewFrame(m_originalImage ? m_originalImage->size() : platform::Size {});
    m_drawView = MPDocumentCaptureDrawView::make(frame, image, quad);
    // Without a quadrilateral there is no animation to wait for. With one,
    // notifyAnimationDoneDelayed sets the flag later.
    m_animationCompleted = quad == nullptr;
    std::weak_ptr<MPDocumentCaptureViewDelegate> self = selfPtr();
    m_drawView->setDelegate(self);
    // m_progressController stays set after a dismissal, so the superview decides whether the
    // dialog is in this view. If it is, the draw view goes in beneath it.
    auto dialogView = m_progressController && m_progressController->isViewLoaded() ? m_progressController->view() : nullptr;
    if (dialogView && dialogView->superview() == view().get())
        view()->insertSubviewBelow(m_drawView, dialogView.get());
    else
        view()->addSubview(m_drawView);
}

void MPCaptureAdjustBoundariesViewController::startDetection()
{
    m_busy = true;
    // The lambda is mutable so that self can really be moved out of it below. A move from a const
    // capture would copy, and the worker might then drop the last reference to the screen.
    backgroundQueue()->async([self = selfPtr(), photo = m_originalImage]() mutable {
        // The photo as detection wants it: upright, then turned a quarter
        // anticlockwise when the form asks for it.
        const MPDocumentCaptureImageUtils utils;
        auto prepared = photo;
        if (prepared && prepared->imageOrientation() != platform::ImageOrientation::Up)
            prepared = utils.imageByRotating(prepared);
        if (prepared && self->isRotationRequiredForImage(prepared))
            prepared = utils.imageByRotating90(prepared, 1);
        std::shared_ptr<QXDetection> detection;
        if (prepared)
            detection = libQuadrixKernel::sharedInstance()->detectQuadrilateralInImage(prepared, nullptr);
        // The screen is let go of on the main thread, like every controller.
        platform::DispatchQueue::main()->async(
            [self = std::move(self), prepared = std::move(prepared), detection = std::move(detection)] {
                // The prepared photo replaces the original, so the picture on screen and the
                // detected corners use the same coordinates.
                self->m_originalImage = prepared;
                self->doneDetectionWithResult(detection);
            });
    });
}

void MPCaptureAdjustBoundariesViewController::doneDetectionWithResult(const std::shared_ptr<QXDetection>& detection)
{
    m_busy = false;
    m_detectedQuad = detection ? detection->detectedQuad : QXQuadrilateral {};
    m_rgbImage = detection ? detection->rgbImage : nullptr;
    auto& analytics = MPGANEnvironment::environment();
    if (detection && analytics.isTrackingEnabled()) {
        analytics.trackEvent("Framewise boundaries detected", detection->foundQuad ? "successfully" : "unsuccessfully", std::nullopt, 0);
        analytics.framewiseResultEditedManually = false;
    }
    m_framewiseResultEditedManually = false;
    m_quadSuccessfullyDetected = detection && detection->foundQuad;
    // A quadrilateral that was found but is not convex counts as none: the user gets the default
    // shape and an enabled Next.
    if (m_quadSuccessfullyDetected && isDetectedQuadValid()) {
        dismissProgressController();
        // Nobody has asked for this result yet, so completeIfReady stops at enabling Next and
        // leaves the delegate alone.
        m_automaticProcessing = true;
        setDrawViewWithImage(m_originalImage, &m_detectedQuad);
        dispatchProcessingWithQuad(m_detectedQuad);
    } else {
        setDrawViewWithImage(m_originalImage, nullptr);
        dismissProgressController();
        nextButton()->setEnabled(true);
    }
}

bool MPCaptureAdjustBoundariesViewController::isDetectedQuadValid() const
{
    if (!m_originalImage)
        return false;
    const auto size = m_originalImage->size();
    const MPDocumentCaptureAdjustDraw model(
        m_detectedQuad, static_cast<float>(size.width), static_cast<float>(size.height), 1.0f);
    return model.isQuadConvex();
}

void MPCaptureAdjustBoundariesViewController::dispatchProcessingWithQuad(QXQuadrilateral quad)
{
    m_busy = true;
    const int orientation = m_originalImage ? static_cast<int>(m_originalImage->imageOrientation()) : 0;
    backgroundQueue()->async([self = selfPtr(), rgb = m_rgbImage, quad, orientation]() mutable {
        // The kernel works from the RGB image kept from detection, so no source image is passed.
        auto photo = libQuadrixKernel::sharedInstance()->rectifyAndEnhanceImage(nullptr, rgb, quad, orientation, nullptr);
        platform::ImageRef image = photo.image;
        // Zero leaves the kernel's image as it came; another orientation needs a new Image that
        // carries it.
        if (image && photo.orientation != 0)
            image = platform::Image::fromImage(*image, image->scale(), static_cast<platform::ImageOrientation>(photo.orientation));
        platform::DispatchQueue::main()->async([self = std::move(self), image = std::move(image)] {
            self->m_busy = false;
            self->m_processedImage = image;
            self->m_imageCroppingCompleted = true;
            self->completeIfReady();
        });
    });
    // Put up once the work has started, so that making it does not hold
    // the work back; it is drawn, and the result taken, only when the main
    // loop next turns, so it shows no later and is dismissed as before.
    installProgressControllerWithMessage(platform::localized("cProcessingEllipsis"));
}

void MPCaptureAdjustBoundariesViewController::completeIfReady()
{
    // On the automatic path this is reached twice, after the rectification and after the
    // animation, in either order, and the later call gets through. After Next the animation is
    // long over, so the rectification's call is enough and goes on to the delegate.
    if (!isProcessingCompleted())
        return;
    dismissProgressController();
    nextButton()->setEnabled(true);
    if (!m_automaticProcessing)
        notifyImageReady();
}

void MPCaptureAdjustBoundariesViewController::notifyImageReady()
{
    // A rectification that gave no image makes no page: the screen stays,
    // and Next tries again with the quadrilateral as it is.
    if (!m_processedImage)
        return;
    if (auto delegate = m_delegate.lock())
        delegate->adjustBoundariesControllerDidProcessImage(*this, m_processedImage, m_framewiseResultEditedManually);
}

void MPCaptureAdjustBoundariesViewController::notifyAnimationDone()
{
    std::weak_ptr<MPCaptureAdjustBoundariesViewController> weak = selfPtr();
    platform::Clock::performAfterDelay(adjust_boundaries_detail::kAnimationDoneDelay, this, [weak] {
        if (auto self = weak.lock())
            self->notifyAnimationDoneDelayed();
    });
}

void MPCaptureAdjustBoundariesViewController::notifyAnimationDoneDelayed()
{
    m_animationCompleted = true;
    completeIfReady();
}

void MPCaptureAdjustBoundariesViewController::imageTouched()
{
    // The result belongs to the shape before the touch; without it Next has to rectify the new
    // one.
    m_processedImage.reset();
    m_framewiseResultEditedManually = true;
    MPGANEnvironment::environment().scanInfo().set("Manual Boundary Adjustment", true);
}

void MPCaptureAdjustBoundariesViewController::onNextTapped()
{
    m_automaticProcessing = false;
    // Taken for an untouched automatic result, and again when the user comes back and taps Next
    // without a change.
    if (m_processedImage) {
        notifyImageReady();
        return;
    }
    m_adjustedQuad = m_drawView ? m_drawView->getCurQuad() : QXQuadrilateral {};
    // The default shape comes with m_bvalid false. By tapping Next the user has accepted it, so it
    // is marked valid before it goes to the kernel.
    m_adjustedQuad.m_bvalid = true;
    // Cleared so that completeIfReady counts this run and not the one before.
    m_imageCroppingCompleted = false;
    dispatchProcessingWithQuad(m_adjustedQuad);
}
