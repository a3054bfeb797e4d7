/*
 * Runs the agreements screen: a table of choices above a bottom bar with an acceptance checkbox
 * and a continue button. loadView builds the bar, viewDidLoad wires the taps, adds the table as a
 * child and sets the navigation items, and viewWillAppear ties the table to the bar. Continuing
 * without acceptance brings up an alert, whose answer returns through
 * alertViewDidFinishWithResult. Continuing with it tells the workflow delegate, records the event
 * and stores the printer information choice. Links from the table open in a web view over this
 * screen.
 */
#include "app/agreements/MPAgreementsViewController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/analytics/MPGANEnvironment.h"
#include "app/analytics/MPGANVocabulary.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "ui/MPNavigationController.h"
#include "ui/MPWebViewController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPAgreementsViewController);

namespace agreements_screen_detail {

bool isPad()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

std::string text(MPGANText entry)
{
    return std::string(MPGANVocabularyText(entry));
}

// Fills the "%@" placeholders of a vocabulary format in order.
std::string format(std::string_view pattern, std::initializer_list<std::string_view> arguments)
{
    std::string out;
    auto next = arguments.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A "%@" is replaced only while arguments are left: "a%@b%@" with "on" and "off" gives
        // "aonboff", and with "on" alone "aonb%@". Surplus arguments are dropped.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '@' && next != arguments.end()) {
            out += *next++;
            // Skips the '@' as well; the loop's own step covers the '%'.
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// The key window's root view controller, or the controller shown over it
// when it presents one (this screen itself may be presented from the root).
std::shared_ptr<platform::ViewController> keyTopViewController()
{
    auto window = platform::ApplicationWindows::shared().keyWindow();
    auto top = window ? window->rootViewController() : nullptr;
    // Follows the whole chain: if the root shows A and A shows B, the result is B. A controller
    // that already presents another can't present a second one.
    while (top && top->presentedViewControllerRef())
        top = top->presentedViewControllerRef();
    return top;
}

// The bottom bar: its least height, and the space around the acceptance
// text (above it) and the continue button (between, and below it).
constexpr double kBottomBarHeight = 110;
// Together with the button these take 12 + 8 + 41 + 12 = 73, so the least height of 110 leaves 37
// for the text before the bar has to grow.
constexpr double kBarTopMargin = 12;
constexpr double kTextToButton = 8;
constexpr double kButtonHeight = 41;
constexpr double kBarBottomMargin = 12;

} // namespace agreements_screen_detail

// Undoes the addChildViewController of viewDidLoad. It reads the field directly, since the getter
// would create a table just to drop it.
MPAgreementsViewController::~MPAgreementsViewController()
{
    if (m_tableViewController)
        m_tableViewController->removeFromParentViewController();
}

// Creates the table on first use and returns the same one from then on. The other methods go
// through this getter, so none depends on another having made it.
const std::shared_ptr<MPAgreementsTableViewController>& MPAgreementsViewController::tableViewController()
{
    if (!m_tableViewController)
        m_tableViewController = std::make_shared<MPAgreementsTableViewController>(platform::TableViewStyle::Grouped);
    return m_tableViewController;
}

// Packs the ticked choices into option bits. The result is 0 without acceptance, but also when the
// user accepted and left every choice off, so 0 alone doesn't prove a refusal.
unsigned MPAgreementsViewController::agreementsOptions()
{
    // The checkbox is null until loadView has run; that counts as not accepted.
    if (!m_checkbox || !m_checkbox->isSelected())
        return 0;
    auto& table = *tableViewController();
    unsigned options = 0;
    if (table.enableWebServices())
        options |= MPAgreementsOptionEnableWebServices;
    if (table.automaticallyRegisterPrinter())
        options |= MPAgreementsOptionRegisterPrinter;
    if (table.allowSendData())
        options |= MPAgreementsOptionAllowSendData;
    if (table.allowSendPrinterInfo())
        options |= MPAgreementsOptionAllowSendPrinterInfo;
    return options;
}

void MPAgreementsViewController::loadView()
{
    // What the interface file holds: the bottom bar with its background,
    // the acceptance checkbox and text, and the continue button.
    using platform::LayoutConstraint;
    auto root = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 568 });
    root->setBackgroundColor(platform::Color::whiteColor());
    m_containerView = platform::makeView<platform::View>();
    m_containerBackgroundView = platform::makeView<platform::ImageView>();
    m_checkbox = platform::Button::withType(platform::ButtonType::Custom);
    m_checkbox->setImage(platform::Image::named("Ctrl_Checkbox_Empty.png"), platform::ControlStateNormal);
    m_checkbox->setImage(platform::Image::named("Ctrl_Checkbox_Selected.png"), platform::ControlStateSelected);
    m_textLabel = platform::makeView<platform::Label>();
    m_textLabel->setNumberOfLines(0);
    m_continueButton = platform::Button::withType(platform::ButtonType::Custom);
    root->addSubview(m_containerView);
    std::map<std::string, platform::ViewRef> views { { "containerView", m_containerView }, { "background", m_containerBackgroundView },
        { "checkbox", m_checkbox }, { "label", m_textLabel }, { "button", m_continueButton } };
    // The map iterates in key order, and "background" sorts before "button", "checkbox" and
    // "label". The background is therefore added first and lies behind the others; a key that
    // sorted later would put it on top of them.
    for (const auto& [name, view] : views) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        if (view != m_containerView)
            m_containerView->addSubview(view);
    }
    auto add = [&](platform::View& holder, const char* format) {
        using namespace agreements_screen_detail;
        // The formats take their spacing from the same constants as viewDidLayoutSubviews, so the
        // computed bar height matches the real layout.
        holder.addConstraints(LayoutConstraint::withVisualFormat(format, 0,
            { { "top", kBarTopMargin }, { "gap", kTextToButton }, { "button", kButtonHeight }, { "bottom", kBarBottomMargin } }, views));
    };
    add(*root, "H:|[containerView]|");
    // Pins only the bottom edge. The height comes from the constraint below, and viewWillAppear
    // later joins the table to the top edge.
    add(*root, "V:[containerView]|");
    // Kept in a member because viewDidLayoutSubviews changes its constant.
    m_containerHeightConstraint = LayoutConstraint::make(m_containerView, platform::LayoutAttribute::Height, platform::LayoutRelation::Equal,
        agreements_screen_detail::kBottomBarHeight);
    m_containerView->addConstraint(m_containerHeightConstraint);
    add(*m_containerView, "H:|[background]|");
    add(*m_containerView, "V:|[background]|");
    add(*m_containerView, "H:|-20-[checkbox(==20)]-10-[label]-20-|");
    add(*m_containerView, "H:|-20-[button]-20-|");
    add(*m_containerView, "V:|-top-[checkbox(==20)]");
    // The flexible gap takes up the slack: at height 110 with text 20 high it is 110 - 12 - 20 -
    // 41 - 12 = 25.
    add(*m_containerView, "V:|-top-[label]-(>=gap)-[button(==button)]-bottom-|");
    setView(root);
}

// Swaps the image and then runs the theme's button setup. Without a builder, only the image
// changes.
void MPAgreementsViewController::setContinueBackground(const char* imageName)
{
    m_continueButton->setBackgroundImage(platform::Image::named(imageName), platform::ControlStateNormal);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupButton(*m_continueButton);
}

void MPAgreementsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    bool pad = agreements_screen_detail::isPad();
    auto builder = UIViewController_UIAdditions::UIBuilder(*this);
    m_textLabel->setText(platform::localized("cIHaveReviewed_Message"));
    if (pad && builder)
        m_continueButton->titleLabel().setFont(builder->regularCustomFontWithSize(18));
    m_continueButton->setTitle(platform::localized("cContinue"), platform::ControlStateNormal);
    // The button stays enabled: a tap without acceptance shows the alert.
    setContinueBackground("button-blue-disabled");
    // While one of the two is held down the other takes no touches, so acceptance can't change in
    // the middle of a tap on the button.
    m_continueButton->setExclusiveTouch(true);
    m_checkbox->setExclusiveTouch(true);
    // The controls belong to this screen and keep their actions, so a strong pointer in them would
    // keep the screen alive for good.
    std::weak_ptr<MPAgreementsViewController> weak = std::static_pointer_cast<MPAgreementsViewController>(selfRef());
    m_checkbox->addAction([weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onCheckboxTouchUpInside();
    }, platform::ControlEventTouchUpInside, "onCheckboxTouchUpInside");
    m_continueButton->addAction([weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onContinueButton();
    }, platform::ControlEventTouchUpInside, "onContinueButton");
    if (auto image = platform::Image::named("agreements-bottom-background"))
        m_containerBackgroundView->setImage(image->resizable({ 1, 0, 1, 0 }, platform::ImageResizingMode::Stretch));

    const auto& table = tableViewController();
    table->setDelegate(std::static_pointer_cast<MPAgreementsViewController>(selfRef()));
    // As a child, the table controller gets its appearance events along with this screen.
    addChildViewController(table);
    view()->addSubview(table->view());

    // Locked once, so the navigation setup below deals with one delegate that can't vanish
    // halfway.
    auto delegate = m_delegate.lock();
    if (delegate && delegate->implementsCanContentViewControllerNavigateBack() && delegate->canContentViewControllerNavigateBack(*this)) {
        // The theme's back item, calling back() so that the workflow hears
        // it (the plain one only pops the stack); none at the stack's root.
        UIViewController_UIAdditions::setupBackButtonItem(*this);
        // The tag shows that the theme really placed a back item; only such an item is replaced.
        if (auto item = navigationItem().leftBarButtonItem(); item && item->tag() == UIViewController_UIAdditions::kThemedBackItemTag) {
            if (auto builder = UIViewController_UIAdditions::UIBuilder(*this)) {
                std::weak_ptr<platform::ViewController> weak = selfRef();
                // Weak again, as this screen's navigation item holds the button.
                auto own = builder->backNavigationBarButtonItemWithTarget([weak] {
                    if (auto self = std::static_pointer_cast<MPAgreementsViewController>(weak.lock()))
                        self->back();
                });
                if (own) {
                    own->setTag(UIViewController_UIAdditions::kThemedBackItemTag);
                    navigationItem().setLeftBarButtonItem(own);
                }
            }
        }
    } else if (delegate) {
        // When the workflow doesn't allow going back, it supplies the left item itself.
        navigationItem().setLeftBarButtonItem(delegate->leftBarButtonItemForZIZURContentViewController(*this));
    }
    if (delegate)
        navigationItem().setRightBarButtonItem(delegate->rightBarButtonItemForZIZURContentViewController(*this));
}

// Runs on every appearance, also after a covering screen closes, so the flag keeps the constraints
// from being added twice.
void MPAgreementsViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (m_tableConstraintsAdded)
        return;
    m_tableConstraintsAdded = true;
    std::map<std::string, platform::ViewRef> views { { "tableView", tableViewController()->tableView() }, { "containerView", m_containerView } };
    view()->addConstraints(platform::LayoutConstraint::withVisualFormat("H:|[tableView]|", 0, {}, views));
    // The table fills the space from the top down to the bar, so it shrinks when the bar grows.
    view()->addConstraints(platform::LayoutConstraint::withVisualFormat("V:|[tableView]-0-[containerView]", 0, {}, views));
    // Settles the frames before the screen is seen.
    view()->layoutIfNeeded();
}

// Fits the bar to the acceptance text. This has to wait for layout, because the text's height
// depends on the width the label was given.
void MPAgreementsViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    const double width = m_textLabel->frame().width();
    // Without a width there is nothing to wrap to; a later pass does the work.
    if (!m_containerHeightConstraint || width <= 0)
        return;
    using namespace agreements_screen_detail;
    const double text = std::ceil(m_textLabel->sizeThatFits({ width, std::numeric_limits<double>::max() }).height);
    // Text 50 high needs 12 + 50 + 8 + 41 + 12 = 123, so the bar grows to 123. Text 20 high needs
    // 93, and the bar stays at 110.
    const double needed = std::max(kBottomBarHeight, kBarTopMargin + text + kTextToButton + kButtonHeight + kBarBottomMargin);
    // Ends the cycle: the pass started below computes the same height, finds it already set and
    // stops. The tolerance absorbs rounding.
    if (std::abs(needed - m_containerHeightConstraint->constant()) < 0.5)
        return;
    // The layout pass under way runs again for the changed constraint.
    m_containerHeightConstraint->setConstant(needed);
    view()->setNeedsLayout();
}

// Records a view on each appearance, not just the first.
void MPAgreementsViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    MPGANEnvironment::environment().saveView(agreements_screen_detail::text(MPGANText::ScreenZizurAgreements));
}

// Landscape only on a pad, portrait only elsewhere.
unsigned MPAgreementsViewController::supportedInterfaceOrientations() const
{
    return agreements_screen_detail::isPad() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

// Flips the acceptance and changes the look of the continue button to match. The choices in the
// table are not touched.
void MPAgreementsViewController::onCheckboxTouchUpInside()
{
    m_checkbox->setSelected(!m_checkbox->isSelected());
    setContinueBackground(m_checkbox->isSelected() ? "button-blue-normal" : "button-blue-disabled");
}

// Reads the choices from the table at the moment of the tap. The table reference stays valid
// throughout because this screen owns the table and is itself kept alive by the local pointer.
void MPAgreementsViewController::onContinueButton()
{
    if (!m_checkbox->isSelected()) {
        presentAgreementsAlertView();
        return;
    }
    auto keep = selfRef(); // the workflow may let go of this screen when told
    auto& table = *tableViewController();
    // The analytics environment learns the user's choice before the event below is saved.
    MPGANEnvironment::environment().enableGATracking(table.allowSendData());
    // The delegate is told before the printer information choice reaches the user defaults. During
    // this call the current choice is available from agreementsOptions(), while the stored key
    // still has its earlier value.
    if (auto delegate = m_delegate.lock())
        delegate->ZIZURContentViewControllerDidFinish(*this);
    // Fills the first placeholder with the web services choice and the second with printer
    // registration, each as "on" or "off".
    auto action = agreements_screen_detail::format(MPGANVocabularyText(MPGANText::WebServicesArgPrinterRegistrationArg),
        { table.enableWebServices() ? "on" : "off", table.automaticallyRegisterPrinter() ? "on" : "off" });
    MPGANEnvironment::environment().saveEvent(agreements_screen_detail::text(MPGANText::AgreementScreenPassed), action, std::nullopt, 0);
    // Stored so that the choice outlasts this screen and can be read by its key.
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setBool(table.allowSendPrinterInfo(), kMPPrinterInformationAllowKey);
}

// Only passes the wish on; the workflow does the navigation. Nothing happens without a delegate
// that implements the call.
void MPAgreementsViewController::back()
{
    auto delegate = m_delegate.lock();
    if (delegate && delegate->implementsZIZURContentViewControllerWantsNavigateBack())
        delegate->ZIZURContentViewControllerWantsNavigateBack(*this);
}

// Shows the alert over whatever is on top. While m_alert is set, further taps on the button add no
// second alert.
void MPAgreementsViewController::presentAgreementsAlertView()
{
    auto presenter = agreements_screen_detail::keyTopViewController();
    if (!presenter || m_alert)
        return;
    m_alert = std::make_shared<MPAgreementsAlertViewController>();
    m_alert->setDelegate(std::static_pointer_cast<MPAgreementsViewController>(selfRef()));
    // Besides giving the alert a navigation bar, this wrapper is what dismissAgreementsAlertView
    // later uses to find the presenter.
    auto navigation = std::make_shared<MPNavigationController>(m_alert);
    presenter->presentViewController(navigation, true);
}

// Closes the alert through the controller that presented it, which need not be this screen. It
// then cuts the delegate link and clears m_alert, without which no alert could be shown again.
// Does nothing when there is none.
void MPAgreementsViewController::dismissAgreementsAlertView()
{
    if (m_alert && m_alert->navigationController())
        if (auto* presenter = m_alert->navigationController()->presentingViewController())
            presenter->dismissViewController(true);
    if (m_alert)
        m_alert->setDelegate({});
    m_alert = nullptr;
}

// Exit asks the workflow to dismiss the screen, and any other result just returns the user to the
// agreements. The alert is closed in both cases.
void MPAgreementsViewController::alertViewDidFinishWithResult(unsigned result)
{
    // The workflow may release this screen during the call below, yet the alert still has to be
    // dismissed afterwards.
    auto keep = selfRef();
    if (result == MPAgreementsAlertViewController::kResultExit)
        if (auto delegate = m_delegate.lock())
            delegate->ZIZURContentViewControllerWantsDismiss(*this, true);
    dismissAgreementsAlertView();
}

// Opens the page in its own navigation controller, so this screen and its ticked choices stay as
// they are underneath. The left bar item comes from the workflow delegate; without one, none is
// set here.
void MPAgreementsViewController::agreementsTableViewController(MPAgreementsTableViewController&, const platform::URL& url)
{
    auto web = MPWebViewController::create(url.absoluteString(), true);
    if (auto delegate = m_delegate.lock())
        web->navigationItem().setLeftBarButtonItem(delegate->leftBarButtonItemForZIZURContentViewController(*this));
    auto navigation = std::make_shared<MPNavigationController>(web);
    presentViewController(navigation, true);
}
