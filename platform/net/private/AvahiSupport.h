#pragma once
// Inside the service and browser code only: the connection to the daemon
// that each thread keeps, and the small helpers both use.

#include <avahi-client/client.h>
#include <avahi-glib/glib-watch.h>
#include <glib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/net/NetService.h"

namespace platform::avahi_support {

inline Value errorDict(long code)
{
    return Value::dictionary({ { kNetServicesErrorCode, Value(code) }, { kNetServicesErrorDomain, Value(10L) } });
}

// "_ipp._tcp." -> "_ipp._tcp"; "" stays empty.
inline std::string withoutFinalDot(std::string name)
{
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    return name;
}

inline std::string withFinalDot(std::string name)
{
    if (!name.empty() && name.back() != '.')
        name.push_back('.');
    return name;
}

// One connection to the daemon per thread, served by the thread's run loop.
class AvahiConnection {
public:
    static AvahiConnection& forCurrentThread()
    {
        thread_local std::unique_ptr<AvahiConnection> connection;
        if (!connection)
            connection.reset(new AvahiConnection());
        return *connection;
    }

    ~AvahiConnection()
    {
        if (m_client)
            avahi_client_free(m_client);
        if (m_poll)
            avahi_glib_poll_free(m_poll);
        if (m_context)
            g_main_context_unref(m_context);
    }

    AvahiClient* client() const { return m_client; }
    bool isRunning() const { return m_state == AVAHI_CLIENT_S_RUNNING; }

    // Runs `action(true)` once the daemon is reachable (at once when it is),
    // `action(false)` when the connection cannot be made.
    void whenRunning(std::function<void(bool)> action)
    {
        if (isRunning()) {
            action(true);
            return;
        }
        if (!m_client) {
            action(false);
            return;
        }
        m_waiting.push_back(std::move(action));
    }

private:
    AvahiConnection()
    {
        RunLoop::current(); // makes the thread's run loop and its event context
        m_context = g_main_context_ref_thread_default();
        m_poll = avahi_glib_poll_new(m_context, G_PRIORITY_DEFAULT);
        int error = 0;
        m_client = avahi_client_new(avahi_glib_poll_get(m_poll), AVAHI_CLIENT_NO_FAIL, &AvahiConnection::stateChanged, this, &error);
    }

    static void stateChanged(AvahiClient* client, AvahiClientState state, void* context)
    {
        auto* self = static_cast<AvahiConnection*>(context);
        self->m_client = client;
        self->m_state = state;
        if (state == AVAHI_CLIENT_S_RUNNING || state == AVAHI_CLIENT_FAILURE) {
            auto waiting = std::move(self->m_waiting);
            self->m_waiting.clear();
            for (auto& action : waiting)
                action(state == AVAHI_CLIENT_S_RUNNING);
        }
    }

    GMainContext* m_context { nullptr };
    AvahiGLibPoll* m_poll { nullptr };
    AvahiClient* m_client { nullptr };
    AvahiClientState m_state { AVAHI_CLIENT_CONNECTING };
    std::vector<std::function<void(bool)>> m_waiting;
};

// Tells every browser looking for `type` that the instance `name` failed
// re-confirmation, on each browser's own run loop.
void dropStaleServiceFromBrowsers(const std::string& type, const std::string& name);

} // namespace platform::avahi_support
