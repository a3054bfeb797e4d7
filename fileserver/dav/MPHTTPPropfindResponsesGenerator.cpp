/*
 * Walks a storage tree depth first and writes one response per item into a builder owned by the
 * caller. For each item the properties are first sorted into found and missing and only then
 * written, because a propstat carries one status for its whole group. The namespace set is
 * computed once in the constructor and declared on each response. The caller opens the multistatus
 * before generateResponses and closes it afterwards, and the builder must outlive the generator.
 */
#include "fileserver/dav/MPHTTPPropfindResponsesGenerator.h"

#include <map>

#include "ContentProviders/DocumentsStorage/MPSharedDocumentsStorageItem.h"

// The namespace set is computed from the member, as the parameter has been moved from by then.
// This holds only while m_requestedProperties is declared before m_propertyNamespaceURIs.
MPHTTPPropfindResponsesGenerator::MPHTTPPropfindResponsesGenerator(MPStorageItemRef rootItem,
    std::optional<MPHTTPDAVRequestElements> requestedProperties, const std::optional<std::string>& requestedDepth,
    MPHTTPDAVResponseBuilder& responseBuilder)
    : m_rootItem(std::move(rootItem))
    , m_requestedProperties(std::move(requestedProperties))
    , m_depth(requestedDepth == "Infinity" ? kInfiniteDepth : requestedDepth == "1" ? 1 : 0)
    , m_builder(responseBuilder)
    , m_propertyNamespaceURIs(MPHTTPDAVRequestElement::namespaceURISetForElementsList(
          m_requestedProperties ? &*m_requestedProperties : nullptr))
{
}

void MPHTTPPropfindResponsesGenerator::generateResponses() { generateResponsesForItem(m_rootItem, m_depth); }

void MPHTTPPropfindResponsesGenerator::generateResponsesForItem(const MPStorageItemRef& item, std::uint32_t childrenDepth)
{
    if (!item)
        return;
    generateResponceForSingleItem(item);
    if (childrenDepth == 0)
        return;
    // An item without a container, such as a file, ends the descent whatever depth is left.
    const auto container = item->container();
    if (!container)
        return;
    // The unbounded depth is a marker and is passed on unchanged. A finite one counts down: with 1
    // the children get 0 and are written without their own children.
    const std::uint32_t next = childrenDepth == kInfiniteDepth ? kInfiniteDepth : childrenDepth - 1;
    for (const auto& child : container->children())
        generateResponsesForItem(child, next);
}

void MPHTTPPropfindResponsesGenerator::generateResponceForSingleItem(const MPStorageItemRef& item)
{
    // An item of another type has no values here: requested properties all go to the missing
    // group, and without a list nothing is found.
    const auto shared = std::dynamic_pointer_cast<MPSharedDocumentsStorageItem>(item);
    const auto valueOf = [&](const std::string& name) {
        return shared ? shared->valueForDAVProperty(name) : std::nullopt;
    };
    MPHTTPDAVRequestElements found;
    MPHTTPDAVRequestElements missing;
    std::map<std::string, std::string> values;
    if (m_requestedProperties) {
        for (const auto& element : *m_requestedProperties) {
            if (const auto value = valueOf(element->name())) {
                found.push_back(element);
                // Keyed by the qualified name. A property asked for twice stands in found twice,
                // and both entries read the same value.
                values[element->qualifiedName()] = *value;
            } else {
                missing.push_back(element);
            }
        }
    } else {
        // Without a list, a supported property this item has no value for is left out silently;
        // nobody asked for it, so it is no 404.
        for (const std::string& name : MPSharedDocumentsStorageItem::supportedDAVProperties())
            if (const auto value = valueOf(name)) {
                auto element = std::make_shared<MPHTTPDAVRequestElement>(name, std::string(kMPDAVNamespace));
                values[element->qualifiedName()] = *value;
                found.push_back(std::move(element));
            }
    }
    m_builder.beginResponseForTargetResourcePath(item->URLPartRalativeToStorageRoot(), m_propertyNamespaceURIs);
    if (!found.empty()) {
        m_builder.beginPropstatWithStatusCode(200, std::string("OK"));
        m_builder.beginProp();
        for (const auto& element : found)
            m_builder.addPropertyWithName(element->name(), values[element->qualifiedName()], element->namespaceURI());
        m_builder.endProp();
        m_builder.endPropstat();
    } else {
        // Also reached when a list was given but nothing in it was found; the 404 group then
        // follows this empty 200 one.
        m_builder.appendEmptyPropstat();
    }
    if (!missing.empty()) {
        m_builder.beginPropstatWithStatusCode(404, std::string("Not Found"));
        m_builder.beginProp();
        for (const auto& element : missing)
            m_builder.addPropertyWithName(element->name(), std::nullopt, element->namespaceURI());
        m_builder.endProp();
        m_builder.endPropstat();
    }
    m_builder.endResponse();
}
