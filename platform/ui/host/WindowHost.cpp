#include "platform/ui/host/WindowHost.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "platform/foundation/Application.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/private/CairoBridge.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/MailComposeViewController.h"

#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

int g_status = 0;

double now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void installScheduler()
{
    View::setDeferredCallScheduler([](double delay, std::function<void()> call) {
        RunLoop::main()->performAfterDelay(std::max(0.0, delay), nullptr, std::move(call));
    });
}

gboolean onSignal(gpointer)
{
    Application::sharedApplication()->terminate();
    return G_SOURCE_CONTINUE;
}

std::shared_ptr<Window> keyWindow()
{
    auto w = ApplicationWindows::shared().keyWindow();
    if (!w) {
        auto all = ApplicationWindows::shared().windows();
        if (!all.empty())
            w = all.front();
    }
    return w;
}

bool takeScreenshot(const HostOptions& options)
{
    auto window = keyWindow();
    if (!window) {
        std::cerr << "No window to take a screenshot of\n";
        return false;
    }
    window->layoutIfNeeded();
    if (auto error = writeScreenshot(*window, options.screenshotPath, options.screenshotScale)) {
        std::cerr << "Screenshot failed: " << error->localizedDescription() << "\n";
        return false;
    }
    std::cerr << "Screenshot written to " << options.screenshotPath << "\n";
    return true;
}

// The desktop window and its input.
struct Desktop {
    GtkWidget* window { nullptr };
    GtkWidget* area { nullptr };
    double zoom { 1 };
    Point pointer;
    bool dragging { false };
    double pinchIdleAt { 0 };
    bool pinching { false };
    bool wasAnimating { false };
};

std::unique_ptr<Desktop> g_desktop;

Point toPoints(Desktop& d, double x, double y) { return { x / d.zoom, y / d.zoom }; }

void drawWindows(GtkDrawingArea*, cairo_t* cr, int, int, gpointer data)
{
    auto* d = static_cast<Desktop*>(data);
    cairo_save(cr);
    cairo_scale(cr, d->zoom, d->zoom);
    GraphicsContext context(std::make_unique<GraphicsContext::Impl>(cairo_reference(cr)));
    // On the screen text is hinted: crisp at a zoom of 1.
    context.setTextHinting(true);
    auto windows = ApplicationWindows::shared().windows();
    std::stable_sort(windows.begin(), windows.end(), [](auto& a, auto& b) { return a->windowLevel() < b->windowLevel(); });
    for (auto& w : windows) {
        if (w->isHidden())
            continue;
        w->layoutIfNeeded();
        context.save();
        Rect f = w->frame();
        context.translate(f.x(), f.y());
        renderView(*w, context);
        context.restore();
    }
    cairo_restore(cr);
}

void onPressed(GtkGestureDrag*, double x, double y, gpointer data)
{
    auto* d = static_cast<Desktop*>(data);
    // Every visible window takes touches, not only the key window.
    d->dragging = true;
    ApplicationWindows::shared().touchDown(toPoints(*d, x, y), now());
    gtk_widget_grab_focus(d->area);
}

void onDragged(GtkGestureDrag* gesture, double dx, double dy, gpointer data)
{
    auto* d = static_cast<Desktop*>(data);
    double x, y;
    gtk_gesture_drag_get_start_point(gesture, &x, &y);
    if (d->dragging)
        ApplicationWindows::shared().touchMove(toPoints(*d, x + dx, y + dy), now());
}

void onReleased(GtkGestureDrag* gesture, double dx, double dy, gpointer data)
{
    auto* d = static_cast<Desktop*>(data);
    double x, y;
    gtk_gesture_drag_get_start_point(gesture, &x, &y);
    if (d->dragging)
        ApplicationWindows::shared().touchUp(toPoints(*d, x + dx, y + dy), now());
    d->dragging = false;
}

void onMotion(GtkEventControllerMotion*, double x, double y, gpointer data)
{
    auto* d = static_cast<Desktop*>(data);
    d->pointer = toPoints(*d, x, y);
}

gboolean onScroll(GtkEventControllerScroll* controller, double dx, double dy, gpointer data)
{
    auto* d = static_cast<Desktop*>(data);
    // The wheel goes to the window under the pointer, key or not.
    auto w = ApplicationWindows::shared().windowForTouch(d->pointer);
    if (!w)
        w = keyWindow();
    if (!w)
        return FALSE;
    GdkModifierType mods = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller));
    if (mods & GDK_CONTROL_MASK) {
        w->pinchWheel(d->pointer, dy < 0 ? 1.1 : 1 / 1.1, false);
        d->pinching = true;
        d->pinchIdleAt = now() + 0.3;
        return TRUE;
    }
    w->scrollWheel(d->pointer, dx * 40, dy * 40);
    return TRUE;
}

gboolean onKey(GtkEventControllerKey*, guint keyval, guint, GdkModifierType mods, gpointer)
{
    auto w = keyWindow();
    if (!w)
        return FALSE;
    switch (keyval) {
    case GDK_KEY_BackSpace: w->pressBackspace(); return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: w->pressReturn(); return TRUE;
    case GDK_KEY_Escape:
        if (auto* r = Responder::firstResponder())
            r->resignFirstResponder();
        return TRUE;
    case GDK_KEY_F5: w->shake(now()); return TRUE;
    case GDK_KEY_F6:
        // Turns the screen between portrait and landscape.
        w->setInterfaceOrientation(isLandscape(Screen::main().orientation()) ? InterfaceOrientation::Portrait : InterfaceOrientation::LandscapeLeft);
        return TRUE;
    case GDK_KEY_Left: w->pressArrow(Responder::CaretMove::Left); return TRUE;
    case GDK_KEY_Right: w->pressArrow(Responder::CaretMove::Right); return TRUE;
    case GDK_KEY_Home: w->pressArrow(Responder::CaretMove::Start); return TRUE;
    case GDK_KEY_End: w->pressArrow(Responder::CaretMove::End); return TRUE;
    default: break;
    }
    if (mods & (GDK_CONTROL_MASK | GDK_ALT_MASK))
        return FALSE;
    gunichar c = gdk_keyval_to_unicode(keyval);
    if (c == 0 || g_unichar_iscntrl(c))
        return FALSE;
    char utf8[8] = {};
    g_unichar_to_utf8(c, utf8);
    w->typeText(utf8);
    return TRUE;
}

gboolean onFrame(gpointer data)
{
    auto* d = static_cast<Desktop*>(data);
    ApplicationWindows::shared().tick(now());
    auto w = keyWindow();
    if (w) {
        if (d->pinching && now() > d->pinchIdleAt) {
            d->pinching = false;
            w->pinchWheel(d->pointer, 1, true);
        }
    }
    // One more frame after the last animation ends shows the final state.
    bool animating = Animator::shared().tick();
    bool redraw = View::takeDisplayDirty() || animating || d->wasAnimating;
    d->wasAnimating = animating;
    if (redraw) {
        if (w) {
            w->layoutIfNeeded();
            int width = static_cast<int>(w->bounds().width() * d->zoom);
            int height = static_cast<int>(w->bounds().height() * d->zoom);
            if (gtk_widget_get_width(d->area) != width || gtk_widget_get_height(d->area) != height)
                gtk_widget_set_size_request(d->area, width, height);
        }
        gtk_widget_queue_draw(d->area);
    }
    return G_SOURCE_CONTINUE;
}

gboolean onClose(GtkWindow*, gpointer)
{
    Application::sharedApplication()->terminate();
    return FALSE;
}

std::unique_ptr<Desktop> openDesktop(const HostOptions& options)
{
    auto d = std::make_unique<Desktop>();
    d->zoom = options.zoom;
    Rect b = Screen::main().bounds();
    d->window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(d->window), "Steward");
    gtk_window_set_resizable(GTK_WINDOW(d->window), FALSE);
    d->area = gtk_drawing_area_new();
    gtk_widget_set_size_request(d->area, static_cast<int>(b.width() * d->zoom), static_cast<int>(b.height() * d->zoom));
    gtk_widget_set_focusable(d->area, TRUE);
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(d->area), drawWindows, d.get(), nullptr);
    gtk_window_set_child(GTK_WINDOW(d->window), d->area);

    GtkGesture* drag = gtk_gesture_drag_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(drag), GDK_BUTTON_PRIMARY);
    g_signal_connect(drag, "drag-begin", G_CALLBACK(onPressed), d.get());
    g_signal_connect(drag, "drag-update", G_CALLBACK(onDragged), d.get());
    g_signal_connect(drag, "drag-end", G_CALLBACK(onReleased), d.get());
    gtk_widget_add_controller(d->area, GTK_EVENT_CONTROLLER(drag));

    GtkEventController* motion = gtk_event_controller_motion_new();
    g_signal_connect(motion, "motion", G_CALLBACK(onMotion), d.get());
    gtk_widget_add_controller(d->area, motion);

    GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    g_signal_connect(scroll, "scroll", G_CALLBACK(onScroll), d.get());
    gtk_widget_add_controller(d->area, scroll);

    GtkEventController* keys = gtk_event_controller_key_new();
    g_signal_connect(keys, "key-pressed", G_CALLBACK(onKey), d.get());
    gtk_widget_add_controller(d->window, keys);

    g_signal_connect(d->window, "close-request", G_CALLBACK(onClose), nullptr);
    g_timeout_add(16, onFrame, d.get());
    gtk_window_present(GTK_WINDOW(d->window));
    gtk_widget_grab_focus(d->area);
    return d;
}

} // namespace

bool parseHostOptions(int& argc, char** argv, HostOptions& options)
{
    int out = 1;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            std::size_t n = std::strlen(name);
            return arg.compare(0, n, name) == 0 ? argv[i] + n : nullptr;
        };
        if (arg == "--headless") {
            options.headless = true;
        } else if (const char* v = value("--screenshot=")) {
            options.screenshotPath = v;
        } else if (const char* v = value("--screenshot-scale=")) {
            options.screenshotScale = std::atof(v);
            if (options.screenshotScale != 1 && options.screenshotScale != 2) {
                std::cerr << "--screenshot-scale takes 1 or 2\n";
                ok = false;
            }
        } else if (const char* v = value("--idiom=")) {
            if (std::strcmp(v, "pad") == 0)
                Device::currentDevice()->setUserInterfaceIdiom(UserInterfaceIdiom::Pad);
            else if (std::strcmp(v, "phone") == 0)
                Device::currentDevice()->setUserInterfaceIdiom(UserInterfaceIdiom::Phone);
            else {
                std::cerr << "--idiom takes pad or phone\n";
                ok = false;
            }
        } else if (arg == "--landscape") {
            Screen::main().setOrientation(InterfaceOrientation::LandscapeLeft);
        } else if (const char* v = value("--zoom=")) {
            options.zoom = std::atof(v);
            if (options.zoom <= 0 || options.zoom > 4) {
                std::cerr << "--zoom takes a number above 0 and at most 4\n";
                ok = false;
            }
        } else {
            argv[out++] = argv[i];
        }
    }
    argc = out;
    argv[argc] = nullptr;
    return ok;
}

bool startWindowHost(const HostOptions& options)
{
    // Our drawing is all Cairo; the Cairo renderer also works where there is
    // no GL (virtual displays).
    g_setenv("GSK_RENDERER", "cairo", FALSE);
    bool windowed = !options.headless && gtk_init_check();
    if (!options.headless && !windowed)
        std::cerr << "No display: running without a window\n";
    installScheduler();
    g_unix_signal_add(SIGINT, onSignal, nullptr);
    g_unix_signal_add(SIGTERM, onSignal, nullptr);
    Application::sharedApplication()->setURLOpener([windowed](const std::string& url) {
        if (!windowed)
            return false;
        GError* error = nullptr;
        bool ok = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
        if (error)
            g_error_free(error);
        return ok;
    });
    MailComposeViewController::setCanSendMail(windowed);
    if (windowed)
        g_desktop = openDesktop(options);
    if (!options.screenshotPath.empty()) {
        RunLoop::main()->performAfterDelay(options.screenshotDelay, nullptr, [options, windowed] {
            if (!takeScreenshot(options))
                g_status = 1;
            if (!windowed && options.exitAfterScreenshot)
                Application::sharedApplication()->terminate();
        });
    }
    return windowed;
}

int runApplication(int argc, char** argv, const HostOptions& options, const std::function<void()>& launch)
{
    class Launcher : public ApplicationDelegate {
    public:
        Launcher(const HostOptions& o, const std::function<void()>& l) : m_options(o), m_launch(l) { }
        bool didFinishLaunching(Application&, const Value&) override
        {
            m_launch();
            startWindowHost(m_options);
            return true;
        }

    private:
        HostOptions m_options;
        std::function<void()> m_launch;
    };
    g_status = 0;
    Application::main(argc, argv, [&] { return std::make_shared<Launcher>(options, launch); });
    if (g_desktop && g_desktop->window)
        gtk_window_destroy(GTK_WINDOW(g_desktop->window));
    g_desktop.reset();
    View::setDeferredCallScheduler({});
    return g_status;
}

} // namespace platform
