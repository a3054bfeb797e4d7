#pragma once
// The printer as the onboarding client sees it, for printers that speak
// the XML device data model: the five commands of the onboarding protocol
// over the printer's addresses, and the first of them, which gathers the
// printer's facts.
//
// Collecting the facts reads nine resources in parallel (as far as the
// data-model client allows); a resource the printer lacks leaves its facts
// empty and the command still succeeds; the first transport failure ends
// the command with code 4. The per-cartridge lists (isSETUP, isTrial,
// supplyLevels, supplyStates) have one entry per cartridge, in the
// printer's order, a null entry standing for a value the cartridge does not
// give (isTrial: 0 when the cartridge does not say), so the lists line up
// by index.
//
// Main thread (the set-up's); completions run there.

#include <memory>
#include <vector>

#include "core/network/MPIPAddress.h"
#include "onboarding/commands/IULMDeviceInterface.h"
#include "platform/foundation/ThreadAffinity.h"

class MPTOVAProvider;
class MPTOVAResponse;

class MPTOVAULMDeviceInterface : public IULMDeviceInterface {
public:
    // Null for an empty list.
    [[nodiscard]] static std::shared_ptr<MPTOVAULMDeviceInterface> initWithDeviceURIs(
        std::vector<std::shared_ptr<MPIPAddress>> URIs);
    explicit MPTOVAULMDeviceInterface(std::vector<std::shared_ptr<MPIPAddress>> URIs);

    const std::vector<std::shared_ptr<MPIPAddress>>& deviceURIs() const { return m_deviceURIs; }

    std::shared_ptr<IULMRetrieveDeviceInfoCommand> provideRetrieveDeviceInfoCommand() override;
    std::shared_ptr<IULMConfigAutoFWUpdateCommand> provideConfigAutoFWUpdateCommand() override;
    std::shared_ptr<IULMEnableWebServicesCommand> provideEnableWebServicesCommand() override;
    std::shared_ptr<IULMConfigDeviceAnalyticsCommand> provideConfigDeviceAnalyticsCommand() override;
    std::shared_ptr<IULMInkSubscriptionDeclareCommand> provideInkSubscriptionDeclareCommand() override;

private:
    std::vector<std::shared_ptr<MPIPAddress>> m_deviceURIs;
};

class MPTOVAULMRetrieveDeviceInfoCommand : public IULMRetrieveDeviceInfoCommand,
                                           public std::enable_shared_from_this<MPTOVAULMRetrieveDeviceInfoCommand> {
public:
    // Null when no data-model client can be made for the addresses.
    [[nodiscard]] static std::shared_ptr<MPTOVAULMRetrieveDeviceInfoCommand> initWithDeviceURIs(
        std::vector<std::shared_ptr<MPIPAddress>> URIs);
    explicit MPTOVAULMRetrieveDeviceInfoCommand(std::shared_ptr<MPTOVAProvider> provider);
    ~MPTOVAULMRetrieveDeviceInfoCommand() override;

    void executeWithCompletion(Completion completion) override;
    void cancel() override;
    std::shared_ptr<const IULMDeviceInfo> deviceInfo() const override { return m_deviceInfo; }

    // Copies one decoded resource's facts (any of the nine classes).
    void copyFacts(const std::shared_ptr<platform::Object>& resource);

private:
    void handleDidReceiveResponseWithError(const std::optional<platform::Error>& error);

    std::shared_ptr<MPTOVAProvider> m_provider;
    std::shared_ptr<ULMDeviceInfo> m_deviceInfo;
    Completion m_completion;
    unsigned m_numberOfNotCompletedRequests { 0 };
    platform::ThreadAffinity m_thread;
};
