/*
 * Finds the application's front controller by picking the first normal-level window and climbing
 * from its root through the presented controllers.
 */
#include "ui/UIApplication+Additions.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ApplicationWindows.h"

namespace UIApplication_Additions {

std::shared_ptr<platform::Window> keyNormalWindow()
{
    for (const auto& window : platform::ApplicationWindows::shared().windows()) {
        // Levels are floating-point values, so they are compared within a tiny tolerance; null
        // entries are skipped.
        if (window && std::fabs(window->windowLevel() - platform::kWindowLevelNormal) < 1.1920929e-7)
            return window;
    }
    return nullptr;
}

platform::ViewControllerRef topViewController()
{
    auto window = keyNormalWindow();
    if (!window)
        return nullptr;
    auto controller = window->rootViewController();
    // Ends at the controller that presents nothing; a window without a root gives null.
    while (controller && controller->presentedViewControllerRef())
        controller = controller->presentedViewControllerRef();
    return controller;
}

// A frame of 20 x 1024 gives 1024 x 20.
platform::Size statusBarSize()
{
    const auto frame = platform::ApplicationWindows::shared().statusBarFrame();
    return { std::max(frame.size.width, frame.size.height), std::min(frame.size.width, frame.size.height) };
}

} // namespace UIApplication_Additions
