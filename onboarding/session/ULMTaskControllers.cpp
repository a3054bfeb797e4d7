/*
 * Runs a piece of set-up interface from start to end and passes its outcome to two separate
 * callbacks: the application's task completion and the answer to the service action. Starting
 * stores the view host and the completion; for a web page it also creates the web view and loads
 * the frame URL. Load callbacks then drive progress, the first answer, the back button or the
 * failure alert. A web page ends through performAction, which calls reportTaskCompletion. Both
 * callbacks are one-shot, and a shared_ptr must own the controller, since several steps use
 * shared_from_this.
 */
#include "onboarding/session/ULMTaskControllers.h"

#include "onboarding/framework/ULMError.h"
#include "onboarding/framework/ULMQRBError.h"
#include "onboarding/session/ULMSettings.h"
#include "platform/foundation/Bundle.h"

ULMBaseTaskController::ULMBaseTaskController(std::vector<platform::URL> deviceURLs, std::shared_ptr<QRBTaskHost> host, ULMCompletionHandler completion)
    : m_deviceURIs(std::move(deviceURLs))
    , m_host(std::move(host))
    , m_ULMCompletionHandler(std::move(completion))
{
}

void ULMBaseTaskController::startTaskWithViewHost(const std::shared_ptr<QRBTaskViewHost>& viewHost, CompletionHandler completionHandler)
{
    checkThread();
    // A second start while running is ignored, so the first view host and completion stay in
    // force. Once ended, the controller can be started again, and the old end action is cleared
    // below.
    if (m_started)
        return;
    m_viewHost = viewHost;
    m_taskCompletionHandler = std::move(completionHandler);
    m_started = true;
    m_endAction.reset();
    if (auto delegate = m_delegate.lock())
        delegate->taskControllerDidStart(*this);
}

// The refusal handler is never called; a refusal shows only as false, returned before a start or
// when performAction declines. The base performAction returns true without ending anything, so a
// subclass must override it to reach reportTaskCompletion. Cancel and finish work the same way.
bool ULMBaseTaskController::suspendTaskWithRefusalHandler(std::function<void()>)
{
    return m_started && performAction(QRBTaskActionSuspend);
}

bool ULMBaseTaskController::cancelTaskWithRefusalHandler(std::function<void()>)
{
    return m_started && performAction(QRBTaskActionCancel);
}

bool ULMBaseTaskController::finishTaskWithRefusalHandler(std::function<void()>)
{
    return m_started && performAction(QRBTaskActionFinish);
}

void ULMBaseTaskController::reportTaskCompletion(int action, const platform::Value& results)
{
    checkThread();
    if (!m_started)
        return;
    // The completion below may drop the last outside reference to this controller, and members are
    // still used after it.
    auto keepAlive = shared_from_this();
    // Cleared before any callback runs, so a nested report finds the task already ended and
    // returns.
    m_started = false;
    m_endAction = action;
    if (auto host = std::move(m_viewHost))
        host->transitionToView(nullptr);
    m_viewHost = nullptr;
    // A moved-from std::function has an unspecified value, so the member is set to null by hand.
    // This comes before the call, so that a completion stored by a restart from inside the
    // callback is not wiped.
    if (auto completion = std::move(m_taskCompletionHandler)) {
        m_taskCompletionHandler = nullptr;
        completion(action, results);
    }
    // The application may have let the session go (cleanup) meanwhile.
    if (auto delegate = m_delegate.lock())
        delegate->taskControllerDidPerformAction(*this, action);
}

void ULMBaseTaskController::reportULMActionResult(const ULMResultPtr& result)
{
    // The handler is taken out before it runs, so the first result wins: after 0 for a loaded
    // page, a later -6 goes nowhere. After cleanup() the result is dropped.
    if (auto handler = std::move(m_ULMCompletionHandler)) {
        m_ULMCompletionHandler = nullptr;
        handler(result);
    }
}

// Without a view host nothing is shown and the completion handler is not called, so callers can't
// count on an answer.
void ULMBaseTaskController::reportError(const platform::Error& error, std::function<void(int)> completionHandler)
{
    if (m_viewHost)
        m_viewHost->runAlertWithError(error, std::move(completionHandler));
}

bool ULMBaseTaskController::presentUserCredentials(const std::shared_ptr<QRBPrinterAuthenticationChallenge>& challenge)
{
    if (!m_viewHost || !m_viewHost->implementsPresentUserCredentialsDialog())
        return false;
    m_viewHost->presentUserCredentialsDialog(challenge);
    return true;
}

void ULMBaseTaskController::cleanup()
{
    m_ULMCompletionHandler = nullptr;
    m_delegate.reset();
}

ULMDisplayWebFrameTaskController::ULMDisplayWebFrameTaskController(std::vector<platform::URL> deviceURLs, platform::URL frameURL,
    std::shared_ptr<QRBTaskHost> host, ULMCompletionHandler completion)
    : ULMBaseTaskController(std::move(deviceURLs), std::move(host), std::move(completion))
    , m_frameURL(std::move(frameURL))
{
}

ULMDisplayWebFrameTaskController::~ULMDisplayWebFrameTaskController()
{
    if (m_webView)
        m_webView->setDelegate({});
}

const std::vector<std::string>& ULMDisplayWebFrameTaskController::ULMExternalHosts()
{
    // Read on the first call and kept for the process; later changes to the setting have no effect
    // here.
    static const std::vector<std::string> hosts = ULMSettings::externalHosts();
    return hosts;
}

platform::Error ULMDisplayWebFrameTaskController::makeWebFrameLoadingError(const std::optional<platform::Error>& loadError)
{
    // The order fixes the index the alert hands back: 0 is cancel, 1 is try again.
    // handleWebViewLoadingError depends on it.
    platform::Value options = platform::Value::array({ platform::localized("cCancel"), platform::localized("cTryAgain") });
    platform::Value userInfo = platform::Value::dictionary({
        { platform::Error::kLocalizedDescriptionKey, platform::localized("cCannotSetupThzAdadeer") },
        { ULMQRBErrorKeys::kLocalizedRecoverySuggestion, platform::localized("cMakeSureYourMobileDeviceIsConnectedToTheInternet") },
        { ULMQRBErrorKeys::kLocalizedRecoveryOptions, options },
    });
    platform::Error error(ULMError::kDomain, ULMErrorTransferFailed, userInfo);
    return loadError ? error.withUnderlyingError(*loadError) : error;
}

std::weak_ptr<ULMDisplayWebFrameTaskController> ULMDisplayWebFrameTaskController::weakSelf()
{
    return std::static_pointer_cast<ULMDisplayWebFrameTaskController>(shared_from_this());
}

void ULMDisplayWebFrameTaskController::becomeWebViewDelegate()
{
    if (m_webView)
        m_webView->setDelegate(std::weak_ptr<platform::WebViewDelegate>(std::static_pointer_cast<ULMDisplayWebFrameTaskController>(shared_from_this())));
}

std::string ULMDisplayWebFrameTaskController::currentURL() const
{
    return m_webView ? m_webView->request().url : std::string();
}

void ULMDisplayWebFrameTaskController::startTaskWithViewHost(const std::shared_ptr<QRBTaskViewHost>& viewHost, CompletionHandler completionHandler)
{
    // The base ignores a second start too, but does not tell its caller; without this check a
    // running page would have its web view replaced.
    if (isStarted())
        return;
    ULMBaseTaskController::startTaskWithViewHost(viewHost, std::move(completionHandler));
    m_webView = std::make_shared<platform::WebView>(platform::Rect { 0, 0, 100, 100 });
    if (auto host = this->viewHost())
        host->startProgress(0, platform::localized("cConnectingToZarvoEllipsis"), std::nullopt, nullptr);
    becomeWebViewDelegate();
    loadFrameURL();
}

void ULMDisplayWebFrameTaskController::loadFrameURL()
{
    if (m_loadingActionRequest || !m_webView)
        return;
    // Marks the next finished load as the one that answers the service. A failed load leaves it
    // set, so a successful retry still shows the page and reports 0.
    m_loadingActionRequest = true;
    m_webView->loadRequest(platform::WebRequest(m_frameURL.absoluteString()));
}

void ULMDisplayWebFrameTaskController::didStartLoad(platform::WebView&)
{
    if (auto host = viewHost())
        host->startProgress(0, platform::localized("cConnectingToZarvoEllipsis"), std::nullopt, nullptr);
}

void ULMDisplayWebFrameTaskController::didFinishLoad(platform::WebView&)
{
    // Answering the service runs an outside handler, which may release this controller while the
    // steps below still need it.
    auto keepAlive = shared_from_this();
    auto host = viewHost();
    if (host)
        host->stopProgress();
    if (m_loadingActionRequest) {
        m_loadingActionRequest = false;
        if (host)
            host->transitionToView(m_webView);
        reportULMActionResult(ULMMakeActionResult(0, std::nullopt));
        if (host)
            host->stopProgress();
    } else if (m_webView) {
        // Later loads answer nothing. An empty body counts as a page still loading, so progress is
        // shown again instead of being stopped.
        std::string body = m_webView->stringByEvaluatingJavaScript("document.body.innerHTML");
        if (host) {
            if (!body.empty())
                host->stopProgress();
            else
                host->startProgress(0, platform::localized("cLoadingEllipsis"), std::nullopt, nullptr);
        }
    }
    if (m_webView)
        m_webView->setHidden(false);
    postProcessWebNavigation();
}

void ULMDisplayWebFrameTaskController::postProcessWebNavigation()
{
    // The state is updated before the URL is recorded. Going from set-up page A to external page B
    // sets m_outFromULM first, so m_lastULMResourceURL stays A, the page whose return ends the
    // trip.
    updateBackButtonState();
    if (!m_outFromULM)
        m_lastULMResourceURL = currentURL();
}

void ULMDisplayWebFrameTaskController::updateBackButtonState()
{
    auto host = viewHost();
    std::string current = currentURL();
    if (m_outFromULM) {
        // Only the exact URL that was left hides the button; other pages visited meanwhile keep
        // it.
        if (m_lastULMResourceURL && *m_lastULMResourceURL == current) {
            if (host)
                host->hideBackButton();
            m_outFromULM = false;
        }
        return;
    }
    auto parsed = platform::URL::parse(current);
    std::optional<std::string> pageHost = parsed ? parsed->host() : std::nullopt;
    if (!pageHost)
        return;
    const auto& external = ULMExternalHosts();
    // Hosts are compared as whole strings, so a subdomain of a listed host does not count as
    // external.
    if (std::find(external.begin(), external.end(), *pageHost) == external.end())
        return;
    m_outFromULM = true;
    if (host) {
        // This controller holds the view host, which may keep the handler; a strong capture could
        // then form a cycle.
        auto weak = weakSelf();
        host->showBackButtonWithHandler([weak] {
            auto self = weak.lock();
            if (!self || !self->m_webView)
                return;
            if (self->m_webView->canGoBack())
                self->m_webView->goBack();
            else
                self->m_webView->loadRequest(platform::WebRequest(self->m_frameURL.absoluteString()));
        });
    }
}

void ULMDisplayWebFrameTaskController::didFailLoad(platform::WebView&, const platform::Error& error)
{
    handleWebViewLoadingError(error);
}

void ULMDisplayWebFrameTaskController::handleWebViewLoadingError(const platform::Error& error)
{
    auto keepAlive = shared_from_this();
    platform::WebRequest retry(currentURL().empty() ? m_frameURL.absoluteString() : currentURL());
    auto host = viewHost();
    if (host)
        host->stopProgress();
    if (m_webView) {
        // Detached first, so that stopping can't report another failure to this controller. Trying
        // again attaches it anew before loading.
        m_webView->setDelegate({});
        m_webView->stopLoading();
    }
    if (!isStarted() || !host)
        return;
    auto weak = weakSelf();
    host->runAlertWithError(makeWebFrameLoadingError(error), [weak, retry, error](int option) {
        auto self = weak.lock();
        if (!self)
            return;
        if (option != 0) {
            self->becomeWebViewDelegate();
            if (auto viewHost = self->viewHost())
                viewHost->startProgress(0, platform::localized("cConnectingToZarvoEllipsis"), std::nullopt, nullptr);
            if (self->m_webView)
                self->m_webView->loadRequest(retry);
            return;
        }
        // The service gets -6 before the task ends, because ending calls the application, which
        // may drop the handler through cleanup().
        self->reportULMActionResult(ULMMakeActionResult(-6, ULMError::errorWithCode(ULMErrorWebFrameLoadFailed, error)));
        self->performAction(QRBTaskActionCancel);
    });
}

bool ULMDisplayWebFrameTaskController::performAction(int action)
{
    if (action == QRBTaskActionFinish)
        m_completed = true;
    if (m_webView) {
        m_webView->setDelegate({});
        m_webView->stopLoading();
    }
    reportTaskCompletion(action, platform::Value());
    return true;
}
