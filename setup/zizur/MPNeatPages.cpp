/*
 * Runs three related set-up screens: a hint for existing users, a page that asks for agreement to
 * terms, and a page that offers an app. The agreement page opens the hint and lets the user
 * continue only with the box ticked; otherwise it presents an alert whose result comes back
 * through a delegate. The offer page opens a store sheet and finishes when that closes or the user
 * declines. The agreement and offer pages report to a weakly held owner, which chooses the next
 * step. Web links are built from host names in the user defaults, so a missing host means no
 * address.
 */
#include "setup/zizur/MPNeatPages.h"

#include <algorithm>
#include <cctype>

#include "app/analytics/MPGANEnvironment.h"
#include "app/tour/MPMoreResourcesAppItem.h"
#include "core/values/NSString+MPExtension.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"
#include "ui/MPNavigationController.h"
#include "ui/MPWebViewController.h"

PLATFORM_DEFINE_CLASS(MPNeatUsersViewController);
PLATFORM_DEFINE_CLASS(MPNeatActivateViewController);
PLATFORM_DEFINE_CLASS(MPNeatGetAppViewController);

namespace neat_pages {

// Host and path are joined as they are, so the path must bring its leading slash. A missing or
// empty host gives no URL rather than one with a blank host.
std::optional<platform::URL> hostURL(const char* key, const std::string& path)
{
    const auto host = platform::UserDefaults::standardUserDefaults()->stringForKey(key).value_or(std::string());
    if (host.empty())
        return std::nullopt;
    std::string text = "http://";
    text += host;
    text += path;
    return platform::URL::parse(text);
}

std::optional<platform::URL> webSiteURL(const std::string& path)
{
    return hostURL(kWebSiteHostKey, path);
}

} // namespace neat_pages

namespace neat_pages_detail {
// Shared by the agreement and offer pages; the hint uses only the gap and takes its margins from
// its base class.
constexpr double kMargin = 20;
constexpr double kGap = 14;
constexpr double kButtonHeight = 44;

// The label's text with the model name in the bold face of its size, where
// the name occurs.
void applyBoldToDeviceName(platform::Label& label, const std::optional<std::string>& deviceName)
{
    if (!deviceName || deviceName->empty())
        return;
    const std::string text = label.text();
    const auto at = text.find(*deviceName);
    if (at == std::string::npos)
        return;
    // The attributed text replaces the label's plain text, so the label's own font and colour are
    // carried over for the part outside the name.
    platform::TextAttributes plain;
    plain.font = label.font();
    plain.color = label.textColor();
    platform::AttributedString attributed(text, plain);
    platform::TextAttributes bold;
    bold.font = wsow_screens::boldFont(label.font().pointSize());
    attributed.addAttributes(at, deviceName->size(), bold);
    label.setAttributedText(attributed);
}

// The key window's top screen: it presents what a page hands to the root.
std::shared_ptr<platform::ViewController> keyTopViewController()
{
    auto window = platform::ApplicationWindows::shared().keyWindow();
    auto top = window ? window->rootViewController() : nullptr;
    while (top && top->presentedViewControllerRef())
        top = top->presentedViewControllerRef();
    return top;
}

// The button keeps the action for its whole life, so callers pass closures that hold their page
// weakly.
std::shared_ptr<platform::Button> makeButton(const std::shared_ptr<platform::ViewController>& page, std::function<void()> action,
    const char* name)
{
    auto button = platform::Button::withType(platform::ButtonType::Custom);
    button->addAction([action = std::move(action)](platform::Control&) { action(); }, platform::ControlEventTouchUpInside, name);
    (void)page;
    return button;
}

std::string lowercased(std::string text)
{
    // Works byte by byte, so the result has the length of the input and an offset found in it also
    // fits the original text; showMessage relies on this. The unsigned char parameter matters
    // because tolower is undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
} // namespace neat_pages_detail

// The users hint.

void MPNeatUsersViewController::viewDidLoad()
{
    MPBaseHintViewController::viewDidLoad();
    // Custom texts take the place of the standard ones, but only if they are set before the view
    // loads.
    titleLabel = labelWithText(customTitle.value_or(platform::localized("cNeatUsers")), wsow_screens::boldFont(titleLabelFontSize()));
    messageLabel = labelWithText(customMessage.value_or(platform::localized("cIfYouAlreadyHaveNeatAccount_Message")),
        wsow_screens::regularFont(messageLabelFontSize()));
    const double width = frameWidth() - 2 * labelMargin();
    const double titleHeight = titleLabel->sizeThatFits({ width, 10000 }).height;
    const double messageHeight = messageLabel->sizeThatFits({ width, 10000 }).height;
    titleLabel->setFrame({ { labelMargin(), labelMargin() }, { width, titleHeight } });
    messageLabel->setFrame({ { labelMargin(), labelMargin() + titleHeight + neat_pages_detail::kGap }, { width, messageHeight } });
    contentView()->addSubview(titleLabel);
    contentView()->addSubview(messageLabel);
    // Measured after the labels exist, since preferredContentSize counts a missing label as zero
    // height.
    const platform::Size size = preferredContentSize();
    contentView()->setFrame({ { 0, 0 }, size });
    scrollView()->setContentSize(size);
    navigationItem().setTitle(std::string());
}

// Adds up the same heights that viewDidLoad lays out, plus 20 spare. With a margin of 15, a title
// of 24 and a message of 60 the result is 20 + 30 + 14 + 24 + 60 = 148; the labels end at 113,
// leaving 35 below. Change the two together.
platform::Size MPNeatUsersViewController::preferredContentSize() const
{
    auto* self = const_cast<MPNeatUsersViewController*>(this);
    const double width = self->frameWidth();
    const double inner = width - 2 * labelMargin();
    const double title = titleLabel ? titleLabel->sizeThatFits({ inner, 10000 }).height : 0;
    const double message = messageLabel ? messageLabel->sizeThatFits({ inner, 10000 }).height : 0;
    return { width, 20 + 2 * labelMargin() + neat_pages_detail::kGap + title + message };
}

// The activation page.

MPNeatActivateViewController::~MPNeatActivateViewController()
{
    if (m_alertController)
        m_alertController->setDelegate({});
    if (agreementsLabel)
        agreementsLabel->setDelegate({});
    if (areYouNeatUserLinkLabel)
        areYouNeatUserLinkLabel->setDelegate({});
}

void MPNeatActivateViewController::loadView()
{
    using namespace neat_pages_detail;
    selection_screens::loadLayoutView(*this);
    const bool pad = wsow_screens::isPadIdiom();
    scrollView = platform::makeView<platform::ScrollView>();
    // Touches reach the box, links and button at once instead of waiting to see whether a scroll
    // begins.
    scrollView->setDelaysContentTouches(false);
    view()->addSubview(scrollView);
    titleLabel = wsow_screens::makeWrappingLabel(wsow_screens::boldFont(pad ? 28 : 22), platform::Color::darkGray());
    titleLabel->setTextAlignment(platform::TextAlignment::Center);
    messageLabel = wsow_screens::makeWrappingLabel(wsow_screens::regularFont(pad ? 18 : 15), platform::Color::gray());
    agreementsLabel = platform::makeView<MPLinkLabel>();
    agreementsLabel->setNumberOfLines(0);
    agreementsLabel->setFont(wsow_screens::regularFont(pad ? 16 : 14));
    agreementsLabel->setTextColor(platform::Color::darkGray());
    areYouNeatUserLinkLabel = platform::makeView<MPLinkLabel>();
    areYouNeatUserLinkLabel->setNumberOfLines(0);
    areYouNeatUserLinkLabel->setTextAlignment(platform::TextAlignment::Center);
    areYouNeatUserLinkLabel->setFont(wsow_screens::regularFont(pad ? 16 : 14));
    // Both button actions share this weak reference, since the page owns the buttons and must not
    // be kept alive by them.
    std::weak_ptr<MPNeatActivateViewController> weak = std::static_pointer_cast<MPNeatActivateViewController>(selfRef());
    checkButton = makeButton(selfRef(), [weak] { if (auto self = weak.lock()) self->onCheckButton(); }, "onCheckButton");
    checkButton->setImage(platform::Image::named("Ctrl_Checkbox_Empty.png"), platform::ControlStateNormal);
    // The picture follows the button's selected state, so onCheckButton has only to flip that
    // state.
    checkButton->setImage(platform::Image::named("Ctrl_Checkbox_Selected.png"), platform::ControlStateSelected);
    continueButton = makeButton(selfRef(), [weak] { if (auto self = weak.lock()) self->onContinue(); }, "onContinue");
    for (const auto& part : std::initializer_list<platform::ViewRef> {
             titleLabel, messageLabel, checkButton, agreementsLabel, continueButton, areYouNeatUserLinkLabel })
        scrollView->addSubview(part);
}

void MPNeatActivateViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    titleLabel->setText(platform::localized("cActivate"));
    messageLabel->setText(NSString_MPExtension::stringWithPositionalArguments(platform::localized("cToActivateFeaturesOfNeat_Message"),
        { deviceName.value_or(std::string()) }));
    // Must follow setText above, because it searches the finished message for the name.
    neat_pages_detail::applyBoldToDeviceName(*messageLabel, deviceName);
    continueButton->setTitle(platform::localized("cContinue"), platform::ControlStateNormal);
    wsow_screens::setupButton(*continueButton);
    continueButton->setExclusiveTouch(true);
    // This local hides the method of the same name, hence this->delegate() further down.
    auto delegate = std::dynamic_pointer_cast<IMPLinkLabelDelegate>(selfRef());
    areYouNeatUserLinkLabel->setText(platform::localized("cAreYouANeatUser"));
    selection_screens::addTapOnlyLink(*areYouNeatUserLinkLabel);
    areYouNeatUserLinkLabel->setDelegate(delegate);
    const std::string agreement = platform::localized("cIHaveReadAndAgreeToTheNeat_Message");
    agreementsLabel->setText(agreement);
    // Each link is found by looking for its translated phrase inside the translated agreement. A
    // translation whose wording differs between the two simply gets no link.
    const std::pair<const char*, const char*> links[] = { { "cNeatTermsOfUse", "/policies/" }, { "cPrivacyAgreement", "/policies/privacy-policy/" } };
    for (const auto& [key, path] : links) {
        const std::string part = platform::localized(key);
        const auto at = agreement.find(part);
        // An empty phrase would be found at position 0, so it is ruled out separately.
        if (at != std::string::npos && !part.empty())
            agreementsLabel->addLinkForRange(at, part.size(), neat_pages::webSiteURL(path));
    }
    agreementsLabel->setDelegate(delegate);
    if (auto owner = this->delegate()) {
        navigationItem().setLeftBarButtonItem(owner->leftBarButtonItemForZIZURContentViewController(*this));
        navigationItem().setRightBarButtonItem(owner->rightBarButtonItemForZIZURContentViewController(*this));
    }
}

void MPNeatActivateViewController::viewWillAppear(bool animated)
{
    // Settles the frames before the page comes into view.
    view()->layoutIfNeeded();
    ViewController::viewWillAppear(animated);
    wsow_screens::trackScreenView("/zizur/neat-disclaimer");
}

// Title and message at the top, the agreement with its box, Continue and
// the existing-user link at the bottom; the space between grows on a tall
// screen so that nothing scrolls.
void MPNeatActivateViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    using namespace neat_pages_detail;
    const platform::Size size = view()->bounds().size;
    scrollView->setFrame(view()->bounds());
    const double column = std::min(std::max(size.width - 2 * kMargin, 10.0), 560.0);
    const double x = (size.width - column) / 2;
    // The box is 20 wide with 10 of space after it, so the agreement text loses 30 of the column.
    const double agreementWidth = column - 30;
    agreementsLabel->setPreferredMaxLayoutWidth(agreementWidth);
    const double titleHeight = titleLabel->sizeThatFits({ column, 10000 }).height;
    const double messageHeight = messageLabel->sizeThatFits({ column, 10000 }).height;
    const double agreementHeight = agreementsLabel->sizeThatFits({ agreementWidth, 10000 }).height;
    const double linkHeight = areYouNeatUserLinkLabel->sizeThatFits({ column, 10000 }).height;
    const double top = kMargin + titleHeight + kGap + messageHeight;
    // The agreement row is at least as high as the box, so a one-line text cannot let the button
    // overlap it.
    const double bottom = std::max(agreementHeight, 20.0) + kGap + kButtonHeight + kGap + linkHeight + kMargin;
    // For a height of 568 with title 30, message 80, agreement 60 and link 20: top is 20 + 30 + 14
    // + 80 = 144, bottom is 60 + 14 + 44 + 14 + 20 + 20 = 172. The needed 144 + 28 + 172 = 344 is
    // less than 568, so the lower block starts at 568 - 172 = 396. When more is needed than the
    // screen has, the total grows and the page scrolls.
    const double total = std::max(size.height, top + 2 * kGap + bottom);
    double y = kMargin;
    titleLabel->setFrame({ { x, y }, { column, titleHeight } });
    y += titleHeight + kGap;
    messageLabel->setFrame({ { x, y }, { column, messageHeight } });
    y = total - bottom;
    checkButton->setFrame({ { x, y }, { 20, 20 } });
    agreementsLabel->setFrame({ { x + 30, y }, { agreementWidth, agreementHeight } });
    y += std::max(agreementHeight, 20.0) + kGap;
    const double buttonWidth = std::min(column, 280.0);
    continueButton->setFrame({ { (size.width - buttonWidth) / 2, y }, { buttonWidth, kButtonHeight } });
    y += kButtonHeight + kGap;
    areYouNeatUserLinkLabel->setFrame({ { x, y }, { column, linkHeight } });
    scrollView->setContentSize({ size.width, total });
}

unsigned MPNeatActivateViewController::supportedInterfaceOrientations() const
{
    return wsow_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

// The button's selected state is the only record of the agreement; onContinue reads it directly.
void MPNeatActivateViewController::onCheckButton()
{
    checkButton->setSelected(!checkButton->isSelected());
}

// With the box ticked the step is finished. Otherwise the alert explains the need to agree, and
// nothing is reported to the owner until it is answered.
void MPNeatActivateViewController::onContinue()
{
    if (checkButton->isSelected()) {
        if (auto owner = delegate())
            owner->ZIZURContentViewControllerDidFinish(*this);
        return;
    }
    auto presenter = neat_pages_detail::keyTopViewController();
    // A held controller means an alert is already open, so repeated taps do not stack a second
    // one. alertViewDidFinishWithResult must clear it, or Continue without a tick would stay dead.
    if (!presenter || m_alertController)
        return;
    m_alertController = std::make_shared<MPAgreementsAlertViewController>();
    m_alertController->setDelegate(std::dynamic_pointer_cast<IMPAgreementsAlertViewControllerDelegate>(selfRef()));
    m_alertController->setCustomTitle(std::string());
    m_alertController->setCustomMessage(platform::localized("cYouMustAgreeToNeatTerms_Message"));
    m_alertController->setCustomContinueButtonTitle(platform::localized("cGoBack"));
    presenter->presentViewController(std::make_shared<MPNavigationController>(m_alertController), true);
}

void MPNeatActivateViewController::alertViewDidFinishWithResult(unsigned result)
{
    // Dismissing and telling the owner can both release the page, so it is held until the end.
    auto keep = selfRef();
    if (m_alertController) {
        m_alertController->setDelegate({});
        // The alert was presented by the top screen and not necessarily by this page, so it is
        // closed through whichever screen presents its navigation controller. It closes without
        // animation, before the owner may dismiss the page as well.
        if (auto* navigation = m_alertController->navigationController())
            if (auto* presenting = navigation->presentingViewController())
                presenting->dismissViewController(false);
        m_alertController = nullptr;
    }
    // Only the exit result leaves the set-up step; with any other the user is back on this page
    // and can tick the box.
    if (result == MPAgreementsAlertViewController::kResultExit)
        if (auto owner = delegate())
            owner->ZIZURContentViewControllerWantsDismiss(*this, true);
}

// Both labels report here and are told apart by identity. The existing-user label ignores its URL,
// because its link only serves as something to tap.
void MPNeatActivateViewController::linkLabel(MPLinkLabel& label, const platform::URL& url)
{
    if (&label == agreementsLabel.get()) {
        auto page = MPWebViewController::create(url.absoluteString());
        presentViewController(std::make_shared<MPNavigationController>(page), true);
    } else if (&label == areYouNeatUserLinkLabel.get()) {
        showNeatUsersHint();
    }
}

void MPNeatActivateViewController::showNeatUsersHint()
{
    auto hint = std::make_shared<MPNeatUsersViewController>();
    // On a tablet the hint is a popover pointing at the link. Its view is loaded first, as its
    // labels must exist before its size can be measured.
    if (wsow_screens::isPadIdiom()) {
        (void)hint->view();
        m_hintController = MPHintController::create(hint, 1);
        m_hintController->setHintContentSize(hint->preferredContentSize());
        // The link lies inside the scroll view, so its bounds are converted to the page's view, in
        // which the popover is placed.
        const platform::Rect from = areYouNeatUserLinkLabel->convertRectTo(areYouNeatUserLinkLabel->bounds(), view().get());
        m_hintController->presentHintFromRect(from, view(), true);
        return;
    }
    // On a phone the hint is a full screen of its own, so it needs this page as delegate to be
    // closed again, and it borrows the owner's bar items.
    hint->setDelegate(std::dynamic_pointer_cast<MPBaseHintViewControllerDelegate>(selfRef()));
    if (auto owner = delegate()) {
        hint->navigationItem().setLeftBarButtonItem(owner->leftBarButtonItemForZIZURContentViewController(*this));
        hint->navigationItem().setRightBarButtonItem(owner->rightBarButtonItemForZIZURContentViewController(*this));
    }
    presentViewController(std::make_shared<MPNavigationController>(hint), true);
}

void MPNeatActivateViewController::hintViewControllerWantsToDismiss(MPBaseHintViewController&)
{
    dismissViewController(true);
}

// The offer page.

MPNeatGetAppViewController::~MPNeatGetAppViewController()
{
    if (messageLabel)
        messageLabel->setDelegate({});
    if (m_storeController)
        m_storeController->setDelegate({});
    if (m_alert)
        m_alert->setDelegate({});
}

// Made on first use and then kept, so that getApp loads the product into the same controller that
// it presents.
const std::shared_ptr<MPStoreProductViewController>& MPNeatGetAppViewController::storeController()
{
    if (!m_storeController) {
        m_storeController = std::make_shared<MPStoreProductViewController>();
        m_storeController->setDelegate(std::dynamic_pointer_cast<MPStoreProductViewControllerDelegate>(selfRef()));
    }
    return m_storeController;
}

void MPNeatGetAppViewController::loadView()
{
    using namespace neat_pages_detail;
    selection_screens::loadLayoutView(*this);
    const bool pad = wsow_screens::isPadIdiom();
    scrollView = platform::makeView<platform::ScrollView>();
    view()->addSubview(scrollView);
    titleLabel = wsow_screens::makeWrappingLabel(wsow_screens::boldFont(pad ? 28 : 22), platform::Color::darkGray());
    titleLabel->setTextAlignment(platform::TextAlignment::Center);
    messageLabel = platform::makeView<MPLinkLabel>();
    messageLabel->setNumberOfLines(0);
    messageLabel->setTextAlignment(platform::TextAlignment::Center);
    messageLabel->setFont(wsow_screens::regularFont(pad ? 18 : 15));
    messageLabel->setTextColor(platform::Color::gray());
    imageView = platform::makeView<platform::ImageView>();
    imageView->setContentMode(platform::ContentMode::ScaleAspectFit);
    // Weak for both button actions, as the page owns the buttons.
    std::weak_ptr<MPNeatGetAppViewController> weak = std::static_pointer_cast<MPNeatGetAppViewController>(selfRef());
    cancelButton = makeButton(selfRef(), [weak] { if (auto self = weak.lock()) self->notNow(); }, "notNow");
    cancelButton->setTitleColor(platform::Color::systemBlue(), platform::ControlStateNormal);
    continueButton = makeButton(selfRef(), [weak] { if (auto self = weak.lock()) self->getApp(); }, "getApp");
    for (const auto& part : std::initializer_list<platform::ViewRef> { titleLabel, messageLabel, imageView, continueButton, cancelButton })
        scrollView->addSubview(part);
}

// Sets the text and turns the cloud host name in it into a link. The search ignores case, and
// without a stored host or a match the text stays plain.
void MPNeatGetAppViewController::showMessage()
{
    messageLabel->setText(m_message);
    const auto cloud = platform::UserDefaults::standardUserDefaults()->stringForKey(neat_pages::kCloudSiteHostKey).value_or(std::string());
    if (!cloud.empty()) {
        const auto at = neat_pages_detail::lowercased(m_message).find(neat_pages_detail::lowercased(cloud));
        if (at != std::string::npos)
            messageLabel->addLinkForRange(at, cloud.size(), neat_pages::hostURL(neat_pages::kCloudSiteHostKey, "/"));
    }
}

void MPNeatGetAppViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Only app 0 has a title and a working Get App button; any other value shows the second
    // picture with the button disabled, leaving Not Now as the way on.
    titleLabel->setText(advertisedApp == 0 ? platform::localized("cNeat") : std::string());
    showMessage();
    messageLabel->setDelegate(std::dynamic_pointer_cast<IMPLinkLabelDelegate>(selfRef()));
    cancelButton->setTitle(platform::localized("cNotNow"), platform::ControlStateNormal);
    continueButton->setTitle(platform::localized("cGetApp"), platform::ControlStateNormal);
    continueButton->setEnabled(advertisedApp == 0);
    wsow_screens::setupButton(*continueButton);
    cancelButton->setExclusiveTouch(true);
    continueButton->setExclusiveTouch(true);
    const bool pad = wsow_screens::isPadIdiom();
    if (advertisedApp == 0)
        imageView->setImage(platform::Image::named(pad ? "NeatApp_iPad" : "NeatApp_iPhone"));
    else
        imageView->setImage(platform::Image::named(pad ? "SecondApp_iPad" : "SecondApp_iPhone"));
    neat_pages_detail::applyBoldToDeviceName(*messageLabel, deviceName);
    // Only the left item is asked for here; the right side of the bar is left as it is.
    if (auto owner = delegate())
        navigationItem().setLeftBarButtonItem(owner->leftBarButtonItemForZIZURContentViewController(*this));
}

void MPNeatGetAppViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    using namespace neat_pages_detail;
    const platform::Size size = view()->bounds().size;
    scrollView->setFrame(view()->bounds());
    const double column = std::min(std::max(size.width - 2 * kMargin, 10.0), 560.0);
    const double x = (size.width - column) / 2;
    const double titleHeight = titleLabel->sizeThatFits({ column, 10000 }).height;
    const double messageHeight = messageLabel->sizeThatFits({ column, 10000 }).height;
    // Room for both buttons and the gap between them: 2 * 44 + 14 = 102.
    const double buttons = 2 * kButtonHeight + kGap;
    double y = kMargin;
    titleLabel->setFrame({ { x, y }, { column, titleHeight } });
    y += titleHeight + kGap;
    messageLabel->setFrame({ { x, y }, { column, messageHeight } });
    y += messageHeight + kGap;
    // The picture takes the room left above the buttons.
    const double imageHeight = std::max(60.0, size.height - y - buttons - 2 * kMargin);
    imageView->setFrame({ { x, y }, { column, imageHeight } });
    y += imageHeight + kGap;
    const double buttonWidth = std::min(column, 280.0);
    continueButton->setFrame({ { (size.width - buttonWidth) / 2, y }, { buttonWidth, kButtonHeight } });
    y += kButtonHeight + kGap;
    cancelButton->setFrame({ { (size.width - buttonWidth) / 2, y }, { buttonWidth, kButtonHeight } });
    scrollView->setContentSize({ size.width, std::max(size.height, y + kButtonHeight + kMargin) });
}

unsigned MPNeatGetAppViewController::supportedInterfaceOrientations() const
{
    return wsow_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

// May be called before the view is loaded: the text is then only stored, and viewDidLoad shows it.
void MPNeatGetAppViewController::setMessage(const std::string& message)
{
    if (message == m_message)
        return;
    m_message = message;
    if (messageLabel)
        messageLabel->setText(message);
}

// Declining counts as finishing the step, not as leaving the set-up.
void MPNeatGetAppViewController::notNow()
{
    if (auto owner = delegate())
        owner->ZIZURContentViewControllerDidFinish(*this);
}

void MPNeatGetAppViewController::getApp()
{
    const auto identifier = MPNeatAppItem().appStoreId().value_or(std::string());
    std::weak_ptr<MPNeatGetAppViewController> weak = std::static_pointer_cast<MPNeatGetAppViewController>(selfRef());
    // The answer may come after the page is gone, so the page is held weakly. A successful load
    // needs no action; a failure shows the error's text as the alert's title.
    storeController()->loadProductWithIdentifier(identifier, [weak](bool loaded, const std::optional<platform::Error>& error) {
        auto self = weak.lock();
        if (!self || loaded)
            return;
        self->m_alert = std::make_shared<platform::AlertView>(error ? error->localizedDescription() : std::string(), std::string(),
            std::dynamic_pointer_cast<platform::AlertViewDelegate>(self->selfRef()), platform::localized("cOk"));
        self->m_alert->show();
    });
    presentViewController(storeController(), true);
}

// Closing the store finishes the step whether or not the app was taken. The owner is told only
// once the dismissal has ended, so that its next screen does not collide with the closing sheet,
// and the page may be gone by then.
void MPNeatGetAppViewController::productViewControllerDidFinish(MPStoreProductViewController&)
{
    std::weak_ptr<MPNeatGetAppViewController> weak = std::static_pointer_cast<MPNeatGetAppViewController>(selfRef());
    dismissViewController(true, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto owner = self->delegate())
            owner->ZIZURContentViewControllerDidFinish(*self);
    });
}

void MPNeatGetAppViewController::clickedButtonAtIndex(platform::AlertView& alert, int)
{
    // The alert has a single button, so the index is ignored; the alert is just disconnected and
    // released.
    alert.setDelegate({});
    if (&alert == m_alert.get())
        m_alert = nullptr;
}

// The message is the only label that reports here, so the link opens outside the app without
// checking the sender.
void MPNeatGetAppViewController::linkLabel(MPLinkLabel&, const platform::URL& url)
{
    (void)platform::Application::sharedApplication()->openURL(url.absoluteString());
}
