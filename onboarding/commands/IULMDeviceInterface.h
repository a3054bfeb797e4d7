#pragma once
// What the onboarding client needs of the printer, through the
// application: one factory per printer command, each making a fresh command
// that the client configures, executes once and may cancel. A factory that
// returns null means the application cannot carry that command out.
// Commands are executed on the set-up's thread and complete on it.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "onboarding/commands/ULMDeviceInfo.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

// Errors of the application's commands.
namespace ULMDeviceInterfaceError {
inline constexpr const char* kDomain = "com.vq.ULMDeviceInterface.error";
inline constexpr int kNeedsAuthorization = 3;
inline constexpr int kUnreachable = 4;
inline constexpr int kWebServicesNotEnabled = 5; // enable web services only
} // namespace ULMDeviceInterfaceError

class IULMDeviceInterfaceCommand {
public:
    using Completion = std::function<void(const std::optional<platform::Error>&)>;
    virtual ~IULMDeviceInterfaceCommand() = default;
    // Runs the command once; the block is called once (no error on success).
    virtual void executeWithCompletion(Completion completion) = 0;
    // Stops it; its completion is then not expected.
    virtual void cancel() = 0;
};

class IULMRetrieveDeviceInfoCommand : public IULMDeviceInterfaceCommand {
public:
    // The facts, read after completion.
    virtual std::shared_ptr<const IULMDeviceInfo> deviceInfo() const = 0;
};

class IULMConfigAutoFWUpdateCommand : public IULMDeviceInterfaceCommand {
public:
    // 0 update automatically, 1 do not update, 2 notify only.
    virtual int desiredState() const = 0;
    virtual void setDesiredState(int state) = 0;
};

class IULMEnableWebServicesCommand : public IULMDeviceInterfaceCommand {
public:
    // The printer's identifier at the web service, after success.
    virtual std::optional<std::string> printerID() const = 0;
};

class IULMConfigDeviceAnalyticsCommand : public IULMDeviceInterfaceCommand {
public:
    // Null: not given.
    virtual void setUserConsent(const platform::Value& text) = 0;
    virtual void setDevicePurpose(const platform::Value& text) = 0;
    virtual void setNumberOfEmployeesMin(const platform::Value& number) = 0;
    virtual void setNumberOfEmployeesMax(const platform::Value& number) = 0;
};

class IULMInkSubscriptionDeclareCommand : public IULMDeviceInterfaceCommand {
public:
    virtual void setDeclareValue(const std::string& value) = 0;
};

class IULMDeviceInterface {
public:
    virtual ~IULMDeviceInterface() = default;
    virtual std::shared_ptr<IULMRetrieveDeviceInfoCommand> provideRetrieveDeviceInfoCommand() { return nullptr; }
    virtual std::shared_ptr<IULMConfigAutoFWUpdateCommand> provideConfigAutoFWUpdateCommand() { return nullptr; }
    virtual std::shared_ptr<IULMEnableWebServicesCommand> provideEnableWebServicesCommand() { return nullptr; }
    virtual std::shared_ptr<IULMConfigDeviceAnalyticsCommand> provideConfigDeviceAnalyticsCommand() { return nullptr; }
    virtual std::shared_ptr<IULMInkSubscriptionDeclareCommand> provideInkSubscriptionDeclareCommand() { return nullptr; }
};
