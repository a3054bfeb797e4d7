/*
 * Turns a printer's ticket into the JSON body of the event. generatePayloadWithCompletion obtains
 * the ticket, loads it, and hands its XML to payloadWithTicketXML, which wraps it together with
 * the reference and the requestor's details. The ticket is created once and kept, so loading and
 * cancelling act on the same object. The completion receives either a body or an error from this
 * class's own domain, never both, and may run before the call returns when there is no ticket.
 */
#include "supplies/consumables/MPMerrowSessionPayloadGenerator.h"

#include <nlohmann/json.hpp>

#include "core/system/NSBundle+GBInfoDictionaryExtension.h"
#include "core/values/NSString+MPExtension.h"
#include "devices/MPDevice.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "supplies/MPWebServiceUtility.h"
#include "supplies/shopping/SFSTicket.h"

namespace merrow_payload_generator {

platform::Error error(MPMerrowSessionPayloadGenError code)
{
    return platform::Error(kMPMerrowSessionPayloadGenErrorDomain, code);
}

} // namespace merrow_payload_generator

std::shared_ptr<MPMerrowSessionPayloadGenerator> MPMerrowSessionPayloadGenerator::create(
    std::shared_ptr<MPDevice> device, std::string referenceRequestID)
{
    // Device and reference are checked only here; ticketDownloader later dereferences the device
    // without testing it.
    if (!device || referenceRequestID.empty())
        return nullptr;
    return std::shared_ptr<MPMerrowSessionPayloadGenerator>(
        new MPMerrowSessionPayloadGenerator(std::move(device), std::move(referenceRequestID)));
}

MPMerrowSessionPayloadGenerator::MPMerrowSessionPayloadGenerator(std::shared_ptr<MPDevice> device, std::string referenceRequestID)
    : m_device(std::move(device))
    , m_referenceRequestID(std::move(referenceRequestID))
{
}

MPMerrowSessionPayloadGenerator::~MPMerrowSessionPayloadGenerator()
{
    cancel();
}

const std::shared_ptr<SFSTicket>& MPMerrowSessionPayloadGenerator::ticketDownloader()
{
    // The list may be empty and its first entry may be null, so both are tested. While no address
    // is known the result stays null and a later call tries again; once made, the ticket keeps the
    // address it was created with.
    if (!m_ticket && !m_device->IPAddresses().empty() && m_device->IPAddresses().front())
        m_ticket = SFSTicket::ticketForPrinterAddress(m_device->IPAddresses().front()->hostString());
    return m_ticket;
}

void MPMerrowSessionPayloadGenerator::cancel()
{
    // Looks at the member rather than calling ticketDownloader, so cancelling never creates a
    // ticket just to stop it.
    if (m_ticket && m_ticket->isDataLoadingInProgress())
        m_ticket->cancelDataLoading();
}

platform::Value MPMerrowSessionPayloadGenerator::requestor()
{
    // Every idiom other than Phone is reported as "Tablet".
    bool phone = platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Phone;
    platform::Value requestor = platform::Value::dictionary({
        { "referrer", "wqz" },
        { "deviceType", phone ? "Phone" : "Tablet" },
        { "os", "iOS" },
        { "version", NSBundle_GBInfoDictionaryExtension::gb_shortVersion(*platform::Bundle::mainBundle()).value_or("") },
    });
    // Country and language are added separately, so a missing one leaves no key at all instead of
    // an empty string.
    if (auto country = MPWebServiceUtility::currentLocaleCountryCode())
        requestor.set("country", *country);
    if (auto language = MPWebServiceUtility::currentLocaleLanguageCode())
        requestor.set("language", *language);
    return requestor;
}

std::optional<platform::Data> MPMerrowSessionPayloadGenerator::payloadWithTicketXML(const std::string& ticketXML) const
{
    // The platform's dictionary is copied field by field into the JSON library's type, each value
    // as a string.
    nlohmann::json requestorObject = nlohmann::json::object();
    const platform::Value asking = requestor();
    if (const auto* fields = asking.asDictionary())
        for (const auto& [key, value] : *fields)
            requestorObject[key] = value.stringValue();
    // nlohmann::json reads a list of pairs that all start with a string as an object. Its default
    // object type sorts the keys, so the output runs eventType, referenceId, requestor, ticket,
    // whatever the order here.
    nlohmann::json body = {
        { "referenceId", m_referenceRequestID },
        { "eventType", "LOI" },
        { "ticket", NSString_MPExtension::persentEncodedString(ticketXML) },
        { "requestor", requestorObject },
    };
    try {
        // dump() without an indent writes everything on one line, and throws on a string that is
        // not valid UTF-8.
        return platform::dataFromString(body.dump());
    } catch (const nlohmann::json::exception&) {
        // Text that is not UTF-8 cannot be written as JSON.
        return std::nullopt;
    }
}

void MPMerrowSessionPayloadGenerator::generatePayloadWithCompletion(Completion completion)
{
    using merrow_payload_generator::error;
    if (!completion)
        return;
    auto ticket = ticketDownloader();
    if (!ticket) {
        // Called synchronously, before this method returns, so callers must have their own state
        // ready beforehand.
        completion(std::nullopt, error(kMPMerrowSessionPayloadGenErrorTicket));
        return;
    }
    // The block keeps the generator and its ticket alive until it runs.
    auto self = shared_from_this();
    ticket->startDataLoadingWithCompletionBlock([self, ticket, completion](const std::optional<platform::Error>& loadError) {
        // Read only inside the block, since the XML is wanted as it stands after loading has
        // ended.
        const auto& xml = ticket->XMLRepresentation();
        if (loadError || !xml) {
            // A failed load and a load without XML give the same code; the loader's own error is
            // not passed on.
            completion(std::nullopt, error(kMPMerrowSessionPayloadGenErrorTicket));
            return;
        }
        auto body = self->payloadWithTicketXML(*xml);
        if (!body) {
            completion(std::nullopt, error(kMPMerrowSessionPayloadGenErrorSerialization));
            return;
        }
        completion(body, std::nullopt);
    });
}
