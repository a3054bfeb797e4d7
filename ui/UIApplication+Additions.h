#pragma once
// Where the application's screens are: the key normal-level window and the
// controller on top of it. Main thread only.

#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace UIApplication_Additions {

// The first window, in the order they were shown, at the normal level; null when none.
[[nodiscard]] std::shared_ptr<platform::Window> keyNormalWindow();
// The root controller of keyNormalWindow followed through presented controllers.
[[nodiscard]] platform::ViewControllerRef topViewController();
// The status bar's size as if in portrait: the longer side as width.
[[nodiscard]] platform::Size statusBarSize();

} // namespace UIApplication_Additions
