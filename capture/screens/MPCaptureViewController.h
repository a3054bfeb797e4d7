#pragma once
// The camera screen, the root of the capture task's navigation: the live
// picture of the back camera, the shutter, import, cancel and help
// buttons, and a cover that fades when the camera runs. Every event goes
// to its delegate, the capture task. The camera runs while the screen is
// on screen; it starts and stops on the screen's serial queue.
// Main thread only.

#include <memory>

#include "capture/screens/MPCameraCapturer.h"
#include "capture/screens/MPCameraPreviewView.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

class MPCaptureViewController;

class MPCaptureViewControllerDelegate {
public:
    virtual ~MPCaptureViewControllerDelegate() = default;
    virtual void captureViewWillAppear(MPCaptureViewController&) { }
    virtual void captureViewWillDisappear(MPCaptureViewController&) { }
    virtual void captureViewControllerDidCaptureImage(MPCaptureViewController&, const platform::ImageRef& image) = 0;
    virtual void captureViewControllerDidCancel(MPCaptureViewController&) = 0;
    virtual void captureViewControllerWantsImportImage(MPCaptureViewController&, const platform::ViewRef& importer) = 0;
    virtual void captureViewControllerDidFailCapturing(MPCaptureViewController&) { }
};

class MPCaptureViewController : public platform::ViewController, public MPCameraCapturerDelegate {
    PLATFORM_CLASS(MPCaptureViewController, platform::ViewController)

public:
    static constexpr const char* kCoachmarkWasShownKey = "kMPCaptureCoachmarkWasShown";
    static constexpr const char* kCoachmarkKey = "Capture";
    static constexpr double kSplashFadeDuration = 0.4;

    [[nodiscard]] static std::shared_ptr<MPCaptureViewController> captureViewControllerWithCameraCapturer(
        std::shared_ptr<MPCameraCapturer> capturer);
    MPCaptureViewController();
    ~MPCaptureViewController() override;

    // Another capturer: the old one's delegate is cleared.
    void setCameraCapturer(std::shared_ptr<MPCameraCapturer> capturer);
    [[nodiscard]] const std::shared_ptr<MPCameraCapturer>& cameraCapturer() const { return m_cameraCapturer; }
    void setDelegate(std::weak_ptr<MPCaptureViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    unsigned supportedInterfaceOrientations() const override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;

    void onImageCapture();
    void onImageImport(const platform::ViewRef& sender);
    void onShowCoachmark();
    void cancel();
    void showCoachmark();
    [[nodiscard]] static bool needsAutomaticCoachmarkPresentation();

    void cameraCapturerDidCaptureImage(MPCameraCapturer& capturer, const platform::ImageRef& image) override;
    void cameraCapturerDidFailCapturing(MPCameraCapturer& capturer) override;

    // Outlets.
    std::shared_ptr<platform::Button> imageCaptureButton, imageImportButton, cancelButton, coachmarkButton;
    std::shared_ptr<MPCameraPreviewView> videoPreviewView;
    platform::ViewRef splashView;
    platform::ViewRef controlsBar;

    // Test equipment: the serial queue's work is done.
    void waitForSessionQueue();

private:
    [[nodiscard]] platform::ViewRef touchWindow() const;
    void setTouchesEnabled(bool enabled);

    std::shared_ptr<MPCameraCapturer> m_cameraCapturer;
    std::weak_ptr<MPCaptureViewControllerDelegate> m_delegate;
    std::shared_ptr<platform::DispatchQueue> m_captureSessionQueue;
    platform::InterfaceOrientation m_currentOrientation { platform::InterfaceOrientation::Portrait };
    bool m_capturing { false };
};
