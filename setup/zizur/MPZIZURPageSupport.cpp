/*
 * Builds the logo item and the back item for set-up pages, the latter placed only when the page
 * sits above the root of its navigation stack.
 */
#include "setup/zizur/MPZIZURPageSupport.h"

#include <algorithm>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "ui/UIViewController+UIAdditions.h"

namespace zizur_pages {

platform::BarButtonItemRef logoBarButtonItem()
{
    std::shared_ptr<platform::View> logo = std::make_shared<platform::ImageView>(platform::Image::named("VQ_logo"));
    logo->sizeToFit();
    return std::make_shared<platform::BarButtonItem>(logo);
}

void setupBackButtonItem(platform::ViewController& page, std::function<void()> action)
{
    auto& item = page.navigationItem();
    // Cleared first so that the early returns below leave no item from a previous call.
    item.setLeftBarButtonItem(nullptr);
    auto* navigation = page.navigationController();
    if (!navigation)
        return;
    const auto& stack = navigation->viewControllers();
    auto found = std::find_if(stack.begin(), stack.end(), [&](const auto& c) { return c.get() == &page; });
    // With A and B in the stack, B gets the item and A does not. A page nested inside another
    // controller is not found, and gets none either.
    if (found == stack.end() || found == stack.begin())
        return;
    auto builder = UIViewController_UIAdditions::UIBuilder(page);
    if (!builder)
        return;
    auto back = builder->backNavigationBarButtonItemWithTarget(std::move(action));
    if (!back)
        return;
    back->setTag(UIViewController_UIAdditions::kThemedBackItemTag);
    item.setLeftBarButtonItem(back);
}

} // namespace zizur_pages
