/*
 * Screen rotation is decided by the controller on top of the stack. Two appearance and layout
 * hooks adjust the superview of this controller's view, one rounding its corners and the other
 * setting its size. Both run the base class first and do nothing further while no preferred
 * content size is set.
 */
#include "ui/MPNavigationController.h"

#include "core/system/GBSystemVersion.h"
#include "core/system/UIDevice+MPExtension.h"

PLATFORM_DEFINE_CLASS(MPNavigationController);

namespace mp_navigation_controller_detail {

// One zero side is not enough: { 0, 300 } still counts as a size that was set.
bool isZero(platform::Size size) { return size.width == 0 && size.height == 0; }

} // namespace mp_navigation_controller_detail

bool MPNavigationController::shouldAutorotate() const
{
    auto* top = topViewController();
    return top ? top->shouldAutorotate() : NavigationController::shouldAutorotate();
}

unsigned MPNavigationController::supportedInterfaceOrientations() const
{
    auto* top = topViewController();
    return top ? top->supportedInterfaceOrientations() : NavigationController::supportedInterfaceOrientations();
}

void MPNavigationController::viewWillAppear(bool animated)
{
    NavigationController::viewWillAppear(animated);
    if (mp_navigation_controller_detail::isZero(preferredContentSize()))
        return;
    auto* superview = view()->superview();
    if (!superview)
        return;
    superview->setCornerRadius(modalPresentationStyle() == platform::ModalPresentationStyle::Popover ? 6.0 : 2.0);
}

void MPNavigationController::viewWillLayoutSubviews()
{
    NavigationController::viewWillLayoutSubviews();
    const auto size = preferredContentSize();
    // The resize needs a system number below 80000; exactly 80000 already leaves the bounds alone.
    if (mp_navigation_controller_detail::isZero(size) || GBSystemVersion::systemVersion() >= 80000
        || !presentingViewController() || !m_useCustomPrefferedSize || !UIDevice_MPExtension::iPadInterface())
        return;
    if (auto* superview = view()->superview())
        superview->setBounds({ 0, 0, size.width, size.height });
}
