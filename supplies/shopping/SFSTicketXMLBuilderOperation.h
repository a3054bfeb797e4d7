#pragma once
// Writes the shop-for-supplies ticket from the results of the operations
// it depends on (shop-for-supplies, product, consumables, and the plain
// reads of status and usage), in their order: the printer's identity and
// locale, each supply with its matching consumable's label code and
// states, and the resources' texts as device-information sets (a read
// that failed, or bytes that are no UTF-8, leave their set out). Runs on a
// queue thread; its results are read after it finished.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Operation.h"
#include "supplies/shopping/SFSTOVARecords.h"

inline constexpr const char* kSFSTicketBuilderErrorDomain = "com.vq.ShopForSupplies.TicketBuilderError";

class SFSTicketXMLBuilderOperation : public platform::Operation {
public:
    void main() override;
    // The ticket; none when nothing was written.
    [[nodiscard]] std::optional<std::string> XMLRepresentation() const;
    [[nodiscard]] std::optional<platform::Error> processingError() const;

    // The ticket's text for these facts (any may be missing); the sets are
    // written in their key order.
    [[nodiscard]] static std::string createXMLRepresentation(const std::optional<SFSTOVAShopForSuppliesInfo>& shop,
        const std::optional<SFSTOVAProductInfo>& product, const std::optional<std::vector<SFSTOVAConsumableInfo>>& consumables,
        const std::map<std::string, std::string>& deviceInfos);

private:
    mutable std::mutex m_mutex;
    std::optional<std::string> m_XML;
    std::optional<platform::Error> m_processingError;
};
