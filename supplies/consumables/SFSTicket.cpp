/*
 * Loads a printer's product and consumable data and turns them into an XML shopping request.
 * ticketForPrinterAddress makes a ticket only for an address that parses.
 * startDataLoadingWithCompletionBlock then sends two requests, and requestDone gathers the answers
 * until m_pending reaches zero. After that the XML is built or a failure recorded, and finish
 * calls the waiting completions. Callers that arrive during a load share its result.
 */
#include "supplies/consumables/SFSTicket.h"

#include "core/xml/GBXMLEscaping.h"
#include "tova/MPTOVAErrors.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAConsumableConfigDyn.h"
#include "tova/resources/MPTOVAProductConfigDyn.h"

namespace sfs_ticket {

constexpr const char* kSchemaHost = "http://schemas.steward.example";

// Appends tags to one growing string. It keeps no stack of open elements, so the caller must pair
// each open with a close in the right order.
class Writer {
public:
    void open(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes = {})
    {
        m_text += '<' + name;
        for (const auto& [attribute, value] : attributes) {
            m_text += ' ' + attribute + "=\"";
            // Only values are escaped; element and attribute names go in as given and must already
            // be valid XML names.
            GBXMLEscaping::appendEscaped(m_text, value, GBXMLEscaping::Context::Attribute);
            m_text += '"';
        }
        m_text += '>';
    }
    void close(const std::string& name) { m_text += "</" + name + '>'; }
    // An empty text gives an empty-element tag.
    void element(const std::string& name, const std::optional<std::string>& text,
        const std::vector<std::pair<std::string, std::string>>& attributes = {})
    {
        open(name, attributes);
        if (text && !text->empty()) {
            GBXMLEscaping::appendEscaped(m_text, *text, GBXMLEscaping::Context::Text);
            close(name);
        } else {
            // open has just ended the text with '>', so the slash goes in before that last
            // character: <dd:UUID> becomes <dd:UUID/>.
            m_text.insert(m_text.size() - 1, "/");
        }
    }
    const std::string& text() const { return m_text; }

private:
    std::string m_text { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" };
};

std::optional<std::string> levelText(const platform::Value& level)
{
    // A level that is not a number gives no text, which element writes as an empty tag rather than
    // as a made-up value.
    if (!level.isNumber())
        return std::nullopt;
    return level.stringValue();
}

// 1 for a loading failure, 3 for a document that could not be read, 2 else.
int loadingErrorCode(const platform::Error& error)
{
    // The domain is tested first, since an error code has a meaning only within its own domain.
    if (error.domain() == kMPTOVAProviderDomain)
        return error.code() == kMPTOVAErrorDecoding ? 3 : 2;
    return 1;
}

} // namespace sfs_ticket

std::optional<platform::URL> SFSTicket::URLForPrinterAddress(const std::string& address)
{
    if (address.empty())
        return std::nullopt;
    // An address that does not parse is put into the URL as it stands; ticketForPrinterAddress
    // still refuses it, as it needs the parsed host too.
    auto host = MPIPAddress::addressWithString(address, 0);
    return platform::URL::parse("http://" + (host ? host->hostString() : address) + "/");
}

std::shared_ptr<SFSTicket> SFSTicket::ticketForPrinterAddress(const std::string& address)
{
    auto url = URLForPrinterAddress(address);
    auto host = MPIPAddress::addressWithString(address, 0);
    if (!url || !host)
        return nullptr;
    return std::shared_ptr<SFSTicket>(new SFSTicket(address, *url, std::move(host)));
}

SFSTicket::SFSTicket(std::string address, platform::URL url, std::shared_ptr<MPIPAddress> host)
    : m_printerAddress(std::move(address))
    , m_printerURL(std::move(url))
    , m_host(std::move(host))
{
}

SFSTicket::~SFSTicket()
{
    if (m_provider)
        m_provider->cancel();
}

void SFSTicket::startDataLoadingWithCompletionBlock(Completion completion)
{
    // Without a completion nothing is started.
    if (!completion)
        return;
    m_completions.push_back(std::move(completion));
    // A second call during a load only joins the queue: no new requests go out, and its completion
    // gets the result of the running ones.
    if (m_loading)
        return;
    m_loading = true;
    m_failure.reset();
    m_product.reset();
    m_consumables.reset();
    m_provider = MPTOVAProvider::TOVAProviderForDeviceURIs({ m_host });
    // Must equal the number of classes in the loop below. It is set before the first request is
    // scheduled, so an answer that came at once would still be counted correctly.
    m_pending = 2;
    // The callbacks hold the ticket weakly, so pending requests do not keep it alive. This needs a
    // ticket owned by a shared_ptr.
    std::weak_ptr<SFSTicket> weak = weak_from_this();
    for (const auto* cls : { &MPTOVAProductConfigDyn::staticClass(), &MPTOVAConsumableConfigDyn::staticClass() }) {
        auto request = MPTOVARequest::requestToRetrieveObjectOfClass(*cls);
        request->setShouldBypassObjectCache(true);
        m_provider->scheduleRequest(request, [weak](const platform::Value& values, const std::optional<platform::Error>& error) {
            if (auto ticket = weak.lock())
                ticket->requestDone(values, error);
        });
    }
}

void SFSTicket::requestDone(const platform::Value& values, const std::optional<platform::Error>& error)
{
    // Answers that come when no load is running, as after cancelDataLoading, are dropped.
    if (!m_loading)
        return;
    // The first failure is kept; a later one does not replace it.
    if (error && !m_failure)
        m_failure = platform::Error(kSFSTicketDataLoadingErrorDomain, sfs_ticket::loadingErrorCode(*error));
    // One handler serves both requests, and the type of the object in the response tells which one
    // was answered.
    if (auto response = values[kMPTOVAResponseValueKey].as<MPTOVAResponse>()) {
        if (auto product = response->objectAs<MPTOVAProductConfigDyn>())
            m_product = product;
        if (auto consumables = response->objectAs<MPTOVAConsumableConfigDyn>())
            m_consumables = consumables;
    }
    // The second answer is awaited even when the first has failed, so the completions run once per
    // load.
    if (--m_pending > 0)
        return;
    // Answers without an error can still lack an object; as the XML needs both, that counts as a
    // failure with code 2.
    if (!m_failure && (!m_product || !m_consumables))
        m_failure = platform::Error(kSFSTicketDataLoadingErrorDomain, 2);
    if (m_failure)
        m_XMLRepresentation.reset();
    else
        m_XMLRepresentation = createXMLRepresentation(m_product.get(), m_consumables.get());
    finish(m_failure);
}

void SFSTicket::finish(const std::optional<platform::Error>& error)
{
    // A completion may drop the last outside reference to the ticket; this one keeps it alive
    // until the loop ends.
    auto keep = shared_from_this();
    m_loading = false;
    // The list is moved out first, so a completion that changes m_completions does not disturb the
    // loop.
    auto completions = std::move(m_completions);
    m_completions.clear();
    for (const auto& completion : completions)
        completion(error);
}

void SFSTicket::cancelDataLoading()
{
    // The waiting completions are dropped without being called. m_loading is cleared before the
    // provider is cancelled, so requestDone ignores any answer the cancelling itself might bring.
    m_completions.clear();
    m_loading = false;
    if (m_provider)
        m_provider->cancel();
}

// Writes the elements in a fixed order and keeps those without a value as empty tags. Both
// arguments may be null: the product fields are then empty, and the supplies shrink to a single
// empty tag.
std::string SFSTicket::createXMLRepresentation(const MPTOVAProductConfigDyn* product, const MPTOVAConsumableConfigDyn* consumables)
{
    using namespace sfs_ticket;
    const std::string ss = std::string(kSchemaHost) + "/schemas/imaging/rws/shopforsuppliesrequest/2007/11/07";
    const std::string dd = std::string(kSchemaHost) + "/schemas/imaging/con/dictionaries/1.0/";
    Writer xml;
    // The prefixes used by all later elements are declared here, on the root.
    xml.open("ss:ShopForSuppliesRequest", { { "xsi:schemaLocation", ss + " tova-shop-for-supplies.xsd" }, { "xmlns:dd", dd },
                                              { "xmlns:ss", ss }, { "xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance" } });
    xml.open("dd:Version");
    xml.element("dd:Revision", "2.0");
    xml.close("dd:Version");
    xml.element("ss:Referrer", "vqplugin/loi", { { "type", "x-referrer-path" } });
    xml.element("ss:DesiredUserExperience", std::nullopt, { { "type", "low-supply" } });
    xml.open("ss:LocaleInformationSources");
    xml.open("ss:LocaleInformationSource", { { "type", "merrow" } });
    xml.element("dd:Language", std::nullopt);
    xml.element("ss:countryCodeAlpha2Type", std::nullopt);
    xml.close("ss:LocaleInformationSource");
    xml.close("ss:LocaleInformationSources");
    xml.open("ss:Devices");
    xml.open("ss:Device");
    xml.element("ss:GloballyUniqueDeviceModelID", std::nullopt, { { "type", "" } });
    xml.open("ss:DeviceIdentification");
    const auto* information = product ? product->productInformation().get() : nullptr;
    xml.element("dd:MakeAndModel", information ? information->makeAndModel() : std::nullopt);
    xml.element("dd:ProductNumber", information ? information->productNumber() : std::nullopt);
    xml.element("dd:SerialNumber", information ? information->serialNumber() : std::nullopt);
    xml.element("dd:UUID", std::nullopt);
    xml.close("ss:DeviceIdentification");
    xml.element("ss:DeviceInfoSets", std::nullopt);
    if (!consumables || consumables->consumableInfos().empty()) {
        xml.element("ss:Supplies", std::nullopt);
    } else {
        xml.open("ss:Supplies");
        for (const auto& entry : consumables->consumableInfos()) {
            // Null entries are skipped and leave no ss:Supply behind.
            if (!entry)
                continue;
            // The life state may be null; the two state elements are then written empty, and the
            // rest of the supply is kept.
            const auto& life = entry->consumableLifeState();
            xml.open("ss:Supply");
            xml.element("ss:GloballyUniqueSupplyModelID", entry->productNumber(), { { "type", "" } });
            xml.element("ss:GloballyUniqueSupplyID", std::nullopt, { { "type", "" } });
            xml.element("dd:Level", levelText(entry->percentageLevelRemaining()));
            xml.element("dd:ConsumableLabelCode", entry->labelCode());
            xml.element("dd:MeasuredQuantityState", life ? life->measuredQuantityState() : std::nullopt);
            xml.element("dd:ConsumableState", life ? life->consumableState() : std::nullopt);
            xml.close("ss:Supply");
        }
        xml.close("ss:Supplies");
    }
    xml.close("ss:Device");
    xml.close("ss:Devices");
    xml.close("ss:ShopForSuppliesRequest");
    return xml.text();
}
