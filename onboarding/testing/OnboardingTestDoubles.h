#pragma once
// Test equipment for the onboarding client: a task host that keeps its
// attributes in tables, and a device interface whose commands answer as a
// test scripts them (facts, errors, the printer identifier), recording
// what they were asked. Used on the test's thread; commands complete on
// the next turn of its run loop, as a printer's answer would.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "onboarding/commands/IULMDeviceInterface.h"
#include "onboarding/framework/QRBHostProtocols.h"
#include "platform/foundation/RunLoop.h"

namespace onboarding_testing {

class TableTaskHost : public QRBTaskHost {
public:
    platform::Value attributes { platform::Value::dictionary() };
    // Every setDeviceAttribute call, in order: "URI name=value".
    std::vector<std::string> writes;
    std::map<std::string, platform::Value> deviceAttributes; // "URI|name"

    platform::Value attributeForName(const std::string& name) override { return attributes.contains(name) ? attributes[name] : platform::Value(); }
    platform::Value deviceAttributeForName(const std::string& name, const platform::URL& URI) override
    {
        auto found = deviceAttributes.find(URI.absoluteString() + "|" + name);
        return found == deviceAttributes.end() ? platform::Value() : found->second;
    }
    void setDeviceAttribute(const platform::Value& value, const std::string& name, const platform::URL& URI) override
    {
        writes.push_back(URI.absoluteString() + " " + name + "=" + value.description());
        if (!value.isNull())
            deviceAttributes[URI.absoluteString() + "|" + name] = value;
    }
    void removeDeviceAttributeForName(const std::string& name, const platform::URL& URI) override { deviceAttributes.erase(URI.absoluteString() + "|" + name); }
    std::shared_ptr<void> startLoadingDeviceAttributesForNames(const std::vector<std::string>&, const platform::URL&, std::function<void(const platform::Value&)>) override { return nullptr; }
    void cancelLoadingDeviceAttributes(const std::shared_ptr<void>&) override { }
    std::string name() const override { return "Steward"; }
    std::string version() const override { return "1.0"; }
};

// What one command does when executed.
struct CommandScript {
    std::optional<platform::Error> error;
    std::optional<std::string> printerID; // enable web services
};

class ScriptedDeviceInterface : public IULMDeviceInterface, public std::enable_shared_from_this<ScriptedDeviceInterface> {
public:
    // Facts of the retrieve command (null: none provided).
    platform::Value facts { platform::Value::dictionary({ { "productNumber", "PN-0001" }, { "modelName", "Example Printer 1000" }, { "serialNumber", "SN-EXAMPLE-1" } }) };
    std::optional<platform::Error> factsError;
    bool providesFacts { true };
    std::map<std::string, CommandScript> scripts; // by command name
    // Taken one per execution, before `scripts` (which then holds it).
    std::map<std::string, std::vector<CommandScript>> queuedScripts;
    std::map<std::string, bool> provides { { "ConfigAutoFWUpdate", true }, { "EnableWebServices", true }, { "ConfigDeviceAnalytics", true }, { "SetInkSubscriptionDeclare", true } };
    // "ConfigAutoFWUpdate state=2", "ConfigDeviceAnalytics consent=… purpose=… min=… max=…", …
    std::vector<std::string> executed;
    int cancelled { 0 };

    static platform::Error error(int code) { return platform::Error(ULMDeviceInterfaceError::kDomain, code); }

    std::shared_ptr<IULMRetrieveDeviceInfoCommand> provideRetrieveDeviceInfoCommand() override;
    std::shared_ptr<IULMConfigAutoFWUpdateCommand> provideConfigAutoFWUpdateCommand() override;
    std::shared_ptr<IULMEnableWebServicesCommand> provideEnableWebServicesCommand() override;
    std::shared_ptr<IULMConfigDeviceAnalyticsCommand> provideConfigDeviceAnalyticsCommand() override;
    std::shared_ptr<IULMInkSubscriptionDeclareCommand> provideInkSubscriptionDeclareCommand() override;

    using Completion = IULMDeviceInterfaceCommand::Completion;
    void finish(const std::string& name, std::string record, Completion completion, std::optional<platform::Error> failure);
};

} // namespace onboarding_testing
