#pragma once
// Namespace URIs of the data model's schemas: one scheme and host in front
// of each schema path.

#include <string>
#include <string_view>

inline constexpr std::string_view kMPTOVASchemaHost = "http://schemas.steward.example";
inline constexpr std::string_view kMPXMLSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";

// "/schemas/imaging/con/dictionaries/1.0/" → the full namespace URI.
inline std::string MPTOVANamespace(std::string_view path)
{
    return std::string(kMPTOVASchemaHost) + std::string(path);
}
