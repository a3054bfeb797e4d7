#pragma once
// Namespace paths of the IO management, network applications and Wi-Fi
// schemas (the schema host is put in front by MPTOVANamespace).

#include <string_view>

namespace MPTOVAIONamespaces {

inline constexpr std::string_view kDictionary = "/schemas/imaging/con/dictionaries/1.0/";
inline constexpr std::string_view kDictionary2 = "/schemas/imaging/con/dictionaries/2008/10/10";
inline constexpr std::string_view kDictionary3 = "/schemas/imaging/con/dictionaries/2009/04/06";
inline constexpr std::string_view kIOManagement = "/schemas/imaging/con/tova/iomgmt/2008/11/30";
inline constexpr std::string_view kResourceMap = "/schemas/imaging/con/tova/resourcemap/2009/01/27";
inline constexpr std::string_view kWiFi = "/schemas/imaging/con/wifi/2009/06/26";
inline constexpr std::string_view kIOConfigDyn = "/schemas/imaging/con/tova/ioconfigdyn/2007/11/1";
inline constexpr std::string_view kIOConfigDyn2 = "/schemas/imaging/con/tova/ioconfigdyn/2009/03/17";
inline constexpr std::string_view kTOVA = "/schemas/imaging/con/tova/2007/09/21";
inline constexpr std::string_view kNetAppsDyn = "/schemas/imaging/con/tova/netappdyn/2009/06/24";
// The sample namespace an adapter document declares as "n1".
inline constexpr std::string_view kSampleOtherNamespace = "/samplexml/other-namespace";

} // namespace MPTOVAIONamespaces
