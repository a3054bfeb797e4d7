#pragma once
// The window of the WebDAV end-to-end test: the shell's main controller in
// a key window of the idiom's size (the tablet in landscape), with a
// navigation controller over it holding the screen under test. Main
// thread only.

#include <memory>

#include "platform/foundation/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace webdav_window_test {

struct MainWindow {
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::NavigationController> navigation;
    // Keeps the window's stage (and the idiom it set) alive.
    std::shared_ptr<void> owner;
};

[[nodiscard]] MainWindow showOverMainController(platform::UserInterfaceIdiom idiom, const platform::ViewControllerRef& root);

} // namespace webdav_window_test
