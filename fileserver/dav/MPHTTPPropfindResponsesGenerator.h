#pragma once
// The responses of one PROPFIND: the target item, then (by depth) each
// child followed by its own descendants, each with the properties asked
// for (found ones with 200, missing ones with 404) or, without a list,
// every property the item has. Main thread only.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "fileserver/dav/MPHTTPDAVRequest.h"
#include "fileserver/dav/MPHTTPDAVResponseBuilder.h"

class MPHTTPPropfindResponsesGenerator {
public:
    static constexpr std::uint32_t kInfiniteDepth = std::numeric_limits<std::uint32_t>::max();

    // Depth "Infinity" is unbounded, "1" is 1, anything else (none too) 0.
    MPHTTPPropfindResponsesGenerator(MPStorageItemRef rootItem, std::optional<MPHTTPDAVRequestElements> requestedProperties,
        const std::optional<std::string>& requestedDepth, MPHTTPDAVResponseBuilder& responseBuilder);

    [[nodiscard]] std::uint32_t depth() const { return m_depth; }
    void generateResponses();
    void generateResponsesForItem(const MPStorageItemRef& item, std::uint32_t childrenDepth);
    void generateResponceForSingleItem(const MPStorageItemRef& item);

private:
    MPStorageItemRef m_rootItem;
    std::optional<MPHTTPDAVRequestElements> m_requestedProperties;
    std::uint32_t m_depth { 0 };
    MPHTTPDAVResponseBuilder& m_builder;
    std::set<std::string> m_propertyNamespaceURIs;
};
