#pragma once
// What every screen reaches through its controller: the root controller, the
// theme builder for its class, and the themed back and close items of its
// navigation bar. Main thread only.

#include <memory>

#include "platform/ui/ViewController.h"
#include "ui/shell/MPMainController.h"
#include "ui/shell/MPUIScreenBuilding.h"

namespace UIViewController_UIAdditions {

// The application delegate's "mainViewController" when it adopts MPMainController.
[[nodiscard]] std::shared_ptr<MPMainController> mainController();
// The same object when it also adopts MPMainToolbarController and is a view controller.
[[nodiscard]] std::shared_ptr<platform::ViewController> mainToolbarControllerAsViewController();
[[nodiscard]] std::shared_ptr<MPMainToolbarController> mainToolbarController();
// The builder registered for the controller's class, else the default one;
// null before the shell installed its theme manager.
[[nodiscard]] std::shared_ptr<MPUIScreenBuilding> UIBuilder(const platform::ViewController& controller);

// The back-item tag of an item that setupBackButtonItem installed.
inline constexpr int kThemedBackItemTag = -1;
void setupBackButtonItem(platform::ViewController& controller);
// A null builder means the default one.
void setupBackButtonItemWithUIBuilder(platform::ViewController& controller, std::shared_ptr<MPUIScreenBuilding> builder);
void setupCloseButtonItem(platform::ViewController& controller);
void setupNavigationBarForPopover(platform::ViewController& controller);
// Pops the navigation stack only while the controller is on top of it.
void back(platform::ViewController& controller);
// Asks the root controller to dismiss what it presents, animated.
void close(platform::ViewController& controller);

} // namespace UIViewController_UIAdditions
