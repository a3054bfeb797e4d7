/*
 * Translates focus and minimise events into state calls on the application, and sends none once it
 * has terminated.
 */
#include "platform/ui/ApplicationStateFeed.h"

namespace platform {

ApplicationStateFeed::ApplicationStateFeed(std::shared_ptr<Application> application) : m_application(std::move(application)) { }

void ApplicationStateFeed::windowFocusChanged(bool focused)
{
    // Stored before the early return, because a restore reads it to decide whether to become
    // active.
    m_focused = focused;
    // A minimised window's focus says nothing: it stays in the background.
    if (m_minimized || m_application->isTerminated())
        return;
    if (focused)
        m_application->becomeActive();
    else
        m_application->resignActive();
}

void ApplicationStateFeed::windowMinimizedChanged(bool minimized)
{
    if (minimized == m_minimized || m_application->isTerminated())
        return;
    m_minimized = minimized;
    if (minimized) {
        m_application->enterBackground();
        return;
    }
    // The order matters: foreground comes first, then active if the last reported focus was true.
    m_application->enterForeground();
    if (m_focused)
        m_application->becomeActive();
}

} // namespace platform
