/*
 * Lays out the network choice and passes what the user does on to the delegate. Taps in the table
 * and in the message overlays come back here as delegate calls, and the ones that concern the
 * set-up go out through delegate() or listDelegate(). A retry runs in a circle: the progress
 * dialog goes up, the delegate is asked for a refresh, and updateWithNetworks takes the dialog
 * down and fills the table. The message members tell the button handlers which message was
 * answered, and dismissOverlay clears them together with the overlay.
 */
#include "setup/wireless/screens/MPWSOWNetworkListViewController.h"

#include <algorithm>

#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"
#include "ui/MPNavigationController.h"
#include "ui/MPWebViewController.h"

PLATFORM_DEFINE_CLASS(MPWSOWNetworkListViewController);

namespace network_list_screen_detail {
constexpr double kMargin = 20;
constexpr double kGap = 12;
constexpr double kButtonHeight = 44;
constexpr double kTooltipSize = 30;
} // namespace network_list_screen_detail

// The table and the messages are shared objects that others may still hold, so they are told to
// forget this screen. The dialog is put up by its own show() and not as a child of this view, so
// it has to be dismissed here as well.
MPWSOWNetworkListViewController::~MPWSOWNetworkListViewController()
{
    if (m_tableViewController)
        m_tableViewController->setDelegate({});
    if (m_messageController)
        m_messageController->setDelegate({});
    if (m_networkNotListedMessageController)
        m_networkNotListedMessageController->setDelegate({});
    if (m_progressController)
        m_progressController->dismiss();
}

// Null when the delegate is gone or does not adopt the list interface, so callers test the result
// before each use.
std::shared_ptr<IMPWSOWNetworkListViewControllerDelegate> MPWSOWNetworkListViewController::listDelegate() const
{
    return std::dynamic_pointer_cast<IMPWSOWNetworkListViewControllerDelegate>(m_delegate.lock());
}

// Created on first use, so updateWithNetworks can fill the table before this screen's view is
// loaded; viewDidLoad then embeds that same object.
const std::shared_ptr<MPNetworkListTableViewController>& MPWSOWNetworkListViewController::tableViewController()
{
    if (!m_tableViewController)
        m_tableViewController = std::make_shared<MPNetworkListTableViewController>();
    return m_tableViewController;
}

void MPWSOWNetworkListViewController::loadView()
{
    selection_screens::loadLayoutView(*this);
    titleLabel = platform::makeView<platform::Label>();
    titleLabel->setNumberOfLines(0);
    titleLabel->setFont(wsow_screens::boldFont(wsow_screens::isPadIdiom() ? 28 : 22));
    titleLabel->setTextColor(platform::Color::darkGray());
    messageLabel = platform::makeView<platform::Label>();
    messageLabel->setNumberOfLines(0);
    messageLabel->setFont(wsow_screens::regularFont(16));
    messageLabel->setTextColor(platform::Color::darkGray());
    helpButton = wsow_screens::makeTooltipButton();
    containerView = platform::makeView<platform::View>();
    borderImageView = platform::makeView<platform::ImageView>();
    networkNotListedButton = platform::Button::withType(platform::ButtonType::Custom);
    // The border is added before the container, so the list draws on top of it.
    for (const auto& part : std::initializer_list<platform::ViewRef> { titleLabel, messageLabel, borderImageView, containerView, helpButton,
             networkNotListedButton })
        view()->addSubview(part);
    // The screen owns the buttons and the buttons own these actions. A strong pointer in the
    // capture would close that circle and keep the screen alive for good. shared_from_this needs
    // the screen to be held by a shared_ptr already.
    std::weak_ptr<MPWSOWNetworkListViewController> weak = std::static_pointer_cast<MPWSOWNetworkListViewController>(shared_from_this());
    helpButton->addAction([weak](platform::Control&) { if (auto self = weak.lock()) self->onTooltipButton(); },
        platform::ControlEventTouchUpInside, "onTooltipButton");
    networkNotListedButton->addAction([weak](platform::Control&) { if (auto self = weak.lock()) self->onNetworkNotListedButton(); },
        platform::ControlEventTouchUpInside, "onNetworkNotListedButton");
}

void MPWSOWNetworkListViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    titleLabel->setText(wsow_screens::localized("cWSOWConnectToNetwork"));
    messageLabel->setText(wsow_screens::localizedWithModel("cWSOWSelectWiFiNetwork"));
    networkNotListedButton->setTitle(wsow_screens::localized("cNetworkNotListed"), platform::ControlStateNormal);
    wsow_screens::setupButton(*networkNotListedButton);
    networkNotListedButton->setExclusiveTouch(true);

    auto table = tableViewController();
    // The table becomes a child controller before its view is added and is told of its parent
    // afterwards; keep these three steps in this order.
    addChildViewController(table);
    containerView->addSubview(table->view());
    table->didMoveToParentViewController(this);
    table->setDelegate(std::dynamic_pointer_cast<IMPNetworkListTableViewControllerDelegate>(shared_from_this()));

    // The edges of the image keep their size while the middle stretches to the list's height.
    // Without the image the list simply has no border.
    if (auto border = platform::Image::named("WSOW_ListBorder"))
        borderImageView->setImage(border->resizable({ 22, 3, 22, 3 }, platform::ImageResizingMode::Stretch));
    // The bar items are asked for once, here, so the delegate has to be set before the view loads;
    // one set later is not asked.
    if (auto d = delegate()) {
        navigationItem().setLeftBarButtonItem(d->leftBarButtonItemForZIZURContentViewController(*this));
        navigationItem().setRightBarButtonItem(d->rightBarButtonItemForZIZURContentViewController(*this));
    }
}

void MPWSOWNetworkListViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    wsow_screens::trackScreenView("/zizur/connect/select-network");
}

// An open message does not stay behind when the screen goes away. The progress dialog is left
// alone here.
void MPWSOWNetworkListViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    if (m_overlayController)
        dismissOverlay();
}

void MPWSOWNetworkListViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    using namespace network_list_screen_detail;
    const platform::Size size = view()->bounds().size;
    // The column is at most 600 wide and centred. A width of 320 gives a column of 280 at x 20; a
    // width of 1024 gives 600 at x 212.
    const double column = std::min(size.width - 2 * kMargin, 600.0);
    const double x = (size.width - column) / 2;
    double y = kMargin;
    titleLabel->setPreferredMaxLayoutWidth(column);
    const double titleHeight = titleLabel->sizeThatFits({ column, 10000 }).height;
    titleLabel->setFrame({ { x, y }, { column, titleHeight } });
    y += titleHeight + kGap;
    // The message leaves room for the help button after its last word.
    const double messageWidth = column - kTooltipSize;
    messageLabel->setPreferredMaxLayoutWidth(messageWidth);
    const double messageHeight = messageLabel->sizeThatFits({ messageWidth, 10000 }).height;
    messageLabel->setFrame({ { x, y }, { messageWidth, messageHeight } });
    // Read only once the label has its text width and frame, since the end of the last line
    // depends on where the text wraps. The sum puts the button 2 past the last character: an end
    // at 245 gives 247.
    m_tooltipButtonLeading = wsow_screens::lastCharacterMaxX(*messageLabel) - 10 + kGap;
    // The cap keeps the button inside the column. With a column of 280 the message is 250 wide, so
    // the button starts at 250 at the latest and ends at 280. Its lower edge lies 4 below the
    // message.
    helpButton->setFrame({ { x + std::min(m_tooltipButtonLeading, messageWidth), y + messageHeight - kTooltipSize + 4 },
        { kTooltipSize, kTooltipSize } });
    y += messageHeight + kGap;

    // At least 240 wide and wider for a long title, but never wider than the column: on a column
    // of 280 a title that needs 300 gets 280.
    const double buttonWidth = std::min(column, std::max(240.0, wsow_screens::buttonWidthForTitle(*networkNotListedButton)));
    const double buttonTop = size.height - kMargin - kButtonHeight;
    networkNotListedButton->setFrame({ { (size.width - buttonWidth) / 2, buttonTop }, { buttonWidth, kButtonHeight } });
    // The list takes what is left between the message and the button. With the button at 416 and y
    // at 150 that is 416 - 12 - 150 = 254. The lower limit of 44 keeps the height positive when
    // long texts use up the room.
    const platform::Rect listArea { { x, y }, { column, std::max(buttonTop - kGap - y, 44.0) } };
    borderImageView->setFrame(listArea);
    // The inset of 3 on each side leaves the border visible around the list.
    containerView->setFrame({ { listArea.origin.x + 3, listArea.origin.y + 3 }, { listArea.size.width - 6, listArea.size.height - 6 } });
    // Uses the member and not the getter, so that a layout pass neither creates the table nor
    // loads its view.
    if (m_tableViewController && m_tableViewController->isViewLoaded())
        m_tableViewController->view()->setFrame(containerView->bounds());
}

unsigned MPWSOWNetworkListViewController::supportedInterfaceOrientations() const
{
    return wsow_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

// Any new list ends the wait, an empty one too, so whoever answers a refresh has to call this for
// the dialog to go away.
void MPWSOWNetworkListViewController::updateWithNetworks(const std::vector<std::shared_ptr<MPNetworkInfo>>& networks)
{
    hideProgress();
    tableViewController()->updateWithNetworks(networks);
}

void MPWSOWNetworkListViewController::showProgressWithMessage(const std::string& message)
{
    // A dialog that is already up stays as it is, with its first message; the new message is not
    // shown.
    if (m_progressController)
        return;
    m_progressController = std::make_shared<MPDecoratedProgressViewController>();
    m_progressController->setMessage(message);
    m_progressController->setAnimating(true);
    m_progressController->show();
}

void MPWSOWNetworkListViewController::hideProgress()
{
    if (!m_progressController)
        return;
    m_progressController->setAnimating(false);
    m_progressController->dismiss();
    // The cleared pointer is what lets the next showProgressWithMessage put up a new dialog.
    m_progressController = nullptr;
}

void MPWSOWNetworkListViewController::showMessageInOverlay(const std::shared_ptr<MPMessageAndButtonsViewController>& message)
{
    if (m_overlayController)
        dismissOverlay();
    message->setDelegate(std::dynamic_pointer_cast<IMPMOOBEContentViewControllerDelegate>(shared_from_this()));
    m_overlayController = MPOverlayViewController::create(message);
    m_overlayController->showInViewController(*this, nullptr);
}

// Each part is checked for itself, so this may be called with nothing open. The messages lose
// their delegate first, so one that is still going away can no longer call back. Afterwards this
// screen holds no reference to the message, so a handler should not touch its controller argument
// after this call.
void MPWSOWNetworkListViewController::dismissOverlay()
{
    if (m_messageController) {
        m_messageController->setDelegate({});
        m_messageController = nullptr;
    }
    if (m_networkNotListedMessageController) {
        m_networkNotListedMessageController->setDelegate({});
        m_networkNotListedMessageController = nullptr;
    }
    if (m_overlayController) {
        m_overlayController->dismissWithCompletion(nullptr);
        m_overlayController = nullptr;
    }
}

void MPWSOWNetworkListViewController::onNetworkNotListedButton()
{
    // The left button leaves the set-up and the right one retries. The member is what the button
    // handlers compare their controller with.
    m_networkNotListedMessageController = MPMessageAndButtonsViewController::create(wsow_screens::localized("cNetworkNotListed"),
        wsow_screens::localized("cWSOWMakeSureYourWiFi"), wsow_screens::localized("cExitSetup"), wsow_screens::localized("cRetry"), false, false);
    wsow_screens::trackScreenView("/zizur/network-not-listed");
    showMessageInOverlay(m_networkNotListedMessageController);
}

void MPWSOWNetworkListViewController::onTooltipButton()
{
    // No second title is given, so Close is the only choice. It arrives in the left button
    // handler, matches no not-listed message there and just closes the overlay.
    m_messageController = MPMessageAndButtonsViewController::create(wsow_screens::localized("cSelectWiFiNetwork"),
        wsow_screens::localized("cWSOWChooseNetworkFromList"), wsow_screens::localized("cClose"), std::nullopt, false, false);
    wsow_screens::trackScreenView("/zizur/connect/select-wifi-info");
    showMessageInOverlay(m_messageController);
}

void MPWSOWNetworkListViewController::messageAndButtonsViewControllerLeftButtonTouched(MPMessageAndButtonsViewController& controller)
{
    // The comparison has to come before dismissOverlay, which clears the member.
    if (&controller == m_networkNotListedMessageController.get()) {
        // The user leaves the set-up.
        if (auto d = delegate())
            d->ZIZURContentViewControllerWantsDismiss(*this, false);
        wsow_screens::trackEvent(kGANMessageCategory, "Exit-Setup", "Network-not-listed-screen");
    }
    dismissOverlay();
}

void MPWSOWNetworkListViewController::messageAndButtonsViewControllerRightButtonTouched(MPMessageAndButtonsViewController& controller)
{
    if (&controller == m_networkNotListedMessageController.get()) {
        // The dialog goes up before the delegate is asked. A delegate that answers at once through
        // updateWithNetworks would otherwise hide nothing, and the dialog would then stay up.
        showProgressWithMessage(wsow_screens::localized("cRetrievingEllipsis"));
        if (auto d = listDelegate())
            d->networkListViewControllerWantsRefresh(*this);
        wsow_screens::trackEvent(kGANMessageCategory, "Retry", "Network-not-listed-screen");
    }
    dismissOverlay();
}

void MPWSOWNetworkListViewController::messageAndButtonsViewControllerWantsToOpenURL(MPMessageAndButtonsViewController&, const platform::URL& url)
{
    dismissOverlay();
    auto web = MPWebViewController::create(url.absoluteString());
    // The page gets a navigation controller of its own and is presented over this screen, so the
    // set-up's own navigation stack is left unchanged.
    presentViewController(std::make_shared<MPNavigationController>(web), true);
}

void MPWSOWNetworkListViewController::networkListTableViewControllerDidSelectNetwork(MPNetworkListTableViewController&,
    const std::shared_ptr<MPNetworkInfo>& network)
{
    if (auto d = listDelegate())
        d->networkListViewControllerDidSelectNetwork(*this, network);
}

// A refresh asked for by the table goes to the same delegate call as a retry, but without the
// progress dialog.
void MPWSOWNetworkListViewController::networkListTableViewControllerWantsRefresh(MPNetworkListTableViewController&)
{
    if (auto d = listDelegate())
        d->networkListViewControllerWantsRefresh(*this);
}
