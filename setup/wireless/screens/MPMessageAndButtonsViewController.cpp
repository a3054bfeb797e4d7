/*
 * Builds, fills and lays out a page with a title, a scrolling message and one or two buttons.
 * create() stores the texts and flags, loadView() makes the views, viewDidLoad() puts the stored
 * values into them and turns web addresses in the displayed text into links, and
 * viewDidLayoutSubviews() computes the frames and the preferred size. Taps run the other way: the
 * buttons and the label call back into the controller, which forwards them through
 * messageDelegate(). The delegate is held weakly, so each forward first checks that it still
 * exists.
 */
#include "setup/wireless/screens/MPMessageAndButtonsViewController.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "setup/wireless/screens/MPWSOWLightHTML.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"

PLATFORM_DEFINE_CLASS(MPMessageAndButtonsViewController);

namespace message_and_buttons_detail {

constexpr double kMargin = 20;
constexpr double kGap = 14;
constexpr double kButtonHeight = 44;
constexpr double kButtonSpacing = 12;
constexpr double kIconSize = 32;
constexpr double kMessageFontSize = 16;

struct LinkRange {
    std::size_t location;
    std::size_t length;
    std::string address;
};

// Only the text is lowered before comparing, so the prefix must be passed in lower case.
bool startsWithAt(const std::string& text, std::size_t at, const char* prefix)
{
    const std::size_t length = std::char_traits<char>::length(prefix);
    // A prefix that would run past the end is no match, which keeps the loop below inside the
    // string.
    if (at + length > text.size())
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i])
            return false;
    return true;
}

// Web addresses in the text: "http://", "https://" or "www." up to the next
// space, without trailing punctuation; "www." ones open over http.
std::vector<LinkRange> detectLinks(const std::string& text)
{
    std::vector<LinkRange> links;
    std::size_t i = 0;
    while (i < text.size()) {
        // An address may begin only at the start of the text, after white space or after '(', so
        // "xwww.a" gives no link.
        const bool wordStart = i == 0 || std::isspace(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '(';
        const bool scheme = startsWithAt(text, i, "http://") || startsWithAt(text, i, "https://");
        if (!wordStart || !(scheme || startsWithAt(text, i, "www."))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '"' && text[end] != '<')
            ++end;
        while (end > i && std::string_view(".,;:!?)'").find(text[end - 1]) != std::string_view::npos)
            --end;
        std::string address = text.substr(i, end - i);
        if (!scheme)
            address = "http://" + address;
        if (end > i + 4)
            links.push_back({ i, end - i, std::move(address) });
        // Scanning goes on behind the address just handled, so ranges come out in ascending order
        // and never overlap.
        i = std::max(end, i + 1);
    }
    return links;
}

} // namespace message_and_buttons_detail

std::shared_ptr<MPMessageAndButtonsViewController> MPMessageAndButtonsViewController::create(std::string title, std::string message,
    std::string leftButtonTitle, std::optional<std::string> rightButtonTitle, bool messageAsHTML, bool showIcons)
{
    // Shared ownership is required: loadView() and viewDidLoad() call shared_from_this(). The
    // fields are filled before the controller is handed out, as the views read them while loading.
    auto controller = std::make_shared<MPMessageAndButtonsViewController>();
    controller->m_titleText = std::move(title);
    controller->m_messageText = std::move(message);
    controller->m_leftButtonTitle = std::move(leftButtonTitle);
    controller->m_rightButtonTitle = std::move(rightButtonTitle);
    controller->m_messageAsHTML = messageAsHTML;
    controller->m_showIcons = showIcons;
    return controller;
}

MPMessageAndButtonsViewController::~MPMessageAndButtonsViewController()
{
    // The label is null if the view never loaded. It is shared, so it can outlive the controller
    // and must not go on reporting to it.
    if (messageLabel)
        messageLabel->setDelegate({});
}

std::shared_ptr<IMPMessageAndButtonsViewControllerDelegate> MPMessageAndButtonsViewController::messageDelegate() const
{
    // Casts across from the content delegate to the tap interface. The result is null when the
    // delegate is gone or does not adopt that interface, so callers must test it.
    return std::dynamic_pointer_cast<IMPMessageAndButtonsViewControllerDelegate>(m_delegate.lock());
}

void MPMessageAndButtonsViewController::loadView()
{
    using namespace message_and_buttons_detail;
    selection_screens::loadLayoutView(*this);
    view()->setCornerRadius(8);
    titleLabel = platform::makeView<platform::Label>();
    titleLabel->setNumberOfLines(0);
    titleLabel->setFont(wsow_screens::boldFont(wsow_screens::isPadIdiom() ? 24 : 20));
    titleLabel->setTextColor(platform::Color::darkGray());
    scrollView = platform::makeView<platform::ScrollView>();
    messageLabel = platform::makeView<MPLinkLabel>();
    messageLabel->setNumberOfLines(0);
    messageLabel->setFont(wsow_screens::regularFont(kMessageFontSize));
    messageLabel->setTextColor(platform::Color::darkGray());
    topImageView = platform::makeView<platform::ImageView>(platform::Image::named("WSOW_MessageIcon_Top"));
    bottomImageView = platform::makeView<platform::ImageView>(platform::Image::named("WSOW_MessageIcon_Bottom"));
    // Hidden by default; viewDidLoad() reveals both when icons were asked for.
    topImageView->setHidden(true);
    bottomImageView->setHidden(true);
    for (const auto& part : std::initializer_list<platform::ViewRef> { messageLabel, topImageView, bottomImageView })
        scrollView->addSubview(part);
    leftButton = platform::Button::withType(platform::ButtonType::Custom);
    rightButton = platform::Button::withType(platform::ButtonType::Custom);
    for (const auto& part : std::initializer_list<platform::ViewRef> { titleLabel, scrollView, leftButton, rightButton })
        view()->addSubview(part);
    // The controller owns the buttons and the buttons own these actions, so capturing a strong
    // pointer would form a cycle and keep the controller alive for good.
    std::weak_ptr<MPMessageAndButtonsViewController> weak = std::static_pointer_cast<MPMessageAndButtonsViewController>(shared_from_this());
    leftButton->addAction([weak](platform::Control&) { if (auto self = weak.lock()) self->onLeftButton(); },
        platform::ControlEventTouchUpInside, "onLeftButton");
    rightButton->addAction([weak](platform::Control&) { if (auto self = weak.lock()) self->onRightButton(); },
        platform::ControlEventTouchUpInside, "onRightButton");
}

void MPMessageAndButtonsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    if (m_showIcons)
        makeIconsVisible();
    titleLabel->setText(m_titleText);
    // The text has to be in the label before addDetectedLinks() runs, because that reads it back
    // from there.
    if (m_messageAsHTML)
        applyHTMLFormattingToMessage();
    else
        messageLabel->setText(m_messageText);
    messageLabel->setDelegate(std::dynamic_pointer_cast<IMPLinkLabelDelegate>(shared_from_this()));
    addDetectedLinks();

    leftButton->setTitle(m_leftButtonTitle, platform::ControlStateNormal);
    wsow_screens::setupButton(*leftButton);
    if (m_rightButtonTitle) {
        rightButton->setTitle(*m_rightButtonTitle, platform::ControlStateNormal);
        wsow_screens::setupButton(*rightButton);
    } else {
        rightButton->setHidden(true);
    }
    leftButton->setExclusiveTouch(true);
    rightButton->setExclusiveTouch(true);

    if (auto* navigation = navigationController())
        wsow_screens::setupNavigationBar(navigation->navigationBar());
    // The bar items are requested once, here, so the delegate must be set before the view loads
    // for them to appear.
    if (auto d = delegate()) {
        navigationItem().setLeftBarButtonItem(d->leftBarButtonItemForZIZURContentViewController(*this));
        navigationItem().setRightBarButtonItem(d->rightBarButtonItemForZIZURContentViewController(*this));
    }
    // Replaces the title font chosen in loadView(); the flag is read only at this point.
    if (m_centeredLayout) {
        titleLabel->setFont(wsow_screens::lightFont(29));
        titleLabel->setTextAlignment(platform::TextAlignment::Center);
    }
}

void MPMessageAndButtonsViewController::applyHTMLFormattingToMessage()
{
    // Takes the size from the font loadView() gave the label, so regular and bold parts match
    // plain messages.
    const double size = messageLabel->font().pointSize();
    messageLabel->setAttributedText(wsow_screens::attributedStringFromLightHTML(m_messageText, wsow_screens::regularFont(size),
        wsow_screens::boldFont(size)));
}

void MPMessageAndButtonsViewController::addDetectedLinks()
{
    // Searches the label's text, not m_messageText, so that the offsets fit what is displayed once
    // HTML has been converted.
    for (const auto& link : message_and_buttons_detail::detectLinks(messageLabel->text()))
        messageLabel->addLinkForRange(link.location, link.length, platform::URL::parse(link.address));
    if (!messageLabel->links().empty())
        messageLabel->setUserInteractionEnabled(true);
}

void MPMessageAndButtonsViewController::makeIconsVisible()
{
    topImageView->setHidden(false);
    bottomImageView->setHidden(false);
}

void MPMessageAndButtonsViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    using namespace message_and_buttons_detail;
    const platform::Size bounds = view()->bounds().size;
    // The floor of 10 keeps the width positive when the bounds are still empty or very narrow.
    const double width = std::max(bounds.width - 2 * kMargin, 10.0);

    titleLabel->setPreferredMaxLayoutWidth(width);
    const double titleHeight = titleLabel->sizeThatFits({ width, 10000 }).height;
    titleLabel->setFrame({ { kMargin, kMargin }, { width, titleHeight } });

    // The message stands 10 points right of the top icon when icons show.
    const double iconsWidth = m_showIcons ? kIconSize + kIconSpacing : 0;
    const double messageWidth = std::max(width - iconsWidth, 10.0);
    messageLabel->setPreferredMaxLayoutWidth(messageWidth);
    const double messageHeight = messageLabel->sizeThatFits({ messageWidth, 10000 }).height;
    // With icons the content is at least 2 * 32 + 10 = 74 high, so both fit beside a short
    // message. The bottom icon then sits at 42; beside a message 200 high it moves down to 168.
    const double contentHeight = m_showIcons ? std::max(messageHeight, 2 * kIconSize + kIconSpacing) : messageHeight;
    messageLabel->setFrame({ { iconsWidth, 0 }, { messageWidth, messageHeight } });
    topImageView->setFrame({ { 0, 0 }, { kIconSize, kIconSize } });
    bottomImageView->setFrame({ { 0, std::max(kIconSize + kIconSpacing, contentHeight - kIconSize) }, { kIconSize, kIconSize } });
    scrollView->setContentSize({ width, contentHeight });

    // A left title too wide for its half widens the button and narrows the
    // outer margins to 6 points.
    const bool two = m_rightButtonTitle.has_value();
    m_buttonsMargin = kMargin;
    // At a bounds width of 320, width is 280 and each of two buttons gets (280 - 12) / 2 = 134. A
    // single button gets 240 and is centred.
    double leftWidth = two ? (width - kButtonSpacing) / 2 : std::min(width, 240.0);
    const double needed = wsow_screens::buttonWidthForTitle(*leftButton);
    if (needed > leftWidth) {
        m_buttonsMargin = kNarrowButtonMargin;
        // The 60 is the least width left for the right button. At 320 the left one may grow to 320
        // - 12 - 72 = 236; a title needing 170 gets 170, and the right button takes the remaining
        // 126.
        leftWidth = std::min(needed, bounds.width - 2 * kNarrowButtonMargin - (two ? kButtonSpacing + 60 : 0));
    }
    const double fixed = kMargin + titleHeight + kGap + kGap + kButtonHeight + kMargin;
    const double available = std::max(bounds.height - fixed, 0.0);
    // The scroll view shrinks to the message, so the buttons follow directly below a short one,
    // and is capped at the free height, where a long one scrolls. With no free height it takes the
    // full content height instead of collapsing to zero.
    const double scrollHeight = std::min(contentHeight, available > 0 ? available : contentHeight);
    scrollView->setFrame({ { kMargin, kMargin + titleHeight + kGap }, { width, scrollHeight } });
    const double buttonsTop = kMargin + titleHeight + kGap + scrollHeight + kGap;
    if (two) {
        const double rightWidth = bounds.width - 2 * m_buttonsMargin - kButtonSpacing - leftWidth;
        leftButton->setFrame({ { m_buttonsMargin, buttonsTop }, { leftWidth, kButtonHeight } });
        rightButton->setFrame({ { m_buttonsMargin + leftWidth + kButtonSpacing, buttonsTop }, { rightWidth, kButtonHeight } });
    } else {
        leftButton->setFrame({ { (bounds.width - leftWidth) / 2, buttonsTop }, { leftWidth, kButtonHeight } });
    }
    // What the overlay sizes its content from: the message at its width
    // with unlimited height, plus everything around the scroll view.
    setPreferredContentSize({ bounds.width, fixed + contentHeight });
}

unsigned MPMessageAndButtonsViewController::supportedInterfaceOrientations() const
{
    return wsow_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPMessageAndButtonsViewController::onLeftButton()
{
    // The locked pointer keeps the delegate alive until the call returns.
    if (auto d = messageDelegate())
        d->messageAndButtonsViewControllerLeftButtonTouched(*this);
}

void MPMessageAndButtonsViewController::onRightButton()
{
    if (auto d = messageDelegate())
        d->messageAndButtonsViewControllerRightButtonTouched(*this);
}

void MPMessageAndButtonsViewController::linkLabel(MPLinkLabel&, const platform::URL& url)
{
    auto d = messageDelegate();
    // A delegate that does not announce support for opening addresses is not called, and the tap
    // then has no effect here.
    if (d && d->implementsMessageAndButtonsViewControllerWantsToOpenURL())
        d->messageAndButtonsViewControllerWantsToOpenURL(*this, url);
}
