/*
 * Runs a modal progress dialog whose views are built on first need and dropped after dismissal,
 * while the message and the animating flag stay in the controller. Showing puts the view over a
 * container, blocks the container's touches, then copies the kept state into the views and centres
 * the panel. Dismissing undoes this in the reverse direction and releases the views when the fade
 * ends. Methods that touch a view call view() first, because the pointers to the subviews are
 * filled in by viewDidLoad.
 */
#include "ui/MPDecoratedProgressViewController.h"

#include <cmath>
#include <numbers>

#include "core/system/GBSystemVersion.h"
#include "platform/foundation/Application.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/UINotifications.h"
#include "platform/ui/Window.h"
#include "ui/UIColor+KELColors.h"
#include "ui/shell/MPMainController.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPDecoratedProgressViewController);

namespace decorated_progress_detail {

std::shared_ptr<platform::View> applicationWindow()
{
    // A delegate that does not own a window makes this cast null, and show() then ends in
    // showInView's null check and does nothing.
    auto owner = std::dynamic_pointer_cast<MPApplicationWindowOwner>(platform::Application::sharedApplication()->delegate());
    return owner ? owner->window() : nullptr;
}

constexpr double kPanelWidth = 240;
constexpr double kLabelTop = 75;
constexpr double kLabelWidth = 200;
constexpr double kIconTop = 25;

} // namespace decorated_progress_detail

// The notification centre holds the callback, so the registration has to be removed here or it
// would outlast the dialog.
MPDecoratedProgressViewController::~MPDecoratedProgressViewController() { stopObservingOrientation(); }

// Calling view() first makes viewDidLoad fill the pointer that is dereferenced. Do not keep the
// returned reference past a dismissal, since releaseViewIfHidden resets the pointer behind it.
platform::ImageView& MPDecoratedProgressViewController::checkmarkImageView() { view(); return *m_checkmarkImageView; }
platform::ImageView& MPDecoratedProgressViewController::dialogImageView() { view(); return *m_dialogImageView; }
platform::Label& MPDecoratedProgressViewController::textLabel() { view(); return *m_textLabel; }
MPActivityIndicatorView& MPDecoratedProgressViewController::activityIndicator() { view(); return *m_activityIndicator; }

void MPDecoratedProgressViewController::viewDidLoad()
{
    using namespace platform;
    // A first size only: showInView sets the frame again from the container's bounds.
    if (auto window = decorated_progress_detail::applicationWindow())
        view()->setFrame(window->frame());
    m_dialogImageView = makeView<ImageView>();
    if (m_bordered) {
        // The insets mark the borders that keep their size, so the picture can follow the panel as
        // layoutProgress changes its height.
        if (auto image = Image::named("AlertArea"))
            m_dialogImageView->setImage(image->resizable({ 15, 15, 108, 158 }, ImageResizingMode::Stretch));
    }
    m_dialogImageView->setBackgroundColor(Color::clear());
    m_checkmarkImageView = makeView<ImageView>(Image::named("Saving_Checkmark_Big"));
    m_activityIndicator = MPActivityIndicatorView::create(MPActivityIndicatorView::Large);
    m_textLabel = makeView<Label>();
    m_textLabel->setTextColor(Color(0.302, 0.302, 0.302, 1.0));
    m_textLabel->setBackgroundColor(Color::clear());
    m_textLabel->setTextAlignment(TextAlignment::Center);
    // Without a manager or builder the label keeps its default font.
    auto manager = MPUIManaging::sharedManager();
    if (auto builder = manager ? manager->defaultUIBuilder() : nullptr)
        m_textLabel->setFont(builder->regularCustomFontWithSize(18.0));
    m_textLabel->setLineBreakMode(LineBreakMode::TruncateTail);
    m_textLabel->setNumberOfLines(3);
    // The size has to be known before centring, because the centre is worked out from the height.
    // A checkmark 40 points high gets its centre at 20 + 25 = 45, so its top sits at 25, the same
    // top as the spinner's.
    m_checkmarkImageView->sizeToFit();
    // The height of 124 holds until layoutProgress fits the panel to the message.
    m_dialogImageView->setFrame({ 0, 0, decorated_progress_detail::kPanelWidth, 124 });
    const double midX = m_dialogImageView->frame().size.width / 2;
    m_checkmarkImageView->setCenter({ midX, m_checkmarkImageView->frame().size.height / 2 + decorated_progress_detail::kIconTop });
    m_activityIndicator->setCenter({ midX, m_activityIndicator->frame().size.height / 2 + decorated_progress_detail::kIconTop });
    view()->addSubview(m_dialogImageView);
    // The icon, text and spinner are children of the panel, not of the backdrop, so they move and
    // turn with it.
    m_dialogImageView->addSubview(m_checkmarkImageView);
    m_dialogImageView->addSubview(m_textLabel);
    m_dialogImageView->addSubview(m_activityIndicator);
    ViewController::viewDidLoad();
}

void MPDecoratedProgressViewController::setAnimating(bool animating)
{
    // Skipping an unchanged value is fine for a loaded view, but a rebuilt one does not know the
    // state yet, which is why showInView calls updateSubviews itself.
    if (animating == m_animating)
        return;
    m_animating = animating;
    updateSubviews();
}

void MPDecoratedProgressViewController::updateSubviews()
{
    view();
    m_checkmarkImageView->setHidden(m_animating);
    if (m_animating)
        m_activityIndicator->startAnimating();
    else
        m_activityIndicator->stopAnimating();
}

void MPDecoratedProgressViewController::setMessage(const std::string& message)
{
    // As with the animating flag, the same message again causes no layout; showInView lays out a
    // rebuilt view on its own.
    if (message == m_message)
        return;
    m_message = message;
    layoutProgress();
}

// Measures the message at a fixed width, grows the panel to hold it, then centres the label in the
// panel. The text must be set before sizeToFit, and the panel height depends on the result.
void MPDecoratedProgressViewController::layoutProgress()
{
    view();
    auto labelBounds = m_textLabel->bounds();
    // The width of 200 has to be in place before sizeToFit, which wraps the text at the current
    // width.
    m_textLabel->setBounds({ labelBounds.x(), decorated_progress_detail::kLabelTop, decorated_progress_detail::kLabelWidth,
        labelBounds.size.height });
    m_textLabel->setText(m_message);
    m_textLabel->sizeToFit();
    const auto label = m_textLabel->frame().size;
    auto panel = m_dialogImageView->bounds();
    // Label top, 20 points of bottom margin and the text: a label 44 high gives 75 + 20 + 44 =
    // 139.
    panel.size.height = decorated_progress_detail::kLabelTop + 20 + label.height;
    // Bounds rather than frame, because the panel may carry a rotation, and a frame is not
    // meaningful on a rotated view. The centre also stays where it is.
    m_dialogImageView->setBounds(panel);
    // Rounding keeps the text on whole points: a label 131 wide gives (240 - 131) / 2 = 54.5,
    // placed at 55.
    m_textLabel->setFrame({ std::round((panel.size.width - label.width) / 2), decorated_progress_detail::kLabelTop,
        label.width, label.height });
}

void MPDecoratedProgressViewController::show() { showInView(decorated_progress_detail::applicationWindow()); }

void MPDecoratedProgressViewController::showInView(const std::shared_ptr<platform::View>& container)
{
    if (!container)
        return;
    auto dialog = view();
    dialog->setFrame(container->bounds());
    // The block captures locals by reference, so it must run before this method returns.
    platform::View::transition(container.get(), kTransitionDuration, platform::ViewTransition::CrossDissolve, [&] {
        container->addSubview(dialog);
        container->setUserInteractionEnabled(false);
    });
    dialog->setFrame(container->bounds());
    dialog->setBackgroundColor(UIColor_KELColors::dimmingViewColor());
    layoutProgress();
    updateSubviews();
    applyInterfaceOrientation(platform::ApplicationWindows::shared().statusBarOrientation(), true);
    // The observer is kept across repeated calls, so showing twice does not register twice.
    if (GBSystemVersion::systemVersion() < 80000 && !m_orientationObserver) {
        // A strong reference held by the callback would keep the dialog alive, and the destructor
        // that removes the callback would not run.
        std::weak_ptr<platform::ViewController> weak = selfRef();
        m_orientationObserver = platform::NotificationCenter::defaultCenter().addObserver(
            platform::kApplicationWillChangeStatusBarOrientationNotification, nullptr,
            [weak](const platform::Notification& note) {
                auto strong = std::static_pointer_cast<MPDecoratedProgressViewController>(weak.lock());
                if (!strong)
                    return;
                // The notification comes before the change, so the new orientation is read from it
                // and not from the status bar.
                const auto value = note.userInfo[platform::kApplicationStatusBarOrientationUserInfoKey].integerValue();
                strong->applyInterfaceOrientation(static_cast<platform::InterfaceOrientation>(value), true);
            });
    }
}

// Turns the panel by code only on system versions below 80000 and only when the dialog sits
// directly in a window; in other cases it just centres it. The second parameter is ignored, so the
// change is not animated here.
void MPDecoratedProgressViewController::applyInterfaceOrientation(platform::InterfaceOrientation orientation, bool)
{
    auto dialog = view();
    // This centre is in the superview's coordinates, hence the subtraction of the frame's origin
    // below. A frame at (0, 20) sized 320 by 460 has its centre at (160, 250), which becomes (160,
    // 230) for the panel.
    const auto centre = dialog->center();
    if (GBSystemVersion::systemVersion() < 80000 && dynamic_cast<platform::Window*>(dialog->superview())) {
        using platform::InterfaceOrientation;
        constexpr double pi = std::numbers::pi;
        // The angle is absolute and replaces the previous transform, so repeated changes do not
        // add up; portrait gives 0 and sets the panel upright again.
        const double angle = orientation == InterfaceOrientation::PortraitUpsideDown ? pi
            : orientation == InterfaceOrientation::LandscapeRight                   ? pi / 2
            : orientation == InterfaceOrientation::LandscapeLeft                    ? -pi / 2
                                                                                    : 0;
        m_dialogImageView->setTransform(platform::AffineTransform::rotation(angle));
    }
    // The panel's centre in the backdrop's own coordinates.
    m_dialogImageView->setCenter({ centre.x - dialog->frame().x(), centre.y - dialog->frame().y() });
}

void MPDecoratedProgressViewController::dismiss() { dismissAnimated(true, {}); }

void MPDecoratedProgressViewController::dismissAnimated(bool animated, std::function<void()> completion)
{
    // viewIfLoaded keeps a dismissal from building a view just to find that it is not shown.
    auto dialog = viewIfLoaded();
    auto* superview = dialog ? dialog->superview() : nullptr;
    if (!superview)
        return;
    auto container = superview->self();
    auto changes = [&] {
        container->setUserInteractionEnabled(true);
        dialog->removeFromSuperview();
    };
    // Stopped before the fade, so an orientation change during it no longer turns the panel.
    stopObservingOrientation();
    // The dialog may be destroyed during the fade; the completion is captured by value and still
    // runs then.
    std::weak_ptr<platform::ViewController> weak = selfRef();
    auto finished = [weak, completion] {
        // The views are released before the completion runs, so a completion that shows the dialog
        // again starts with freshly built ones.
        if (auto strong = std::static_pointer_cast<MPDecoratedProgressViewController>(weak.lock()))
            strong->releaseViewIfHidden();
        if (completion)
            completion();
    };
    if (animated) {
        platform::View::transition(container.get(), kTransitionDuration, platform::ViewTransition::CrossDissolve, changes,
            [finished](bool) { finished(); });
    } else {
        // Without animation both steps, the completion included, run before this method returns.
        changes();
        finished();
    }
}

void MPDecoratedProgressViewController::releaseViewIfHidden()
{
    auto dialog = viewIfLoaded();
    if (!dialog || dialog->superview())
        return; // shown again meanwhile
    // The subview pointers go together with the view; the next view() call runs viewDidLoad, which
    // fills them again.
    m_checkmarkImageView.reset();
    m_dialogImageView.reset();
    m_textLabel.reset();
    m_activityIndicator.reset();
    setView(nullptr);
}

void MPDecoratedProgressViewController::stopObservingOrientation()
{
    if (m_orientationObserver) {
        platform::NotificationCenter::defaultCenter().removeObserver(*m_orientationObserver);
        // Clearing the token lets the next showInView register again and makes a second call here
        // harmless.
        m_orientationObserver.reset();
    }
}
