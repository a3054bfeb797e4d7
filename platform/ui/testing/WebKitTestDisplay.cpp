/*
 * Reads a display name from the file the environment names, exports it and starts the web engine
 * on it, once per process. Later calls hand back the stored result and reason.
 */
#include "platform/ui/testing/WebKitTestDisplay.h"

#include <cstdlib>
#include <fstream>

#include "platform/foundation/Environment.h"
#include "platform/ui/WebKitWebViewEngine.h"

namespace platform::testing {

bool useWebKitTestDisplay(std::string& reason)
{
    static std::string failure;
    // A static initialiser runs once, so a failed first attempt is not repeated.
    static const bool ready = [] {
        const char* file = std::getenv("STEWARD_TEST_DISPLAY_FILE");
        if (!file || !*file) {
            failure = "STEWARD_TEST_DISPLAY_FILE is not set (run the test through CTest, which starts Xvfb)";
            return false;
        }
        std::ifstream in(file);
        std::string display;
        if (!(in >> display) || display.empty()) {
            failure = std::string("no display name in ") + file;
            return false;
        }
        // The environment must be set before webKitEngineAvailable(), which needs it to pick the
        // X11 display.
        platform::environment::set("DISPLAY", display.c_str());
        platform::environment::unset("WAYLAND_DISPLAY");
        platform::environment::set("GDK_BACKEND", "x11");
        if (!webKitEngineAvailable()) {
            failure = "GTK could not open display " + display;
            return false;
        }
        return true;
    }();
    reason = failure;
    return ready;
}

} // namespace platform::testing
