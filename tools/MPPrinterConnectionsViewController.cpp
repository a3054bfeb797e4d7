/*
 * Runs the tablet's connection screen from appearance to disappearance. viewDidLoad builds the
 * picture and both panes once; onAppear clears the adapter list, checks that the printer can be
 * asked and schedules a retrieval. The result comes back through infoDidRetrieveAttribute to
 * updateWithNetworkInfoList, which updates the picture at once but fills a pane only when its lock
 * question is answered, the network's before the access point's. The last answer takes the
 * progress dialog down. onDisappear drops the retrieval object, so the next appearance starts
 * afresh. A shared_ptr must own the screen, since the callbacks rely on shared_from_this.
 */
#include "tools/MPPrinterConnectionsViewController.h"

#include "core/network/MPReachability.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPFeaturesAvailabilityManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UINotifications.h"
#include "tova/resources/MPStringValue.h"
#include "tova/resources/MPTOVACapability.h"
#include "ui/MPDecoratedProgressViewController.h"
#include "ui/MPDisabledWorkflowViewController.h"
#include "ui/MPNavigationController.h"
#include "ui/UIViewController+UIAdditions.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPConnectionDetailedViewController);

namespace printer_connections_detail {

std::string localized(const char* key)
{
    return Bundle::mainBundle()->localizedString(key, "");
}

// A missing reachability object counts as no Wi-Fi, so callers need no null check of their own.
bool isReachableViaWiFi()
{
    auto reachability = MPReachability::sharedReachabilityForLocalWiFiConnection();
    return reachability && reachability->isReachableViaWiFi();
}

// The same value, with a capability of the same type and length that
// allows no writing. A value without a capability is read-only already.
std::shared_ptr<IMPStringValue> readOnlyCopy(const std::shared_ptr<IMPStringValue>& value)
{
    // A null value takes the same path as one without a capability and is returned as it came,
    // null included.
    auto capability = value ? value->capability() : nullptr;
    if (!capability)
        return value;
    // Only the access differs from the old capability; type and length are carried over. The value
    // passed in is not changed, because the lock goes on a new object.
    auto locked = std::make_shared<MPTOVAStringCapability>(capability->type(), MPCapabilityAccessUnknown, capability->length());
    auto copy = MPStringValue::initWithValue(value->value(), locked);
    return copy ? std::shared_ptr<IMPStringValue>(copy) : value;
}

} // namespace printer_connections_detail

MPConnectionDetailedViewController::MPConnectionDetailedViewController() = default;

// The panes exist only once viewDidLoad has run, hence the null checks for a screen that was never
// loaded. The delegate links are cut here so that neither the panes nor the retrieval object call
// back into a destroyed screen.
MPConnectionDetailedViewController::~MPConnectionDetailedViewController()
{
    if (m_network)
        m_network->setDelegate({});
    if (m_direct)
        m_direct->setDelegate({});
    uninstallErrorController();
    unregisterFromKeyboardNotifications();
    if (m_deviceNetworkInfo) {
        m_deviceNetworkInfo->cancelRetrievingAllAttributes();
        m_deviceNetworkInfo->removeDelegate(this);
    }
}

unsigned MPConnectionDetailedViewController::supportedInterfaceOrientations() const
{
    return OrientationMaskLandscape;
}

// The frame here is only a starting size and the parts get none at all; viewDidLayoutSubviews
// places them. The cover is added last, so it lies above both panes, and it stays hidden until one
// of them starts editing.
void MPConnectionDetailedViewController::loadView()
{
    auto root = makeView<View>(Rect { 0, 0, 1024, 704 });
    root->setBackgroundColor(Color::whiteColor());
    m_schemeView = makeView<View>();
    m_wirelessNetworkView = makeView<View>();
    m_wirelessDirectView = makeView<View>();
    m_dimView = makeView<View>();
    m_dimView->setBackgroundColor(Color::white(1, 0.7));
    m_dimView->setHidden(true);
    for (const auto& part : { m_schemeView, m_wirelessNetworkView, m_wirelessDirectView, m_dimView })
        root->addSubview(part);
    setView(root);
}

void MPConnectionDetailedViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    // The picture across the top; the two panes side by side under the
    // middle of each half, where the picture's rules end.
    const double width = view()->bounds().size.width;
    const double height = view()->bounds().size.height;
    // Half the width less 32 leaves 16 points on either side of a pane. At width 1024 the limit of
    // 440 wins over 480, so the panes start at 256 - 220 = 36 and 768 - 220 = 548. At width 800
    // the panes are 368 wide and start at 16 and 416.
    const double paneWidth = std::min(440.0, width / 2 - 32);
    const double paneHeight = std::min(373.0, height - MPiPadConnectionSchemeViewController::kHeight);
    m_schemeView->setFrame(Rect { 0, 0, width, MPiPadConnectionSchemeViewController::kHeight });
    m_wirelessNetworkView->setFrame(Rect { width / 4 - paneWidth / 2, MPiPadConnectionSchemeViewController::kHeight, paneWidth, paneHeight });
    m_wirelessDirectView->setFrame(Rect { width * 3 / 4 - paneWidth / 2, MPiPadConnectionSchemeViewController::kHeight, paneWidth, paneHeight });
    // Layout may run before viewDidLoad has made the children, so null or unloaded ones are passed
    // over; embed gives them their first frame.
    for (const auto& [child, container] : { std::pair<ViewControllerRef, std::shared_ptr<View>> { m_scheme, m_schemeView },
             { m_networkNavigation, m_wirelessNetworkView }, { m_directNavigation, m_wirelessDirectView } })
        if (child && child->isViewLoaded())
            child->view()->setFrame(container->bounds());
    // A visible cover means that a pane is editing, so its frame has to follow the new layout. It
    // goes over the pane that is not editing: the direct one while the network pane edits,
    // otherwise the network one.
    if (!m_dimView->isHidden() && m_dimView->superview())
        m_dimView->setFrame(m_network->isEditing() ? m_wirelessDirectView->frame() : m_wirelessNetworkView->frame());
}

// Follows the containment order: the child gets its parent first, then its view joins the
// container, and only then is it told that the move is complete. The flexible size keeps the child
// filling its container between layouts.
void MPConnectionDetailedViewController::embed(const ViewControllerRef& child, const std::shared_ptr<View>& container)
{
    addChildViewController(child);
    child->view()->setFrame(container->bounds());
    child->view()->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    container->addSubview(child->view());
    child->didMoveToParentViewController(this);
}

void MPConnectionDetailedViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(printer_connections_detail::localized("cPrinterConnections"));
    // The panes take the screen as their delegate through a shared pointer to itself, which
    // shared_from_this can give only while a shared_ptr owns the screen. That rules out doing this
    // work in the constructor.
    auto self = std::static_pointer_cast<MPConnectionDetailedViewController>(shared_from_this());
    m_scheme = std::make_shared<MPiPadConnectionSchemeViewController>();
    embed(m_scheme, m_schemeView);
    m_network = std::make_shared<MPiPadWirelessNetworkViewController>();
    m_network->setDelegate(self);
    m_networkNavigation = std::make_shared<MPNavigationController>(m_network);
    embed(m_networkNavigation, m_wirelessNetworkView);
    m_direct = std::make_shared<MPiPadWirelessDirectViewController>();
    m_direct->setDelegate(self);
    m_directNavigation = std::make_shared<MPNavigationController>(m_direct);
    embed(m_directNavigation, m_wirelessDirectView);
    view()->bringSubviewToFront(m_dimView.get());
    UIViewController_UIAdditions::setupBackButtonItem(*this);
}

void MPConnectionDetailedViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    onAppear();
}

void MPConnectionDetailedViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    onDisappear();
}

// Keyboard observers are removed only now, not in onDisappear, so a keyboard that hides during the
// transition still reaches keyboardWillHide and the shift is undone.
void MPConnectionDetailedViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    unregisterFromKeyboardNotifications();
}

// Starts one round of retrieval, or shows the error view and stops. Keyboard observers are
// registered only on the path that gets as far as scheduling.
void MPConnectionDetailedViewController::onAppear()
{
    // Clears what an earlier appearance showed before anything can fail, so old adapters don't
    // stay in the picture behind the error view.
    updateWithNetworkInfoList(std::nullopt);
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    const bool demo = device && device->isVirtual();
    // The demo printer skips only the Wi-Fi test; it must still be available. The null test stands
    // before isAvailable, so a missing device ends in the error view without being dereferenced.
    if ((!demo && !printer_connections_detail::isReachableViaWiFi()) || !device || !device->isAvailable()) {
        installErrorController();
        return;
    }
    if (!m_deviceNetworkInfo) {
        m_deviceNetworkInfo = MPDeviceNetworkInfo::deviceNetworkInfoForDevice(device);
        if (m_deviceNetworkInfo)
            m_deviceNetworkInfo->addDelegate(std::static_pointer_cast<MPConnectionDetailedViewController>(shared_from_this()));
    }
    if (!m_deviceNetworkInfo) {
        installErrorController();
        return;
    }
    // The dialog goes up before the retrieval is scheduled, so that an answer or failure arriving
    // during that call finds a dialog to take down.
    installProgressController();
    m_deviceNetworkInfo->scheduleRetrievingAllAttributes();
    registerForKeyboardNotifications();
}

// Retrieval stops before the panes and dialogs are reset, so no late result can fill a screen that
// is going away. The pops are not animated, and both panes are back at their root screens for the
// next appearance.
void MPConnectionDetailedViewController::onDisappear()
{
    resetDeviceNetworkInfo();
    if (m_networkNavigation)
        m_networkNavigation->popToRootViewController(false);
    if (m_directNavigation)
        m_directNavigation->popToRootViewController(false);
    uninstallErrorController();
    uninstallProgressController();
}

void MPConnectionDetailedViewController::resetDeviceNetworkInfo()
{
    if (!m_deviceNetworkInfo)
        return;
    // The delegate goes first, so whatever cancelling may report no longer reaches this screen.
    // Clearing the pointer makes onAppear ask for a new object, for whichever printer is current
    // by then.
    m_deviceNetworkInfo->removeDelegate(this);
    m_deviceNetworkInfo->cancelRetrievingAllAttributes();
    m_deviceNetworkInfo = nullptr;
}

void MPConnectionDetailedViewController::installProgressController()
{
    // Removes an earlier dialog first, so there is at most one and m_progressController always
    // refers to the one on screen.
    uninstallProgressController();
    m_progressController = std::make_shared<MPDecoratedProgressViewController>();
    m_progressController->setMessage(printer_connections_detail::localized("cRetrievingNetworkInfoEllipsis"));
    m_progressController->setAnimating(true);
    m_progressController->showInView(view());
}

void MPConnectionDetailedViewController::uninstallProgressController()
{
    if (!m_progressController)
        return;
    m_progressController->dismiss();
    m_progressController = nullptr;
}

// The view stays up until onDisappear, the destructor or a newer error view removes it. The advice
// depends on the moment of failure: with local Wi-Fi the first text is used, without it the text
// about network settings.
void MPConnectionDetailedViewController::installErrorController()
{
    uninstallErrorController();
    std::string description = printer_connections_detail::isReachableViaWiFi()
        ? printer_connections_detail::localized("cMakeSureThzAdadeerIs_Message")
        : [] {
              std::string format = printer_connections_detail::localized("cCheckTheNetworkSettingsOn_Message");
              // Only the first placeholder is filled in: found at position 10, characters 10 and
              // 11 give way to the device's model name. A translation without a placeholder is
              // shown unchanged.
              if (auto at = format.find("%@"); at != std::string::npos)
                  format.replace(at, 2, Device::currentDevice()->localizedModel());
              return format;
          }();
    m_errorController = std::make_shared<MPDisabledWorkflowViewController>(std::string {}, "Icon_WiFiRouter",
        printer_connections_detail::localized("cNetworkInformationCouldNot_Message"), std::move(description));
    m_errorController->showInView(*view());
}

void MPConnectionDetailedViewController::uninstallErrorController()
{
    if (!m_errorController)
        return;
    m_errorController->dismiss();
    m_errorController = nullptr;
}

// Changes the record in place, so it has to run before the record is handed to a pane.
void MPConnectionDetailedViewController::setReadOnlyAccessForBonjour(MPNetworkInfo& info)
{
    info.setBonjourName(printer_connections_detail::readOnlyCopy(info.bonjourName()));
}

void MPConnectionDetailedViewController::setReadOnlyAccessForSSID(MPNetworkInfo& info)
{
    info.setSSID(printer_connections_detail::readOnlyCopy(info.SSID()));
}

// Called with no list to clear the screen and with the retrieved list to fill it. A link with
// availability 0 has its pane hidden, and its lock question is not asked.
void MPConnectionDetailedViewController::updateWithNetworkInfoList(std::optional<MPNetworkSchemeDataProvider::NetworkInfoList> list)
{
    // Asking for the view loads it if needed, and with it the scheme and navigation objects used
    // below without null checks.
    view();
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    m_availabilityManager = device ? MPFeaturesAvailabilityManager::initWithDevice(device) : nullptr;
    m_schemeDataProvider.setNetworkInfoList(std::move(list));
    m_scheme->updateWithNetworkSchemaDataProvider(m_schemeDataProvider);

    const int network = m_schemeDataProvider.networkAvailability();
    const int direct = m_schemeDataProvider.wirelessDirectAvailability();
    m_networkNavigation->view()->setHidden(network == 0);
    m_directNavigation->view()->setHidden(direct == 0);
    if (network != 0) {
        std::weak_ptr<MPConnectionDetailedViewController> weak
            = std::static_pointer_cast<MPConnectionDetailedViewController>(shared_from_this());
        // The answer may come after the screen is gone, so it holds only a weak pointer and then
        // does nothing. The record is read when the answer comes, not captured beforehand.
        auto answer = [weak, direct](bool allowed, const std::optional<Error>& error) {
            auto self = weak.lock();
            if (!self)
                return;
            auto record = self->m_schemeDataProvider.networkConnectionNetworkInfo();
            // Locks only on a clear refusal: allowed false with no error. If allowed is false but
            // an error came with it, the name keeps the access the printer reported.
            if (record && !allowed && !error)
                setReadOnlyAccessForBonjour(*record);
            self->m_network->setNetworkInfo(record);
            // The second question starts only after the first is answered, so the dialog stays up
            // across both and is removed once, by whichever answer comes last.
            if (direct != 0)
                self->checkWirelessDirectAccess();
            else
                self->uninstallProgressController();
        };
        if (m_availabilityManager)
            m_availabilityManager->availabilityWithType(kWiFiAdapterFeature, answer);
        else
            answer(true, std::nullopt);
        return;
    }
    if (direct != 0) {
        checkWirelessDirectAccess();
        return;
    }
    // Neither link is available. A retrieved list ends the wait here, while the clearing call from
    // onAppear has no list and leaves the dialog alone.
    if (m_schemeDataProvider.networkInfoList())
        uninstallProgressController();
}

// The last step of an update: its answer fills the direct pane and removes the dialog. Without an
// availability manager the answer is given on the spot as allowed, so the dialog is still removed.
void MPConnectionDetailedViewController::checkWirelessDirectAccess()
{
    std::weak_ptr<MPConnectionDetailedViewController> weak
        = std::static_pointer_cast<MPConnectionDetailedViewController>(shared_from_this());
    auto answer = [weak](bool allowed, const std::optional<Error>& error) {
        auto self = weak.lock();
        if (!self)
            return;
        auto record = self->m_schemeDataProvider.wirelessDirectNetworkInfo();
        if (record && !allowed && !error)
            setReadOnlyAccessForSSID(*record);
        self->m_direct->setNetworkInfo(record);
        self->uninstallProgressController();
    };
    if (m_availabilityManager)
        m_availabilityManager->availabilityWithType(kAccessPointFeature, answer);
    else
        answer(true, std::nullopt);
}

void MPConnectionDetailedViewController::infoDidRetrieveAttribute(MPInfo& info, const Value& value, const std::optional<std::string>& name)
{
    // Ignores reports from an object that is no longer the current one, null values and attributes
    // other than the adapter list.
    if (&info != m_deviceNetworkInfo.get() || value.isNull() || name != MPDeviceNetworkInfo::kNetworkInfoListAttributeName)
        return;
    updateWithNetworkInfoList(m_deviceNetworkInfo->networkInfoList());
}

void MPConnectionDetailedViewController::infoDidFailWithError(MPInfo& info, const std::optional<Error>&, const std::optional<std::string>&)
{
    if (&info != m_deviceNetworkInfo.get())
        return;
    uninstallProgressController();
    installErrorController();
}

// The cover is placed by comparing addresses: if the pane is m_direct the network side is covered,
// otherwise the direct side.
void MPConnectionDetailedViewController::networkInfoViewControllerWillStartEditing(MPiPadNetworkInfoViewController& pane)
{
    // Cover the other pane.
    m_dimView->setFrame(&pane == m_direct.get() ? m_wirelessNetworkView->frame() : m_wirelessDirectView->frame());
    view()->bringSubviewToFront(m_dimView.get());
    m_dimView->setHidden(false);
}

void MPConnectionDetailedViewController::networkInfoViewControllerDidEndEditing(MPiPadNetworkInfoViewController&)
{
    m_dimView->setHidden(true);
}

// Starts no new retrieval here; the next one comes with the next appearance.
void MPConnectionDetailedViewController::controllerWantsToUpdatePrinterConnectionInformation(MPiPadNetworkInfoViewController&)
{
    installErrorController();
}

void MPConnectionDetailedViewController::registerForKeyboardNotifications()
{
    // Registering twice without this would leave two pairs of observers, so the old tokens are
    // dropped first.
    unregisterFromKeyboardNotifications();
    std::weak_ptr<MPConnectionDetailedViewController> weak
        = std::static_pointer_cast<MPConnectionDetailedViewController>(shared_from_this());
    auto& center = NotificationCenter::defaultCenter();
    m_keyboardObservations.push_back(center.addObserver(kKeyboardDidShowNotification, nullptr, [weak](const Notification&) {
        if (auto self = weak.lock())
            self->keyboardDidShow();
    }));
    m_keyboardObservations.push_back(center.addObserver(kKeyboardWillHideNotification, nullptr, [weak](const Notification&) {
        if (auto self = weak.lock())
            self->keyboardWillHide();
    }));
}

void MPConnectionDetailedViewController::unregisterFromKeyboardNotifications()
{
    for (const auto& token : m_keyboardObservations)
        NotificationCenter::defaultCenter().removeObserver(token);
    m_keyboardObservations.clear();
}

void MPConnectionDetailedViewController::keyboardDidShow()
{
    // The shift is relative, so a second report of a shown keyboard would move the screen up
    // again. The flag lets one shift through until the keyboard hides.
    if (m_keyboardShown)
        return;
    moveViewYPosition(kYTransitionWhenKeyboardShown);
    m_keyboardShown = true;
}

void MPConnectionDetailedViewController::keyboardWillHide()
{
    if (!m_keyboardShown)
        return;
    moveViewYPosition(-kYTransitionWhenKeyboardShown);
    m_keyboardShown = false;
}

// Adds the offset to the present position, so calls must come in opposite pairs. If kHeight were
// 300, showing would take y from 0 to -300 and hiding would add 300 to bring it back to 0.
void MPConnectionDetailedViewController::moveViewYPosition(double offset)
{
    auto root = view();
    View::animate(0.2, [root, offset] {
        Rect frame = root->frame();
        frame.origin.y += offset;
        root->setFrame(frame);
    });
}
