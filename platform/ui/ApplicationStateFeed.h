#pragma once
// Turns what happens to the desktop window into the application's states,
// for the window host: gaining the focus makes the application active,
// losing it makes it inactive; minimising sends it to the background,
// restoring brings it to the foreground (and active again when the window
// has the focus). The application object takes the intermediate steps
// (resign active before the background, enter the foreground before
// becoming active) and ignores a step that does not apply.
// Lives on the main thread, like the application object.

#include <memory>

#include "platform/foundation/Application.h"

namespace platform {

class ApplicationStateFeed {
public:
    explicit ApplicationStateFeed(std::shared_ptr<Application> application);

    void windowFocusChanged(bool focused);
    void windowMinimizedChanged(bool minimized);

private:
    std::shared_ptr<Application> m_application;
    bool m_focused { true };
    bool m_minimized { false };
};

} // namespace platform
