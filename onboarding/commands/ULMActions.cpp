/*
 * Turns actions named by the service into tasks and runs them, singly or as a list. A dispatcher
 * maps command names to blocks that build tasks; registration fills that map and has to come
 * first, because a name without a block ends as an unknown command. The list task adds one subtask
 * per action and a closing one that depends on them all. Each action asks the shared dispatcher
 * for its task once it has started, and hands the outcome to a publishing step if one was asked
 * for. The exit actions take the same path with a dispatcher of their own.
 */
#include "onboarding/commands/ULMActions.h"

#include "onboarding/commands/ULMPrinterCommandTasks.h"
#include "onboarding/framework/ULMError.h"
#include "onboarding/framework/ULMLog.h"
#include "onboarding/protocol/ULMRESTTasks.h"

namespace ulm_actions {

// Text for the log lines. A null result and a result without an error both read "(null)", so the
// log does not tell them apart.
std::string describe(const ULMResultPtr& result)
{
    if (!result || !result->error())
        return "(null)";
    return result->error()->domain() + " code " + std::to_string(result->error()->code());
}

ULMResultPtr emptySuccess()
{
    return std::make_shared<ULMTaskResult>();
}

} // namespace ulm_actions

ULMActionDispatcher::ULMActionDispatcher(std::vector<platform::URL> printerURIs, std::shared_ptr<QRBTaskHost> taskHost)
    : m_taskHost(std::move(taskHost))
    , m_printerURIs(std::move(printerURIs))
{
}

void ULMActionDispatcher::registerActionHandlerForCommand(const std::string& command, CreationBlock creationBlock)
{
    // An empty block can be stored too; makeActionTaskWithCommand then treats the name as
    // unregistered.
    m_actionCreationBlocks[command] = std::move(creationBlock);
}

ULMTaskPtr ULMActionDispatcher::makeActionTaskWithCommand(const std::string& command, const platform::Value& parameters)
{
    // Leaves before the recording below, so an empty name is not written to the host.
    if (command.empty())
        return nullptr;
    ULMTaskPtr task;
    auto found = m_actionCreationBlocks.find(command);
    // The block itself is tested as well, since calling an empty std::function throws.
    if (found != m_actionCreationBlocks.end() && found->second)
        task = found->second(parameters);
    // Runs whether or not a task was made, so unknown commands are recorded too. The block has
    // been called by now, but the caller has not yet received the task to start it.
    handleActionCommandRequested(command);
    return task;
}

void ULMActionDispatcher::handleActionCommandRequested(const std::string& command)
{
    // A default-constructed dispatcher has neither host nor printers and so records nothing.
    if (!m_taskHost || m_printerURIs.empty() || command.empty())
        return;
    for (const auto& uri : m_printerURIs) {
        platform::Value stored = m_taskHost->deviceAttributeForName(QRBAttributeNames::kRequestedSetupCommands, uri);
        // Anything stored that is not an array, such as a missing value, is replaced by a new
        // list. With "A" stored, requesting "B" and then "A" gives "A", "B", "A": order and
        // duplicates are kept.
        platform::Value names = stored.isArray() ? stored : platform::Value::array();
        names.append(command);
        m_taskHost->setDeviceAttribute(names, QRBAttributeNames::kRequestedSetupCommands, uri);
    }
}

void ULMActionsRegistration::registerULMDeviceInterfaceTaskWithCommandName(const std::string& command, Factory factory, ULMActionDispatcher& dispatcher,
    const std::shared_ptr<IULMDeviceInterface>& deviceInterface)
{
    // The block owns a reference to the device interface, so the interface lives at least as long
    // as the registration.
    dispatcher.registerActionHandlerForCommand(command, [factory = std::move(factory), deviceInterface](const platform::Value& parameters) -> ULMTaskPtr {
        if (auto task = factory(deviceInterface, parameters))
            return task;
        // A null task here would reach the performing task as an unknown command, code -1. The
        // ready-made result keeps refused parameters apart from that as -4.
        return std::make_shared<ULMEmptyTask>(ULMMakeActionResult(-4, ULMError::errorWithCode(ULMErrorMissingValue)));
    });
}

void ULMActionsRegistration::registerConfigAutoFWUpdateCommandForDispatcher(ULMActionDispatcher& dispatcher, const std::shared_ptr<IULMDeviceInterface>& deviceInterface)
{
    registerULMDeviceInterfaceTaskWithCommandName("ConfigAutoFWUpdate", &ULMConfigAutoFWUpdateActionTask::taskWithULMDeviceInterface, dispatcher, deviceInterface);
}

void ULMActionsRegistration::registerEnableWebServicesCommandForDispatcher(ULMActionDispatcher& dispatcher, const std::shared_ptr<IULMDeviceInterface>& deviceInterface)
{
    registerULMDeviceInterfaceTaskWithCommandName("EnableWebServices", &ULMEnableWebServicesActionTask::taskWithULMDeviceInterface, dispatcher, deviceInterface);
}

void ULMActionsRegistration::registerConfigDeviceAnalyticsCommandForDispatcher(ULMActionDispatcher& dispatcher, const std::shared_ptr<IULMDeviceInterface>& deviceInterface)
{
    registerULMDeviceInterfaceTaskWithCommandName("ConfigDeviceAnalytics", &ULMConfigDeviceAnalyticsActionTask::taskWithULMDeviceInterface, dispatcher, deviceInterface);
}

void ULMActionsRegistration::registerSetInkSubscriptionDelcareCommandForDispatcher(ULMActionDispatcher& dispatcher, const std::shared_ptr<IULMDeviceInterface>& deviceInterface)
{
    registerULMDeviceInterfaceTaskWithCommandName("SetInkSubscriptionDeclare", &ULMSetInkSubscriptionDeclareActionTask::taskWithULMDeviceInterface, dispatcher, deviceInterface);
}

void ULMActionsRegistration::registerAllPrinterCommands(ULMActionDispatcher& dispatcher, const std::shared_ptr<IULMDeviceInterface>& deviceInterface)
{
    // The four names differ, so the order of these calls does not matter. Registering again on the
    // same dispatcher rebinds the commands to the device interface given last.
    registerConfigAutoFWUpdateCommandForDispatcher(dispatcher, deviceInterface);
    registerEnableWebServicesCommandForDispatcher(dispatcher, deviceInterface);
    registerConfigDeviceAnalyticsCommandForDispatcher(dispatcher, deviceInterface);
    registerSetInkSubscriptionDelcareCommandForDispatcher(dispatcher, deviceInterface);
}

ULMActionPerformingTask::ULMActionPerformingTask(std::shared_ptr<ULMActionDispatcher> dispatcher, ULMAction action, bool shouldPublishResult)
    : m_dispatcher(std::move(dispatcher))
    , m_action(std::move(action))
    , m_shouldPublishResult(shouldPublishResult)
{
}

void ULMActionPerformingTask::compoundTaskDidStart()
{
    // Weak, so the blocks do not keep this task alive; each one locks it and copes with its being
    // gone.
    auto weak = weakSelf<ULMActionPerformingTask>();
    auto perform = addSubtask(
        [weak](const ULMTaskDescriptor::Inputs&) -> ULMTaskPtr {
            auto self = weak.lock();
            // A missing dispatcher, an empty name and an unregistered name all give null here and
            // end as -1 below.
            ULMTaskPtr task = self && self->m_dispatcher ? self->m_dispatcher->makeActionTaskWithCommand(self->m_action.command(), self->m_action.parameters()) : nullptr;
            // The failure is a finished result rather than no task, so the publishing step still
            // has a code to send.
            if (!task)
                task = std::make_shared<ULMEmptyTask>(ULMMakeActionResult(-1, ULMError::errorWithCode(ULMErrorNoTaskForCommand)));
            return task;
        },
        [weak](const ULMResultPtr& result) -> ULMResultPtr {
            if (auto self = weak.lock())
                ULMLog(kULMLogLevel, "ULM Plugin did execute command %@ with error %@", { self->m_action.command(), ulm_actions::describe(result) });
            return result;
        });
    // Without the second step, the action's own result is the one this task ends with.
    if (!m_shouldPublishResult)
        return;
    addSubtaskWithDependencies(
        { { "action", perform } },
        [weak](const ULMTaskDescriptor::Inputs& inputs) -> ULMTaskPtr {
            auto self = weak.lock();
            if (!self)
                return nullptr;
            auto found = inputs.find("action");
            // A missing input or a result of another kind leaves this null, which gives code -6.
            auto actionResult = found == inputs.end() ? nullptr : ULMActionResultOf(found->second);
            // A task that answered no action result failed in some way of its own.
            int code = actionResult ? actionResult->completionCode() : -6;
            // Taken from the plain result, so a value is still sent along when the code is -6.
            platform::Value value = found == inputs.end() || !found->second ? platform::Value() : found->second->value();
            return std::make_shared<ULMActionResultsPublishingTask>(self->m_action.resultURL(), code, value);
        },
        [weak](const ULMResultPtr& result) -> ULMResultPtr {
            if (auto self = weak.lock())
                ULMLog(kULMLogLevel, "ULM Plugin did report command result %@ with error %@", { self->m_action.command(), ulm_actions::describe(result) });
            return result;
        });
}

ULMActionsExecution::ULMActionsExecution(std::vector<ULMAction> actions, std::shared_ptr<ULMActionDispatcher> actionDispatcher, bool shouldPublishResult, bool shouldStopOnServerError)
    : m_actions(std::move(actions))
    , m_actionDispatcher(std::move(actionDispatcher))
    , m_shouldPublishResult(shouldPublishResult)
    , m_shouldStopOnServerError(shouldStopOnServerError)
{
}

void ULMActionsExecution::compoundTaskDidStart()
{
    // Ignores its inputs, so failed actions do not show in the list's own result.
    auto finish = [](const ULMTaskDescriptor::Inputs&) -> ULMTaskPtr { return std::make_shared<ULMEmptyTask>(ulm_actions::emptySuccess()); };
    // An empty list still gets the closing subtask and ends like a completed one.
    if (m_actions.empty()) {
        addSubtask(finish);
        return;
    }
    auto weak = weakSelf<ULMActionsExecution>();
    ULMTaskDescriptor::Dependencies all;
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
        // The index is captured by value because the block may run after the loop has ended. It
        // stays valid since m_actions is not changed after construction.
        auto descriptor = addSubtask(
            [weak, i](const ULMTaskDescriptor::Inputs&) -> ULMTaskPtr {
                auto self = weak.lock();
                if (!self)
                    return nullptr;
                return std::make_shared<ULMActionPerformingTask>(self->m_actionDispatcher, self->m_actions[i], self->m_shouldPublishResult);
            },
            [weak](const ULMResultPtr& result) -> ULMResultPtr {
                auto self = weak.lock();
                // When publishing, this is the result of the publishing step, so a failed report
                // can stop the list. Otherwise it is the action's own result.
                if (self && self->m_shouldStopOnServerError && result && ULMError::isServerCommunicationError(result->error()))
                    self->cancelAllSubtasks();
                return result;
            });
        // The keys "0", "1" and so on just keep the entries apart; finish does not read them.
        all[std::to_string(i)] = descriptor;
    }
    addSubtaskWithDependencies(all, finish);
}

ULMExitActionsPerformingTask::ULMExitActionsPerformingTask(std::vector<ULMAction> actions, std::shared_ptr<IULMDeviceInterface> deviceInterface)
    : m_actions(std::move(actions))
    , m_deviceInterface(std::move(deviceInterface))
{
}

void ULMExitActionsPerformingTask::compoundTaskDidStart()
{
    // Has no task host, so exit commands are not recorded as requested. Names other than the
    // printer commands end as -1 and the list goes on.
    auto dispatcher = std::make_shared<ULMActionDispatcher>();
    ULMActionsRegistration::registerAllPrinterCommands(*dispatcher, m_deviceInterface);
    auto weak = weakSelf<ULMExitActionsPerformingTask>();
    // The block holds the dispatcher strongly, because the local pointer is gone once this method
    // returns.
    addSubtask([weak, dispatcher](const ULMTaskDescriptor::Inputs&) -> ULMTaskPtr {
        auto self = weak.lock();
        if (!self)
            return nullptr;
        return std::make_shared<ULMActionsExecution>(self->m_actions, dispatcher, false, false);
    });
}
