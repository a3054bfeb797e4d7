/*
 * Makes the printer named in an application URL the current one and tells a delegate how that
 * ended. A valid URL starts a search behind a progress screen; the answer arrives as a device
 * change, which finishes at once, or as a failure, which shows a screen whose closing finishes the
 * flow. m_isManagersDelegate marks a running search: it is set before the search starts and
 * cleared before a result is passed on, so late or repeated answers are ignored. The controller
 * has to be owned by a shared pointer, because it hands itself to the devices.
 */
#include "app/launch/MPCurrentDeviceSetupController.h"

#include "app/shell/MPMainViewController.h"
#include "core/http/NSURL+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "ui/MPBarItemButton.h"
#include "ui/MPNavigationController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPCurrentDeviceSetupController);

namespace mp_current_device_setup_detail {

// A DNS-SD service instance name is one label of at most 63 octets.
constexpr std::size_t kMaximumServiceNameLength = 63;

// Makers for the two printer screens. When one is not set, or returns null, the controller falls
// back to plainScreen.
struct Factories {
    MPCurrentDeviceSetupController::ConnectScreenFactory connect;
    MPCurrentDeviceSetupController::UnsupportedScreenFactory unsupported;
};

// One set for all controllers, built at first use, so the setters work at any point of program
// start.
Factories& factories()
{
    static Factories instance;
    return instance;
}

// Removes blanks at both ends and keeps those inside. For "\n Office\t" the first kept index is 2
// and the last is 7, which leaves the six letters of "Office"; text made of blanks only gives the
// empty string.
std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The application's devices manager, relaying its answers to the flow.
class ApplicationDevices final : public MPCurrentDeviceSetupDevices {
public:
    std::shared_ptr<MPDevice> currentDevice() const override { return MPDevicesManager::defaultManager()->currentDevice(); }
    std::vector<std::shared_ptr<MPDevice>> devices() const override { return MPDevicesManager::defaultManager()->devices(); }
    void setCurrentDevice(const std::shared_ptr<MPDevice>& device) override { MPDevicesManager::defaultManager()->setCurrentDevice(device); }
    void startCurrentDeviceSetup(const std::string& name, const std::shared_ptr<MPDevicesManagerDelegate>& delegate) override
    {
        auto manager = MPDevicesManager::defaultManager();
        if (!manager->isStarted())
            manager->start();
        // Registered before the search starts, so that an answer given during the call is not
        // missed.
        manager->addDelegate(delegate);
        manager->startCurrentDeviceSetupWithDeviceDescriptor(std::make_shared<MPDeviceDescriptor>(name, nullptr));
    }
    void cancelStartedCurrentDeviceSetup() override { MPDevicesManager::defaultManager()->cancelStartedCurrentDeviceSetup(); }
    void removeDelegate(const MPDevicesManagerDelegate* delegate) override { MPDevicesManager::defaultManager()->removeDelegate(delegate); }
};

// The stand-in for a printer screen that is not installed: a titled screen
// whose done item ends it.
platform::ViewControllerRef plainScreen(const std::string& title, const std::shared_ptr<platform::BarButtonItem>& done)
{
    auto screen = std::make_shared<platform::ViewController>();
    screen->setTitle(title);
    screen->navigationItem().setRightBarButtonItem(done);
    return screen;
}

} // namespace mp_current_device_setup_detail

std::shared_ptr<MPCurrentDeviceSetupDevices> MPCurrentDeviceSetupDevices::applicationDevices()
{
    return std::make_shared<mp_current_device_setup_detail::ApplicationDevices>();
}

void MPCurrentDeviceSetupController::setConnectScreenFactory(ConnectScreenFactory factory)
{
    mp_current_device_setup_detail::factories().connect = std::move(factory);
}

void MPCurrentDeviceSetupController::setUnsupportedScreenFactory(UnsupportedScreenFactory factory)
{
    mp_current_device_setup_detail::factories().unsupported = std::move(factory);
}

MPCurrentDeviceSetupController::MPCurrentDeviceSetupController()
    : MPCurrentDeviceSetupController(MPCurrentDeviceSetupDevices::applicationDevices())
{
}

MPCurrentDeviceSetupController::MPCurrentDeviceSetupController(std::shared_ptr<MPCurrentDeviceSetupDevices> devices)
    : m_devices(std::move(devices))
{
}

// Ends a running search and its progress screen without telling the delegate. The removal goes by
// plain pointer, because no shared reference to this object can be made any more.
MPCurrentDeviceSetupController::~MPCurrentDeviceSetupController()
{
    if (m_isManagersDelegate) {
        m_devices->cancelStartedCurrentDeviceSetup();
        m_devices->removeDelegate(this);
    }
    if (m_progressController)
        m_progressController->dismiss();
}

// Gives the empty string for every refusal, so callers need a single check. Decoding comes first
// because the later rules apply to the real name: "%00" turns into a NUL only then, and
// "%E2%82%AC" counts as three octets, not nine.
std::string MPCurrentDeviceSetupController::bonjourNameForURL(const platform::URL& url)
{
    auto raw = NSURL_MPExtension::valueOfQueryParameter(url, "bonjour_name");
    if (!raw)
        return {};
    auto decoded = platform::percentDecode(*raw);
    // Code that reads C strings would stop at a NUL and see "Off" where the URL said "Off%00ice".
    if (!decoded || decoded->find('\0') != std::string::npos)
        return {};
    auto name = mp_current_device_setup_detail::trimmed(*decoded);
    if (name.size() > mp_current_device_setup_detail::kMaximumServiceNameLength)
        return {};
    return name;
}

bool MPCurrentDeviceSetupController::isValidDeviceSetupURL(const platform::URL& url)
{
    return url.scheme() == kMPApplicationURLScheme && !bonjourNameForURL(url).empty();
}

// False means that this URL started no search: it names no valid printer, or the named one is
// already current. An invalid URL returns before the stop and leaves an earlier search running,
// while a URL with the current printer ends it.
bool MPCurrentDeviceSetupController::startSetupOfCurrentDeviceWithURL(const platform::URL& url)
{
    if (!isValidDeviceSetupURL(url))
        return false;
    stopSetupOfCurrentDevice();
    const auto name = bonjourNameForURL(url);
    auto current = m_devices->currentDevice();
    if (current && current->name() == name)
        return false;
    m_requestedURL = url;
    showLoadingProgress();
    // Set before the call, because the devices may answer at once and the callbacks ignore
    // everything while this is false.
    m_isManagersDelegate = true;
    m_devices->startCurrentDeviceSetup(name, std::static_pointer_cast<MPCurrentDeviceSetupController>(selfRef()));
    return true;
}

// Works without a running search too; the progress and modal screens are hidden in either case.
// The delegate gets no finish call, so whoever stops the flow has to deal with the pending
// request.
void MPCurrentDeviceSetupController::stopSetupOfCurrentDevice()
{
    if (m_isManagersDelegate) {
        m_devices->cancelStartedCurrentDeviceSetup();
        m_devices->removeDelegate(this);
        m_isManagersDelegate = false;
    }
    hideLoadingProgress();
    if (auto toolbar = UIViewController_UIAdditions::mainToolbarController())
        toolbar->hideModalViewControllerAnimated(false, nullptr);
}

void MPCurrentDeviceSetupController::devicesManagerDidChangeCurrentDevice(MPDevicesManager&) { currentDeviceDidChange(); }

void MPCurrentDeviceSetupController::currentDeviceDidChange()
{
    // The current printer can also change when no search runs, and that must not finish anything.
    // During a search any change counts as its result; the name is not compared.
    if (!m_isManagersDelegate)
        return;
    hideLoadingProgress();
    // Cleared before finish, so that a new search started from the delegate's callback keeps its
    // own mark.
    m_isManagersDelegate = false;
    m_devices->removeDelegate(this);
    finish(m_devices->currentDevice());
}

void MPCurrentDeviceSetupController::devicesManagerDidFailToChangeCurrentDeviceWithDescriptor(MPDevicesManager&,
    const std::shared_ptr<MPDeviceDescriptor>& descriptor, const platform::Error& error)
{
    currentDeviceSetupDidFail(descriptor ? descriptor->name() : std::nullopt, error);
}

// Takes only errors of the set-up domain as the end of a search. The code for unsupported printers
// has its own screen, and every other code leads to the connection screen. The delegate hears
// nothing yet: finish comes when the shown screen is closed.
void MPCurrentDeviceSetupController::currentDeviceSetupDidFail(const std::optional<std::string>& name, const platform::Error& error)
{
    if (!m_isManagersDelegate || error.domain() != kMPCurrentDeviceSetupErrorDomain)
        return; // other failures leave the search running
    hideLoadingProgress();
    m_isManagersDelegate = false;
    m_devices->removeDelegate(this);
    auto toolbar = UIViewController_UIAdditions::mainToolbarController();
    if (error.code() == kMPCurrentDeviceSetupPrinterNotSupported) {
        if (toolbar)
            toolbar->showModalController(unsupportedViewControllerForDeviceName(name.value_or("")), true, nullptr);
        return;
    }
    // Kept for the comparison in connectDeviceControllerShouldDismiss, which tells from it whether
    // another printer was chosen meanwhile.
    m_currentDevice = m_devices->currentDevice();
    if (toolbar)
        toolbar->showModalController(deviceSetupViewController(), true, nullptr);
}

// The progress screen is made at the first search and used again later, so its animation is
// switched on at each showing.
void MPCurrentDeviceSetupController::showLoadingProgress()
{
    if (!m_progressController) {
        m_progressController = std::make_shared<MPDecoratedProgressViewController>();
        m_progressController->setMessage(platform::localized("cSearchingForPrinterEllipsis"));
    }
    m_progressController->setAnimating(true);
    m_progressController->show();
}

void MPCurrentDeviceSetupController::hideLoadingProgress()
{
    if (m_progressController)
        m_progressController->dismiss();
}

std::shared_ptr<platform::BarButtonItem> MPCurrentDeviceSetupController::doneButton()
{
    if (!m_doneButton) {
        // The controller owns the button, so a strong reference in the callback would keep both
        // alive for ever.
        std::weak_ptr<platform::ViewController> weak = selfRef();
        auto button = MPBarItemButton::create(2, platform::localized("cDone"), [weak] {
            if (auto self = std::static_pointer_cast<MPCurrentDeviceSetupController>(weak.lock()))
                self->doneButtonTapped();
        });
        m_doneButton = std::make_shared<platform::BarButtonItem>();
        m_doneButton->setCustomView(button);
    }
    return m_doneButton;
}

// The screen is wrapped in a navigation controller so that its done item has a bar to sit in.
// Without a builder the bar keeps its default look.
platform::ViewControllerRef MPCurrentDeviceSetupController::unsupportedViewControllerForDeviceName(const std::string& name)
{
    const auto& factory = mp_current_device_setup_detail::factories().unsupported;
    auto screen = factory ? factory(name, doneButton()) : nullptr;
    if (!screen)
        screen = mp_current_device_setup_detail::plainScreen(platform::localized("cPrinterNotSupported"), doneButton());
    auto navigation = std::make_shared<MPNavigationController>(screen);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupNavigationBar(navigation->navigationBar());
    return navigation;
}

platform::ViewControllerRef MPCurrentDeviceSetupController::deviceSetupViewController()
{
    // The screen can outlive the controller; with a weak reference a late tap then does nothing.
    std::weak_ptr<platform::ViewController> weak = selfRef();
    auto dismiss = [weak] {
        if (auto self = std::static_pointer_cast<MPCurrentDeviceSetupController>(weak.lock()))
            self->connectDeviceControllerShouldDismiss();
    };
    const auto& factory = mp_current_device_setup_detail::factories().connect;
    auto screen = factory ? factory(dismiss) : nullptr;
    if (!screen) {
        auto done = std::make_shared<platform::BarButtonItem>(platform::localized("cDone"), platform::BarButtonItemStyle::Done,
            [dismiss](platform::BarButtonItem&) { dismiss(); });
        // Only the plain screen is wrapped here. A screen from the factory is shown as it comes,
        // so it has to bring its own bar and call dismiss itself.
        screen = std::make_shared<MPNavigationController>(
            mp_current_device_setup_detail::plainScreen(platform::localized("cPrinterNotFound"), done));
    }
    return screen;
}

void MPCurrentDeviceSetupController::connectDeviceControllerShouldDismiss()
{
    auto device = m_devices->currentDevice();
    // The same device before and after means that no other printer was chosen, so the result
    // becomes null. With "Office Printer" before and "Lab Printer" now, "Lab Printer" is passed
    // on. Without a printer before, whatever is current now goes through, also null.
    if (m_currentDevice && m_currentDevice == device) {
        m_currentDevice.reset();
        device.reset(); // the current printer did not change
    }
    finish(device);
    if (auto toolbar = UIViewController_UIAdditions::mainToolbarController())
        toolbar->hideModalViewControllerAnimated(true, nullptr);
}

// Closes the screen for an unsupported printer. The result is null whatever printer is current, so
// the delegate can tell that the requested one was not set up.
void MPCurrentDeviceSetupController::doneButtonTapped()
{
    finish(nullptr);
    if (auto toolbar = UIViewController_UIAdditions::mainToolbarController())
        toolbar->hideModalViewControllerAnimated(true, nullptr);
}

void MPCurrentDeviceSetupController::finish(const std::shared_ptr<MPDevice>& device)
{
    // The delegate is held weakly: if it is gone the result is dropped, and otherwise the lock
    // keeps it alive during the call.
    if (auto delegate = m_delegate.lock())
        delegate->currentDeviceSetupControllerDidFinishSetupDevice(*this, device);
}
