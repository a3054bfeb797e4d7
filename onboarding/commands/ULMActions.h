#pragma once
// The service's actions and how they are carried out: the action record,
// the dispatcher that turns a command name into a task (recording every
// requested name with the task host), the registration of the four printer
// commands, and the tasks that run one action (and publish its result),
// a list of actions, and the exit actions. Live on the set-up's thread.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "onboarding/commands/IULMDeviceInterface.h"
#include "onboarding/framework/QRBHostProtocols.h"
#include "onboarding/framework/ULMCompoundTask.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

class ULMAction {
public:
    ULMAction(std::string command, platform::Value parameters, platform::URL resultURL)
        : m_command(std::move(command))
        , m_parameters(std::move(parameters))
        , m_resultURL(std::move(resultURL))
    {
    }
    const std::string& command() const { return m_command; }
    // A dictionary.
    const platform::Value& parameters() const { return m_parameters; }
    const platform::URL& resultURL() const { return m_resultURL; }

private:
    std::string m_command;
    platform::Value m_parameters;
    platform::URL m_resultURL;
};

class ULMActionDispatcher {
public:
    using CreationBlock = std::function<ULMTaskPtr(const platform::Value& parameters)>;

    ULMActionDispatcher() = default;
    ULMActionDispatcher(std::vector<platform::URL> printerURIs, std::shared_ptr<QRBTaskHost> taskHost);

    // Replaces an earlier block of the same name.
    void registerActionHandlerForCommand(const std::string& command, CreationBlock creationBlock);
    // Null when no block is registered (or the name is empty); every
    // non-empty name is recorded as requested.
    ULMTaskPtr makeActionTaskWithCommand(const std::string& command, const platform::Value& parameters);

    const std::map<std::string, CreationBlock>& actionCreationBlocks() const { return m_actionCreationBlocks; }
    const std::shared_ptr<QRBTaskHost>& taskHost() const { return m_taskHost; }
    const std::vector<platform::URL>& printerURIs() const { return m_printerURIs; }

private:
    void handleActionCommandRequested(const std::string& command);

    std::map<std::string, CreationBlock> m_actionCreationBlocks;
    std::shared_ptr<QRBTaskHost> m_taskHost;
    std::vector<platform::URL> m_printerURIs;
};

class ULMActionsRegistration {
public:
    using Factory = std::function<std::shared_ptr<ULMTask>(const std::shared_ptr<IULMDeviceInterface>&, const platform::Value&)>;
    static void registerConfigAutoFWUpdateCommandForDispatcher(ULMActionDispatcher& dispatcher, const std::shared_ptr<IULMDeviceInterface>& deviceInterface);
    static void registerEnableWebServicesCommandForDispatcher(ULMActionDispatcher& dispatcher, const std::shared_ptr<IULMDeviceInterface>& deviceInterface);
    static void registerConfigDeviceAnalyticsCommandForDispatcher(ULMActionDispatcher& dispatcher, const std::shared_ptr<IULMDeviceInterface>& deviceInterface);
    static void registerSetInkSubscriptionDelcareCommandForDispatcher(ULMActionDispatcher& dispatcher, const std::shared_ptr<IULMDeviceInterface>& deviceInterface);
    static void registerAllPrinterCommands(ULMActionDispatcher& dispatcher, const std::shared_ptr<IULMDeviceInterface>& deviceInterface);
    // Parameters the factory refuses give -4 with ULMError 4.
    static void registerULMDeviceInterfaceTaskWithCommandName(const std::string& command, Factory factory, ULMActionDispatcher& dispatcher,
        const std::shared_ptr<IULMDeviceInterface>& deviceInterface);
};

// One action: its task (-1 with ULMError 5 for an unknown command), then,
// when publishing, the PUT of its code and value. The result is the last
// step's.
class ULMActionPerformingTask : public ULMCompoundTask {
public:
    ULMActionPerformingTask(std::shared_ptr<ULMActionDispatcher> dispatcher, ULMAction action, bool shouldPublishResult);
    const std::shared_ptr<ULMActionDispatcher>& dispatcher() const { return m_dispatcher; }
    const ULMAction& action() const { return m_action; }
    bool shouldPublishResult() const { return m_shouldPublishResult; }

protected:
    void compoundTaskDidStart() override;

private:
    std::shared_ptr<ULMActionDispatcher> m_dispatcher;
    ULMAction m_action;
    bool m_shouldPublishResult;
};

// A list of actions in order. Ends with an empty success, or, when asked
// to stop on server errors, with the first result whose error is one.
class ULMActionsExecution : public ULMCompoundTask {
public:
    ULMActionsExecution(std::vector<ULMAction> actions, std::shared_ptr<ULMActionDispatcher> actionDispatcher, bool shouldPublishResult, bool shouldStopOnServerError);
    const std::vector<ULMAction>& actions() const { return m_actions; }
    const std::shared_ptr<ULMActionDispatcher>& actionDispatcher() const { return m_actionDispatcher; }
    bool shouldPublishResult() const { return m_shouldPublishResult; }
    bool shouldStopOnServerError() const { return m_shouldStopOnServerError; }

protected:
    void compoundTaskDidStart() override;

private:
    std::vector<ULMAction> m_actions;
    std::shared_ptr<ULMActionDispatcher> m_actionDispatcher;
    bool m_shouldPublishResult;
    bool m_shouldStopOnServerError;
};

// The exit actions, with the four printer commands only and nothing
// published.
class ULMExitActionsPerformingTask : public ULMCompoundTask {
public:
    ULMExitActionsPerformingTask(std::vector<ULMAction> actions, std::shared_ptr<IULMDeviceInterface> deviceInterface);
    const std::vector<ULMAction>& actions() const { return m_actions; }
    const std::shared_ptr<IULMDeviceInterface>& deviceInterface() const { return m_deviceInterface; }

protected:
    void compoundTaskDidStart() override;

private:
    std::vector<ULMAction> m_actions;
    std::shared_ptr<IULMDeviceInterface> m_deviceInterface;
};
