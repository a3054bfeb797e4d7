#include "platform/ui/WebKitWebViewEngine.h"

#include <webkit/webkit.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"
#include "platform/net/URLCredentialStorage.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/HostNativeLayer.h"
#include "platform/ui/Window.h"

namespace platform {

namespace webkit_engine_detail {

double now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string lowercase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Word-processing documents, spreadsheets and presentations: the engine
// has no renderer for them.
bool isOfficeMIMEType(std::string_view mimeType)
{
    const std::string type = lowercase(mimeType);
    static constexpr std::string_view kinds[] = { "application/msword", "application/vnd.ms-excel", "application/vnd.ms-powerpoint",
        "application/mspowerpnt", "application/powerpoint", "application/vnd.openxmlformats-officedocument",
        "application/x-iwork", "application/vnd.apple." };
    for (std::string_view kind : kinds)
        if (type.rfind(kind, 0) == 0)
            return true;
    return false;
}

bool hasOfficeExtension(std::string_view url)
{
    std::string path = lowercase(url.substr(0, url.find_first_of("?#")));
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    const std::string extension = path.substr(dot + 1);
    static constexpr std::string_view extensions[] = { "doc", "docx", "xls", "xlsx", "ppt", "pptx", "pps", "ppsx", "pages", "numbers", "key" };
    return std::find(std::begin(extensions), std::end(extensions), extension) != std::end(extensions);
}

Error engineError(int code, const std::string& description, const std::string& url)
{
    auto info = Value::dictionary({ { Error::kLocalizedDescriptionKey, description } });
    if (!url.empty())
        info.set(Error::kURLKey, url);
    return Error(kWebKitEngineErrorDomain, code, info);
}

// One asynchronous answer awaited by turning the main run loop. The box is
// shared with the engine's callback, which may arrive after the waiter
// gave up.
template <typename T>
struct Awaited {
    bool done { false };
    T value {};
    std::string failure;
};

template <typename T>
bool awaitOnMainLoop(const std::shared_ptr<Awaited<T>>& box, double seconds)
{
    auto loop = RunLoop::main();
    const double deadline = now() + seconds;
    while (!box->done) {
        const double remaining = deadline - now();
        if (remaining <= 0)
            return false;
        loop->runInMode(kDefaultRunLoopMode, remaining, true);
    }
    return true;
}

class WebKitEngine : public WebViewEngine {
public:
    explicit WebKitEngine(const WebKitEngineOptions& options) : m_options(options)
    {
        m_webView = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
        WebKitSettings* settings = webkit_web_view_get_settings(m_webView);
        webkit_settings_set_print_backgrounds(settings, TRUE);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        g_signal_connect(m_webView, "load-changed", G_CALLBACK(onLoadChanged), this);
        g_signal_connect(m_webView, "load-failed", G_CALLBACK(onLoadFailed), this);
        g_signal_connect(m_webView, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
        g_signal_connect(m_webView, "decide-policy", G_CALLBACK(onDecidePolicy), this);
        g_signal_connect(m_webView, "authenticate", G_CALLBACK(onAuthenticate), this);
        // On screen the page sits in this clip, which shows only the part
        // of the view that the views around it leave visible.
        m_clip = GTK_WIDGET(g_object_ref_sink(gtk_overlay_new()));
        gtk_widget_set_overflow(m_clip, GTK_OVERFLOW_HIDDEN);
        g_signal_connect(m_clip, "get-child-position", G_CALLBACK(onPagePosition), this);
        // Watches (before the page, taking nothing) the keys the page gets.
        m_keys = gtk_event_controller_key_new();
        gtk_event_controller_set_propagation_phase(m_keys, GTK_PHASE_CAPTURE);
        g_signal_connect(m_keys, "key-released", G_CALLBACK(onKeyReleased), this);
        gtk_widget_add_controller(GTK_WIDGET(m_webView), m_keys);
        watchClicksHandled();
    }

    ~WebKitEngine() override
    {
        *m_alive = false;
        leaveHost();
        RunLoop::main()->cancelPerforms(this);
        RunLoop::main()->cancelPerforms(&m_snapshotDue);
        g_signal_handlers_disconnect_by_data(m_keys, this);
        WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(m_webView);
        g_signal_handlers_disconnect_by_data(content, this);
        webkit_user_content_manager_unregister_script_message_handler(content, kClickHandler, kClickWorld);
        g_signal_handlers_disconnect_by_data(m_webView, this);
        g_signal_handlers_disconnect_by_data(m_clip, this);
        if (gtk_widget_get_parent(GTK_WIDGET(m_webView)) == m_clip)
            gtk_overlay_remove_overlay(GTK_OVERLAY(m_clip), GTK_WIDGET(m_webView));
        g_clear_object(&m_clip);
        if (m_snapshotCancel)
            g_cancellable_cancel(m_snapshotCancel);
        g_clear_object(&m_snapshotCancel);
        webkit_web_view_stop_loading(m_webView);
        g_object_unref(m_webView);
    }

    void load(WebView& view, const WebRequest& request) override
    {
        begin(view);
        if (hasOfficeExtension(request.url)) {
            refuseOfficeDocument(request.url);
            return;
        }
        allowAcceptedCertificate(request.url);
        WebKitURIRequest* uriRequest = webkit_uri_request_new(request.url.c_str());
        if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uriRequest))
            for (const auto& [field, value] : request.headers)
                soup_message_headers_replace(headers, field.c_str(), value.c_str());
        m_url = request.url;
        armTimeLimit(request.timeout);
        m_ownLoadPending = true;
        webkit_web_view_load_request(m_webView, uriRequest);
        g_object_unref(uriRequest);
    }

    void loadContent(WebView& view, const Data& content, const std::string& mimeType, const std::string& baseURL) override
    {
        begin(view);
        if (isOfficeMIMEType(mimeType) || hasOfficeExtension(baseURL)) {
            refuseOfficeDocument(baseURL);
            return;
        }
        m_url = baseURL;
        armTimeLimit(WebRequest().timeout);
        m_ownLoadPending = true;
        if (content.empty()) {
            // The engine takes no empty bytes; an empty page is the same.
            webkit_web_view_load_html(m_webView, "", baseURL.empty() ? nullptr : baseURL.c_str());
            return;
        }
        GBytes* bytes = g_bytes_new(content.data(), content.size());
        webkit_web_view_load_bytes(m_webView, bytes, mimeType.empty() ? "text/html" : mimeType.c_str(), "UTF-8",
            baseURL.empty() ? nullptr : baseURL.c_str());
        g_bytes_unref(bytes);
    }

    void stop(WebView&) override
    {
        m_active = false;
        m_ownLoadPending = false;
        m_stoppedURL = m_url;
        RunLoop::main()->cancelPerforms(this);
        webkit_web_view_stop_loading(m_webView);
    }

    std::string evaluateScript(WebView&, const std::string& script) override
    {
        auto box = std::make_shared<Awaited<std::string>>();
        GCancellable* cancellable = g_cancellable_new();
        webkit_web_view_evaluate_javascript(m_webView, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
            cancellable, onEvaluated, new std::shared_ptr<Awaited<std::string>>(box));
        const bool answered = awaitOnMainLoop(box, m_options.scriptDeadline);
        if (!answered) {
            // A script that does not come back holds the page's only thread;
            // ending the process is the one way to get it back.
            g_cancellable_cancel(cancellable);
            webkit_web_view_terminate_web_process(m_webView);
        }
        g_object_unref(cancellable);
        return answered ? box->value : std::string();
    }

    Status printToPDF(WebView&, const std::string& path, Size paperSize, const EdgeInsets& margins) override
    {
        if (paperSize.isEmpty() || margins.left + margins.right >= paperSize.width || margins.top + margins.bottom >= paperSize.height)
            return engineError(WebKitEngineErrorPrint, "The paper has no room inside its margins.", path);
        // Until a page has come into the view the engine has no frame to
        // print, and its print operation would crash.
        if (!m_hasPage)
            return engineError(WebKitEngineErrorPrint, "There is no page to print.", path);
        char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        if (!uri)
            return engineError(WebKitEngineErrorPrint, "The print file's path is not usable.", path);
        GtkPrintSettings* printSettings = gtk_print_settings_new();
        gtk_print_settings_set_printer(printSettings, "Print to File");
        gtk_print_settings_set(printSettings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        gtk_print_settings_set(printSettings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
        GtkPaperSize* paper = gtk_paper_size_new_custom("steward", "steward", paperSize.width, paperSize.height, GTK_UNIT_POINTS);
        GtkPageSetup* setup = gtk_page_setup_new();
        gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
        gtk_page_setup_set_paper_size(setup, paper);
        gtk_page_setup_set_top_margin(setup, margins.top, GTK_UNIT_POINTS);
        gtk_page_setup_set_bottom_margin(setup, margins.bottom, GTK_UNIT_POINTS);
        gtk_page_setup_set_left_margin(setup, margins.left, GTK_UNIT_POINTS);
        gtk_page_setup_set_right_margin(setup, margins.right, GTK_UNIT_POINTS);
        gtk_print_settings_set_paper_size(printSettings, paper);

        WebKitPrintOperation* operation = webkit_print_operation_new(m_webView);
        webkit_print_operation_set_print_settings(operation, printSettings);
        webkit_print_operation_set_page_setup(operation, setup);
        auto box = std::make_shared<Awaited<bool>>();
        auto* finishedBox = new std::shared_ptr<Awaited<bool>>(box);
        g_signal_connect_data(operation, "failed", G_CALLBACK(onPrintFailed), finishedBox, nullptr, GConnectFlags(0));
        g_signal_connect_data(operation, "finished", G_CALLBACK(onPrintFinished), finishedBox,
            [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Awaited<bool>>*>(data); }, GConnectFlags(0));
        webkit_print_operation_print(operation);
        const bool ended = awaitOnMainLoop(box, m_options.printDeadline);
        if (!ended) {
            // The page's process does not answer (a script that never
            // returns): end it, as an evaluation past its deadline does.
            g_signal_handlers_disconnect_by_func(operation, reinterpret_cast<gpointer>(onPrintFailed), finishedBox);
            webkit_web_view_terminate_web_process(m_webView);
        }
        g_object_unref(operation);
        g_object_unref(setup);
        gtk_paper_size_free(paper);
        g_object_unref(printSettings);
        if (!ended)
            return engineError(WebKitEngineErrorPrint, "Printing the page took too long.", path);
        if (!box->failure.empty())
            return engineError(WebKitEngineErrorPrint, box->failure, path);
        return {};
    }

    std::shared_ptr<Image> snapshot(WebView&) override
    {
        auto box = std::make_shared<Awaited<std::shared_ptr<Image>>>();
        GCancellable* cancellable = g_cancellable_new();
        webkit_web_view_get_snapshot(m_webView, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, cancellable, onSnapshot,
            new std::shared_ptr<Awaited<std::shared_ptr<Image>>>(box));
        if (!awaitOnMainLoop(box, m_options.scriptDeadline))
            g_cancellable_cancel(cancellable);
        g_object_unref(cancellable);
        return box->done ? box->value : nullptr;
    }

    void frameDidChange(WebView& view, const Rect& frame) override
    {
        follow(view);
        if (gtk_widget_get_parent(GTK_WIDGET(m_webView)))
            return;
        allocateOffScreen(frame);
    }

private:
    // Off screen nothing allocates the widget: give it the view's size so
    // that the page lays out at that viewport.
    void allocateOffScreen(const Rect& frame)
    {
        GtkAllocation allocation { 0, 0, std::max(1, static_cast<int>(frame.width())), std::max(1, static_cast<int>(frame.height())) };
        int minimum = 0, natural = 0;
        gtk_widget_measure(GTK_WIDGET(m_webView), GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr, nullptr);
        gtk_widget_measure(GTK_WIDGET(m_webView), GTK_ORIENTATION_VERTICAL, allocation.width, &minimum, &natural, nullptr, nullptr);
        gtk_widget_size_allocate(GTK_WIDGET(m_webView), &allocation, -1);
    }

    // On screen the widget sits over the view's frame in the desktop
    // host's overlay, so that pages take clicks, keys and scrolling; each
    // frame of the overlay it follows the view (frame, scrolling of the
    // views around it, hiding, leaving the window).
    void follow(WebView& view)
    {
        m_placedView = &view;
        auto* overlay = static_cast<GtkWidget*>(hostNativeLayer().container);
        if (!overlay || m_overlay)
            return;
        m_overlay = overlay;
        g_object_add_weak_pointer(G_OBJECT(m_overlay), reinterpret_cast<gpointer*>(&m_overlay));
        m_tick = gtk_widget_add_tick_callback(m_overlay, onOverlayTick, this, nullptr);
        m_positionHandler = g_signal_connect(m_overlay, "get-child-position", G_CALLBACK(onChildPosition), this);
        place();
    }

    void leaveHost()
    {
        if (!m_overlay)
            return;
        gtk_widget_remove_tick_callback(m_overlay, m_tick);
        g_signal_handler_disconnect(m_overlay, m_positionHandler);
        if (gtk_widget_get_parent(m_clip) == m_overlay)
            gtk_overlay_remove_overlay(GTK_OVERLAY(m_overlay), m_clip);
        g_object_remove_weak_pointer(G_OBJECT(m_overlay), reinterpret_cast<gpointer*>(&m_overlay));
        m_overlay = nullptr;
    }

    // Where the view is in desktop pixels of the host's window: its whole
    // frame, and the part of it that the window and the clipping views
    // around it (scroll views) leave visible, which may be empty.
    struct Placement {
        GdkRectangle frame {};
        GdkRectangle visible {};
        bool operator==(const Placement& other) const
        {
            const auto same = [](const GdkRectangle& a, const GdkRectangle& b) {
                return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
            };
            return same(frame, other.frame) && same(visible, other.visible);
        }
    };

    static GdkRectangle pixels(const Rect& inWindow, const Window& window)
    {
        const double zoom = hostNativeLayer().zoom;
        const auto edge = [zoom](double points) { return static_cast<int>(std::lround(points * zoom)); };
        const double x = window.frame().x() + inWindow.x(), y = window.frame().y() + inWindow.y();
        const int left = edge(x), top = edge(y);
        return GdkRectangle { left, top, std::max(0, edge(x + inWindow.width()) - left), std::max(0, edge(y + inWindow.height()) - top) };
    }

    // None while the view is not in a window shown there.
    std::optional<Placement> placementOnScreen(const WebView& view) const
    {
        Window* window = view.window();
        if (!window)
            return std::nullopt;
        bool shown = false;
        for (const auto& w : ApplicationWindows::shared().windows())
            shown = shown || w.get() == window;
        if (!shown)
            return std::nullopt;
        const Rect inWindow = view.convertRectTo(view.bounds(), nullptr);
        Rect visible = inWindow.intersection(window->bounds());
        for (const View* v = view.superview(); v && v != window; v = v->superview())
            if (v->clipsToBounds())
                visible = visible.intersection(v->convertRectTo(v->bounds(), nullptr));
        Placement placement { pixels(inWindow, *window), visible.isEmpty() ? GdkRectangle {} : pixels(visible, *window) };
        placement.frame.width = std::max(1, placement.frame.width);
        placement.frame.height = std::max(1, placement.frame.height);
        return placement;
    }

    static bool hiddenOnScreen(const View& view)
    {
        for (const View* v = &view; v; v = v->superview())
            if (v->isHidden() || v->alpha() <= 0)
                return true;
        return false;
    }

    // Whether a tap on the page would reach the view: nothing drawn over
    // it (a dialog, an alert's dimming, a sheet) at its middle or at four
    // points around it, and touches taken. A probe: it changes nothing.
    static bool takesTouches(const WebView& view)
    {
        if (ApplicationWindows::shared().isIgnoringInteractionEvents())
            return false;
        Window* window = view.window();
        if (!window)
            return false;
        Rect visible = view.convertRectTo(view.bounds(), nullptr).intersection(window->bounds());
        if (visible.isEmpty())
            return false;
        const double xs[] = { 0.5, 0.25, 0.75, 0.25, 0.75 }, ys[] = { 0.5, 0.25, 0.25, 0.75, 0.75 };
        for (std::size_t i = 0; i < std::size(xs); ++i) {
            const Point inWindow { visible.x() + visible.width() * xs[i], visible.y() + visible.height() * ys[i] };
            const Point onScreen { inWindow.x + window->frame().x(), inWindow.y + window->frame().y() };
            if (ApplicationWindows::shared().windowForTouch(onScreen).get() != window)
                return false;
            auto hit = window->hitTest(inWindow, nullptr);
            if (!hit || (hit.get() != &view && !hit->isDescendantOf(&view)))
                return false;
        }
        return true;
    }

    void place()
    {
        if (!m_overlay)
            return;
        GtkWidget* page = GTK_WIDGET(m_webView);
        const bool inOverlay = gtk_widget_get_parent(m_clip) == m_overlay;
        WebView* view = m_placedView;
        const auto placement = view ? placementOnScreen(*view) : std::nullopt;
        if (!placement) {
            if (view)
                view->setPageInput({});
            if (inOverlay) {
                gtk_overlay_remove_overlay(GTK_OVERLAY(m_overlay), m_clip);
                gtk_overlay_remove_overlay(GTK_OVERLAY(m_clip), page);
                webkit_web_view_set_zoom_level(m_webView, 1);
                if (view)
                    allocateOffScreen(view->frame());
            }
            return;
        }
        if (!inOverlay) {
            if (!gtk_widget_get_parent(page)) {
                gtk_overlay_add_overlay(GTK_OVERLAY(m_clip), page);
                gtk_overlay_set_clip_overlay(GTK_OVERLAY(m_clip), page, TRUE);
            }
            gtk_overlay_add_overlay(GTK_OVERLAY(m_overlay), m_clip);
            gtk_overlay_set_clip_overlay(GTK_OVERLAY(m_overlay), m_clip, TRUE);
        }
        // The page keeps the view's size in CSS pixels at the host's zoom.
        const double zoom = hostNativeLayer().zoom;
        if (webkit_web_view_get_zoom_level(m_webView) != zoom)
            webkit_web_view_set_zoom_level(m_webView, zoom);
        const bool visible = !hiddenOnScreen(*view) && placement->visible.width > 0 && placement->visible.height > 0;
        if (gtk_widget_get_visible(m_clip) != visible)
            gtk_widget_set_visible(m_clip, visible);
        // Covered, the page lets clicks through to the host's drawing area,
        // and so to what lies over it.
        const bool targetable = visible && takesTouches(*view);
        if (gtk_widget_get_can_target(m_clip) != targetable)
            gtk_widget_set_can_target(m_clip, targetable);
        view->setPageInput({ targetable, targetable && hasKeyboard() });
        if (!inOverlay || !(*placement == m_placement)) {
            m_placement = *placement;
            gtk_widget_queue_allocate(m_overlay);
            gtk_widget_queue_allocate(m_clip);
            m_snapshotDue = true;
        } else if (m_snapshotDue && visible && !m_active) {
            // A page that loaded before it came on screen (or at another
            // size) is drawn again once it has settled there.
            m_snapshotDue = false;
            requestScreenSnapshot();
        }
    }

    // The page's widget (or one inside it) holds the focus of a window that
    // is active: keys go to the page.
    bool hasKeyboard() const
    {
        GtkWidget* page = GTK_WIDGET(m_webView);
        GtkRoot* root = gtk_widget_get_root(page);
        if (!root || !GTK_IS_WINDOW(root) || !gtk_window_is_active(GTK_WINDOW(root)))
            return false;
        GtkWidget* focus = gtk_root_get_focus(root);
        return focus && (focus == page || gtk_widget_is_ancestor(focus, page));
    }

    // Every page (and frame) gets a script of this engine's, in a script
    // world of its own that the page's scripts cannot reach, that tells the
    // engine of each mouse button release the page's process dispatched.
    // Only releases the user made count (not ones a page's script makes).
    // It runs in pages whose own scripts are off, too.
    static constexpr const char* kClickWorld = "steward-page-input";
    static constexpr const char* kClickHandler = "stewardClickHandled";

    void watchClicksHandled()
    {
        WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(m_webView);
        if (!webkit_user_content_manager_register_script_message_handler(content, kClickHandler, kClickWorld))
            return;
        g_signal_connect(content, (std::string("script-message-received::") + kClickHandler).c_str(), G_CALLBACK(onClickHandled), this);
        const std::string source = std::string("window.addEventListener('mouseup', function (event) {\n"
                                               "    if (event.isTrusted)\n"
                                               "        window.webkit.messageHandlers.")
            + kClickHandler + ".postMessage(0);\n}, true);\n";
        WebKitUserScript* script = webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kClickWorld, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }

    static void onClickHandled(WebKitUserContentManager*, JSCValue* value, gpointer data)
    {
        keepScriptContext(value);
        if (auto view = static_cast<WebKitEngine*>(data)->owner())
            view->notifyPageClickHandled();
    }

    // Keys the page took change what it shows: the picture screenshots draw
    // is taken again once the typing pauses.
    static void onKeyReleased(GtkEventControllerKey*, guint, guint, GdkModifierType, gpointer data)
    {
        auto* self = static_cast<WebKitEngine*>(data);
        const void* tag = &self->m_snapshotDue;
        RunLoop::main()->cancelPerforms(tag);
        RunLoop::main()->performAfterDelay(0.15, tag, [self, alive = std::weak_ptr<bool>(self->m_alive)] {
            const auto living = alive.lock();
            if (living && *living && !self->m_active)
                self->requestScreenSnapshot();
        });
    }

    static gboolean onOverlayTick(GtkWidget*, GdkFrameClock*, gpointer data)
    {
        static_cast<WebKitEngine*>(data)->place();
        return G_SOURCE_CONTINUE;
    }

    // The clip covers the visible part of the view in the host's overlay.
    static gboolean onChildPosition(GtkOverlay*, GtkWidget* child, GdkRectangle* allocation, gpointer data)
    {
        auto* self = static_cast<WebKitEngine*>(data);
        if (child != self->m_clip)
            return FALSE;
        *allocation = self->m_placement.visible;
        return TRUE;
    }

    // The page keeps the view's whole frame, offset inside the clip.
    static gboolean onPagePosition(GtkOverlay*, GtkWidget* child, GdkRectangle* allocation, gpointer data)
    {
        auto* self = static_cast<WebKitEngine*>(data);
        if (child != GTK_WIDGET(self->m_webView))
            return FALSE;
        const Placement& p = self->m_placement;
        *allocation = GdkRectangle { p.frame.x - p.visible.x, p.frame.y - p.visible.y, p.frame.width, p.frame.height };
        return TRUE;
    }

    void begin(WebView& view)
    {
        // Pages from outside run no scripts and reach no other file.
        WebKitSettings* settings = webkit_web_view_get_settings(m_webView);
        webkit_settings_set_enable_javascript_markup(settings, !view.restrictsContent());
        webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
        webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
        follow(view);
        m_owner = view.self();
        m_active = true;
        RunLoop::main()->cancelPerforms(this);
    }

    std::shared_ptr<WebView> owner() const { return std::static_pointer_cast<WebView>(m_owner.lock()); }

    void armTimeLimit(double seconds)
    {
        if (seconds <= 0)
            return;
        RunLoop::main()->performAfterDelay(seconds, this, [this] {
            if (!m_active)
                return;
            m_active = false;
            m_stoppedURL = m_url;
            webkit_web_view_stop_loading(m_webView);
            if (auto view = owner())
                view->notifyDidFail(engineError(WebKitEngineErrorTimedOut, "The request timed out.", m_url));
        });
    }

    void refuseOfficeDocument(const std::string& url)
    {
        m_active = false;
        if (auto view = owner())
            view->notifyDidFail(engineError(WebKitEngineErrorOfficeDocument, "Office documents cannot be shown here.", url));
    }

    void finishLoad(const std::optional<Error>& failure)
    {
        if (!m_active)
            return;
        m_active = false;
        RunLoop::main()->cancelPerforms(this);
        auto view = owner();
        if (!view)
            return;
        if (failure) {
            view->notifyDidFail(*failure);
            return;
        }
        requestScreenSnapshot();
        view->notifyDidFinish();
    }

    // The picture screenshots draw; taken without waiting.
    void requestScreenSnapshot()
    {
        if (m_snapshotCancel)
            g_cancellable_cancel(m_snapshotCancel);
        g_clear_object(&m_snapshotCancel);
        m_snapshotCancel = g_cancellable_new();
        webkit_web_view_get_snapshot(m_webView, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, m_snapshotCancel,
            onScreenSnapshot, new ScreenSnapshotRequest { m_alive, this });
    }

    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
    {
        auto* self = static_cast<WebKitEngine*>(data);
        if (event == WEBKIT_LOAD_STARTED)
            self->loadStarted();
        else if (event == WEBKIT_LOAD_COMMITTED)
            self->m_hasPage = true;
        else if (event == WEBKIT_LOAD_FINISHED && std::exchange(self->m_staleFinishPending, false))
            return;
        else if (event == WEBKIT_LOAD_FINISHED)
            self->finishLoad(std::nullopt);
    }

    static WebViewNavigationType navigationType(WebKitNavigationType type)
    {
        switch (type) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
            return WebViewNavigationType::LinkClicked;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
            return WebViewNavigationType::FormSubmitted;
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
            return WebViewNavigationType::BackForward;
        case WEBKIT_NAVIGATION_TYPE_RELOAD:
            return WebViewNavigationType::Reload;
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
            return WebViewNavigationType::FormResubmitted;
        default:
            return WebViewNavigationType::Other;
        }
    }

    static WebRequest requestOf(WebKitURIRequest* uriRequest)
    {
        WebRequest request;
        if (const char* uri = webkit_uri_request_get_uri(uriRequest))
            request.url = uri;
        if (const char* method = webkit_uri_request_get_http_method(uriRequest))
            request.method = method;
        if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uriRequest)) {
            SoupMessageHeadersIter iter;
            soup_message_headers_iter_init(&iter, headers);
            const char* name = nullptr;
            const char* value = nullptr;
            while (soup_message_headers_iter_next(&iter, &name, &value))
                request.headers[name] = value;
        }
        return request;
    }

    // Navigations the page starts (links, forms, scripts, its own history;
    // in any frame) go to the view's delegate, which may refuse them.
    // This engine's own loads were asked before they began, and redirects
    // belong to the navigation that was let through.
    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
    {
        auto* self = static_cast<WebKitEngine*>(data);
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
            return FALSE;
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        auto view = self->owner();
        // A server redirect continues a load already under way (the
        // engine's own or the page's): asked only when the view wants it.
        const bool redirect = webkit_navigation_action_is_redirect(action);
        if (!view || (redirect ? !view->asksAboutRedirects() : self->m_ownLoadPending))
            return FALSE;
        const WebRequest request = requestOf(webkit_navigation_action_get_request(action));
        const WebViewNavigationType navigation = navigationType(webkit_navigation_action_get_navigation_type(action));
        // The delegate may load something else meanwhile; the decision
        // stays valid until answered.
        g_object_ref(decision);
        const bool allowed = view->shouldStartPageNavigation(request, navigation);
        if (allowed) {
            if (!redirect) {
                self->m_pageNavigation = request;
                self->m_pageNavigationType = navigation;
            }
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        g_object_unref(decision);
        return TRUE;
    }

    // A main-frame load began: the engine's own, or a navigation of the
    // page, which the view then records and reports like its own loads.
    void loadStarted()
    {
        if (m_ownLoadPending) {
            m_ownLoadPending = false;
            return;
        }
        auto view = owner();
        if (!view)
            return;
        // The engine's address still names the page being left here; the
        // navigation let through names the new one.
        WebRequest request;
        WebViewNavigationType type = WebViewNavigationType::Other;
        if (m_pageNavigation) {
            request = *m_pageNavigation;
            type = m_pageNavigationType;
        } else if (const char* uri = webkit_web_view_get_uri(m_webView)) {
            request.url = uri;
        }
        m_pageNavigation.reset();
        m_url = request.url;
        m_active = true;
        RunLoop::main()->cancelPerforms(this);
        armTimeLimit(request.timeout);
        view->notifyPageNavigationDidStart(request, type);
    }

    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data)
    {
        auto* self = static_cast<WebKitEngine*>(data);
        // The cancellation of a load this engine stopped (its time limit,
        // stop()) arrives later, maybe during the next load: not that
        // load's failure.
        if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED && uri
            && !self->m_stoppedURL.empty() && self->m_stoppedURL == uri) {
            self->m_stoppedURL.clear();
            // Its end follows: not the next load's either.
            self->m_staleFinishPending = true;
            return TRUE;
        }
        self->finishLoad(Error(g_quark_to_string(error->domain), error->code,
            Value::dictionary({ { Error::kLocalizedDescriptionKey, std::string(error->message) }, { Error::kURLKey, std::string(uri ? uri : "") } })));
        return TRUE;
    }

    // A certificate the application accepted for the page's host (one the
    // system's authorities do not vouch for) is allowed for that host
    // before the load; any other still fails it.
    void allowAcceptedCertificate(const std::string& url)
    {
        GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
        if (!uri)
            return;
        const char* host = g_uri_get_host(uri);
        const bool secure = g_strcmp0(g_uri_get_scheme(uri), "https") == 0;
        std::optional<std::string> der = host && secure ? URLCredentialStorage::shared().acceptedCertificate(host) : std::nullopt;
        if (der && !der->empty()) {
            gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(der->data()), der->size());
            std::string pem = "-----BEGIN CERTIFICATE-----\n";
            for (std::string_view rest(base64); !rest.empty(); rest.remove_prefix(std::min<std::size_t>(64, rest.size())))
                pem.append(rest.substr(0, 64)).append("\n");
            pem += "-----END CERTIFICATE-----\n";
            g_free(base64);
            if (GTlsCertificate* certificate = g_tls_certificate_new_from_pem(pem.c_str(), -1, nullptr)) {
                webkit_network_session_allow_tls_certificate_for_host(webkit_web_view_get_network_session(m_webView), certificate, host);
                g_object_unref(certificate);
            }
        }
        g_uri_unref(uri);
    }

    // A server's password challenge is answered once with the session's
    // default credential of its protection space; a second try, or none
    // stored, is cancelled (the load fails) rather than shown as a dialog
    // of the engine's.
    static gboolean onAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer)
    {
        URLProtectionSpace space;
        space.host = webkit_authentication_request_get_host(request);
        space.port = static_cast<int>(webkit_authentication_request_get_port(request));
        space.realm = webkit_authentication_request_get_realm(request) ? webkit_authentication_request_get_realm(request) : "";
        if (WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request)) {
            space.protocol = webkit_security_origin_get_protocol(origin) ? webkit_security_origin_get_protocol(origin) : "";
            webkit_security_origin_unref(origin);
        }
        std::shared_ptr<URLCredential> stored = webkit_authentication_request_is_retry(request)
            ? nullptr
            : URLCredentialStorage::shared().defaultCredential(space);
        if (!stored) {
            webkit_authentication_request_cancel(request);
            return TRUE;
        }
        WebKitCredential* credential = webkit_credential_new(stored->user().c_str(), stored->password().c_str(),
            WEBKIT_CREDENTIAL_PERSISTENCE_NONE);
        webkit_authentication_request_authenticate(request, credential);
        webkit_credential_free(credential);
        return TRUE;
    }

    static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
    {
        auto* self = static_cast<WebKitEngine*>(data);
        self->finishLoad(engineError(WebKitEngineErrorTimedOut, "The page's process ended.", self->m_url));
    }

    // Script answers live in a JavaScript context of this process that the
    // engine drops when idle, taking its virtual machine down with it. That
    // teardown runs the standard library's shared pointers of the engine's
    // build through this program's instrumented copies, which the sanitizer
    // then reports; the context (one per process) is kept instead.
    static void keepScriptContext(JSCValue* value)
    {
        static JSCContext* kept = nullptr;
        if (!kept)
            kept = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    }

    static void onEvaluated(GObject* source, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<std::shared_ptr<Awaited<std::string>>> box(static_cast<std::shared_ptr<Awaited<std::string>>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) {
            keepScriptContext(value);
            if (jsc_value_is_string(value) || jsc_value_is_number(value) || jsc_value_is_boolean(value)) {
                char* text = jsc_value_to_string(value);
                (*box)->value = text ? text : "";
                g_free(text);
            }
            g_object_unref(value);
        }
        if (error)
            g_error_free(error);
        (*box)->done = true;
    }

    static void onPrintFinished(WebKitPrintOperation*, gpointer data)
    {
        (*static_cast<std::shared_ptr<Awaited<bool>>*>(data))->done = true;
    }

    static void onPrintFailed(WebKitPrintOperation*, GError* error, gpointer data)
    {
        auto& box = *static_cast<std::shared_ptr<Awaited<bool>>*>(data);
        box->failure = error && error->message ? error->message : "The page could not be printed.";
    }

    static std::shared_ptr<Image> imageOfTexture(GdkTexture* texture)
    {
        GBytes* png = gdk_texture_save_to_png_bytes(texture);
        gsize size = 0;
        const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(png, &size));
        auto image = Image::fromData(Data(bytes, bytes + size));
        g_bytes_unref(png);
        return image;
    }

    static void onSnapshot(GObject* source, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<std::shared_ptr<Awaited<std::shared_ptr<Image>>>> box(
            static_cast<std::shared_ptr<Awaited<std::shared_ptr<Image>>>*>(data));
        GError* error = nullptr;
        if (GdkTexture* texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error)) {
            (*box)->value = imageOfTexture(texture);
            g_object_unref(texture);
        }
        if (error)
            g_error_free(error);
        (*box)->done = true;
    }

    struct ScreenSnapshotRequest {
        std::shared_ptr<bool> alive;
        WebKitEngine* engine;
    };

    static void onScreenSnapshot(GObject* source, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<ScreenSnapshotRequest> request(static_cast<ScreenSnapshotRequest*>(data));
        GError* error = nullptr;
        GdkTexture* texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (error)
            g_error_free(error);
        if (cancelled || !*request->alive) {
            // The engine may be gone: touch nothing of it.
            if (texture)
                g_object_unref(texture);
            return;
        }
        auto* self = request->engine;
        g_clear_object(&self->m_snapshotCancel);
        if (texture) {
            if (auto view = self->owner())
                view->setEngineSnapshot(imageOfTexture(texture));
            g_object_unref(texture);
        }
    }

    WebKitEngineOptions m_options;
    WebKitWebView* m_webView { nullptr };
    std::weak_ptr<View> m_owner;
    std::string m_url;
    // The address of the last load this engine stopped itself.
    std::string m_stoppedURL;
    bool m_staleFinishPending { false };
    // A load is running whose end the view has not heard of.
    bool m_active { false };
    // A load has committed a page (main frame) into the view.
    bool m_hasPage { false };
    GCancellable* m_snapshotCancel { nullptr };
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // The view that owns this engine (and so outlives it), which the
    // widget follows on screen.
    WebView* m_placedView { nullptr };
    // The host's overlay while there is one (cleared when it goes).
    GtkWidget* m_overlay { nullptr };
    guint m_tick { 0 };
    gulong m_positionHandler { 0 };
    // The page's clip in the host's overlay (owned; the page is in it only
    // while on screen), and where the clip and the page go.
    GtkWidget* m_clip { nullptr };
    Placement m_placement {};
    // The placement changed since the last snapshot for screenshots.
    bool m_snapshotDue { false };
    // The page's key watcher (owned by the page's widget).
    GtkEventController* m_keys { nullptr };
    // A load this engine started has not begun yet: navigations until
    // then are its own, not the page's.
    bool m_ownLoadPending { false };
    // The page's last navigation the delegate let through.
    std::optional<WebRequest> m_pageNavigation;
    WebViewNavigationType m_pageNavigationType { WebViewNavigationType::Other };
};

} // namespace webkit_engine_detail

bool webKitEngineAvailable()
{
    static const bool available = [] {
        // GTK's print-to-file records its files under the application's name.
        if (!g_get_application_name())
            g_set_application_name("Steward");
        return gtk_init_check();
    }();
    return available;
}

namespace webkit_engine_detail {

std::optional<std::pair<const char*, std::int64_t>> urlCodeOf(const Error& error)
{
    using Mapped = std::pair<const char*, std::int64_t>;
    const std::string& domain = error.domain();
    const std::int64_t code = error.code();
    auto is = [&](GQuark quark) { return domain == g_quark_to_string(quark); };
    if (domain == kWebKitEngineErrorDomain && code == WebKitEngineErrorTimedOut)
        return Mapped { kURLErrorDomain, kURLErrorTimedOut };
    if (is(WEBKIT_POLICY_ERROR)) {
        // The platform's web error codes are the engine's policy codes.
        switch (code) {
        case WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE:
        case WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI:
        case WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE:
        case WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT:
            return Mapped { kWebKitErrorDomain, code };
        default:
            return std::nullopt;
        }
    }
    if (is(WEBKIT_NETWORK_ERROR)) {
        switch (code) {
        case WEBKIT_NETWORK_ERROR_CANCELLED:
            return Mapped { kURLErrorDomain, kURLErrorCancelled };
        case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
            return Mapped { kURLErrorDomain, kURLErrorUnsupportedURL };
        case WEBKIT_NETWORK_ERROR_TRANSPORT:
            return Mapped { kURLErrorDomain, kURLErrorNetworkConnectionLost };
        default:
            return std::nullopt;
        }
    }
    if (is(G_IO_ERROR)) {
        switch (code) {
        case G_IO_ERROR_CANCELLED:
            return Mapped { kURLErrorDomain, kURLErrorCancelled };
        case G_IO_ERROR_TIMED_OUT:
            return Mapped { kURLErrorDomain, kURLErrorTimedOut };
        case G_IO_ERROR_HOST_NOT_FOUND:
            return Mapped { kURLErrorDomain, kURLErrorCannotFindHost };
        case G_IO_ERROR_NETWORK_UNREACHABLE:
            return Mapped { kURLErrorDomain, kURLErrorNotConnectedToInternet };
        case G_IO_ERROR_HOST_UNREACHABLE:
        case G_IO_ERROR_CONNECTION_REFUSED:
            return Mapped { kURLErrorDomain, kURLErrorCannotConnectToHost };
        case G_IO_ERROR_CONNECTION_CLOSED:
        case G_IO_ERROR_NOT_CONNECTED:
        case G_IO_ERROR_PARTIAL_INPUT: // the answer ended early
            return Mapped { kURLErrorDomain, kURLErrorNetworkConnectionLost };
        default:
            return std::nullopt;
        }
    }
    if (is(G_RESOLVER_ERROR)) {
        // A resolver that cannot ask anyone: no network.
        return Mapped { kURLErrorDomain, code == G_RESOLVER_ERROR_TEMPORARY_FAILURE ? kURLErrorNotConnectedToInternet : kURLErrorCannotFindHost };
    }
    if (is(G_TLS_ERROR))
        return Mapped { kURLErrorDomain, code == G_TLS_ERROR_BAD_CERTIFICATE ? kURLErrorServerCertificateUntrusted : kURLErrorSecureConnectionFailed };
    if (is(SOUP_SESSION_ERROR)) {
        if (code == SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS)
            return Mapped { kURLErrorDomain, kURLErrorHTTPTooManyRedirects };
        return Mapped { kURLErrorDomain, kURLErrorBadServerResponse };
    }
    return std::nullopt;
}

} // namespace webkit_engine_detail

Error webLoadErrorInURLCodes(const Error& error)
{
    auto mapped = webkit_engine_detail::urlCodeOf(error);
    if (!mapped)
        return error;
    Error converted(mapped->first, mapped->second, error.userInfo());
    return converted.withUnderlyingError(error);
}

std::unique_ptr<WebViewEngine> makeWebKitWebViewEngine(const WebKitEngineOptions& options)
{
    return std::make_unique<webkit_engine_detail::WebKitEngine>(options);
}

} // namespace platform
