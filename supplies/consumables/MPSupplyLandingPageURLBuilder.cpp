/*
 * Extends the general page-address builder with a printer's cartridges. A build asks for a fixed
 * series of attribute names; for each, the base class is tried first, and only what it cannot
 * supply is looked up in a supplies holder, made on first use. The cartridge list then becomes the
 * query, where the other values become path segments. The holder reports back to the builder, so
 * cancelling and destruction both stop its retrieval, and the builder must be owned by a
 * shared_ptr.
 */
#include "supplies/consumables/MPSupplyLandingPageURLBuilder.h"

#include <cmath>
#include <cstdio>

#include "supplies/consumables/MPDeviceSuppliesInfo.h"
#include "supplies/consumables/MPSupplyConsumableInfo.h"

namespace supply_landing_page_url_builder {

constexpr const char* kConsumableInfoList = "consumableInfoList";

// Everything but the unreserved characters escaped, so no value can carry
// the query's own "&", "=", the fields' "," or a "+" read as a space.
std::string encodedQueryValue(const std::string& value)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: with a signed char, 0xC3 would be negative and c >> 4 would index
    // outside the table. As it is, it gives 12 and 3, hence "%C3".
    for (unsigned char c : value) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

// An absent value reads "(null)" with plain parentheses. A text that happens to be "(null)" has
// them escaped, so the two stay distinct, and an empty text gives an empty field.
std::string field(const std::optional<std::string>& value)
{
    return value ? encodedQueryValue(*value) : "(null)";
}

std::string levelField(const std::optional<double>& level)
{
    if (!level)
        return "(null)";
    char text[32];
    // 40 is written "40" and 62.5 as "62.5". Whole numbers avoid "%g", which turns 1000000 into
    // "1e+06" and so brings in a "+".
    if (std::floor(*level) == *level)
        std::snprintf(text, sizeof text, "%.0f", *level);
    else
        std::snprintf(text, sizeof text, "%g", *level);
    return text;
}

} // namespace supply_landing_page_url_builder

std::shared_ptr<MPSupplyLandingPageURLBuilder> MPSupplyLandingPageURLBuilder::create(
    std::shared_ptr<MPDevice> device, const std::string& requestReferenceID, const std::string& serviceRootURL)
{
    if (!device || requestReferenceID.empty())
        return nullptr;
    auto root = platform::URL::parse(serviceRootURL);
    if (!root)
        return nullptr;
    std::shared_ptr<MPSupplyLandingPageURLBuilder> builder(
        new MPSupplyLandingPageURLBuilder(std::move(device), requestReferenceID, *root));
    // Added before any attribute, so both words come directly after the root's own path.
    builder->appendRootPathComponent("slp");
    builder->appendRootPathComponent("direct");
    return builder;
}

MPSupplyLandingPageURLBuilder::~MPSupplyLandingPageURLBuilder()
{
    if (m_deviceSuppliesInfo) {
        m_deviceSuppliesInfo->cancelRetrievingAllAttributes();
        // Removes itself by plain pointer, since shared_from_this() has no owner left to share
        // once destruction has begun.
        m_deviceSuppliesInfo->removeDelegate(this);
    }
}

void MPSupplyLandingPageURLBuilder::buildSLPURLWithCompletion(Completion completion)
{
    // The order matters: the path segments follow it.
    buildFetchURLWithComponents({ "language", "region", "requestReferenceID", "serialNumber", "productNumber",
                                    "makeAndModel", "referrerPathComponent", supply_landing_page_url_builder::kConsumableInfoList },
        std::move(completion));
}

void MPSupplyLandingPageURLBuilder::cancel()
{
    // The holder is stopped first, so its retrieval is not left running for a build that the base
    // class then ends.
    if (m_deviceSuppliesInfo)
        m_deviceSuppliesInfo->cancelRetrievingAllAttributes();
    MPFetchPageURLBuilder::cancel();
}

const std::shared_ptr<MPDeviceSuppliesInfo>& MPSupplyLandingPageURLBuilder::deviceSuppliesInfo()
{
    // A null result is not remembered, so the next call tries again.
    if (!m_deviceSuppliesInfo) {
        m_deviceSuppliesInfo = MPDeviceSuppliesInfo::deviceSuppliesInfoForDevice(device());
        if (m_deviceSuppliesInfo)
            m_deviceSuppliesInfo->addDelegate(shared_from_this());
    }
    return m_deviceSuppliesInfo;
}

std::shared_ptr<MPInfo> MPSupplyLandingPageURLBuilder::attributeHolderForKey(const std::string& name)
{
    if (auto holder = MPFetchPageURLBuilder::attributeHolderForKey(name))
        return holder;
    const auto& supplies = deviceSuppliesInfo();
    if (!supplies)
        return nullptr;
    // The set itself may be absent, which counts as not supporting the name.
    auto supported = supplies->supportedAttributeNames();
    return supported && supported->count(name) ? supplies : nullptr;
}

bool MPSupplyLandingPageURLBuilder::appendComponentOfValue(const platform::Value& value, const std::string& name)
{
    if (MPFetchPageURLBuilder::appendComponentOfValue(value, name))
        return true;
    if (name != supply_landing_page_url_builder::kConsumableInfoList)
        return false;
    // The text is already escaped; a setter that encodes would turn each "%" into "%25".
    setPercentEncodedQuery(queryForConsumableInfoList(value));
    return true;
}

std::string MPSupplyLandingPageURLBuilder::queryForConsumableInfoList(const platform::Value& list)
{
    namespace detail = supply_landing_page_url_builder;
    std::string query;
    const auto* items = list.asArray();
    if (!items)
        return query;
    std::size_t index = 0;
    for (const auto& item : *items) {
        auto record = item.as<MPSupplyConsumableInfo>();
        if (!query.empty())
            query += '&';
        // "s[i]" with its brackets escaped, as a query may not hold them.
        query += "s%5B" + std::to_string(index++) + "%5D=";
        // An entry that is no cartridge record still takes its index and five fields, so the later
        // items keep their positions.
        if (record)
            query += detail::field(record->labelCode()) + "," + detail::levelField(record->level()) + ","
                + detail::field(record->selectibilityNumber()) + "," + detail::field(record->measuredQuantityState()) + ","
                + detail::field(record->productNumber());
        else
            query += "(null),(null),(null),(null),(null)";
    }
    return query;
}
