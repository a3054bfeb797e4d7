#pragma once
// What the application tells its delegate. Every operation is optional; the
// application calls them on the main thread, each just before it posts the
// matching notification.

#include <string>

#include "platform/foundation/Value.h"

namespace platform {

class Application;

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    // `options` is a dictionary, empty for a plain launch.
    virtual bool didFinishLaunching(Application& application, const Value& options) { return true; }
    virtual void didBecomeActive(Application& application) { }
    virtual void willResignActive(Application& application) { }
    virtual void didEnterBackground(Application& application) { }
    virtual void willEnterForeground(Application& application) { }
    virtual void willTerminate(Application& application) { }
    // A URL handed to the application by another program; true when handled.
    virtual bool openURL(Application& application, const std::string& url, const std::string& sourceApplication,
        const Value& annotation)
    {
        return false;
    }
};

} // namespace platform
