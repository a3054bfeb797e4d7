/*
 * Shows a scrolling text with a link below it and works out the content height itself. loadView
 * builds the views and keeps the constraints that later steps adjust: viewDidLoad fills in texts,
 * link font and width, then viewWillAppear turns the measured texts into a height and decides
 * about scrolling. The tablet subclass moves the text down between those two. A tap on the link
 * opens the statement through the application, while Close is only reported to a weakly held
 * delegate, which has to take the screen down.
 */
#include "app/agreements/MPLearnMoreViewController.h"

#include "app/agreements/MPAgreementsTableViewController.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "ui/MPBarItemButton.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPLearnMoreViewController);
PLATFORM_DEFINE_CLASS(MPFLiPadLearnMoreViewController);

namespace learn_more_detail {

bool isPad()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

constexpr double kUnbounded = 1e9;

} // namespace learn_more_detail

MPLearnMoreViewController::~MPLearnMoreViewController()
{
    // The link exists only once loadView has run. It is shared with the view tree and may outlive
    // this object, so its way back here is cut.
    if (m_privacyLinkButton)
        m_privacyLinkButton->setDelegate({});
}

double MPLearnMoreViewController::linkFontSize()
{
    return learn_more_detail::isPad() ? 17 : 12; // the system's standard and small font sizes
}

const platform::BarButtonItemRef& MPLearnMoreViewController::closeButton()
{
    if (!m_closeButton) {
        std::weak_ptr<MPLearnMoreViewController> weak = std::static_pointer_cast<MPLearnMoreViewController>(selfRef());
        auto button = MPBarItemButton::create(1, platform::localized("cClose"), [weak] {
            if (auto self = weak.lock())
                self->dismiss();
        });
        m_closeButton = std::make_shared<platform::BarButtonItem>(button);
    }
    return m_closeButton;
}

void MPLearnMoreViewController::loadView()
{
    // What the interface file holds: a scroll view with the text and the link.
    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    using platform::LayoutRelation;
    auto root = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 568 });
    root->setBackgroundColor(platform::Color::whiteColor());
    m_scrollView = platform::makeView<platform::ScrollView>(root->bounds());
    m_scrollView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    root->addSubview(m_scrollView);
    m_content = platform::makeView<platform::View>();
    m_content->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_scrollView->addSubview(m_content);
    m_learnMoreLabel = platform::makeView<platform::Label>();
    m_learnMoreLabel->setNumberOfLines(0);
    m_privacyLinkButton = std::make_shared<MPLinkLabel>();
    for (const platform::ViewRef& view : { platform::ViewRef(m_learnMoreLabel), platform::ViewRef(m_privacyLinkButton) }) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        m_content->addSubview(view);
    }
    // 320 and 400 are placeholders: viewDidLoad sets the width for the device, viewWillAppear the
    // height for the text.
    m_widthConstraint = LayoutConstraint::make(m_content, LayoutAttribute::Width, LayoutRelation::Equal, 320);
    m_heightConstraint = LayoutConstraint::make(m_content, LayoutAttribute::Height, LayoutRelation::Equal, 400);
    m_topOffsetConstraint = LayoutConstraint::make(m_learnMoreLabel, LayoutAttribute::Top, LayoutRelation::Equal, m_content,
        LayoutAttribute::Top, 1, 20);
    m_leftOffsetConstraint = LayoutConstraint::make(m_learnMoreLabel, LayoutAttribute::Left, LayoutRelation::Equal, m_content,
        LayoutAttribute::Left, 1, 20);
    // Written from content to label so that the constant is a positive inset, content right =
    // label right + 20, which viewWillAppear can subtract from the width just like the left one.
    m_rightOffsetConstraint = LayoutConstraint::make(m_content, LayoutAttribute::Right, LayoutRelation::Equal, m_learnMoreLabel,
        LayoutAttribute::Right, 1, 20);
    m_verticalOffsetConstraint = LayoutConstraint::make(m_privacyLinkButton, LayoutAttribute::Top, LayoutRelation::Equal,
        m_learnMoreLabel, LayoutAttribute::Bottom, 1, 15);
    m_content->addConstraints({ m_widthConstraint, m_heightConstraint, m_topOffsetConstraint, m_leftOffsetConstraint,
        m_rightOffsetConstraint, m_verticalOffsetConstraint,
        LayoutConstraint::make(m_privacyLinkButton, LayoutAttribute::Left, LayoutRelation::Equal, m_learnMoreLabel, LayoutAttribute::Left) });
    // With the content pinned at top and bottom, its height constraint becomes the height the
    // scroll view scrolls over.
    m_scrollView->addConstraints({
        LayoutConstraint::make(m_content, LayoutAttribute::Top, LayoutRelation::Equal, m_scrollView, LayoutAttribute::Top),
        LayoutConstraint::make(m_content, LayoutAttribute::Bottom, LayoutRelation::Equal, m_scrollView, LayoutAttribute::Bottom),
        LayoutConstraint::make(m_content, LayoutAttribute::CenterX, LayoutRelation::Equal, m_scrollView, LayoutAttribute::CenterX),
    });
    setView(root);
}

void MPLearnMoreViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    navigationItem().setTitle(platform::localized("cLearnMore"));
    m_learnMoreLabel->setText(platform::localized("cDataCollectedWithShoping"));
    auto font = m_privacyLinkButton->font();
    m_privacyLinkButton->setFont(font.withSize(linkFontSize()));
    m_privacyLinkButton->setText(platform::localized("cVQOnlinePrivacyStatement"));
    // The whole text is the link, so the range has to be taken after setText.
    m_privacyLinkButton->addLinkForRange(0, m_privacyLinkButton->text().size(), MPAgreementsLinks::privacyStatementURL());
    m_privacyLinkButton->setDelegate(std::static_pointer_cast<MPLearnMoreViewController>(selfRef()));
    auto* navigation = navigationController();
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this); builder && navigation)
        builder->setupNavigationBar(navigation->navigationBar());
    // Without a navigation controller, or as the first on its stack, the screen has nothing to go
    // back to, so no back button is set up.
    bool isRoot = !navigation || navigation->viewControllers().empty() || navigation->viewControllers().front().get() == this;
    if (!isRoot)
        UIViewController_UIAdditions::setupBackButtonItem(*this);
    m_widthConstraint->setConstant(learn_more_detail::isPad() ? 540 : platform::Screen::main().bounds().size.width);
    // Checked after the back button has had its chance: a screen that already has an item on the
    // left gets no Close.
    if (!navigationItem().leftBarButtonItem())
        navigationItem().setRightBarButtonItem(closeButton());
}

void MPLearnMoreViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The text width between the insets, for example 320 - (20 + 20) = 280 on a phone.
    double width = m_widthConstraint->constant() - (m_leftOffsetConstraint->constant() + m_rightOffsetConstraint->constant());
    double textHeight = m_learnMoreLabel->sizeThatFits({ width, learn_more_detail::kUnbounded }).height;
    double linkHeight = m_privacyLinkButton->sizeThatFits({ width, learn_more_detail::kUnbounded }).height;
    // With a text 300 high and a link 15 high this is 20 + 300 + 15 + 15 + 20 = 370; the last 20
    // is the margin below the link.
    double contentHeight = m_topOffsetConstraint->constant() + textHeight + m_verticalOffsetConstraint->constant() + linkHeight + 20;
    double available = view()->bounds().size.height;
    if (auto* navigation = navigationController()) {
        auto bar = navigation->navigationBar().frame();
        // Under a navigation controller the room starts below the bar: a view 568 high with the
        // bar ending at 64 leaves 504.
        available = navigation->view()->bounds().size.height - (bar.origin.y + bar.size.height);
    }
    // The content is at least as tall as the room. 370 against 504 becomes 504 and scrolling is
    // off; 700 stays 700 and scrolling is on.
    m_heightConstraint->setConstant(std::max(contentHeight, available));
    m_scrollView->setScrollEnabled(available < m_heightConstraint->constant());
    m_scrollView->layoutIfNeeded();
}

void MPLearnMoreViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    // Multi-line labels need their laid-out width to report a matching height, and it is read here
    // after the layout has set the frames.
    m_learnMoreLabel->setPreferredMaxLayoutWidth(m_learnMoreLabel->frame().size.width);
    m_privacyLinkButton->setPreferredMaxLayoutWidth(m_privacyLinkButton->frame().size.width);
}

unsigned MPLearnMoreViewController::supportedInterfaceOrientations() const
{
    return learn_more_detail::isPad() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

// The URL is not looked at, as the label carries just the one link.
void MPLearnMoreViewController::linkLabel(MPLinkLabel&, const platform::URL&)
{
    showPrivacyStatement();
}

void MPLearnMoreViewController::showPrivacyStatement()
{
    // A page nothing opens is the system's business.
    platform::Application::sharedApplication()->openURL(MPAgreementsLinks::privacyStatementURL().absoluteString());
}

void MPLearnMoreViewController::dismiss()
{
    if (auto delegate = m_delegate.lock())
        delegate->learnMoreViewControllerDidFinish(*this);
}

void MPFLiPadLearnMoreViewController::viewDidLoad()
{
    MPLearnMoreViewController::viewDidLoad();
    // The constraint is made in loadView and the base sets up the rest, so this comes after both.
    // viewWillAppear reads the same constant, so the content height grows by 80 compared with the
    // usual 20.
    topOffsetConstraint()->setConstant(100);
    scrollView()->layoutIfNeeded();
}
