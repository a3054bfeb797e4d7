/*
 * Builds the parts the two supplies screens have in common. Each function takes a screen that
 * already exists, makes one part, hooks it up to that screen and leaves it there through a setter,
 * so nothing is returned.
 */
#include "supplies/consumables/MPSuppliesScreenParts.h"

#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "supplies/consumables/MPSuppliesInfoViewController.h"
#include "ui/UIViewController+UIAdditions.h"

namespace MPSuppliesScreenParts {

void setupNavigation(MPSuppliesInfoViewController& screen, std::function<void()> action)
{
    UIViewController_UIAdditions::setupBackButtonItem(screen);
    auto share = std::make_shared<platform::BarButtonItem>(platform::Image::named("icon-share-normal"),
        platform::BarButtonItemStyle::Plain, [action](platform::BarButtonItem&) { action(); });
    auto builder = UIViewController_UIAdditions::UIBuilder(screen);
    screen.navigationItem().setRightBarButtonItem(share);
    // Starts disabled, as there is nothing to share until the supplies have been read.
    share->setEnabled(false);
    screen.setActionButton(share);
    if (builder)
        if (auto* navigation = screen.navigationController())
            builder->setupNavigationBar(navigation->navigationBar());
}

void makeMerrowViewController(MPSuppliesInfoViewController& screen)
{
    // The old panel leaves first, so that repeated calls don't stack panels.
    if (const auto& old = screen.merrowViewController()) {
        if (old->isViewLoaded())
            old->view()->removeFromSuperview();
        old->removeFromParentViewController();
    }
    auto panel = MPMerrowViewController::initWithSupplyInfoType(screen.merrowSupplyInfoType());
    // Aliasing pointer: shares the screen's ownership but points at its delegate base.
    panel->setDelegate(std::shared_ptr<MPMerrowViewControllerDelegate>(screen.shared_from_this(),
        static_cast<MPMerrowViewControllerDelegate*>(&screen)));
    screen.addChildViewController(panel);
    screen.setMerrowViewController(panel);
}

} // namespace MPSuppliesScreenParts
