#pragma once
// Reads of a cloud printer's attribute dictionary and its parts (the
// printer, its status, its processing elements, its input bins). Each read
// gives nothing when the key is absent or holds a value of another type:
// a list keeps only its elements of the expected type (texts, or bin
// dictionaries). Pure functions of their argument.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace NSDictionary_AttributesAddition {
std::optional<std::string> makeAndModel(const platform::Value& attributes);
std::optional<std::string> serialNumber(const platform::Value& attributes);
// "ID".
std::optional<std::string> printerID(const platform::Value& attributes);
// "processingElements" when it is a dictionary; null otherwise.
platform::Value supportedProcessingElements(const platform::Value& attributes);
// "status" when it is a dictionary; null otherwise.
platform::Value status(const platform::Value& attributes);
} // namespace NSDictionary_AttributesAddition

namespace NSDictionary_StatusAddition {
// The boolean value of "connection"; false when absent.
bool isConnected(const platform::Value& status);
} // namespace NSDictionary_StatusAddition

namespace NSDictionary_ProcessingElementsAddition {
// "marginType" holds "MarginLess".
bool isBorderLessAllowed(const platform::Value& processingElements);
// "inputBin": its dictionaries, in order.
std::optional<std::vector<platform::Value>> supportedCPInputBins(const platform::Value& processingElements);
// "quality" and "color": their texts, in order.
std::optional<std::vector<std::string>> supportedCPQuality(const platform::Value& processingElements);
std::optional<std::vector<std::string>> supportedCPColor(const platform::Value& processingElements);
} // namespace NSDictionary_ProcessingElementsAddition

namespace NSArray_InputBinsAddition {
// The first bin whose "name" is `name`; nothing for no name or no match.
std::optional<platform::Value> CPInputBinWithName(const std::vector<platform::Value>& bins, const std::optional<std::string>& name);
// The union of every bin's list, each value once, in first-seen order.
std::vector<std::string> supportedCPMediaSizes(const std::vector<platform::Value>& bins);
std::vector<std::string> supportedCPMediaTypes(const std::vector<platform::Value>& bins);
// Any bin supports duplex.
bool isDuplexSupported(const std::vector<platform::Value>& bins);
} // namespace NSArray_InputBinsAddition

namespace NSDictionary_InputBinAddition {
std::optional<std::string> name(const platform::Value& bin);
// "supportedMediaSize" and "supportedMediaType": their texts, in order.
std::optional<std::vector<std::string>> supportedCPMediaSizes(const platform::Value& bin);
std::optional<std::vector<std::string>> supportedCPMediaTypes(const platform::Value& bin);
// "plex" is "AutoDuplex" or "Duplex".
bool isDuplexSupported(const platform::Value& bin);
} // namespace NSDictionary_InputBinAddition
