/*
 * Lets the user pick a Wi-Fi network and type its pass phrase, then stores the phrase in the
 * chosen network object and tells the delegate it has finished. The screen starts in a processing
 * state with its controls off; updateWithNetworks brings the list, selects the preferred network
 * or presents the list, and ends that state. The chosen network decides the form: an open one
 * needs no text field, and any other enables GO only while passPhraseIsAcceptable agrees.
 * Observers of the keyboard and of text changes live from viewDidAppear to viewDidDisappear.
 * Layout reads the flags and the keyboard space that the other methods leave behind.
 */
#include "setup/wireless/screens/MPWSOWConnectPrinterToNetworkViewController.h"

#include <algorithm>
#include <cctype>

#include "core/values/NSString+MPExtension.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UINotifications.h"
#include "platform/ui/Window.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"
#include "ui/MPNavigationController.h"

PLATFORM_DEFINE_CLASS(MPWSOWConnectPrinterToNetworkViewController);

namespace connect_printer_to_network_detail {

constexpr double kMargin = 20;
constexpr double kGap = 12;
constexpr double kRowHeight = 44;
constexpr double kTooltipSize = 30;
// A lower limit only: a longer translated title widens GO, and the text field beside it shrinks by
// as much.
constexpr double kMinimumGoWidth = 64;

std::string lowered(const std::optional<std::string>& text)
{
    std::string out = text.value_or("");
    // The cast to unsigned char matters: tolower is undefined for negative values, which the bytes
    // of non-ASCII names give where char is signed. A missing text becomes an empty one.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::string SSIDValue(const std::shared_ptr<MPNetworkInfo>& network)
{
    // Any missing link, be it the network, its SSID or the value, gives an empty string. Callers
    // can compare without null checks, and nameless networks sort first.
    return network && network->SSID() && network->SSID()->value() ? *network->SSID()->value() : std::string();
}

} // namespace connect_printer_to_network_detail

MPWSOWConnectPrinterToNetworkViewController::~MPWSOWConnectPrinterToNetworkViewController()
{
    // The list controller may be kept alive by its navigation controller, so its way back to this
    // screen is cut first.
    if (m_networkListController)
        m_networkListController->setDelegate({});
    m_currentNetworkInfo = nullptr;
    dismissHelpOverlay();
    stopObserving();
}

std::shared_ptr<IMPWSOWConnectPrinterToNetworkViewControllerDelegate> MPWSOWConnectPrinterToNetworkViewController::connectDelegate() const
{
    // The one stored delegate serves two interfaces. The result is null both when it is gone and
    // when it does not implement the second one, so callers must check it.
    return std::dynamic_pointer_cast<IMPWSOWConnectPrinterToNetworkViewControllerDelegate>(m_delegate.lock());
}

const std::shared_ptr<MPWSOWNetworkListViewController>& MPWSOWConnectPrinterToNetworkViewController::networkListController()
{
    // Made once and reused: updateWithNetworks can refresh it whether or not it is on screen, and
    // each presentation only wraps it anew.
    if (!m_networkListController) {
        m_networkListController = std::make_shared<MPWSOWNetworkListViewController>();
        m_networkListController->setDelegate(std::dynamic_pointer_cast<IMPMOOBEContentViewControllerDelegate>(shared_from_this()));
    }
    return m_networkListController;
}

void MPWSOWConnectPrinterToNetworkViewController::loadView()
{
    selection_screens::loadLayoutView(*this);
    scrollView = platform::makeView<platform::ScrollView>(view()->bounds());
    view()->addSubview(scrollView);
    auto label = [](double size, bool bold) {
        auto made = platform::makeView<platform::Label>();
        made->setNumberOfLines(0);
        made->setFont(bold ? wsow_screens::boldFont(size) : wsow_screens::regularFont(size));
        made->setTextColor(platform::Color::darkGray());
        return made;
    };
    titleLabel = label(wsow_screens::isPadIdiom() ? 28 : 22, true);
    yourNetworkLabel = label(15, false);
    networkNameLabel = label(18, true);
    enterPasscodeLabel = label(16, false);
    networkPasswordTextField = platform::makeView<platform::TextField>();
    networkPasswordTextField->setFont(wsow_screens::regularFont(17));
    networkPasswordTextField->setBorderWidth(1);
    networkPasswordTextField->setBorderColor(platform::Color::lightGray());
    networkPasswordTextField->setCornerRadius(6);
    // The text keeps clear of the rounded border.
    networkPasswordTextField->setLeftView(platform::makeView<platform::View>(platform::Rect { { 0, 0 }, { 8, 1 } }));
    // A left view has to be switched on by its mode; without this line the 8-point spacer would
    // not show, and the text would touch the border.
    networkPasswordTextField->setLeftViewMode(platform::TextFieldViewMode::Always);
    changeNetworkButton = platform::Button::withType(platform::ButtonType::System);
    goButton = platform::Button::withType(platform::ButtonType::Custom);
    hidePasswordButton = platform::Button::withType(platform::ButtonType::System);
    helpButton = wsow_screens::makeTooltipButton();
    for (const auto& part : std::initializer_list<platform::ViewRef> { titleLabel, yourNetworkLabel, networkNameLabel, changeNetworkButton,
             enterPasscodeLabel, helpButton, networkPasswordTextField, goButton, hidePasswordButton })
        scrollView->addSubview(part);
    // The handlers are stored in buttons that this screen owns, so they hold it weakly; a strong
    // pointer would keep the screen alive for good.
    std::weak_ptr<MPWSOWConnectPrinterToNetworkViewController> weak
        = std::static_pointer_cast<MPWSOWConnectPrinterToNetworkViewController>(shared_from_this());
    auto action = [weak](void (MPWSOWConnectPrinterToNetworkViewController::*member)()) {
        return [weak, member](platform::Control&) {
            if (auto self = weak.lock())
                ((*self).*member)();
        };
    };
    changeNetworkButton->addAction(action(&MPWSOWConnectPrinterToNetworkViewController::onChangeNetworkButton),
        platform::ControlEventTouchUpInside, "onChangeNetworkButton");
    goButton->addAction(action(&MPWSOWConnectPrinterToNetworkViewController::onGoButton), platform::ControlEventTouchUpInside, "onGoButton");
    hidePasswordButton->addAction(action(&MPWSOWConnectPrinterToNetworkViewController::onHidePasswordButton),
        platform::ControlEventTouchUpInside, "onHidePasswordButton");
    helpButton->addAction(action(&MPWSOWConnectPrinterToNetworkViewController::onHelpButton), platform::ControlEventTouchUpInside, "onHelpButton");
}

void MPWSOWConnectPrinterToNetworkViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Created here and not in loadView, which is why showsActivity and the layout test it for
    // null.
    activityView = MPActivityView::create({ { 0, 0 }, { 200, connect_printer_to_network_detail::kRowHeight } });
    // The processing text takes the point size of the network name, because it stands in that
    // label's row until the networks arrive.
    activityView->textLabel().setFont(platform::Font::systemFont(networkNameLabel->font().pointSize()));
    activityView->textLabel().setText(wsow_screens::localized("cProcessingEllipsis"));
    activityView->setShouldAutolayoutActivityIndicator(true);
    activityView->startActivity();
    scrollView->addSubview(activityView);
    // From here to the disabled GO button is the processing state. setShowsActivity(false) undoes
    // these settings one by one, so a control added here needs its counterpart there.
    networkNameLabel->setHidden(true);
    changeNetworkButton->setHidden(true);
    networkPasswordTextField->setEnabled(false);
    goButton->setEnabled(false);

    titleLabel->setText(wsow_screens::localized("cWSOWConnectToNetwork"));
    enterPasscodeLabel->setText(wsow_screens::localized("cEnterNetworkPasscode"));
    yourNetworkLabel->setText(wsow_screens::localized("cYourNetwork"));
    changeNetworkButton->setTitle(wsow_screens::localized("cChange"), platform::ControlStateNormal);
    goButton->setTitle(wsow_screens::localized("cGO"), platform::ControlStateNormal);
    // The title names what a tap will do, so it has to match the secure entry switched on below.
    // onHidePasswordButton changes both together.
    hidePasswordButton->setTitle(wsow_screens::localized("cShowPassword"), platform::ControlStateNormal);
    networkPasswordTextField->setPlaceholder(wsow_screens::localized("cWSOWEnterNetworkPassword"));
    wsow_screens::setupButton(*goButton);

    for (const auto& button : { changeNetworkButton, goButton, hidePasswordButton, helpButton })
        button->setExclusiveTouch(true);
    networkPasswordTextField->setSecureTextEntry(true);
    networkPasswordTextField->setDelegate(std::dynamic_pointer_cast<platform::TextFieldDelegate>(shared_from_this()));
    // There is nothing to reveal in an empty field; updateGoButton enables the button with the
    // first character.
    hidePasswordButton->setEnabled(false);
    // The bar items are fetched once, at loading, so the delegate has to be set before the view is
    // loaded for them to appear.
    if (auto d = delegate()) {
        navigationItem().setLeftBarButtonItem(d->leftBarButtonItemForZIZURContentViewController(*this));
        navigationItem().setRightBarButtonItem(d->rightBarButtonItemForZIZURContentViewController(*this));
    }
}

void MPWSOWConnectPrinterToNetworkViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Processing may end before or after the screen appears. If it ends later, updateWithNetworks
    // tracks the password view.
    wsow_screens::trackScreenView(showsActivity() ? "/zizur/connect/network-processing" : "/zizur/connect/network-password");
    // Two appearances in a row without a disappearance between them would otherwise register each
    // observer twice.
    stopObserving();
    std::weak_ptr<MPWSOWConnectPrinterToNetworkViewController> weak
        = std::static_pointer_cast<MPWSOWConnectPrinterToNetworkViewController>(shared_from_this());
    auto& center = platform::NotificationCenter::defaultCenter();
    m_observations.push_back(center.addObserver(platform::kKeyboardDidChangeFrameNotification, nullptr,
        [weak](const platform::Notification& notification) {
            if (auto self = weak.lock())
                self->keyboardFrameWillChange(platform::rectFromValue(notification.userInfo[platform::kKeyboardFrameEndUserInfoKey]));
        }));
    // No sender is given, so changes in other text fields arrive too. That does no harm: the
    // handler reads this screen's own field and works out the same button states again.
    m_observations.push_back(center.addObserver(platform::kTextFieldTextDidChangeNotification, nullptr,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->onTextDidChange();
        }));
}

void MPWSOWConnectPrinterToNetworkViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    dismissHelpOverlay();
}

void MPWSOWConnectPrinterToNetworkViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    stopObserving();
}

void MPWSOWConnectPrinterToNetworkViewController::stopObserving()
{
    for (const auto& token : m_observations)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    // Emptying the list makes a second call harmless, for instance when the destructor follows
    // viewDidDisappear.
    m_observations.clear();
}

unsigned MPWSOWConnectPrinterToNetworkViewController::supportedInterfaceOrientations() const
{
    return wsow_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPWSOWConnectPrinterToNetworkViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    using namespace connect_printer_to_network_detail;
    const platform::Size size = view()->bounds().size;
    // The space held by the keyboard shortens the scroll view: a view 568 high with a keyboard of
    // 216 leaves 352.
    scrollView->setFrame({ { 0, 0 }, { size.width, std::max(size.height - m_scrollViewBottomSpace, 0.0) } });
    const double column = std::min(size.width - 2 * kMargin, 600.0);
    const double x = (size.width - column) / 2;
    double y = kMargin;
    // Works on x and y by reference: it sets a label at the running position and moves y below it,
    // so the order of the calls is the order on screen.
    auto place = [&](platform::Label& label, double width) {
        label.setPreferredMaxLayoutWidth(width);
        const double height = label.sizeThatFits({ width, 10000 }).height;
        label.setFrame({ { x, y }, { width, height } });
        y += height + kGap;
    };
    place(*titleLabel, column);
    place(*yourNetworkLabel, column);

    // The chosen network and its change button on one row; the spinner
    // stands there while processing.
    const double changeWidth = std::max(90.0, wsow_screens::buttonWidthForTitle(*changeNetworkButton));
    // In a column of 280 with the minimum button width of 90, the name gets 280 - 90 - 12 = 178
    // points and wraps beyond that.
    const double nameWidth = column - changeWidth - kGap;
    networkNameLabel->setPreferredMaxLayoutWidth(nameWidth);
    // A long name makes the row taller than 44 points. The button keeps its own height at the top
    // of the row, and what follows moves down.
    const double nameHeight = std::max(kRowHeight, networkNameLabel->sizeThatFits({ nameWidth, 10000 }).height);
    networkNameLabel->setFrame({ { x, y }, { nameWidth, nameHeight } });
    changeNetworkButton->setFrame({ { x + column - changeWidth, y }, { changeWidth, kRowHeight } });
    if (activityView)
        activityView->setFrame({ { x, y }, { column, kRowHeight } });
    y += nameHeight + kGap;

    // The pass-phrase row: its label with the help button after the last
    // character, the field with GO beside it, and the show button below.
    const double labelWidth = column - kTooltipSize;
    enterPasscodeLabel->setPreferredMaxLayoutWidth(labelWidth);
    const double labelHeight = enterPasscodeLabel->sizeThatFits({ labelWidth, 10000 }).height;
    enterPasscodeLabel->setFrame({ { x, y }, { labelWidth, labelHeight } });
    // The net offset is 5 points, capped so that the button ends at the column's edge. In a column
    // of 280 a last character at 150 gives 155, while one at 248 gives 253, which is cut to 250.
    const double leading = std::min(wsow_screens::lastCharacterMaxX(*enterPasscodeLabel) + 3 - 10 + kGap, labelWidth);
    helpButton->setFrame({ { x + leading, y + labelHeight - kTooltipSize + 4 }, { kTooltipSize, kTooltipSize } });
    // The label and its help button take their hidden state here and not in setTextFieldHidden, so
    // that method has to request a layout for the change to show.
    helpButton->setHidden(m_textFieldHidden);
    enterPasscodeLabel->setHidden(m_textFieldHidden);
    // The label's height counts even when it is hidden, so GO keeps its vertical place for open
    // and protected networks alike.
    y += labelHeight + kGap;

    const double goWidth = std::max(kMinimumGoWidth, wsow_screens::buttonWidthForTitle(*goButton));
    if (m_textFieldHidden) {
        // No field: GO on its own, centred.
        goButton->setFrame({ { (size.width - std::max(goWidth, 160.0)) / 2, y }, { std::max(goWidth, 160.0), kRowHeight } });
        y += kRowHeight + kGap;
    } else {
        // The field takes what GO leaves: with a column of 280 and GO at its minimum of 64, it is
        // 280 - 64 - 12 = 204 points wide.
        networkPasswordTextField->setFrame({ { x, y }, { column - goWidth - kGap, kRowHeight } });
        goButton->setFrame({ { x + column - goWidth, y }, { goWidth, kRowHeight } });
        y += kRowHeight + kGap / 2;
        const double showWidth = std::max(140.0, wsow_screens::buttonWidthForTitle(*hidePasswordButton));
        hidePasswordButton->setFrame({ { x, y }, { showWidth, kRowHeight } });
        y += kRowHeight + kGap;
    }
    scrollView->setContentSize({ size.width, y + kMargin });
    networkPasswordTextField->setNeedsDisplay();
}

bool MPWSOWConnectPrinterToNetworkViewController::showsActivity() const
{
    // Before viewDidLoad there is no spinner, and the answer is false.
    return activityView && !activityView->isHidden();
}

void MPWSOWConnectPrinterToNetworkViewController::setCurrentNetworkInfo(std::shared_ptr<MPNetworkInfo> network)
{
    m_currentNetworkInfo = std::move(network);
    if (networkNameLabel)
        networkNameLabel->setText(m_currentNetworkInfo ? m_currentNetworkInfo->humanReadableSSID().value_or("") : "");
    // The new name may need another number of lines, and the rows below depend on its height.
    if (isViewLoaded())
        view()->setNeedsLayout();
}

void MPWSOWConnectPrinterToNetworkViewController::setNetworks(const std::vector<std::shared_ptr<MPNetworkInfo>>& networks)
{
    using namespace connect_printer_to_network_detail;
    // The elements are compared as pointers and in order, against the stored list, which is sorted
    // already. The same networks in another order are therefore sorted afresh.
    if (networks == m_networks)
        return;
    m_networks = networks;
    // Case does not count, and equal names keep the order they came in: "Home", "attic", "home"
    // becomes "attic", "Home", "home".
    std::stable_sort(m_networks.begin(), m_networks.end(),
        [](const auto& a, const auto& b) { return lowered(SSIDValue(a)) < lowered(SSIDValue(b)); });
}

void MPWSOWConnectPrinterToNetworkViewController::updateWithNetworks(const std::vector<std::shared_ptr<MPNetworkInfo>>& networks)
{
    setNetworks(networks);
    // The preferred network is used only while nothing is chosen, so a refresh does not replace
    // the user's own choice.
    if (!m_currentNetworkInfo && m_preferredNetworkSSID) {
        auto preferred = std::find_if(m_networks.begin(), m_networks.end(),
            [&](const auto& network) { return network && network->humanReadableSSID() == m_preferredNetworkSSID; });
        if (preferred != m_networks.end())
            setCurrentNetworkInfo(*preferred);
    }
    // The list gets the new networks in every case, so one that is open at this moment is
    // refreshed in place.
    networkListController()->updateWithNetworks(m_networks);
    if (m_currentNetworkInfo) {
        // Has to run before setShowsActivity(false) below hides the spinner: it marks the one
        // moment when processing turns into the password form, and later refreshes are not
        // tracked.
        if (showsActivity())
            wsow_screens::trackScreenView("/zizur/connect/network-password");
    } else if (!presentedViewController() && !m_networkListIsPresenting) {
        // Reached when no network is chosen and no list is up. The flag also covers a list still
        // being dismissed, so a refresh during that animation does not present another.
        presentNetworkList();
    }
    setShowsActivity(false);
}

bool MPWSOWConnectPrinterToNetworkViewController::currentNetworkIsOpen() const
{
    // No network counts as open as well, which lets callers past a false answer use
    // m_currentNetworkInfo without a null check. Where the difference matters, as in onGoButton,
    // the pointer is tested separately.
    return !m_currentNetworkInfo || m_currentNetworkInfo->encryptionType() == MPEncryptionTypeNone;
}

void MPWSOWConnectPrinterToNetworkViewController::setShowsActivity(bool shows)
{
    // Works in one direction only: true is ignored, and the processing state is set up nowhere but
    // in viewDidLoad.
    if (shows || !isViewLoaded())
        return;
    activityView->setHidden(true);
    activityView->stopActivity();
    networkNameLabel->setHidden(false);
    changeNetworkButton->setHidden(false);
    networkPasswordTextField->setEnabled(true);
    // An open network can be joined at once. For any other GO waits until updateGoButton finds an
    // acceptable text.
    goButton->setEnabled(currentNetworkIsOpen());
    setTextFieldHidden(currentNetworkIsOpen());
}

void MPWSOWConnectPrinterToNetworkViewController::setTextFieldHidden(bool hidden)
{
    // Kept apart from the views' own flags because the layout uses it to choose between the field
    // with GO beside it and a centred GO alone.
    m_textFieldHidden = hidden;
    networkPasswordTextField->setHidden(hidden);
    hidePasswordButton->setHidden(hidden);
    if (isViewLoaded())
        view()->setNeedsLayout();
}

void MPWSOWConnectPrinterToNetworkViewController::presentNetworkList()
{
    (void)networkPasswordTextField->resignFirstResponder();
    // The text field is used just above, so the view must be loaded before a list can be
    // presented.
    auto navigation = std::make_shared<MPNavigationController>(networkListController());
    wsow_screens::setupNavigationBar(navigation->navigationBar());
    presentViewController(navigation, true);
    m_networkListIsPresenting = true;
}

void MPWSOWConnectPrinterToNetworkViewController::onChangeNetworkButton()
{
    // Hands over the stored networks again, so the list opens with what this screen knows now.
    networkListController()->updateWithNetworks(m_networks);
    presentNetworkList();
}

void MPWSOWConnectPrinterToNetworkViewController::networkListViewControllerDidSelectNetwork(MPWSOWNetworkListViewController&,
    const std::shared_ptr<MPNetworkInfo>& network)
{
    using namespace connect_printer_to_network_detail;
    std::weak_ptr<MPWSOWConnectPrinterToNetworkViewController> weak
        = std::static_pointer_cast<MPWSOWConnectPrinterToNetworkViewController>(shared_from_this());
    // The list closes whatever was picked, even the same network again. The flag falls only when
    // the dismissal has ended, which holds back updateWithNetworks until then.
    dismissViewController(true, [weak] {
        if (auto self = weak.lock())
            self->m_networkListIsPresenting = false;
    });
    // Picking the current network again keeps the pass phrase typed so far. Names are compared
    // exactly here, unlike in the sorting, so "Home" and "home" are two networks.
    if (!network || (m_currentNetworkInfo && SSIDValue(network) == SSIDValue(m_currentNetworkInfo)))
        return;
    setCurrentNetworkInfo(network);
    // The typed text belonged to the previous network. The lines below put the buttons and the
    // field into the state that fits an empty text and the new encryption type.
    networkPasswordTextField->setText("");
    goButton->setEnabled(currentNetworkIsOpen());
    setTextFieldHidden(currentNetworkIsOpen());
    hidePasswordButton->setEnabled(false);
}

void MPWSOWConnectPrinterToNetworkViewController::networkListViewControllerWantsRefresh(MPWSOWNetworkListViewController&)
{
    // The screen does not search by itself; the request is dropped when the delegate lacks the
    // second interface.
    if (auto d = connectDelegate())
        d->connectPrinterToNetworkControllerWantsToRefreshNetworkList(*this);
}

void MPWSOWConnectPrinterToNetworkViewController::ZIZURContentViewControllerWantsDismiss(platform::ViewController&, bool animated)
{
    std::weak_ptr<MPWSOWConnectPrinterToNetworkViewController> weak
        = std::static_pointer_cast<MPWSOWConnectPrinterToNetworkViewController>(shared_from_this());
    // The delegate is told only after the list has gone, so the two dismissals do not overlap. It
    // receives this screen as the sender, not the list.
    dismissViewController(animated, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_networkListIsPresenting = false;
        if (auto d = self->delegate())
            d->ZIZURContentViewControllerWantsDismiss(*self, true);
    });
}

platform::BarButtonItemRef MPWSOWConnectPrinterToNetworkViewController::leftBarButtonItemForZIZURContentViewController(platform::ViewController&)
{
    auto d = delegate();
    // The list shows the items that the delegate gives this screen, since the delegate knows only
    // this one.
    return d ? d->leftBarButtonItemForZIZURContentViewController(*this) : nullptr;
}

platform::BarButtonItemRef MPWSOWConnectPrinterToNetworkViewController::rightBarButtonItemForZIZURContentViewController(platform::ViewController&)
{
    auto d = delegate();
    return d ? d->rightBarButtonItemForZIZURContentViewController(*this) : nullptr;
}

bool MPWSOWConnectPrinterToNetworkViewController::passPhraseCharactersAllowed(const std::string& text)
{
    // Decodes UTF-8; a character above 255 or a broken sequence refuses.
    for (std::size_t i = 0; i < text.size();) {
        // Read as unsigned, because bytes from 0x80 up would be negative where char is signed and
        // would pass the ASCII test below.
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Code points 128-255 are the two-byte sequences C2 80 to C3 BF.
        if ((lead == 0xC2 || lead == 0xC3) && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        // Two examples: é is C3 A9 and passes, while € starts with E2 and is refused. A lone C3 at
        // the end of the text is refused as well.
        return false;
    }
    return true;
}

bool MPWSOWConnectPrinterToNetworkViewController::passPhraseIsAcceptable(const std::string& text) const
{
    // An open network accepts only the empty text, which is what onGoButton passes while the field
    // is hidden.
    if (currentNetworkIsOpen())
        return text.empty();
    if (text.empty() || !passPhraseCharactersAllowed(text))
        return false;
    // The pointer can't be null here, since currentNetworkIsOpen returned false above.
    const auto& passPhrase = m_currentNetworkInfo->passPhrase();
    if (!passPhrase)
        return false;
    auto capability = passPhrase->capability();
    // The capability judges the hexadecimal form, the same one that onGoButton stores, not the
    // typed characters. Without a capability any text of allowed characters will do.
    return !capability || capability->isValidValue(NSString_MPExtension::hexadecimalRepresentationString(text));
}

void MPWSOWConnectPrinterToNetworkViewController::updateGoButton()
{
    const std::string& text = networkPasswordTextField->text();
    goButton->setEnabled(passPhraseIsAcceptable(text));
    // Depends only on there being text: a phrase that is still too short to accept can be revealed
    // too.
    hidePasswordButton->setEnabled(!text.empty());
}

void MPWSOWConnectPrinterToNetworkViewController::onTextDidChange()
{
    if (isViewLoaded())
        updateGoButton();
}

bool MPWSOWConnectPrinterToNetworkViewController::shouldChangeCharacters(platform::TextField&, std::size_t, std::size_t,
    const std::string& replacement)
{
    // An empty replacement is a deletion and goes through. Otherwise only the inserted piece is
    // checked, so a paste with one refused character is refused whole; the full phrase is judged
    // in updateGoButton.
    return replacement.empty() || passPhraseCharactersAllowed(replacement);
}

bool MPWSOWConnectPrinterToNetworkViewController::shouldReturn(platform::TextField& field)
{
    (void)field.resignFirstResponder();
    // The return key obeys the same condition as a tap on GO, and with GO disabled it only closes
    // the keyboard.
    if (goButton->isEnabled())
        onGoButton();
    return true;
}

void MPWSOWConnectPrinterToNetworkViewController::onGoButton()
{
    (void)networkPasswordTextField->resignFirstResponder();
    if (!m_currentNetworkInfo)
        return;
    // A hidden field counts as empty whatever it still contains, because an open network would
    // refuse any text.
    const std::string text = networkPasswordTextField->isHidden() ? std::string() : networkPasswordTextField->text();
    // Judged again here, as the enabled state of GO only reflects the last update. It also
    // guarantees the pass-phrase object that is used below.
    if (!passPhraseIsAcceptable(text))
        return;
    if (!currentNetworkIsOpen()) {
        const std::string stored = NSString_MPExtension::hexadecimalRepresentationString(text);
        // The phrase travels inside the network object: the delegate call below carries only this
        // screen, so the value has to be stored before it.
        auto& passPhrase = m_currentNetworkInfo->passPhrase();
        passPhrase->setValue(stored);
        // Never a key the capability refused (the old value stays then).
        if (passPhrase->value() != stored)
            return;
    }
    if (auto d = delegate())
        d->ZIZURContentViewControllerDidFinish(*this);
}

void MPWSOWConnectPrinterToNetworkViewController::onHidePasswordButton()
{
    auto& field = *networkPasswordTextField;
    // Flipped first, because the title at the end is chosen from the new state: a field that is
    // secure again offers "cShowPassword".
    field.setSecureTextEntry(!field.isSecureTextEntry());
    // The field redraws in the new mode.
    const std::string text = field.text();
    // Text and font are both copied before the lines below overwrite them, or there would be
    // nothing to restore.
    const platform::Font font = field.font();
    field.setText(" ");
    field.setText(text);
    field.setFont(platform::Font::systemFont(font.pointSize()));
    field.setFont(font);
    hidePasswordButton->setTitle(wsow_screens::localized(field.isSecureTextEntry() ? "cShowPassword" : "cHidePassword"),
        platform::ControlStateNormal);
}

void MPWSOWConnectPrinterToNetworkViewController::onHelpButton()
{
    (void)networkPasswordTextField->resignFirstResponder();
    // Closes an earlier explanation first; its overlay would otherwise lose the only pointer held
    // here while still on screen.
    dismissHelpOverlay();
    m_messageController = MPMessageAndButtonsViewController::create(wsow_screens::localized("cNetworkPassword"),
        wsow_screens::localized("cWSOWThisIsThePassword"), wsow_screens::localized("cClose"), std::nullopt, false, false);
    m_messageController->setDelegate(std::dynamic_pointer_cast<IMPMOOBEContentViewControllerDelegate>(shared_from_this()));
    m_overlayController = MPOverlayViewController::create(m_messageController);
    m_overlayController->showInViewController(*this, nullptr);
    wsow_screens::trackScreenView("/zizur/connect/network-password-info");
}

void MPWSOWConnectPrinterToNetworkViewController::messageAndButtonsViewControllerLeftButtonTouched(MPMessageAndButtonsViewController&)
{
    dismissHelpOverlay();
}

void MPWSOWConnectPrinterToNetworkViewController::dismissHelpOverlay()
{
    if (m_messageController) {
        // Detached before it is released, so a message that outlives this pointer can't call back
        // into the screen. This matters most when the call comes from the destructor.
        m_messageController->setDelegate({});
        m_messageController = nullptr;
    }
    if (m_overlayController) {
        m_overlayController->dismissWithCompletion(nullptr);
        m_overlayController = nullptr;
    }
}

void MPWSOWConnectPrinterToNetworkViewController::keyboardFrameWillChange(const platform::Rect& endFrameInScreen)
{
    if (!isViewLoaded())
        return;
    // The notification gives the frame in screen coordinates; it has to be in the view's own
    // before it can be compared with its bounds.
    const platform::Rect keyboard = view()->convertRectFrom(endFrameInScreen, nullptr);
    const double bottom = view()->bounds().maxY();
    // Saved because the scroll view's present frame was laid out with the old value, which is
    // needed below after the member has changed.
    const double oldBottomSpace = m_scrollViewBottomSpace;
    // A keyboard whose top lies at or below the view's bottom edge covers nothing, so the full
    // height and the top position come back.
    if (keyboard.minY() >= bottom) {
        m_scrollViewBottomSpace = 0;
        scrollView->setContentOffset({ 0, 0 });
    } else {
        m_scrollViewBottomSpace = keyboard.height();
        // Adding the old space gives back the full height before the new keyboard is taken off:
        // 352 + 216 - 253 = 315 when a keyboard grows from 216 to 253.
        const double visible = scrollView->frame().height() + oldBottomSpace - keyboard.height();
        if (scrollView->contentSize().height > visible) {
            // The show-password button just above the keyboard.
            const platform::Rect button = scrollView->convertRectFrom(hidePasswordButton->frame(), hidePasswordButton->superview());
            const double offset = button.minY() + scrollView->contentOffset().y - visible + button.height();
            scrollView->setContentOffset({ 0, std::max(offset, 0.0) }, true);
        }
    }
    // The new bottom space takes effect only in viewDidLayoutSubviews, so a layout is forced now
    // and not left for a later pass.
    view()->setNeedsLayout();
    view()->layoutIfNeeded();
}
