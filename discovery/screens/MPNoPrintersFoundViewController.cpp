/*
 * Builds the page for an empty search in code: a scroll view holding a content view with the
 * title, the question and two choice buttons, and beside that content view a link. loadView
 * creates the views and wires the taps, viewDidLoad fills in texts and images, and each layout
 * pass places everything anew from the scroll view's current size. Taps on the buttons and the
 * link end in one delegate call each, and nothing happens when the weakly held delegate is gone.
 * The layout code uses the outlets unchecked, so loadView must have run before it.
 */
#include "discovery/screens/MPNoPrintersFoundViewController.h"

#include <algorithm>

#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationItem.h"
#include "ui/UIColor+KELColors.h"

PLATFORM_DEFINE_CLASS(MPNoPrintersFoundViewController);
PLATFORM_DEFINE_CLASS(MPiPhoneNoPrintersFoundViewController);
PLATFORM_DEFINE_CLASS(MPiPadNoPrintersFoundViewController);

namespace no_printers_page_detail {
// Distances in layout units; the side margin also serves as the space above the title and below
// the link.
constexpr double kSideMargin = 20;
constexpr double kGap = 16;
constexpr double kChoiceHeight = 96;
} // namespace no_printers_page_detail

MPNoPrintersFoundViewController::~MPNoPrintersFoundViewController()
{
    // The link exists only once loadView has run, so a page that was never shown has nothing to
    // detach.
    if (addDeviceByIPLink)
        addDeviceByIPLink->setDelegate({});
}

void MPNoPrintersFoundViewController::loadView()
{
    // Has to come first, because the lines below already use view().
    selection_screens::loadLayoutView(*this);
    view()->setBackgroundColor(platform::Color::whiteColor());
    scrollView = platform::makeView<platform::ScrollView>(view()->bounds());
    scrollView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    view()->addSubview(scrollView);
    contentView = platform::makeView<platform::View>();
    scrollView->addSubview(contentView);
    titleLabel = platform::makeView<platform::Label>();
    // Zero means no limit on lines, so long translations wrap and layoutContent() gives them the
    // height they need.
    titleLabel->setNumberOfLines(0);
    titleLabel->setTextAlignment(platform::TextAlignment::Center);
    titleLabel->setFont(selection_screens::boldFont(selection_screens::isPadIdiom() ? 34 : 20));
    questionLabel = platform::makeView<platform::Label>();
    questionLabel->setNumberOfLines(0);
    questionLabel->setTextAlignment(platform::TextAlignment::Center);
    questionLabel->setFont(selection_screens::regularFont(selection_screens::isPadIdiom() ? 20 : 15));
    questionLabel->setTextColor(platform::Color::darkGray());
    onANetworkButton = platform::makeView<MPImageAndTextButton>();
    onANetworkButton->loadContentView();
    directlyToPrinterButton = platform::makeView<MPImageAndTextButton>();
    directlyToPrinterButton->loadContentView();
    addDeviceByIPLink = platform::makeView<MPLinkLabel>();
    addDeviceByIPLink->setNumberOfLines(0);
    addDeviceByIPLink->setTextAlignment(platform::TextAlignment::Center);
    // The interface file makes the page the link's delegate.
    addDeviceByIPLink->setDelegate(std::dynamic_pointer_cast<IMPLinkLabelDelegate>(shared_from_this()));
    // The element type is spelled out because the outlets are pointers to different view classes,
    // from which a plain braced list could not deduce one type.
    for (const auto& part : std::initializer_list<platform::ViewRef> { titleLabel, questionLabel, onANetworkButton, directlyToPrinterButton })
        contentView->addSubview(part);
    // The link goes into the scroll view and not the content view, since its position depends on
    // the visible height as well as on the content above it.
    scrollView->addSubview(addDeviceByIPLink);
    // The page owns the buttons and the buttons own their actions, so a strong capture would form
    // a cycle and keep the page alive for good.
    std::weak_ptr<MPNoPrintersFoundViewController> weak = std::static_pointer_cast<MPNoPrintersFoundViewController>(shared_from_this());
    onANetworkButton->addAction([weak](platform::Control&) { if (auto self = weak.lock()) self->connectViaNetwork(); },
        platform::ControlEventTouchUpInside, "connectViaNetwork");
    directlyToPrinterButton->addAction([weak](platform::Control&) { if (auto self = weak.lock()) self->connectViaWirelessDirect(); },
        platform::ControlEventTouchUpInside, "connectViaWirelessDirect");
}

void MPNoPrintersFoundViewController::viewDidLoad()
{
    MPConnectBaseViewController::viewDidLoad();
    navigationItem().setHidesBackButton(true);
    titleLabel->setText(selection_screens::localized("cNoPrintersFound382"));
    questionLabel->setText(selection_screens::localized("cHowShouldWeTryToConnect_Message"));
    addDeviceByIPLink->setText(selection_screens::localized("cConnectPrinterUsing_Message"));
    selection_screens::addTapOnlyLink(*addDeviceByIPLink);
    setupOnNetworkButton();
    setupDirectlyToPrinterButton();
}

void MPNoPrintersFoundViewController::prepareChoiceButton(MPImageAndTextButton& button, const char* title, const char* message,
    const char* image)
{
    // Keeps both choices from being pressed at the same time with two fingers.
    button.setExclusiveTouch(true);
    // The outer 12 units on each side keep their size and only the middle is stretched, so the
    // border of the picture is not distorted. A background picture that can't be loaded is
    // skipped, and the button keeps the background it had.
    const platform::EdgeInsets caps { 12, 12, 12, 12 };
    if (auto normal = platform::Image::named("AlertArea"))
        button.setBackgroundImage(normal->resizable(caps, platform::ImageResizingMode::Stretch), platform::ControlStateNormal);
    if (auto pressed = platform::Image::named("AlertArea_Prsd2"))
        button.setBackgroundImage(pressed->resizable(caps, platform::ImageResizingMode::Stretch), platform::ControlStateHighlighted);
    button.setTitle(selection_screens::localized(title));
    button.setMessage(selection_screens::localized(message));
    button.setImage(platform::Image::named(image));
}

void MPNoPrintersFoundViewController::setupOnNetworkButton()
{
    prepareChoiceButton(*onANetworkButton, "cOnAWiFiNetwork", "cThisPrinterIsOnANetwork_Message", "Wi-FiNetwork_Small");
}

void MPNoPrintersFoundViewController::setupDirectlyToPrinterButton()
{
    prepareChoiceButton(*directlyToPrinterButton, "cDirectlyToThzAdadeer", "cIWantToConnectDirectlyTo_Message", "DirectNetwork_Small");
}

void MPNoPrintersFoundViewController::connectViaNetwork()
{
    if (auto d = delegate())
        d->noPrintersViewControllerWantsToConnectViaNetwork(*this);
}

void MPNoPrintersFoundViewController::connectViaWirelessDirect()
{
    if (auto d = delegate())
        d->noPrintersViewControllerWantsToConnectWirelessly(*this);
}

void MPNoPrintersFoundViewController::linkLabel(MPLinkLabel&, const platform::URL&)
{
    if (auto d = delegate())
        d->noPrintersViewControllerWantsToAddDeviceByIP(*this);
}

void MPNoPrintersFoundViewController::viewWillAppear(bool animated)
{
    MPConnectBaseViewController::viewWillAppear(animated);
    if (auto d = delegate())
        d->noPrintersViewControllerWillAppear(*this);
    selection_screens::saveView("/printer-list/no-printer-found");
}

// Stacks the two labels and the two buttons from the top and answers where the next item would
// start, so the result already includes one gap below the last button. With labels 24 and 40 high,
// y runs 20, 60, 116, 228 and ends at 340.
double MPNoPrintersFoundViewController::layoutContent(double width)
{
    using namespace no_printers_page_detail;
    // The column is capped at 600 and centred: a width of 320 gives a column of 280 at x 20, a
    // width of 1024 gives 600 at x 212.
    const double column = std::min(width - 2 * kSideMargin, 600.0);
    const double x = (width - column) / 2;
    double y = kSideMargin;
    for (const auto& label : { titleLabel, questionLabel }) {
        label->setPreferredMaxLayoutWidth(column);
        // The height of 10000 stands for "as tall as needed"; only the width really limits the
        // text.
        const double height = label->sizeThatFits({ column, 10000 }).height;
        label->setFrame({ { x, y }, { column, height } });
        y += height + kGap;
    }
    for (const auto& button : { onANetworkButton, directlyToPrinterButton }) {
        button->setFrame({ { x, y }, { column, kChoiceHeight } });
        button->layoutIfNeeded();
        y += kChoiceHeight + kGap;
    }
    contentView->setFrame({ { 0, 0 }, { width, y } });
    return y;
}

void MPNoPrintersFoundViewController::viewDidLayoutSubviews()
{
    MPConnectBaseViewController::viewDidLayoutSubviews();
    using namespace no_printers_page_detail;
    const double width = scrollView->bounds().size.width;
    const double contentHeight = layoutContent(width);
    // Must stay the same formula as in layoutContent(), or the link no longer lines up with the
    // buttons.
    const double column = std::min(width - 2 * kSideMargin, 600.0);
    const double linkHeight = addDeviceByIPLink->sizeThatFits({ column, 10000 }).height;
    // The link sits at the foot of the visible area when the content leaves room, else right under it.
    const double frameHeight = scrollView->bounds().size.height;
    // With content 340 high and a link of 36, a frame of 568 puts the link at 512 and the content
    // size comes to exactly 568, so there is nothing to scroll. A frame of 380 would put it at
    // 324, inside the content, so 340 wins and the page scrolls over 396.
    const double linkTop = std::max(contentHeight, frameHeight - linkHeight - kSideMargin);
    addDeviceByIPLink->setFrame({ { (width - column) / 2, linkTop }, { column, linkHeight } });
    scrollView->setContentSize({ width, linkTop + linkHeight + kSideMargin });
}

void MPiPhoneNoPrintersFoundViewController::viewDidLoad()
{
    // The base loadView has painted the page white by now; the gray set afterwards replaces it.
    MPNoPrintersFoundViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor_KELColors::lightGrayBackgroundColor());
}
