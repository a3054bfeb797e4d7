/*
 * Lays a transparent overlay with a web view and a touch-catching view over the root controller's
 * view. Showing and dismissing go through the containment and appearance calls, and the appearance
 * callbacks run the fades, reading the animation flag and completion stored beforehand. The size
 * flag and the engine switch are read once, when the view loads, so both must be set before that.
 * A touch is reported to the delegate, which decides on the dismissal.
 */
#include "app/home/coachmarks/MPCoachmarkViewController.h"

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPCoachmarkViewController);

namespace coachmark_view_detail {

// A function-local static gives one flag for the whole process, false until setSVGEngineInstalled
// changes it.
bool& svgEngineInstalled()
{
    static bool installed = false;
    return installed;
}

} // namespace coachmark_view_detail

MPCoachmarkViewController::MPCoachmarkViewController(std::optional<platform::URL> url)
    : m_URL(std::move(url))
{
}

void MPCoachmarkViewController::setSVGEngineInstalled(bool installed)
{
    coachmark_view_detail::svgEngineInstalled() = installed;
}

bool MPCoachmarkViewController::isSVGEngineInstalled()
{
    return coachmark_view_detail::svgEngineInstalled();
}

void MPCoachmarkViewController::loadView()
{
    auto root = platform::makeView<platform::View>(platform::Screen::main().bounds());
    root->setBackgroundColor(platform::Color::clear());
    webView = platform::makeView<platform::WebView>(root->bounds());
    webView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    webView->setBackgroundColor(platform::Color::clear());
    firstResponderView = platform::makeView<platform::View>(root->bounds());
    // Takes the touches that end the coachmark; they go on to its controller.
    firstResponderView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    root->addSubview(webView);
    // Added after the web view so that it lies above it and receives the touches first.
    root->addSubview(firstResponderView);
    setView(root);
}

void MPCoachmarkViewController::viewDidLoad()
{
    firstResponderView->setExclusiveTouch(true);
    // A picture made for this screen size is shown unscaled; the size-independent one is scaled to
    // fit.
    webView->setScalesPageToFit(!m_originalSize);
    // Without an engine that draws the picture, the built-in one would show
    // the file's text: the overlay stays empty instead.
    webView->setHidden(!isSVGEngineInstalled());
    if (m_URL && isSVGEngineInstalled())
        webView->loadRequest(platform::WebRequest(m_URL->absoluteString()));
    // Starts transparent; viewDidAppear fades it in to 1.
    view()->setAlpha(0);
    ViewController::viewDidLoad();
}

void MPCoachmarkViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    // A duration of 0 stands for no animation. The closure holds the controller weakly, so it does
    // nothing if the controller has gone.
    platform::View::animate(m_animated ? 0.3 : 0, [weakSelf] {
        if (auto self = std::static_pointer_cast<MPCoachmarkViewController>(weakSelf.lock())) {
            self->view()->setAlpha(1);
            self->view()->layoutIfNeeded();
        }
    });
}

void MPCoachmarkViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Copied so that the completion closure does not depend on the controller still existing. It
    // is empty when the view disappears without a dismissAnimated call, hence the check below.
    auto completion = m_completionBlock;
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    platform::View::animate(m_animated ? 0.1 : 0,
        [weakSelf] {
            if (auto self = std::static_pointer_cast<MPCoachmarkViewController>(weakSelf.lock()))
                self->view()->setAlpha(0);
        },
        [completion](bool) {
            if (completion)
                completion();
        });
}

unsigned MPCoachmarkViewController::supportedInterfaceOrientations() const
{
    using platform::InterfaceOrientation;
    // Landscape in both directions on a pad, portrait alone on a phone.
    if (platform::isPadIdiom())
        return platform::maskFor(InterfaceOrientation::LandscapeLeft) | platform::maskFor(InterfaceOrientation::LandscapeRight);
    return platform::maskFor(InterfaceOrientation::Portrait);
}

void MPCoachmarkViewController::showAnimated(bool animated)
{
    // Stored before the transition, since viewDidAppear takes its fade duration from it.
    m_animated = animated;
    auto root = UIViewController_UIAdditions::mainToolbarControllerAsViewController();
    if (!root)
        return;
    root->addChildViewController(std::static_pointer_cast<platform::ViewController>(shared_from_this()));
    auto overlay = view();
    // The constraints below pin all four edges to the root view, so frame-derived constraints must
    // not be generated as well.
    overlay->setTranslatesAutoresizingMaskIntoConstraints(false);
    beginAppearanceTransition(true, animated);
    // The overlay has to be in the root view before constraints between the two can be activated.
    root->view()->addSubview(overlay);
    auto constraints = platform::LayoutConstraint::withVisualFormat("V:|-0-[view]-0-|", 0, {}, { { "view", overlay } });
    auto across = platform::LayoutConstraint::withVisualFormat("|-0-[view]-0-|", 0, {}, { { "view", overlay } });
    constraints.insert(constraints.end(), across.begin(), across.end());
    platform::LayoutConstraint::activate(constraints);
    endAppearanceTransition();
    didMoveToParentViewController(root.get());
}

void MPCoachmarkViewController::dismissAnimated(bool animated, std::function<void()> completion)
{
    m_animated = animated;
    // Flag and completion must be in place before beginAppearanceTransition, because
    // viewWillDisappear reads both.
    m_completionBlock = std::move(completion);
    // Keeps the controller alive to the end of this method, though the parent and the completion
    // may both give up their references on the way.
    auto keep = shared_from_this();
    willMoveToParentViewController(nullptr);
    beginAppearanceTransition(false, animated);
    view()->removeFromSuperview();
    endAppearanceTransition();
    removeFromParentViewController();
}

void MPCoachmarkViewController::touchesBegan(const platform::TouchSet&, const platform::Event&)
{
    // The delegate is held weakly because the manager, which is the delegate, owns the coachmark.
    // Without a delegate the touch has no effect.
    if (auto delegate = m_delegate.lock())
        delegate->coachmarkViewControllerShouldDismiss(*this);
}
