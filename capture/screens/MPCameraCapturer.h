#pragma once
// The back camera for document capture: finds it, builds its session,
// asks for access, takes one still at a time and tells its delegate on the
// main thread. The camera's coming and going (a webcam unplugged) is
// followed while the session exists.
// Main thread only (the still's completion comes from a worker thread and
// is moved to the main thread).

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/media/Camera.h"

class MPCameraCapturer;

class MPCameraCapturerDelegate {
public:
    virtual ~MPCameraCapturerDelegate() = default;
    virtual void cameraCapturerDidCaptureImage(MPCameraCapturer& capturer, const platform::ImageRef& image) = 0;
    virtual void cameraCapturerDidFailCapturing(MPCameraCapturer& capturer) = 0;
};

class MPCameraCapturer : public std::enable_shared_from_this<MPCameraCapturer> {
public:
    enum State : unsigned { kStateUsable = 0, kStateDeniedByUser = 1, kStateNoCamera = 2 };

    MPCameraCapturer() = default;
    ~MPCameraCapturer();
    MPCameraCapturer(const MPCameraCapturer&) = delete;
    MPCameraCapturer& operator=(const MPCameraCapturer&) = delete;

    // Restricted or denied: false at once; authorised: true at once (on
    // the calling thread); not determined: the user is asked and the
    // answer comes on the main queue.
    static void requestAccessToCameraWithCompletionHandler(std::function<void(bool granted)> completion);

    // Found on first use; null on a device without one.
    [[nodiscard]] const std::shared_ptr<platform::CameraDevice>& backCamera();
    [[nodiscard]] unsigned state();
    [[nodiscard]] bool isDeniedByUser();

    // Builds the session (once the camera exists) and follows the camera's
    // connection; false without a camera.
    bool setupSession();
    [[nodiscard]] const std::shared_ptr<platform::CameraSession>& session() const { return m_session; }
    [[nodiscard]] bool isSessionRunning() const { return m_session && m_session->isRunning(); }
    // The camera was connected again since the session was built.
    [[nodiscard]] bool hasVideoInput() const { return m_videoInput; }

    // One still; the orientation is kept for the platform's sake (frames
    // come as the sensor gives them).
    void captureStillImageWithOrientation(int orientation);

    void setDelegate(std::weak_ptr<MPCameraCapturerDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] std::shared_ptr<MPCameraCapturerDelegate> delegate() const { return m_delegate.lock(); }

    void captureDeviceWasConnected(const platform::Notification& notification);
    void captureDeviceWasDisconnected(const platform::Notification& notification);

private:
    void notifySuccess(const platform::ImageRef& image);
    void notifyFail();

    bool m_lookedForCamera { false };
    std::shared_ptr<platform::CameraDevice> m_backCamera;
    std::shared_ptr<platform::CameraSession> m_session;
    bool m_videoInput { false };
    std::weak_ptr<MPCameraCapturerDelegate> m_delegate;
    std::vector<platform::NotificationCenter::ObserverToken> m_observers;
};
