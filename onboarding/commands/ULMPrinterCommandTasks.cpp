/*
 * Runs the application's printer commands as tasks and turns their outcomes into task results. The
 * command is obtained in the constructor; the fetching task keeps its own, while the action tasks
 * hand theirs to the shared base through setCommand, which then starts and cancels it. Static
 * factories check what they are given and may answer null, so an unusable request is refused
 * before a command is made. Device-interface errors become ULMError values in the fetching task
 * and completion codes in the action tasks. A task must be owned by a shared pointer when started,
 * because its completion holds a weak reference to it.
 */
#include "onboarding/commands/ULMPrinterCommandTasks.h"

#include <cstdlib>

#include "onboarding/framework/ULMError.h"
#include "onboarding/framework/ULMLog.h"

namespace ulm_printer_commands {

// Folds only the letters A to Z, so the result does not depend on the locale; other bytes must
// match exactly. The second text must not be null.
bool equalIgnoringCase(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    // Both texts must end together: "Yesterday" against "Yes" leaves the loop at i = 3 with no
    // mismatch, but 3 is not the size of the first text, so the answer is false.
    return i == a.size() && !b[i];
}

} // namespace ulm_printer_commands

// Without a device interface the command stays null; construction still succeeds and taskDidStart
// reports the failure.
ULMDeviceInfoFetchingTask::ULMDeviceInfoFetchingTask(const std::shared_ptr<IULMDeviceInterface>& deviceInterface)
    : m_command(deviceInterface ? deviceInterface->provideRetrieveDeviceInfoCommand() : nullptr)
{
}

ULMDeviceInfoFetchingTask::~ULMDeviceInfoFetchingTask()
{
    // Only a running task has a command to stop; one that has not been started or has already
    // ended leaves it alone.
    if (m_command && state() == ULMTaskStateRunning)
        m_command->cancel();
}

void ULMDeviceInfoFetchingTask::taskDidStart()
{
    ULMLog(kULMLogLevel, "ULM - Fetcing device info");
    if (!m_command) {
        completeWithResult(ULMTaskResult::withError(ULMError::errorWithCode(ULMErrorDeviceCommand)));
        return;
    }
    // The task owns the command and the command is given this block, so a strong reference here
    // could form a cycle that keeps both alive. If the task is gone when the command answers, the
    // answer is ignored.
    std::weak_ptr<ULMDeviceInfoFetchingTask> weak = std::static_pointer_cast<ULMDeviceInfoFetchingTask>(shared_from_this());
    m_command->executeWithCompletion([weak](const std::optional<platform::Error>& error) {
        auto self = weak.lock();
        if (!self)
            return;
        // The facts are judged before the error. If the command reports an error but its device
        // info includes a product number, the task still succeeds with the facts it got. No device
        // info at all leaves the new object empty, which fails the check for required facts.
        auto facts = std::make_shared<ULMDeviceInfo>();
        if (auto source = self->m_command->deviceInfo())
            facts->copyFactsFrom(*source);
        if (facts->hasAllRequiredAttributes()) {
            ULMLog(kULMLogLevel, "ULM - Got the device info");
            self->completeWithResult(ULMTaskResult::withValue(platform::Value(std::static_pointer_cast<platform::Object>(facts))));
            return;
        }
        // The general device error is the default and carries no underlying error; the two
        // recognised cases below replace it and attach the one they received.
        platform::Error failure = ULMError::errorWithCode(ULMErrorDeviceCommand);
        // Domain and code must both match, since another domain may use the same number for
        // something else.
        if (error && error->domain() == ULMDeviceInterfaceError::kDomain && error->code() == ULMDeviceInterfaceError::kNeedsAuthorization) {
            ULMLog(kULMLogLevel, "ULM - Device obtaining info error: Need Authorization");
            failure = ULMError::errorWithCode(ULMErrorDeviceNeedsAuthorization, error);
        } else if (error && error->domain() == ULMDeviceInterfaceError::kDomain && error->code() == ULMDeviceInterfaceError::kUnreachable) {
            ULMLog(kULMLogLevel, "ULM - Device obtaining info error: ConnectionFailed");
            failure = ULMError::errorWithCode(ULMErrorDeviceUnreachable, error);
        } else {
            ULMLog(kULMLogLevel, "ULM - Device obtaining info error: BadResponseData");
        }
        self->completeWithResult(ULMTaskResult::withError(failure));
    });
}

void ULMDeviceInfoFetchingTask::taskWillCancel()
{
    if (m_command)
        m_command->cancel();
}

ULMPrinterCommandActionTask::~ULMPrinterCommandActionTask()
{
    if (m_command && state() == ULMTaskStateRunning)
        m_command->cancel();
}

// Runs the command for all action tasks. Subclasses shape the outcome by overriding successValue
// and completionCodeForErrorCode, not by replacing this method.
void ULMPrinterCommandActionTask::taskDidStart()
{
    if (!m_command) {
        // A null command, as left by a constructor without a device interface, ends the task with
        // a result instead of leaving it waiting.
        completeWithResult(ULMMakeActionResult(-1, ULMError::errorWithCode(ULMErrorDeviceCommand)));
        return;
    }
    std::weak_ptr<ULMPrinterCommandActionTask> weak = std::static_pointer_cast<ULMPrinterCommandActionTask>(shared_from_this());
    m_command->executeWithCompletion([weak](const std::optional<platform::Error>& error) {
        auto self = weak.lock();
        if (!self)
            return;
        if (!error) {
            // The success value is asked for only now, because some values, such as the printer
            // ID, are read from the finished command.
            self->completeWithResult(ULMMakeActionResult(0, std::nullopt, self->successValue()));
            return;
        }
        // The code alone decides, whatever the error's domain.
        self->completeWithResult(ULMMakeActionResult(self->completionCodeForErrorCode(error->code()), error));
    });
}

void ULMPrinterCommandActionTask::taskWillCancel()
{
    if (m_command)
        m_command->cancel();
}

// Maps the known device-interface codes and sends the rest to -6. An override should pass the
// codes it does not handle on to this method, so that unreachable and authorization failures keep
// their own numbers.
int ULMPrinterCommandActionTask::completionCodeForErrorCode(std::int64_t code) const
{
    switch (code) {
    case ULMDeviceInterfaceError::kUnreachable: return -2;
    case ULMDeviceInterfaceError::kNeedsAuthorization: return -3;
    default: return -6;
    }
}

std::shared_ptr<ULMTask> ULMConfigAutoFWUpdateActionTask::taskWithULMDeviceInterface(const std::shared_ptr<IULMDeviceInterface>& deviceInterface, const platform::Value& parameters)
{
    if (!deviceInterface || !parameters.isDictionary())
        return nullptr;
    // The pointer is null when "option" is missing or is not a text, and both cases are refused
    // alike.
    const std::string* option = parameters["option"].asString();
    if (!option)
        return nullptr;
    int state;
    // The chosen number is what the command receives as its desired state: "notify" and "NOTIFY"
    // both give 2, while "maybe" matches nothing and yields no task.
    if (ulm_printer_commands::equalIgnoringCase(*option, "Yes"))
        state = 0;
    else if (ulm_printer_commands::equalIgnoringCase(*option, "No"))
        state = 1;
    else if (ulm_printer_commands::equalIgnoringCase(*option, "Notify"))
        state = 2;
    else
        return nullptr;
    return std::make_shared<ULMConfigAutoFWUpdateActionTask>(deviceInterface, state);
}

ULMConfigAutoFWUpdateActionTask::ULMConfigAutoFWUpdateActionTask(const std::shared_ptr<IULMDeviceInterface>& deviceInterface, int state)
    : m_typed(deviceInterface ? deviceInterface->provideConfigAutoFWUpdateCommand() : nullptr)
{
    // The base and m_typed share one command: the base runs and cancels it, while the typed
    // pointer gives access to its own settings. Without this call the base would find no command
    // and report -1.
    setCommand(m_typed);
    // The state is set during construction so that it is in place before the task can be started.
    if (m_typed)
        m_typed->setDesiredState(state);
}

std::shared_ptr<ULMTask> ULMEnableWebServicesActionTask::taskWithULMDeviceInterface(const std::shared_ptr<IULMDeviceInterface>& deviceInterface, const platform::Value&)
{
    if (!deviceInterface)
        return nullptr;
    return std::make_shared<ULMEnableWebServicesActionTask>(deviceInterface);
}

ULMEnableWebServicesActionTask::ULMEnableWebServicesActionTask(const std::shared_ptr<IULMDeviceInterface>& deviceInterface)
    : m_typed(deviceInterface ? deviceInterface->provideEnableWebServicesCommand() : nullptr)
{
    setCommand(m_typed);
}

int ULMEnableWebServicesActionTask::completionCodeForErrorCode(std::int64_t code) const
{
    // This one code gets its own number; left to the base method it would fall to the default -6.
    if (code == ULMDeviceInterfaceError::kWebServicesNotEnabled)
        return -8;
    return ULMPrinterCommandActionTask::completionCodeForErrorCode(code);
}

platform::Value ULMEnableWebServicesActionTask::successValue() const
{
    // A missing printer ID becomes an empty text, so the value of a success is a text either way.
    return m_typed ? platform::Value(m_typed->printerID().value_or("")) : platform::Value("");
}

platform::Value ULMConfigDeviceAnalyticsActionTask::numberParameterValue(const platform::Value& value)
{
    if (value.isNumber())
        return value;
    // Parsing is decimal and stops at the first character that does not fit: "250 people" gives
    // 250, and "many" gives 0. A text therefore counts as a given value even without digits; only
    // values that are neither number nor text become null.
    if (const std::string* text = value.asString())
        return platform::Value(static_cast<long long>(std::strtoll(text->c_str(), nullptr, 10)));
    return {};
}

std::shared_ptr<ULMTask> ULMConfigDeviceAnalyticsActionTask::taskWithULMDeviceInterface(const std::shared_ptr<IULMDeviceInterface>& deviceInterface, const platform::Value& parameters)
{
    if (!deviceInterface || !parameters.isDictionary())
        return nullptr;
    platform::Value consent = parameters["userConsent"];
    platform::Value purpose = parameters["devicePurpose"];
    platform::Value minimum = numberParameterValue(parameters["numberOfEmployeesMin"]);
    platform::Value maximum = numberParameterValue(parameters["numberOfEmployeesMax"]);
    // One given setting is enough. With only "devicePurpose" present the task is made and the
    // other three go to the command as null; with none there would be nothing to configure.
    if (consent.isNull() && purpose.isNull() && minimum.isNull() && maximum.isNull())
        return nullptr;
    return std::make_shared<ULMConfigDeviceAnalyticsActionTask>(deviceInterface, consent, purpose, minimum, maximum);
}

ULMConfigDeviceAnalyticsActionTask::ULMConfigDeviceAnalyticsActionTask(const std::shared_ptr<IULMDeviceInterface>& deviceInterface, const platform::Value& userConsent,
    const platform::Value& devicePurpose, const platform::Value& minimumNumberOfEmployees, const platform::Value& maximumNumberOfEmployees)
    : m_typed(deviceInterface ? deviceInterface->provideConfigDeviceAnalyticsCommand() : nullptr)
{
    setCommand(m_typed);
    if (m_typed) {
        m_typed->setUserConsent(userConsent);
        m_typed->setDevicePurpose(devicePurpose);
        m_typed->setNumberOfEmployeesMin(minimumNumberOfEmployees);
        m_typed->setNumberOfEmployeesMax(maximumNumberOfEmployees);
    }
}

std::shared_ptr<ULMTask> ULMSetInkSubscriptionDeclareActionTask::taskWithULMDeviceInterface(const std::shared_ptr<IULMDeviceInterface>& deviceInterface, const platform::Value& parameters)
{
    // Testing for a dictionary first means that parameters of another kind are refused in the same
    // way as a missing or non-text "declare".
    const std::string* declare = parameters.isDictionary() ? parameters["declare"].asString() : nullptr;
    if (!declare)
        return nullptr;
    // The device interface is not checked: without one the task reports -1.
    return std::make_shared<ULMSetInkSubscriptionDeclareActionTask>(deviceInterface, *declare);
}

ULMSetInkSubscriptionDeclareActionTask::ULMSetInkSubscriptionDeclareActionTask(const std::shared_ptr<IULMDeviceInterface>& deviceInterface, const std::string& declareValue)
    : m_typed(deviceInterface ? deviceInterface->provideInkSubscriptionDeclareCommand() : nullptr)
{
    // With no device interface this hands the base a null command, which is what leads to the -1
    // at the start.
    setCommand(m_typed);
    if (m_typed)
        m_typed->setDeclareValue(declareValue);
}
