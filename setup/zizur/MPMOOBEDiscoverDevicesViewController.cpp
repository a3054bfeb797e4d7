/*
 * Shows, in one shared area, the progress of a search, the list of printers or a text saying none
 * were found. The owner drives it: startDiscovering() shows the progress, and stopDiscovering()
 * picks the list or the text by whether an available device is known. While the page is on screen
 * it also observes the devices manager, whose callbacks can switch between the two at other times.
 * Picks, link taps and the add button are passed to the delegate, and picks and adds are counted
 * in analytics as well.
 */
#include "setup/zizur/MPMOOBEDiscoverDevicesViewController.h"

#include <algorithm>

#include "app/analytics/MPGANEnvironment.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"
#include "ui/UIView+MPExtension.h"

PLATFORM_DEFINE_CLASS(MPMOOBEDiscoverDevicesViewController);

namespace discover_devices_page_detail {
constexpr double kMargin = 20;
constexpr double kGap = 12;
constexpr double kButtonHeight = 44;

// Gives only the look; the tagged text and the delegate that hears taps are set in viewDidLoad().
std::shared_ptr<MPLinkLabel> makeLinkLabel(const platform::Font& font)
{
    auto label = platform::makeView<MPLinkLabel>();
    label->setNumberOfLines(0);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setFont(font);
    label->setTextColor(platform::Color::gray());
    return label;
}

double heightFor(platform::Label& label, double width)
{
    // A label takes no room only when it is both hidden and empty. A hidden label with text is
    // still measured, so showing it later does not move its neighbours.
    return label.isHidden() && label.text().empty() ? 0 : label.sizeThatFits({ width, 10000 }).height;
}
} // namespace discover_devices_page_detail

MPMOOBEDiscoverDevicesViewController::~MPMOOBEDiscoverDevicesViewController()
{
    if (m_printersTableViewController)
        m_printersTableViewController->setDelegate({});
    // Removal goes by plain pointer, which still works in a destructor, where no new shared
    // reference to this object can be made. The flag skips it when viewWillDisappear() has already
    // done it.
    if (m_observing)
        selection_screens::devicesManager()->removeDelegate(this);
}

const std::shared_ptr<MPSetupDeviczAdadeersListTableViewController>& MPMOOBEDiscoverDevicesViewController::printersTableViewController()
{
    // Created when the list is first needed and reused each time it is shown again. Until then the
    // field is null, which isDevicesListShown() reads as not shown.
    if (!m_printersTableViewController) {
        m_printersTableViewController = MPSetupDeviczAdadeersListTableViewController::create(true);
        m_printersTableViewController->setDelegate(std::dynamic_pointer_cast<MPSetupDeviczAdadeersListTableViewControllerDelegate>(selfRef()));
    }
    return m_printersTableViewController;
}

const std::shared_ptr<MPProgressViewController>& MPMOOBEDiscoverDevicesViewController::progressViewController()
{
    // Made once and styled only then. The methods that dismiss the progress test the field
    // directly, so they do not create it just to take it away.
    if (!m_progressViewController) {
        m_progressViewController = std::make_shared<MPProgressViewController>(2);
        m_progressViewController->setTextFont(wsow_screens::regularFont(20));
        m_progressViewController->setTextColor(platform::Color::black());
        m_progressViewController->setBackgroundColor(platform::Color::whiteColor());
    }
    return m_progressViewController;
}

void MPMOOBEDiscoverDevicesViewController::loadView()
{
    using namespace discover_devices_page_detail;
    selection_screens::loadLayoutView(*this);
    const bool pad = wsow_screens::isPadIdiom();
    chooseYourPrinterTitleLabel = wsow_screens::makeWrappingLabel(wsow_screens::boldFont(pad ? 28 : 22), platform::Color::darkGray(), platform::TextAlignment::Center);
    backgroundImageView = platform::makeView<platform::ImageView>();
    backgroundImageView->setBackgroundColor(platform::Color(0.96, 0.97, 0.97, 1));
    placeholderView = platform::makeView<platform::View>();
    printerNotFoundLinkLabel = makeLinkLabel(wsow_screens::regularFont(pad ? 17 : 14));
    noPrintersFoundView = platform::makeView<platform::View>();
    noPrintersFoundTitleLabel = wsow_screens::makeWrappingLabel(wsow_screens::boldFont(pad ? 20 : 17), platform::Color::darkGray(), platform::TextAlignment::Center);
    noPrintersFoundMessageLabel = makeLinkLabel(wsow_screens::regularFont(pad ? 17 : 14));
    noPrintersFoundDetailedMessageLabel = wsow_screens::makeWrappingLabel(wsow_screens::regularFont(pad ? 17 : 14), platform::Color::gray(), platform::TextAlignment::Center);
    // These three sit inside noPrintersFoundView, so hiding that one view hides them together, and
    // their frames are relative to it.
    for (const auto& part : std::initializer_list<platform::ViewRef> {
             noPrintersFoundTitleLabel, noPrintersFoundMessageLabel, noPrintersFoundDetailedMessageLabel })
        noPrintersFoundView->addSubview(part);
    setupNewPrinterButton = platform::Button::withType(platform::ButtonType::Custom);
    std::weak_ptr<MPMOOBEDiscoverDevicesViewController> weak = std::static_pointer_cast<MPMOOBEDiscoverDevicesViewController>(selfRef());
    setupNewPrinterButton->addAction(
        [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->addPrinter();
        },
        platform::ControlEventTouchUpInside, "addPrinter");
    // Later views lie above earlier ones: the placeholder that holds the list or the progress goes
    // over the background, and the no-printers view goes over both.
    for (const auto& part : std::initializer_list<platform::ViewRef> { chooseYourPrinterTitleLabel, backgroundImageView, placeholderView,
             noPrintersFoundView, printerNotFoundLinkLabel, setupNewPrinterButton })
        view()->addSubview(part);
}

void MPMOOBEDiscoverDevicesViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    chooseYourPrinterTitleLabel->setText(wsow_screens::localized("cChooseYourPrinter"));
    noPrintersFoundTitleLabel->setText(wsow_screens::localized("cNoExistingPrintersFound"));
    noPrintersFoundDetailedMessageLabel->setText(wsow_screens::localized("cIfConnectingToNewPrinter"));
    // linkLabel() ignores which URL was tapped, so both labels can share this one. When there is
    // none, they are set up with an empty list.
    const auto url = selection_screens::tapOnlyLinkURL();
    const std::vector<platform::URL> urls = url ? std::vector<platform::URL> { *url } : std::vector<platform::URL> {};
    auto delegate = std::dynamic_pointer_cast<IMPLinkLabelDelegate>(selfRef());
    printerNotFoundLinkLabel->setupLinkLabelWithTaggedString(wsow_screens::localized("cTapHereIfYourPrinterHasConnectedToNetwork"), urls);
    printerNotFoundLinkLabel->setDelegate(delegate);
    noPrintersFoundMessageLabel->setupLinkLabelWithTaggedString(wsow_screens::localized("cTapHereIfYourPrinterHasPreviously_Message"), urls);
    noPrintersFoundMessageLabel->setDelegate(delegate);
    wsow_screens::setupButton(*setupNewPrinterButton);
    setupNewPrinterButton->setTitle(wsow_screens::localized("cAddPrinterNotShown"), platform::ControlStateNormal);
    setupNewPrinterButton->setExclusiveTouch(true);
    // Neither result is known yet, so both the text and the link under the list stay hidden until
    // a search ends or the manager reports a device.
    noPrintersFoundView->setHidden(true);
    printerNotFoundLinkLabel->setHidden(true);
}

void MPMOOBEDiscoverDevicesViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (auto owner = delegate())
        owner->discoveryViewControllerWillAppear(*this);
    // The flag keeps the registration single if this is called twice without a disappearance in
    // between.
    if (!m_observing) {
        selection_screens::devicesManager()->addDelegate(std::dynamic_pointer_cast<MPDevicesManagerDelegate>(selfRef()));
        m_observing = true;
    }
    // Saved at each appearance, so coming back from a page pushed over this one counts as another
    // view.
    MPGANEnvironment::environment().saveView("/zizur/choose-your-printer");
}

void MPMOOBEDiscoverDevicesViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Changes made while the page is off screen do not reach it. What it shows stays as it was
    // until the next callback or the next start or stop of a search.
    if (m_observing) {
        selection_screens::devicesManager()->removeDelegate(this);
        m_observing = false;
    }
}

// The title at the top, the button at the bottom, the list area between
// them with the link under it; the no-printers view takes the list area.
void MPMOOBEDiscoverDevicesViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    using namespace discover_devices_page_detail;
    const platform::Size size = view()->bounds().size;
    // The column is centred and at most 620 wide: a width of 375 gives 335 at x 20, and 1024 gives
    // 620 at x 202.
    const double column = std::min(std::max(size.width - 2 * kMargin, 10.0), 620.0);
    const double x = (size.width - column) / 2;
    // The casts bring the link labels to the same pointer type as the others, which the braced
    // list needs in order to deduce its type.
    for (auto* label : { chooseYourPrinterTitleLabel.get(), static_cast<platform::Label*>(printerNotFoundLinkLabel.get()),
             noPrintersFoundTitleLabel.get(), static_cast<platform::Label*>(noPrintersFoundMessageLabel.get()),
             noPrintersFoundDetailedMessageLabel.get() })
        label->setPreferredMaxLayoutWidth(column);
    double y = kMargin;
    const double titleHeight = heightFor(*chooseYourPrinterTitleLabel, column);
    chooseYourPrinterTitleLabel->setFrame({ { x, y }, { column, titleHeight } });
    y += titleHeight + kGap;
    const double buttonWidth = std::min(column, std::max(260.0, wsow_screens::buttonWidthForTitle(*setupNewPrinterButton)));
    // The button and the link are placed from the bottom up. With a height of 667 the button is at
    // 667 - 20 - 44 = 603, and a link 34 high goes at 603 - 12 - 34 = 557.
    const double buttonY = size.height - kMargin - kButtonHeight;
    setupNewPrinterButton->setFrame({ { (size.width - buttonWidth) / 2, buttonY }, { buttonWidth, kButtonHeight } });
    // Measured even while the link is hidden, so the list area keeps its size when the link
    // appears.
    const double linkHeight = printerNotFoundLinkLabel->sizeThatFits({ column, 10000 }).height;
    const double linkY = buttonY - kGap - linkHeight;
    printerNotFoundLinkLabel->setFrame({ { x, linkY }, { column, linkHeight } });
    // Takes what is left between the title and the link. With y at 59 and the link at 557, the
    // height is 557 - 12 - 59 = 486. The minimum of 44 keeps the inset placeholder's height
    // positive on a short view, at the price of overlapping what lies below.
    const platform::Rect area { { x, y }, { column, std::max(linkY - kGap - y, 44.0) } };
    backgroundImageView->setFrame(area);
    // Inset by 3 on each side, so a thin edge of the background stays visible around the list: an
    // area 335 wide holds a placeholder of 329.
    placeholderView->setFrame({ { area.origin.x + 3, area.origin.y + 3 }, { area.size.width - 6, area.size.height - 6 } });
    noPrintersFoundView->setFrame(area);
    const double inner = column - 2 * kMargin;
    const double h1 = heightFor(*noPrintersFoundTitleLabel, inner);
    const double h2 = noPrintersFoundMessageLabel->sizeThatFits({ inner, 10000 }).height;
    const double h3 = heightFor(*noPrintersFoundDetailedMessageLabel, inner);
    // Centres the three texts as one block. Heights of 20, 40 and 60 in an area of 486 start at
    // (486 - 120 - 24) / 2 = 171. When the texts are too tall for that, they start at the margin
    // and run on downwards.
    double inside = std::max(kMargin, (area.size.height - h1 - h2 - h3 - 2 * kGap) / 2);
    noPrintersFoundTitleLabel->setFrame({ { kMargin, inside }, { inner, h1 } });
    inside += h1 + kGap;
    noPrintersFoundMessageLabel->setFrame({ { kMargin, inside }, { inner, h2 } });
    inside += h2 + kGap;
    noPrintersFoundDetailedMessageLabel->setFrame({ { kMargin, inside }, { inner, h3 } });
}

bool MPMOOBEDiscoverDevicesViewController::isDevicesListAvailable() const
{
    const auto devices = selection_screens::devicesManager()->devices();
    // A device that is known but not available does not count, so the page can say that no
    // printers were found while the manager still holds some. Null entries are skipped.
    return std::any_of(devices.begin(), devices.end(), [](const auto& device) { return device && device->isAvailable(); });
}

bool MPMOOBEDiscoverDevicesViewController::isDevicesListShown() const
{
    // The loaded check comes before view(), which would otherwise load the list's view merely to
    // ask whether it is shown.
    return m_printersTableViewController && m_printersTableViewController->isViewLoaded()
        && m_printersTableViewController->view()->superview();
}

// Asking for view() first makes sure that loadView() has run, because the owner may call this
// before the page has been on screen, when the outlets used below are still null.
void MPMOOBEDiscoverDevicesViewController::startDiscovering()
{
    (void)view();
    // The list goes first, since the progress is shown in the same placeholder.
    dismissDevicesList();
    noPrintersFoundView->setHidden(true);
    printerNotFoundLinkLabel->setHidden(true);
    // Only stopDiscovering() enables the button again, so each start needs a matching stop. A
    // device found in between brings up the list but leaves the button disabled.
    setupNewPrinterButton->setEnabled(false);
    showProgressWithTitle(wsow_screens::localized("cSearchForExistingPrinters"));
}

void MPMOOBEDiscoverDevicesViewController::showProgressWithTitle(const std::string& title)
{
    const auto& progress = progressViewController();
    // A progress already on screen is kept and just gets the new message.
    if (!progress->isPresented()) {
        progress->showInView(*placeholderView);
        progress->setShowsActivity(true);
    }
    progress->setMessage(title);
}

void MPMOOBEDiscoverDevicesViewController::stopDiscovering()
{
    (void)view();
    setupNewPrinterButton->setEnabled(true);
    // Decided from the manager's devices at this moment, so a printer found earlier is enough to
    // bring up the list.
    if (isDevicesListAvailable())
        presentDevicesList();
    else
        presentInformationView();
}

void MPMOOBEDiscoverDevicesViewController::presentDevicesList()
{
    // Several callbacks can lead here while the list is up; returning early keeps it from being
    // added a second time.
    if (isDevicesListShown())
        return;
    if (m_progressViewController && m_progressViewController->isPresented())
        m_progressViewController->dismiss();
    noPrintersFoundView->setHidden(true);
    printerNotFoundLinkLabel->setHidden(false);
    const auto& list = printersTableViewController();
    // The order is that of view controller containment: the child is added, its view is inserted,
    // and then it is told that the move is done.
    addChildViewController(list);
    placeholderView->addSubview(list->view());
    list->didMoveToParentViewController(this);
    UIView_MPExtension::fillInSuperview(*list->view());
    // Sets the size at once, so the list does not wait for a later layout pass to fill the
    // placeholder.
    list->view()->setFrame(placeholderView->bounds());
}

void MPMOOBEDiscoverDevicesViewController::dismissDevicesList()
{
    if (!isDevicesListShown())
        return;
    // The reverse of presentDevicesList(): the child is told that it will leave, its view is taken
    // out, and the parent link is cut last. The controller itself is kept for the next time.
    m_printersTableViewController->willMoveToParentViewController(nullptr);
    m_printersTableViewController->view()->removeFromSuperview();
    m_printersTableViewController->removeFromParentViewController();
}

void MPMOOBEDiscoverDevicesViewController::presentInformationView()
{
    dismissDevicesList();
    if (m_progressViewController && m_progressViewController->isPresented())
        m_progressViewController->dismiss();
    noPrintersFoundView->setHidden(false);
    // The no-printers text carries its own link to the same advanced search, so the one under the
    // list is not needed here.
    printerNotFoundLinkLabel->setHidden(true);
}

void MPMOOBEDiscoverDevicesViewController::sendPrintersCount(const char* action)
{
    // The event's label is the number of devices the manager knows, including unavailable ones, so
    // it can be larger than the number that makes the list appear.
    MPGANEnvironment::environment().saveEvent("Zizur-choose-your-printer", action,
        std::to_string(selection_screens::devicesManager()->devices().size()), 0);
}

void MPMOOBEDiscoverDevicesViewController::addPrinter()
{
    if (auto owner = delegate())
        owner->discoveryViewControllerWantsAddDevice(*this);
    // Sent after the delegate has acted, and also when there is none, so the count is the one
    // after any change the delegate made.
    sendPrintersCount("Total-printers-when-user-clicks-to-add-new-printer");
}

void MPMOOBEDiscoverDevicesViewController::linkLabel(MPLinkLabel&, const platform::URL&)
{
    if (auto owner = delegate())
        owner->discoveryViewControllerWantsAdvancedSearch(*this);
}

void MPMOOBEDiscoverDevicesViewController::devicesManagerDidChangeCurrentDevice(MPDevicesManager&)
{
    // A change of current device can go either way, so both outcomes are handled here, unlike in
    // the callbacks for found and removed devices below.
    if (isDevicesListAvailable())
        presentDevicesList();
    else
        presentInformationView();
}

void MPMOOBEDiscoverDevicesViewController::devicesManagerDidFindDevice(MPDevicesManager&, const std::shared_ptr<MPDevice>&)
{
    // A device that is found but not available changes nothing, so a running progress stays on
    // screen.
    if (isDevicesListAvailable())
        presentDevicesList();
}

void MPMOOBEDiscoverDevicesViewController::devicesManagerDidRemoveDevice(MPDevicesManager&, const std::shared_ptr<MPDevice>&)
{
    // The list stays as long as one available device remains; losing the last one switches to the
    // text.
    if (!isDevicesListAvailable())
        presentInformationView();
}

void MPMOOBEDiscoverDevicesViewController::devicesManagerDidStop(MPDevicesManager&)
{
    // Goes straight to the text without looking at the devices, so a list on screen is removed
    // even if the manager still knows available printers.
    presentInformationView();
}

void MPMOOBEDiscoverDevicesViewController::printersListTableViewControllerDidFinish(MPSetupDeviczAdadeersListTableViewController&)
{
    // The delegate may read the manager's current device during this call, as
    // MPMOOBEConnectDeviceViewController does, so the pick must already be current when the list
    // reports it.
    if (auto owner = delegate())
        owner->discoveryViewControllerDidSelectDevice(*this);
    sendPrintersCount("Total-printers-when-user-selected-one");
}

void MPMOOBEDiscoverDevicesViewController::printersListTableViewControllerDidChooseUnsupportedDevice(
    MPSetupDeviczAdadeersListTableViewController&, const std::shared_ptr<MPDevice>& device)
{
    // The device is handed over explicitly, as the delegate needs it to start the flow for
    // unsupported printers. No count is sent for this choice.
    if (auto owner = delegate())
        owner->discoveryViewControllerDidSelectUnsupportedDevice(*this, device);
}
