#pragma once
// The whole on-line set-up of one printer: its facts through the device
// interface (model name and serial number recorded with the task host for
// every printer URI), the installation (exchanges 1 and 2), the service
// configuration (exchange 3), and the action loop with the seven commands
// the client supports: three carried out through the delegate (show and
// take down the set-up page, open a page outside the application) and four
// through the device interface. The result is an empty success when no
// actions remain, else the first failure met. Lives on the set-up's thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "onboarding/commands/ULMActions.h"
#include "onboarding/framework/QRBHostProtocols.h"
#include "onboarding/framework/ULMCompoundTask.h"
#include "onboarding/protocol/ULMActionLoopTask.h"
#include "platform/foundation/URL.h"

class ULMPrinterSetupTask;

class ULMPrinterSetupTaskDelegate {
public:
    using PageHandler = std::function<void(const ULMResultPtr&)>;
    virtual ~ULMPrinterSetupTaskDelegate() = default;
    // Show the set-up page; call the handler once with the page's action result.
    virtual void printerSetupTaskDidRequestToStartWebFrame(ULMPrinterSetupTask& task, const platform::URL& url, PageHandler completionHandler) = 0;
    virtual void printerSetupTaskDidRequestToStopWebFrame(ULMPrinterSetupTask& task) = 0;
    virtual void printerSetupTaskDidRequestToOpenURL(ULMPrinterSetupTask& task, const platform::URL& url) = 0;
    virtual void printerSetupTaskDidReceiveExitActions(ULMPrinterSetupTask& task, const std::vector<ULMAction>& exitActions) = 0;
};

class ULMPrinterSetupTask : public ULMCompoundTask, public ULMActionLoopTaskDelegate {
public:
    ULMPrinterSetupTask(std::vector<platform::URL> deviceURLs, std::shared_ptr<IULMDeviceInterface> deviceInterface,
        std::shared_ptr<QRBTaskHost> taskHost, platform::URL rootURL);

    // The seven command names, in the order sent to the service.
    static const std::vector<std::string>& supportedActions();

    void setDelegate(std::weak_ptr<ULMPrinterSetupTaskDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<ULMPrinterSetupTaskDelegate> delegate() const { return m_delegate.lock(); }
    const std::optional<platform::URL>& installSessionURL() const { return m_installSessionURL; }
    const std::vector<platform::URL>& deviceURLs() const { return m_deviceURLs; }
    const std::shared_ptr<IULMDeviceInterface>& deviceInterface() const { return m_deviceInterface; }
    const std::shared_ptr<QRBTaskHost>& taskHost() const { return m_taskHost; }
    const platform::URL& rootURL() const { return m_rootURL; }

    void actionLoopTaskDidReceiveExitActions(ULMActionLoopTask& loop, const std::vector<ULMAction>& exitActions) override;

protected:
    void compoundTaskDidStart() override;

private:
    ULMTaskDescriptorPtr addDeviceInfoSubtask();
    ULMTaskDescriptorPtr addInstallationURLFetchingTask(const ULMTaskDescriptorPtr& deviceInfo);
    ULMTaskDescriptorPtr addConfigurationInfoTask(const ULMTaskDescriptorPtr& installation);
    void registerStartWebFrameCommandForDispatcher(ULMActionDispatcher& dispatcher);
    void registerLaunchWebBrowserCommandForDispatcher(ULMActionDispatcher& dispatcher);
    void registerStopWebFrameCommandForDispatcher(ULMActionDispatcher& dispatcher);
    ULMTaskPtr makeLoop(const ULMTaskDescriptor::Inputs& inputs);

    std::vector<platform::URL> m_deviceURLs;
    std::shared_ptr<IULMDeviceInterface> m_deviceInterface;
    std::shared_ptr<QRBTaskHost> m_taskHost;
    platform::URL m_rootURL;
    std::weak_ptr<ULMPrinterSetupTaskDelegate> m_delegate;
    std::optional<platform::URL> m_installSessionURL;
};
