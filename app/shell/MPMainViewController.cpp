#include "app/shell/MPMainViewController.h"

#include <algorithm>

#include "app/shell/MPUIManager.h"
#include "app/shell/MPUIScreenBuilder.h"
#include "core/system/UIDevice+MPExtension.h"
#include "ui/UIApplication+Additions.h"

PLATFORM_DEFINE_CLASS(MPMainViewController);

MPMainViewController::MPMainViewController() { setupUIBuilder(); }

void MPMainViewController::setupUIBuilder()
{
    auto manager = MPUIManager::sharedManager();
    if (manager->UIBuilderForClass(&MPUIScreenBuilder::staticClass()))
        return;
    manager->setDefaultUIBuilder(std::make_shared<MPUIScreenBuilder>());
}

std::shared_ptr<platform::NavigationController> MPMainViewController::rootNavigation()
{
    if (!m_rootNavigation)
        m_rootNavigation = std::make_shared<platform::NavigationController>(std::make_shared<platform::ViewController>());
    return m_rootNavigation;
}

void MPMainViewController::viewDidLoad()
{
    view()->setBackgroundColor(platform::Color::whiteColor());
    auto navigation = rootNavigation();
    addChildViewController(navigation);
    navigation->view()->setFrame(view()->bounds());
    view()->addSubview(navigation->view());
    navigation->didMoveToParentViewController(this);
}

unsigned MPMainViewController::supportedInterfaceOrientations() const
{
    return UIDevice_MPExtension::iPadInterface() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

bool MPMainViewController::handleURL(const platform::URL&) { return false; }

void MPMainViewController::showModalController(const platform::ViewControllerRef& controller, bool animated, Completion completion)
{
    auto top = UIApplication_Additions::topViewController();
    if (!top)
        top = selfRef();
    top->presentViewController(controller, animated, std::move(completion));
}

void MPMainViewController::hideModalViewControllerAnimated(bool animated, Completion completion)
{
    auto top = UIApplication_Additions::topViewController();
    auto* presenter = top ? top->presentingViewController() : nullptr;
    if (!presenter) {
        if (completion)
            completion();
        return;
    }
    presenter->dismissViewController(animated, std::move(completion));
}

void MPMainViewController::pushController(const platform::ViewControllerRef& controller, bool animated)
{
    auto navigation = rootNavigation();
    const auto& stack = navigation->viewControllers();
    if (std::find(stack.begin(), stack.end(), controller) != stack.end())
        navigation->popToViewController(controller.get(), animated);
    else
        navigation->pushViewController(controller, animated);
}

void MPMainViewController::setController(const platform::ViewControllerRef& controller, bool animated)
{
    auto navigation = rootNavigation();
    navigation->popToRootViewController(false);
    navigation->pushViewController(controller, animated);
}

void MPMainViewController::popControllerAnimated(bool animated) { rootNavigation()->popViewController(animated); }
void MPMainViewController::popToRootControllerAnimated(bool animated) { rootNavigation()->popToRootViewController(animated); }
