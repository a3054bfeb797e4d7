#pragma once
// Namespace paths and the attributes every e-mail printing document
// carries when written.

#include <string>
#include <string_view>

class MPXMLCoder;

inline constexpr std::string_view kMPTOVAWendraNamespace = "/schemas/imaging/con/wendra/2010/04/30";
inline constexpr std::string_view kMPTOVAWendraDictionaryNamespace = "/schemas/imaging/con/dictionaries/1.0/";

// "xmlns:xsi", "xmlns:dd", "xmlns:ep" and "xsi:schemaLocation" = the ep
// namespace, a blank and `schemaFile`, in this order, on the current element.
void MPTOVAEncodeWendraAttributes(MPXMLCoder& coder, std::string_view schemaFile);
