/*
 * Takes still pictures with the back camera and reports a picture or a failure to its delegate.
 * setupSession() has to succeed before a capture: it makes the session and subscribes to the
 * device notifications. Those switch m_videoInput, which state() reads through isDeniedByUser().
 * Callbacks hold the capturer weakly, so one that arrives after its end does nothing.
 */
#include "capture/screens/MPCameraCapturer.h"

#include "platform/foundation/DispatchQueue.h"

MPCameraCapturer::~MPCameraCapturer()
{
    for (const auto& token : m_observers)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    if (m_session)
        m_session->stopRunning();
}

void MPCameraCapturer::requestAccessToCameraWithCompletionHandler(std::function<void(bool granted)> completion)
{
    platform::CameraDevice::requestAccess(std::move(completion));
}

const std::shared_ptr<platform::CameraDevice>& MPCameraCapturer::backCamera()
{
    // A flag of its own, because a null camera is a valid result: a device without one is searched
    // once, not on every call.
    if (!m_lookedForCamera) {
        m_lookedForCamera = true;
        m_backCamera = platform::CameraDevice::backCamera();
    }
    return m_backCamera;
}

unsigned MPCameraCapturer::state()
{
    // Checked before access, so a missing camera is not reported as a refusal.
    if (!backCamera())
        return kStateNoCamera;
    return isDeniedByUser() ? kStateDeniedByUser : kStateUsable;
}

bool MPCameraCapturer::isDeniedByUser()
{
    if (m_videoInput)
        return false;
    // The platform refuses an input without access.
    return platform::CameraDevice::authorizationStatus() != platform::CameraAuthorizationStatus::Authorized;
}

bool MPCameraCapturer::setupSession()
{
    if (!backCamera())
        return false;
    // Repeated calls stop here, which keeps the observers from being registered twice.
    if (m_session)
        return true;
    m_session = std::make_shared<platform::CameraSession>(m_backCamera);
    // shared_from_this() requires the capturer to be owned by a shared_ptr.
    std::weak_ptr<MPCameraCapturer> weak = shared_from_this();
    auto& center = platform::NotificationCenter::defaultCenter();
    m_observers.push_back(center.addObserver(platform::kCameraDeviceWasConnectedNotification, nullptr,
        [weak](const platform::Notification& note) {
            if (auto self = weak.lock())
                self->captureDeviceWasConnected(note);
        }));
    m_observers.push_back(center.addObserver(platform::kCameraDeviceWasDisconnectedNotification, nullptr,
        [weak](const platform::Notification& note) {
            if (auto self = weak.lock())
                self->captureDeviceWasDisconnected(note);
        }));
    return true;
}

void MPCameraCapturer::captureDeviceWasConnected(const platform::Notification& notification)
{
    // The observers name no sender, so notifications about other cameras arrive here as well and
    // must not change the state.
    if (!m_backCamera || notification.sender != m_backCamera.get())
        return;
    m_videoInput = true;
}

void MPCameraCapturer::captureDeviceWasDisconnected(const platform::Notification& notification)
{
    if (!m_backCamera || notification.sender != m_backCamera.get())
        return;
    m_videoInput = false;
}

void MPCameraCapturer::captureStillImageWithOrientation(int)
{
    // This failure is reported at once on the caller's thread, before the method returns.
    if (!m_session) {
        notifyFail();
        return;
    }
    std::weak_ptr<MPCameraCapturer> weak = shared_from_this();
    m_session->captureStill([weak](std::optional<platform::Data> jpeg) {
        // Decoded here, off the main thread; bytes that do not decode are a
        // failed capture, never a page.
        platform::ImageRef image = jpeg ? platform::Image::fromData(*jpeg) : nullptr;
        // The weak pointer is locked on the main thread, so the capture callback cannot end up
        // holding the last reference.
        platform::DispatchQueue::main()->async([weak, image] {
            auto self = weak.lock();
            if (!self)
                return;
            if (image)
                self->notifySuccess(image);
            else
                self->notifyFail();
        });
    });
}

void MPCameraCapturer::notifySuccess(const platform::ImageRef& image)
{
    if (auto delegate = m_delegate.lock())
        delegate->cameraCapturerDidCaptureImage(*this, image);
}

void MPCameraCapturer::notifyFail()
{
    if (auto delegate = m_delegate.lock())
        delegate->cameraCapturerDidFailCapturing(*this);
}
