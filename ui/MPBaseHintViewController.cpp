/*
 * Sets up a hint screen in two shapes, chosen by the interface idiom at each step. On a tablet
 * viewDidLoad() only sizes and clears the view, and contentView() is the view itself; on a phone
 * it adds a title, a close button and a scroll view around a separate content view. The parts are
 * made on first request and kept, and closing goes out through the delegate.
 */
#include "ui/MPBaseHintViewController.h"

#include "core/system/UIDevice+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "ui/MPBarItemButton.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPBaseHintViewController);

namespace base_hint_detail {
bool pad() { return UIDevice_MPExtension::iPadInterface(); }
} // namespace base_hint_detail

double MPBaseHintViewController::frameWidth() { return base_hint_detail::pad() ? 340.0 : view()->frame().size.width; }
double MPBaseHintViewController::messageLabelFontSize() { return base_hint_detail::pad() ? 14.0 : 13.0; }
double MPBaseHintViewController::titleLabelFontSize() { return base_hint_detail::pad() ? 16.0 : 14.0; }
double MPBaseHintViewController::labelMargin() { return base_hint_detail::pad() ? 10.0 : 12.0; }
std::string MPBaseHintViewController::dismissButtonTitle() { return platform::localized("cClose"); }
platform::Color MPBaseHintViewController::colorText() { return platform::Color(0.29, 0.29, 0.29, 1.0); }

unsigned MPBaseHintViewController::supportedInterfaceOrientations() const
{
    return base_hint_detail::pad() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPBaseHintViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The width is set before the preferred size is taken, so a tablet hint reports 340 points, or
    // an override's width, at the view's own height.
    auto frame = view()->frame();
    frame.size.width = frameWidth();
    view()->setFrame(frame);
    setPreferredContentSize(frame.size);
    if (base_hint_detail::pad()) {
        view()->setBackgroundColor(platform::Color::clear());
        return;
    }
    view()->setBackgroundColor(platform::Color::whiteColor());
    navigationItem().setTitle(platform::localized("cHowDoIDoThis"));
    navigationItem().setRightBarButtonItem(closeButton());
    // Index 0 puts the scroll view behind any subviews a page has already added.
    view()->insertSubview(scrollView(), 0);
    scrollView()->addSubview(contentView());
}

void MPBaseHintViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (base_hint_detail::pad())
        return;
    auto builder = UIViewController_UIAdditions::UIBuilder(*this);
    if (builder && navigationController())
        builder->setupNavigationBar(navigationController()->navigationBar());
}

void MPBaseHintViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (base_hint_detail::pad())
        return;
    // A content view without constraints of its own is taken at its frame size; one with
    // constraints is measured against the view's size, so the scroll range follows its laid-out
    // parts.
    auto content = contentView();
    scrollView()->setContentSize(content->constraints().empty() ? content->frame().size
                                                                : content->systemLayoutSizeFitting(view()->frame().size));
}

void MPBaseHintViewController::closeView()
{
    // Only asks: the delegate does the dismissing, and with no live delegate nothing happens.
    if (auto d = delegate())
        d->hintViewControllerWantsToDismiss(*this);
}

std::shared_ptr<platform::BarButtonItem> MPBaseHintViewController::closeButton()
{
    if (!m_closeButton) {
        // The controller keeps the button and the button keeps this closure, so a strong reference
        // here would be a cycle that never frees the controller.
        std::weak_ptr<platform::ViewController> weak = selfRef();
        auto button = MPBarItemButton::create(1, dismissButtonTitle(), [weak] {
            if (auto strong = std::static_pointer_cast<MPBaseHintViewController>(weak.lock()))
                strong->closeView();
        });
        m_closeButton = std::make_shared<platform::BarButtonItem>(button);
    }
    return m_closeButton;
}

std::shared_ptr<platform::ScrollView> MPBaseHintViewController::scrollView()
{
    if (!m_scrollView) {
        m_scrollView = platform::makeView<platform::ScrollView>(view()->bounds());
        m_scrollView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    }
    return m_scrollView;
}

std::shared_ptr<platform::View> MPBaseHintViewController::contentView()
{
    // Returning the view itself on a tablet lets a page add its parts to contentView() on both
    // idioms.
    if (!m_contentView)
        m_contentView = base_hint_detail::pad() ? view() : platform::makeView<platform::View>(view()->bounds());
    return m_contentView;
}

std::shared_ptr<platform::Label> MPBaseHintViewController::labelWithText(const std::string& text, const platform::Font& font)
{
    auto label = platform::makeView<platform::Label>();
    label->setBackgroundColor(platform::Color::clear());
    label->setTextColor(colorText());
    label->setLineBreakMode(platform::LineBreakMode::WordWrap);
    // Zero lines means no limit, so long text wraps instead of being cut at one line.
    label->setNumberOfLines(0);
    label->setText(text);
    label->setFont(font);
    return label;
}
