/*
 * Reads a cloud printer's attributes out of loosely typed dictionaries, checking the type at each
 * step so that malformed data gives an empty result instead of an error. The helpers at the top do
 * the checking, and the public functions mostly supply a key. A caller goes from the attributes to
 * the status or the processing elements, from the processing elements to a list of input bins, and
 * then asks one bin or the whole list about media and duplex.
 */
#include "cloudprint/printers/NSDictionary+GBCPPrinterAttributes.h"

#include <algorithm>

namespace {

// An empty text still counts as present; only a missing key or a value that is not a text gives
// nullopt.
std::optional<std::string> textAt(const platform::Value& dictionary, std::string_view key)
{
    if (!dictionary.isDictionary())
        return std::nullopt;
    if (const std::string* text = dictionary[key].asString())
        return *text;
    return std::nullopt;
}

// Failure gives a null Value, not an optional, so the result can go straight into the next read,
// which rejects it with its own isDictionary() check.
platform::Value dictionaryAt(const platform::Value& dictionary, std::string_view key)
{
    if (!dictionary.isDictionary())
        return {};
    const platform::Value& value = dictionary[key];
    return value.isDictionary() ? value : platform::Value();
}

// Tells "no list" from "a list without texts": a missing key gives nullopt, while a list holding
// just the number 5 gives an empty vector. Duplicates are kept.
std::optional<std::vector<std::string>> textsAt(const platform::Value& dictionary, std::string_view key)
{
    if (!dictionary.isDictionary())
        return std::nullopt;
    const platform::Value::Array* list = dictionary[key].asArray();
    if (!list)
        return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& element : *list) {
        if (const std::string* text = element.asString())
            texts.push_back(*text);
    }
    return texts;
}

void addOnce(std::vector<std::string>& to, const std::optional<std::vector<std::string>>& values)
{
    if (!values)
        return;
    // The search covers all that `to` holds so far, so a repeat within one list is dropped just
    // like a repeat from an earlier bin. The linear search keeps first-seen order.
    for (const auto& value : *values) {
        if (std::find(to.begin(), to.end(), value) == to.end())
            to.push_back(value);
    }
}

} // namespace

namespace NSDictionary_AttributesAddition {

std::optional<std::string> makeAndModel(const platform::Value& attributes) { return textAt(attributes, "makeAndModel"); }
std::optional<std::string> serialNumber(const platform::Value& attributes) { return textAt(attributes, "serialNumber"); }
std::optional<std::string> printerID(const platform::Value& attributes) { return textAt(attributes, "ID"); }
platform::Value supportedProcessingElements(const platform::Value& attributes)
{
    return dictionaryAt(attributes, "processingElements");
}
platform::Value status(const platform::Value& attributes) { return dictionaryAt(attributes, "status"); }

} // namespace NSDictionary_AttributesAddition

namespace NSDictionary_StatusAddition {

bool isConnected(const platform::Value& status)
{
    // The type check comes first, so the null that status() returns for a bad entry reads as not
    // connected.
    return status.isDictionary() && status["connection"].boolValue(false);
}

} // namespace NSDictionary_StatusAddition

namespace NSDictionary_ProcessingElementsAddition {

bool isBorderLessAllowed(const platform::Value& processingElements)
{
    auto margins = textsAt(processingElements, "marginType");
    // The optional is tested before it is dereferenced. The match is exact and case-sensitive.
    return margins && std::find(margins->begin(), margins->end(), "MarginLess") != margins->end();
}

std::optional<std::vector<platform::Value>> supportedCPInputBins(const platform::Value& processingElements)
{
    if (!processingElements.isDictionary())
        return std::nullopt;
    const platform::Value::Array* list = processingElements["inputBin"].asArray();
    if (!list)
        return std::nullopt;
    // Unlike textsAt, this collects whole dictionaries, which the bin functions below take as
    // their argument. A list with no dictionaries gives an empty vector, not nullopt.
    std::vector<platform::Value> bins;
    for (const auto& bin : *list) {
        if (bin.isDictionary())
            bins.push_back(bin);
    }
    return bins;
}

std::optional<std::vector<std::string>> supportedCPQuality(const platform::Value& processingElements)
{
    return textsAt(processingElements, "quality");
}

std::optional<std::vector<std::string>> supportedCPColor(const platform::Value& processingElements)
{
    return textsAt(processingElements, "color");
}

} // namespace NSDictionary_ProcessingElementsAddition

namespace NSDictionary_InputBinAddition {

std::optional<std::string> name(const platform::Value& bin) { return textAt(bin, "name"); }

std::optional<std::vector<std::string>> supportedCPMediaSizes(const platform::Value& bin)
{
    return textsAt(bin, "supportedMediaSize");
}

std::optional<std::vector<std::string>> supportedCPMediaTypes(const platform::Value& bin)
{
    return textsAt(bin, "supportedMediaType");
}

bool isDuplexSupported(const platform::Value& bin)
{
    auto plex = textAt(bin, "plex");
    // The comparison is case-sensitive, so "duplex" is not accepted.
    return plex && (*plex == "AutoDuplex" || *plex == "Duplex");
}

} // namespace NSDictionary_InputBinAddition

namespace NSArray_InputBinsAddition {

std::optional<platform::Value> CPInputBinWithName(const std::vector<platform::Value>& bins, const std::optional<std::string>& name)
{
    // Two empty optionals compare equal, so without this check a missing name would match the
    // first bin that has no name.
    if (!name)
        return std::nullopt;
    for (const auto& bin : bins) {
        if (NSDictionary_InputBinAddition::name(bin) == name)
            return bin;
    }
    return std::nullopt;
}

std::vector<std::string> supportedCPMediaSizes(const std::vector<platform::Value>& bins)
{
    std::vector<std::string> sizes;
    // The call names the single-bin namespace because the function of the same name here takes a
    // list. For bins with {Letter, A4} and {4x6, Letter} the result is Letter, A4, 4x6.
    for (const auto& bin : bins)
        addOnce(sizes, NSDictionary_InputBinAddition::supportedCPMediaSizes(bin));
    return sizes;
}

std::vector<std::string> supportedCPMediaTypes(const std::vector<platform::Value>& bins)
{
    std::vector<std::string> types;
    for (const auto& bin : bins)
        addOnce(types, NSDictionary_InputBinAddition::supportedCPMediaTypes(bin));
    return types;
}

bool isDuplexSupported(const std::vector<platform::Value>& bins)
{
    // An empty list gives false.
    return std::any_of(bins.begin(), bins.end(), [](const platform::Value& bin) {
        return NSDictionary_InputBinAddition::isDuplexSupported(bin);
    });
}

} // namespace NSArray_InputBinsAddition
