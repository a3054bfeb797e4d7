#pragma once
// Reads a printer's network adapters and switches one adapter's power (the
// wireless set-up wizard turns the Wi-Fi adapter on before it asks for the
// visible networks). Reports through completion blocks; keeps no state
// between calls.
//
// Lives on the thread that made it, whose run loop must run; completions
// arrive there (the provider's thread).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/network/MPIPAddress.h"
#include "platform/foundation/Error.h"
#include "tova/MPTOVAProvider.h"
#include "tova/resources/MPTOVAIOAdapters.h"

class MPTOVARequest;

class MPAdaptersHandler {
public:
    using AdaptersCompletion = std::function<void(std::shared_ptr<MPTOVAIOAdapters>, std::optional<platform::Error>)>;
    using AdapterCompletion = std::function<void(std::shared_ptr<MPTOVAIOAdapter>, std::optional<platform::Error>)>;
    using PowerCompletion = std::function<void(bool succeeded, std::optional<platform::Error>)>;

    // For anything with IPAddresses() (a device). Without an address there
    // is no provider: requests go nowhere and no completion runs.
    template <class Device>
    static std::shared_ptr<MPAdaptersHandler> initWithDevice(const Device& device)
    {
        return std::make_shared<MPAdaptersHandler>(MPTOVAProvider::TOVAProviderForDevice(device));
    }
    explicit MPAdaptersHandler(std::shared_ptr<MPTOVAProvider> provider) : m_TOVAProvider(std::move(provider)) { }
    // Cancels the provider's requests.
    ~MPAdaptersHandler();
    MPAdaptersHandler(const MPAdaptersHandler&) = delete;
    MPAdaptersHandler& operator=(const MPAdaptersHandler&) = delete;

    const std::shared_ptr<MPTOVAProvider>& TOVAProvider() const { return m_TOVAProvider; }
    // The adapters list's path, when the caller has it from the printer's IO
    // management manifest: reads of the list then name it, instead of having
    // the data model locate it through that manifest each time. Nothing
    // (the default) locates it.
    const std::optional<std::string>& adaptersPath() const { return m_adaptersPath; }
    void setAdaptersPath(std::optional<std::string> path) { m_adaptersPath = std::move(path); }

    // (adapters, nothing) on success; (nothing, the provider's error) on
    // failure; (nothing, nothing) for an answer that is not an adapters list.
    void scheduleRetrievingAdaptersWithCompletion(AdaptersCompletion completion);
    // The first adapter of that resource type, or (nothing, nothing) when
    // the printer has none.
    void scheduleRetrievingAdapterOfType(const std::string& type, AdapterCompletion completion);
    // Reads the adapters and switches the adapter of that type. A printer
    // without such an adapter is told nothing: the completion gets (false,
    // an error of kMPTOVAProviderDomain, resolving) and no request is sent.
    void scheduleTurningAdapterOfType(const std::string& type, bool powerOn, PowerCompletion completion);
    // A PUT at the adapter's node URL whose body carries only the power.
    // Nothing when the adapter has no node URL.
    static std::shared_ptr<MPTOVARequest> requestToTurnAdapter(const MPTOVAIOAdapter& adapter, bool powerOn);

private:
    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
    std::optional<std::string> m_adaptersPath;
};
