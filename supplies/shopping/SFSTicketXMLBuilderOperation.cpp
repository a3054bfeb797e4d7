/*
 * Collects the results of finished reads and writes them out as one XML document. main()
 * recognises each dependency by its concrete type and fills three optional records and a map from
 * set type to text. It passes these to the static createXMLRepresentation, whose text depends on
 * its arguments alone. The reads must have ended before main() runs, but any may have failed: most
 * unknown facts become empty elements, while a set without text is left out. The lock guards the
 * two result fields, for readers on other threads.
 */
#include "supplies/shopping/SFSTicketXMLBuilderOperation.h"

#include <glib.h>

#include "supplies/shopping/SFSTOVAProcessingOperation.h"
#include "supplies/shopping/SFSXMLWriter.h"

namespace sfs_ticket_builder {

// The maker's schema host (neutral here).
constexpr const char* kSchemaHost = "http://schemas.steward.example";

std::string nonNilString(const std::optional<std::string>& text)
{
    return text.value_or(std::string());
}

// The bytes as text; none when they are no UTF-8.
std::optional<std::string> utf8Text(const platform::Data& bytes)
{
    std::string text(bytes.begin(), bytes.end());
    // The length is passed explicitly, so a NUL byte inside the data counts as invalid instead of
    // ending the check early.
    if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr))
        return std::nullopt;
    return text;
}

// The first consumable that matches the supply: by unique id when the
// supply has one, else by product number against its model id.
const SFSTOVAConsumableInfo* matchingConsumable(const SFSSupplyInfo& supply, const std::optional<std::vector<SFSTOVAConsumableInfo>>& consumables)
{
    if (!consumables)
        return nullptr;
    for (const auto& consumable : *consumables) {
        // A supply with a unique id is matched by that id alone: if no consumable has it, the
        // product number is not tried. The pointer returned points into the caller's list and
        // lasts no longer than it.
        if (supply.uniqueSupplyID ? consumable.consumableUniqueID == supply.uniqueSupplyID
                                  : consumable.consumableProductNumber == supply.globallyUniqueSupplyModelId)
            return &consumable;
    }
    return nullptr;
}

} // namespace sfs_ticket_builder

std::optional<std::string> SFSTicketXMLBuilderOperation::XMLRepresentation() const
{
    std::lock_guard lock(m_mutex);
    return m_XML;
}

std::optional<platform::Error> SFSTicketXMLBuilderOperation::processingError() const
{
    std::lock_guard lock(m_mutex);
    return m_processingError;
}

void SFSTicketXMLBuilderOperation::main()
{
    // A cancelled builder leaves neither ticket nor error; the ticket's completion block checks
    // isCancelled() before it looks at either.
    if (isCancelled())
        return;
    using sfs_ticket_builder::utf8Text;
    std::optional<SFSTOVAShopForSuppliesInfo> shop;
    std::optional<SFSTOVAProductInfo> product;
    std::optional<std::vector<SFSTOVAConsumableInfo>> consumables;
    std::map<std::string, std::string> deviceInfos;
    // A read that failed (an error page, a cut or unreadable document, one
    // past the caps) leaves its set out rather than embedding what arrived;
    // so do bytes that are no UTF-8 text.
    auto put = [&](const std::string& type, const SFSBaseTOVAProcessingOperation& read) {
        std::optional<std::string> text;
        if (!read.processingError())
            text = utf8Text(read.XMLData());
        // The fresh read has the last word on its type. If the shop document embedded a product
        // configuration set, the printer's current document overwrites it, and a failed read
        // removes it.
        if (text)
            deviceInfos[type] = *text;
        else
            deviceInfos.erase(type);
    };
    // The classes tested here are siblings, so at most one cast succeeds for a dependency. Their
    // order matters, because a later put changes what an earlier entry left in the map.
    for (const auto& dependency : dependencies()) {
        if (auto read = std::dynamic_pointer_cast<SFSTOVAShopForSuppliesProcessingOperation>(dependency)) {
            shop = read->shopForSuppliesInfo();
            if (shop)
                for (const auto& [type, text] : shop->deviceInfos)
                    deviceInfos[type] = text;
        } else if (auto read = std::dynamic_pointer_cast<SFSTOVAProductConfigProcessingOperation>(dependency)) {
            product = read->productInfo();
            put(kSFSResourceProductConfigDyn, *read);
        } else if (auto read = std::dynamic_pointer_cast<SFSTOVAConsumableConfigProcessingOperation>(dependency)) {
            // Records and text are judged apart: put may refuse the bytes while the records the
            // read offers are still used for matching supplies.
            consumables = read->consumableInfo();
            put(kSFSResourceConsumableConfigDyn, *read);
        } else if (auto read = std::dynamic_pointer_cast<SFSTOVALoadDataProcessingOperation>(dependency)) {
            // The same class can be made for another type or for a plain address, so the type is
            // checked before it becomes a key.
            if (read->resourceType() == kSFSResourceProductStatusDyn || read->resourceType() == kSFSResourceProductUsageDyn)
                put(read->resourceType(), *read);
        }
    }
    std::lock_guard lock(m_mutex);
    // Status and usage texts alone make no ticket. One of the three records is enough, so a
    // printer without the shop resource still gets one from its product data.
    if (!shop && !product && !consumables) {
        m_processingError = platform::Error(kSFSTicketBuilderErrorDomain, -1);
        return;
    }
    m_XML = createXMLRepresentation(shop, product, consumables, deviceInfos);
}

std::string SFSTicketXMLBuilderOperation::createXMLRepresentation(const std::optional<SFSTOVAShopForSuppliesInfo>& shop,
    const std::optional<SFSTOVAProductInfo>& product, const std::optional<std::vector<SFSTOVAConsumableInfo>>& consumables,
    const std::map<std::string, std::string>& deviceInfos)
{
    using namespace sfs_ticket_builder;
    const std::string ss = std::string(kSchemaHost) + "/schemas/imaging/rws/shopforsuppliesrequest/2007/11/07";
    const std::string dd = std::string(kSchemaHost) + "/schemas/imaging/con/dictionaries/1.0/";
    const std::optional<std::string> none;
    const std::optional<std::string> DD("dd"), SS("ss");
    SFSXMLWriter xml;
    xml.startDocument();
    xml.startElement("ShopForSuppliesRequest", SS);
    // The value is a pair parted by a space: the namespace, then the schema file for it.
    xml.addElementAttribute("schemaLocation", std::string("xsi"), ss + " tova-shop-for-supplies.xsd");
    xml.addElementAttribute("dd", std::string("xmlns"), dd);
    xml.addElementAttribute("ss", std::string("xmlns"), ss);
    xml.addElementAttribute("xsi", std::string("xmlns"), std::string("http://www.w3.org/2001/XMLSchema-instance"));
    xml.startElement("Version", DD);
    // The third argument is the type attribute; none leaves the attribute out.
    xml.addElement("Revision", DD, none, "2.0");
    xml.endElement();
    xml.addElement("Referrer", SS, std::string("x-referrer-path"), "vqplugin/loi");
    xml.addElement("DesiredUserExperience", SS, std::string("low-supply"), "");
    xml.startElement("LocaleInformationSources", SS);
    xml.startElement("LocaleInformationSource", SS, std::string("merrow"));
    const std::string language = nonNilString(shop ? shop->language : none);
    xml.addElement("Language", DD, none, language);
    // The part before the first "-" when there is one (as the design has it).
    const auto dash = language.find('-');
    // "en-US" gives "en"; a language without a dash, such as "en", gives an empty element.
    xml.addElement("countryCodeAlpha2Type", SS, none, dash == std::string::npos ? std::string() : language.substr(0, dash));
    xml.endElement();
    xml.endElement();
    xml.startElement("Devices", SS);
    xml.startElement("Device", SS);
    xml.addElement("GloballyUniqueDeviceModelID", SS, nonNilString(shop ? shop->globallyUniqueDeviceModelIdType : none),
        nonNilString(shop ? shop->globallyUniqueDeviceModelId : none));
    xml.startElement("DeviceIdentification", SS);
    xml.addElement("MakeAndModel", DD, none, nonNilString(product ? product->makeAndModel : none));
    xml.addElement("ProductNumber", DD, none, nonNilString(product ? product->productNumber : none));
    xml.addElement("SerialNumber", DD, none, nonNilString(product ? product->serialNumber : none));
    xml.addElement("UUID", DD, none, nonNilString(product ? product->UUID : none));
    // The one identity fact left out when unknown; the four above are written empty instead.
    if (product && product->bornOnDate)
        xml.addElement("BornOnDate", DD, none, *product->bornOnDate);
    xml.endElement();
    xml.startElement("DeviceInfoSets", SS);
    // The map runs in key order, so equal facts give equal text whatever order the reads came in.
    for (const auto& [type, text] : deviceInfos) {
        if (text.empty())
            continue;
        xml.startElement("DeviceInfoSet", SS, type);
        // The type is passed on as none, not as empty text, so without a shop record the attribute
        // is absent.
        xml.addElement("DeviceInfoDeviceID", SS, shop ? shop->globallyUniqueDeviceIDType : none,
            nonNilString(product ? product->serialNumber : none));
        xml.startElement("DeviceInfoData", SS);
        // As CDATA the document keeps its own XML declaration and tags as plain characters, which
        // do not become part of the ticket's structure.
        xml.addCDataContent(text);
        xml.endElement();
        xml.endElement();
    }
    xml.endElement();
    xml.startElement("Supplies", SS);
    if (shop)
        for (const auto& supply : shop->supplyInfos) {
            // Null when nothing matches; the supply is still written, with the three consumable
            // elements empty.
            const SFSTOVAConsumableInfo* consumable = matchingConsumable(supply, consumables);
            xml.startElement("Supply", SS);
            xml.addElement("GloballyUniqueSupplyModelID", SS, nonNilString(supply.globallyUniqueSupplyModelIdType),
                nonNilString(supply.globallyUniqueSupplyModelId));
            xml.addElement("GloballyUniqueSupplyID", SS, nonNilString(supply.globallyUniqueSupplyIdType), nonNilString(supply.globallyUniqueSupplyId));
            xml.addElement("Level", DD, none, nonNilString(supply.level));
            xml.addElement("ConsumableLabelCode", DD, none, nonNilString(consumable ? consumable->consumableLabelCode : none));
            // This state and the next come from the matched consumable, not from the supply's own
            // fields of the same names.
            xml.addElement("MeasuredQuantityState", DD, none, nonNilString(consumable ? consumable->measuredQuantityState : none));
            xml.addElement("ConsumableState", DD, none, nonNilString(consumable ? consumable->consumableState : none));
            xml.endElement();
        }
    // Closes, from the inside out, Supplies, Device, Devices and the root.
    xml.endElement();
    xml.endElement();
    xml.endElement();
    xml.endElement();
    xml.endDocument();
    return xml.XMLData().value_or(std::string());
}
