/*
 * Posts the application's notices to the desktop's notification service over D-Bus and brings the
 * user's click back as the notice's text. The poster set by `install` sends Notify without
 * waiting; `notified` files the text under the id in the reply, and `actionInvoked` looks that id
 * up when the signal comes. Only the installed object keeps the shared state alive: the callbacks
 * hold weak references, so whatever arrives after its destruction finds no state and does nothing.
 */
#include "platform/foundation/DesktopNotifications.h"

#include <gio/gio.h>

#include <map>
#include <mutex>

#include "platform/foundation/Application.h"

namespace platform {

// The mutex covers `handler` and `bodies` once callbacks can run; `bus` is an owned reference,
// given back by the destructor.
struct DesktopNotifications::State {
    std::mutex mutex;
    GDBusConnection* bus { nullptr };
    guint subscription { 0 };
    ActionHandler handler;
    std::map<guint32, std::string> bodies; // by the service's notification id
};

namespace desktop_notifications_detail {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kDefaultAction = "default";

void actionInvoked(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer data)
{
    auto* weak = static_cast<std::weak_ptr<DesktopNotifications::State>*>(data);
    auto state = weak->lock();
    // The type is checked first because g_variant_get demands a matching format.
    if (!state || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)")))
        return;
    guint32 id = 0;
    const gchar* action = nullptr;
    // `&s` borrows the text from `parameters`, so `action` is not freed.
    g_variant_get(parameters, "(u&s)", &id, &action);
    if (!action || std::string(action) != kDefaultAction)
        return;
    std::string body;
    DesktopNotifications::ActionHandler handler;
    {
        // Text and handler are copied out so that the handler runs without the mutex held; it
        // could otherwise block on it by coming back here.
        std::lock_guard lock(state->mutex);
        auto found = state->bodies.find(id);
        if (found == state->bodies.end())
            return; // another program's notice
        body = found->second;
        handler = state->handler;
    }
    if (handler)
        handler(body);
}

// The id is known only once the service answers, so the text travels in `pending` until then. A
// failed call files nothing; `pending` is freed on both paths.
void notified(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* pending = static_cast<std::pair<std::weak_ptr<DesktopNotifications::State>, std::string>*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) {
        guint32 id = 0;
        g_variant_get(reply, "(u)", &id);
        g_variant_unref(reply);
        if (auto state = pending->first.lock()) {
            std::lock_guard lock(state->mutex);
            state->bodies[id] = pending->second;
        }
    }
    g_clear_error(&error);
    delete pending;
}

} // namespace desktop_notifications_detail

using namespace desktop_notifications_detail;

std::shared_ptr<DesktopNotifications> DesktopNotifications::install(Application& application, ActionHandler handler)
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return nullptr;
    }
    std::shared_ptr<DesktopNotifications> notifications(new DesktopNotifications());
    auto state = std::make_shared<State>();
    state->bus = bus;
    state->handler = std::move(handler);
    // Signals arrive on this thread's context; the weak reference is freed
    // with the subscription.
    state->subscription = g_dbus_connection_signal_subscribe(bus, kService, kService, "ActionInvoked", kPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, actionInvoked, new std::weak_ptr<State>(state),
        [](gpointer data) { delete static_cast<std::weak_ptr<State>*>(data); });
    notifications->m_state = state;
    std::weak_ptr<State> weak = state;
    application.setLocalNotificationPoster([weak](const Application::LocalNotification& notice) {
        auto state = weak.lock();
        if (!state)
            return;
        GVariantBuilder actions;
        g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
        // Actions are a flat list of key and label pairs, here a single pair such as "default",
        // "Open".
        g_variant_builder_add(&actions, "s", kDefaultAction);
        g_variant_builder_add(&actions, "s", notice.alertAction.empty() ? "Open" : notice.alertAction.c_str());
        GVariantBuilder hints;
        g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
        // Building the tuple uses up both builders, and the call takes the floating tuple, so
        // neither is freed here. The id 0 asks for a new notice instead of replacing one; the
        // tuple's -1 leaves its duration to the service.
        g_dbus_connection_call(state->bus, kService, kPath, kService, "Notify",
            g_variant_new("(susssasa{sv}i)", kApplicationName, 0u, "", kApplicationName, notice.alertBody.c_str(), &actions, &hints, -1),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, notified,
            new std::pair<std::weak_ptr<State>, std::string>(weak, notice.alertBody));
    });
    return notifications;
}

DesktopNotifications::~DesktopNotifications()
{
    if (!m_state)
        return;
    // Unsubscribing needs the bus, so it comes before the reference is dropped.
    if (m_state->subscription)
        g_dbus_connection_signal_unsubscribe(m_state->bus, m_state->subscription);
    g_object_unref(m_state->bus);
}

} // namespace platform
