/*
 * Translates the printer's status document between XML and the device model's state and alert
 * records. Decoding builds a list of status entries and an alert table, and each entry reads its
 * own element into the fields it inherits. Encoding mirrors this and leaves out ids, sequence
 * numbers and priorities that are 0. An alert's details are held twice, in its own details record
 * and in the inherited fields, and setDetails updates both. A document to be sent can also be put
 * together from ready records with initWithStatusList.
 */
#include "tova/resources/MPTOVAProductStatusDyn.h"

#include "core/xml/MPXMLCoder.h"
#include "tova/MPTOVANamespaces.h"
#include "tova/resources/MPTOVAEnumeratedText.h"

PLATFORM_DEFINE_CLASS(MPTOVAProductStatus);
PLATFORM_DEFINE_CLASS(MPTOVAAlert);
PLATFORM_DEFINE_CLASS(MPTOVAAlertTable);
PLATFORM_DEFINE_CLASS(MPTOVAProductStatusDyn);

namespace product_status_detail {

// One table serves both directions: "StrictWarning" decodes to 2, and 2 encodes to
// "StrictWarning". Text without a row decodes to kUnlistedSeverity, which must therefore stay
// outside the numbers used here.
constexpr MPTOVAEnumeratedTextRow kSeverities[] = {
    { "Error", 1 },
    { "StrictWarning", 2 },
    { "Warning", 3 },
    { "Info", 4 },
};

constexpr std::int64_t kSizeMismatchStringIDs[] = { 65809, 65810 };

// prefix, namespace path, schema file; in the order the schema location lists them.
struct SchemaRow {
    const char* prefix;
    std::string_view path;
    const char* schemaFile;
};
// The prefixes must match those written out in the encode calls and in name(). A prefix used there
// without a row here would be undeclared in the body.
constexpr SchemaRow kSchemas[] = {
    { "dd", "/schemas/imaging/con/dictionaries/1.0/", "../schemas/dd/DataDictionaryMasterTOVA.xsd" },
    { "ad", "/schemas/imaging/con/tova/alertdetails/2007/10/31", "../schemas/AlertDetails.xsd" },
    { "pscat", "/schemas/imaging/con/tova/productstatuscategories/2007/10/31", "../schemas/ProductStatusCategories.xsd" },
    { "locid", "/schemas/imaging/con/tova/localizationids/2007/10/31", "../schemas/LocalizationIds.xsd" },
    { "psdyn", "/schemas/imaging/con/tova/productstatusdyn/2007/10/31", "../schemas/ProductStatusDyn.xsd" },
};

constexpr const char* kXMLSchemaNamespace = "http://www.w3.org/2001/XMLSchema";

} // namespace product_status_detail

bool MPTOVAProductStatus::initWithXMLCoder(MPXMLCoder& coder)
{
    setName(coder.decodeStringForKey("StatusCategory"));
    // A missing id becomes 0, the same number that encoding takes as not set, so it is not written
    // back as a literal 0.
    setStringID(std::int32_t(coder.decodeNumberForKey("StringId").integerValue(0)));
    return true;
}

void MPTOVAProductStatus::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.encodeString(name(), "pscat:StatusCategory");
    if (stringID() != 0)
        coder.encodeString(std::to_string(stringID()), "locid:StringId");
}

bool MPTOVAAlert::initWithXMLCoder(MPXMLCoder& coder)
{
    setName(coder.decodeStringForKey("ProductStatusAlertID"));
    setStringID(std::int32_t(coder.decodeNumberForKey("StringId").integerValue(0)));
    setSeverity(std::int32_t(MPTOVAEnumeratedText::valueForText(product_status_detail::kSeverities,
        coder.decodeStringForKey("Severity"), kUnlistedSeverity)));
    setPriority(std::int32_t(coder.decodeNumberForKey("AlertPriority").integerValue(0)));
    m_sequenceNumber = coder.decodeNumberForKey("SequenceNumber").integerValue(0);
    m_alertDetails = coder.decodeObject<MPTOVAAlertDetails>("AlertDetails");
    // Calls the base class setter by name, because the alert's own setDetails would write the
    // value back into the record it has just come from.
    if (m_alertDetails)
        MPAlertInfo::setDetails(m_alertDetails->details());
    setResourceURI(coder.decodeStringForKey("ResourceURI"));
    setResourceType(coder.decodeStringForKey("ResourceType"));
    return true;
}

void MPTOVAAlert::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.encodeString(name(), "ad:ProductStatusAlertID");
    if (stringID() != 0)
        coder.encodeString(std::to_string(stringID()), "locid:StringId");
    if (m_sequenceNumber != 0)
        coder.encodeString(std::to_string(m_sequenceNumber), "dd:SequenceNumber");
    coder.encodeString(MPTOVAEnumeratedText::textForValue(product_status_detail::kSeverities, severity()), "ad:Severity");
    if (priority() != 0)
        coder.encodeString(std::to_string(priority()), "ad:AlertPriority");
    // The record's details are the ones written, however they were set.
    MPTOVAAlertDetails written;
    written.setDetails(details());
    coder.encodeObject(&written, "ad:AlertDetails");
}

void MPTOVAAlert::setDetails(platform::Value details)
{
    // Setting null on an alert without a details record creates none, so alertDetails() stays
    // null. If a record exists, the null is passed on to it.
    if (!m_alertDetails && !details.isNull())
        m_alertDetails = std::make_shared<MPTOVAAlertDetails>();
    // The value is copied here and moved only in the last call; moving it sooner would leave
    // nothing for the inherited copy.
    if (m_alertDetails)
        m_alertDetails->setDetails(details);
    MPAlertInfo::setDetails(std::move(details));
}

bool MPTOVAAlert::isSizeMismatchAlert() const
{
    for (auto id : product_status_detail::kSizeMismatchStringIDs)
        if (stringID() == id)
            return true;
    return false;
}

bool MPTOVAAlertTable::initWithXMLCoder(MPXMLCoder& coder)
{
    // No Alert elements gives an empty list, so callers can loop without a test. The status list
    // below differs in keeping absent apart from empty.
    m_alertList = coder.decodeArrayOfObjects<MPTOVAAlert>("Alert").value_or(std::vector<std::shared_ptr<MPTOVAAlert>> {});
    return true;
}

void MPTOVAAlertTable::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.encodeArrayOfObjects(m_alertList, "psdyn:Alert");
}

std::shared_ptr<MPTOVAProductStatusDyn> MPTOVAProductStatusDyn::initWithStatusList(std::optional<StatusList> statusList,
    std::shared_ptr<MPTOVAAlertTable> alertTable)
{
    // Only the table is required; a missing status list is accepted and simply not written.
    if (!alertTable)
        return nullptr;
    auto made = std::make_shared<MPTOVAProductStatusDyn>();
    made->m_statusList = std::move(statusList);
    made->m_alertTable = std::move(alertTable);
    return made;
}

bool MPTOVAProductStatusDyn::initWithXMLCoder(MPXMLCoder& coder)
{
    m_statusList = coder.decodeArrayOfObjects<MPTOVAProductStatus>("Status");
    // The result is not checked, so the table can be null after a decode, which initWithStatusList
    // rules out for the objects it makes.
    m_alertTable = coder.decodeObject<MPTOVAAlertTable>("AlertTable");
    return true;
}

void MPTOVAProductStatusDyn::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    namespace detail = product_status_detail;
    coder.encodeAttribute(kMPXMLSchemaInstanceNamespace, "xmlns:xsi");
    coder.encodeAttribute(detail::kXMLSchemaNamespace, "xmlns:xsd");
    std::string location;
    for (const auto& schema : detail::kSchemas) {
        const std::string uri = MPTOVANamespace(schema.path);
        coder.encodeAttribute(uri, std::string("xmlns:") + schema.prefix);
        // The first pass adds no leading space and later ones do, so the five rows give ten parts
        // with single spaces between them: namespace, file, namespace, file and so on.
        location += (location.empty() ? "" : " ") + uri + " " + schema.schemaFile;
    }
    coder.encodeAttribute(location, "xsi:schemaLocation");
    if (m_statusList)
        coder.encodeArrayOfObjects(*m_statusList, "psdyn:Status");
    coder.encodeObject(m_alertTable, "psdyn:AlertTable");
}
