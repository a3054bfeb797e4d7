// The demo printer's canned documents (resources/VirtualPrinter) declare the
// data model's own namespaces: every one on our schema host under the
// "tova" or "dictionaries" schema paths (or the Wi-Fi schema), and the
// documented ones exactly.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/foundation/FileManager.h"
#include "tova/MPTOVANamespaces.h"

namespace {

namespace fs = std::filesystem;

// Falls back to the working directory when STEWARD_SOURCE_DIR is unset, so the tests then have to
// run from the top of the source tree.
fs::path documentsFolder()
{
    const char* source = std::getenv("STEWARD_SOURCE_DIR");
    return fs::path(source ? source : ".") / "resources" / "VirtualPrinter";
}

// prefix → namespace URI, as declared anywhere in the document.
std::map<std::string, std::string> declaredNamespaces(const fs::path& file)
{
    // An unreadable file gives empty text and so an empty map; both tests below treat that as a
    // failure.
    auto data = platform::FileManager::contentsOfFile(file.string());
    std::string text = data ? platform::stringFromData(*data) : std::string();
    std::map<std::string, std::string> found;
    // Every xmlns:PREFIX="URI", PREFIX being letters, digits and '_'.
    auto isPrefixChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    const std::string_view marker = "xmlns:";
    // This is a plain text search, not an XML parse: a declaration with single quotes or with
    // spaces around the equals sign is not picked up.
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        auto end = at + marker.size();
        while (end < text.size() && isPrefixChar(text[end]))
            ++end;
        // Skips an empty prefix and one that is not followed directly by an equals sign and a
        // double quote. For example, xmlns:a-b="u" stops at the hyphen and is passed over.
        if (end == at + marker.size() || text.compare(end, 2, "=\"") != 0)
            continue;
        auto close = text.find('"', end + 2);
        // Without a closing quote here there is none further on either, so no later declaration
        // could be complete.
        if (close == std::string::npos)
            break;
        // For xmlns:dd="u" at position 0, the prefix starts at 6, end is 8 and close is 11, which
        // gives "dd" and the one character at 10. A prefix declared again in the same document
        // replaces the earlier URI.
        found[text.substr(at + marker.size(), end - at - marker.size())] = text.substr(end + 2, close - end - 2);
        // Resumes after the value, so text inside a URI is not searched for the marker.
        at = close;
    }
    return found;
}

TEST(DemoPrinterDocuments, EveryNamespaceIsOnTheSchemaHostUnderTheDataModelPaths)
{
    // The directory iterator throws on a missing folder, so this check turns that into a readable
    // failure.
    ASSERT_TRUE(fs::is_directory(documentsFolder())) << documentsFolder();
    int documents = 0;
    for (const auto& entry : fs::recursive_directory_iterator(documentsFolder())) {
        if (entry.path().extension() != ".xml")
            continue;
        ++documents;
        auto declared = declaredNamespaces(entry.path());
        EXPECT_FALSE(declared.empty()) << entry.path();
        for (const auto& [prefix, uri] : declared) {
            SCOPED_TRACE(entry.path().string() + " xmlns:" + prefix);
            // The schema instance namespace is not one of the data model's, so it is compared
            // exactly and skips the path rules below.
            if (prefix == "xsi") {
                EXPECT_EQ(uri, kMPXMLSchemaInstanceNamespace);
                continue;
            }
            // rfind with position 0 is a prefix test: any dated path below the first two folders
            // passes, while the other three namespaces must match in full.
            bool ours = uri.rfind(MPTOVANamespace("/schemas/imaging/con/tova/"), 0) == 0
                || uri.rfind(MPTOVANamespace("/schemas/imaging/con/dictionaries/"), 0) == 0
                || uri == MPTOVANamespace("/schemas/imaging/con/wifi/2009/06/26")
                || uri == MPTOVANamespace("/schemas/imaging/con/wendra/2010/04/30")
                || uri == MPTOVANamespace("/imaging/escl/2011/05/03"); // the eSCL manifest's resource types
            EXPECT_TRUE(ours) << uri;
        }
    }
    // A lower bound, so documents can be added freely, yet a folder that has lost its documents
    // can't pass with nothing checked.
    EXPECT_GE(documents, 7);
}

TEST(DemoPrinterDocuments, DocumentedNamespacesAreExact)
{
    // Rows are keyed by document and prefix together, since a prefix such as "dd" recurs across
    // documents. Paths leave out the host, which MPTOVANamespace supplies, and a trailing slash
    // counts because the comparison is exact.
    const struct {
        const char* document;
        const char* prefix;
        const char* path;
    } cases[] = {
        { "DevMgmt/DiscoveryTree.xml", "tova", "/schemas/imaging/con/tova/2007/09/21" },
        { "DevMgmt/DiscoveryTree.xml", "dd", "/schemas/imaging/con/dictionaries/1.0/" },
        { "IoMgmt/Adapters.xml", "io", "/schemas/imaging/con/tova/iomgmt/2008/11/30" },
        { "IoMgmt/Adapters.xml", "wifi", "/schemas/imaging/con/wifi/2009/06/26" },
        { "DevMgmt/NetAppsDyn.xml", "nadyn", "/schemas/imaging/con/tova/netappdyn/2009/06/24" },
        { "DevMgmt/ProductConfigDyn.xml", "prdcfgdyn2", "/schemas/imaging/con/tova/productconfigdyn/2009/03/16" },
        { "DevMgmt/ProductConfigDyn.xml", "prdcfgdyn", "/schemas/imaging/con/tova/productconfigdyn/2007/11/05" },
        { "DevMgmt/ProductStatusDyn.xml", "dd", "/schemas/imaging/con/dictionaries/1.0/" },
        { "DevMgmt/ProductStatusDyn.xml", "ad", "/schemas/imaging/con/tova/alertdetails/2007/10/31" },
        { "DevMgmt/ProductStatusDyn.xml", "pscat", "/schemas/imaging/con/tova/productstatuscategories/2007/10/31" },
        { "DevMgmt/ProductStatusDyn.xml", "locid", "/schemas/imaging/con/tova/localizationids/2007/10/31" },
        { "DevMgmt/ProductStatusDyn.xml", "psdyn", "/schemas/imaging/con/tova/productstatusdyn/2007/10/31" },
        { "DevMgmt/ConsumableConfigDyn.xml", "ccdyn", "/schemas/imaging/con/tova/consumableconfigdyn/2007/11/19" },
        { "Jobs/JobList.xml", "j", "/schemas/imaging/con/tova/jobs/2009/04/30" },
        { "Jobs/JobsManifest.xml", "map", "/schemas/imaging/con/tova/resourcemap/2009/01/27" },
        { "DevMgmt/ConsumableConfigDyn.xml", "dd2", "/schemas/imaging/con/dictionaries/2008/10/10" },
        { "Wendra/WendraConfigDyn.xml", "ep", "/schemas/imaging/con/wendra/2010/04/30" },
        { "ConsumableSubscription/Info.xml", "cs", "/schemas/imaging/con/tova/consumablesubscription/2012/06/18" },
        { "FirmwareUpdate/Settings/Config.xml", "fwudyn", "/schemas/imaging/con/tova/firmwareupdatedyn/2010/12/12" },
        { "EventMgmt/SubscriptionList.xml", "ev", "/schemas/imaging/con/tova/events/2007/09/16" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.document) + " xmlns:" + c.prefix);
        auto declared = declaredNamespaces(documentsFolder() / c.document);
        // Checked before the lookup because operator[] would insert an empty URI for a missing
        // prefix. A failure here also ends the test, leaving later rows unchecked.
        ASSERT_TRUE(declared.count(c.prefix));
        EXPECT_EQ(declared[c.prefix], MPTOVANamespace(c.path));
    }
}

} // namespace
