/*
 * Builds IPP responses and turns their status code and attribute groups into plain values. Readers
 * for a single fact look an attribute up by name and give nothing, false or zero when it is
 * missing. Lookups for queues, jobs and subscriptions walk the groups of one kind instead, since a
 * reply can describe many objects. One table of status names feeds the descriptions, the name
 * prefix checks and the text of the error that status() builds.
 */
#include "discovery/ipp/IPPResponse.h"

#include <map>

#include "discovery/ipp/IPPLocale.h"

namespace {

// Built once, on first use. A code that is not listed has no description, which callers turn into
// an empty text or "(null)".
const std::map<int, const char*>& statusNames()
{
    static const std::map<int, const char*> table {
        { 0x0000, "successful-ok" }, { 0x0001, "successful-ok-ignored-or-substituted-attributes" },
        { 0x0002, "successful-ok-conflicting-attributes" }, { 0x0003, "successful-ok-ignored-subscriptions" },
        { 0x0004, "successful-ok-ignored-notifications" }, { 0x0005, "successful-ok-too-many-events" },
        { 0x0006, "successful-ok-but-cancel-subscription" }, { 0x0007, "successful-ok-events-complete" },
        { 0x0400, "client-error-bad-request" }, { 0x0401, "client-error-forbidden" },
        { 0x0402, "client-error-not-authenticated" }, { 0x0403, "client-error-not-authorized" },
        { 0x0404, "client-error-not-possible" }, { 0x0405, "client-error-timeout" }, { 0x0406, "client-error-not-found" },
        { 0x0407, "client-error-gone" }, { 0x0408, "client-error-request-entity-too-large" },
        { 0x0409, "client-error-request-value-too-long" }, { 0x040A, "client-error-document-format-not-supported" },
        { 0x040B, "client-error-attributes-or-values-not-supported" }, { 0x040C, "client-error-uri-scheme-not-supported" },
        { 0x040D, "client-error-charset-not-supported" }, { 0x040E, "client-error-conflicting-attributes" },
        { 0x040F, "client-error-compression-not-supported" }, { 0x0410, "client-error-compression-error" },
        { 0x0411, "client-error-document-format-error" }, { 0x0412, "client-error-document-access-error" },
        { 0x0413, "client-error-attributes-not-settable" }, { 0x0414, "client-error-ignored-all-subscriptions" },
        { 0x0415, "client-error-too-many-subscriptions" }, { 0x0416, "client-error-ignored-all-notifications" },
        { 0x0417, "client-error-print-support-file-not-found" }, { 0x0500, "server-error-internal-error" },
        { 0x0501, "server-error-operation-not-supported" }, { 0x0502, "server-error-service-unavailable" },
        { 0x0503, "server-error-version-not-supported" }, { 0x0504, "server-error-device-error" },
        { 0x0505, "server-error-temporary-error" }, { 0x0506, "server-error-not-accepting-jobs" },
        { 0x0507, "server-error-busy" }, { 0x0508, "server-error-job-canceled" },
        { 0x0509, "server-error-multiple-document-jobs-not-supported" }, { 0x050A, "server-error-printer-is-deactivated" },
    };
    return table;
}

// True when the values are equal or when the needle is an element of the array. An attribute can
// hold one value or several, and both forms have to match. Nested arrays are not searched.
bool valueContains(const platform::Value& haystack, const platform::Value& needle)
{
    if (haystack == needle)
        return true;
    if (const auto* array = haystack.asArray()) {
        for (const auto& item : *array) {
            if (item == needle)
                return true;
        }
    }
    return false;
}

} // namespace

IPPResponse::IPPResponse(int statusCode)
{
    m_tag = statusCode;
    // There is no request to take an id from here; responseForRequest() overwrites this when it
    // has one.
    m_requestId = 1;
    auto group = IPPAttributeGroup::operationGroup();
    // IPP wants the charset first and the natural language second in the operation group, so keep
    // this order.
    group->addAttribute(IPPAttribute::attributeWithValue(IPPValue::charset("utf-8"), "attributes-charset"));
    auto language = IPPValue::naturalLanguage(ippCurrentLocaleIdentifier());
    // Falls back to English when no language value can be made from the current locale, so the
    // attribute is present either way.
    group->addAttribute(IPPAttribute::attributeWithValue(language ? language : IPPValue::naturalLanguage("en"), "attributes-natural-language"));
    m_groups.push_back(group);
}

std::shared_ptr<IPPResponse> IPPResponse::responseWithStatusCode(int statusCode, std::optional<std::string> message)
{
    auto response = std::make_shared<IPPResponse>(statusCode);
    if (message) {
        // A message that cannot be made into a text value is left out, and the response is still
        // returned.
        if (auto text = IPPValue::textWithoutLanguage(*message))
            response->operationGroup()->addAttribute(IPPAttribute::attributeWithValue(text, "status-message"));
    }
    return response;
}

// Answers a request in its own charset and language and under its own id. When either attribute is
// missing, the result is a bad request (0x0400) with the default attributes and id 1, even if the
// request had id 9.
std::shared_ptr<IPPResponse> IPPResponse::responseForRequest(const IPPMessage& request)
{
    auto charset = request.attributeForKey("attributes-charset");
    auto language = request.attributeForKey("attributes-natural-language");
    std::shared_ptr<IPPResponse> response;
    if (charset && language) {
        response = std::make_shared<IPPResponse>();
        response->m_tag = 0x0000;
        response->m_requestId = request.requestId();
        auto group = IPPAttributeGroup::operationGroup();
        group->addAttribute(charset->copy());
        group->addAttribute(language->copy());
        response->m_groups.push_back(group);
    } else {
        response = std::make_shared<IPPResponse>(0x0400);
    }
    // Both branches above have created an operation group, so it can be used here without a check.
    response->operationGroup()->addAttribute(IPPAttribute::attributeWithValue(IPPValue::textWithoutLanguage(""), "status-message"));
    return response;
}

std::optional<std::string> IPPResponse::statusDescriptionForStatusCode(int statusCode)
{
    const auto& table = statusNames();
    auto it = table.find(statusCode);
    if (it == table.end())
        return std::nullopt;
    return std::string(it->second);
}

// A code without a name matches no prefix. 0x0418, for example, does not count as "client-error"
// although its number lies in that range.
bool IPPResponse::nameBeginsWith(std::string_view prefix) const
{
    auto name = statusDescription();
    return name && name->starts_with(prefix);
}

// Service unavailable, temporary error and busy: conditions that can pass by themselves. Other
// server errors, such as 0x0500, do not qualify.
bool IPPResponse::allowsRequestResubmission() const { return m_tag == 0x0502 || m_tag == 0x0505 || m_tag == 0x0507; }

// Wraps the status code in an error for any code, successful ones included, so the caller has to
// look at the code. The user info holds the status name and, by category, the names of the
// attributes the printer refused.
platform::Error IPPResponse::status() const
{
    platform::Value info = platform::Value::dictionary();
    info.set(platform::Error::kLocalizedDescriptionKey, statusDescription().value_or(""));
    // Pairs each user info key with the value syntax that marks its category. If "sides" comes
    // back with the syntax "unsupported", it is listed under IPPErrorUnsupportedAttributeNames.
    static constexpr std::pair<const char*, const char*> kKeys[] = {
        { "IPPErrorUnsupportedAttributeNames", "unsupported" }, { "IPPErrorUnknownAttributeValues", "unknown" },
        { "IPPErrorNoValueAttributes", "no-value" }, { "IPPErrorNotSettableAttributes", "not-settable" },
        { "IPPErrorAdminDefineAttributes", "admin-define" } };
    for (const auto& [key, syntax] : kKeys) {
        auto names = allAttributeNamesFromGroupsNamed("unsupported-attributes-tag", syntax);
        // Empty categories are skipped, so a key that is present has at least one name.
        if (names.empty())
            continue;
        platform::Value list = platform::Value::array();
        for (auto& n : names)
            list.append(n);
        info.set(key, list);
    }
    return platform::Error(kIPPErrorDomain, m_tag, info);
}

std::string IPPResponse::description() const { return statusDescription().value_or("(null)") + " = " + IPPMessage::description(); }

// Gives nothing for a value that is not a string instead of converting it.
std::optional<std::string> IPPResponse::stringFor(std::string_view name) const
{
    auto value = attributeValueForKey(name);
    if (!value || !value->isString())
        return std::nullopt;
    return *value->asString();
}

std::optional<platform::Value::Array> IPPResponse::listFor(std::string_view name) const
{
    auto value = attributeValueForKey(name);
    if (!value)
        return std::nullopt;
    if (const auto* array = value->asArray())
        return *array;
    // A single value becomes a list of one, so callers need not care whether the printer sent one
    // value or several.
    return platform::Value::Array { *value };
}

// Only the first reason is given; jobStateReasons() has them all.
std::optional<platform::Value> IPPResponse::jobStateReason() const
{
    auto reasons = jobStateReasons();
    if (!reasons || reasons->empty())
        return std::nullopt;
    return reasons->front();
}

std::optional<platform::Date> IPPResponse::dateFor(std::string_view name, bool outOfBandIsNone) const
{
    auto attribute = attributeForKey(name);
    if (!attribute || !attribute->value())
        return std::nullopt;
    // Markers such as no-value stand in for a time that does not exist yet. With the flag set they
    // are turned away before any conversion is tried.
    if (outOfBandIsNone && attribute->value()->isOutOfBand())
        return std::nullopt;
    auto value = attribute->value()->objectValue();
    if (!value || !value->isNumber())
        return std::nullopt;
    return platform::Date(static_cast<double>(value->integerValue()));
}

std::optional<double> IPPResponse::secondsFor(std::string_view name) const
{
    auto value = attributeValueForKey(name);
    if (!value || !value->isNumber())
        return std::nullopt;
    return static_cast<double>(value->integerValue());
}

// A missing attribute also reads as false, so false alone does not prove that the printer refuses
// jobs.
bool IPPResponse::isAcceptingJobs() const
{
    auto value = attributeValueForKey("printer-is-accepting-jobs");
    return value && value->boolValue();
}

std::uint32_t IPPResponse::printerType() const
{
    auto value = attributeValueForKey("printer-type");
    // Unsigned, because the value is a set of bits to be masked; a missing type has no bits set.
    return value ? static_cast<std::uint32_t>(value->integerValue()) : 0;
}

std::optional<platform::Value::Dictionary> IPPResponse::printerAttributes() const
{
    auto groups = printerGroups();
    if (groups.empty())
        return std::nullopt;
    // Only the first printer is described. For a reply with several, use printQueueAttributes() or
    // the queue lists.
    return groups.front()->namedValues();
}

// Finds the first group in which some attribute holds the value and returns all of that group's
// attributes. The attribute's name plays no part in the match, so pass a value that is distinctive
// within such groups.
std::optional<IPPAttributeList> IPPResponse::attributesForGroupContainingValue(std::string_view groupName, const platform::Value& value) const
{
    for (const auto& group : groupsWithName(groupName)) {
        auto values = group->namedValues();
        if (!values)
            continue;
        for (const auto& [name, v] : *values) {
            if (valueContains(v, value))
                return group->attributes();
        }
    }
    return std::nullopt;
}

// Since any attribute can match, a printer's URI finds its group just as its name does.
std::optional<IPPAttributeList> IPPResponse::printQueueAttributes(const platform::Value& name) const
{
    return attributesForGroupContainingValue("printer-attributes-tag", name);
}

// Gives nothing both when the queue is not found and when its group has no printer-uri-supported
// value.
std::optional<platform::Value> IPPResponse::printQueueURIForQueueName(const platform::Value& name) const
{
    auto attributes = printQueueAttributes(name);
    if (!attributes)
        return std::nullopt;
    for (const auto& attribute : *attributes) {
        if (attribute->name() == "printer-uri-supported" && attribute->value())
            return attribute->value()->objectValue();
    }
    return std::nullopt;
}

// Splits the named queues by whether they share at least one bit with the mask, keeping the order
// of the reply. The flag asks for the other half, the queues with none of the bits. Printers
// without a name appear in neither.
std::vector<platform::Value> IPPResponse::queuesMatchingPrinterTypeMask(std::uint32_t mask, bool excludingResults) const
{
    std::vector<platform::Value> matching;
    std::vector<platform::Value> other;
    for (const auto& group : printerGroups()) {
        auto name = group->attributeValueForKey("printer-name");
        if (!name)
            continue;
        auto type = group->attributeValueForKey("printer-type");
        // A type of 0x30000 with mask 0x20000 leaves 0x20000, so the queue matches; a type of 0x8
        // leaves 0 and goes to the others, as does a missing type.
        const auto bits = type ? static_cast<std::uint32_t>(type->integerValue()) : 0u;
        ((bits & mask) ? matching : other).push_back(*name);
    }
    return excludingResults ? other : matching;
}

// If several queues carry the default bit, the first in the reply wins.
std::optional<platform::Value> IPPResponse::defaultPrintQueue() const
{
    auto queues = queuesMatchingPrinterTypeMask(0x20000, false);
    if (queues.empty())
        return std::nullopt;
    return queues.front();
}

std::optional<IPPAttributeList> IPPResponse::subscriptionAttributesForId(const platform::Value& id) const
{
    return attributesForGroupContainingValue("subscription-attributes-tag", id);
}

// The URI is compared as a whole value, so it must be written exactly as the printer reports it.
std::optional<IPPAttributeList> IPPResponse::jobAttributesForJobURI(const platform::Value& uri) const
{
    return attributesForGroupContainingValue("job-attributes-tag", uri);
}

// Collects names by the syntax of the value, not its content. Attributes lacking a name or value
// are skipped, and a name found in two groups is listed twice.
std::vector<std::string> IPPResponse::allAttributeNamesFromGroupsNamed(std::string_view groupName, std::string_view syntax) const
{
    std::vector<std::string> names;
    for (const auto& group : groupsWithName(groupName)) {
        for (const auto& attribute : group->attributes()) {
            if (attribute->name() && attribute->value() && attribute->value()->syntaxName() == syntax)
                names.push_back(*attribute->name());
        }
    }
    return names;
}
