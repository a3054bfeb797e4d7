/*
 * Shows the step that offers to share the printer by text message or email. The page has two
 * states kept in m_actionState: offering, with share and skip, and sent, with done and share
 * again. setActionState switches the parts and lays the page out anew. A press on share opens the
 * menu of the phone or pad subclass, and the outcome of the sharing comes back to
 * handleSharingResult, which picks the next state. Done, or a confirmed skip, hands control to the
 * delegate.
 */
#include "setup/share/MPMOOBESharzAdadeerViewController.h"

#include <algorithm>

#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/foundation/Bundle.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPMOOBESharzAdadeerViewController);
PLATFORM_DEFINE_CLASS(MPiPhoneZIZURSharzAdadeerViewController);
PLATFORM_DEFINE_CLASS(MPiPadZIZURSharzAdadeerViewController);

namespace share_step_detail {
constexpr double kMargin = 20;
constexpr double kGap = 16;
constexpr double kButtonHeight = 44;
// The least room of the message area: 15 while offering to share, the
// label with 15 above and below once sent.
constexpr double kMessagePadding = 15;
} // namespace share_step_detail

// Picks the subclass whose menu suits the device. The name may be empty: the page still shows, and
// performSharzAdadeerActionWithType then answers with an alert instead of sharing.
std::shared_ptr<MPMOOBESharzAdadeerViewController> MPMOOBESharzAdadeerViewController::sharzAdadeerControllerWithDeviceName(
    const std::optional<std::string>& deviceName)
{
    std::shared_ptr<MPMOOBESharzAdadeerViewController> made;
    if (wsow_screens::isPadIdiom())
        made = std::make_shared<MPiPadZIZURSharzAdadeerViewController>();
    else
        made = std::make_shared<MPiPhoneZIZURSharzAdadeerViewController>();
    made->setDeviceName(deviceName);
    return made;
}

// The alert may still be on show when the page goes, so it is detached from it first.
MPMOOBESharzAdadeerViewController::~MPMOOBESharzAdadeerViewController()
{
    if (m_skipAlert)
        m_skipAlert->setDelegate({});
}

// Builds all the parts of both states at once inside the scroll view. Texts follow in setupScreen,
// visibility in setActionState and frames in viewDidLayoutSubviews.
void MPMOOBESharzAdadeerViewController::loadView()
{
    using namespace share_step_detail;
    selection_screens::loadLayoutView(*this);
    const bool pad = wsow_screens::isPadIdiom();
    scrollView = platform::makeView<platform::ScrollView>();
    scrollView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    view()->addSubview(scrollView);
    titleLabel = wsow_screens::makeWrappingLabel(wsow_screens::boldFont(pad ? 30 : 24), platform::Color::darkGray(), platform::TextAlignment::Center);
    contentLabel = wsow_screens::makeWrappingLabel(wsow_screens::regularFont(pad ? 19 : 16), platform::Color::gray(), platform::TextAlignment::Center);
    messageSentLabel = wsow_screens::makeWrappingLabel(wsow_screens::boldFont(pad ? 19 : 16), platform::Color::darkGray(), platform::TextAlignment::Center);
    // The page owns its buttons through the view, so an action holding the page strongly would
    // form a cycle and neither would be freed.
    std::weak_ptr<MPMOOBESharzAdadeerViewController> weak = std::static_pointer_cast<MPMOOBESharzAdadeerViewController>(selfRef());
    auto button = [&](void (MPMOOBESharzAdadeerViewController::*action)(), const char* name) {
        auto made = platform::Button::withType(platform::ButtonType::Custom);
        made->addAction(
            [weak, action](platform::Control&) {
                if (auto self = weak.lock())
                    ((*self).*action)();
            },
            platform::ControlEventTouchUpInside, name);
        return made;
    };
    doneButton = button(&MPMOOBESharzAdadeerViewController::donePress, "donePress");
    shareButton = button(&MPMOOBESharzAdadeerViewController::sharePress, "sharePress");
    skipButton = button(&MPMOOBESharzAdadeerViewController::skipPress, "skipPress");
    shareAgainButton = button(&MPMOOBESharzAdadeerViewController::shareAgainPress, "shareAgainPress");
    for (const auto& part : std::initializer_list<platform::ViewRef> {
             titleLabel, contentLabel, messageSentLabel, doneButton, shareButton, skipButton, shareAgainButton })
        scrollView->addSubview(part);
}

// Sets the texts that are the same in both states. The content label is left out, as its text
// depends on the state and comes from setActionState.
void MPMOOBESharzAdadeerViewController::setupScreen()
{
    const std::pair<std::shared_ptr<platform::Button>, const char*> buttons[] = {
        { doneButton, "cDone" }, { shareButton, "cShare" }, { skipButton, "cSkip" }, { shareAgainButton, "cShareAgain" } };
    for (const auto& [button, key] : buttons) {
        button->setTitle(wsow_screens::localized(key), platform::ControlStateNormal);
        wsow_screens::setupButton(*button);
        button->setExclusiveTouch(true);
    }
    messageSentLabel->setText(wsow_screens::localized("cYourMessageWasSent"));
    titleLabel->setText(wsow_screens::localized("cShareYourPrinter"));
}

void MPMOOBESharzAdadeerViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setupScreen();
    // m_stateSet is still false on the first call, so the state is applied whatever m_actionState
    // started with.
    setActionState(true);
    // The bar buttons belong to the surrounding flow, so the delegate supplies them; without a
    // delegate the bar is left as it is.
    if (auto owner = delegate()) {
        navigationItem().setLeftBarButtonItem(owner->leftBarButtonItemForZIZURContentViewController(*this));
        navigationItem().setRightBarButtonItem(owner->rightBarButtonItemForZIZURContentViewController(*this));
    }
}

void MPMOOBESharzAdadeerViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    wsow_screens::trackScreenView("/zizur/share-printer");
}

// Title and text at the top, the message area below them, the buttons at
// the bottom; the page scrolls when the whole does not fit.
void MPMOOBESharzAdadeerViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    using namespace share_step_detail;
    const platform::Size size = view()->bounds().size;
    scrollView->setFrame(view()->bounds());
    // The column is the width less both margins, kept between 10 and 560. A width of 320 gives 280
    // at x 20; a width of 1024 gives 560 at x 232.
    const double column = std::min(std::max(size.width - 2 * kMargin, 10.0), 560.0);
    const double x = (size.width - column) / 2;
    for (auto* label : { titleLabel.get(), contentLabel.get(), messageSentLabel.get() })
        label->setPreferredMaxLayoutWidth(column);
    // The height of 10000 stands for no limit, so the label reports what its wrapped text needs at
    // this width.
    const double titleHeight = titleLabel->sizeThatFits({ column, 10000 }).height;
    const double contentHeight = contentLabel->sizeThatFits({ column, 10000 }).height;
    double messageArea = kMessagePadding;
    if (!m_actionState)
        messageArea = messageSentLabel->sizeThatFits({ column, 10000 }).height + 2 * kMessagePadding;
    const double buttonsHeight = 2 * kButtonHeight + kGap;
    // Everything but the message area: one margin on top and two below the buttons. With a title
    // of 30 and a text of 60 it is 20 + 30 + 16 + 60 + 104 + 40 = 270.
    const double fixed = kMargin + titleHeight + kGap + contentHeight + buttonsHeight + 2 * kMargin;
    const double available = size.height;
    // The message area takes the spare height, which pushes the buttons to the bottom. With 270
    // fixed, a height of 480 leaves 210 and nothing scrolls. A height of 250 leaves -20, so the
    // least room of 15 applies, the total becomes 285 and the page scrolls.
    messageArea = std::max(available - fixed, messageArea);
    const double total = std::max(available, fixed + messageArea);

    double y = kMargin;
    titleLabel->setFrame({ { x, y }, { column, titleHeight } });
    y += titleHeight + kGap;
    contentLabel->setFrame({ { x, y }, { column, contentHeight } });
    y += contentHeight;
    const double sentHeight = messageSentLabel->sizeThatFits({ column, 10000 }).height;
    // Centred in the message area: a label of 20 in an area of 210 starts 95 down. While offering,
    // the area may be lower than the label, which does not show because the label is hidden then.
    messageSentLabel->setFrame({ { x, y + (messageArea - sentHeight) / 2 }, { column, sentHeight } });
    y += messageArea;
    const double buttonWidth = std::min(column, 280.0);
    const double buttonX = (size.width - buttonWidth) / 2;
    shareButton->setFrame({ { buttonX, y }, { buttonWidth, kButtonHeight } });
    // Done lies exactly over share, and share again over skip. This works because setActionState
    // shows only one of each pair.
    doneButton->setFrame(shareButton->frame());
    y += kButtonHeight + kGap;
    skipButton->setFrame({ { buttonX, y }, { buttonWidth, kButtonHeight } });
    shareAgainButton->setFrame(skipButton->frame());
    scrollView->setContentSize({ size.width, total });
    scrollView->setScrollEnabled(available < total);
}

unsigned MPMOOBESharzAdadeerViewController::supportedInterfaceOrientations() const
{
    return wsow_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

// Changes between offering (true) and sent (false). Repeating the current state does nothing, so
// callers need not check it first.
void MPMOOBESharzAdadeerViewController::setActionState(bool actionState)
{
    if (m_stateSet && actionState == m_actionState)
        return;
    m_stateSet = true;
    m_actionState = actionState;
    // Before the view is loaded the labels and buttons do not exist, so only the state is
    // remembered.
    if (!isViewLoaded())
        return;
    shareButton->setHidden(!actionState);
    skipButton->setHidden(!actionState);
    doneButton->setHidden(actionState);
    shareAgainButton->setHidden(actionState);
    messageSentLabel->setHidden(actionState);
    if (actionState) {
        std::string text = wsow_screens::localized("cYouCanUseEasyMessage");
        text += "\n\n";
        text += wsow_screens::localized("cFeatureAlsoAvailable");
        contentLabel->setText(text);
    } else {
        contentLabel->setText(wsow_screens::localized("cWantToConnect"));
    }
    // The content text and the room for the message depend on the state, so the frames are worked
    // out again at once instead of at some later pass.
    view()->setNeedsLayout();
    view()->layoutIfNeeded();
}

void MPMOOBESharzAdadeerViewController::sharePress()
{
    showSharzAdadeerMenu();
}

void MPMOOBESharzAdadeerViewController::shareAgainPress()
{
    // The page goes back to offering before the menu opens, so closing the menu without a choice
    // leaves share and skip on show.
    setActionState(true);
    showSharzAdadeerMenu();
}

void MPMOOBESharzAdadeerViewController::donePress()
{
    finishPrinterSharing();
}

// Asks before leaving: cancel goes back to the page, the other button finishes the step in
// clickedButtonAtIndex.
void MPMOOBESharzAdadeerViewController::skipPress()
{
    // The delegate interface is a separate base from the view controller, so the cast has to be a
    // dynamic one.
    m_skipAlert = std::make_shared<platform::AlertView>(std::string(), wsow_screens::localized("cYouCanShareLater"),
        std::dynamic_pointer_cast<platform::AlertViewDelegate>(selfRef()), wsow_screens::localized("cGoBack"),
        std::vector<std::string> { wsow_screens::localized("cOk") });
    m_skipAlert->show();
    wsow_screens::trackScreenView("/zizur/share-printer/alert-share-later");
}

void MPMOOBESharzAdadeerViewController::clickedButtonAtIndex(platform::AlertView& alert, int index)
{
    // The pad's menu alert passes through here too. Without the identity check, choosing email
    // there would finish the step.
    if (&alert == m_skipAlert.get() && index != alert.cancelButtonIndex())
        finishPrinterSharing();
    if (m_skipAlert) {
        m_skipAlert->setDelegate({});
        m_skipAlert = nullptr;
    }
}

// Leaving the page is up to the delegate; without one the press has no effect.
void MPMOOBESharzAdadeerViewController::finishPrinterSharing()
{
    if (auto owner = delegate())
        owner->ZIZURContentViewControllerDidFinish(*this);
}

void MPMOOBESharzAdadeerViewController::performSharzAdadeerActionWithType(unsigned type)
{
    // Any type other than email is worded as a message, here and in handleSharingResult.
    const bool message = type != MPSharzAdadeerActionTypeEmail;
    if (!m_deviceName) {
        showAlertWithTitle(wsow_screens::localized(message ? "cCannotSendMessage" : "cCannotSendEmail"),
            wsow_screens::localized("cCommunicationWithThzAdadeer_Message"));
        return;
    }
    // Kept in a member because the result arrives after this method has returned;
    // handleSharingResult lets it go.
    m_sharzAdadeerManager = std::make_shared<MPSharzAdadeerManager>();
    m_sharzAdadeerManager->setPartOfZIZUR(true);
    // The page holds the manager, so the block holds the page weakly. If the page has gone by
    // then, the result is ignored.
    std::weak_ptr<MPMOOBESharzAdadeerViewController> weak = std::static_pointer_cast<MPMOOBESharzAdadeerViewController>(selfRef());
    m_sharzAdadeerManager->showShareControllerWithType(type, selfRef(), *m_deviceName, [weak, type](MPSharzAdadeerResult result) {
        if (auto self = weak.lock())
            self->handleSharingResult(result, type);
    });
}

// Cancelled puts the page in the offering state and any result other than cancelled or failed in
// the sent state. A failure shows an alert and leaves the state alone, so the user can try again
// from the same buttons.
void MPMOOBESharzAdadeerViewController::handleSharingResult(MPSharzAdadeerResult result, unsigned type)
{
    const bool message = type != MPSharzAdadeerActionTypeEmail;
    if (result == MPSharzAdadeerResultCancelled)
        setActionState(true);
    else if (result == MPSharzAdadeerResultFailed)
        showAlertWithTitle(wsow_screens::localized(message ? "cCannotSendMessage" : "cCannotSendEmail"),
            wsow_screens::localized(message ? "cCheckYourNetworkAndMessage_Message" : "cCheckYourNetworkAndEmail_Message"));
    else
        setActionState(false);
    m_sharzAdadeerManager = nullptr;
}

void MPMOOBESharzAdadeerViewController::showAlertWithTitle(const std::string& title, const std::string& message)
{
    // One error at a time: while an alert is visible, a further one is dropped, not queued.
    if (m_errorAlert && m_errorAlert->isVisible())
        return;
    // The alert only informs, so it has no delegate and its button leads nowhere.
    m_errorAlert = std::make_shared<platform::AlertView>(title, message, std::weak_ptr<platform::AlertViewDelegate>(),
        wsow_screens::localized("cOk"));
    m_errorAlert->show();
}

MPiPhoneZIZURSharzAdadeerViewController::~MPiPhoneZIZURSharzAdadeerViewController()
{
    if (m_actionController)
        m_actionController->setDelegate({});
}

void MPiPhoneZIZURSharzAdadeerViewController::showSharzAdadeerMenu()
{
    m_actionController = MPActionController::create(std::nullopt, wsow_screens::localized("cCancel"));
    m_actionController->setDelegate(std::dynamic_pointer_cast<MPActionControllerDelegate>(selfRef()));
    // The order matters: actionControllerClickedButtonAtIndex takes 0 as text message and 1 as
    // email.
    m_actionController->addButtonWithTitle(wsow_screens::localized("cShareViaText"), MPActionButtonStyleDefault);
    m_actionController->addButtonWithTitle(wsow_screens::localized("cShareViaEmail"), MPActionButtonStyleDefault);
    m_actionController->presentFromRect({}, view(), true);
}

// Any index other than 0 and 1 sends nothing and just closes the menu.
void MPiPhoneZIZURSharzAdadeerViewController::actionControllerClickedButtonAtIndex(MPActionController& controller, long index)
{
    if (index == 0)
        sendSMS();
    else if (index == 1)
        sendEmail();
    controller.setDelegate({});
    // Compared by address, so that a newer menu held in the member is not dropped on behalf of an
    // older one.
    if (&controller == m_actionController.get())
        m_actionController = nullptr;
}

// Detaches the pad's menu alone; the base destructor, which runs next, does the same for the skip
// alert.
MPiPadZIZURSharzAdadeerViewController::~MPiPadZIZURSharzAdadeerViewController()
{
    if (m_confirmationAlert)
        m_confirmationAlert->setDelegate({});
}

// Offers the same choice as the phone, but as an alert with email first. The cancel button comes
// before the others, so clickedButtonAtIndex sees email as 1 and text message as 2.
void MPiPadZIZURSharzAdadeerViewController::showSharzAdadeerMenu()
{
    m_confirmationAlert = std::make_shared<platform::AlertView>(std::string(), std::string(),
        std::dynamic_pointer_cast<platform::AlertViewDelegate>(selfRef()), wsow_screens::localized("cCancel"),
        std::vector<std::string> { wsow_screens::localized("cShareViaEmail"), wsow_screens::localized("cShareViaText") });
    m_confirmationAlert->show();
}

void MPiPadZIZURSharzAdadeerViewController::clickedButtonAtIndex(platform::AlertView& alert, int index)
{
    // The page is the delegate of two alerts here. The base handles the skip alert, and the check
    // below lets only the menu alert go further.
    MPMOOBESharzAdadeerViewController::clickedButtonAtIndex(alert, index);
    if (&alert != m_confirmationAlert.get())
        return;
    alert.setDelegate({});
    // The member may be the last owner of the alert that called this method. The local copy keeps
    // it alive until the method returns, while the member is already free for a new menu.
    auto keep = m_confirmationAlert;
    m_confirmationAlert = nullptr;
    if (index == 1)
        sendEmail();
    else if (index == 2)
        sendSMS();
}
