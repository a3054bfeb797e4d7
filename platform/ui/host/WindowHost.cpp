/*
 * Connects the toolkit's windows to a GTK 4 desktop window and to the process's main loop.
 * runApplication starts the loop with a small delegate that calls launch and then startWindowHost,
 * which opens the desktop window if it can and sets the screenshot timer. GTK callbacks share one
 * Desktop object: they turn pixels into points and pass input to ApplicationWindows or to the key
 * window. A timer runs onFrame, which advances touches and animations and asks for a redraw, and
 * drawWindows then paints the visible windows. After the loop ends, runApplication takes the
 * pieces down in a fixed order.
 */
#include "platform/ui/host/WindowHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "platform/foundation/Application.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/private/CairoBridge.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ApplicationStateFeed.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/DeviceOrientation.h"
#include "platform/ui/HostNativeLayer.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/Pasteboard.h"

#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewTreeRecorder.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Exit status of the current run: runApplication resets it to 0 and the screenshot timer sets it
// to 1 on failure.
int g_status = 0;

// Seconds on the steady clock, so a change of the system's time cannot disturb touch timing or the
// wheel's rest deadline. Only differences between two values mean anything.
double now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void installScheduler()
{
    View::setDeferredCallScheduler([](double delay, std::function<void()> call) {
        // A negative delay counts as 0.
        RunLoop::main()->performAfterDelay(std::max(0.0, delay), nullptr, std::move(call));
    });
}

// GLib calls this from the main loop, not from inside the signal handler, so ordinary code such as
// terminate may run here. Continuing keeps the source installed for a second signal.
gboolean onSignal(gpointer)
{
    Application::sharedApplication()->terminate();
    return G_SOURCE_CONTINUE;
}

// Falls back to the first window in the list when none is key, and gives null when there are no
// windows, so callers check the result.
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
    // Pending layout is settled first, because headless there is no frame timer or draw call to do
    // it.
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
    // Holds the area and, above it, native widgets placed over their views.
    GtkWidget* overlay { nullptr };
    double zoom { 1 };
    Point pointer;
    bool dragging { false };
    // Time after which a wheel pinch or turn counts as finished. Both gestures share it, and each
    // further notch moves it on.
    double pinchIdleAt { 0 };
    bool pinching { false };
    bool rotating { false };
    // The window the wheel pinches or turns in, until the wheel rests.
    std::weak_ptr<Window> wheelWindow;
    bool wasAnimating { false };
    // Dead keys, compose sequences and other input methods.
    GtkIMContext* inputMethod { nullptr };
    // Borrowed from GTK, so it is not released at the end.
    GdkClipboard* clipboard { nullptr };
    std::unique_ptr<ApplicationStateFeed> states;
    // The last caret sent, in points, kept so that an unmoved caret is not sent again.
    Rect caretShownToInputMethod;
    std::unique_ptr<ViewTreeRecorder> viewTree;
    // This and the next two fields hold what the last record saw; onFrame compares them with the
    // present values to decide whether a new record is due.
    bool viewTreeIgnoring { false };
    unsigned long viewTreeTouches { 0 };
    bool viewTreeTakesClicks { false };
};

// The GTK callbacks hold a raw pointer to this object, so it has to outlive the window they are
// connected to. Null when running headless.
std::unique_ptr<Desktop> g_desktop;

// Desktop pixels to toolkit points: at a zoom of 2, pixel (300, 80) is point (150, 40).
Point toPoints(Desktop& d, double x, double y) { return { x / d.zoom, y / d.zoom }; }

void drawWindows(GtkDrawingArea*, cairo_t* cr, int, int, gpointer data)
{
    auto* d = static_cast<Desktop*>(data);
    cairo_save(cr);
    // From here on views draw in points, and the zoom is applied once for all of them.
    cairo_scale(cr, d->zoom, d->zoom);
    // The cairo_t belongs to GTK, so the context is given a reference of its own.
    GraphicsContext context(std::make_unique<GraphicsContext::Impl>(cairo_reference(cr)));
    // On the screen text is hinted: crisp at a zoom of 1.
    context.setTextHinting(true);
    auto windows = ApplicationWindows::shared().windows();
    // Higher levels are painted later and so end up on top. The sort is stable, which keeps
    // windows of equal level in their list order.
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
    // GTK reports a drag as an offset from where it began, so the start is added back. A start of
    // (100, 50) with an offset of (20, -10) is pixel (120, 40), or point (60, 20) at a zoom of 2.
    gtk_gesture_drag_get_start_point(gesture, &x, &y);
    if (d->dragging)
        ApplicationWindows::shared().touchMove(toPoints(*d, x + dx, y + dy), now());
}

void onReleased(GtkGestureDrag* gesture, double dx, double dy, gpointer data)
{
    auto* d = static_cast<Desktop*>(data);
    double x, y;
    gtk_gesture_drag_get_start_point(gesture, &x, &y);
    // The flag is already false after a cancel, so a cancelled touch does not get a touchUp as
    // well.
    if (d->dragging)
        ApplicationWindows::shared().touchUp(toPoints(*d, x + dx, y + dy), now());
    d->dragging = false;
}

// The toolkit gave the press to something else (a grab, a widget that went
// away under the pointer): no release will come for it.
void onDragCancelled(GtkGesture*, GdkEventSequence*, gpointer data)
{
    auto* d = static_cast<Desktop*>(data);
    if (d->dragging)
        ApplicationWindows::shared().touchCancel(now());
    d->dragging = false;
}

// Remembers the pointer in points, because the scroll signal brings only deltas and onScroll needs
// a place to apply them.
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
        // The two factors are inverses, so one notch up and one notch down return to the starting
        // size: 1.1 * (1 / 1.1) = 1.
        w->pinchWheel(d->pointer, dy < 0 ? 1.1 : 1 / 1.1, false);
        d->pinching = true;
        d->wheelWindow = w;
        // A wheel has no release event, so the gesture is left open here and onFrame closes it
        // once 0.3 seconds pass without another notch.
        d->pinchIdleAt = now() + 0.3;
        return TRUE;
    }
    if (mods & GDK_SHIFT_MASK) {
        // Five degrees a notch; some systems turn Shift and the wheel sideways.
        double notch = dy != 0 ? dy : dx;
        w->rotateWheel(d->pointer, (notch < 0 ? -5 : 5) * M_PI / 180, false);
        d->rotating = true;
        d->wheelWindow = w;
        d->pinchIdleAt = now() + 0.3;
        return TRUE;
    }
    // A plain wheel scrolls 40 points a notch, so a dy of 1 becomes 40, whatever the zoom.
    w->scrollWheel(d->pointer, dx * 40, dy * 40);
    return TRUE;
}

// Maps keys that stand for an action rather than a character, with the listed keypad keys joined
// to their main counterparts. An empty result sends onKey on to try the key as a character.
std::optional<Key> namedKey(guint keyval)
{
    switch (keyval) {
    case GDK_KEY_BackSpace: return Key::Backspace;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete: return Key::Delete;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return Key::Return;
    case GDK_KEY_Escape: return Key::Escape;
    case GDK_KEY_Tab: return Key::Tab;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return Key::Left;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return Key::Right;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return Key::Up;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return Key::Down;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home: return Key::Home;
    case GDK_KEY_End:
    case GDK_KEY_KP_End: return Key::End;
    default: return std::nullopt;
    }
}

// Keeps Shift, Control and Alt and drops other state bits, such as Caps Lock or held mouse
// buttons.
unsigned modifiersOf(GdkModifierType mods)
{
    unsigned m = KeyModifierNone;
    if (mods & GDK_SHIFT_MASK)
        m |= KeyModifierShift;
    if (mods & GDK_CONTROL_MASK)
        m |= KeyModifierControl;
    if (mods & GDK_ALT_MASK)
        m |= KeyModifierAlt;
    return m;
}

// The desktop's clipboard text has arrived: it becomes the pasteboard's,
// then the paste goes on.
void onClipboardText(GObject* source, GAsyncResult* result, gpointer)
{
    GError* error = nullptr;
    // The text is null when the read failed or the clipboard had none; the pasteboard is then
    // given an empty optional. A returned string is ours to free.
    char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, &error);
    if (error)
        g_error_free(error);
    Pasteboard::general().takeDesktopString(text ? std::optional<std::string>(text) : std::nullopt);
    g_free(text);
    // Finishes the paste that onKey held back. The press goes straight to the window and not
    // through onKey, so it cannot start another clipboard read.
    if (auto w = keyWindow())
        w->pressKey({ Key::Character, "v", KeyModifierControl });
}

// Keys the input method did not take: named keys, shortcuts, and the
// window host's own function keys. Text arrives through the input method.
gboolean onKey(GtkEventControllerKey*, guint keyval, guint, GdkModifierType mods, gpointer data)
{
    auto* d = static_cast<Desktop*>(data);
    auto w = keyWindow();
    if (!w)
        return FALSE;
    switch (keyval) {
    case GDK_KEY_F5: w->shake(now()); return TRUE;
    case GDK_KEY_F6:
        // Turns the device between portrait and landscape; the screen shown
        // follows when it allows the orientation.
        setDeviceOrientation(currentDeviceOrientation() == DeviceOrientation::Portrait ? DeviceOrientation::LandscapeRight
                                                                                     : DeviceOrientation::Portrait);
        return TRUE;
    default: break;
    }
    unsigned modifiers = modifiersOf(mods);
    if (auto key = namedKey(keyval))
        return w->pressKey({ *key, {}, modifiers });
    // Lower-cased, so that a shortcut is named by its letter and Shift shows only in the
    // modifiers: Ctrl+Shift+Z arrives as "z" with both bits set.
    gunichar c = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval));
    if (c == 0 || g_unichar_iscntrl(c))
        return FALSE;
    // g_unichar_to_utf8 writes at most 6 bytes and no terminator; the zeroed buffer supplies it.
    char utf8[8] = {};
    g_unichar_to_utf8(c, utf8);
    // A local clipboard was filled by this program, so there is no need to fetch it. For a foreign
    // one the read is asynchronous: the key is reported as handled now, and onClipboardText
    // presses it again when the text is here.
    if ((modifiers & KeyModifierControl) && (c == 'v' || c == 'V') && d->clipboard && !gdk_clipboard_is_local(d->clipboard)) {
        // Another program holds the clipboard: read it first.
        gdk_clipboard_read_text_async(d->clipboard, nullptr, onClipboardText, nullptr);
        return TRUE;
    }
    return w->pressKey({ Key::Character, utf8, modifiers });
}

void onCommit(GtkIMContext*, const char* text, gpointer)
{
    if (auto w = keyWindow()) {
        // The unfinished composition is cleared before the final text is typed, so that the two do
        // not stand side by side.
        w->setMarkedText({});
        w->typeText(text);
    }
}

// Fetches the whole composition again at each change, so the marked text is replaced and not
// appended to. An empty string means that nothing is being composed. GTK hands over the string,
// hence the g_free.
void onPreeditChanged(GtkIMContext* context, gpointer)
{
    char* text = nullptr;
    gtk_im_context_get_preedit_string(context, &text, nullptr, nullptr);
    if (auto w = keyWindow())
        w->setMarkedText(text ? text : "");
    g_free(text);
}

// Passes the window's active state on twice: to the input method, which composes only for a
// focused client, and to the application state feed.
void onFocusChanged(GObject* window, GParamSpec*, gpointer data)
{
    auto* d = static_cast<Desktop*>(data);
    bool active = gtk_window_is_active(GTK_WINDOW(window));
    if (d->inputMethod) {
        if (active)
            gtk_im_context_focus_in(d->inputMethod);
        else
            gtk_im_context_focus_out(d->inputMethod);
    }
    if (d->states)
        d->states->windowFocusChanged(active);
}

void onSurfaceState(GObject* surface, GParamSpec*, gpointer data)
{
    auto* d = static_cast<Desktop*>(data);
    // The surface state is a set of bits and this runs when any of them changes, so only the
    // minimized bit is picked out.
    bool minimized = (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
    if (d->states)
        d->states->windowMinimizedChanged(minimized);
}

// Tells the input method where the caret is, for its candidate popup.
void updateInputMethodCaret(Desktop& d)
{
    if (!d.inputMethod)
        return;
    auto* r = Responder::firstResponder();
    // With no first responder an empty rectangle is used, which still differs from the last real
    // caret and so is sent once.
    Rect caret = r ? r->caretRectInWindow() : Rect {};
    if (caret == d.caretShownToInputMethod)
        return;
    d.caretShownToInputMethod = caret;
    // Points to whole pixels, with sizes kept at 1 or more: a width of 2 at a zoom of 0.4 gives
    // 0.8, which truncates to 0 and is raised to 1.
    GdkRectangle area { static_cast<int>(caret.x() * d.zoom), static_cast<int>(caret.y() * d.zoom),
        std::max(1, static_cast<int>(caret.width() * d.zoom)), std::max(1, static_cast<int>(caret.height() * d.zoom)) };
    gtk_im_context_set_cursor_location(d.inputMethod, &area);
}

// Writes the settled view tree with where the drawing area sits in the
// desktop window's surface (past its decorations), in pixels.
void recordViewTree(Desktop& d)
{
    graphene_point_t inWindow { 0, 0 };
    graphene_point_t zero { 0, 0 };
    // If GTK cannot relate the two widgets, the area is taken to start at the window's origin.
    if (!gtk_widget_compute_point(d.area, d.window, &zero, &inWindow))
        inWindow = zero;
    double surfaceX = 0, surfaceY = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(d.window), &surfaceX, &surfaceY);
    (void)d.viewTree->record({ inWindow.x + surfaceX, inWindow.y + surfaceY }, d.zoom, d.viewTreeTakesClicks);
}

// Runs every 16 ms or so on the main loop. Touches and time go first, then a rested wheel gesture
// is ended, then animations move, so that the redraw decision sees what all three changed.
gboolean onFrame(gpointer data)
{
    auto* d = static_cast<Desktop*>(data);
    ApplicationWindows::shared().tick(now());
    auto w = keyWindow();
    if ((d->pinching || d->rotating) && now() > d->pinchIdleAt) {
        if (auto wheel = d->wheelWindow.lock()) {
            // The closing calls use neutral values, a factor of 1 and an angle of 0, so ending the
            // gesture adds no further change. If the window has gone meanwhile, only the flags are
            // cleared.
            if (d->pinching)
                wheel->pinchWheel(d->pointer, 1, true);
            if (d->rotating)
                wheel->rotateWheel(d->pointer, 0, true);
        }
        d->pinching = d->rotating = false;
        d->wheelWindow.reset();
    }
    // One more frame after the last animation ends shows the final state.
    bool animating = Animator::shared().tick();
    // takeDisplayDirty stands first so that it is called on every frame; after the other operands,
    // || would skip it during animations.
    bool redraw = View::takeDisplayDirty() || animating || d->wasAnimating;
    d->wasAnimating = animating;
    if (redraw) {
        if (w) {
            w->layoutIfNeeded();
            // The drawing area follows the key window's size, for example when the device turns:
            // 320 points at a zoom of 1.5 ask for 480 pixels. The request is made only on a
            // difference.
            int width = static_cast<int>(w->bounds().width() * d->zoom);
            int height = static_cast<int>(w->bounds().height() * d->zoom);
            if (gtk_widget_get_width(d->area) != width || gtk_widget_get_height(d->area) != height)
                gtk_widget_set_size_request(d->area, width, height);
        }
        gtk_widget_queue_draw(d->area);
        updateInputMethodCaret(*d);
    }
    // Also when touches start or stop being ignored, and when a touch
    // begins, neither of which need draw anything: whoever drives the window
    // from outside learns that its click arrived even while the answer to
    // it is slow to show.
    // And when the drawing area first gets its size: until then GTK routes
    // clicks to no widget. Over X without a window manager, a window mapped
    // under the pointer can stay unsized until the pointer moves.
    bool ignoring = ApplicationWindows::shared().isIgnoringInteractionEvents();
    unsigned long touches = ApplicationWindows::shared().touchesBegun();
    bool takesClicks = gtk_widget_get_width(d->area) > 0 && gtk_widget_get_height(d->area) > 0;
    // Nothing is recorded while an animation runs. The extra frame after it ends has redraw set
    // and animating false, so the settled state is what gets written.
    if (d->viewTree && !animating
        && (redraw || ignoring != d->viewTreeIgnoring || touches != d->viewTreeTouches || takesClicks != d->viewTreeTakesClicks)) {
        d->viewTreeIgnoring = ignoring;
        d->viewTreeTouches = touches;
        d->viewTreeTakesClicks = takesClicks;
        recordViewTree(*d);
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
    // The user cannot resize it; its size comes from the drawing area's size request.
    gtk_window_set_resizable(GTK_WINDOW(d->window), FALSE);
    d->area = gtk_drawing_area_new();
    gtk_widget_set_size_request(d->area, static_cast<int>(b.width() * d->zoom), static_cast<int>(b.height() * d->zoom));
    gtk_widget_set_focusable(d->area, TRUE);
    // The callbacks get the address of the Desktop itself, which stays the same when the
    // unique_ptr is later moved into g_desktop.
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(d->area), drawWindows, d.get(), nullptr);
    d->overlay = gtk_overlay_new();
    gtk_overlay_set_child(GTK_OVERLAY(d->overlay), d->area);
    gtk_window_set_child(GTK_WINDOW(d->window), d->overlay);
    hostNativeLayer() = { d->overlay, d->zoom };

    GtkGesture* drag = gtk_gesture_drag_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(drag), GDK_BUTTON_PRIMARY);
    g_signal_connect(drag, "drag-begin", G_CALLBACK(onPressed), d.get());
    g_signal_connect(drag, "drag-update", G_CALLBACK(onDragged), d.get());
    g_signal_connect(drag, "drag-end", G_CALLBACK(onReleased), d.get());
    g_signal_connect(drag, "cancel", G_CALLBACK(onDragCancelled), d.get());
    // Adding a controller hands it over to the widget, so none of them is released by hand. The
    // input method created below is different: runApplication drops that reference.
    gtk_widget_add_controller(d->area, GTK_EVENT_CONTROLLER(drag));

    GtkEventController* motion = gtk_event_controller_motion_new();
    g_signal_connect(motion, "motion", G_CALLBACK(onMotion), d.get());
    gtk_widget_add_controller(d->area, motion);

    GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    g_signal_connect(scroll, "scroll", G_CALLBACK(onScroll), d.get());
    gtk_widget_add_controller(d->area, scroll);

    // Key presses go to the input method first: it composes dead keys and
    // compose sequences and commits text; the keys it lets through arrive
    // as key-pressed.
    d->inputMethod = gtk_im_multicontext_new();
    gtk_im_context_set_client_widget(d->inputMethod, d->area);
    g_signal_connect(d->inputMethod, "commit", G_CALLBACK(onCommit), d.get());
    g_signal_connect(d->inputMethod, "preedit-changed", G_CALLBACK(onPreeditChanged), d.get());
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_key_set_im_context(GTK_EVENT_CONTROLLER_KEY(keys), d->inputMethod);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(onKey), d.get());
    // On the window and not on the area, so that keys a focused child leaves unhandled still
    // bubble up to it.
    gtk_widget_add_controller(d->window, keys);

    // Copies reach the desktop's clipboard; pastes read it (onKey).
    d->clipboard = gtk_widget_get_clipboard(d->area);
    Pasteboard::general().setCopyObserver([clipboard = d->clipboard](const std::string& text) {
        gdk_clipboard_set_text(clipboard, text.c_str());
    });

    if (!options.viewTreePath.empty())
        d->viewTree = std::make_unique<ViewTreeRecorder>(options.viewTreePath);
    // Created before the signals below are connected, as their handlers report to it.
    d->states = std::make_unique<ApplicationStateFeed>(Application::sharedApplication());
    g_signal_connect(d->window, "notify::is-active", G_CALLBACK(onFocusChanged), d.get());
    g_signal_connect(d->window, "close-request", G_CALLBACK(onClose), nullptr);
    g_timeout_add(16, onFrame, d.get());
    gtk_window_present(GTK_WINDOW(d->window));
    // The surface exists only once the window is realized, which presenting does, so its state can
    // be watched only from here on.
    if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(d->window)))
        g_signal_connect(surface, "notify::state", G_CALLBACK(onSurfaceState), d.get());
    gtk_widget_grab_focus(d->area);
    return d;
}

} // namespace

// Recognised options are applied and dropped, and the rest move down in argv in their old order
// for the caller to read. With "--zoom=2 --notes", argv[1] becomes "--notes" and argc becomes 2.
bool parseHostOptions(int& argc, char** argv, HostOptions& options)
{
    int out = 1;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Returns the text after the prefix, or null if the argument does not start with it:
        // "--zoom=2" gives "2". The "=" belongs to the prefix, which keeps "--screenshot=" from
        // matching "--screenshot-scale=". The result points into argv, not into the local copy.
        auto value = [&](const char* name) -> const char* {
            std::size_t n = std::strlen(name);
            return arg.compare(0, n, name) == 0 ? argv[i] + n : nullptr;
        };
        if (arg == "--headless") {
            options.headless = true;
        } else if (const char* v = value("--screenshot=")) {
            options.screenshotPath = v;
        } else if (const char* v = value("--screenshot-scale=")) {
            // atof gives 0 for text that is not a number, which the check below turns down; the
            // zoom check does the same.
            options.screenshotScale = std::atof(v);
            if (options.screenshotScale != 1 && options.screenshotScale != 2) {
                std::cerr << "--screenshot-scale takes 1 or 2\n";
                // Parsing goes on after a bad value, so one run can report several mistakes.
                ok = false;
            }
        } else if (const char* v = value("--screenshot-delay=")) {
            options.screenshotDelay = std::atof(v);
            if (options.screenshotDelay < 0) {
                std::cerr << "--screenshot-delay takes seconds, 0 or more\n";
                ok = false;
            }
        } else if (const char* v = value("--idiom=")) {
            // Takes effect while parsing, before runApplication builds any screen.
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
            // The device held so that the interface shows landscape left.
            setDeviceOrientation(DeviceOrientation::LandscapeRight);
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
    // Keeps the rule that argv ends in a null pointer. The slot exists because out never passes
    // the old argc.
    argv[argc] = nullptr;
    return ok;
}

bool startWindowHost(const HostOptions& options)
{
    // Our drawing is all Cairo; the Cairo renderer also works where there is
    // no GL (virtual displays).
    g_setenv("GSK_RENDERER", "cairo", FALSE);
    // Headless skips gtk_init_check altogether, and a failed check falls back to running without a
    // window.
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
        // The options are copied into the closure, as the caller's reference need not last until
        // the timer fires.
        RunLoop::main()->performAfterDelay(options.screenshotDelay, nullptr, [options, windowed] {
            if (!takeScreenshot(options))
                g_status = 1;
            // A headless run ends here even if the screenshot failed; g_status carries the failure
            // to the exit code.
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
            // launch comes first, because the host and its first frames look for the window it
            // makes.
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
    // The observer holds the clipboard pointer, so it goes before the window does. Without a
    // desktop, the window steps below are skipped.
    Pasteboard::general().setCopyObserver({});
    if (g_desktop && g_desktop->inputMethod) {
        // The input method lets go of the drawing area while that widget still exists.
        gtk_im_context_set_client_widget(g_desktop->inputMethod, nullptr);
        g_object_unref(g_desktop->inputMethod);
    }
    hostNativeLayer() = {};
    if (g_desktop && g_desktop->window)
        gtk_window_destroy(GTK_WINDOW(g_desktop->window));
    // Only after the window is destroyed, since destroying it can still emit signals to handlers
    // that use this object.
    g_desktop.reset();
    View::setDeferredCallScheduler({});
    return g_status;
}

} // namespace platform
