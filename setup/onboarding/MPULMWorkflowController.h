#pragma once
// The onboarding step of the out-of-box set-up: runs one online onboarding
// session for one printer. It is the session's task host (the application
// attributes the onboarding client reads, built once on first use, and one
// table of device attributes for the printer, whatever its URI), owns the
// printer commands the session uses (MPTOVAULMDeviceInterface), shows the
// step's two pages (prepare, then the content page hosting the task
// views), queues the step's alerts (one on screen at a time, in arrival
// order), lets the user skip, and tells its delegate when the step is over,
// with the analytics events of the outcome.
// Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "onboarding/framework/QRBHostProtocols.h"
#include "platform/foundation/ThreadAffinity.h"
#include "setup/onboarding/MPULMContentViewController.h"

class MPTOVAULMDeviceInterface;
class MPULMAlertViewHolder;
class MPULMPrepareToConnectViewController;
class ULMDeviceSetupSession;
class MPULMWorkflowController;

// The owner (the out-of-box workflow).
class IMPULMControllerDelegate {
public:
    virtual ~IMPULMControllerDelegate() = default;
    virtual void ULMControllerWantsPresentViewController(MPULMWorkflowController& controller,
        const std::shared_ptr<platform::ViewController>& page) = 0;
    virtual void ULMControllerDidFinish(MPULMWorkflowController& controller) = 0;
};

// Bits of the agreement options the user chose.
enum MPAgreementOptions : unsigned {
    MPAgreementDeviceDataCollection = 1,
    MPAgreementAppDataCollection = 2,
    MPAgreementWebServices = 4,
    MPAgreementNeatService = 8,
    MPAgreementProductRegistration = 16,
};

class MPULMWorkflowController : public QRBTaskHost,
                                public IMPMOOBEContentViewControllerDelegate,
                                public IMPULMContentViewControllerDelegate,
                                public std::enable_shared_from_this<MPULMWorkflowController> {
public:
    // The task host alone (no printer commands, no session).
    explicit MPULMWorkflowController(unsigned agreementOptions);
    // One printer address per URL (its host, port 9100); host names and
    // unparsable hosts are skipped. Null when no address is usable.
    [[nodiscard]] static std::shared_ptr<MPULMWorkflowController> initWithDeviceURIs(std::vector<platform::URL> deviceURIs,
        unsigned agreementOptions);
    ~MPULMWorkflowController() override;

    // Presents the prepare page and starts the session. Once.
    void start();
    [[nodiscard]] bool isFinished() const;
    [[nodiscard]] bool isCanceled() const;
    const std::optional<platform::Error>& setupError() const { return m_setupError; }
    std::shared_ptr<IMPULMControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPULMControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<MPTOVAULMDeviceInterface>& deviceInterface() const { return m_deviceInterface; }
    const std::vector<platform::URL>& deviceURIs() const { return m_deviceURIs; }

    // Setting a page clears the replaced page's delegate and becomes the new one's.
    void setPrepareToConnectViewController(std::shared_ptr<MPULMPrepareToConnectViewController> page);
    void setULMContentViewController(std::shared_ptr<MPULMContentViewController> page);
    const std::shared_ptr<MPULMPrepareToConnectViewController>& prepareToConnectViewController() const { return m_prepareToConnectViewController; }
    const std::shared_ptr<MPULMContentViewController>& ULMContentViewController() const { return m_ULMContentViewController; }
    const std::shared_ptr<platform::ViewController>& currentViewController() const { return m_currentViewController; }
    std::size_t pendingAlertCount() const { return m_pendingAlerts.size(); }
    // The alert now on screen, if any.
    std::shared_ptr<platform::AlertView> shownAlert() const;

    // The Skip button's action.
    void skip();
    // The label of the step's "ZRV-login" event.
    [[nodiscard]] std::string GANEventLabel() const;

    // IMPMOOBEContentViewControllerDelegate: the logo on the left, Skip on the right.
    void ZIZURContentViewControllerDidFinish(platform::ViewController&) override { }
    void ZIZURContentViewControllerWantsDismiss(platform::ViewController&, bool) override { }
    platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController& controller) override;
    platform::BarButtonItemRef rightBarButtonItemForZIZURContentViewController(platform::ViewController& controller) override;
    // IMPULMContentViewControllerDelegate: queues the alert.
    void presentAlertView(const std::shared_ptr<platform::AlertView>& alert, std::function<void(int index)> handler) override;

    platform::Value attributeForName(const std::string& name) override;
    platform::Value deviceAttributeForName(const std::string& name, const platform::URL& URI) override;
    // An empty value is ignored.
    void setDeviceAttribute(const platform::Value& value, const std::string& name, const platform::URL& URI) override;
    void removeDeviceAttributeForName(const std::string& name, const platform::URL& URI) override;
    std::shared_ptr<void> startLoadingDeviceAttributesForNames(const std::vector<std::string>& names, const platform::URL& URI,
        std::function<void(const platform::Value&)> completionHandler) override;
    void cancelLoadingDeviceAttributes(const std::shared_ptr<void>& token) override;
    std::string name() const override;
    std::string version() const override;

private:
    void present(const std::shared_ptr<platform::ViewController>& page);
    void resolveNextULMTask();
    void handleResolvedTask(const std::shared_ptr<QRBTaskController>& task, const std::optional<platform::Error>& error);
    void startTaskController(const std::shared_ptr<QRBTaskController>& task);
    void handleResolveTaskError(const platform::Error& error);
    void presentError();
    void showAlert(const std::shared_ptr<platform::AlertView>& alert, std::function<void(int index)> handler);
    void finishFlow();
    const platform::Value& attributes();

    std::weak_ptr<IMPULMControllerDelegate> m_delegate;
    std::optional<platform::Error> m_setupError;
    std::vector<platform::URL> m_deviceURIs;
    std::shared_ptr<MPTOVAULMDeviceInterface> m_deviceInterface;
    std::shared_ptr<MPULMPrepareToConnectViewController> m_prepareToConnectViewController;
    std::shared_ptr<MPULMContentViewController> m_ULMContentViewController;
    std::shared_ptr<platform::ViewController> m_currentViewController;
    std::shared_ptr<ULMDeviceSetupSession> m_setupSession;
    std::vector<std::shared_ptr<MPULMAlertViewHolder>> m_pendingAlerts;
    bool m_started { false };

    unsigned m_agreementOptions;
    platform::Value m_attributes;
    bool m_attributesBuilt { false };
    platform::Value m_deviceAttributes { platform::Value::dictionary() };
    platform::ThreadAffinity m_thread;
};
