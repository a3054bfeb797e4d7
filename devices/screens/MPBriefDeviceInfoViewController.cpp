/*
 * Connects a printer to the brief header: it listens to the device and its status observer,
 * reduces what they report to one state number, and shows that number with the printer's name. The
 * header view is made by the factory functions, before the controller's own view loads, so a
 * device may be set at either time. Device and status callbacks work out the state again and
 * redraw when it differs from what is shown. The state and text colour are virtual, which lets the
 * interface variant narrow availability to certain capabilities while reusing the same redraw
 * path.
 */
#include "devices/screens/MPBriefDeviceInfoViewController.h"

#include "devices/MPDeviceStatusInfo.h"
#include "devices/MPInterface.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/LayoutConstraint.h"
#include "scanning/MPScanner.h"
#include "ui/MPCellTheme.h"

PLATFORM_DEFINE_CLASS(MPBriefDeviceInfoViewController);
PLATFORM_DEFINE_CLASS(MPBriefInterfaceInfoViewController);

// No header view is set beforehand, so setUpView() makes the plain one. A controller built without
// a factory would have a null header pointer.
std::shared_ptr<MPBriefDeviceInfoViewController> MPBriefDeviceInfoViewController::create(std::shared_ptr<MPDevicesManager> manager)
{
    auto controller = std::make_shared<MPBriefDeviceInfoViewController>();
    controller->setUpView(std::move(manager));
    return controller;
}

std::shared_ptr<MPBriefDeviceInfoViewController> MPBriefDeviceInfoViewController::createWithAction(MPBriefDeviceInfoButtonView::Action action,
    std::shared_ptr<MPDevicesManager> manager)
{
    auto controller = std::make_shared<MPBriefDeviceInfoViewController>();
    controller->m_isViewButton = true;
    auto button = MPBriefDeviceInfoButtonView::create(std::move(action));
    // The same object is stored twice, because the view class and the header interface are
    // unrelated bases. The raw pointer stays valid as long as m_deviceInfoView owns the object, so
    // the two must be replaced together.
    controller->m_deviceInfoViewInterface = button.get();
    controller->m_deviceInfoView = button;
    // Must follow the assignments above: setUpView() creates a plain header when it finds none.
    controller->setUpView(std::move(manager));
    return controller;
}

void MPBriefDeviceInfoViewController::setUpView(std::shared_ptr<MPDevicesManager> manager)
{
    m_manager = manager ? std::move(manager) : MPDevicesManager::defaultManager();
    if (!m_deviceInfoView) {
        auto view = MPBriefDeviceInfoView::create();
        m_deviceInfoViewInterface = view.get();
        m_deviceInfoView = view;
    }
}

MPBriefDeviceInfoViewController::~MPBriefDeviceInfoViewController()
{
    // Passes the raw pointer because shared_from_this() throws in a destructor, when no owner is
    // left.
    if (m_statusObserver)
        m_statusObserver->unsubscribeDelegate(this);
    if (m_device)
        m_device->removeDelegate(this);
}

// Places the header at the left edge, centred vertically. The closing updateView() lays it out
// inside the root view, including a device that was set before loading.
void MPBriefDeviceInfoViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    auto root = view();
    m_deviceInfoView->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(m_deviceInfoView);
    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    using platform::LayoutRelation;
    root->addConstraint(LayoutConstraint::make(m_deviceInfoView, LayoutAttribute::CenterY, LayoutRelation::Equal, root, LayoutAttribute::CenterY));
    const std::map<std::string, platform::ViewRef> views { { "theDeviceInfoView", m_deviceInfoView } };
    for (const char* format : { "V:|-(>=0)-[theDeviceInfoView]-(>=0)-|", "H:|-(0)-[theDeviceInfoView]-(>=0)-|" })
        root->addConstraints(LayoutConstraint::withVisualFormat(format, 0, {}, views));
    m_deviceInfoViewInterface->titleLabel()->setTextColor(textColor());
    updateView();
}

// Moves the subscriptions from the old printer to the new one. The old observer and device must be
// released from this delegate before the members are overwritten, or there would be nothing left
// to unsubscribe from. A null device is accepted and leaves the header with the placeholder text
// and state 0.
void MPBriefDeviceInfoViewController::updateWithDevice(const std::shared_ptr<MPDevice>& device)
{
    if (device != m_device) {
        auto self = std::static_pointer_cast<MPBriefDeviceInfoViewController>(shared_from_this());
        if (m_statusObserver)
            m_statusObserver->unsubscribeDelegate(this);
        if (m_device)
            m_device->removeDelegate(this);
        m_device = device;
        m_statusObserver.reset();
        if (m_device) {
            m_device->addDelegate(self);
            m_statusObserver = m_manager->statusObserverWithDevice(m_device);
            // The manager may give no observer; the state is then taken from availability alone.
            if (m_statusObserver)
                m_statusObserver->subscribeDelegate(self, { kMPDeviceStatusInfoStatusKey, kMPDeviceStatusInfoAlertsKey });
        }
        // Subclass hook: the new device and observer are already in place, but the header still
        // shows the old content.
        afterDeviceChange();
    }
    // Also runs for the same device, so a caller can refresh the name by passing it again.
    updateView();
}

void MPBriefDeviceInfoViewController::updateView()
{
    ++m_updateCount;
    // The conditional yields a temporary optional, which the const reference keeps alive to the
    // end of the method.
    const auto& name = m_device ? m_device->name() : std::nullopt;
    const auto bundle = platform::Bundle::mainBundle();
    // A missing name and an empty one both give the search text. A real name serves as lookup key
    // and as fallback.
    m_deviceInfoViewInterface->titleLabel()->setText(name && !name->empty() ? bundle->localizedString(*name, *name)
                                                                            : bundle->localizedString("cSearchForPrinter", "cSearchForPrinter"));
    m_deviceInfoViewInterface->setState(deviceInfoViewState());
    m_deviceInfoView->layoutIfNeeded();
    // Asks for the view only if it is loaded, so an update does not itself cause loading.
    if (auto root = viewIfLoaded())
        root->layoutIfNeeded();
}

platform::Color MPBriefDeviceInfoViewController::textColor() const
{
    return MPCellTheme::isPad() ? platform::Color(0.44, 0.44, 0.44, 1) : platform::Color(0.09, 0.59, 0.83, 1);
}

// The checks run from strongest to weakest. No device or an unavailable one gives 0; an available
// one without an IP address or observer gives 1, without asking for a general state; otherwise a
// warning gives 2, an error 3 and anything else 1.
unsigned MPBriefDeviceInfoViewController::deviceInfoViewState() const
{
    if (!m_device || !m_device->isAvailable())
        return kMPBriefDeviceInfoViewStateUnavailable;
    if (m_device->IPAddresses().empty() || !m_statusObserver)
        return kMPBriefDeviceInfoViewStateFine;
    switch (m_statusObserver->generalState()) {
    case kMPDeviceGeneralStateWarning: return kMPBriefDeviceInfoViewStateWarning;
    case kMPDeviceGeneralStateError: return kMPBriefDeviceInfoViewStateError;
    default: return kMPBriefDeviceInfoViewStateFine;
    }
}

// Ignores which attribute changed and compares results. If an alert changes while the state stays
// 2, nothing is redrawn.
void MPBriefDeviceInfoViewController::statusObserverDidChangeAttribute(MPStatusObserver&, const std::string&)
{
    if (deviceInfoViewState() != m_deviceInfoViewInterface->state())
        updateView();
}

void MPBriefDeviceInfoViewController::deviceStateDidChange(MPDevice&)
{
    // Compared with what the header shows, not only with the last state seen
    // on a device change: that one starts at 0 and would leave a printer
    // that is lost right after it was shown green.
    const unsigned state = deviceInfoViewState();
    // For a printer shown as 1 and then lost, the new state 0 equals the initial m_currentState,
    // but differs from the header's 1, so the second test causes the redraw.
    if (state != m_currentState || state != m_deviceInfoViewInterface->state()) {
        m_currentState = state;
        updateView();
    }
}

// The identifiers are fixed here. With an empty set, no interface can match and the state is
// always Unavailable.
std::shared_ptr<MPBriefInterfaceInfoViewController> MPBriefInterfaceInfoViewController::initWithInterfaceIdentifiers(
    std::set<std::string> identifiers, std::shared_ptr<MPDevicesManager> manager)
{
    auto controller = std::make_shared<MPBriefInterfaceInfoViewController>();
    controller->m_interfaceIdentifiers = std::move(identifiers);
    controller->setUpView(std::move(manager));
    return controller;
}

void MPBriefInterfaceInfoViewController::viewDidLoad()
{
    // Set before the base method, whose updateView() then lays out the text in this font.
    deviceInfoView().titleLabel()->setFont(MPCellTheme::regularCustomFontWithSize(MPCellTheme::isPad() ? 18 : 15));
    MPBriefDeviceInfoViewController::viewDidLoad();
}

// Removes this delegate from the scanners manager and printer; the base destructor runs afterwards
// and releases the status observer and device.
MPBriefInterfaceInfoViewController::~MPBriefInterfaceInfoViewController()
{
    if (m_scannersManager)
        m_scannersManager->removeDelegate(this);
    if (m_printer)
        m_printer->removeDelegate(this);
}

void MPBriefInterfaceInfoViewController::updateWithDevice(const std::shared_ptr<MPDevice>& device)
{
    // The base call must come first because updateInterfaces() reads device(). Its redraw is
    // already correct, since the state is computed from the device's interfaces and not from
    // m_printer or m_scanner.
    MPBriefDeviceInfoViewController::updateWithDevice(device);
    updateInterfaces();
}

void MPBriefInterfaceInfoViewController::setPrinter(std::shared_ptr<GBPrinter> printer)
{
    // Avoids removing and adding the delegate again when the device changes nothing about the
    // printer.
    if (printer == m_printer)
        return;
    if (m_printer)
        m_printer->removeDelegate(this);
    m_printer = std::move(printer);
    if (m_printer)
        m_printer->addDelegate(std::static_pointer_cast<MPBriefInterfaceInfoViewController>(shared_from_this()));
}

void MPBriefInterfaceInfoViewController::updateInterfaces()
{
    // Gives null for a missing device, interface or object, and the casts below also give null for
    // another type. Clearing the device therefore drops the old printer and its subscription.
    const auto objectOf = [this](const char* identifier) -> std::shared_ptr<platform::Object> {
        auto interface = device() ? device()->interfaceForIdentifier(identifier) : nullptr;
        return interface ? interface->object() : nullptr;
    };
    if (m_interfaceIdentifiers.contains("print"))
        setPrinter(std::dynamic_pointer_cast<GBPrinter>(objectOf("print")));
    if (m_interfaceIdentifiers.contains("scan")) {
        m_scanner = std::dynamic_pointer_cast<MPScanner>(objectOf("scan"));
        // Subscribes once and stays subscribed across device changes until destruction; m_scanner
        // alone decides which events matter.
        if (!m_scannersManager) {
            m_scannersManager = MPScannersManager::defaultManager();
            m_scannersManager->addDelegate(std::static_pointer_cast<MPBriefInterfaceInfoViewController>(shared_from_this()));
        }
    }
}

// The flag is not used, because updateView() reads availability afresh from the device.
void MPBriefInterfaceInfoViewController::printerDidBecomeAvailable(GBPrinter&, bool)
{
    updateView();
}

void MPBriefInterfaceInfoViewController::scannersManagerScannerIsAvailable(MPScannersManager&, const std::shared_ptr<MPScanner>& scanner, bool)
{
    // The null test is needed: without it a null argument would match a null m_scanner.
    if (scanner && scanner == m_scanner)
        updateView();
}

platform::Color MPBriefInterfaceInfoViewController::textColor() const
{
    return platform::Color::black();
}

// Keeps the base state if at least one of the named interfaces is available, and otherwise lowers
// it to 0. With "print" and "scan" named and a base state of 2, an available scanner alone keeps
// 2; with neither available the result is 0.
unsigned MPBriefInterfaceInfoViewController::deviceInfoViewState() const
{
    const unsigned state = MPBriefDeviceInfoViewController::deviceInfoViewState();
    if (state == kMPBriefDeviceInfoViewStateUnavailable || !device())
        return state;
    for (const auto& identifier : m_interfaceIdentifiers) {
        auto interface = device()->interfaceForIdentifier(identifier);
        if (interface && interface->isAvailable())
            return state;
    }
    return kMPBriefDeviceInfoViewStateUnavailable;
}
