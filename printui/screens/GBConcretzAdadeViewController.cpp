/*
 * Runs a print screen on phone and tablet: it keeps the print info in step with the current
 * printer, hosts the bottom toolbar and the settings, and handles taps, full screen and content
 * rotation. A large-format printer is first asked for its loaded paper, and the answer updates the
 * print info before a waiting job starts; other printers start at once. Flags for printing,
 * configuring and a waiting start carry state between these asynchronous callbacks.
 * initWithPrintInfo needs the object to be owned by a shared_ptr already, because observers and
 * button actions hold weak references to it.
 */
#include "printui/screens/GBConcretzAdadeViewController.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "PrintKit/PrintService/Printer/GBPrintService.h"
#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintPreset.h"
#include "app/analytics/MPGANEnvironment.h"
#include "core/system/UIDevice+MPExtension.h"
#include "devices/MPDevicesManager.h"
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/DeviceOrientation.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UINotifications.h"
#include "printui/pdf/GBPageNavigationViewController.h"
#include "printui/settings/GBConfigurationViewController.h"
#include "printui/toolbar/MPPrintToolbarController.h"
#include "ui/UIColor+KELColors.h"
#include "ui/UIView+MPExtension.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(GBConcretzAdadeViewController);

namespace concrete_print_screen_detail {

// The width a printer that did not report its loaded width stands for.
constexpr float kUnreportedWidth = FLT_MAX;

// A null disabled name leaves the button without an image of its own for that state. Sizing comes
// last because it depends on the images set before it.
std::shared_ptr<platform::Button> makeImageButton(const char* normal, const char* pressed, const char* disabled)
{
    auto button = platform::Button::withType(platform::ButtonType::Custom);
    button->setImage(platform::Image::named(normal), platform::ControlStateNormal);
    button->setImage(platform::Image::named(pressed), platform::ControlStateHighlighted);
    if (disabled)
        button->setImage(platform::Image::named(disabled), platform::ControlStateDisabled);
    // Exclusive touch keeps a second finger from pressing another control while this button is
    // held.
    button->setExclusiveTouch(true);
    button->sizeToFit();
    return button;
}

} // namespace concrete_print_screen_detail

// Detaches the screen from each object that may outlive it and still hold a raw pointer or a link
// back to it. A new registration made elsewhere in this class needs its counterpart here.
GBConcretzAdadeViewController::~GBConcretzAdadeViewController()
{
    // The flag is set at the very end of initWithPrintInfo, so a screen that was constructed but
    // not initialised skips removals for registrations it did not make.
    if (m_observing) {
        auto& center = platform::NotificationCenter::defaultCenter();
        center.removeObserver(m_backgroundObserver);
        if (m_orientationObserver)
            center.removeObserver(m_orientationObserver);
        GBPrintersManager::defaultManager()->removeDelegate(this);
    }
    if (auto current = printer())
        current->removeDelegate(this);
    if (m_devicePaperSourceInfo) {
        m_devicePaperSourceInfo->cancelRetrievingAllAttributes();
        m_devicePaperSourceInfo->removeDelegate(this);
    }
    if (m_toggleFullScreenTimer)
        m_toggleFullScreenTimer->invalidate();
    if (m_configurationViewController)
        m_configurationViewController->setController(nullptr);
    if (m_configurationPopover) {
        // The delegate is cleared before the dismissal, so the dismissal has nobody to report to
        // while this object is being destroyed.
        m_configurationPopover->setDelegate({});
        m_configurationPopover->dismissPopoverAnimated(false, {});
    }
    if (m_paperInfoRetrievingProgressViewController) {
        m_paperInfoRetrievingProgressViewController->setAnimating(false);
        m_paperInfoRetrievingProgressViewController->dismiss();
    }
}

std::shared_ptr<GBConcretzAdadeViewController> GBConcretzAdadeViewController::selfScreen()
{
    return std::static_pointer_cast<GBConcretzAdadeViewController>(selfRef());
}

// Second stage of construction. It cannot be folded into the constructor, because selfScreen needs
// an existing shared owner. The observers capture a weak pointer, so a notification arriving after
// the screen is gone does nothing.
void GBConcretzAdadeViewController::initWithPrintInfo(std::shared_ptr<GBPrintInfo> printInfo, const Parameters& parameters)
{
    auto self = selfScreen();
    std::weak_ptr<GBConcretzAdadeViewController> weak = self;
    auto& center = platform::NotificationCenter::defaultCenter();
    m_backgroundObserver = center.addObserver(this, platform::kApplicationDidEnterBackgroundNotification, nullptr,
        [weak](const platform::Notification&) {
            if (auto screen = weak.lock())
                screen->applicationDidEnterBackground();
        });
    m_parameters = parameters;
    // A caller may pass null and gets a fresh print info, so the code after this line can use
    // m_printInfo without a check.
    m_printInfo = printInfo ? std::move(printInfo) : std::make_shared<GBPrintInfo>();
    auto manager = GBPrintersManager::defaultManager();
    auto current = manager->currentPrinter();
    m_printInfo->setPrinter(current);
    if (current)
        current->mergzAdadeInfoWithLastUsed(*m_printInfo);
    // Set after the merge with the last used settings, so each new screen starts at one copy
    // whatever the merge brought in.
    m_printInfo->setNumberOfCopies(1);
    m_phone = !platform::isPadIdiom();
    // Must follow the print info set-up, because the answer depends on the paper chosen there.
    m_allowFullScreenMode = isFullScreenModePossible();
    if (m_phone) {
        // Only the phone turns its content with the device, so the tablet registers no orientation
        // observer. The destructor therefore tests this token separately.
        m_orientationObserver = center.addObserver(this, platform::kDeviceOrientationDidChangeNotification, nullptr,
            [weak](const platform::Notification&) {
                if (auto screen = weak.lock())
                    screen->deviceOrientationDidChange();
            });
    }
    manager->addDelegate(self);
    m_observing = true;
}

std::optional<std::string> GBConcretzAdadeViewController::parameter(const std::string& key) const
{
    auto found = m_parameters.find(key);
    if (found == m_parameters.end())
        return std::nullopt;
    return found->second;
}

// Returns null both without a print info and when the print info holds a printer of another type,
// so callers have to check the result.
std::shared_ptr<GBPrinter> GBConcretzAdadeViewController::printer() const
{
    return m_printInfo ? std::dynamic_pointer_cast<GBPrinter>(m_printInfo->printer()) : nullptr;
}

// Creates the toolbar on first use. Code that merely refreshes it reads m_toolbarController
// directly, so a change arriving before the view loads does not build a toolbar early.
std::shared_ptr<MPPrintToolbarController> GBConcretzAdadeViewController::toolbarController()
{
    if (!m_toolbarController)
        m_toolbarController = MPPrintToolbarController::toolbarControllerWithController(selfPrinting());
    return m_toolbarController;
}

// The method is const but hands out the screen itself as a mutable filter, hence the const cast on
// the shared pointer. The returned reference shares ownership of the screen.
std::shared_ptr<MPPrintersFilter> GBConcretzAdadeViewController::printersFilter() const
{
    auto self = std::const_pointer_cast<GBConcretzAdadeViewController>(
        std::static_pointer_cast<const GBConcretzAdadeViewController>(shared_from_this()));
    return self;
}

bool GBConcretzAdadeViewController::isPageSizeSelectionSupported() const
{
    auto current = printer();
    // With no printer chosen, page size selection counts as supported.
    return !current || current->isPageSizeSelectionSupported();
}

// The extended options apply once the printer has reported a loaded paper size. Without a reader,
// without an answer, or with an answer lacking the size, the result says that the size is unknown.
GBConfigurationOptions GBConcretzAdadeViewController::configurationOptions() const
{
    auto loaded = m_devicePaperSourceInfo ? m_devicePaperSourceInfo->loadedPaperSourceInfo() : nullptr;
    if (loaded && loaded->isLoadedPaperSizeAvailable())
        return extendedPrintingOptions();
    return GBConfigurationOptionLoadedPaperSizeUnknown;
}

// Decided from the printer's readable name alone. A true result also guarantees that printer() is
// not null, which showPaperInfoRetrievingIfNeeded relies on.
bool GBConcretzAdadeViewController::isLargeFormatPrinter() const
{
    auto current = printer();
    auto name = current ? current->humanReadableName() : std::nullopt;
    return name && NSString_NSStringModelNameExtension::isDraftmarkDeviceModelName(*name);
}

// Analytics.

void GBConcretzAdadeViewController::trackEvent(const std::string& category, const std::optional<std::string>& action,
    const std::optional<std::string>& label, long long value)
{
    // The environment reads "MPGANEnable" for every hit.
    (void)MPGANEnvironment::environment().trackEvent(category, action, label, value);
}

void GBConcretzAdadeViewController::trackScreenView(const std::string& screen, const std::map<int, std::string>& dimensions)
{
    MPGANEnvironment::environment().trackScreenView(screen, dimensions);
}

// Runs at the start of a job, because onFinishPrintingWithJobProcessor puts the copy count back to
// 1 and a later call would report the wrong number.
void GBConcretzAdadeViewController::GANTrackStartPrintingEvent()
{
    const auto& info = *m_printInfo;
    const auto paperName = info.paper() ? std::optional<std::string>(info.paper()->name()) : std::nullopt;
    const auto copies = static_cast<long long>(info.numberOfCopies());
    trackEvent("Submitted print job from content source", MPGANEnvironment::environment().contentSource, std::nullopt, 0);
    trackEvent("Submitted print job with media type", info.mediaType(), std::nullopt, 0);
    trackEvent("Submitted print job with paper", paperName, std::nullopt, 0);
    // The count travels twice, as text in the action and as the numeric value: a job of 3 copies
    // sends "3" and 3.
    trackEvent("Submitted print job with number of copies", std::to_string(copies), std::nullopt, copies);
    trackEvent("Submitted print job with color mode", info.colorMode(), std::nullopt, 0);
    trackEvent("Printing", std::string("Document"), std::string("Number of pages"), static_cast<long long>(info.selectedPageCount()));
    trackEvent("Printing", std::string("Document"), std::string("Copies"), copies);
    trackEvent("Printing", std::string("Color"), info.colorMode(), 0);
    trackEvent("Printing", std::string("Paper size"), paperName, 0);
    trackEvent("Printing", std::string("Two-sided"), info.duplexMode(), 0);
    trackEvent("Printing", std::string("Quality"), info.quality(), 0);
    trackEvent("Printing", std::string("Paper type"), info.mediaType(), 0);
    trackEvent("Printing", std::string("Source"), info.paperSource(), 0);
    if (auto cloud = parameter(kGBPrintViewParameterCloudStorageTypeKey))
        trackEvent("Cloud", std::string("Provider"), *cloud, 0);
}

// View set-up and events.

void GBConcretzAdadeViewController::viewDidLoad()
{
    GBPrintViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(UIColor_KELColors::lightGrayBackgroundColor());
    if (auto navigation = navigationController()) {
        if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
            builder->setupWhiteToolbar(navigation->toolbar());
    }
    auto toolbar = toolbarController();
    // Child first, then its view, then didMoveToParentViewController: this is the containment
    // order UIKit expects when a child is added by hand.
    addChildViewController(toolbar);
    auto bar = toolbar->view();
    // Without this, constraints generated from the autoresizing mask would conflict with the width
    // and bottom constraints added below.
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(bar);
    toolbar->didMoveToParentViewController(this);
    UIView_MPExtension::fillInSuperviewByWidth(*bar);
    UIView_MPExtension::addBottomOffsetInSuperview(*bar, 0);
    toolbar->setToolbarHeight(m_phone ? kPhoneToolbarHeight : kPadToolbarHeight);
    setupRightBarButtonItems();
    auto current = printer();
    // The button starts disabled without an available printer. Later printer changes update it
    // through the printers manager callbacks.
    configurationButton()->setEnabled(current && current->isAvailable());
    showPaperInfoRetrievingIfNeeded();
}

// A tablet shows settings and, where editing is allowed, a separate edit button. The phone gets a
// single item: the more button when editing is allowed, since it has to lead to both, otherwise
// settings directly.
void GBConcretzAdadeViewController::setupRightBarButtonItems()
{
    std::vector<platform::BarButtonItemRef> items;
    if (!m_phone) {
        items.push_back(std::make_shared<platform::BarButtonItem>(configurationButton()));
        if (m_allowEditMode) {
            auto space = std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::FixedSpace);
            space->setWidth(30);
            items.push_back(space);
            items.push_back(std::make_shared<platform::BarButtonItem>(editButton()));
        }
    } else {
        items.push_back(std::make_shared<platform::BarButtonItem>(m_allowEditMode ? moreInfoButton() : configurationButton()));
    }
    navigationItem().setRightBarButtonItems(std::move(items));
}

// Built on first use and kept, so the enabled state set by printer callbacks survives. The action
// holds a weak pointer because the screen owns the button, and a strong one would form a cycle
// that keeps both alive.
const std::shared_ptr<platform::Button>& GBConcretzAdadeViewController::configurationButton()
{
    if (!m_configurationButton) {
        m_configurationButton = concrete_print_screen_detail::makeImageButton("icon-settings-normal", "icon-settings-pressed", nullptr);
        std::weak_ptr<GBConcretzAdadeViewController> weak = selfScreen();
        m_configurationButton->addAction([weak](platform::Control&) {
            if (auto screen = weak.lock())
                screen->showConfigurationController();
        }, platform::ControlEventTouchUpInside);
    }
    return m_configurationButton;
}

const std::shared_ptr<platform::Button>& GBConcretzAdadeViewController::moreInfoButton()
{
    if (!m_moreInfoButton) {
        m_moreInfoButton = concrete_print_screen_detail::makeImageButton("icon-more-normal", "icon-more-pressed", "icon-more-disabled");
        std::weak_ptr<GBConcretzAdadeViewController> weak = selfScreen();
        m_moreInfoButton->addAction([weak](platform::Control& sender) {
            if (auto screen = weak.lock())
                screen->moreInfo(&sender);
        }, platform::ControlEventTouchUpInside);
    }
    return m_moreInfoButton;
}

const std::shared_ptr<platform::Button>& GBConcretzAdadeViewController::editButton()
{
    if (!m_editButton) {
        m_editButton = concrete_print_screen_detail::makeImageButton("icon-edit-normal", "icon-edit-pressed", nullptr);
        std::weak_ptr<GBConcretzAdadeViewController> weak = selfScreen();
        m_editButton->addAction([weak](platform::Control&) {
            if (auto screen = weak.lock())
                screen->showEditMode();
        }, platform::ControlEventTouchUpInside);
    }
    return m_editButton;
}

void GBConcretzAdadeViewController::viewWillAppear(bool animated)
{
    GBPrintViewController::viewWillAppear(animated);
    adjustContentView(false);
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    trackScreenView("/print-preview", { { 6, "Print" } });
}

// A tap still waiting for its delay must not toggle a screen that is leaving. Full screen is left
// as well, because it hides the navigation bar, which the next screen shares.
void GBConcretzAdadeViewController::viewWillDisappear(bool animated)
{
    GBPrintViewController::viewWillDisappear(animated);
    cancelTapTimer();
    if (m_fullScreenMode)
        toggleFullScreen();
}

void GBConcretzAdadeViewController::viewDidDisappear(bool animated)
{
    GBPrintViewController::viewDidDisappear(animated);
    // Clearing the flag and cancelling the query together make sure that a late paper answer
    // cannot start a job after the user has left.
    m_shouldStartPrinting = false;
    if (m_devicePaperSourceInfo)
        m_devicePaperSourceInfo->cancelRetrievingAllAttributes();
    if (!m_phone)
        navigationItem().setLeftBarButtonItem(nullptr);
    // On the phone the settings cover this screen and make it disappear too. m_configuring tells
    // that case from a real departure, so the delegate does not hear of an end while the user is
    // still choosing settings.
    if (!m_configuring) {
        if (auto listener = delegate())
            listener->printControllerDidFinish(*this);
    }
}

unsigned GBConcretzAdadeViewController::supportedInterfaceOrientations() const
{
    return m_phone ? platform::OrientationMaskPortrait : platform::OrientationMaskLandscape;
}

// The content is marked with a tag, by which contentView finds it again, and is sent to the back
// so that the toolbar stays above it.
void GBConcretzAdadeViewController::setContentView(const std::shared_ptr<platform::View>& content)
{
    content->setTag(kContentViewTag);
    content->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto root = view();
    root->addSubview(content);
    root->sendSubviewToBack(content.get());
    m_contentView = content;
}

std::shared_ptr<platform::View> GBConcretzAdadeViewController::contentView()
{
    // Asking for view() would load it, so the loaded check lets callers look for content early
    // without that side effect.
    return isViewLoaded() ? view()->viewWithTag(kContentViewTag) : nullptr;
}

// GBPrinting.

void GBConcretzAdadeViewController::onChangzAdadeInfo()
{
    setAllowFullScreenMode(isFullScreenModePossible());
    if (m_toolbarController)
        m_toolbarController->updateView();
}

// Entry point of a job. For a large-format printer the start is split: this method asks for the
// loaded paper and returns, and infoDidRetrieveAttribute or infoDidFailWithError calls
// startPrinting later if m_shouldStartPrinting is still set.
void GBConcretzAdadeViewController::onStartPrinting()
{
    if (isLargeFormatPrinter()) {
        auto progress = paperInfoRetrievingProgressViewController();
        progress->setAnimating(true);
        progress->show();
        // Set before the query is scheduled, so an answer finds the waiting job however soon it
        // comes.
        m_shouldStartPrinting = true;
        if (!m_devicePaperSourceInfo)
            setDevicePaperSourceInfo(MPDevicePaperSourceInfo::initWithDevice(MPDevicesManager::defaultManager()->currentDevice()));
        if (m_devicePaperSourceInfo) {
            m_devicePaperSourceInfo->scheduleRetrievingAllAttributes();
            return;
        }
        // No device to ask (the printer is not the current device's): no
        // answer would ever come, so the job starts as after a failed answer.
        dismissPaperInfoProgress();
        m_shouldStartPrinting = false;
    }
    startPrinting();
}

// While m_printing is set, setFullScreenMode refuses to change anything.
// onFinishPrintingWithJobProcessor clears the flag.
void GBConcretzAdadeViewController::startPrinting()
{
    m_printing = true;
    GBPrintersManager::defaultManager()->resetPreviouslySelectedPrinter();
    GANTrackStartPrintingEvent();
}

void GBConcretzAdadeViewController::onFinishPrintingWithJobProcessor(const std::shared_ptr<MPJobProcessor>& processor)
{
    m_printing = false;
    m_printInfo->setNumberOfCopies(1);
    // The finished job goes to the delegate before the end of printing is
    // told, so that a delegate reading the job's result at the end of
    // printing reads this job's and not the one before.
    if (auto listener = delegate()) {
        listener->printControllerDidCompleteJobProcessor(*this, processor);
        listener->printControllerDidFinishPrinting(*this);
    }
    // Dropped after both delegate calls, so a delegate can still reach the processor through the
    // screen. Whoever needs the result later must keep a reference of its own.
    setJobProcessor(nullptr);
}

// Configuration.

const std::shared_ptr<GBConfigurationViewController>& GBConcretzAdadeViewController::configurationViewController()
{
    if (!m_configurationViewController) {
        if (m_phone) {
            m_configurationViewController = MPIPhoneConfigurationViewController::create(selfPrinting());
            if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
                builder->setupNavigationBar(m_configurationViewController->navigationBar());
        } else {
            m_configurationViewController = MPIPadConfigurationViewController::create(selfPrinting());
            UIViewController_UIAdditions::setupNavigationBarForPopover(*m_configurationViewController);
            std::weak_ptr<platform::NavigationControllerDelegate> self = selfScreen();
            // The tablet settings report their navigation here, which lets didShowViewController
            // reload a table after an animated step.
            m_configurationViewController->setDelegate(self);
        }
    }
    return m_configurationViewController;
}

// The settings receive the print info before they are shown, so they start from the screen's
// present values. On a tablet the same button both opens and closes the popover.
void GBConcretzAdadeViewController::showConfigurationController()
{
    configurationViewController()->setInitialPrintInfo(m_printInfo);
    if (!m_phone)
        showConfigurationPopover();
    else
        onConfigurzAdadeing();
}

void GBConcretzAdadeViewController::showConfigurationPopover()
{
    if (m_configurationPopover && m_configurationPopover->isPopoverVisible()) {
        m_configurationPopover->dismissPopoverAnimated(true, {});
        // The popover is closed from code here, so the end of configuration is run explicitly.
        // popoverControllerDidDismissPopover covers dismissals that the popover itself reports.
        onFinishPrintingConfiguration();
    } else {
        onConfigurzAdadeing();
    }
}

void GBConcretzAdadeViewController::onConfigurzAdadeing()
{
    if (isBusy())
        return;
    auto listener = delegate();
    // A delegate that presents settings itself takes over completely: m_configuring stays unset,
    // and neither popover nor settings are presented from here.
    if (listener && listener->implementsPrintControllerRequiredConfigurationWithOptions()) {
        listener->printControllerRequiredConfigurationWithOptions(*this, configurationOptions());
        return;
    }
    // Set before presenting, because on the phone the presentation makes this screen disappear and
    // viewDidDisappear reads the flag.
    m_configuring = true;
    auto settings = configurationViewController();
    if (!m_phone) {
        // A settings controller can be kept from an earlier opening, so it goes back to its first
        // page and the table is reloaded. The unanimated pop is ignored by didShowViewController,
        // hence the explicit reload.
        settings->popToRootViewController(false);
        if (auto table = settings->configurationContentController())
            table->tableView()->reloadData();
        if (!m_configurationPopover) {
            m_configurationPopover = MPPopoverController::create(settings);
            m_configurationPopover->setDelegate(std::static_pointer_cast<MPPopoverControllerDelegate>(selfScreen()));
        }
        auto navigation = navigationController();
        std::shared_ptr<platform::View> anchor = navigation ? navigation->navigationBar().self() : view();
        auto button = configurationButton();
        // The button's frame is relative to its own superview, while the popover needs it in the
        // anchor's coordinates. A button not yet placed in a bar gives an empty rectangle at the
        // origin.
        platform::Rect from = button->superview() ? button->superview()->convertRectTo(button->frame(), anchor.get()) : platform::Rect {};
        m_configurationPopover->presentPopoverFromRect(from, anchor, platform::PopoverArrowDirectionUp, true, {});
    } else if (auto navigation = navigationController()) {
        navigation->presentViewController(settings, true);
    } else {
        presentViewController(settings, true);
    }
}

// Common end of configuration for both idioms: it stores the settings as last used, refreshes the
// toolbar, then tears down the settings unless the delegate takes over.
void GBConcretzAdadeViewController::onFinishPrintingConfiguration()
{
    // A copy count is never stored as last used.
    const auto copies = m_printInfo->numberOfCopies();
    // The count is lowered just for the save and put back afterwards. With 5 copies chosen, 1 is
    // stored and the current job still prints 5.
    m_printInfo->setNumberOfCopies(1);
    m_configuring = false;
    if (auto current = printer())
        current->savzAdadeInfoAsLastUsed(*m_printInfo);
    m_printInfo->setNumberOfCopies(copies);
    if (m_toolbarController)
        m_toolbarController->updateView();
    auto listener = delegate();
    // A delegate that handles the end itself gets the call and the method returns, so the popover
    // and the settings controller are kept in that case.
    if (listener && listener->implementsPrintControllerDidFinishConfiguration()) {
        listener->printControllerDidFinishConfiguration(*this);
        return;
    }
    if (!m_phone) {
        if (m_configurationPopover)
            m_configurationPopover->setDelegate({});
        m_configurationPopover = nullptr;
    } else if (m_configurationViewController && m_configurationViewController->presentingViewController()) {
        m_configurationViewController->presentingViewController()->dismissViewController(true);
    }
    // The link back is cut before the reference is dropped, since a dismissal in progress may keep
    // the controller alive a little longer.
    if (m_configurationViewController)
        m_configurationViewController->setController(nullptr);
    m_configurationViewController = nullptr;
}

void GBConcretzAdadeViewController::popoverControllerDidDismissPopover(MPPopoverController& popover)
{
    // A late report from a popover that has already been replaced or released must not end the
    // present configuration.
    if (&popover != m_configurationPopover.get())
        return;
    // This has to come before onFinishPrintingConfiguration, which cuts the settings controller's
    // link to this screen and releases it.
    if (m_configurationViewController)
        m_configurationViewController->finishConfiguration();
    onFinishPrintingConfiguration();
}

void GBConcretzAdadeViewController::didShowViewController(platform::NavigationController&, platform::ViewController& controller, bool animated)
{
    // Animated changes are the user's own steps between settings pages. Going back to a table
    // reloads it, so its rows show a value changed on the page just left.
    if (!animated)
        return;
    if (auto* table = dynamic_cast<platform::TableViewController*>(&controller))
        table->tableView()->reloadData();
}

// The printers manager.

void GBConcretzAdadeViewController::printersManagerCurrentPrinterDidChange(GBPrintersManager&, const std::shared_ptr<GBPrinter>& newPrinter, int)
{
    if (newPrinter == printer())
        return;
    updateCurrentPrintInfoWithPrinter(newPrinter);
    if (m_devicePaperSourceInfo) {
        m_devicePaperSourceInfo->cancelRetrievingAllAttributes();
        m_devicePaperSourceInfo->removeDelegate(this);
    }
    m_devicePaperSourceInfo = nullptr;
    showPaperInfoRetrievingIfNeeded();
}

void GBConcretzAdadeViewController::updateCurrentPrintInfoWithPrinter(const std::shared_ptr<GBPrinter>&)
{
    if (m_toolbarController)
        m_toolbarController->updateView();
    auto current = printer();
    const bool available = current && current->isAvailable();
    configurationButton()->setEnabled(available);
    // An open popover shows the settings of the printer that was current when it opened, so it is
    // closed and its configuration ended instead of being updated in place.
    if (m_configurationPopover && m_configurationPopover->isPopoverVisible()) {
        m_configurationPopover->dismissPopoverAnimated(true, {});
        onFinishPrintingConfiguration();
    }
}

void GBConcretzAdadeViewController::printersManagerPrinterAvailabilityDidChange(GBPrintersManager&, const std::shared_ptr<GBPrinter>& changed, int kind)
{
    auto current = printer();
    // Changes of another printer, and kinds other than 2, are ignored. After this test current
    // cannot be null, because it equals the non-null changed printer.
    if (!changed || changed != current || kind != 2)
        return;
    if (m_toolbarController)
        m_toolbarController->updateView();
    // Cleared on each such change, whether the printer has become available or unavailable.
    m_printInfo->setPrintSettingsConstrains(nullptr);
    const bool available = current->isAvailable();
    if (!available && m_configurationPopover && m_configurationPopover->isPopoverVisible()) {
        m_configurationPopover->dismissPopoverAnimated(true, {});
        onFinishPrintingConfiguration();
    }
    configurationButton()->setEnabled(available);
    // A reader that exists means the paper was already asked for, so a printer that comes and goes
    // does not raise the progress display each time.
    if (!m_devicePaperSourceInfo)
        showPaperInfoRetrievingIfNeeded();
}

// Settings are not left open in the background. The tablet closes its popover without animation
// and ends the configuration. The phone goes back to the first settings page and lets the settings
// controller finish by itself.
void GBConcretzAdadeViewController::applicationDidEnterBackground()
{
    if (!m_phone) {
        if (m_configurationPopover) {
            m_configurationPopover->dismissPopoverAnimated(false, {});
            onFinishPrintingConfiguration();
        }
    } else if (m_configuring && m_configurationViewController) {
        m_configurationViewController->popToRootViewController(false);
        m_configurationViewController->finishConfiguration();
    }
}

// Loaded paper of a large-format printer.

const std::shared_ptr<MPDecoratedProgressViewController>& GBConcretzAdadeViewController::paperInfoRetrievingProgressViewController()
{
    if (!m_paperInfoRetrievingProgressViewController) {
        m_paperInfoRetrievingProgressViewController = std::make_shared<MPDecoratedProgressViewController>();
        m_paperInfoRetrievingProgressViewController->setMessage(platform::localized("cRetrievingPaperSizeInfoEllipsis"));
    }
    return m_paperInfoRetrievingProgressViewController;
}

// Keeps the delegate registration in step with the reader: the old one is detached before it is
// released. Null is accepted and leaves the screen without a reader.
void GBConcretzAdadeViewController::setDevicePaperSourceInfo(std::shared_ptr<MPDevicePaperSourceInfo> reader)
{
    if (m_devicePaperSourceInfo)
        m_devicePaperSourceInfo->removeDelegate(this);
    m_devicePaperSourceInfo = std::move(reader);
    if (m_devicePaperSourceInfo)
        m_devicePaperSourceInfo->addDelegate(std::static_pointer_cast<MPInfoDelegate>(selfScreen()));
}

void GBConcretzAdadeViewController::showPaperInfoRetrievingIfNeeded()
{
    auto current = printer();
    // The order of the two tests matters: current is dereferenced only when isLargeFormatPrinter
    // has shown that there is a printer.
    if (!isLargeFormatPrinter() || !current->isAvailable())
        return;
    if (!m_devicePaperSourceInfo)
        setDevicePaperSourceInfo(MPDevicePaperSourceInfo::initWithDevice(MPDevicesManager::defaultManager()->currentDevice()));
    auto progress = paperInfoRetrievingProgressViewController();
    progress->setAnimating(true);
    progress->show();
    if (m_devicePaperSourceInfo)
        m_devicePaperSourceInfo->scheduleRetrievingAllAttributes();
}

// Reads the member and not the accessor, so dismissing a progress display that was never needed
// does not create one.
void GBConcretzAdadeViewController::dismissPaperInfoProgress()
{
    if (!m_paperInfoRetrievingProgressViewController)
        return;
    m_paperInfoRetrievingProgressViewController->dismiss();
    m_paperInfoRetrievingProgressViewController->setAnimating(false);
}

// Receives the printer's answer. It has three outcomes: with no job waiting the print info is just
// updated, with a matching job printing starts, and with a mismatch the job is stopped and the
// user is sent to the settings.
void GBConcretzAdadeViewController::infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>& name)
{
    (void)value;
    // The reader retrieves all its attributes, but the loaded paper is the one that matters here.
    // Comparing the sender also drops answers from a reader that has been replaced.
    if (&info != m_devicePaperSourceInfo.get() || name != std::optional<std::string>(kMPLoadedPaperSourceInfoKey))
        return;
    dismissPaperInfoProgress();
    auto loaded = m_devicePaperSourceInfo->loadedPaperSourceInfo();
    if (m_shouldStartPrinting && loaded) {
        const bool otherTray = m_printInfo->trayType() != loaded->trayType;
        // The job was set up for other paper than the printer now holds. For example, with the
        // same tray type, a print info without a loaded size against an answer with one counts as
        // a mismatch, and the alert replaces the start.
        if (otherTray || loaded->isLoadedPaperSizeAvailable() != m_printInfo->isDevicePaperSizeLoaded()) {
            m_shouldStartPrinting = false;
            m_cannotLoadSizeAlert = std::make_shared<platform::AlertView>(platform::localized("cListOfAvailablePaper_Message"), "",
                std::static_pointer_cast<platform::AlertViewDelegate>(selfScreen()), platform::localized("cOk"));
            m_cannotLoadSizeAlert->show();
        }
    }
    // Runs after a mismatch too, so the settings opened from the alert already show the reported
    // paper. For a matching job m_shouldStartPrinting must still be set here, because the update
    // reads it to keep the user's paper.
    updatzAdadeInfoForPaperSourceInfoAndDocument();
    if (m_shouldStartPrinting) {
        m_shouldStartPrinting = false;
        startPrinting();
    }
}

// A failed query does not block the job: the screen refreshes from what is known, and a waiting
// start goes ahead. The flag is cleared first, so one request gives one start.
void GBConcretzAdadeViewController::infoDidFailWithError(MPInfo& info, const std::optional<platform::Error>&, const std::optional<std::string>&)
{
    if (&info != m_devicePaperSourceInfo.get())
        return;
    dismissPaperInfoProgress();
    updatzAdadeInfoForPaperSourceInfoAndDocument();
    if (m_shouldStartPrinting) {
        m_shouldStartPrinting = false;
        startPrinting();
    }
}

// Acknowledging the paper mismatch opens the settings. The job is not resumed, as its flag was
// cleared when the alert was raised, so the user has to press Print again.
void GBConcretzAdadeViewController::clickedButtonAtIndex(platform::AlertView& alert, int)
{
    if (&alert != m_cannotLoadSizeAlert.get())
        return;
    m_cannotLoadSizeAlert = nullptr;
    showConfigurationController();
}

// Shared by the success and the failure path. When no paper has been reported, it still refreshes
// the toolbar and the full-screen permission.
void GBConcretzAdadeViewController::updatzAdadeInfoForPaperSourceInfoAndDocument()
{
    if (m_devicePaperSourceInfo && m_devicePaperSourceInfo->loadedPaperSourceInfo())
        updatzAdadeInfoForPaperSourceInfo(*m_devicePaperSourceInfo->loadedPaperSourceInfo());
    onChangzAdadeInfo();
}

// Brings the print info in line with the reported tray. A known loaded size leads to a paper built
// to that size; otherwise the preset's default paper is used, unless the present choice should be
// kept.
void GBConcretzAdadeViewController::updatzAdadeInfoForPaperSourceInfo(const MPPaperSourceInfo& loaded)
{
    auto& info = *m_printInfo;
    std::shared_ptr<GBPaper> preferred;
    if (auto preset = GBPrintPreset::defaultPresetForCategory(info.originatedPresetCategory().value_or(""))) {
        preferred = preset->defaultPaperForPresetWithTrayType(loaded.trayType, loaded.isLoadedPaperSizeAvailable(), loaded.loadedPaperWidth);
    }
    // Floats near FLT_MAX lie about 2e31 apart, so in effect only FLT_MAX itself passes. A width
    // of 24 differs by about 3.4e38 and counts as reported.
    const bool unreportedWidth = std::fabs(loaded.loadedPaperWidth - concrete_print_screen_detail::kUnreportedWidth) < 1.1920929e-7f;
    // Worked out before applyPaperSourceInfo, since it compares the settings as they stood with
    // the new report. The paper is kept when the tray is unchanged, no loaded size was in use, and
    // either a job is waiting or the width was not reported.
    const bool keep = info.trayType() == loaded.trayType && !info.isDevicePaperSizeLoaded() && (m_shouldStartPrinting || unreportedWidth);
    GBLoadedPaperInfo record;
    record.trayType = loaded.trayType;
    record.isLoadedPaperSizeAvailable = loaded.isLoadedPaperSizeAvailable();
    record.loadedPaperWidth = loaded.loadedPaperWidth;
    record.pickedPaperSizeOnFrontPanel = { loaded.pickedPaperSizeOnFrontPanel.width, loaded.pickedPaperSizeOnFrontPanel.height };
    info.applyPaperSourceInfo(record);
    if (loaded.isLoadedPaperSizeAvailable()) {
        if (loaded.trayType == MPPaperSourceTrayTypeRoll)
            info.setPrintOrientation(0);
        std::string name;
        // Flexible paper keeps its name and takes on the new size, so the user's kind of paper
        // survives a change of roll. Other paper gives way to the preset's default name.
        if (info.paper() && info.paper()->isFlexible())
            name = info.paper()->name();
        else if (preferred)
            name = preferred->name();
        // The size is read from the print info after the record was applied above. If no paper can
        // be made for the name, the present one stays.
        if (auto paper = paperWithFlexiblePaperName(name, info.devicePaperSize()))
            info.setPaper(paper);
    } else if (!keep && preferred) {
        info.setPaper(preferred);
    }
    if (auto current = printer())
        current->savzAdadeInfoAsLastUsed(info);
    onChangzAdadeInfo();
}

// The margins come from the printer's current service. Without a printer or a service they are
// zero, and the paper is still requested.
std::shared_ptr<GBPaper> GBConcretzAdadeViewController::paperWithFlexiblePaperName(const std::string& name, platform::Size devicePaperSize)
{
    auto current = printer();
    auto service = current ? current->currentPrintService() : nullptr;
    platform::EdgeInsets margins = service ? service->flexibleSizeMargins() : platform::EdgeInsets {};
    return GBPaperDescriptionManager::defaultManager()->makePaperWithName(name, devicePaperSize, margins);
}

// Full-screen mode.

bool GBConcretzAdadeViewController::isFullScreenModePossible() const
{
    auto paper = m_printInfo ? m_printInfo->paper() : nullptr;
    return !(paper && paper->isFlexible()) && !platform::isPadIdiom();
}

void GBConcretzAdadeViewController::setAllowFullScreenMode(bool allow)
{
    if (allow == m_allowFullScreenMode)
        return;
    // Full screen has to be left before the permission is withdrawn: setFullScreenMode returns at
    // once when m_allowFullScreenMode is false, which would leave the bars hidden.
    if (!allow && m_fullScreenMode)
        toggleFullScreen();
    m_allowFullScreenMode = allow;
}

void GBConcretzAdadeViewController::cancelTapTimer()
{
    if (m_toggleFullScreenTimer)
        m_toggleFullScreenTimer->invalidate();
    m_toggleFullScreenTimer = nullptr;
}

void GBConcretzAdadeViewController::toggleFullScreen()
{
    setFullScreenMode(!m_fullScreenMode);
    cancelTapTimer();
}

// A double tap opens editing. The finished timer is released first, so the next touch is not taken
// for one with a tap still pending.
void GBConcretzAdadeViewController::handlzAdadePreviewDoubleTap()
{
    cancelTapTimer();
    showEditMode();
}

void GBConcretzAdadeViewController::setFullScreenMode(bool fullScreen)
{
    if (!m_allowFullScreenMode || m_printing || fullScreen == m_fullScreenMode)
        return;
    m_fullScreenMode = fullScreen;
    auto navigation = navigationController();
    // The bar heights are read before the navigation bar is hidden or shown. With a 44-point
    // navigation bar and a 20-point status bar h is 64, so a root view at y 64 and 416 high
    // becomes one at y 0 and 480 high; leaving reverses it.
    double h = 0;
    if (navigation)
        h = navigation->navigationBar().frame().size.height + platform::Screen::main().statusBarFrame().size.height;
    auto root = view();
    platform::Rect frame = root->frame();
    if (fullScreen) {
        frame.origin.y -= h;
        frame.size.height += h;
    } else {
        frame.origin.y += h;
        frame.size.height -= h;
    }
    root->setFrame(frame);
    if (auto content = contentView()) {
        // The toolbar is hidden in full screen, so the content takes the whole height. Otherwise
        // room is left for it: 416 less a toolbar of 44 gives 372.
        double toolbarHeight = (!fullScreen && m_toolbarController) ? m_toolbarController->toolbarHeight() : 0;
        content->setFrame({ 0, 0, frame.size.width, frame.size.height - toolbarHeight });
    }
    if (navigation)
        navigation->setNavigationBarHidden(fullScreen, false);
    if (m_toolbarController)
        m_toolbarController->view()->setHidden(fullScreen);
    updatePageNavigatorAnimated(false);
    relayoutContentIfNeeded();
}

void GBConcretzAdadeViewController::relayoutContentIfNeeded()
{
    // Has an effect when full screen has just been left; on entering it, the rotation is not
    // recomputed.
    if (m_allowFullScreenMode && !m_fullScreenMode)
        adjustContentView(false);
}

void GBConcretzAdadeViewController::touchesBegan(const platform::TouchSet& touches, const platform::Event& event)
{
    (void)event;
    if (touches.empty())
        return;
    const auto& touch = touches.front();
    auto touched = touch->view();
    // Touches on the toolbar belong to its buttons, so they neither move the remembered start
    // point nor cancel a waiting tap.
    if (m_toolbarController && touched && touched->isDescendantOf(m_toolbarController->view().get()))
        return;
    m_previousTouchLocation = touch->locationInView(view().get());
    // The second touch of a double tap cancels the single tap still waiting from the first, so
    // full screen does not flicker before editing opens.
    cancelTapTimer();
}

void GBConcretzAdadeViewController::touchesEnded(const platform::TouchSet& touches, const platform::Event& event)
{
    (void)event;
    if (touches.empty())
        return;
    const auto& touch = touches.front();
    auto touched = touch->view();
    const bool onToolbar = m_toolbarController && touched && touched->isDescendantOf(m_toolbarController->view().get());
    if ((m_allowFullScreenMode || m_allowEditMode || m_printing) && touch->tapCount() <= 2 && !hasPendingTap() && !onToolbar) {
        platform::Point location = touch->locationInView(view().get());
        // The finger must lift close to where it went down, by less than kTapSlop on each axis. A
        // longer movement is a scroll or swipe and schedules nothing.
        if (std::fabs(location.x - m_previousTouchLocation.x) < kTapSlop && std::fabs(location.y - m_previousTouchLocation.y) < kTapSlop)
            scheduleTap(touch->tapCount());
    }
    m_previousTouchLocation = {};
}

// The action waits for kTapDelay because a first tap may be half of a double tap. A further touch
// in that time cancels it through touchesBegan. The weak pointer lets the screen go while the
// timer runs.
void GBConcretzAdadeViewController::scheduleTap(int tapCount)
{
    std::weak_ptr<GBConcretzAdadeViewController> weak = selfScreen();
    m_toggleFullScreenTimer = platform::Timer::scheduled(kTapDelay, false, [weak, tapCount](platform::Timer&) {
        auto screen = weak.lock();
        if (!screen)
            return;
        if (tapCount == 1)
            screen->toggleFullScreen();
        else
            screen->handlzAdadePreviewDoubleTap();
    });
}

// Content rotation.

platform::AffineTransform GBConcretzAdadeViewController::rotationForDeviceOrientation(platform::DeviceOrientation orientation)
{
    switch (orientation) {
    case platform::DeviceOrientation::LandscapeRight:
        return platform::AffineTransform::rotation(-M_PI_2);
    case platform::DeviceOrientation::LandscapeLeft:
        return platform::AffineTransform::rotation(M_PI_2);
    case platform::DeviceOrientation::PortraitUpsideDown:
        return platform::AffineTransform::rotation(M_PI);
    default:
        return platform::AffineTransform {};
    }
}

void GBConcretzAdadeViewController::deviceOrientationDidChange()
{
    if (UIDevice_MPExtension::iPadInterface())
        return;
    // Face up, face down and unknown are ignored, so laying the phone on a table keeps the last
    // rotation instead of turning the content back to portrait.
    switch (platform::currentDeviceOrientation()) {
    case platform::DeviceOrientation::Portrait:
    case platform::DeviceOrientation::PortraitUpsideDown:
    case platform::DeviceOrientation::LandscapeLeft:
    case platform::DeviceOrientation::LandscapeRight:
        adjustContentView(true);
        break;
    default:
        break;
    }
}

// The page navigator is updated on both idioms; the content itself is turned on the phone alone.
void GBConcretzAdadeViewController::adjustContentView(bool animated)
{
    updatePageNavigatorAnimated(animated);
    auto content = contentView();
    if (!content || !m_phone)
        return;
    const auto rotation = rotationForDeviceOrientation(platform::currentDeviceOrientation());
    // An unchanged rotation ends here, which avoids resizing the content again each time the
    // screen appears.
    if (content->transform() == rotation)
        return;
    platform::Rect bounds = content->bounds();
    const double w = bounds.size.width;
    const double h = bounds.size.height;
    // The b component is the sine of the angle. For a half turn it comes out near 1.2e-16 and not
    // exactly zero, so a tolerance is needed to treat upside down as upright.
    const bool upright = std::fabs(rotation.b) < 1e-9;
    platform::Rect wanted = bounds;
    // Upright content gets the shorter side as its width, sideways content the longer one. Bounds
    // of 320 by 500 turn into 500 by 320 for landscape, so the rotated content still fills the
    // same area.
    wanted.size.width = upright ? std::min(w, h) : std::max(w, h);
    wanted.size.height = upright ? std::max(w, h) : std::min(w, h);
    // Keeps the scrolled page in view when the page width changes: an offset of 640 at width 320
    // is page 2, which becomes 1000 at width 500. The test avoids dividing by zero before layout.
    if (w > 0)
        wanted.origin.x = std::round(bounds.origin.x / w) * wanted.size.width;
    auto apply = [content, wanted, rotation, bounds] {
        // A half turn leaves the size as it was, so the bounds are not set needlessly.
        if (!(wanted == bounds))
            content->setBounds(wanted);
        content->setTransform(rotation);
    };
    if (animated)
        platform::View::animate(0.2, apply);
    else
        apply();
}

void GBConcretzAdadeViewController::updatePageNavigatorAnimated(bool animated)
{
    auto navigator = pageNavigator();
    auto content = contentView();
    if (!navigator || !content)
        return;
    // The navigator gets the container size first, so the orientation update that follows can lay
    // itself out for the present content frame.
    navigator->setContainerSize(content->frame().size);
    // The tablet's content is not rotated, so its navigator is told portrait whatever the device
    // reports.
    const auto orientation = UIDevice_MPExtension::iPadInterface() ? platform::DeviceOrientation::Portrait : platform::currentDeviceOrientation();
    platform::View::animate(animated ? 0.4 : 0, [navigator, orientation] {
        navigator->updateContentWithOrientation(static_cast<int>(orientation));
    });
}
