#pragma once
// The camera: our stand-in for the platform's capture framework, on
// GStreamer (the only code that includes it). STEWARD_CAMERA chooses the
// source of the back camera:
// - unset: the first "Video/Source" of GStreamer's device monitor (a
//   webcam's v4l2src); none means the device has no camera;
// - "test:WxH": videotestsrc at that size;
// - "jpeg:PATH": one picture decoded and repeated, for trying capture by
//   hand;
// - "none": no camera.
// Tests make a feed camera (an appsrc they push frames into) instead.
// There is no torch and no video orientation: frames come as the sensor
// gives them. Access comes from STEWARD_CAMERA_ACCESS ("authorized", the
// default, "denied", "restricted" or "not-determined"); a device node the
// user cannot open counts as denied.
// Thread-safe.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform {

enum class CameraAuthorizationStatus : int { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// Posted on the main thread with the device as object when a camera comes
// or goes (the device monitor's bus, or a feed camera's connect and
// disconnect).
inline constexpr const char* kCameraDeviceWasConnectedNotification = "CameraDeviceWasConnectedNotification";
inline constexpr const char* kCameraDeviceWasDisconnectedNotification = "CameraDeviceWasDisconnectedNotification";

class CameraDevice : public std::enable_shared_from_this<CameraDevice> {
public:
    struct Impl;
    explicit CameraDevice(std::unique_ptr<Impl> impl);
    ~CameraDevice();
    CameraDevice(const CameraDevice&) = delete;
    CameraDevice& operator=(const CameraDevice&) = delete;

    // The camera STEWARD_CAMERA names, found once; null without one. A
    // test's feed camera takes its place while it is installed.
    static std::shared_ptr<CameraDevice> backCamera();
    static void setBackCameraForTesting(std::shared_ptr<CameraDevice> camera);
    // The camera a STEWARD_CAMERA value names (empty: the back camera);
    // null when there is none.
    static std::shared_ptr<CameraDevice> fromSetting(const std::string& setting);

    // Access as the user decided it (see the header comment).
    static CameraAuthorizationStatus authorizationStatus();
    static void setAuthorizationStatusForTesting(std::optional<CameraAuthorizationStatus> status);
    // Not determined: asks through the access prompt and keeps the answer,
    // which comes on the main queue. Denied or restricted: false at once;
    // authorized: true at once (on the caller's thread).
    using AccessPrompt = std::function<void(std::function<void(bool granted)> answer)>;
    static void requestAccess(std::function<void(bool granted)> completion);
    // The host's question (an alert); without one the answer is
    // STEWARD_CAMERA_ACCESS_ANSWER ("granted", the default, or "denied").
    static void setAccessPrompt(AccessPrompt prompt);

    // A camera fed by the test: frames pushed with pushFrame.
    static std::shared_ptr<CameraDevice> makeFeedCamera(std::string name = "Feed camera");
    // Frames of a feed camera; false for other cameras or a session not
    // running. The newest frame is what a still takes.
    bool pushFrame(const Image& frame);
    bool pushRGBFrame(int width, int height, const std::uint8_t* rgb);
    // The feed ends (end of stream) or breaks (a stream error).
    void endFeed();
    void failFeed();
    // Posts the connect or disconnect notification for this camera.
    void simulateConnection(bool connected);

    const std::string& uniqueID() const;
    const std::string& localizedName() const;
    bool hasTorch() const { return false; }
    // The largest size the source offers (the photo preset); zero when
    // it is known only once frames come.
    Size largestSize() const;
    bool isConnected() const;

    Impl& impl() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

// A running camera: the source at its largest size, a scaled preview and
// the newest full-size frame for stills.
class CameraSession : public std::enable_shared_from_this<CameraSession> {
public:
    // A still waits at most this long for a first frame.
    static constexpr double kStillTimeout = 5.0;
    // The preview's longer side at most.
    static constexpr int kPreviewLongSide = 1280;

    explicit CameraSession(std::shared_ptr<CameraDevice> device);
    ~CameraSession();
    CameraSession(const CameraSession&) = delete;
    CameraSession& operator=(const CameraSession&) = delete;

    const std::shared_ptr<CameraDevice>& device() const { return m_device; }
    // False when the pipeline cannot be built or will not play.
    bool startRunning();
    void stopRunning();
    bool isRunning() const;

    // The newest preview frame (scaled), and a call on the main thread
    // when a new one came (calls are merged while the main thread is busy).
    ImageRef newestPreviewFrame() const;
    void setPreviewHandler(std::function<void()> handler);
    std::uint64_t previewFrameCount() const;

    // The newest full-size frame as JPEG bytes (the platform's encoder):
    // the completion runs on a worker thread with the bytes, or with none
    // when the session is not running, stops, errs or ends, or gives no
    // frame within kStillTimeout. It always runs, once.
    using StillCompletion = std::function<void(std::optional<Data> jpeg)>;
    void captureStill(StillCompletion completion);
    // The newest full-size frame decoded, for tests and benchmarks.
    ImageRef newestFullFrame() const;

    struct Impl;

private:
    std::shared_ptr<CameraDevice> m_device;
    std::shared_ptr<Impl> m_impl;
};

} // namespace platform
