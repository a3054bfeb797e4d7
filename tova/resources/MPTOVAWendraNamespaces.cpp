/*
 * Stamps the current element with the namespace declarations and schema location; the "ep:" and
 * "dd:" names written below that element depend on the prefixes bound here.
 */
#include "tova/resources/MPTOVAWendraNamespaces.h"

#include "core/xml/MPXMLCoder.h"
#include "tova/MPTOVANamespaces.h"

void MPTOVAEncodeWendraAttributes(MPXMLCoder& coder, std::string_view schemaFile)
{
    const std::string wendra = MPTOVANamespace(kMPTOVAWendraNamespace);
    coder.encodeAttribute(kMPXMLSchemaInstanceNamespace, "xmlns:xsi");
    coder.encodeAttribute(MPTOVANamespace(kMPTOVAWendraDictionaryNamespace), "xmlns:dd");
    coder.encodeAttribute(wendra, "xmlns:ep");
    coder.encodeAttribute(wendra + " " + std::string(schemaFile), "xsi:schemaLocation");
}
