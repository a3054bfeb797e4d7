#pragma once
// The pieces of user interface the set-up session hands to the
// application: the base task controller, which reports once how it ended
// (to the application first, then to the session), and the web-frame
// controller, which shows the set-up page the service asked for, with a
// back button while the page is on one of the external hosts, and answers
// the service's StartWebFrame action once: 0 when the page first loads,
// -6 when the user gives up after a failed load. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "onboarding/framework/QRBHostProtocols.h"
#include "onboarding/framework/ULMTask.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/ui/WebView.h"

class ULMBaseTaskController;

class ULMTaskControllerDelegate {
public:
    virtual ~ULMTaskControllerDelegate() = default;
    virtual void taskControllerDidStart(ULMBaseTaskController& controller) = 0;
    virtual void taskControllerDidPerformAction(ULMBaseTaskController& controller, int action) = 0;
};

class ULMBaseTaskController : public QRBTaskController, public std::enable_shared_from_this<ULMBaseTaskController> {
public:
    using ULMCompletionHandler = std::function<void(const ULMResultPtr&)>;

    ULMBaseTaskController(std::vector<platform::URL> deviceURLs, std::shared_ptr<QRBTaskHost> host, ULMCompletionHandler completion);

    void startTaskWithViewHost(const std::shared_ptr<QRBTaskViewHost>& viewHost, CompletionHandler completionHandler) override;
    bool suspendTaskWithRefusalHandler(std::function<void()> refusalHandler) override;
    bool cancelTaskWithRefusalHandler(std::function<void()> refusalHandler) override;
    bool finishTaskWithRefusalHandler(std::function<void()> refusalHandler) override;
    bool performReturn() override { return false; }
    bool performAbandon() override { return false; }
    bool performComplete() override { return false; }
    std::shared_ptr<QRBTaskHost> host() const override { return m_host; }
    const std::vector<platform::URL>& deviceURIs() const override { return m_deviceURIs; }
    bool canReturn() const override { return false; }
    bool canAbandon() const override { return false; }
    bool canComplete() const override { return true; }

    // Answers the service action behind the controller, once.
    void reportULMActionResult(const ULMResultPtr& result);
    void reportError(const platform::Error& error, std::function<void(int optionIndex)> completionHandler);
    bool presentUserCredentials(const std::shared_ptr<QRBPrinterAuthenticationChallenge>& challenge);
    // The session lets go: no action answer, no delegate.
    void cleanup();

    bool isStarted() const { return m_started; }
    const std::shared_ptr<QRBTaskViewHost>& viewHost() const { return m_viewHost; }
    void setDelegate(std::weak_ptr<ULMTaskControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<ULMTaskControllerDelegate> delegate() const { return m_delegate.lock(); }
    // How the controller last ended, if it has.
    const std::optional<int>& endAction() const { return m_endAction; }

protected:
    virtual bool performAction(int action) { return true; }
    // Ends the controller: the view leaves the host, the application is
    // told, then the delegate.
    void reportTaskCompletion(int action, const platform::Value& results);
    void checkThread() const { m_thread.check(); }

private:
    std::vector<platform::URL> m_deviceURIs;
    std::shared_ptr<QRBTaskHost> m_host;
    bool m_started { false };
    std::shared_ptr<QRBTaskViewHost> m_viewHost;
    std::weak_ptr<ULMTaskControllerDelegate> m_delegate;
    ULMCompletionHandler m_ULMCompletionHandler;
    CompletionHandler m_taskCompletionHandler;
    std::optional<int> m_endAction;
    platform::ThreadAffinity m_thread;
};

class ULMDisplayWebFrameTaskController : public ULMBaseTaskController, public platform::WebViewDelegate {
public:
    static constexpr const char* kTaskIdentifier = "ULMWebFrame";

    ULMDisplayWebFrameTaskController(std::vector<platform::URL> deviceURLs, platform::URL frameURL, std::shared_ptr<QRBTaskHost> host, ULMCompletionHandler completion);
    ~ULMDisplayWebFrameTaskController() override;

    void startTaskWithViewHost(const std::shared_ptr<QRBTaskViewHost>& viewHost, CompletionHandler completionHandler) override;
    std::string taskIdentifier() const override { return kTaskIdentifier; }
    std::optional<std::string> taskName() const override { return std::nullopt; }
    bool canSuspendTask() const override { return false; }
    bool canCancelTask() const override { return true; }
    bool canFinishTask() const override { return false; }
    bool canComplete() const override { return false; }

    // The error shown when a page fails to load.
    static platform::Error makeWebFrameLoadingError(const std::optional<platform::Error>& loadError);
    static const std::vector<std::string>& ULMExternalHosts();

    const platform::URL& frameURL() const { return m_frameURL; }
    const std::shared_ptr<platform::WebView>& webView() const { return m_webView; }
    bool isOutFromULM() const { return m_outFromULM; }
    bool isCompleted() const { return m_completed; }

    void didStartLoad(platform::WebView& view) override;
    void didFinishLoad(platform::WebView& view) override;
    void didFailLoad(platform::WebView& view, const platform::Error& error) override;

protected:
    bool performAction(int action) override;

private:
    void loadFrameURL();
    void updateBackButtonState();
    void postProcessWebNavigation();
    void handleWebViewLoadingError(const platform::Error& error);
    std::weak_ptr<ULMDisplayWebFrameTaskController> weakSelf();
    void becomeWebViewDelegate();
    std::string currentURL() const;

    platform::URL m_frameURL;
    std::shared_ptr<platform::WebView> m_webView;
    bool m_loadingActionRequest { false };
    std::optional<std::string> m_lastULMResourceURL;
    bool m_outFromULM { false };
    bool m_completed { false };
};
