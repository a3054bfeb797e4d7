/*
 * Builds a two-pane settings screen around a master screen from a replaceable maker and places the
 * screens that master asks for. create() gives each pane its own navigation stack and registers
 * the container as the master's delegate; from then on composite screens go to the left stack and
 * others to the right. Appearing hides the bar of the surrounding navigation and remembers that
 * navigation, which the back button on the master's own bar later pops. URL questions are passed
 * to the master unchanged.
 */
#include "app/settings/MPiPadSettingsSplitViewController.h"

#include <algorithm>

#include "platform/ui/NavigationController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPiPadSettingsSplitViewController);

// Returned by reference so that callers can install or clear the maker. It starts empty, and
// create() then falls back to a plain screen.
MPiPadSettingsSeams::MasterMaker& MPiPadSettingsSeams::masterMaker()
{
    static MasterMaker maker;
    return maker;
}

namespace ipad_settings_split_detail {

// Compares identity over the whole stack, not just the top, so a screen covered by another still
// counts as held.
bool holds(const platform::NavigationController& navigation, const platform::ViewControllerRef& controller)
{
    const auto& stack = navigation.viewControllers();
    return std::find(stack.begin(), stack.end(), controller) != stack.end();
}

void styleBar(const platform::ViewController& screen, MPNavigationController& navigation)
{
    if (auto builder = UIViewController_UIAdditions::UIBuilder(screen))
        builder->setupNavigationBar(navigation.navigationBar());
}

} // namespace ipad_settings_split_detail

std::shared_ptr<MPiPadSettingsSplitViewController> MPiPadSettingsSplitViewController::create()
{
    // The constructor is private, out of reach for make_shared.
    auto split = std::shared_ptr<MPiPadSettingsSplitViewController>(new MPiPadSettingsSplitViewController());
    const auto& maker = MPiPadSettingsSeams::masterMaker();
    split->m_master = maker ? maker() : nullptr;
    // Covers a maker that returns null as well as one never installed.
    if (!split->m_master)
        split->m_master = std::make_shared<platform::ViewController>();
    split->m_masterNavigation = std::make_shared<MPNavigationController>(split->m_master);
    ipad_settings_split_detail::styleBar(*split->m_master, *split->m_masterNavigation);
    // The container owns the master, whose bar button owns this closure; a strong capture would
    // form a cycle and neither would be freed.
    std::weak_ptr<MPiPadSettingsSplitViewController> weak = split;
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*split->m_master))
        split->m_master->navigationItem().setLeftBarButtonItem(builder->backNavigationBarButtonItemWithTarget([weak] {
            if (auto self = weak.lock())
                self->onBackButton();
        }));
    if (auto* master = dynamic_cast<IMPiPadSettingsMasterViewController*>(split->m_master.get()))
        master->setDelegate(split);

    // Gives the right stack a root before a setting is chosen. A push leaves it at the bottom; the
    // first show replaces it.
    auto placeholder = std::make_shared<platform::ViewController>();
    placeholder->view()->setBackgroundColor(platform::Color(245 / 255.0, 245 / 255.0, 245 / 255.0, 1));
    split->m_detailNavigation = std::make_shared<MPNavigationController>(placeholder);
    ipad_settings_split_detail::styleBar(*placeholder, *split->m_detailNavigation);
    split->setViewControllers(std::make_shared<const std::vector<platform::ViewControllerRef>>(
        std::vector<platform::ViewControllerRef> { split->m_masterNavigation, split->m_detailNavigation }));
    return split;
}

// Others may share the master and keep it longer than the container, so its delegate is emptied
// here.
MPiPadSettingsSplitViewController::~MPiPadSettingsSplitViewController()
{
    if (auto* master = dynamic_cast<IMPiPadSettingsMasterViewController*>(m_master.get()))
        master->setDelegate({});
}

void MPiPadSettingsSplitViewController::viewWillAppear(bool animated)
{
    MPSplitViewController::viewWillAppear(animated);
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    if (auto* navigation = navigationController()) {
        m_outerNavigation = navigation->selfRef();
        navigation->setNavigationBarHidden(true, false);
    }
}

void MPiPadSettingsSplitViewController::viewWillDisappear(bool animated)
{
    MPSplitViewController::viewWillDisappear(animated);
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(false, false);
}

void MPiPadSettingsSplitViewController::onBackButton()
{
    // Empty until the container has first appeared inside a navigation, or once that navigation
    // has gone.
    auto outer = std::dynamic_pointer_cast<platform::NavigationController>(m_outerNavigation.lock());
    if (!outer)
        return;
    // With another screen on top, popping would remove that one instead, for example when the
    // button fires again after the container has left.
    if (outer->topViewController() == this)
        outer->popViewController(true);
}

void MPiPadSettingsSplitViewController::settingsMasterViewControllerWantsToShowControllerAnimated(
    platform::ViewController&, const platform::ViewControllerRef& controller, bool animated)
{
    if (!controller)
        return;
    if (auto* composite = dynamic_cast<IMPCompositeContentViewController*>(controller.get())) {
        // The same screen must not stand in one stack twice, so a repeated request changes
        // nothing.
        if (ipad_settings_split_detail::holds(*m_masterNavigation, controller))
            return;
        composite->setCompositeDelegate(m_master);
        m_masterNavigation->pushViewController(controller, animated);
        return;
    }
    // Drops everything pushed before: a stack of placeholder, a and b becomes just the new screen.
    // The change is never animated, whatever the caller asked.
    m_detailNavigation->setViewControllers({ controller }, false);
}

void MPiPadSettingsSplitViewController::settingsMasterViewControllerWantsToPushControllerAnimated(
    platform::ViewController&, const platform::ViewControllerRef& controller, bool animated)
{
    // Composite screens belong to the left pane and enter it through the show request only.
    if (!controller || dynamic_cast<IMPCompositeContentViewController*>(controller.get()))
        return;
    if (ipad_settings_split_detail::holds(*m_detailNavigation, controller))
        return;
    m_detailNavigation->pushViewController(controller, animated);
}

bool MPiPadSettingsSplitViewController::canHandleURL(const platform::URL& url)
{
    // A master that does not handle URLs gives a null cast, and the answer is false.
    auto* handler = dynamic_cast<MPURLHandler*>(m_master.get());
    return handler && handler->canHandleURL(url);
}

bool MPiPadSettingsSplitViewController::handleURL(const platform::URL& url)
{
    auto* handler = dynamic_cast<MPURLHandler*>(m_master.get());
    return handler && handler->handleURL(url);
}
