/*
 * Takes a typed IP address and has the devices manager set up the printer found there as the
 * current device. The connect button and the return key both lead to findDeviceWithIPAddress, and
 * the manager's callbacks end the search in handleDeviceWasFound or handleDeviceNotFound.
 * m_searching guards against a second search, while m_searchingDeviceDescriptor tells which
 * callbacks belong to this one. Leaving the screen cancels a search; going to the background
 * cancels it too, but it starts again on return. viewDidLoad fetches the manager, so it must run
 * before any search.
 */
#include "discovery/screens/MPConnectWithIPAddressViewController.h"

#include <algorithm>

#include "core/network/MPReachability.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/foundation/Application.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/UINotifications.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPConnectWithIPAddressViewController);
PLATFORM_DEFINE_CLASS(MPiPadConnectWithIPAddressViewController);
PLATFORM_DEFINE_CLASS(MPiPhoneConnectWithIPAddressViewController);

namespace connect_by_address_detail {
bool isAddressCharacter(char c)
{
    // Digits and dots serve IPv4, colons and hex letters IPv6. Only single characters are judged:
    // "1..2" passes here and is left to the address parser.
    return (c >= '0' && c <= '9') || c == '.' || c == ':' || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
unsigned& printPortOverride()
{
    // One value shared by all instances for the life of the process; zero means no override.
    static unsigned port = 0;
    return port;
}
} // namespace connect_by_address_detail

void MPConnectWithIPAddressViewController::setPrintPortForTesting(unsigned port)
{
    // Passing 0 goes back to kPrintPort. The value is read at the start of each search, so a
    // running one keeps its port.
    connect_by_address_detail::printPortOverride() = port;
}

MPConnectWithIPAddressViewController::~MPConnectWithIPAddressViewController()
{
    // The manager is null if viewDidLoad never ran.
    if (m_manager)
        m_manager->removeDelegate(this);
    stopObservingNotifications();
}

void MPConnectWithIPAddressViewController::loadView()
{
    selection_screens::loadLayoutView(*this);
    view()->setBackgroundColor(platform::Color::whiteColor());
    editIPAddressView = platform::makeView<platform::View>();
    IPAddressTextField = platform::makeView<platform::TextField>();
    IPAddressTextField->setFont(selection_screens::regularFont(17));
    IPAddressTextField->setTextColor(platform::Color::darkGray());
    IPAddressTextField->setDelegate(std::dynamic_pointer_cast<platform::TextFieldDelegate>(shared_from_this()));
    printerIPAddressTamplateLabel = platform::makeView<platform::Label>();
    printerIPAddressTamplateLabel->setNumberOfLines(0);
    printerIPAddressTamplateLabel->setTextColor(platform::Color::gray());
    // The field overlaps the edit area, so the area is added first and lies behind it.
    view()->addSubview(editIPAddressView);
    view()->addSubview(IPAddressTextField);
    view()->addSubview(printerIPAddressTamplateLabel);
    const double width = view()->bounds().size.width;
    // A width of 320 gives a column of 280; a width of 1024 is capped to 500, starting at 262.
    const double column = std::min(width - 40, 500.0);
    editIPAddressView->setFrame({ { (width - column) / 2, editAreaTop() }, { column, 44 } });
    // 7 above, 30 for the field and 7 below fill the area's height of 44.
    IPAddressTextField->setFrame({ { (width - column) / 2 + 10, editAreaTop() + 7 }, { column - 20, 30 } });
    printerIPAddressTamplateLabel->setFrame({ { (width - column) / 2, editAreaTop() + 54 }, { column, 20 } });
}

void MPConnectWithIPAddressViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_manager = selection_screens::devicesManager();
    configureNavigationBar();
    printerIPAddressTamplateLabel->setText("");
    IPAddressTextField->setPlaceholder(selection_screens::localized("cEnterTheIPAddressColon"));
    activityView = MPActivityView::create(editIPAddressView->frame(), 0);
    // The text is set before the view is measured below, so that the width can take it into
    // account.
    activityView->textLabel().setText(selection_screens::localized("cConnectingEllipsis"));
    const platform::Rect area = editIPAddressView->frame();
    const double width = activityView->sizeThatFits(IPAddressTextField->bounds().size).width;
    // The indicator sits at the edit area's origin with its height, but keeps its own fitted
    // width. It stays hidden until a search starts.
    activityView->setFrame({ area.origin, { width, area.size.height } });
    activityView->textLabel().setTextColor(IPAddressTextField->textColor());
    activityView->setHidden(true);
    view()->addSubview(activityView);
    setupIPAddressEditView(*editIPAddressView);
}

void MPConnectWithIPAddressViewController::configureNavigationBar()
{
    // The controller keeps the button and the button keeps this callback, so a strong pointer
    // would keep both alive for good.
    std::weak_ptr<MPConnectWithIPAddressViewController> weak = std::static_pointer_cast<MPConnectWithIPAddressViewController>(shared_from_this());
    m_connectButton = MPBarItemButton::create(2, selection_screens::localized("cConnect"), [weak] {
        if (auto self = weak.lock())
            self->connectButtonPressed();
    });
    navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(m_connectButton));
    UIViewController_UIAdditions::setupBackButtonItemWithUIBuilder(*this, UIViewController_UIAdditions::UIBuilder(*this));
}

void MPConnectWithIPAddressViewController::setupIPAddressEditView(platform::View& area)
{
    auto frame = platform::Image::named("TableView_Cell_Grey.png");
    // The edges given by the insets keep their size while the middle stretches, so the border is
    // not distorted. A missing picture gives an image view without an image.
    auto background = platform::makeView<platform::ImageView>(
        frame ? frame->resizable({ 22.0, 3.0, 22.0, 3.0 }, platform::ImageResizingMode::Stretch) : nullptr);
    background->setFrame(area.bounds());
    background->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    background->setContentMode(platform::ContentMode::ScaleToFill);
    if (!frame) {
        // Without the framed picture, a plain frame still marks the field.
        area.setBorderWidth(1);
        area.setBorderColor(platform::Color::lightGray());
        area.setCornerRadius(6);
    }
    // Index 0 puts the background behind anything else in the area.
    area.insertSubview(background, 0);
}

void MPConnectWithIPAddressViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    updateConnectButton();
    // Dropping old observations first keeps a second appearance without a disappearance from
    // registering everything twice.
    stopObservingNotifications();
    std::weak_ptr<MPConnectWithIPAddressViewController> weak = std::static_pointer_cast<MPConnectWithIPAddressViewController>(shared_from_this());
    auto& center = platform::NotificationCenter::defaultCenter();
    // Limited to this screen's own field, so typing in other fields does not call back.
    m_observations.push_back(center.addObserver(platform::kTextFieldTextDidChangeNotification, IPAddressTextField.get(),
        [weak](const platform::Notification&) { if (auto self = weak.lock()) self->IPAddressTextFieldTextChanched(); }));
    const void* application = platform::Application::sharedApplication().get();
    m_observations.push_back(center.addObserver(platform::kApplicationDidEnterBackgroundNotification, application,
        [weak](const platform::Notification&) { if (auto self = weak.lock()) self->applicationDidEnterBackground(); }));
    m_observations.push_back(center.addObserver(platform::kApplicationWillEnterForegroundNotification, application,
        [weak](const platform::Notification&) { if (auto self = weak.lock()) self->applicationWillEnterForeground(); }));
    if (auto d = delegate())
        d->connectWithIPAddressControllerWillAppear(*this);
}

void MPConnectWithIPAddressViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    cancelSearching();
    // With the observers gone, a return to the foreground cannot start a search while the screen
    // is away.
    stopObservingNotifications();
    if (auto d = delegate())
        d->connectWithIPAddressControllerWillDisapear(*this);
}

void MPConnectWithIPAddressViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    // Layout may run before viewDidLoad has made the indicator. Its width is kept; only position
    // and height follow the edit area.
    if (activityView) {
        const platform::Rect area = editIPAddressView->frame();
        activityView->setFrame({ area.origin, { activityView->frame().size.width, area.size.height } });
    }
}

void MPConnectWithIPAddressViewController::stopObservingNotifications()
{
    for (const auto& token : m_observations)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_observations.clear();
}

bool MPConnectWithIPAddressViewController::shouldChangeCharacters(platform::TextField& field, std::size_t, std::size_t length,
    const std::string& replacement)
{
    // One foreign character rejects the whole paste. A deletion has an empty replacement, which
    // all_of accepts.
    if (!std::all_of(replacement.begin(), replacement.end(), connect_by_address_detail::isAddressCharacter))
        return false;
    // Computes the length after the edit: 15 characters with 3 replaced by 5 give 17. The sizes
    // are unsigned, so the replaced length must not exceed the text's.
    return field.text().size() - length + replacement.size() <= kMaximumAddressLength;
}

bool MPConnectWithIPAddressViewController::shouldReturn(platform::TextField& field)
{
    // The return key follows the same rule as the connect button: with an empty field or during a
    // search it does nothing and the keyboard stays.
    const bool valid = validateConnectButton();
    if (valid) {
        (void)field.resignFirstResponder();
        findDeviceWithIPAddress(field.text());
    }
    return valid;
}

void MPConnectWithIPAddressViewController::IPAddressTextFieldTextChanched()
{
    updateConnectButton();
}

bool MPConnectWithIPAddressViewController::validateConnectButton() const
{
    // The field is hidden while the indicator shows, so a hidden field also counts as not ready.
    if (m_searching || !IPAddressTextField || IPAddressTextField->isHidden())
        return false;
    // Any text will do; whether it forms an address is found out only when the search starts.
    return !IPAddressTextField->text().empty();
}

void MPConnectWithIPAddressViewController::updateConnectButton()
{
    // The button does not exist until configureNavigationBar has run.
    if (m_connectButton)
        m_connectButton->setEnabled(validateConnectButton());
}

void MPConnectWithIPAddressViewController::connectButtonPressed()
{
    (void)IPAddressTextField->resignFirstResponder();
    findDeviceWithIPAddress(IPAddressTextField->text());
}

// Answers at once where it can: no Wi-Fi or an unparsable address ends as not found, and a current
// device that already matches ends as found. Only then is the manager asked. The Wi-Fi check comes
// first, so without Wi-Fi even the current device is reported as not found.
void MPConnectWithIPAddressViewController::findDeviceWithIPAddress(const std::string& text)
{
    if (m_searching)
        return;
    const unsigned port = connect_by_address_detail::printPortOverride() ? connect_by_address_detail::printPortOverride() : kPrintPort;
    auto address = MPIPAddress::addressWithString(std::string_view(text), port);
    m_searchingDeviceDescriptor = std::make_shared<MPDeviceDescriptor>(std::nullopt, address);
    auto reachability = MPReachability::sharedReachabilityForLocalWiFiConnection();
    if (!reachability || !reachability->isReachableViaWiFi()) {
        handleDeviceNotFound();
        return;
    }
    if (const auto& current = m_manager->currentDevice(); current && m_searchingDeviceDescriptor->describesDevice(*current)) {
        handleDeviceWasFound();
        return;
    }
    if (!address) {
        handleDeviceNotFound();
        return;
    }
    // Set before the manager is called: an answer arriving within the call clears the flag, and
    // setting it afterwards would leave it stuck.
    m_searching = true;
    installActivityIndicator();
    // Joining the delegates before the setup starts means no answer can be missed.
    m_manager->addDelegate(std::dynamic_pointer_cast<MPDevicesManagerDelegate>(shared_from_this()));
    m_manager->start();
    m_manager->startCurrentDeviceSetupWithDeviceDescriptor(m_searchingDeviceDescriptor);
}

void MPConnectWithIPAddressViewController::cancelSearching()
{
    // Without this check, leaving the screen would also cancel a setup that this screen did not
    // start.
    if (!m_searching)
        return;
    m_manager->cancelStartedCurrentDeviceSetup();
    m_searching = false;
}

void MPConnectWithIPAddressViewController::handleDeviceWasFound()
{
    // Cleared before the indicator is removed, because that step re-evaluates the connect button,
    // which stays disabled while m_searching is set.
    m_searching = false;
    uninstalActivityIndicator();
    if (auto d = delegate())
        d->connectWithIPAddressControllerDidFinishSetup(*this);
}

void MPConnectWithIPAddressViewController::handleDeviceNotFound()
{
    m_searching = false;
    // With no descriptor left, later callbacks from the manager match nothing and are ignored.
    m_searchingDeviceDescriptor.reset();
    uninstalActivityIndicator();
    // The alert has no delegate, so closing it triggers nothing here. The typed text stays in the
    // field for correction.
    m_notFoundAlert = std::make_shared<platform::AlertView>(selection_screens::localized("cUnableToConnect"),
        selection_screens::localized("cTheMobileDeviceCannot_Message"), std::weak_ptr<platform::AlertViewDelegate>(),
        selection_screens::localized("cOk"));
    m_notFoundAlert->show();
    selection_screens::trackEvent("Add printer by IP Used", "Printer not found");
}

void MPConnectWithIPAddressViewController::installActivityIndicator()
{
    // Hiding the field keeps its text, which applicationWillEnterForeground reads to repeat the
    // search.
    IPAddressTextField->setHidden(true);
    updateConnectButton();
    activityView->setHidden(false);
    activityView->startActivity();
}

void MPConnectWithIPAddressViewController::uninstalActivityIndicator()
{
    // The views below exist only once the view is loaded.
    if (!isViewLoaded())
        return;
    // The field must be visible again before the button is updated, as validateConnectButton
    // refuses a hidden field.
    IPAddressTextField->setHidden(false);
    updateConnectButton();
    activityView->setHidden(true);
    activityView->stopActivity();
}

void MPConnectWithIPAddressViewController::devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager)
{
    // The current device may change for other reasons or become null; only a device that fits the
    // searched descriptor ends the search.
    if (m_searchingDeviceDescriptor && manager.currentDevice() && m_searchingDeviceDescriptor->describesDevice(*manager.currentDevice()))
        handleDeviceWasFound();
}

void MPConnectWithIPAddressViewController::devicesManagerDidFailToChangeCurrentDeviceWithDescriptor(MPDevicesManager&,
    const std::shared_ptr<MPDeviceDescriptor>& descriptor, const platform::Error&)
{
    // Compared with isEqual rather than by pointer, so an equal descriptor held in another object
    // still counts. Failures of other setups are passed over.
    if (descriptor && m_searchingDeviceDescriptor && descriptor->isEqual(*m_searchingDeviceDescriptor))
        handleDeviceNotFound();
}

void MPConnectWithIPAddressViewController::applicationDidEnterBackground()
{
    // Must be tested before cancelSearching, which clears the flag. Only a search that was really
    // interrupted is marked for restart.
    if (!m_searching)
        return;
    cancelSearching();
    m_shouldStartSearchingOnEnterForeground = true;
}

void MPConnectWithIPAddressViewController::applicationWillEnterForeground()
{
    if (!m_shouldStartSearchingOnEnterForeground)
        return;
    // Starts over from the field's text and repeats all the checks, since the Wi-Fi connection may
    // have changed in the meantime.
    findDeviceWithIPAddress(IPAddressTextField->text());
    m_shouldStartSearchingOnEnterForeground = false;
}

void MPiPadConnectWithIPAddressViewController::loadView()
{
    MPConnectWithIPAddressViewController::loadView();
    titleLabel = platform::makeView<platform::Label>();
    titleLabel->setTextAlignment(platform::TextAlignment::Center);
    titleLabel->setFont(selection_screens::boldFont(34));
    // Spans the full width and grows with the view, so the centred title stays in the middle after
    // a resize.
    titleLabel->setFrame({ { 0, 40 }, { view()->bounds().size.width, 50 } });
    titleLabel->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    view()->addSubview(titleLabel);
}

void MPiPadConnectWithIPAddressViewController::viewDidLoad()
{
    titleLabel->setText(selection_screens::localized("cConnectPrinter"));
    MPConnectWithIPAddressViewController::viewDidLoad();
}

MPiPhoneConnectWithIPAddressViewController::MPiPhoneConnectWithIPAddressViewController()
{
    setNibName("iPhoneSetupDeviceWithIpAddressViewController");
    // Set in the constructor, so the title is there before the view loads; the tablet form uses a
    // label of its own instead.
    setTitle(selection_screens::localized("cConnectPrinter"));
}

void MPiPhoneConnectWithIPAddressViewController::viewDidLayoutSubviews()
{
    MPConnectWithIPAddressViewController::viewDidLayoutSubviews();
    // Taken after the base layout, so that the label wraps at the width its frame really has.
    printerIPAddressTamplateLabel->setPreferredMaxLayoutWidth(printerIPAddressTamplateLabel->frame().size.width);
}
