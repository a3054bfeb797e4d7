/*
 * Drives the onboarding as a loop around the setup session: start() shows the prepare page and
 * asks for a task, handleResolvedTask runs it, and its finish action asks for the next, until the
 * session is completed or cancelled. The first result waits behind the prepare page's Continue
 * button; later ones are acted on at once. Which page is current decides between the two, so
 * present() must record it before results arrive. Errors, skipping and cancelling lead to the same
 * end, finishFlow, which clears the alerts, tells the delegate and sends the events. Most
 * callbacks hold the controller weakly, because it owns the pages and the session that store them.
 */
#include "setup/onboarding/MPULMWorkflowController.h"

#include "cloudprint/account/MPOAuthCenter.h"
#include "core/network/MPIPAddress.h"
#include "onboarding/framework/ULMQRBError.h"
#include "onboarding/session/ULMDeviceSetupSession.h"
#include "onboarding/session/ULMSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "setup/onboarding/MPTOVAULMDeviceInterface.h"
#include "setup/onboarding/MPULMAlertViewHolder.h"
#include "setup/onboarding/MPULMPrepareToConnectViewController.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"
#include "ui/MPBarItemButton.h"

namespace {

constexpr unsigned kPrinterPort = 9100;

// The URL's host as an address: a literal IPv4 or IPv6 address (brackets
// and a scope taken off); nothing for a host name.
std::shared_ptr<MPIPAddress> addressOfURL(const platform::URL& url)
{
    auto host = url.host();
    if (!host || host->empty())
        return nullptr;
    std::string text = *host;
    // "[fe80::1%en0]" first loses its brackets and then everything from the percent sign, leaving
    // "fe80::1". A bare "[]" is too short to be unwrapped.
    if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    // A link-local address takes the scope of the Wi-Fi interface when made.
    if (auto scope = text.find('%'); scope != std::string::npos)
        text.erase(scope);
    return MPIPAddress::addressWithString(text, kPrinterPort);
}

// The session's view of the host: the session keeps its task host, and
// the host keeps the session, so the session gets this forwarder, which
// does not keep the host.
class TaskHostForwarder : public QRBTaskHost {
public:
    explicit TaskHostForwarder(std::weak_ptr<QRBTaskHost> host) : m_host(std::move(host)) { }

    platform::Value attributeForName(const std::string& name) override
    {
        // The host is locked anew for each call and stays alive while the call runs. Once it is
        // gone, reads answer a null value or an empty string and writes do nothing, so a session
        // that outlives it can still call.
        auto host = m_host.lock();
        return host ? host->attributeForName(name) : platform::Value();
    }
    platform::Value deviceAttributeForName(const std::string& name, const platform::URL& URI) override
    {
        auto host = m_host.lock();
        return host ? host->deviceAttributeForName(name, URI) : platform::Value();
    }
    void setDeviceAttribute(const platform::Value& value, const std::string& name, const platform::URL& URI) override
    {
        if (auto host = m_host.lock())
            host->setDeviceAttribute(value, name, URI);
    }
    void removeDeviceAttributeForName(const std::string& name, const platform::URL& URI) override
    {
        if (auto host = m_host.lock())
            host->removeDeviceAttributeForName(name, URI);
    }
    std::shared_ptr<void> startLoadingDeviceAttributesForNames(const std::vector<std::string>&, const platform::URL&,
        std::function<void(const platform::Value&)>) override
    {
        return nullptr;
    }
    void cancelLoadingDeviceAttributes(const std::shared_ptr<void>&) override { }
    std::string name() const override
    {
        auto host = m_host.lock();
        return host ? host->name() : std::string();
    }
    std::string version() const override
    {
        auto host = m_host.lock();
        return host ? host->version() : std::string();
    }

private:
    std::weak_ptr<QRBTaskHost> m_host;
};

} // namespace

MPULMWorkflowController::MPULMWorkflowController(unsigned agreementOptions)
    : m_agreementOptions(agreementOptions)
{
}

std::shared_ptr<MPULMWorkflowController> MPULMWorkflowController::initWithDeviceURIs(std::vector<platform::URL> deviceURIs,
    unsigned agreementOptions)
{
    std::vector<std::shared_ptr<MPIPAddress>> addresses;
    for (const auto& url : deviceURIs)
        if (auto address = addressOfURL(url))
            addresses.push_back(std::move(address));
    auto deviceInterface = MPTOVAULMDeviceInterface::initWithDeviceURIs(std::move(addresses));
    if (!deviceInterface)
        return nullptr;
    auto controller = std::make_shared<MPULMWorkflowController>(agreementOptions);
    controller->m_deviceURIs = std::move(deviceURIs);
    controller->m_deviceInterface = std::move(deviceInterface);
    return controller;
}

MPULMWorkflowController::~MPULMWorkflowController()
{
    if (m_prepareToConnectViewController)
        m_prepareToConnectViewController->setDelegate({});
    if (m_ULMContentViewController)
        m_ULMContentViewController->setDelegate({});
    // The queue is emptied before the holders are dismissed. The weak pointers to this controller
    // have expired by now, so the closures made in showAlert return without touching it.
    auto alerts = std::move(m_pendingAlerts);
    m_pendingAlerts.clear();
    for (const auto& holder : alerts)
        holder->dismissAnimated(false);
}

bool MPULMWorkflowController::isFinished() const
{
    // Before start() there is no session, and the answer is false.
    return m_setupSession && m_setupSession->isSetupCompleted();
}

bool MPULMWorkflowController::isCanceled() const
{
    return m_setupSession && m_setupSession->isSetupCancelled();
}

void MPULMWorkflowController::setPrepareToConnectViewController(std::shared_ptr<MPULMPrepareToConnectViewController> page)
{
    if (m_prepareToConnectViewController)
        m_prepareToConnectViewController->setDelegate({});
    m_prepareToConnectViewController = std::move(page);
    // A weak pointer to this object exists only once a shared pointer owns it, so pages must not
    // be set from the constructor.
    if (m_prepareToConnectViewController)
        m_prepareToConnectViewController->setDelegate(weak_from_this());
}

void MPULMWorkflowController::setULMContentViewController(std::shared_ptr<MPULMContentViewController> page)
{
    if (m_ULMContentViewController)
        m_ULMContentViewController->setDelegate({});
    m_ULMContentViewController = std::move(page);
    if (m_ULMContentViewController)
        m_ULMContentViewController->setDelegate(weak_from_this());
}

void MPULMWorkflowController::present(const std::shared_ptr<platform::ViewController>& page)
{
    // Recorded before the delegate is told, and even when there is none, since the handling of
    // tasks, errors and progress titles compares against it.
    m_currentViewController = page;
    if (auto d = delegate())
        d->ULMControllerWantsPresentViewController(*this, page);
}

void MPULMWorkflowController::start()
{
    m_thread.check();
    // A controller made with the plain constructor has no device interface and serves as a task
    // host only; starting it does nothing.
    if (m_started || !m_deviceInterface)
        return;
    m_started = true;
    setPrepareToConnectViewController(std::make_shared<MPULMPrepareToConnectViewController>());
    // The prepare page has to be current before the first task is requested; otherwise a quick
    // answer would start the task with no content page to host it.
    present(m_prepareToConnectViewController);
    m_setupSession = ULMDeviceSetupSession::create(m_deviceURIs, m_deviceInterface,
        std::make_shared<TaskHostForwarder>(std::static_pointer_cast<QRBTaskHost>(shared_from_this())));
    resolveNextULMTask();
}

void MPULMWorkflowController::resolveNextULMTask()
{
    if (!m_setupSession)
        return;
    // Checked on every round, because a task's finish action returns here and the session may have
    // ended with that task.
    if (m_setupSession->isSetupCompleted() || m_setupSession->isSetupCancelled()) {
        finishFlow();
        return;
    }
    std::weak_ptr<MPULMWorkflowController> weakSelf = weak_from_this();
    (void)m_setupSession->resolveNextTask(
        [weakSelf](const std::string& title) {
            auto self = weakSelf.lock();
            // Progress titles are shown only while the content page is on screen; the prepare page
            // has its own spinner, and titles arriving then are dropped.
            if (self && self->m_ULMContentViewController && self->m_currentViewController == self->m_ULMContentViewController)
                self->m_ULMContentViewController->showProgressTitle(title);
        },
        nullptr,
        [weakSelf](const std::shared_ptr<QRBTaskController>& task, const std::optional<platform::Error>& error) {
            if (auto self = weakSelf.lock())
                self->handleResolvedTask(task, error);
        });
}

void MPULMWorkflowController::handleResolvedTask(const std::shared_ptr<QRBTaskController>& task, const std::optional<platform::Error>& error)
{
    if (task) {
        // Only the first task meets the prepare page. It is held back until the user taps
        // Continue, while later tasks go straight to the content page.
        if (m_prepareToConnectViewController && m_currentViewController == m_prepareToConnectViewController) {
            std::weak_ptr<MPULMWorkflowController> weakSelf = weak_from_this();
            // The block owns the task, which keeps it alive until the tap, but not the controller:
            // the controller owns the page that stores the block, and a strong pointer would close
            // a cycle.
            m_prepareToConnectViewController->finishPrepareWithCompletion([weakSelf, task] {
                auto self = weakSelf.lock();
                if (!self)
                    return;
                // The content page must be set before startTaskController, which passes it to the
                // task as the view host.
                self->setULMContentViewController(std::make_shared<MPULMContentViewController>());
                self->present(self->m_ULMContentViewController);
                self->startTaskController(task);
            });
        } else {
            startTaskController(task);
        }
        return;
    }
    if (error) {
        handleResolveTaskError(*error);
        return;
    }
    // With neither a task nor an error the session is asked again; the check at the top of
    // resolveNextULMTask ends the flow if it is over.
    resolveNextULMTask();
}

void MPULMWorkflowController::startTaskController(const std::shared_ptr<QRBTaskController>& task)
{
    // Held strongly, so the controller lives at least as long as the task keeps this block and can
    // act on its last action.
    auto self = shared_from_this();
    task->startTaskWithViewHost(m_ULMContentViewController, [self](int action, const platform::Value&) {
        if (action == QRBTaskActionCancel) {
            // The session is cancelled before the flow ends because finishFlow derives its event
            // label from the session's cancelled state. Actions other than cancel and finish are
            // ignored.
            if (self->m_setupSession)
                self->m_setupSession->cancel();
            self->finishFlow();
        } else if (action == QRBTaskActionFinish) {
            self->resolveNextULMTask();
        }
    });
}

void MPULMWorkflowController::handleResolveTaskError(const platform::Error& error)
{
    // An error found during preparation also waits for Continue: the page becomes ready as if a
    // task had come, and the tap brings up the alert instead.
    if (m_prepareToConnectViewController && m_currentViewController == m_prepareToConnectViewController) {
        std::weak_ptr<MPULMWorkflowController> weakSelf = weak_from_this();
        m_prepareToConnectViewController->finishPrepareWithCompletion([weakSelf] {
            if (auto self = weakSelf.lock())
                self->presentError();
        });
    } else {
        presentError();
    }
    // Kept for finishFlow, which runs when the alert is answered and reports this error in its
    // events.
    m_setupError = error;
}

void MPULMWorkflowController::presentError()
{
    auto alert = std::make_shared<platform::AlertView>(wsow_screens::localized("cProblem"), wsow_screens::localized("cUnableToConnectToZarvo"),
        std::weak_ptr<platform::AlertViewDelegate> {}, wsow_screens::localized("cOk"));
    auto self = shared_from_this();
    // The alert has a single button, so the index does not matter and any answer ends the flow.
    showAlert(alert, [self](int) { self->finishFlow(); });
}

void MPULMWorkflowController::skip()
{
    auto alert = std::make_shared<platform::AlertView>(wsow_screens::localized("cSkip"), wsow_screens::localized("cAreYouSureYouWantToSkip"),
        std::weak_ptr<platform::AlertViewDelegate> {}, wsow_screens::localized("cNo"), std::vector<std::string> { wsow_screens::localized("cYes") });
    std::weak_ptr<MPULMWorkflowController> weakSelf = weak_from_this();
    std::weak_ptr<platform::AlertView> weakAlert = alert;
    showAlert(alert, [weakSelf, weakAlert](int index) {
        auto self = weakSelf.lock();
        auto shown = weakAlert.lock();
        // The cancel button is "No": the alert closes and the onboarding carries on as it was.
        // "Yes" cancels the session first, so that the outcome can be labelled as skipped.
        if (!self || (shown && index == shown->cancelButtonIndex()))
            return;
        if (self->m_setupSession)
            self->m_setupSession->cancel();
        self->finishFlow();
    });
}

void MPULMWorkflowController::presentAlertView(const std::shared_ptr<platform::AlertView>& alert, std::function<void(int index)> handler)
{
    showAlert(alert, std::move(handler));
}

void MPULMWorkflowController::showAlert(const std::shared_ptr<platform::AlertView>& alert, std::function<void(int index)> handler)
{
    std::weak_ptr<MPULMWorkflowController> weakSelf = weak_from_this();
    // This second closure moves the queue on when an alert is over. With A on screen and B and C
    // waiting, it removes A and shows B; with nothing left it shows nothing.
    auto holder = MPULMAlertViewHolder::initWithAlertView(alert, std::move(handler), [weakSelf] {
        auto self = weakSelf.lock();
        if (!self || self->m_pendingAlerts.empty())
            return;
        // The local copy keeps the holder alive past the erase, since the closure now running may
        // belong to that holder and would otherwise be destroyed in the middle of its work.
        auto done = self->m_pendingAlerts.front();
        self->m_pendingAlerts.erase(self->m_pendingAlerts.begin());
        if (!self->m_pendingAlerts.empty())
            self->m_pendingAlerts.front()->show();
    });
    // Without a holder nothing is queued, so the alerts behind it are not blocked.
    if (!holder)
        return;
    m_pendingAlerts.push_back(holder);
    // A size of one means the queue was empty, so this alert can show now; otherwise the closure
    // above shows it in its turn.
    if (m_pendingAlerts.size() == 1)
        holder->show();
}

std::shared_ptr<platform::AlertView> MPULMWorkflowController::shownAlert() const
{
    return m_pendingAlerts.empty() ? nullptr : m_pendingAlerts.front()->alertView();
}

void MPULMWorkflowController::finishFlow()
{
    // The delegate may drop its last reference when told that the step is over, yet members are
    // still read after that call for the events.
    auto keep = shared_from_this();
    if (auto center = MPOAuthCenter::defaultCenter())
        center->initiateAutomaticAuthorization();
    // The queue is taken out and cleared before anything is dismissed. If a dismissal runs the
    // closure from showAlert, it then finds an empty queue and does not bring up the next alert
    // while the flow is closing.
    auto alerts = std::move(m_pendingAlerts);
    m_pendingAlerts.clear();
    for (const auto& holder : alerts)
        holder->dismissAnimated(false);
    if (auto d = delegate())
        d->ULMControllerDidFinish(*this);
    // A failed set-up sends two events and other outcomes only the second. With an error of code
    // ULMQRBErrorSetup both carry "Internet-failure", unless the user also cancelled, in which
    // case the second says "User-skipped".
    if (m_setupError)
        wsow_screens::trackEvent("Zizur", "Setup-complete", m_setupError->code() == ULMQRBErrorSetup ? "Internet-failure" : "ULMError");
    wsow_screens::trackEvent("Zizur", "ZRV-login", GANEventLabel());
}

std::string MPULMWorkflowController::GANEventLabel() const
{
    // Cancelling outranks an error, so a user who skips after a failure is counted as having
    // skipped.
    if (isCanceled())
        return "User-skipped";
    if (m_setupError)
        return m_setupError->code() == ULMQRBErrorSetup ? "Internet-failure" : "ULMError";
    return "Success";
}

platform::BarButtonItemRef MPULMWorkflowController::leftBarButtonItemForZIZURContentViewController(platform::ViewController&)
{
    std::shared_ptr<platform::View> logo = std::make_shared<platform::ImageView>(platform::Image::named("VQ_logo.png"));
    return std::make_shared<platform::BarButtonItem>(logo);
}

platform::BarButtonItemRef MPULMWorkflowController::rightBarButtonItemForZIZURContentViewController(platform::ViewController&)
{
    std::weak_ptr<MPULMWorkflowController> weakSelf = weak_from_this();
    auto button = MPBarItemButton::create(1, wsow_screens::localized("cSkip"), [weakSelf] {
        if (auto self = weakSelf.lock())
            self->skip();
    });
    button->setExclusiveTouch(true);
    return std::make_shared<platform::BarButtonItem>(button);
}

const platform::Value& MPULMWorkflowController::attributes()
{
    // The table is a snapshot: settings, screen size and version are read at the first request,
    // and later changes to them do not show in it.
    if (m_attributesBuilt)
        return m_attributes;
    m_attributesBuilt = true;
    // Each bit is tested on its own. Options of 21 (1 + 4 + 16) turn on deviceDataCollection,
    // webServices and productRegistration, and leave appDataCollection (2) and neatService (8)
    // false rather than absent.
    auto has = [&](unsigned bit) { return (m_agreementOptions & bit) != 0; };
    platform::Rect screen = platform::Screen::main().bounds();
    m_attributes = platform::Value::dictionary({
        { "QRBAgreements", platform::Value::dictionary({
                               { "deviceDataCollection", has(MPAgreementDeviceDataCollection) },
                               { "appDataCollection", has(MPAgreementAppDataCollection) },
                               { "webServices", has(MPAgreementWebServices) },
                               { "neatService", has(MPAgreementNeatService) },
                           }) },
        { "QRBFeatures", platform::Value::dictionary({ { "productRegistration", has(MPAgreementProductRegistration) } }) },
        // Settings, not program constants: the credentials the onboarding
        // service issued for this application.
        { "ULMClientIdentifier", ULMSettings::text(ULMSettings::kClientIdentifier) },
        { "ULMClientSecret", ULMSettings::text(ULMSettings::kClientSecret) },
        { "ULMOSVersion", platform::Device::currentDevice()->systemVersion() },
        { "ULMOSType", "iOS" },
        { "ULMClientVersion", version() },
        { "ULMClientScreenWidth", screen.width() },
        { "ULMClientScreenHeight", screen.height() },
        { "connectivity", "Network" },
    });
    return m_attributes;
}

platform::Value MPULMWorkflowController::attributeForName(const std::string& name)
{
    m_thread.check();
    const platform::Value& table = attributes();
    // An unknown name gives a null value.
    return table.contains(name) ? table[name] : platform::Value();
}

platform::Value MPULMWorkflowController::deviceAttributeForName(const std::string& name, const platform::URL&)
{
    m_thread.check();
    return m_deviceAttributes.contains(name) ? m_deviceAttributes[name] : platform::Value();
}

void MPULMWorkflowController::setDeviceAttribute(const platform::Value& value, const std::string& name, const platform::URL&)
{
    m_thread.check();
    // A null leaves any earlier value in place; taking one out needs removeDeviceAttributeForName.
    if (value.isNull())
        return;
    m_deviceAttributes.set(name, value);
}

void MPULMWorkflowController::removeDeviceAttributeForName(const std::string& name, const platform::URL&)
{
    m_thread.check();
    m_deviceAttributes.remove(name);
}

std::shared_ptr<void> MPULMWorkflowController::startLoadingDeviceAttributesForNames(const std::vector<std::string>&, const platform::URL&,
    std::function<void(const platform::Value&)>)
{
    // Nothing is loaded in the background: there is no token, the block is not called, and so
    // cancelling has nothing to stop.
    return nullptr;
}

void MPULMWorkflowController::cancelLoadingDeviceAttributes(const std::shared_ptr<void>&)
{
}

std::string MPULMWorkflowController::name() const
{
    auto bundle = platform::Bundle::mainBundle();
    return bundle ? bundle->objectForInfoDictionaryKey("CFBundleDisplayName").stringValue() : std::string();
}

std::string MPULMWorkflowController::version() const
{
    // Also feeds "ULMClientVersion" in the attribute table; without a main bundle it is an empty
    // string.
    auto bundle = platform::Bundle::mainBundle();
    return bundle ? bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue() : std::string();
}
