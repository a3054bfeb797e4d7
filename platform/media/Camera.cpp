/*
 * Finds or simulates a camera and runs it through a GStreamer pipeline that yields preview images
 * and JPEG stills. A device builds only the source part; the session splits that source with a tee
 * into a full-size branch, kept as the newest raw sample, and a scaled preview branch, kept as the
 * newest image. GStreamer's own threads deliver samples and errors into the session's shared state
 * under its mutex, while handlers and notifications are passed to the main queue. A session must
 * be stopped before its state goes away, because the pipeline holds plain pointers to it.
 */
#include "platform/media/Camera.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/RGBBitmap.h"

namespace platform {

namespace camera_detail {

constexpr double kStillJPEGQuality = 0.9;

void initialiseGStreamer()
{
    // Every public way in that touches GStreamer first calls this, from whichever thread comes
    // first; call_once makes the others wait until gst_init has finished.
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

std::string environment(const char* name)
{
    // A name before :: is looked up only among namespaces and types, so this function does not
    // hide the namespace of the same name. An unset variable reads as an empty string.
    return environment::value(name).value_or(std::string());
}

// A GStreamer object reference released with its owner.
template <class T>
struct GstRef {
    T* object { nullptr };
    GstRef() = default;
    // Takes over a reference the caller already owns and adds none; a borrowed pointer needs
    // gst_object_ref first, as in pushRGBFrame().
    explicit GstRef(T* adopted) : object(adopted) { }
    GstRef(const GstRef&) = delete;
    GstRef& operator=(const GstRef&) = delete;
    ~GstRef() { reset(); }
    void reset(T* adopted = nullptr)
    {
        if (object)
            gst_object_unref(object);
        object = adopted;
    }
    explicit operator bool() const { return object != nullptr; }
};

GstElement* make(const char* factory)
{
    return gst_element_factory_make(factory, nullptr);
}

// The structure of `caps` with the most pixels, as fixed caps; null when
// none has a size.
GstCaps* largestOf(GstCaps* caps)
{
    // Picks by width times height, taking the upper end where a size is a range. With 640x480
    // (307200 pixels) and a range up to 1920x1080 (2073600), the second wins. The result carries
    // only the media type, width and height, so pixel format and frame rate stay open for
    // negotiation. The caller owns it.
    if (!caps)
        return nullptr;
    const GstStructure* best = nullptr;
    long long bestPixels = 0;
    int bestWidth = 0, bestHeight = 0;
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure* s = gst_caps_get_structure(caps, i);
        const std::string name = gst_structure_get_name(s);
        if (name != "video/x-raw" && name != "image/jpeg")
            continue;
        const auto dimension = [&](const char* field) {
            const GValue* value = gst_structure_get_value(s, field);
            if (!value)
                return 0;
            if (G_VALUE_HOLDS_INT(value))
                return g_value_get_int(value);
            if (GST_VALUE_HOLDS_INT_RANGE(value))
                return gst_value_get_int_range_max(value);
            // A missing field, or one of another type, counts as 0; the product is then 0 and the
            // structure cannot win.
            return 0;
        };
        const int w = dimension("width"), h = dimension("height");
        // Widened before multiplying, since the upper end of a range can be large enough to
        // overflow int. The strict comparison keeps the first of several equally large structures.
        if (static_cast<long long>(w) * h > bestPixels) {
            bestPixels = static_cast<long long>(w) * h;
            best = s;
            bestWidth = w;
            bestHeight = h;
        }
    }
    if (!best)
        return nullptr;
    GstCaps* result = gst_caps_new_empty_simple(gst_structure_get_name(best));
    gst_caps_set_simple(result, "width", G_TYPE_INT, bestWidth, "height", G_TYPE_INT, bestHeight, nullptr);
    return result;
}

// The camera permission shared by the whole process. `status` holds an answer already given, or
// one set by a test, and outranks the environment setting; while it is empty the setting is read
// again on each query.
struct AccessState {
    std::mutex mutex;
    std::optional<CameraAuthorizationStatus> status;
    CameraDevice::AccessPrompt prompt;
};

AccessState& access()
{
    static AccessState state;
    return state;
}

std::optional<CameraAuthorizationStatus> statusFromSetting()
{
    std::string value = environment("STEWARD_CAMERA_ACCESS");
    for (char& c : value)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // An unset variable means access is granted. An unknown word gives nullopt, which
    // authorizationStatus() also turns into Authorized.
    if (value.empty() || value == "authorized" || value == "3")
        return CameraAuthorizationStatus::Authorized;
    if (value == "denied" || value == "2")
        return CameraAuthorizationStatus::Denied;
    if (value == "restricted" || value == "1")
        return CameraAuthorizationStatus::Restricted;
    if (value == "not-determined" || value == "notdetermined" || value == "0")
        return CameraAuthorizationStatus::NotDetermined;
    return std::nullopt;
}

} // namespace camera_detail

using camera_detail::GstRef;

// What a device is, plus its link to a live source. The kind, names and path are filled in before
// the device is shared and not changed here afterwards; the mutex guards the fields below it,
// which the monitor's thread, a session and a frame producer may touch at the same time.
struct CameraDevice::Impl {
    enum class Kind { Monitor, Test, Jpeg, Feed };
    Kind kind { Kind::Test };
    std::string uniqueID;
    std::string name;
    std::string path; // the JPEG file, or the device node
    Size size;

    mutable std::mutex mutex;
    GstDevice* device { nullptr }; // Monitor: the monitor's device, while connected
    GstElement* feed { nullptr }; // Feed: the running session's appsrc
    // The size of the last pushed frame format; 0 until the first frame of a session, which forces
    // that frame to set the caps.
    int feedWidth { 0 };
    int feedHeight { 0 };

    ~Impl()
    {
        if (device)
            gst_object_unref(device);
        if (feed)
            gst_object_unref(feed);
    }

    // The source part of a session's pipeline, in a bin with a "src" pad.
    GstElement* makeSourceBin();
};

GstElement* CameraDevice::Impl::makeSourceBin()
{
    using camera_detail::make;
    // Elements are collected in flow order and linked pairwise at the end, so each kind only has
    // to list its chain. Null comes back when the camera is disconnected or an element cannot be
    // made or linked.
    std::vector<GstElement*> chain;
    switch (kind) {
    case Kind::Monitor: {
        // Held while the device is used, because monitorMessage() may release it from another
        // thread when the camera is unplugged.
        std::lock_guard lock(mutex);
        if (!device)
            return nullptr;
        GstElement* source = gst_device_create_element(device, nullptr);
        if (!source)
            return nullptr;
        chain.push_back(source);
        GstCaps* all = gst_device_get_caps(device);
        GstCaps* largest = camera_detail::largestOf(all);
        if (all)
            gst_caps_unref(all);
        if (largest) {
            // A webcam often offers its largest size only as JPEG frames, so these are decoded
            // here and the rest of the pipeline sees raw video from either sort of camera.
            const bool jpeg = std::strcmp(gst_structure_get_name(gst_caps_get_structure(largest, 0)), "image/jpeg") == 0;
            GstElement* filter = make("capsfilter");
            g_object_set(filter, "caps", largest, nullptr);
            gst_caps_unref(largest);
            chain.push_back(filter);
            if (jpeg)
                chain.push_back(make("jpegdec"));
        }
        break;
    }
    case Kind::Test: {
        GstElement* source = make("videotestsrc");
        g_object_set(source, "is-live", TRUE, nullptr);
        GstElement* filter = make("capsfilter");
        GstCaps* caps = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, int(size.width), "height", G_TYPE_INT,
            int(size.height), "framerate", GST_TYPE_FRACTION, 30, 1, nullptr);
        g_object_set(filter, "caps", caps, nullptr);
        gst_caps_unref(caps);
        chain = { source, filter };
        break;
    }
    case Kind::Jpeg: {
        GstElement* source = make("filesrc");
        g_object_set(source, "location", path.c_str(), nullptr);
        GstElement* freeze = make("imagefreeze");
        // Repeats the single decoded picture as a live stream, so a file behaves like a camera
        // that keeps sending frames.
        if (freeze)
            g_object_set(freeze, "is-live", TRUE, nullptr);
        chain = { source, make("jpegdec"), freeze };
        break;
    }
    case Kind::Feed: {
        GstElement* source = make("appsrc");
        if (!source)
            return nullptr;
        // Frames are stamped as they arrive, and 0 lifts the byte limit. The guint64 cast matters:
        // the call takes variable arguments and reads 64 bits for this property.
        g_object_set(source, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, "max-bytes",
            guint64(0), nullptr);
        std::lock_guard lock(mutex);
        if (feed)
            gst_object_unref(feed);
        // A second reference, apart from the bin's, so pushRGBFrame() can reach the source until
        // stopRunning() drops it.
        feed = GST_ELEMENT(gst_object_ref(source));
        feedWidth = feedHeight = 0;
        chain = { source };
        break;
    }
    }
    GstElement* bin = gst_bin_new(nullptr);
    bool complete = true;
    // The loop goes on past a missing element so that the bin takes ownership of all the others;
    // releasing the bin then frees the lot.
    for (GstElement* element : chain)
        if (element)
            gst_bin_add(GST_BIN(bin), element);
        else
            complete = false;
    for (std::size_t i = 0; complete && i + 1 < chain.size(); ++i)
        complete = gst_element_link(chain[i], chain[i + 1]);
    if (!complete) {
        gst_object_unref(bin);
        return nullptr;
    }
    // The last element's output is exposed on the bin itself, so a session can link the bin as if
    // it were a single element.
    GstPad* pad = gst_element_get_static_pad(chain.back(), "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("src", pad));
    gst_object_unref(pad);
    return bin;
}

CameraDevice::CameraDevice(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) { }
CameraDevice::~CameraDevice() = default;

const std::string& CameraDevice::uniqueID() const { return m_impl->uniqueID; }
const std::string& CameraDevice::localizedName() const { return m_impl->name; }

Size CameraDevice::largestSize() const
{
    std::lock_guard lock(m_impl->mutex);
    // A feed has no size of its own: it reports that of the last pushed frame format, and 0 x 0
    // before one is pushed.
    if (m_impl->kind == Impl::Kind::Feed)
        return { double(m_impl->feedWidth), double(m_impl->feedHeight) };
    return m_impl->size;
}

bool CameraDevice::isConnected() const
{
    std::lock_guard lock(m_impl->mutex);
    // Only a monitored camera can be unplugged; the other kinds count as connected at all times.
    return m_impl->kind != Impl::Kind::Monitor || m_impl->device != nullptr;
}

namespace camera_detail {

// The process-wide answer to "which camera". `found` means the search has been done, even if it
// gave no camera, so a null `camera` is not searched for again. A test's override sits beside the
// real camera and leaves it untouched.
struct BackCamera {
    std::mutex mutex;
    bool found { false };
    std::shared_ptr<CameraDevice> camera;
    std::shared_ptr<CameraDevice> override;
    bool overridden { false };
    GstDeviceMonitor* monitor { nullptr };
};

BackCamera& backCameraState()
{
    static BackCamera* state = new BackCamera; // lives as long as the process: the monitor's bus calls into it
    return *state;
}

void postOnMain(const char* name, const std::shared_ptr<CameraDevice>& camera)
{
    // A weak reference, so a queued notification does not keep a camera alive; if it is gone by
    // then nothing is posted. The name is captured as a pointer and must stay valid until the
    // block runs.
    std::weak_ptr<CameraDevice> weak = camera;
    DispatchQueue::main()->async([name, weak] {
        if (auto strong = weak.lock())
            NotificationCenter::defaultCenter().post(name, strong.get());
    });
}

// The monitor's bus: a device that goes is our camera going; one that
// comes with our camera's name is it coming back.
GstBusSyncReply monitorMessage(GstBus*, GstMessage* message, gpointer)
{
    const auto type = GST_MESSAGE_TYPE(message);
    if (type != GST_MESSAGE_DEVICE_ADDED && type != GST_MESSAGE_DEVICE_REMOVED)
        return GST_BUS_DROP;
    GstDevice* device = nullptr;
    if (type == GST_MESSAGE_DEVICE_ADDED)
        gst_message_parse_device_added(message, &device);
    else
        gst_message_parse_device_removed(message, &device);
    std::shared_ptr<CameraDevice> camera;
    {
        // The shared state is locked just long enough to copy the pointer, so its mutex is never
        // held together with the device's. While the first search is still running the camera is
        // null and the message has no effect.
        auto& state = backCameraState();
        std::lock_guard lock(state.mutex);
        camera = state.camera;
    }
    if (camera && device) {
        auto& impl = camera->impl();
        bool changed = false;
        {
            std::lock_guard lock(impl.mutex);
            gchar* name = gst_device_get_display_name(device);
            // A camera plugged in again may come as a new device object, so the pointer alone
            // would not recognise it; the display name is compared too.
            const bool ours = impl.device == device || (name && impl.name == name);
            g_free(name);
            // Acts only on a real change: a removal needs a device held, an arrival needs none
            // held. A repeated message therefore posts no second notification.
            if (ours && type == GST_MESSAGE_DEVICE_REMOVED && impl.device) {
                gst_object_unref(impl.device);
                impl.device = nullptr;
                changed = true;
            } else if (ours && type == GST_MESSAGE_DEVICE_ADDED && !impl.device) {
                impl.device = GST_DEVICE(gst_object_ref(device));
                changed = true;
            }
        }
        // Posted after the device's mutex is released.
        if (changed)
            postOnMain(type == GST_MESSAGE_DEVICE_ADDED ? kCameraDeviceWasConnectedNotification
                                                        : kCameraDeviceWasDisconnectedNotification,
                camera);
    }
    // Parsing the message gave a reference of our own; the one kept in impl.device was taken
    // separately.
    if (device)
        gst_object_unref(device);
    return GST_BUS_DROP;
}

std::string devicePath(GstDevice* device)
{
    std::string path;
    if (GstStructure* properties = gst_device_get_properties(device)) {
        // The keys are tried in order and the first one present wins. The string belongs to the
        // structure, so it is copied before the structure is freed.
        for (const char* key : { "api.v4l2.path", "device.path" })
            if (const char* value = gst_structure_get_string(properties, key)) {
                path = value;
                break;
            }
        gst_structure_free(properties);
    }
    return path;
}

std::shared_ptr<CameraDevice> findMonitorCamera(BackCamera& state)
{
    // Takes the first video source the monitor lists, or null if there is none. The monitor is
    // left running in `state` so that later unplugging and replugging reach monitorMessage().
    state.monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(state.monitor, "Video/Source", nullptr);
    GstBus* bus = gst_device_monitor_get_bus(state.monitor);
    // Installed before the monitor starts, so no arrival or removal goes by unseen.
    gst_bus_set_sync_handler(bus, monitorMessage, nullptr, nullptr);
    gst_object_unref(bus);
    if (!gst_device_monitor_start(state.monitor))
        return nullptr;
    GList* devices = gst_device_monitor_get_devices(state.monitor);
    std::shared_ptr<CameraDevice> camera;
    if (devices) {
        auto impl = std::make_unique<CameraDevice::Impl>();
        impl->kind = CameraDevice::Impl::Kind::Monitor;
        GstDevice* device = GST_DEVICE(devices->data);
        gchar* name = gst_device_get_display_name(device);
        impl->name = name ? name : "Camera";
        g_free(name);
        impl->path = devicePath(device);
        // The device node identifies the camera when it is known; otherwise the display name has
        // to serve.
        impl->uniqueID = impl->path.empty() ? impl->name : impl->path;
        GstCaps* caps = gst_device_get_caps(device);
        if (GstCaps* largest = largestOf(caps)) {
            const GstStructure* s = gst_caps_get_structure(largest, 0);
            int w = 0, h = 0;
            gst_structure_get_int(s, "width", &w);
            gst_structure_get_int(s, "height", &h);
            impl->size = { double(w), double(h) };
            gst_caps_unref(largest);
        }
        if (caps)
            gst_caps_unref(caps);
        // The list's references are all released below, so the camera needs one of its own.
        impl->device = GST_DEVICE(gst_object_ref(device));
        camera = std::make_shared<CameraDevice>(std::move(impl));
    }
    g_list_free_full(devices, gst_object_unref);
    return camera;
}

// Turns a setting into a device: "none" gives no camera, "test:" and "jpeg:" give simulated ones,
// and any other text, the empty string included, goes to the device monitor. A malformed size or
// an unreadable file gives null and does not fall back to a real camera.
std::shared_ptr<CameraDevice> cameraFromSetting(BackCamera& state, const std::string& setting)
{
    if (setting == "none")
        return nullptr;
    auto impl = std::make_unique<CameraDevice::Impl>();
    if (setting.rfind("test:", 0) == 0) {
        int w = 0, h = 0;
        // "test:640x480" is read from its sixth character, giving w = 640 and h = 480.
        if (std::sscanf(setting.c_str() + 5, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0)
            return nullptr;
        impl->kind = CameraDevice::Impl::Kind::Test;
        impl->size = { double(w), double(h) };
        impl->name = "Test pattern";
        impl->uniqueID = setting;
        return std::make_shared<CameraDevice>(std::move(impl));
    }
    if (setting.rfind("jpeg:", 0) == 0) {
        impl->kind = CameraDevice::Impl::Kind::Jpeg;
        impl->path = setting.substr(5);
        if (::access(impl->path.c_str(), R_OK) != 0)
            return nullptr;
        // If the size cannot be read from the file, the camera is still made and reports 0 x 0.
        if (auto size = Image::JPEGPixelSizeOfFile(impl->path))
            impl->size = *size;
        impl->name = "Picture";
        impl->uniqueID = setting;
        return std::make_shared<CameraDevice>(std::move(impl));
    }
    return findMonitorCamera(state);
}

} // namespace camera_detail

std::shared_ptr<CameraDevice> CameraDevice::backCamera()
{
    camera_detail::initialiseGStreamer();
    auto& state = camera_detail::backCameraState();
    {
        std::lock_guard lock(state.mutex);
        if (state.overridden)
            return state.override;
        if (state.found)
            return state.camera;
    }
    // The search runs without the lock because monitorMessage() takes the same mutex, and a bus
    // message may be handled on the very thread that posts it. Two threads may thus search at
    // once; the first to store its result wins and both return that one.
    auto camera = camera_detail::cameraFromSetting(state, camera_detail::environment("STEWARD_CAMERA"));
    std::lock_guard lock(state.mutex);
    if (!state.found) {
        state.found = true;
        state.camera = std::move(camera);
    }
    // Checked again, since a test may have set an override during the search.
    return state.overridden ? state.override : state.camera;
}

std::shared_ptr<CameraDevice> CameraDevice::fromSetting(const std::string& setting)
{
    camera_detail::initialiseGStreamer();
    // Only the empty setting shares the process-wide camera; a "test:" or "jpeg:" setting makes a
    // separate device on each call.
    if (setting.empty())
        return backCamera();
    camera_detail::BackCamera unused;
    return camera_detail::cameraFromSetting(unused, setting);
}

void CameraDevice::setBackCameraForTesting(std::shared_ptr<CameraDevice> camera)
{
    auto& state = camera_detail::backCameraState();
    std::lock_guard lock(state.mutex);
    // Passing null removes the override, and backCamera() goes back to the camera it found or has
    // yet to look for.
    state.overridden = camera != nullptr;
    state.override = std::move(camera);
}

CameraAuthorizationStatus CameraDevice::authorizationStatus()
{
    auto& state = camera_detail::access();
    {
        // The lock ends before the search below, which may take a while on the first call.
        std::lock_guard lock(state.mutex);
        if (state.status)
            return *state.status;
    }
    const auto setting = camera_detail::statusFromSetting().value_or(CameraAuthorizationStatus::Authorized);
    // A granted setting still needs a device node the process can read and write. The check is
    // repeated on each call and its result is not stored, so a change in the node's permissions
    // shows at the next query.
    if (setting == CameraAuthorizationStatus::Authorized)
        if (auto camera = backCamera(); camera && !camera->m_impl->path.empty()
            && camera->m_impl->kind == Impl::Kind::Monitor && ::access(camera->m_impl->path.c_str(), R_OK | W_OK) != 0)
            return CameraAuthorizationStatus::Denied;
    return setting;
}

void CameraDevice::setAuthorizationStatusForTesting(std::optional<CameraAuthorizationStatus> status)
{
    auto& state = camera_detail::access();
    std::lock_guard lock(state.mutex);
    // nullopt clears the stored answer, so the environment setting counts again.
    state.status = status;
}

void CameraDevice::setAccessPrompt(AccessPrompt prompt)
{
    auto& state = camera_detail::access();
    std::lock_guard lock(state.mutex);
    state.prompt = std::move(prompt);
}

void CameraDevice::requestAccess(std::function<void(bool granted)> completion)
{
    // A status that is already settled is answered at once, on the calling thread; only an
    // undecided one goes through the prompt and is answered on the main queue. A caller must be
    // ready for both.
    switch (authorizationStatus()) {
    case CameraAuthorizationStatus::Restricted:
    case CameraAuthorizationStatus::Denied:
        if (completion)
            completion(false);
        return;
    case CameraAuthorizationStatus::Authorized:
        if (completion)
            completion(true);
        return;
    case CameraAuthorizationStatus::NotDetermined:
        break;
    }
    // The answer is stored before the completion is queued, so a completion that asks for the
    // status already sees the new one.
    auto answer = [completion = std::move(completion)](bool granted) {
        {
            auto& state = camera_detail::access();
            std::lock_guard lock(state.mutex);
            state.status = granted ? CameraAuthorizationStatus::Authorized : CameraAuthorizationStatus::Denied;
        }
        DispatchQueue::main()->async([completion, granted] {
            if (completion)
                completion(granted);
        });
    };
    AccessPrompt prompt;
    {
        auto& state = camera_detail::access();
        std::lock_guard lock(state.mutex);
        // Copied out and called without the lock: a prompt that answers straight away runs
        // `answer`, which locks this mutex itself and would otherwise deadlock.
        prompt = state.prompt;
    }
    // With no prompt installed the environment decides, and anything but "denied", an unset
    // variable included, grants access.
    if (prompt)
        prompt(std::move(answer));
    else
        answer(camera_detail::environment("STEWARD_CAMERA_ACCESS_ANSWER") != "denied");
}

std::shared_ptr<CameraDevice> CameraDevice::makeFeedCamera(std::string name)
{
    camera_detail::initialiseGStreamer();
    static std::atomic<int> serial { 0 };
    auto impl = std::make_unique<Impl>();
    impl->kind = Impl::Kind::Feed;
    impl->name = std::move(name);
    // The counter makes the identifiers differ within the process even for equal names: "feed:1",
    // then "feed:2".
    impl->uniqueID = "feed:" + std::to_string(++serial);
    return std::make_shared<CameraDevice>(std::move(impl));
}

// Copies one frame of tightly packed RGB rows into the running session. It returns false when this
// is not a feed camera, when the input is empty, or when no session has built its source yet or
// the last one was stopped.
bool CameraDevice::pushRGBFrame(int width, int height, const std::uint8_t* rgb)
{
    if (m_impl->kind != Impl::Kind::Feed || width <= 0 || height <= 0 || !rgb)
        return false;
    GstRef<GstElement> source;
    {
        std::lock_guard lock(m_impl->mutex);
        if (!m_impl->feed)
            return false;
        // A reference of our own keeps the source alive through the push, which happens outside
        // the lock, even if stopRunning() drops the device's reference meanwhile.
        source.reset(GST_ELEMENT(gst_object_ref(m_impl->feed)));
        // Caps are sent only when the size changes. The frame rate 0/1 stands for a variable rate,
        // as frames come whenever the caller pushes them.
        if (width != m_impl->feedWidth || height != m_impl->feedHeight) {
            GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGB", "width", G_TYPE_INT, width,
                "height", G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION, 0, 1, nullptr);
            gst_app_src_set_caps(GST_APP_SRC(source.object), caps);
            gst_caps_unref(caps);
            m_impl->feedWidth = width;
            m_impl->feedHeight = height;
        }
    }
    GstVideoInfo info;
    gst_video_info_set_format(&info, GST_VIDEO_FORMAT_RGB, guint(width), guint(height));
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, info.size, nullptr);
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        if (buffer)
            gst_buffer_unref(buffer);
        return false;
    }
    // GStreamer pads each RGB row to a multiple of 4 bytes while the input has no padding, so rows
    // are copied one at a time: at width 5 a row holds 15 bytes but the next starts 16 bytes on.
    const std::size_t row = std::size_t(width) * 3;
    for (int y = 0; y < height; ++y)
        std::memcpy(map.data + std::size_t(y) * std::size_t(info.stride[0]), rgb + row * std::size_t(y), row);
    gst_buffer_unmap(buffer, &map);
    // The push takes over the buffer whatever it returns, so it must not be released here.
    return gst_app_src_push_buffer(GST_APP_SRC(source.object), buffer) == GST_FLOW_OK;
}

bool CameraDevice::pushFrame(const Image& frame)
{
    const int width = frame.pixelWidth(), height = frame.pixelHeight();
    if (width <= 0 || height <= 0)
        return false;
    std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
    if (!drawImageIntoRGB(frame, width, height, rgb.data()))
        return false;
    return pushRGBFrame(width, height, rgb.data());
}

void CameraDevice::endFeed()
{
    std::lock_guard lock(m_impl->mutex);
    // The end of the stream reaches the session as an EOS message, which sessionMessage() treats
    // as a failure: a camera is not expected to run out of frames.
    if (m_impl->feed)
        gst_app_src_end_of_stream(GST_APP_SRC(m_impl->feed));
}

void CameraDevice::failFeed()
{
    std::lock_guard lock(m_impl->mutex);
    // The error is handled on this same thread, so the session's mutex gets locked while the
    // device's is held. No code may take the two in the opposite order; stopRunning() releases the
    // session's first.
    if (m_impl->feed)
        GST_ELEMENT_ERROR(m_impl->feed, RESOURCE, READ, ("The camera feed broke."), (nullptr));
}

void CameraDevice::simulateConnection(bool connected)
{
    // Only posts the notification; isConnected() keeps its value. The device must be owned by a
    // shared_ptr for shared_from_this() to work.
    camera_detail::postOnMain(
        connected ? kCameraDeviceWasConnectedNotification : kCameraDeviceWasDisconnectedNotification, shared_from_this());
}

// ---------------------------------------------------------------------------

struct CameraSession::Impl {
    mutable std::mutex mutex;
    std::condition_variable frameCame;
    GstElement* pipeline { nullptr };
    bool running { false };
    bool failed { false };
    // The newest full-size frame as it came from the source, owned here and not converted until
    // someone asks for a picture.
    GstSample* fullSample { nullptr };
    ImageRef preview;
    std::uint64_t previewCount { 0 };
    std::function<void()> previewHandler;
    // True while a preview call is waiting on the main queue, which keeps a slow main thread from
    // piling up one call per frame.
    std::atomic<bool> previewCallPending { false };
    std::weak_ptr<Impl> weakSelf;

    ~Impl()
    {
        if (fullSample)
            gst_sample_unref(fullSample);
    }

    void fail()
    {
        // Wakes a waiting still so that it gives up at once and not at its time-out. `running`
        // stays true: a failed session has to be stopped before startRunning() builds a new
        // pipeline.
        std::lock_guard lock(mutex);
        failed = true;
        frameCame.notify_all();
    }
};

namespace camera_detail {

ImageRef imageFromBGRx(const std::uint8_t* data, int width, int height, int stride)
{
    return imageFromPixelRows(width, height, [&](int y, std::uint32_t* pixels) {
        std::memcpy(pixels, data + std::size_t(y) * std::size_t(stride), std::size_t(width) * 4);
        // The fourth byte of BGRx is unused and may hold anything; read as a little-endian word it
        // is the alpha, so it is set to fully opaque.
        for (int x = 0; x < width; ++x)
            pixels[x] |= 0xFF000000u;
    });
}

// A sample of BGRx frames as an image.
ImageRef imageFromSample(GstSample* sample)
{
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps) || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGRx)
        return nullptr;
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        return nullptr;
    // The pixels are copied, so the frame can be unmapped right after.
    auto image = imageFromBGRx(static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
        GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame), GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
    gst_video_frame_unmap(&frame);
    return image;
}

GstFlowReturn newStillSample(GstAppSink* sink, gpointer data)
{
    auto* impl = static_cast<CameraSession::Impl*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    // Runs on a streaming thread for each full-size frame. It only swaps the stored reference,
    // which costs little; conversion waits until a picture is wanted.
    std::lock_guard lock(impl->mutex);
    if (impl->fullSample)
        gst_sample_unref(impl->fullSample);
    impl->fullSample = sample;
    impl->frameCame.notify_all();
    return GST_FLOW_OK;
}

// A sample of BGRA frames (opaque) as an image over the frame's own
// memory, which the image keeps mapped until it goes: no copy.
ImageRef imageOverSample(GstSample* sample)
{
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps) || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGRA)
        return nullptr;
    auto frame = std::make_unique<GstVideoFrame>();
    if (!gst_video_frame_map(frame.get(), &info, buffer, GST_MAP_READ))
        return nullptr;
    const int width = GST_VIDEO_FRAME_WIDTH(frame.get()), height = GST_VIDEO_FRAME_HEIGHT(frame.get());
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(frame.get(), 0);
    const auto* rows = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(frame.get(), 0));
    // The caller releases its own reference straight after this call, so the image takes another
    // to keep the pixels in place.
    gst_sample_ref(sample);
    // The frame is moved to a shared_ptr because a captured unique_ptr would make the lambda
    // impossible to copy. Unmapping comes before the sample is released.
    return imageOverPixelRows(width, height, stride, rows, [frame = std::shared_ptr<GstVideoFrame>(std::move(frame)), sample] {
        gst_video_frame_unmap(frame.get());
        gst_sample_unref(sample);
    });
}

GstFlowReturn newPreviewSample(GstAppSink* sink, gpointer data)
{
    auto* impl = static_cast<CameraSession::Impl*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    auto image = imageOverSample(sample);
    gst_sample_unref(sample);
    // A frame that cannot be shown is skipped; returning OK keeps the pipeline going for the next
    // one.
    if (!image)
        return GST_FLOW_OK;
    {
        std::lock_guard lock(impl->mutex);
        impl->preview = std::move(image);
        ++impl->previewCount;
    }
    // Only the frame that turns the flag from false to true queues a call. If three frames arrive
    // before the main queue gets to it, the handler runs once and finds the third.
    if (!impl->previewCallPending.exchange(true)) {
        DispatchQueue::main()->async([weak = impl->weakSelf] {
            auto strong = weak.lock();
            if (!strong)
                return;
            // Cleared before the handler runs, so a frame that comes during the handler queues
            // another call. Clearing it afterwards could leave that frame unannounced.
            strong->previewCallPending = false;
            std::function<void()> handler;
            {
                std::lock_guard lock(strong->mutex);
                // Copied so the handler runs without the lock and may itself call
                // newestPreviewFrame() or setPreviewHandler().
                handler = strong->previewHandler;
            }
            if (handler)
                handler();
        });
    }
    return GST_FLOW_OK;
}

GstBusSyncReply sessionMessage(GstBus*, GstMessage* message, gpointer data)
{
    auto* impl = static_cast<CameraSession::Impl*>(data);
    // Called on the thread that posts the message, so a failure is noticed without a main loop
    // reading the bus.
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR || GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS)
        impl->fail();
    return GST_BUS_DROP;
}

GstElement* makeAppSink(GstCaps* caps, GstFlowReturn (*newSample)(GstAppSink*, gpointer), CameraSession::Impl* impl)
{
    GstElement* sink = make("appsink");
    if (!sink)
        return nullptr;
    // Keeps just the newest frame and drops an older one not yet taken. With sync off, frames are
    // handed over as they come and not held for their clock time.
    g_object_set(sink, "max-buffers", 1u, "drop", TRUE, "sync", FALSE, nullptr);
    if (caps)
        gst_app_sink_set_caps(GST_APP_SINK(sink), caps);
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = newSample;
    // The sink gets a plain pointer and no reference, which is why the pipeline must be shut down
    // before `impl` goes.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, impl, nullptr);
    return sink;
}

// A queue of one frame; a leaky one drops the older frame when a newer
// comes, else the source waits for room.
GstElement* makeOneFrameQueue(bool leaky)
{
    GstElement* queue = make("queue");
    // Zero turns off the byte and time limits, leaving the count of one frame as the only limit,
    // however large that frame is.
    if (queue)
        g_object_set(queue, "leaky", leaky ? 2 /* downstream: drop the older */ : 0, "max-size-buffers", 1u,
            "max-size-bytes", 0u, "max-size-time", guint64(0), nullptr);
    return queue;
}

} // namespace camera_detail

CameraSession::CameraSession(std::shared_ptr<CameraDevice> device)
    : m_device(std::move(device))
    , m_impl(std::make_shared<Impl>())
{
    camera_detail::initialiseGStreamer();
    // Set here because Impl cannot know its own shared_ptr while it is being constructed. Queued
    // preview calls use it to notice that the session is gone.
    m_impl->weakSelf = m_impl;
}

CameraSession::~CameraSession() { stopRunning(); }

// Builds a new pipeline for each run and returns once it has been told to play; true does not mean
// that a frame has arrived. A session already running is left as it is.
bool CameraSession::startRunning()
{
    using namespace camera_detail;
    if (isRunning())
        return true;
    if (!m_device)
        return false;
    GstElement* source = m_device->impl().makeSourceBin();
    if (!source)
        return false;
    GstElement* pipeline = gst_pipeline_new("camera");
    GstElement* tee = make("tee");
    GstElement* stillQueue = makeOneFrameQueue(true);
    // Any raw format the source gives, BGRx first: a source that can give
    // it then needs no conversion for the preview or a still.
    GstCaps* stillCaps = gst_caps_from_string("video/x-raw,format=BGRx; video/x-raw");
    GstElement* stillSink = makeAppSink(stillCaps, newStillSample, m_impl.get());
    gst_caps_unref(stillCaps);
    // The preview's queue holds the source back while the scaler works: a
    // source that computes or decodes its frames (a test pattern, a
    // picture, a webcam's JPEG frames) then makes none that the preview
    // would drop unseen, and a still still gets the newest frame.
    GstElement* previewQueue = makeOneFrameQueue(false);
    // Width and height may each be anything up to the limit. Demanding square pixels makes the
    // scaler keep the picture's shape through its choice of size, not by stretching pixels.
    GstElement* scale = make("videoscale");
    GstElement* convert = make("videoconvert");
    // BGRA with its alpha filled is the image's own layout, so the
    // preview's frames are shown over GStreamer's memory without a copy.
    GstCaps* previewCaps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRA", "width", GST_TYPE_INT_RANGE,
        1, kPreviewLongSide, "height", GST_TYPE_INT_RANGE, 1, kPreviewLongSide, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1,
        nullptr);
    GstElement* previewSink = makeAppSink(previewCaps, newPreviewSample, m_impl.get());
    gst_caps_unref(previewCaps);
    GstElement* elements[] = { source, tee, stillQueue, stillSink, previewQueue, scale, convert, previewSink };
    bool built = true;
    // As in makeSourceBin(), every element that exists is handed to the pipeline, so releasing the
    // pipeline on failure frees them all.
    for (GstElement* element : elements)
        if (element)
            gst_bin_add(GST_BIN(pipeline), element);
        else
            built = false;
    built = built && gst_element_link_many(source, tee, stillQueue, stillSink, nullptr)
        && gst_element_link_many(tee, previewQueue, scale, convert, previewSink, nullptr);
    if (!built) {
        gst_object_unref(pipeline);
        return false;
    }
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, sessionMessage, m_impl.get(), nullptr);
    gst_object_unref(bus);
    {
        // The state is set before the pipeline plays: stopRunning() can then find the pipeline if
        // starting fails, and clearing the old sample cannot discard a frame of the new run.
        // Without the clearing, a still could return a picture from the previous run.
        std::lock_guard lock(m_impl->mutex);
        m_impl->pipeline = pipeline;
        m_impl->running = true;
        m_impl->failed = false;
        if (m_impl->fullSample) {
            gst_sample_unref(m_impl->fullSample);
            m_impl->fullSample = nullptr;
        }
    }
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        stopRunning();
        return false;
    }
    return true;
}

void CameraSession::stopRunning()
{
    GstElement* pipeline = nullptr;
    {
        std::lock_guard lock(m_impl->mutex);
        // Taking the pointer out under the lock means that only one caller tears the pipeline
        // down; a second call, or one on a session never started, finds null and returns.
        pipeline = std::exchange(m_impl->pipeline, nullptr);
        m_impl->running = false;
        // Stills that are waiting wake, see `running` false and finish without a picture.
        m_impl->frameCame.notify_all();
    }
    if (!pipeline)
        return;
    // Done without the lock: going to NULL waits for the streaming threads, and these may be
    // waiting for the same mutex in a sample callback. Once it returns, no more samples come in.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
    if (m_device && m_device->impl().kind == CameraDevice::Impl::Kind::Feed) {
        auto& device = m_device->impl();
        std::lock_guard lock(device.mutex);
        // Drops the device's hold on the source, so further pushes return false until another
        // session starts.
        if (device.feed) {
            gst_object_unref(device.feed);
            device.feed = nullptr;
        }
    }
}

bool CameraSession::isRunning() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->running;
}

ImageRef CameraSession::newestPreviewFrame() const
{
    std::lock_guard lock(m_impl->mutex);
    // Not cleared by stopping, so the last frame can still be shown afterwards.
    return m_impl->preview;
}

void CameraSession::setPreviewHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->previewHandler = std::move(handler);
}

std::uint64_t CameraSession::previewFrameCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->previewCount;
}

namespace camera_detail {

// The newest full-size frame, waiting up to the still time-out for a
// first one; null when the session stopped, failed or timed out.
GstSample* waitForFullSample(CameraSession::Impl& impl)
{
    std::unique_lock lock(impl.mutex);
    // Three things end the wait early: a stop, a failure or a sample. A sample that is already
    // there is returned without waiting.
    const auto ready = [&] { return !impl.running || impl.failed || impl.fullSample; };
    impl.frameCame.wait_for(lock, std::chrono::duration<double>(CameraSession::kStillTimeout), ready);
    // A stop or failure outranks a stored sample. The reference returned is the caller's to
    // release.
    if (!impl.running || impl.failed || !impl.fullSample)
        return nullptr;
    return gst_sample_ref(impl.fullSample);
}

ImageRef decodeFullSample(GstSample* sample)
{
    GstCaps* bgrx = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
    GError* error = nullptr;
    // Converts whatever raw format the source gave to BGRx, with no time limit, so it blocks the
    // calling thread until done.
    GstSample* converted = gst_video_convert_sample(sample, bgrx, GST_CLOCK_TIME_NONE, &error);
    gst_caps_unref(bgrx);
    if (error)
        g_error_free(error);
    if (!converted)
        return nullptr;
    auto image = imageFromSample(converted);
    gst_sample_unref(converted);
    return image;
}

} // namespace camera_detail

void CameraSession::captureStill(StillCompletion completion)
{
    // The block holds the shared state and not the session, so the session may be destroyed
    // meanwhile; its destructor stops the run and so ends the wait.
    DispatchQueue::global()->async([impl = m_impl, completion = std::move(completion)] {
        std::optional<Data> jpeg;
        if (GstSample* sample = camera_detail::waitForFullSample(*impl)) {
            if (auto image = camera_detail::decodeFullSample(sample)) {
                Data bytes = image->jpegData(camera_detail::kStillJPEGQuality);
                if (!bytes.empty())
                    jpeg = std::move(bytes);
            }
            gst_sample_unref(sample);
        }
        // Called on the background queue, with nullopt if no frame came or it could not be decoded
        // or encoded.
        if (completion)
            completion(std::move(jpeg));
    });
}

ImageRef CameraSession::newestFullFrame() const
{
    GstSample* sample = nullptr;
    {
        std::lock_guard lock(m_impl->mutex);
        // Only the reference is taken under the lock, so decoding does not hold up new frames.
        // Unlike captureStill() this does not wait for a first frame, but the conversion runs on
        // the caller's thread.
        if (m_impl->fullSample)
            sample = gst_sample_ref(m_impl->fullSample);
    }
    if (!sample)
        return nullptr;
    auto image = camera_detail::decodeFullSample(sample);
    gst_sample_unref(sample);
    return image;
}

} // namespace platform
