/*
 * Finds the application's root controller through the application delegate, picks the theme
 * builder for a screen, and installs back and close items in its navigation bar. The root lookup
 * is a chain of dynamic casts in which a null at one step stays null in the next, so callers only
 * test the end result. The buttons' actions lead back into this code: the back item calls back,
 * which pops the stack, and the close item calls close, which goes to the root controller.
 */
#include "ui/UIViewController+UIAdditions.h"

#include <algorithm>

#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "ui/MPBarItemButton.h"

namespace UIViewController_UIAdditions {

namespace ui_additions_detail {

std::shared_ptr<platform::Object> mainViewControllerObject()
{
    auto owner = std::dynamic_pointer_cast<MPMainViewControllerOwner>(
        platform::Application::sharedApplication()->delegate());
    return owner ? owner->mainViewController() : nullptr;
}

} // namespace ui_additions_detail

std::shared_ptr<MPMainController> mainController()
{
    return std::dynamic_pointer_cast<MPMainController>(ui_additions_detail::mainViewControllerObject());
}

std::shared_ptr<platform::ViewController> mainToolbarControllerAsViewController()
{
    auto object = ui_additions_detail::mainViewControllerObject();
    // Both interfaces are required before the object is handed out as a view controller, so
    // mainToolbarController can build on this result.
    if (!std::dynamic_pointer_cast<MPMainController>(object) || !std::dynamic_pointer_cast<MPMainToolbarController>(object))
        return nullptr;
    return std::dynamic_pointer_cast<platform::ViewController>(object);
}

std::shared_ptr<MPMainToolbarController> mainToolbarController()
{
    return std::dynamic_pointer_cast<MPMainToolbarController>(mainToolbarControllerAsViewController());
}

std::shared_ptr<MPUIScreenBuilding> UIBuilder(const platform::ViewController& controller)
{
    auto manager = MPUIManaging::sharedManager();
    if (!manager)
        return nullptr;
    // A builder registered for the class wins; the default serves classes that have none.
    if (auto builder = manager->UIBuilderForClass(&controller.objectClass()))
        return builder;
    return manager->defaultUIBuilder();
}

void setupBackButtonItem(platform::ViewController& controller)
{
    setupBackButtonItemWithUIBuilder(controller, UIBuilder(controller));
}

void setupBackButtonItemWithUIBuilder(platform::ViewController& controller, std::shared_ptr<MPUIScreenBuilding> builder)
{
    auto* navigation = controller.navigationController();
    if (!navigation)
        return;
    auto& item = controller.navigationItem();
    // The tag tells an item made here from one the screen set itself. That lets this function run
    // repeatedly, replacing or removing its own item and leaving the other alone.
    auto left = item.leftBarButtonItem();
    if (left && left->tag() != kThemedBackItemTag)
        return; // the screen's own item
    const auto& stack = navigation->viewControllers();
    auto found = std::find_if(stack.begin(), stack.end(), [&](const auto& c) { return c.get() == &controller; });
    // The bottom controller of the stack has nothing to go back to, so a themed item left from an
    // earlier call is removed. The same happens when the controller isn't directly in the stack,
    // for instance as a child of another one.
    if (found == stack.end() || found == stack.begin()) {
        item.setLeftBarButtonItem(nullptr);
        return;
    }
    if (!builder) {
        if (auto manager = MPUIManaging::sharedManager())
            builder = manager->defaultUIBuilder();
    }
    if (!builder)
        return; // no theme installed: nothing to make the item with
    // The controller owns the item and the item owns this action, so a strong reference here would
    // keep the controller alive in a cycle.
    std::weak_ptr<platform::ViewController> weak = controller.selfRef();
    auto backItem = builder->backNavigationBarButtonItemWithTarget([weak] {
        if (auto strong = weak.lock())
            back(*strong);
    });
    if (!backItem)
        return;
    // Tagged before it is installed, so that the next call recognises it.
    backItem->setTag(kThemedBackItemTag);
    item.setLeftBarButtonItem(backItem);
}

void setupCloseButtonItem(platform::ViewController& controller)
{
    std::weak_ptr<platform::ViewController> weak = controller.selfRef();
    auto button = MPBarItemButton::create(1, platform::localized("cClose"), [weak] {
        if (auto strong = weak.lock())
            close(*strong);
    });
    // Exclusive touch keeps other views in the window from receiving touches while this button is
    // being pressed.
    button->setExclusiveTouch(true);
    controller.navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(button));
}

void setupNavigationBarForPopover(platform::ViewController& controller)
{
    auto* navigation = controller.navigationController();
    if (!navigation)
        return;
    // Without the picture the bar keeps its own colour.
    if (auto image = platform::Image::named("Nav_bar_popover"))
        navigation->navigationBar().setBackgroundColor(platform::Color::patternImage(image));
}

void back(platform::ViewController& controller)
{
    auto* navigation = controller.navigationController();
    // Once the controller is no longer on top, a repeated tap does nothing and can't pop the
    // screen beneath it.
    if (navigation && navigation->topViewController() == &controller)
        navigation->popViewController(true);
}

// The argument is unused, since the dismissal goes through the root controller whichever screen
// asks; without a root nothing happens.
void close(platform::ViewController&)
{
    if (auto root = mainToolbarControllerAsViewController())
        root->dismissViewController(true);
}

} // namespace UIViewController_UIAdditions
