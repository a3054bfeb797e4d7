/*
 * Lays a dimming overlay over the application's window and slides a toolbar up from below its
 * bottom edge. showToolbar installs the view and its constraints between the two appearance calls,
 * and viewDidAppear then animates the bottom constraint's constant from the toolbar height to 0.
 * Later height changes and the dismissal work on the same stored constraints, which are null until
 * the first installation. The animation blocks hold the controller weakly, so they do nothing to
 * it once it is gone.
 */
#include "ui/MPToolbarViewController.h"

#include "platform/foundation/Application.h"
#include "ui/UIColor+KELColors.h"
#include "ui/shell/MPMainController.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPToolbarViewController);

namespace toolbar_overlay_detail {

inline constexpr double kSlideDuration = 0.2;
// At most this far below its place, the toolbar counts as fully in.
inline constexpr double kInTolerance = 0.1;

// Gives null when the application's delegate is absent or does not own a window; showToolbar then
// leaves everything untouched.
std::shared_ptr<platform::View> applicationWindow()
{
    auto owner = std::dynamic_pointer_cast<MPApplicationWindowOwner>(platform::Application::sharedApplication()->delegate());
    return owner ? owner->window() : nullptr;
}

} // namespace toolbar_overlay_detail

MPToolbarViewController::MPToolbarViewController(std::shared_ptr<platform::View> contentView, double toolbarHeight)
    : m_toolBarHeight(toolbarHeight)
    , m_contentView(std::move(contentView))
{
}

const std::shared_ptr<platform::Toolbar>& MPToolbarViewController::toolbar()
{
    if (!m_toolbar) {
        m_toolbar = platform::makeView<platform::Toolbar>();
        m_toolbar->setTranslatesAutoresizingMaskIntoConstraints(false);
        m_toolbar->setBarTintColor(platform::Color::whiteColor());
        // Both the manager and its builder may be missing; the bar then keeps the white tint set
        // above.
        if (auto manager = MPUIManaging::sharedManager())
            if (auto builder = manager->defaultUIBuilder())
                builder->setupWhiteToolbar(*m_toolbar);
    }
    return m_toolbar;
}

void MPToolbarViewController::setupContent(const std::shared_ptr<platform::View>& window)
{
    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    using platform::LayoutRelation;
    auto overlay = view();
    overlay->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(overlay);
    std::vector<platform::LayoutConstraintRef> constraints;
    // Pinning all four edges makes the overlay follow the window's size.
    for (auto edge : { LayoutAttribute::Top, LayoutAttribute::Bottom, LayoutAttribute::Leading, LayoutAttribute::Trailing })
        constraints.push_back(LayoutConstraint::make(overlay, edge, LayoutRelation::Equal, window, edge));
    overlay->setBackgroundColor(UIColor_KELColors::dimmingViewColor());
    overlay->setExclusiveTouch(true);
    const auto& bar = toolbar();
    overlay->addSubview(bar);
    m_toolbarHeightConstraint = LayoutConstraint::make(bar, LayoutAttribute::Height, LayoutRelation::Equal, m_toolBarHeight);
    // A positive constant pushes the bar down: with a height of 50 its bottom lies 50 points below
    // the overlay's, so its top just touches the overlay's bottom edge and nothing shows yet.
    m_toolbarBottomConstraint = LayoutConstraint::make(bar, LayoutAttribute::Bottom, LayoutRelation::Equal, overlay, LayoutAttribute::Bottom, 1, m_toolBarHeight);
    constraints.push_back(m_toolbarHeightConstraint);
    constraints.push_back(m_toolbarBottomConstraint);
    constraints.push_back(LayoutConstraint::make(bar, LayoutAttribute::Leading, LayoutRelation::Equal, overlay, LayoutAttribute::Leading));
    constraints.push_back(LayoutConstraint::make(bar, LayoutAttribute::Trailing, LayoutRelation::Equal, overlay, LayoutAttribute::Trailing));
    if (m_contentView) {
        m_contentView->setTranslatesAutoresizingMaskIntoConstraints(false);
        bar->addSubview(m_contentView);
        for (auto edge : { LayoutAttribute::Top, LayoutAttribute::Bottom, LayoutAttribute::Leading, LayoutAttribute::Trailing })
            constraints.push_back(LayoutConstraint::make(m_contentView, edge, LayoutRelation::Equal, bar, edge));
    }
    // Activation waits until every view has been added, so each constraint joins views that are
    // already in one hierarchy.
    LayoutConstraint::activate(constraints);
}

void MPToolbarViewController::showToolbar()
{
    // A view that has a superview is already installed; going on would add a second set of
    // constraints.
    if (view()->superview())
        return;
    auto window = toolbar_overlay_detail::applicationWindow();
    if (!window)
        return;
    beginAppearanceTransition(true, true);
    setupContent(window);
    endAppearanceTransition();
}

void MPToolbarViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Settles the bar at its starting place outside the animation. Otherwise the layout pass in
    // the block would animate the first sizing of the views as well.
    view()->layoutIfNeeded();
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    platform::View::animate(toolbar_overlay_detail::kSlideDuration, [weakSelf] {
        if (auto self = std::static_pointer_cast<MPToolbarViewController>(weakSelf.lock())) {
            self->m_toolbarBottomConstraint->setConstant(0);
            // Changing the constant moves nothing by itself; laying out inside the block is what
            // turns it into an animated move.
            self->view()->layoutIfNeeded();
        }
    });
}

void MPToolbarViewController::setToolbarHeight(double height, bool animated)
{
    // Kept even before the toolbar is installed, since setupContent reads it for both the height
    // and the starting offset.
    m_toolBarHeight = height;
    if (!m_toolbarHeightConstraint)
        return;
    // The bottom constant is 0 when the bar is in place and the toolbar height when it is hidden,
    // so a bar that is still out of sight gets its new height without animation.
    if (animated && m_toolbarBottomConstraint->constant() <= toolbar_overlay_detail::kInTolerance) {
        std::weak_ptr<platform::Object> weakSelf = weak_from_this();
        platform::View::animate(toolbar_overlay_detail::kSlideDuration, [weakSelf, height] {
            if (auto self = std::static_pointer_cast<MPToolbarViewController>(weakSelf.lock())) {
                self->m_toolbarHeightConstraint->setConstant(height);
                self->view()->layoutIfNeeded();
            }
        });
        return;
    }
    m_toolbarHeightConstraint->setConstant(height);
}

void MPToolbarViewController::dismissAnimated(bool animated, std::function<void()> completion)
{
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    // Without animation the duration is 0 and the same path is taken, so the completion and the
    // removal happen in both cases.
    platform::View::animate(animated ? toolbar_overlay_detail::kSlideDuration : 0,
        [weakSelf] {
            if (auto self = std::static_pointer_cast<MPToolbarViewController>(weakSelf.lock())) {
                // Null if the toolbar was never installed.
                if (self->m_toolbarBottomConstraint)
                    self->m_toolbarBottomConstraint->setConstant(self->m_toolBarHeight);
                self->view()->setAlpha(0);
                self->view()->layoutIfNeeded();
            }
        },
        [weakSelf, completion = std::move(completion)](bool) {
            // Called before the overlay is removed, whether or not the animation finished, and
            // even if the controller no longer exists.
            if (completion)
                completion();
            if (auto self = std::static_pointer_cast<MPToolbarViewController>(weakSelf.lock()))
                self->view()->removeFromSuperview();
        });
}
