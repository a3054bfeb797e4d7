/*
 * Runs a camera screen around a capturer that is handed in: builds the view tree in code, lays it
 * out for phone or tablet, and passes the results of button presses to a weakly held delegate.
 * viewDidLoad sets up the session and creates the queue, so it has to come before the appearance
 * callbacks that post to that queue. A press of the shutter sets m_capturing and locks the
 * window's touches; whichever capturer callback follows undoes both before it tells the delegate.
 * The orientation noted on appearing and on rotation goes along with the capture request.
 */
#include "capture/screens/MPCaptureViewController.h"

#include <future>

#include "app/analytics/MPGANEnvironment.h"
#include "app/home/coachmarks/MPCoachmarkManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/shell/MPMainController.h"

PLATFORM_DEFINE_CLASS(MPCaptureViewController);

namespace capture_screen_detail {

// The bar's width on a tablet, where it stands at the right edge, and its height on a phone, where
// it lies at the bottom.
constexpr double kBarThickness = 96;
constexpr double kShutterSize = 66;
constexpr double kButtonSize = 44;
constexpr double kMargin = 12;
constexpr int kCaptureDimension = 6;

bool isPad() { return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad; }

std::shared_ptr<platform::Button> imageButton(const char* imageName)
{
    auto button = platform::Button::withType(platform::ButtonType::Custom);
    button->setImage(platform::Image::named(imageName), platform::ControlStateNormal);
    return button;
}

} // namespace capture_screen_detail

std::shared_ptr<MPCaptureViewController> MPCaptureViewController::captureViewControllerWithCameraCapturer(
    std::shared_ptr<MPCameraCapturer> capturer)
{
    // The capturer is set after make_shared, not in the constructor, because setCameraCapturer
    // needs a shared reference to the screen itself.
    auto screen = std::make_shared<MPCaptureViewController>();
    screen->setCameraCapturer(std::move(capturer));
    return screen;
}

MPCaptureViewController::MPCaptureViewController() { setTitle(platform::localized("cCapture")); }

MPCaptureViewController::~MPCaptureViewController()
{
    // The preview lets go of the session before it is stopped. This stop runs directly, not
    // through the queue, whose blocks hold the session themselves and may outlast the screen.
    if (videoPreviewView)
        videoPreviewView->setSession(nullptr);
    if (m_cameraCapturer) {
        if (auto session = m_cameraCapturer->session())
            session->stopRunning();
        m_cameraCapturer->setDelegate({});
    }
}

void MPCaptureViewController::setCameraCapturer(std::shared_ptr<MPCameraCapturer> capturer)
{
    // The old capturer may live on elsewhere, so it must not go on reporting to this screen.
    // Passing null just detaches the old one.
    if (m_cameraCapturer)
        m_cameraCapturer->setDelegate({});
    m_cameraCapturer = std::move(capturer);
    if (m_cameraCapturer)
        m_cameraCapturer->setDelegate(std::static_pointer_cast<MPCaptureViewController>(selfRef()));
}

unsigned MPCaptureViewController::supportedInterfaceOrientations() const
{
    if (capture_screen_detail::isPad())
        return platform::OrientationMaskLandscapeLeft | platform::OrientationMaskLandscapeRight;
    return platform::OrientationMaskPortrait;
}

void MPCaptureViewController::loadView()
{
    using namespace capture_screen_detail;
    auto root = platform::makeView<platform::View>(platform::Screen::main().bounds());
    root->setBackgroundColor(platform::Color::black());
    videoPreviewView = platform::makeView<MPCameraPreviewView>();
    // The order of adding is the stacking order: the preview lies lowest, the cover hides it, and
    // the bar and help button stay visible above the cover while the camera starts.
    root->addSubview(videoPreviewView);
    splashView = platform::makeView<platform::View>();
    splashView->setBackgroundColor(platform::Color::black());
    root->addSubview(splashView);
    controlsBar = platform::makeView<platform::View>();
    controlsBar->setBackgroundColor(platform::Color(0, 0, 0, 0.6));
    root->addSubview(controlsBar);

    // The screen owns the buttons and the buttons own their actions, so a strong reference in an
    // action would be a cycle that keeps the screen alive.
    std::weak_ptr<MPCaptureViewController> weak = std::static_pointer_cast<MPCaptureViewController>(selfRef());
    // Turns a member function without arguments into a button action. The locked pointer keeps the
    // screen alive until the call returns, even if the delegate drops it meanwhile.
    const auto on = [weak](void (MPCaptureViewController::*action)()) {
        return [weak, action](platform::Control&) {
            if (auto self = weak.lock())
                ((*self).*action)();
        };
    };
    imageCaptureButton = imageButton("capture-shutter");
    imageCaptureButton->addAction(on(&MPCaptureViewController::onImageCapture), platform::ControlEventTouchUpInside);
    imageImportButton = imageButton("capture-import");
    // Import can't use the helper above, as the delegate also gets the pressed button as a view.
    imageImportButton->addAction(
        [weak](platform::Control& sender) {
            if (auto self = weak.lock())
                self->onImageImport(std::static_pointer_cast<platform::View>(sender.shared_from_this()));
        },
        platform::ControlEventTouchUpInside);
    cancelButton = platform::Button::withType(platform::ButtonType::Custom);
    cancelButton->setTitle(platform::localized("cCancel"), platform::ControlStateNormal);
    cancelButton->setTitleColor(platform::Color::whiteColor(), platform::ControlStateNormal);
    cancelButton->addAction(on(&MPCaptureViewController::cancel), platform::ControlEventTouchUpInside);
    coachmarkButton = imageButton("Icon_Coachmarks");
    coachmarkButton->addAction(on(&MPCaptureViewController::onShowCoachmark), platform::ControlEventTouchUpInside);
    for (const auto& button : { imageCaptureButton, imageImportButton, cancelButton })
        controlsBar->addSubview(button);
    // The help button sits in the root, not in the bar, because its frame lies over the picture,
    // outside the bar.
    root->addSubview(coachmarkButton);
    setView(root);
}

void MPCaptureViewController::viewDidLayoutSubviews()
{
    using namespace capture_screen_detail;
    const auto bounds = view()->bounds();
    videoPreviewView->setFrame(bounds);
    splashView->setFrame(bounds);
    const bool pad = isPad();
    if (pad) {
        // On a 1024 x 768 screen the bar starts at x = 928. The buttons in it use the bar's own
        // coordinates: the shutter lies at (15, 351), import at (26, 32) and cancel at y = 712.
        // The help button uses the root's, at x = 1024 - 96 - 12 - 44 = 872.
        controlsBar->setFrame({ bounds.width() - kBarThickness, 0, kBarThickness, bounds.height() });
        imageImportButton->setFrame({ (kBarThickness - kButtonSize) / 2, kMargin + 20, kButtonSize, kButtonSize });
        imageCaptureButton->setFrame(
            { (kBarThickness - kShutterSize) / 2, (bounds.height() - kShutterSize) / 2, kShutterSize, kShutterSize });
        cancelButton->setFrame({ 0, bounds.height() - kMargin - kButtonSize, kBarThickness, kButtonSize });
        coachmarkButton->setFrame({ bounds.width() - kBarThickness - kMargin - kButtonSize, kMargin + 20, kButtonSize, kButtonSize });
    } else {
        // On a 320 x 568 screen the bar starts at y = 472, with cancel at x = 12, the shutter
        // centred at x = 127 and import at x = 264, all relative to the bar.
        controlsBar->setFrame({ 0, bounds.height() - kBarThickness, bounds.width(), kBarThickness });
        cancelButton->setFrame({ kMargin, (kBarThickness - kButtonSize) / 2, 80, kButtonSize });
        imageCaptureButton->setFrame(
            { (bounds.width() - kShutterSize) / 2, (kBarThickness - kShutterSize) / 2, kShutterSize, kShutterSize });
        imageImportButton->setFrame(
            { bounds.width() - kMargin - kButtonSize, (kBarThickness - kButtonSize) / 2, kButtonSize, kButtonSize });
        coachmarkButton->setFrame({ bounds.width() - kMargin - kButtonSize, kMargin + 20, kButtonSize, kButtonSize });
    }
}

void MPCaptureViewController::viewDidLoad()
{
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    // The preview gets the session only if setup succeeds; otherwise it stays without one.
    if (m_cameraCapturer && m_cameraCapturer->setupSession())
        videoPreviewView->setSession(m_cameraCapturer->session());
    imageCaptureButton->setExclusiveTouch(true);
    imageImportButton->setExclusiveTouch(true);
    // Being serial, the queue keeps a start and a following stop in the order the screen appeared
    // and disappeared.
    m_captureSessionQueue = platform::DispatchQueue::createSerial("wexmoor.capture.createSession");
}

void MPCaptureViewController::viewWillAppear(bool)
{
    m_currentOrientation = interfaceOrientation();
    auto session = m_cameraCapturer ? m_cameraCapturer->session() : nullptr;
    std::weak_ptr<MPCaptureViewController> weak = std::static_pointer_cast<MPCaptureViewController>(selfRef());
    // The block holds the session strongly but the screen weakly, so a slow start does not keep a
    // dismissed screen alive.
    if (session)
        m_captureSessionQueue->async([session, weak] {
            // A session that was already running or fails to start ends here, without a fade;
            // after a failed start the cover stays opaque.
            if (session->isRunning() || !session->startRunning())
                return;
            // Views belong to the main thread, so the fade goes back there. By then the screen may
            // be gone, hence the second check.
            platform::DispatchQueue::main()->async([weak] {
                auto self = weak.lock();
                if (!self || !self->splashView)
                    return;
                auto splash = self->splashView;
                platform::View::animate(kSplashFadeDuration, [splash] { splash->setAlpha(0); });
            });
        });
    auto& analytics = MPGANEnvironment::environment();
    analytics.contentSource = "camera";
    if (auto delegate = m_delegate.lock())
        delegate->captureViewWillAppear(*this);
    analytics.trackScreenView("/capture", { { capture_screen_detail::kCaptureDimension, "Capture" } });
}

void MPCaptureViewController::viewDidAppear(bool)
{
    if (needsAutomaticCoachmarkPresentation())
        showCoachmark();
}

void MPCaptureViewController::viewWillDisappear(bool)
{
    // The stop is queued behind any start still pending, so that start can't leave the camera
    // running after it.
    if (auto session = m_cameraCapturer ? m_cameraCapturer->session() : nullptr)
        m_captureSessionQueue->async([session] {
            if (session->isRunning())
                session->stopRunning();
        });
    if (auto delegate = m_delegate.lock())
        delegate->captureViewWillDisappear(*this);
}

void MPCaptureViewController::viewDidDisappear(bool)
{
    // Once the screen is out of sight the cover is made opaque at once, so the next appearance
    // starts covered and fades again.
    if (splashView)
        splashView->setAlpha(1);
}

void MPCaptureViewController::willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double)
{
    // Taken when the rotation begins, so a photo shot during the turn already uses the new
    // orientation.
    m_currentOrientation = orientation;
}

void MPCaptureViewController::waitForSessionQueue()
{
    // Before viewDidLoad there is no queue and nothing to wait for.
    if (!m_captureSessionQueue)
        return;
    // The queue is serial, so when this last block runs, the earlier ones are done. Calling this
    // from the queue itself would deadlock. The fade posted to the main queue is not waited for.
    std::promise<void> done;
    m_captureSessionQueue->async([&done] { done.set_value(); });
    done.get_future().wait();
}

bool MPCaptureViewController::needsAutomaticCoachmarkPresentation()
{
    return !platform::UserDefaults::standardUserDefaults()->boolForKey(kCoachmarkWasShownKey);
}

void MPCaptureViewController::showCoachmark()
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // The flag is stored before the manager is asked, so it is set even when there is no manager.
    // The help button comes this way too, so a manual showing also counts.
    defaults->setBool(true, kCoachmarkWasShownKey);
    (void)defaults->synchronize();
    if (auto manager = MPCoachmarkManager::coachmarkManager())
        manager->showCoachmark(kCoachmarkKey, true);
}

platform::ViewRef MPCaptureViewController::touchWindow() const
{
    // The cast gives null when the application's delegate does not own a window, which leads to
    // the fallback below.
    auto owner = std::dynamic_pointer_cast<MPApplicationWindowOwner>(platform::Application::sharedApplication()->delegate());
    if (auto window = owner ? owner->window() : nullptr)
        return window;
    // Without the application's window (a screen hosted on its own), the
    // screen's own window.
    auto* window = const_cast<MPCaptureViewController*>(this)->view()->window();
    return window ? std::static_pointer_cast<platform::View>(window->shared_from_this()) : nullptr;
}

void MPCaptureViewController::setTouchesEnabled(bool enabled)
{
    if (auto window = touchWindow())
        window->setUserInteractionEnabled(enabled);
}

void MPCaptureViewController::onImageCapture()
{
    // m_capturing stays set until the capturer answers, so a second press in between is dropped.
    if (!m_cameraCapturer || !m_cameraCapturer->isSessionRunning() || m_capturing)
        return;
    // Flag and touch lock come before the request, so an answer arriving within the call would
    // still find them set and clear them.
    m_capturing = true;
    setTouchesEnabled(false);
    m_cameraCapturer->captureStillImageWithOrientation(static_cast<int>(m_currentOrientation));
}

void MPCaptureViewController::cameraCapturerDidCaptureImage(MPCameraCapturer&, const platform::ImageRef& image)
{
    // The state is reset before the delegate is called, so the delegate finds a screen ready for
    // another photo.
    m_capturing = false;
    setTouchesEnabled(true);
    if (auto delegate = m_delegate.lock())
        delegate->captureViewControllerDidCaptureImage(*this, image);
}

void MPCaptureViewController::cameraCapturerDidFailCapturing(MPCameraCapturer&)
{
    // A failure must undo the same two things as a success, or the window would stay locked.
    m_capturing = false;
    setTouchesEnabled(true);
    if (auto delegate = m_delegate.lock())
        delegate->captureViewControllerDidFailCapturing(*this);
}

void MPCaptureViewController::onImageImport(const platform::ViewRef& sender)
{
    if (auto delegate = m_delegate.lock())
        delegate->captureViewControllerWantsImportImage(*this, sender);
}

void MPCaptureViewController::onShowCoachmark() { showCoachmark(); }

void MPCaptureViewController::cancel()
{
    // The screen does not close itself; leaving it is up to the delegate.
    if (auto delegate = m_delegate.lock())
        delegate->captureViewControllerDidCancel(*this);
}
