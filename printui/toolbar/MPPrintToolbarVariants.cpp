/*
 * Lays out the print toolbar for the phone and for the tablet, and makes room in each for the
 * progress of a running job. buildInterface has to come first, since setupProgressViewConstaints
 * ties the progress view to the header, label, button or holder made there, and it also needs
 * m_progressController to be set. The phone gives a long message room by changing the constant of
 * the toolbar's height constraint and returns to m_toolbarHeight when the progress is dismissed.
 * The tablet keeps its height and moves the left edge of a holder instead.
 */
#include "printui/toolbar/MPPrintToolbarVariants.h"

#include <algorithm>
#include <cmath>

#include "devices/screens/MPBriefDeviceInfoViewController.h"
#include "ui/UIView+MPExtension.h"

PLATFORM_DEFINE_CLASS(MPiPhonzAdadeToolbarController);
PLATFORM_DEFINE_CLASS(MPiPadPrintToolbarController);

namespace print_toolbar_variants_detail {

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::LayoutRelation;

// Shared by the growing and the return to normal height, so both move at the same pace.
constexpr double kAnimationDuration = 0.2;

// The white strip behind the toolbar (a plain white view when the picture
// is missing).
std::shared_ptr<platform::ImageView> makeBackground(platform::View& toolbar, platform::ImageResizingMode mode)
{
    auto background = platform::makeView<platform::ImageView>();
    // The layouts differ only in the mode: the phone tiles the middle of the picture, the tablet
    // stretches it.
    if (auto image = platform::Image::named("toolbar_bottom_white"))
        background->setImage(image->resizable(platform::EdgeInsets { 1, 0, 1, 0 }, mode));
    background->setBackgroundColor(platform::Color::white(1));
    background->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Both layouts call this before adding anything else, which keeps the strip beneath the other
    // subviews. It must have its superview before the constraints that fill it are made.
    toolbar.addSubview(background);
    UIView_MPExtension::fillInSuperview(*background);
    return background;
}

// The label comes back without a superview; the caller adds it to the root before activating
// constraints that name it.
std::shared_ptr<platform::Label> makeSummaryLabel()
{
    auto label = platform::makeView<platform::Label>();
    label->setFont(platform::Font::systemFont(12));
    label->setTextColor(platform::Color::white(0.35));
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    return label;
}

// Sets only what stays the same. The title, the tag and the enabled state change with the run and
// are not set here.
std::shared_ptr<platform::Button> makeActionButton()
{
    auto button = platform::Button::withType(platform::ButtonType::Custom);
    button->setTitleColor(platform::Color::white(1), platform::ControlStateNormal);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    return button;
}

} // namespace print_toolbar_variants_detail

// ---- Phone

void MPiPhonzAdadeToolbarController::buildInterface()
{
    using namespace print_toolbar_variants_detail;
    auto root = view();
    root->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_backgroundImageView = makeBackground(*root, platform::ImageResizingMode::Tile);
    m_deviceInfoViewController = MPBriefInterfaceInfoViewController::initWithInterfaceIdentifiers({ "print" });
    auto header = m_deviceInfoViewController->view();
    header->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(header);
    m_profileNameLabel = makeSummaryLabel();
    root->addSubview(m_profileNameLabel);
    m_actionButton = makeActionButton();
    root->addSubview(m_actionButton);
    // On a toolbar 320 wide and 110 high the button spans 220 to 310 across and 70 to 102 down.
    // The label is tied to the button's middle and may reach 212 at most; the inequality lets a
    // short text keep its own width.
    LayoutConstraint::activate({
        LayoutConstraint::make(header, LayoutAttribute::Top, LayoutRelation::Equal, root, LayoutAttribute::Top, 1, 0),
        LayoutConstraint::make(header, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left, 1, 0),
        LayoutConstraint::make(header, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right, 1, 0),
        LayoutConstraint::make(header, LayoutAttribute::Height, LayoutRelation::Equal, 44),
        LayoutConstraint::make(m_actionButton, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right, 1, -10),
        LayoutConstraint::make(m_actionButton, LayoutAttribute::Bottom, LayoutRelation::Equal, root, LayoutAttribute::Bottom, 1, -8),
        LayoutConstraint::make(m_actionButton, LayoutAttribute::Width, LayoutRelation::Equal, 90),
        LayoutConstraint::make(m_actionButton, LayoutAttribute::Height, LayoutRelation::Equal, 32),
        LayoutConstraint::make(m_profileNameLabel, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left, 1, 10),
        LayoutConstraint::make(m_profileNameLabel, LayoutAttribute::CenterY, LayoutRelation::Equal, m_actionButton,
            LayoutAttribute::CenterY, 1, 0),
        LayoutConstraint::make(m_profileNameLabel, LayoutAttribute::Right, LayoutRelation::LessThanOrEqual, m_actionButton,
            LayoutAttribute::Left, 1, -8),
    });
}

// Fills in the summary and the button once, on loading; the tablet does this in viewWillAppear, so
// at each appearance.
void MPiPhonzAdadeToolbarController::viewDidLoad()
{
    MPPrintToolbarController::viewDidLoad();
    updateView();
}

// Stretches the progress view between the header's bottom and the button's top, so its height is
// whatever the toolbar leaves: 110 - 44 - 32 - 8 = 26. Making the toolbar 30 higher therefore
// gives all 30 to the progress view.
void MPiPhonzAdadeToolbarController::setupProgressViewConstaints()
{
    using namespace print_toolbar_variants_detail;
    auto progressView = m_progressController->view();
    progressView->setTranslatesAutoresizingMaskIntoConstraints(false);
    view()->addSubview(progressView);
    UIView_MPExtension::fillInSuperviewByWidth(*progressView);
    LayoutConstraint::activate({
        LayoutConstraint::make(progressView, LayoutAttribute::Top, LayoutRelation::Equal, m_deviceInfoViewController->view(),
            LayoutAttribute::Bottom, 1, 0),
        LayoutConstraint::make(progressView, LayoutAttribute::Bottom, LayoutRelation::Equal, m_actionButton, LayoutAttribute::Top, 1, 0),
    });
}

void MPiPhonzAdadeToolbarController::dismissProgressView()
{
    // Does nothing, not even the base class's part, unless a progress view is on show.
    // isViewLoaded is asked before view(), which could otherwise load a view merely to find that
    // it has no superview.
    if (!m_progressController || !m_progressController->isViewLoaded() || !m_progressController->view()->superview())
        return;
    MPPrintToolbarController::dismissProgressView();
    // Compares the height on screen with the normal one and allows 0.1 for rounding. At 120
    // against 110 it animates back; a toolbar that never grew is left alone.
    if (m_toolbarHeightConstraint && std::abs(view()->frame().size.height - m_toolbarHeight) > 0.1) {
        // Weak, so that the animation does not keep a dismissed toolbar alive.
        std::weak_ptr<MPiPhonzAdadeToolbarController> weak = std::static_pointer_cast<MPiPhonzAdadeToolbarController>(shared_from_this());
        platform::View::animate(print_toolbar_variants_detail::kAnimationDuration, [weak] {
            if (auto self = weak.lock()) {
                self->m_toolbarHeightConstraint->setConstant(self->m_toolbarHeight);
                // Laying out inside the block is what animates the change; a later layout would
                // make the height jump.
                self->view()->layoutIfNeeded();
            }
        });
    }
}

void MPiPhonzAdadeToolbarController::progressViewController(MPToolbarProgressViewController& progress, double value,
    std::function<void()> completion)
{
    // Ignores a progress controller that is not the current one, and a toolbar without a height
    // constraint. The completion is not run in either case.
    if (&progress != m_progressController.get() || !m_toolbarHeightConstraint)
        return;
    // The value is taken whole or not at all. With a normal height of 110, -20 at 140 gives 120
    // and is taken, but -20 at 120 would give 100 and becomes 0, not -10. The animation and the
    // completion still run with a change of 0.
    double change = value + m_toolbarHeightConstraint->constant() < m_toolbarHeight ? 0 : value;
    std::weak_ptr<MPiPhonzAdadeToolbarController> weak = std::static_pointer_cast<MPiPhonzAdadeToolbarController>(shared_from_this());
    platform::View::animate(
        print_toolbar_variants_detail::kAnimationDuration,
        [weak, change] {
            auto self = weak.lock();
            if (!self)
                return;
            // The cover loses what the toolbar gains, so the sum of the two heights stays the same
            // and they neither overlap nor leave a gap.
            if (self->inactiveViewHeightConstraint())
                self->inactiveViewHeightConstraint()->setConstant(self->inactiveViewHeightConstraint()->constant() - change);
            self->m_toolbarHeightConstraint->setConstant(self->m_toolbarHeightConstraint->constant() + change);
            // The cover lies outside the toolbar's own view, so the main view has to be laid out
            // within the animation too.
            if (auto main = mainControllerView())
                main->layoutIfNeeded();
            self->view()->layoutIfNeeded();
            // Comes last, because the progress view takes its height from the toolbar, which has
            // its new height only now.
            if (self->m_progressController)
                self->m_progressController->view()->layoutIfNeeded();
        },
        [completion = std::move(completion)](bool) {
            // An empty std::function would throw when called. The completion does not depend on
            // the toolbar, so it runs even if that has gone, and also when the animation was cut
            // short.
            if (completion)
                completion();
        });
}

// ---- Tablet

void MPiPadPrintToolbarController::buildInterface()
{
    using namespace print_toolbar_variants_detail;
    auto root = view();
    m_backgroundImageView = makeBackground(*root, platform::ImageResizingMode::Stretch);
    m_deviceInfoViewController = MPBriefInterfaceInfoViewController::initWithInterfaceIdentifiers({ "print" });
    auto header = m_deviceInfoViewController->view();
    header->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(header);
    m_profileNameLabel = makeSummaryLabel();
    root->addSubview(m_profileNameLabel);
    m_progressViewContentHolder = platform::makeView<platform::View>();
    m_progressViewContentHolder->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(m_progressViewContentHolder);
    m_actionButton = makeActionButton();
    root->addSubview(m_actionButton);
    // Kept in a member because each run sets its constant anew; 400 only holds until the first
    // progress view is placed.
    m_progressViewHolderLeftConstraint = LayoutConstraint::make(m_progressViewContentHolder, LayoutAttribute::Left, LayoutRelation::Equal,
        root, LayoutAttribute::Left, 1, 400);
    // On a toolbar 1024 wide the header takes 0 to 280, the label starts at 290, the button spans
    // 904 to 1014 and the holder ends at 894. The holder gets the full height of the toolbar.
    LayoutConstraint::activate({
        LayoutConstraint::make(header, LayoutAttribute::Top, LayoutRelation::Equal, root, LayoutAttribute::Top, 1, 0),
        LayoutConstraint::make(header, LayoutAttribute::Bottom, LayoutRelation::Equal, root, LayoutAttribute::Bottom, 1, 0),
        LayoutConstraint::make(header, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left, 1, 0),
        LayoutConstraint::make(header, LayoutAttribute::Width, LayoutRelation::Equal, 280),
        LayoutConstraint::make(m_profileNameLabel, LayoutAttribute::Left, LayoutRelation::Equal, header, LayoutAttribute::Right, 1, 10),
        LayoutConstraint::make(m_profileNameLabel, LayoutAttribute::CenterY, LayoutRelation::Equal, root, LayoutAttribute::CenterY, 1, 0),
        LayoutConstraint::make(m_actionButton, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right, 1, -10),
        LayoutConstraint::make(m_actionButton, LayoutAttribute::CenterY, LayoutRelation::Equal, root, LayoutAttribute::CenterY, 1, 0),
        LayoutConstraint::make(m_actionButton, LayoutAttribute::Width, LayoutRelation::Equal, 110),
        LayoutConstraint::make(m_actionButton, LayoutAttribute::Height, LayoutRelation::Equal, 36),
        m_progressViewHolderLeftConstraint,
        LayoutConstraint::make(m_progressViewContentHolder, LayoutAttribute::Right, LayoutRelation::Equal, m_actionButton,
            LayoutAttribute::Left, 1, -10),
        LayoutConstraint::make(m_progressViewContentHolder, LayoutAttribute::Top, LayoutRelation::Equal, root, LayoutAttribute::Top, 1, 0),
        LayoutConstraint::make(m_progressViewContentHolder, LayoutAttribute::Bottom, LayoutRelation::Equal, root, LayoutAttribute::Bottom,
            1, 0),
    });
}

void MPiPadPrintToolbarController::viewWillAppear(bool animated)
{
    MPPrintToolbarController::viewWillAppear(animated);
    updateView();
}

void MPiPadPrintToolbarController::setupProgressViewConstaints()
{
    // The frames read below are current only after a layout; without it a changed summary text
    // would still count with its old width.
    view()->layoutIfNeeded();
    auto headerFrame = m_deviceInfoViewController->view()->frame();
    auto labelFrame = m_profileNameLabel->frame();
    // Header and label are direct subviews of the root, so their right edges can be used as the
    // constant as they are. A label at 290 that is 150 wide puts the holder at 440, clear of the
    // header's 280.
    m_progressViewHolderLeftConstraint->setConstant(
        std::max(headerFrame.origin.x + headerFrame.size.width, labelFrame.origin.x + labelFrame.size.width));
    auto progressView = m_progressController->view();
    progressView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Added to the holder, not the root, so moving the holder's left edge is enough to move the
    // progress view.
    m_progressViewContentHolder->addSubview(progressView);
    UIView_MPExtension::fillInSuperview(*progressView);
}
