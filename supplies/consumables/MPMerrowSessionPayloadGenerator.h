#pragma once
// The body of the re-ordering service's "LOI" event for one printer: a
// compact JSON object with the request reference, the event type, the
// printer's shop-for-supplies ticket (its XML percent-encoded) and who asks
// (referrer, phone or tablet, system, application version, the locale's
// country and language; a locale without one leaves that key out).
// Lives on the main thread; the completion runs where the ticket's does.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

class MPDevice;
class SFSTicket;

inline constexpr const char* kMPMerrowSessionPayloadGenErrorDomain = "MPMerrowSessionPayloadGenErrorDomain";
enum MPMerrowSessionPayloadGenError : int {
    // No ticket (no address), its loading failed, or it has no XML.
    kMPMerrowSessionPayloadGenErrorTicket = 1,
    kMPMerrowSessionPayloadGenErrorSerialization = 2,
};

class MPMerrowSessionPayloadGenerator : public std::enable_shared_from_this<MPMerrowSessionPayloadGenerator> {
public:
    using Completion = std::function<void(const std::optional<platform::Data>& body, const std::optional<platform::Error>& error)>;

    // Null without a device or with an empty reference.
    [[nodiscard]] static std::shared_ptr<MPMerrowSessionPayloadGenerator> create(
        std::shared_ptr<MPDevice> device, std::string referenceRequestID);
    ~MPMerrowSessionPayloadGenerator();

    // Nothing happens without a completion.
    void generatePayloadWithCompletion(Completion completion);
    void cancel();

    // For the device's first address; null when it has none.
    const std::shared_ptr<SFSTicket>& ticketDownloader();
    [[nodiscard]] static platform::Value requestor();
    // The body for a ticket's XML; none when it cannot be serialised.
    [[nodiscard]] std::optional<platform::Data> payloadWithTicketXML(const std::string& ticketXML) const;

private:
    MPMerrowSessionPayloadGenerator(std::shared_ptr<MPDevice> device, std::string referenceRequestID);

    std::shared_ptr<MPDevice> m_device;
    std::string m_referenceRequestID;
    std::shared_ptr<SFSTicket> m_ticket;
};
