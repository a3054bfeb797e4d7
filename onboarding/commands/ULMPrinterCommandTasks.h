#pragma once
// The tasks that reach the printer through the application's device
// interface: fetching the printer's facts at the start of a set-up, and the
// four printer commands the service may send. Each makes its command when
// it is made, runs it once when started and cancels it when cancelled or
// destroyed. Completion codes: 0 done, -1 no such command (ULMError 6),
// -2 printer unreachable, -3 printer needs authorization, -8 web services
// could not be enabled, -6 anything else. Live on the set-up's thread.

#include <memory>
#include <optional>
#include <string>

#include "onboarding/commands/IULMDeviceInterface.h"
#include "onboarding/framework/ULMTask.h"

// Result value: the ULMDeviceInfo (an object Value), or ULMError 6, 8 or 9.
class ULMDeviceInfoFetchingTask : public ULMTask {
public:
    explicit ULMDeviceInfoFetchingTask(const std::shared_ptr<IULMDeviceInterface>& deviceInterface);
    ~ULMDeviceInfoFetchingTask() override;
    const std::shared_ptr<IULMRetrieveDeviceInfoCommand>& retrieveDeviceInfoCommand() const { return m_command; }

protected:
    void taskDidStart() override;
    void taskWillCancel() override;

private:
    std::shared_ptr<IULMRetrieveDeviceInfoCommand> m_command;
};

// What the four action tasks share: run the command, map its error code.
class ULMPrinterCommandActionTask : public ULMTask {
public:
    ~ULMPrinterCommandActionTask() override;

protected:
    ULMPrinterCommandActionTask() = default;
    void setCommand(std::shared_ptr<IULMDeviceInterfaceCommand> command) { m_command = std::move(command); }
    void taskDidStart() override;
    void taskWillCancel() override;
    // The completion code of a failure with this device-interface code.
    virtual int completionCodeForErrorCode(std::int64_t code) const;
    // The value of a success.
    virtual platform::Value successValue() const { return {}; }
    IULMDeviceInterfaceCommand* command() const { return m_command.get(); }

private:
    std::shared_ptr<IULMDeviceInterfaceCommand> m_command;
};

class ULMConfigAutoFWUpdateActionTask : public ULMPrinterCommandActionTask {
public:
    // Null when the parameters are unusable ("option": "Yes", "No" or
    // "Notify", letter case aside) or there is no device interface.
    static std::shared_ptr<ULMTask> taskWithULMDeviceInterface(const std::shared_ptr<IULMDeviceInterface>& deviceInterface, const platform::Value& parameters);
    ULMConfigAutoFWUpdateActionTask(const std::shared_ptr<IULMDeviceInterface>& deviceInterface, int state);
    const std::shared_ptr<IULMConfigAutoFWUpdateCommand>& configAutoFWUpdateCommand() const { return m_typed; }

private:
    std::shared_ptr<IULMConfigAutoFWUpdateCommand> m_typed;
};

class ULMEnableWebServicesActionTask : public ULMPrinterCommandActionTask {
public:
    static std::shared_ptr<ULMTask> taskWithULMDeviceInterface(const std::shared_ptr<IULMDeviceInterface>& deviceInterface, const platform::Value& parameters);
    explicit ULMEnableWebServicesActionTask(const std::shared_ptr<IULMDeviceInterface>& deviceInterface);
    const std::shared_ptr<IULMEnableWebServicesCommand>& enableWebServicesCommand() const { return m_typed; }

protected:
    int completionCodeForErrorCode(std::int64_t code) const override;
    platform::Value successValue() const override;

private:
    std::shared_ptr<IULMEnableWebServicesCommand> m_typed;
};

class ULMConfigDeviceAnalyticsActionTask : public ULMPrinterCommandActionTask {
public:
    static std::shared_ptr<ULMTask> taskWithULMDeviceInterface(const std::shared_ptr<IULMDeviceInterface>& deviceInterface, const platform::Value& parameters);
    ULMConfigDeviceAnalyticsActionTask(const std::shared_ptr<IULMDeviceInterface>& deviceInterface, const platform::Value& userConsent,
        const platform::Value& devicePurpose, const platform::Value& minimumNumberOfEmployees, const platform::Value& maximumNumberOfEmployees);
    // A number as it is, a text as its integer value, anything else null.
    static platform::Value numberParameterValue(const platform::Value& value);
    const std::shared_ptr<IULMConfigDeviceAnalyticsCommand>& configDeviceAnalyticsCommand() const { return m_typed; }

private:
    std::shared_ptr<IULMConfigDeviceAnalyticsCommand> m_typed;
};

class ULMSetInkSubscriptionDeclareActionTask : public ULMPrinterCommandActionTask {
public:
    static std::shared_ptr<ULMTask> taskWithULMDeviceInterface(const std::shared_ptr<IULMDeviceInterface>& deviceInterface, const platform::Value& parameters);
    ULMSetInkSubscriptionDeclareActionTask(const std::shared_ptr<IULMDeviceInterface>& deviceInterface, const std::string& declareValue);
    const std::shared_ptr<IULMInkSubscriptionDeclareCommand>& setInkSubscriptionDeclareValue() const { return m_typed; }

private:
    std::shared_ptr<IULMInkSubscriptionDeclareCommand> m_typed;
};
