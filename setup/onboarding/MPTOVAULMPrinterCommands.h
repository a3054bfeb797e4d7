#pragma once
// The four printer commands the onboarding service asks for, each a thin
// adapter over one worker that does the printer work over the data model:
// automatic firmware update (MPFWUpdateManager), web services
// (MPWebServiceEnableOperation), usage-data collection
// (MPWendraUsageDataCollection) and the ink-offer declaration
// (MPQrb2Unlocker). Each starts its worker, calls its completion once, and
// turns the worker's error into the device interface's codes
// (ULMDeviceInterfaceError): 0 any other failure, 1 the firmware setting
// could not be changed, 3 the printer wants authorisation, 4 the printer
// could not be reached, 5 a mandatory firmware update keeps web services
// off. cancel() and the command's end stop the worker; the completion is
// then not called.
//
// Main thread (the set-up's); completions run there.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/network/MPIPAddress.h"
#include "onboarding/commands/IULMDeviceInterface.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadAffinity.h"

class MPDevice;
class MPFWUpdateManager;
class MPQrb2Unlocker;
class MPWebServiceEnableOperation;
class MPWendraUsageDataCollection;

// Code 0, 1, 3 or 4 of the device interface for a firmware-update manager's error.
[[nodiscard]] platform::Error MPULMErrorForFirmwareUpdateError(const platform::Error& error);
// Code 0, 4 or 5 for a web-services operation's error.
[[nodiscard]] platform::Error MPULMErrorForWebServicesError(const platform::Error& error);
// Code 0 or 4 for any other worker's error.
[[nodiscard]] platform::Error MPULMErrorForPrinterError(const platform::Error& error);

class MPTOVAULMConfigAutoFWUpdateCommand : public IULMConfigAutoFWUpdateCommand {
public:
    // The devices manager's current printer when it has one of the
    // addresses (the manager writes only to that one); else a printer at
    // the addresses, which the manager refuses to write to.
    [[nodiscard]] static std::shared_ptr<MPTOVAULMConfigAutoFWUpdateCommand> initWithDeviceURIs(
        std::vector<std::shared_ptr<MPIPAddress>> URIs);
    explicit MPTOVAULMConfigAutoFWUpdateCommand(std::shared_ptr<MPFWUpdateManager> manager);
    ~MPTOVAULMConfigAutoFWUpdateCommand() override;

    int desiredState() const override { return m_desiredState; }
    void setDesiredState(int state) override { m_desiredState = state; }
    void executeWithCompletion(Completion completion) override;
    void cancel() override;

private:
    std::shared_ptr<MPFWUpdateManager> m_FWAutoUpdateManager;
    int m_desiredState { 0 };
    platform::ThreadAffinity m_thread;
};

class MPTOVAULMEnableWebServicesCommand : public IULMEnableWebServicesCommand,
                                          public std::enable_shared_from_this<MPTOVAULMEnableWebServicesCommand> {
public:
    [[nodiscard]] static std::shared_ptr<MPTOVAULMEnableWebServicesCommand> initWithDeviceURIs(
        std::vector<std::shared_ptr<MPIPAddress>> URIs);
    explicit MPTOVAULMEnableWebServicesCommand(std::shared_ptr<MPWebServiceEnableOperation> operation);
    ~MPTOVAULMEnableWebServicesCommand() override;

    // A second execution while a completion is kept reports only to the first.
    void executeWithCompletion(Completion completion) override;
    void cancel() override;
    std::optional<std::string> printerID() const override { return m_printerID; }

private:
    void notifyDidCompleteWithError(const std::optional<platform::Error>& error);

    std::shared_ptr<MPWebServiceEnableOperation> m_enableWebServiceOperation;
    Completion m_completion;
    std::optional<std::string> m_printerID;
    bool m_started { false };
    platform::ThreadAffinity m_thread;
};

class MPTOVAULMConfigDeviceAnalyticsCommand : public IULMConfigDeviceAnalyticsCommand {
public:
    [[nodiscard]] static std::shared_ptr<MPTOVAULMConfigDeviceAnalyticsCommand> initWithDeviceURIs(
        std::vector<std::shared_ptr<MPIPAddress>> URIs);
    explicit MPTOVAULMConfigDeviceAnalyticsCommand(std::shared_ptr<MPWendraUsageDataCollection> usageDataCollection);
    ~MPTOVAULMConfigDeviceAnalyticsCommand() override;

    void setUserConsent(const platform::Value& text) override { m_userConsent = text; }
    void setDevicePurpose(const platform::Value& text) override { m_devicePurpose = text; }
    void setNumberOfEmployeesMin(const platform::Value& number) override { m_numberOfEmployeesMin = number; }
    void setNumberOfEmployeesMax(const platform::Value& number) override { m_numberOfEmployeesMax = number; }
    void executeWithCompletion(Completion completion) override;
    void cancel() override;

    const std::shared_ptr<MPWendraUsageDataCollection>& usageDataCollection() const { return m_usageDataCollection; }

private:
    std::shared_ptr<MPWendraUsageDataCollection> m_usageDataCollection;
    platform::Value m_userConsent;
    platform::Value m_devicePurpose;
    platform::Value m_numberOfEmployeesMin;
    platform::Value m_numberOfEmployeesMax;
    platform::ThreadAffinity m_thread;
};

class MPTOVAULMSetInkSubscriptionDeclareCommand : public IULMInkSubscriptionDeclareCommand {
public:
    [[nodiscard]] static std::shared_ptr<MPTOVAULMSetInkSubscriptionDeclareCommand> initWithDeviceURIs(
        std::vector<std::shared_ptr<MPIPAddress>> URIs);
    explicit MPTOVAULMSetInkSubscriptionDeclareCommand(std::shared_ptr<MPQrb2Unlocker> unlocker);
    ~MPTOVAULMSetInkSubscriptionDeclareCommand() override;

    // Kept, not used: the lock is lifted with the default offer status.
    void setDeclareValue(const std::string& value) override { m_declareValue = value; }
    const std::string& declareValue() const { return m_declareValue; }
    void executeWithCompletion(Completion completion) override;
    void cancel() override;

    const std::shared_ptr<MPQrb2Unlocker>& inkSubscriptionUnlocker() const { return m_inkSubscriptionUnlocker; }

private:
    std::shared_ptr<MPQrb2Unlocker> m_inkSubscriptionUnlocker;
    std::string m_declareValue;
    platform::ThreadAffinity m_thread;
};
