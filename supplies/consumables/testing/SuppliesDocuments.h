/*
 * Builds a ConsumableConfigDyn XML string for tests: the root with its namespaces, then the
 * supported entries, then one block per cartridge. Each value goes through element, which drops a
 * missing text and has escapedText escape a present one. A table row thus decides both what an
 * element holds and whether it exists. Nothing is checked against a schema, so incomplete
 * documents can be made on purpose.
 */
#pragma once
// Test equipment: a printer's ConsumableConfigDyn document made from a
// table of cartridges and supported entries, in the namespaces the shipped
// demo document uses. Header only.

#include <optional>
#include <string>
#include <vector>

namespace suppliestest {

// A missing text leaves its element out, while an empty string still writes an empty element; a
// test can tell the two cases apart.
struct Cartridge {
    using Text = std::optional<std::string>;
    // The defaults let a row give just the type and label code. Arguments go by position, so
    // changing the percentage means giving the five before it as well, and reordering parameters
    // would shift values in existing rows without a compile error, since nearly all share one
    // type.
    Cartridge(Text type = {}, Text labelCode = {}, Text consumableState = "ok", Text measuredQuantityState = "ok",
        Text brand = "VQ", Text percentage = "50", bool lifeState = true, Text selectibilityNumber = "SIM-60",
        Text productNumber = "SIM-K60")
        : type(std::move(type))
        , labelCode(std::move(labelCode))
        , consumableState(std::move(consumableState))
        , measuredQuantityState(std::move(measuredQuantityState))
        , brand(std::move(brand))
        , percentage(std::move(percentage))
        , lifeState(lifeState)
        , selectibilityNumber(std::move(selectibilityNumber))
        , productNumber(std::move(productNumber))
    {
    }
    std::optional<std::string> type;
    std::optional<std::string> labelCode;
    std::optional<std::string> consumableState;
    std::optional<std::string> measuredQuantityState;
    std::optional<std::string> brand;
    std::optional<std::string> percentage;
    // False drops the whole ConsumableLifeState block, so brand, measuredQuantityState and
    // consumableState are not written whatever they hold.
    bool lifeState;
    std::optional<std::string> selectibilityNumber;
    std::optional<std::string> productNumber;
};

struct Supported {
    std::string type;
    std::string labelCode;
    // One SupportedConsumableInfo block is written per item: a missing number gives a block with
    // nothing in it, an empty vector gives no block.
    std::vector<std::optional<std::string>> numbers;
};

// Output goes to a separate string in one pass, so the ampersands it inserts are not escaped a
// second time. Quotes stay as they are: the result suits element content, not attribute values.
inline std::string escapedText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// The name is written unescaped, so it must be a valid tag name with a prefix that the document's
// root declares.
inline std::string element(const char* name, const std::optional<std::string>& text)
{
    std::string out;
    if (!text)
        return out;
    // Piece by piece: GCC 12 warns falsely (-Wrestrict) about a chain of +.
    out.append("<").append(name).append(">").append(escapedText(*text)).append("</").append(name).append(">");
    return out;
}

inline std::string consumableConfigDyn(const std::vector<Cartridge>& cartridges, const std::vector<Supported>& supported = {})
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<ccdyn:ConsumableConfigDyn xmlns:dd=\"http://schemas.steward.example/schemas/imaging/con/dictionaries/1.0/\" "
                      "xmlns:dd2=\"http://schemas.steward.example/schemas/imaging/con/dictionaries/2008/10/10\" "
                      "xmlns:ccdyn=\"http://schemas.steward.example/schemas/imaging/con/tova/consumableconfigdyn/2007/11/19\">";
    xml += "<ccdyn:ProductConsumableInfo><dd:AlignmentMode>automatic</dd:AlignmentMode><ccdyn:SupportedConsumables>";
    for (const auto& entry : supported) {
        // Both texts are plain strings here, so these two elements are written even when empty,
        // unlike those of a cartridge.
        xml += "<ccdyn:SupportedConsumable>" + element("dd:ConsumableTypeEnum", entry.type)
            + element("dd:ConsumableLabelCode", entry.labelCode);
        for (const auto& number : entry.numbers)
            xml += "<ccdyn:SupportedConsumableInfo>" + element("dd:ConsumableSelectibilityNumber", number)
                + "</ccdyn:SupportedConsumableInfo>";
        xml += "</ccdyn:SupportedConsumable>";
    }
    xml += "</ccdyn:SupportedConsumables></ccdyn:ProductConsumableInfo>";
    for (const auto& cartridge : cartridges) {
        xml += "<ccdyn:ConsumableInfo>" + element("dd:ConsumableTypeEnum", cartridge.type)
            + element("dd:ConsumableLabelCode", cartridge.labelCode)
            + element("dd:ConsumableSelectibilityNumber", cartridge.selectibilityNumber)
            + element("dd:ProductNumber", cartridge.productNumber)
            + element("dd:ConsumablePercentageLevelRemaining", cartridge.percentage);
        if (cartridge.lifeState)
            xml += "<ccdyn:ConsumableLifeState>" + element("dd:Brand", cartridge.brand)
                + element("dd:MeasuredQuantityState", cartridge.measuredQuantityState)
                + element("dd:ConsumableState", cartridge.consumableState) + "</ccdyn:ConsumableLifeState>";
        xml += "</ccdyn:ConsumableInfo>";
    }
    return xml + "</ccdyn:ConsumableConfigDyn>";
}

} // namespace suppliestest
