#pragma once
// The shop-for-supplies ticket of one printer: an XML document that tells
// the re-ordering service which printer it is (make and model, product and
// serial numbers) and the supplies it holds (level, label code, states).
// This form reads the printer's product configuration and consumables
// through the data-model client and writes the ticket from them; it does
// not yet embed the printer's own resources or its shop-for-supplies
// resource.
// Lives on the thread that made it (the main thread); the completion runs there.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "tova/MPTOVAProvider.h"

class MPTOVAConsumableConfigDyn;
class MPTOVAProductConfigDyn;

inline constexpr const char* kSFSTicketDataLoadingErrorDomain = "com.vq.ShopForSupplies.DataLoadingErrorDomain";

class SFSTicket : public std::enable_shared_from_this<SFSTicket> {
public:
    using Completion = std::function<void(const std::optional<platform::Error>& error)>;

    // Null for an empty address or one that is no IP address.
    [[nodiscard]] static std::shared_ptr<SFSTicket> ticketForPrinterAddress(const std::string& address);
    // "http://<address>/"; none for an empty address.
    [[nodiscard]] static std::optional<platform::URL> URLForPrinterAddress(const std::string& address);
    ~SFSTicket();

    const std::string& printerAddress() const { return m_printerAddress; }
    const platform::URL& printerURL() const { return m_printerURL; }

    // Each block is called once, when the load under way (or started now)
    // ends: with nothing when XMLRepresentation() is set, else with an error
    // of kSFSTicketDataLoadingErrorDomain (1 a loading failure, 2 another
    // cause, 3 a document that could not be read). A null block starts nothing.
    void startDataLoadingWithCompletionBlock(Completion completion);
    // Forgets every waiting block; none is called.
    void cancelDataLoading();
    [[nodiscard]] bool isDataLoadingInProgress() const { return m_loading; }
    // UTF-8 XML of the last load; none before a success and after a failure.
    const std::optional<std::string>& XMLRepresentation() const { return m_XMLRepresentation; }

    // The ticket's text for these resources (either may be missing).
    [[nodiscard]] static std::string createXMLRepresentation(const MPTOVAProductConfigDyn* product,
        const MPTOVAConsumableConfigDyn* consumables);

private:
    SFSTicket(std::string address, platform::URL url, std::shared_ptr<MPIPAddress> host);
    void finish(const std::optional<platform::Error>& error);
    void requestDone(const platform::Value& values, const std::optional<platform::Error>& error);

    std::string m_printerAddress;
    platform::URL m_printerURL;
    std::shared_ptr<MPIPAddress> m_host;
    std::shared_ptr<MPTOVAProvider> m_provider;
    std::vector<Completion> m_completions;
    bool m_loading { false };
    int m_pending { 0 };
    std::optional<platform::Error> m_failure;
    std::shared_ptr<MPTOVAProductConfigDyn> m_product;
    std::shared_ptr<MPTOVAConsumableConfigDyn> m_consumables;
    std::optional<std::string> m_XMLRepresentation;
};
