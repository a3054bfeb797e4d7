/*
 * Builds a scrolling screen of two steps with pictures, a help panel and an exit button, and opens
 * tooltips and a how-to over it. The content setters store their values and viewDidLoad copies
 * them into the views, so they work before and after loading. Progress is kept in the hidden flags
 * of the help panel and the exit button: showMoreDetailsForceAll clears them, and the bar items
 * and the layout read them. Frames are computed in viewDidLayoutSubviews, which relayout runs at
 * once when a text or a flag changes. Going back, leaving and the choice of bar items are left to
 * the weakly held delegate.
 */
#include "setup/wireless/screens/MPWSOWChangeWiFiNetworkViewController.h"

#include <algorithm>

#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/ui/NavigationItem.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"
#include "setup/zizur/MPMOOBEShowMeHowViewController.h"
#include "ui/MPNavigationController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPWSOWChangeWiFiNetworkViewController);

namespace change_wifi_network_detail {
constexpr double kMargin = 20;
constexpr double kGap = 12;
// Both the side of a tooltip button and the width withheld from a label that has one, so changing
// it moves the text wrapping as well.
constexpr double kTooltipSize = 30;
constexpr double kPictureHeight = 120;
constexpr double kButtonHeight = 44;
constexpr double kPanelPadding = 12;
} // namespace change_wifi_network_detail

// Cuts the links back to this screen from objects that another owner may still hold. Nothing
// called from here may use shared_from_this, because no shared owner is left by now;
// dismissTooltip keeps to that.
MPWSOWChangeWiFiNetworkViewController::~MPWSOWChangeWiFiNetworkViewController()
{
    dismissTooltip();
    // The label is null when the screen is destroyed without its view having been loaded.
    if (stillNeedHelpLabel)
        stillNeedHelpLabel->setDelegate({});
    if (m_showMeHowController)
        m_showMeHowController->setDelegate({});
}

// MARK: - Content

void MPWSOWChangeWiFiNetworkViewController::setTitleText(std::string text)
{
    // An equal text stops here, which spares a synchronous layout pass.
    if (text == m_titleText)
        return;
    m_titleText = std::move(text);
    // The outlets are null until loadView has run. Until then the stored text waits for
    // viewDidLoad, and there is nothing to lay out.
    if (titleLabel) {
        titleLabel->setText(m_titleText);
        relayout();
    }
}

void MPWSOWChangeWiFiNetworkViewController::setFirstStepDescription(std::string text)
{
    if (text == m_firstStepDescription)
        return;
    m_firstStepDescription = std::move(text);
    if (firstStepDescriptionLabel) {
        firstStepDescriptionLabel->setText(m_firstStepDescription);
        relayout();
    }
}

void MPWSOWChangeWiFiNetworkViewController::setFirstStepImage(std::shared_ptr<platform::Image> image)
{
    // Pictures are compared by pointer, not by content: a second object with the same pixels
    // counts as new.
    if (image == m_firstStepImage)
        return;
    m_firstStepImage = std::move(image);
    // No layout pass follows, because the first picture's row has the fixed height kPictureHeight
    // whatever it shows.
    if (firstStepImageView)
        firstStepImageView->setImage(m_firstStepImage);
}

void MPWSOWChangeWiFiNetworkViewController::setSecondStepDescription(std::string text)
{
    if (text == m_secondStepDescription)
        return;
    m_secondStepDescription = std::move(text);
    if (secondStepDescriptionLabel) {
        secondStepDescriptionLabel->setText(m_secondStepDescription);
        relayout();
    }
}

void MPWSOWChangeWiFiNetworkViewController::setSecondStepImage(std::shared_ptr<platform::Image> image)
{
    if (image == m_secondStepImage)
        return;
    m_secondStepImage = std::move(image);
    if (secondStepImageView)
        secondStepImageView->setImage(m_secondStepImage);
}

void MPWSOWChangeWiFiNetworkViewController::setAdditionalHelpTitle(std::string text)
{
    if (text == m_additionalHelpTitle)
        return;
    m_additionalHelpTitle = std::move(text);
    if (additionalHelpTitleLabel) {
        additionalHelpTitleLabel->setText(m_additionalHelpTitle);
        relayout();
    }
}

void MPWSOWChangeWiFiNetworkViewController::setAdditionalHelpFirstMessage(std::string text)
{
    if (text == m_additionalHelpFirstMessage)
        return;
    m_additionalHelpFirstMessage = std::move(text);
    if (additionalHelpMessageLabel) {
        additionalHelpMessageLabel->setText(m_additionalHelpFirstMessage);
        relayout();
    }
}

void MPWSOWChangeWiFiNetworkViewController::setAdditionalHelpSecondMessage(std::string text)
{
    if (text == m_additionalHelpSecondMessage)
        return;
    m_additionalHelpSecondMessage = std::move(text);
    if (additionalHelpSecondMessageLabel) {
        additionalHelpSecondMessageLabel->setText(m_additionalHelpSecondMessage);
        relayout();
    }
}

void MPWSOWChangeWiFiNetworkViewController::setStillNeedHelpText(std::string text)
{
    if (text == m_stillNeedHelpText)
        return;
    m_stillNeedHelpText = std::move(text);
    if (!stillNeedHelpLabel)
        return;
    // The text goes in before the link, so that the link is made for the new text. An empty text
    // gets no link, and the layout then gives the label no height.
    stillNeedHelpLabel->setText(m_stillNeedHelpText);
    // A tap anywhere on the text opens the how-to.
    if (!m_stillNeedHelpText.empty())
        selection_screens::addTapOnlyLink(*stillNeedHelpLabel);
    relayout();
}

void MPWSOWChangeWiFiNetworkViewController::relayout()
{
    // The check comes before view() is touched, since asking for the view would load it. A screen
    // that is not loaded gets its layout later anyway.
    if (!isViewLoaded())
        return;
    // Marking alone would leave the layout for later. The second call runs it now, so the frames
    // and the tooltip places already fit the new content when the caller goes on.
    view()->setNeedsLayout();
    view()->layoutIfNeeded();
}

// MARK: - View

void MPWSOWChangeWiFiNetworkViewController::loadView()
{
    using namespace change_wifi_network_detail;
    // The root view has to exist first: the scroll view takes its bounds and is added to it on the
    // next lines.
    selection_screens::loadLayoutView(*this);
    scrollView = platform::makeView<platform::ScrollView>(view()->bounds());
    view()->addSubview(scrollView);
    const bool pad = wsow_screens::isPadIdiom();
    titleLabel = wsow_screens::makeWrappingLabel(wsow_screens::boldFont(pad ? 28 : 22), platform::Color::darkGray());
    firstStepDescriptionLabel = wsow_screens::makeWrappingLabel(wsow_screens::regularFont(pad ? 18 : 16), platform::Color::darkGray());
    secondStepDescriptionLabel = wsow_screens::makeWrappingLabel(wsow_screens::regularFont(pad ? 18 : 16), platform::Color::darkGray());
    // The stock Settings picture stays in place unless a variant sets its own, as viewDidLoad
    // replaces it only with a non-null image.
    firstStepImageView = platform::makeView<platform::ImageView>(platform::Image::named("zizurSettingsWiFi"));
    secondStepImageView = platform::makeView<platform::ImageView>();
    for (const auto& picture : { firstStepImageView, secondStepImageView })
        picture->setContentMode(platform::ContentMode::ScaleAspectFit);
    stepOneTooltipButton = wsow_screens::makeTooltipButton();
    stillNeedHelpLabel = platform::makeView<MPLinkLabel>();
    stillNeedHelpLabel->setNumberOfLines(0);
    stillNeedHelpLabel->setFont(wsow_screens::regularFont(16));
    for (const auto& part : std::initializer_list<platform::ViewRef> { titleLabel, firstStepDescriptionLabel, stepOneTooltipButton,
             firstStepImageView, secondStepDescriptionLabel, secondStepImageView, stillNeedHelpLabel })
        scrollView->addSubview(part);

    additionalHelpView = platform::makeView<platform::View>();
    additionalHelpView->setBackgroundColor(platform::Color(0.96, 0.965, 0.97, 1));
    additionalHelpView->setCornerRadius(8);
    // This flag is the state that isHelpShown reports, not just a matter of looks. It must start
    // hidden, or the first showMoreDetailsForceAll would skip straight to the exit button.
    additionalHelpView->setHidden(true);
    additionalHelpTitleLabel = wsow_screens::makeWrappingLabel(wsow_screens::boldFont(17), platform::Color::darkGray());
    additinalHelpTitleTooltipButton = wsow_screens::makeTooltipButton();
    // Only the connection-not-detected help explains its title.
    additinalHelpTitleTooltipButton->setHidden(true);
    additionalHelpMessageLabel = wsow_screens::makeWrappingLabel(wsow_screens::regularFont(15), platform::Color::darkGray());
    additionalHelpTooltipButton = wsow_screens::makeTooltipButton();
    additionalHelpSecondMessageLabel = wsow_screens::makeWrappingLabel(wsow_screens::regularFont(15), platform::Color::darkGray());
    for (const auto& part : std::initializer_list<platform::ViewRef> { additionalHelpTitleLabel, additinalHelpTitleTooltipButton,
             additionalHelpMessageLabel, additionalHelpTooltipButton, additionalHelpSecondMessageLabel })
        additionalHelpView->addSubview(part);
    scrollView->addSubview(additionalHelpView);

    exitSetupButton = platform::Button::withType(platform::ButtonType::Custom);
    exitSetupButton->setHidden(true);
    // Added to the root view and not to the scroll view, so the button stays at the bottom while
    // the content scrolls.
    view()->addSubview(exitSetupButton);

    // The buttons belong to the screen and keep their closures. A strong pointer in them would
    // form a cycle, and the screen would never be destroyed.
    std::weak_ptr<MPWSOWChangeWiFiNetworkViewController> weak
        = std::static_pointer_cast<MPWSOWChangeWiFiNetworkViewController>(shared_from_this());
    // Turns a member function into a button handler. The screen is locked for the length of the
    // call, and a tap that arrives after its end does nothing.
    auto action = [weak](void (MPWSOWChangeWiFiNetworkViewController::*member)()) {
        return [weak, member](platform::Control&) {
            if (auto self = weak.lock())
                ((*self).*member)();
        };
    };
    exitSetupButton->addAction(action(&MPWSOWChangeWiFiNetworkViewController::onExitSetupButton), platform::ControlEventTouchUpInside,
        "onExitSetupButton");
    stepOneTooltipButton->addAction(action(&MPWSOWChangeWiFiNetworkViewController::onFirstStepTooltipButton),
        platform::ControlEventTouchUpInside, "onFirstStepTooltipButton");
    additinalHelpTitleTooltipButton->addAction(action(&MPWSOWChangeWiFiNetworkViewController::onAdditionalHelpTitleTooltipButton),
        platform::ControlEventTouchUpInside, "onAdditionalHelpTitleTooltipButton");
    additionalHelpTooltipButton->addAction(action(&MPWSOWChangeWiFiNetworkViewController::onAdditionalHelpTooltipButton),
        platform::ControlEventTouchUpInside, "onAdditionalHelpTooltipButton");
}

void MPWSOWChangeWiFiNetworkViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Exclusive touch keeps two of these buttons from being pressed together, which could
    // otherwise open a tooltip and leave the set-up in one gesture.
    for (const auto& button : { additinalHelpTitleTooltipButton, additionalHelpTooltipButton, exitSetupButton, stepOneTooltipButton })
        button->setExclusiveTouch(true);
    titleLabel->setText(m_titleText);
    firstStepDescriptionLabel->setText(m_firstStepDescription);
    secondStepDescriptionLabel->setText(m_secondStepDescription);
    exitSetupButton->setTitle(wsow_screens::localized("cExitPrinterSetup"), platform::ControlStateNormal);
    wsow_screens::setupButton(*exitSetupButton);
    // A null picture must not be pushed here, because it would wipe out the stock one from
    // loadView. The second picture has no default and is pushed as it is.
    if (m_firstStepImage)
        firstStepImageView->setImage(m_firstStepImage);
    secondStepImageView->setImage(m_secondStepImage);
    additionalHelpTitleLabel->setText(m_additionalHelpTitle);
    additionalHelpMessageLabel->setText(m_additionalHelpFirstMessage);
    additionalHelpSecondMessageLabel->setText(m_additionalHelpSecondMessage);
    stillNeedHelpLabel->setText(m_stillNeedHelpText);
    if (!m_stillNeedHelpText.empty())
        selection_screens::addTapOnlyLink(*stillNeedHelpLabel);
    // Needs the screen to be owned by a shared_ptr, and it can't move into the constructor, where
    // shared_from_this does not work yet.
    stillNeedHelpLabel->setDelegate(std::dynamic_pointer_cast<IMPLinkLabelDelegate>(shared_from_this()));
}

void MPWSOWChangeWiFiNetworkViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Rebuilt at each appearance, so a delegate set after loading, or a changed answer about going
    // back, is taken into account.
    setupBarButtonItems();
    trackScreenViewOnAppear();
}

void MPWSOWChangeWiFiNetworkViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Closes the overlay but keeps both tooltip pointers. They are released by the next
    // dismissTooltip, which showTooltip and the destructor also call.
    if (m_overlayController)
        m_overlayController->dismissWithCompletion(nullptr);
}

unsigned MPWSOWChangeWiFiNetworkViewController::supportedInterfaceOrientations() const
{
    return wsow_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPWSOWChangeWiFiNetworkViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    using namespace change_wifi_network_detail;
    const platform::Size size = view()->bounds().size;
    const bool exitShown = isExitShown();
    // A visible exit button takes its height and a margin above and below from the scroll area: 44
    // + 2 * 20 = 84, so a view 568 high leaves 484 for scrolling.
    const double scrollHeight = exitShown ? size.height - kButtonHeight - 2 * kMargin : size.height;
    scrollView->setFrame({ { 0, 0 }, { size.width, std::max(scrollHeight, 0.0) } });
    // The column is kept between 10 and 600 points and centred. A width of 320 gives a column of
    // 280 at x = 20; a width of 1024 gives 600 at x = 212.
    const double column = std::min(std::max(size.width - 2 * kMargin, 10.0), 600.0);
    const double x = (size.width - column) / 2;
    double y = kMargin;
    // Sizes a label to its wrapped text and returns the height for the caller to add. An empty
    // text is not measured and counts as 0, so it can't claim a blank line.
    auto place = [](platform::Label& label, double left, double top, double width) {
        label.setPreferredMaxLayoutWidth(width);
        const double height = label.text().empty() ? 0 : label.sizeThatFits({ width, 10000 }).height;
        label.setFrame({ { left, top }, { width, height } });
        return height;
    };
    y += place(*titleLabel, x, y, column) + kGap;
    // A text with a tooltip leaves the button's width free on its right.
    y += place(*firstStepDescriptionLabel, x, y, column - kTooltipSize) + kGap;
    firstStepImageView->setFrame({ { x, y }, { column, kPictureHeight } });
    y += kPictureHeight + kGap;
    y += place(*secondStepDescriptionLabel, x, y, column) + kGap;
    secondStepImageView->setFrame({ { x, y }, { column, m_secondStepImage ? kPictureHeight : 0 } });
    y += (m_secondStepImage ? kPictureHeight : 0) + kGap;
    const double linkHeight = place(*stillNeedHelpLabel, x, y, column);
    // Without a link its gap goes too, so the help panel moves up by the whole row.
    y += linkHeight + (linkHeight > 0 ? kGap : 0);

    if (isHelpShown()) {
        // The panel's labels are its subviews, so their positions count from its own corner. A
        // column of 280 leaves 256 inside the padding, and 226 for a text with a tooltip button.
        const double inner = column - 2 * kPanelPadding;
        double py = kPanelPadding;
        py += place(*additionalHelpTitleLabel, kPanelPadding, py, inner - kTooltipSize) + kGap;
        py += place(*additionalHelpMessageLabel, kPanelPadding, py, inner - kTooltipSize) + kGap;
        const double second = place(*additionalHelpSecondMessageLabel, kPanelPadding, py, inner);
        // The first message has already added kGap. With a second message its height and the
        // bottom padding follow; without one the sum is 12 - 12 + 12 = 12, which leaves 24 points
        // under the first message.
        py += second > 0 ? second + kPanelPadding : kPanelPadding - kGap + kPanelPadding;
        additionalHelpView->setFrame({ { x, y }, { column, py } });
        y += py + kGap;
    }
    scrollView->setContentSize({ size.width, y + kMargin });
    if (exitShown) {
        // At least 240 points wide, wider for a long title, but no wider than the column: a title
        // that needs 300 gets 280 in a column of 280.
        const double width = std::min(column, std::max(240.0, wsow_screens::buttonWidthForTitle(*exitSetupButton)));
        exitSetupButton->setFrame({ { (size.width - width) / 2, size.height - kButtonHeight - kMargin }, { width, kButtonHeight } });
    }
    // Has to come last, since it reads the frames that the labels have just been given.
    updateTooltipButtonConstraints();
}

void MPWSOWChangeWiFiNetworkViewController::updateTooltipButtonConstraints()
{
    using namespace change_wifi_network_detail;
    // Holds references, so that writing to leading changes the member itself, which the public
    // getters return.
    struct Pair {
        platform::Label& label;
        platform::Button& button;
        double& leading;
    };
    for (Pair pair : { Pair { *firstStepDescriptionLabel, *stepOneTooltipButton, m_stepOneTooltipLeading },
             Pair { *additionalHelpTitleLabel, *additinalHelpTitleTooltipButton, m_helpTitleTooltipLeading },
             Pair { *additionalHelpMessageLabel, *additionalHelpTooltipButton, m_helpMessageTooltipLeading } }) {
        // kTooltipOffset is -7, and the frame below adds the 10 back: a last character ending at
        // 100 gives a leading of 93 and a button 103 points from the label's left edge. A negative
        // leading counts as 0 in the frame, but is stored as it is.
        pair.leading = wsow_screens::lastCharacterMaxX(pair.label) + kTooltipOffset;
        const platform::Rect frame = pair.label.frame();
        // Level with the label's last line.
        const double top = frame.maxY() - kTooltipSize + 6;
        // A label from 100 to 140 puts the button at 116 to 146, 6 points below its last line. For
        // a label lower than 18 points the second limit applies, so the button starts no more than
        // 6 points above it.
        pair.button.setFrame({ { frame.minX() + std::max(pair.leading, 0.0) + 10, std::max(top, frame.minY() - 6) },
            { kTooltipSize, kTooltipSize } });
    }
}

// MARK: - Bar items and help

void MPWSOWChangeWiFiNetworkViewController::setupBarButtonItems()
{
    auto owner = delegate();
    // Without a delegate the present bar items stay untouched.
    if (!owner)
        return;
    auto& item = navigationItem();
    // The delegate is asked whether it implements the question before it is asked the question
    // itself. Once the help is shown, the back item gives way to the delegate's own left item.
    if (owner->implementsCanContentViewControllerNavigateBack() && !isHelpShown() && owner->canContentViewControllerNavigateBack(*this)) {
        std::weak_ptr<MPWSOWChangeWiFiNetworkViewController> weak
            = std::static_pointer_cast<MPWSOWChangeWiFiNetworkViewController>(shared_from_this());
        auto onBack = [weak] {
            if (auto self = weak.lock())
                self->back();
        };
        platform::BarButtonItemRef backItem;
        if (auto builder = selection_screens::defaultBuilder())
            backItem = builder->backNavigationBarButtonItemWithTarget(onBack);
        // The plain text button stands in when there is no builder or it returns no item, so a
        // permitted way back always has a button.
        if (!backItem)
            backItem = std::make_shared<platform::BarButtonItem>(wsow_screens::localized("cBack"), platform::BarButtonItemStyle::Plain,
                [onBack](platform::BarButtonItem&) { onBack(); });
        item.setLeftBarButtonItem(backItem);
    } else {
        item.setLeftBarButtonItem(owner->leftBarButtonItemForZIZURContentViewController(*this));
    }
    item.setRightBarButtonItem(owner->rightBarButtonItemForZIZURContentViewController(*this));
}

void MPWSOWChangeWiFiNetworkViewController::showMoreDetailsForceAll(bool forceAll)
{
    // Asking for the view loads it, so the outlets used below exist even when the help is
    // requested before the screen was shown.
    if (!isViewLoaded())
        (void)view();
    // One stage for each call: the first reveals the panel, the second the exit button, and a
    // third changes nothing. With forceAll a first call does both, and the
    // cannot-find-your-network view is then not tracked.
    if (additionalHelpView->isHidden()) {
        additionalHelpView->setHidden(false);
        // Must follow the change of the flag, because the choice of the left bar item depends on
        // isHelpShown.
        setupBarButtonItems();
        relayout();
    } else if (exitSetupButton->isHidden()) {
        wsow_screens::trackScreenView("/zizur/connect/cannot-find-your-network");
        showExitSetupButton();
    }
    if (forceAll)
        showExitSetupButton();
}

void MPWSOWChangeWiFiNetworkViewController::showExitSetupButton()
{
    // A direct call before the view is loaded is ignored and not remembered.
    // showMoreDetailsForceAll loads the view first.
    if (!exitSetupButton)
        return;
    exitSetupButton->setHidden(false);
    relayout();
}

void MPWSOWChangeWiFiNetworkViewController::showError()
{
    showMoreDetailsForceAll(true);
}

void MPWSOWChangeWiFiNetworkViewController::back()
{
    auto owner = delegate();
    // Going back is optional for a delegate, so its support is checked here again, apart from the
    // check made when the item was built.
    if (owner && owner->implementsZIZURContentViewControllerWantsNavigateBack())
        owner->ZIZURContentViewControllerWantsNavigateBack(*this);
}

void MPWSOWChangeWiFiNetworkViewController::onExitSetupButton()
{
    // The screen does not close itself: it only asks its owner to, with animation.
    if (auto owner = delegate())
        owner->ZIZURContentViewControllerWantsDismiss(*this, true);
}

// MARK: - How-to and tooltips

const std::shared_ptr<MPMOOBEShowMeHowViewController>& MPWSOWChangeWiFiNetworkViewController::showMeHowController()
{
    // Kept after the first use, so each tap on the link shows the same controller, wrapped in a
    // new navigation controller.
    if (!m_showMeHowController) {
        m_showMeHowController = std::make_shared<MPMOOBEShowMeHowViewController>(MPMOOBEShowMeHowViewController::defaultShowMeHowGIFURL());
        m_showMeHowController->setDelegate(std::dynamic_pointer_cast<IMPMOOBEContentViewControllerDelegate>(shared_from_this()));
    }
    return m_showMeHowController;
}

void MPWSOWChangeWiFiNetworkViewController::linkLabel(MPLinkLabel&, const platform::URL&)
{
    auto navigation = std::make_shared<MPNavigationController>(showMeHowController());
    wsow_screens::setupNavigationBar(navigation->navigationBar());
    presentViewController(navigation, true);
}

platform::ViewController* MPWSOWChangeWiFiNetworkViewController::presentedController() const
{
    // Climbs from container to container up to the one without a parent. A screen that has no
    // container is its own outermost one.
    const platform::ViewController* outermost = this;
    while (outermost->parentViewController())
        outermost = outermost->parentViewController();
    return outermost->presentedViewController();
}

void MPWSOWChangeWiFiNetworkViewController::dismissPresentedController(bool animated)
{
    platform::ViewController* outermost = this;
    while (outermost->parentViewController())
        outermost = outermost->parentViewController();
    // With nothing presented, no dismissal is sent, so a second finish is harmless.
    if (outermost->presentedViewController())
        outermost->dismissViewController(animated);
}

void MPWSOWChangeWiFiNetworkViewController::ZIZURContentViewControllerDidFinish(platform::ViewController&)
{
    dismissPresentedController(true);
}

platform::BarButtonItemRef MPWSOWChangeWiFiNetworkViewController::leftBarButtonItemForZIZURContentViewController(platform::ViewController&)
{
    auto owner = delegate();
    // The how-to gets the item that the delegate would give this screen: the delegate sees this
    // screen as the sender and need not know the how-to.
    return owner ? owner->leftBarButtonItemForZIZURContentViewController(*this) : nullptr;
}

void MPWSOWChangeWiFiNetworkViewController::showTooltip(const std::string& title, const std::string& message, bool messageAsHTML,
    bool showIcons, const std::string& screenView)
{
    // The old tooltip has to go before the pointers are overwritten; otherwise its overlay would
    // stay up with no pointer here to close it by.
    dismissTooltip();
    m_messageController
        = MPMessageAndButtonsViewController::create(title, message, wsow_screens::localized("cClose"), std::nullopt, messageAsHTML, showIcons);
    m_messageController->setDelegate(std::dynamic_pointer_cast<IMPMOOBEContentViewControllerDelegate>(shared_from_this()));
    wsow_screens::trackScreenView(screenView);
    m_overlayController = MPOverlayViewController::create(m_messageController);
    m_overlayController->showInViewController(*this, nullptr);
}

void MPWSOWChangeWiFiNetworkViewController::dismissTooltip()
{
    // The delegate is cleared before the message is released, so a late button event can't reach a
    // screen that has moved on. Each pointer is nulled after use, which makes repeated calls
    // harmless.
    if (m_messageController) {
        m_messageController->setDelegate({});
        m_messageController = nullptr;
    }
    if (m_overlayController) {
        m_overlayController->dismissWithCompletion(nullptr);
        m_overlayController = nullptr;
    }
}
