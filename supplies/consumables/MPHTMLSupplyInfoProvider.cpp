/*
 * Turns the cartridge records into one HTML table with a heading, a date and a footnote. The
 * caller passes the report facts, or generateSupplyInfoAsHTML reads them fresh; the records come
 * from a weakly held supplies holder and are copied into a list first. Names and localised texts
 * are assembled as plain text and escaped when they go into the page, so each piece must be
 * escaped exactly once.
 */
#include "supplies/consumables/MPHTMLSupplyInfoProvider.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/values/NSDate+MPExtension.h"
#include "core/values/NSString+MPExtension.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "supplies/consumables/MPDeviceSuppliesInfo.h"
#include "supplies/consumables/MPSupplyConsumableInfo.h"

namespace html_supply_info_provider {

// HTML 4.01 has no "&apos;", so the apostrophe is written by its number.
std::string escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Working byte by byte is fine for UTF-8, as the bytes of multi-byte characters never equal
    // these ASCII ones. Escaping twice would spoil the text: "<" becomes "&lt;" and then
    // "&amp;lt;".
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string L(std::string_view key)
{
    return escaped(platform::localized(key));
}

std::string format(std::string_view key, const std::string& argument)
{
    return NSString_MPExtension::stringWithPositionalArguments(platform::localized(key), { argument });
}

// Whole levels print without decimals, so 70 gives "70". Others use up to six significant digits:
// 62.5 gives "62.5" and 33.3333333 gives "33.3333".
std::string levelText(double level)
{
    char text[32];
    if (std::floor(level) == level)
        std::snprintf(text, sizeof text, "%.0f", level);
    else
        std::snprintf(text, sizeof text, "%g", level);
    return text;
}

std::string centredCell(const std::string& content)
{
    return "<td><div align=\"center\">" + content + "</div></td>";
}

// Gives an empty list for a missing holder or an answer that is not an array, and skips entries
// that are not consumable records. The returned pointers keep the records alive after the holder
// is released.
std::vector<std::shared_ptr<MPSupplyConsumableInfo>> records(const std::shared_ptr<MPDeviceSuppliesInfo>& holder)
{
    std::vector<std::shared_ptr<MPSupplyConsumableInfo>> list;
    if (!holder)
        return list;
    const platform::Value answer = holder->consumableInfoList();
    if (const auto* items = answer.asArray())
        for (const auto& item : *items)
            if (auto record = item.as<MPSupplyConsumableInfo>())
                list.push_back(std::move(record));
    return list;
}

std::optional<std::string> localizedColor(const MPSupplyConsumableInfo& record)
{
    return record.colorName() ? std::optional(platform::localized(*record.colorName())) : std::nullopt;
}

} // namespace html_supply_info_provider

MPHTMLSupplyInfoProvider::MPHTMLSupplyInfoProvider(std::weak_ptr<MPDeviceSuppliesInfo> deviceSuppliesInfo)
    : m_deviceSuppliesInfo(std::move(deviceSuppliesInfo))
{
}

// Without a current device only the date is filled in and the other facts keep their defaults.
MPHTMLSupplyInfoProvider::ReportFacts MPHTMLSupplyInfoProvider::currentReportFacts()
{
    ReportFacts facts;
    facts.date = platform::Date::now();
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    if (device) {
        if (device->modelName())
            facts.modelName = platform::localized(*device->modelName());
        facts.laser = device->isRowlite();
    }
    return facts;
}

platform::Data MPHTMLSupplyInfoProvider::generateSupplyInfoAsHTML() const
{
    std::string html = supplyInfoHTML(currentReportFacts());
    return platform::dataFromString(html);
}

// Joins the parts that are present with single spaces and ends with the localised word for
// cartridge. Brand "VQ", number "301" and colour "Black" without a type give "VQ 301 Black" plus
// that word; another brand is left out. The result is plain text, so callers must escape it.
std::string MPHTMLSupplyInfoProvider::supplyNameForBrand(const std::optional<std::string>& brand,
    const std::optional<std::string>& selectibilityNumber, const std::optional<std::string>& colorText,
    const std::optional<std::string>& type)
{
    std::string name;
    auto add = [&](const std::string& word) {
        if (!name.empty())
            name += ' ';
        name += word;
    };
    if (brand == "VQ")
        add(*brand);
    if (selectibilityNumber)
        add(*selectibilityNumber);
    if (colorText)
        add(*colorText);
    if (type)
        add(*type);
    add(platform::localized("cCartridge"));
    return name;
}

std::string MPHTMLSupplyInfoProvider::supplyInfoHTML(const ReportFacts& facts) const
{
    namespace detail = html_supply_info_provider;
    using detail::centredCell;
    using detail::escaped;
    using detail::L;
    // If the holder is already gone the list is empty and the table has no cartridge rows.
    const auto list = detail::records(m_deviceSuppliesInfo.lock());
    bool productColumn = false;
    bool supportedColumn = false;
    // A first pass over all records decides on the optional columns. One record with a product
    // number is enough to add that column, and the records without one then show the "unknown"
    // text in it.
    for (const auto& record : list) {
        productColumn = productColumn || record->productNumber();
        supportedColumn = supportedColumn || (record->supportedSelectibilities() && !record->supportedSelectibilities()->empty());
    }

    const std::string model = escaped(facts.modelName);
    std::string html = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html><head><title>";
    // The raw model name is filled in first and the whole sentence escaped afterwards; using the
    // escaped model here would escape it twice.
    html += escaped(detail::format("cSuppliesInfoFor%@", facts.modelName));
    html += "</title><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"></head>";
    html += "<body><p><strong><font size=\"4\">" + model + "</font></strong></p><p>";
    html += escaped(NSDate_MPExtension::representationWithDateStyle(facts.date, NSDate_MPExtension::DateStyle::Medium,
        NSDate_MPExtension::DateStyle::Long));
    html += "</p><table width=\"100%\" border=\"1\"><tr>";
    html += centredCell(L("cInstalledCartridge"));
    // The asterisk points to the footnote under the table, whose wording depends on the same laser
    // flag.
    html += centredCell(L(facts.laser ? "cEstimatedTonerLevel" : "cEstimatedInkLevel") + "*");
    if (productColumn)
        html += centredCell(L("cCartridgeProductNumber"));
    if (supportedColumn)
        html += centredCell(L("cSupportedCartridges")) + "</tr>";

    // Already escaped by L, so it goes into the cells as it is.
    const std::string unknown = L("cUnknown");
    for (const auto& record : list) {
        auto color = detail::localizedColor(*record);
        html += "<tr><td>" + escaped(supplyNameForBrand(record->brand(), record->selectibilityNumber(), color, record->type()))
            + "</td>";
        // A missing level shows the "unknown" text without a percent sign, whereas a level of 0
        // shows "0%".
        html += centredCell(record->level() ? detail::levelText(*record->level()) + "%" : unknown);
        if (productColumn)
            html += centredCell(record->productNumber() ? escaped(*record->productNumber()) : unknown);
        if (supportedColumn) {
            std::string names;
            if (record->supportedSelectibilities())
                for (const auto& number : *record->supportedSelectibilities()) {
                    if (!names.empty())
                        names += "<br/>";
                    // Each supported number is named with the brand, colour and type of the
                    // installed cartridge. Names are escaped one at a time so that the line breaks
                    // between them remain markup.
                    names += escaped(supplyNameForBrand(record->brand(), number, color, record->type()));
                }
            html += centredCell(names.empty() ? unknown : names);
        }
        html += "</tr>";
    }
    html += "</table><p><font size=\"2\">*";
    html += L(facts.laser ? "cApproximateOnlyVaries_Message" : "cEstimateOnlyDotActualSupply_Message75");
    html += "</font></p></body></html>";
    return html;
}
