/*
 * Builds and lays out the last page of setup and passes its buttons on to the delegate, which
 * decides what comes next. Texts and flags may be set before the view exists: the setters store
 * them, and viewDidLoad brings them to the labels. Once the view is loaded, a changed message or
 * device name goes through update(), which sets text and links, and then applyBoldToDeviceName(),
 * which works on the text update() has just put there. The delegate has to be in place before the
 * view loads, since the bar items are asked for only then.
 */
#include "setup/complete/MPMOOBESetupCompleteViewController.h"

#include <algorithm>

#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/foundation/LinkDetector.h"
#include "platform/ui/NavigationItem.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"
#include "ui/MPCellTheme.h"
#include "ui/MPNavigationController.h"
#include "ui/MPWebViewController.h"

PLATFORM_DEFINE_CLASS(MPMOOBESetupCompleteViewController);

namespace setup_complete_page_detail {
constexpr double kMargin = 20;
constexpr double kGap = 16;
constexpr double kButtonHeight = 44;
constexpr double kCheckmarkSide = 64;
} // namespace setup_complete_page_detail

// The outlets are null until this has run, which is why the setters check isViewLoaded() before
// touching them.
void MPMOOBESetupCompleteViewController::loadView()
{
    selection_screens::loadLayoutView(*this);
    const bool pad = wsow_screens::isPadIdiom();
    titleLabel = platform::makeView<platform::Label>();
    titleLabel->setNumberOfLines(0);
    titleLabel->setTextAlignment(platform::TextAlignment::Center);
    titleLabel->setFont(wsow_screens::boldFont(pad ? 30 : 24));
    titleLabel->setTextColor(platform::Color::darkGray());
    messageLabel = platform::makeView<MPLinkLabel>();
    messageLabel->setNumberOfLines(0);
    messageLabel->setTextAlignment(platform::TextAlignment::Center);
    messageLabel->setFont(wsow_screens::regularFont(pad ? 19 : 16));
    checkmark = std::make_shared<platform::ImageView>(platform::Image::named("Ctrl_Check_Nrml.svg"));
    // The controller owns the buttons and the buttons own their handlers, so a strong pointer in a
    // handler would keep the controller alive for good. Getting it needs a controller held by a
    // shared_ptr.
    std::weak_ptr<MPMOOBESetupCompleteViewController> weak = std::static_pointer_cast<MPMOOBESetupCompleteViewController>(shared_from_this());
    nextButton = platform::Button::withType(platform::ButtonType::Custom);
    nextButton->addAction(
        [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->proceed();
        },
        platform::ControlEventTouchUpInside, "proceed");
    skipButton = platform::Button::withType(platform::ButtonType::Custom);
    skipButton->addAction(
        [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->onSkipButton();
        },
        platform::ControlEventTouchUpInside, "onSkipButton");
    for (const auto& part : std::initializer_list<platform::ViewRef> { titleLabel, messageLabel, checkmark, nextButton, skipButton })
        view()->addSubview(part);
}

void MPMOOBESetupCompleteViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    wsow_screens::setupButton(*nextButton);
    wsow_screens::setupButton(*skipButton);
    // The title follows the flag as it stands at load, so the flag is best set before the view is
    // first used.
    nextButton->setTitle(wsow_screens::localized(m_allowsTestPrint ? "cContinue" : "cNext"), platform::ControlStateNormal);
    skipButton->setTitle(wsow_screens::localized("cSkip"), platform::ControlStateNormal);
    nextButton->setExclusiveTouch(true);
    skipButton->setExclusiveTouch(true);
    messageLabel->setDelegate(std::static_pointer_cast<MPMOOBESetupCompleteViewController>(shared_from_this()));
    messageLabel->setExclusiveTouch(true);
    messageLabel->setUnderlinesLinks(false);
    if (auto d = delegate()) {
        navigationItem().setLeftBarButtonItem(d->leftBarButtonItemForZIZURContentViewController(*this));
        navigationItem().setRightBarButtonItem(d->rightBarButtonItemForZIZURContentViewController(*this));
    }
    update();
    applyBoldToDeviceName();
}

void MPMOOBESetupCompleteViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    using namespace setup_complete_page_detail;
    const platform::Size size = view()->bounds().size;
    // The text column is the width less both margins, held between 10 and 560. A width of 375
    // gives a column of 335 at x 20; a width of 1024 gives 560 at x 232.
    const double column = std::min(std::max(size.width - 2 * kMargin, 10.0), 560.0);
    const double x = (size.width - column) / 2;
    double y = 2 * kMargin;
    // A hidden check mark takes no room: the title then starts at 40 instead of 120.
    if (!checkmark->isHidden()) {
        checkmark->setFrame({ { (size.width - kCheckmarkSide) / 2, y }, { kCheckmarkSide, kCheckmarkSide } });
        y += kCheckmarkSide + kGap;
    }
    // Each label is measured at the column's width with practically no height limit, so the
    // title's wrapped height decides where the message starts.
    for (const auto& label : std::initializer_list<std::shared_ptr<platform::Label>> { titleLabel, messageLabel }) {
        label->setPreferredMaxLayoutWidth(column);
        const double height = label->sizeThatFits({ column, 10000 }).height;
        label->setFrame({ { x, y }, { column, height } });
        y += height + kGap;
    }
    const double buttonWidth = std::min(column, 240.0);
    // The buttons sit near the bottom unless the text reaches further, in which case they start
    // below it. With a height of 667 and short text, Next is at 519 and Skip at 583, with 40 left
    // under it. Long text can push them past the view's lower edge.
    const double bottom = std::max(y, size.height - 2 * kButtonHeight - 3 * kMargin);
    nextButton->setFrame({ { (size.width - buttonWidth) / 2, bottom }, { buttonWidth, kButtonHeight } });
    skipButton->setFrame({ { (size.width - buttonWidth) / 2, bottom + kButtonHeight + kMargin }, { buttonWidth, kButtonHeight } });
}

unsigned MPMOOBESetupCompleteViewController::supportedInterfaceOrientations() const
{
    return wsow_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

// The title has neither links nor bold, so its label is set directly, without update().
void MPMOOBESetupCompleteViewController::setTitleText(const std::string& text)
{
    if (text == m_titleText)
        return;
    m_titleText = text;
    if (isViewLoaded())
        titleLabel->setText(text);
}

void MPMOOBESetupCompleteViewController::setDetailsText(const std::string& text)
{
    m_detailsText = text;
    if (isViewLoaded()) {
        update();
        applyBoldToDeviceName();
    }
}

// The message is set afresh before the new name is made bold, rather than adding bold to text
// already styled for the old name.
void MPMOOBESetupCompleteViewController::setDeviceName(const std::string& name)
{
    if (name == m_deviceName)
        return;
    m_deviceName = name;
    if (isViewLoaded()) {
        update();
        applyBoldToDeviceName();
    }
}

void MPMOOBESetupCompleteViewController::setHidesCheckmark(bool hides)
{
    m_hidesCheckmark = hides;
    if (isViewLoaded())
        checkmark->setHidden(hides);
}

// Turning the test print off calls view() for its side effect: it loads the view if need be, so
// that nextButton exists. The delegate must therefore be set before this call. The flag is stored
// first, so viewDidLoad already sees it.
void MPMOOBESetupCompleteViewController::setAllowsTestPrint(bool allows)
{
    m_allowsTestPrint = allows;
    if (!allows) {
        view();
        nextButton->setTitle(wsow_screens::localized("cNext"), platform::ControlStateNormal);
    }
}

// Needs a loaded view, as it uses the outlets unchecked.
void MPMOOBESetupCompleteViewController::update()
{
    checkmark->setHidden(m_hidesCheckmark);
    titleLabel->setText(m_titleText);
    messageLabel->setText(m_detailsText);
    if (m_detailsText.empty())
        return;
    // Link ranges are positions in the message, so they are added after its text is set.
    for (const auto& link : platform::detectLinks(m_detailsText))
        messageLabel->addLinkForRange(link.location, link.length, link.url);
}

void MPMOOBESetupCompleteViewController::applyBoldToDeviceName()
{
    if (m_deviceName.empty())
        return;
    // Only the first occurrence becomes bold. For the name "Model 5" in "Your Model 5 is ready"
    // the range starts at 5 and is 7 long. An empty name, or one the message lacks, changes
    // nothing.
    const auto at = m_detailsText.find(m_deviceName);
    if (at == std::string::npos)
        return;
    // Starts from the label's current attributed text, so the bold is added to what is there, at
    // the label's own point size.
    platform::AttributedString text = messageLabel->attributedText();
    platform::TextAttributes bold;
    bold.font = MPCellTheme::boldCustomFontWithSize(messageLabel->font().pointSize());
    text.addAttributes(at, m_deviceName.size(), bold);
    messageLabel->setAttributedText(text);
}

// The two delegate calls are how the workflow tells Continue from leaving: did-finish from this
// page asks for the test print, wants-dismiss does not. With the test print off, this button does
// the same as Skip.
void MPMOOBESetupCompleteViewController::proceed()
{
    auto d = delegate();
    if (!d)
        return;
    if (m_allowsTestPrint)
        d->ZIZURContentViewControllerDidFinish(*this);
    else
        d->ZIZURContentViewControllerWantsDismiss(*this, true);
}

void MPMOOBESetupCompleteViewController::onSkipButton()
{
    if (auto d = delegate())
        d->ZIZURContentViewControllerWantsDismiss(*this, true);
}

// The web screen gets a navigation controller of its own and is presented over this page, which
// stays as it is beneath.
void MPMOOBESetupCompleteViewController::linkLabel(MPLinkLabel&, const platform::URL& url)
{
    auto web = MPWebViewController::create(url.absoluteString(), true);
    auto navigation = std::make_shared<MPNavigationController>(web);
    presentViewController(navigation, true);
}
