/*
 * Checks the plain records of the data model without a printer or a network: what each request
 * factory sets, how the discovery tree and the manifests are searched, and how a response
 * describes itself. The XML cases go through decode(), which takes the same coder route the
 * request processor uses, so lookups are tested on decoded objects and not on hand-built ones. The
 * lookups matter because the processor turns their results directly into the paths it asks the
 * printer for.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/xml/MPXMLCoder.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/UUID.h"
#include "tova/MPTOVADiscoveryTree.h"
#include "tova/MPTOVAManifest.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/NSString+TOVAExtension.h"
#include "tova/resources/MPTOVAProductConfigDyn.h"

namespace tova_records_test {

// Null stands for a document that cannot be read as well as for a root of another class, so each
// test asserts the result before using it.
template <class T>
std::shared_ptr<T> decode(const std::string& xml)
{
    auto coder = MPXMLCoder::initWithXMLData(platform::dataFromString(xml));
    if (!coder)
        return nullptr;
    return std::dynamic_pointer_cast<T>((*coder)->deserializeRootObjectOfClass(T::staticClass()));
}

TEST(MPTOVARequest, FactoriesSetMethodPathClassAndFlags)
{
    auto tree = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiscoveryTree::staticClass());
    EXPECT_EQ(tree->method(), "GET");
    EXPECT_FALSE(tree->resourcePath());
    // The tree is the exception among the classes: its request carries no response class, and
    // together with the missing path that is how it is recognised as a tree request.
    EXPECT_EQ(tree->responseObjectClass(), nullptr);

    auto config = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAProductConfigDyn::staticClass(), "/x.xml");
    EXPECT_EQ(config->resourcePath(), "/x.xml");
    // Compares addresses: a class is represented by its one static object, not by its name.
    EXPECT_EQ(config->responseObjectClass(), &MPTOVAProductConfigDyn::staticClass());
    EXPECT_FALSE(config->shouldResolve());

    auto resolve = MPTOVARequest::requestToResolvePathForObjectOfClass(MPTOVAProductConfigDyn::staticClass());
    EXPECT_TRUE(resolve->shouldResolve());

    auto body = std::make_shared<MPTOVAProductConfigDyn>();
    auto post = MPTOVARequest::requestToCreateObject(body, "/Jobs");
    EXPECT_EQ(post->method(), "POST");
    EXPECT_FALSE(post->skipsPostRequestResponseBody());
    EXPECT_EQ(post->responseObjectClass(), nullptr);
    // Skipping the response body has to be asked for; the default checked above is to read it.
    EXPECT_TRUE(MPTOVARequest::requestToCreateObject(body, "/Jobs", true)->skipsPostRequestResponseBody());

    // With a null class the answer to the PUT is not decoded into an object.
    auto put = MPTOVARequest::requestToUpdateObject(body, "/p", nullptr);
    EXPECT_EQ(put->method(), "PUT");
    EXPECT_EQ(put->requestObject(), body);
    EXPECT_EQ(MPTOVARequest::requestToDeleteObjectAtPath("/d")->method(), "DELETE");

    // The same body and path give a new identifier, so identifiers tell requests apart even when
    // their contents agree.
    auto again = MPTOVARequest::requestToCreateObject(body, "/Jobs");
    EXPECT_NE(again->identifier(), post->identifier());
    EXPECT_EQ(again->timeout(), 0);
}

// Each request's identifier is a fresh random UUID in upper-case text
// (version 4, RFC 4122 variant), whichever thread makes the request.
TEST(MPTOVARequest, IdentifiersAreFreshUpperCaseUUIDs)
{
    std::vector<std::string> identifiers;
    for (int i = 0; i < 200; ++i)
        identifiers.push_back(MPTOVARequest::initWithPath(std::nullopt, "GET")->identifier());
    // Both threads append to the same vector without a lock. That works because the main thread
    // leaves it alone from the start of this thread until join() returns.
    std::thread other([&] {
        for (int i = 0; i < 200; ++i)
            identifiers.push_back(MPTOVARequest::initWithPath(std::nullopt, "GET")->identifier());
    });
    other.join();
    for (const auto& identifier : identifiers) {
        // 32 hexadecimal digits and 4 hyphens make 36 characters.
        ASSERT_EQ(identifier.size(), 36u) << identifier;
        EXPECT_TRUE(platform::UUID::fromString(identifier)) << identifier;
        for (char c : identifier)
            EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << identifier;
        // Groups of 8 and 4 digits with their hyphens take up indexes 0 to 13, so index 14 is the
        // first digit of the third group, which holds the version.
        EXPECT_EQ(identifier[14], '4') << identifier;
        // The fourth group starts at 14 + 4 + 1 = 19. The variant's two top bits are 1 and 0,
        // which leaves the digits 8, 9, A and B.
        EXPECT_NE(std::string("89AB").find(identifier[19]), std::string::npos) << identifier;
    }
    // A set drops duplicates, so equal sizes mean that all 400 identifiers differ, across both
    // threads too.
    EXPECT_EQ(std::set<std::string>(identifiers.begin(), identifiers.end()).size(), identifiers.size());
}

// The namespace prefixes are bound to made-up names here, which shows that elements are matched by
// local name.
TEST(MPTOVADiscoveryTree, ReadsEntriesByLocalNameLaterWins)
{
    auto tree = decode<MPTOVADiscoveryTree>(R"(<t:DiscoveryTree xmlns:t="a" xmlns:dd="b">
        <t:SupportedTree><dd:ResourceURI>/old.xml</dd:ResourceURI><dd:ResourceType>tova:vqTovaProductStatusDyn</dd:ResourceType></t:SupportedTree>
        <t:SupportedTree><dd:ResourceURI>/new.xml</dd:ResourceURI><dd:ResourceType>tova:vqTovaProductStatusDyn</dd:ResourceType></t:SupportedTree>
        <t:SupportedIfc><dd:ManifestURI>/Wendra.xml</dd:ManifestURI><dd:ResourceType>ep:vqCnxWendraManifest</dd:ResourceType></t:SupportedIfc>
        <t:SupportedIfc><dd:ManifestURI>/Scan.xml</dd:ManifestURI><dd:ResourceType>tova:vqTovaScanJobManifest</dd:ResourceType></t:SupportedIfc>
        </t:DiscoveryTree>)");
    ASSERT_TRUE(tree);
    // Two entries share this type; the second replaces the first, which is also why the count of
    // trees below is 1 and not 2.
    EXPECT_EQ(tree->treeForResourceType("tova:vqTovaProductStatusDyn")->resourceURI(), "/new.xml");
    EXPECT_EQ(tree->treeForResourceType("ProductStatusDyn"), nullptr) << "no containment for trees";
    // Interfaces are matched more loosely than trees: the type is found although the entry writes
    // it with the prefix "ep:".
    EXPECT_EQ(tree->interfaceForResourceType("vqCnxWendraManifest")->manifestURI(), "/Wendra.xml");
    EXPECT_EQ(tree->interfaceForResourceType("tova:vqTovaScanJobManifest")->manifestURI(), "/Scan.xml");
    EXPECT_EQ(tree->interfaceForResourceType("tova:vqTovaIoMgmt"), nullptr);
    // Asking without a type gives some interface rather than nothing, unlike asking for an unknown
    // type.
    EXPECT_NE(tree->interfaceForResourceType(std::nullopt), nullptr);
    EXPECT_EQ(tree->supportedTrees().size(), 1u);
    EXPECT_EQ(tree->supportedInterfaces().size(), 2u);
}

// The three spellings (an empty element, a self-closing one and none) must all behave as an entry
// that has no type.
TEST(MPTOVADiscoveryTree, AnInterfaceWithoutTypeMatchesNothing)
{
    // An empty text is contained in every type; such an entry (it sorts
    // first) must not answer for the others.
    for (const char* emptyType : { "<dd:ResourceType></dd:ResourceType>", "<dd:ResourceType/>", "" }) {
        auto tree = decode<MPTOVADiscoveryTree>(std::string(R"(<t:DiscoveryTree xmlns:t="a" xmlns:dd="b">
            <t:SupportedIfc><dd:ManifestURI>/Empty.xml</dd:ManifestURI>)") + emptyType + R"(</t:SupportedIfc>
            <t:SupportedIfc><dd:ManifestURI>/Jobs.xml</dd:ManifestURI><dd:ResourceType>tova:vqTovaJobsManifest</dd:ResourceType></t:SupportedIfc>
            </t:DiscoveryTree>)");
        ASSERT_TRUE(tree) << emptyType;
        auto jobs = tree->interfaceForResourceType("tova:vqTovaJobsManifest");
        ASSERT_TRUE(jobs) << emptyType;
        EXPECT_EQ(jobs->manifestURI(), "/Jobs.xml") << emptyType;
        EXPECT_EQ(tree->interfaceForResourceType("tova:vqTovaScanJobManifest"), nullptr) << emptyType;
        // The same trap from the other side: an empty type in the question must not match every
        // entry.
        EXPECT_EQ(tree->interfaceForResourceType(""), nullptr) << emptyType;
        auto first = tree->interfaceForResourceType(std::nullopt);
        ASSERT_TRUE(first) << emptyType;
        // Even the question without a type passes over the untyped entry and gives the first that
        // has one.
        EXPECT_EQ(first->manifestURI(), "/Jobs.xml") << emptyType;
    }
}

// Each link is relative to the maps around it unless it has a base. The document nests one map in
// a node of another to show how the parts are joined and how deep a search goes.
TEST(MPTOVAManifest, NodesByWrappedTypeAndURLsByBase)
{
    auto manifest = decode<MPTOVAManifest>(R"(<man:Manifest xmlns:man="m" xmlns:map="p" xmlns:dd="d">
        <map:ResourceMap>
          <map:ResourceLink><dd:ResourceURI>/IoMgmt</dd:ResourceURI></map:ResourceLink>
          <map:ResourceNode>
            <map:ResourceLink><dd:ResourceURI>Adapters</dd:ResourceURI></map:ResourceLink>
            <map:ResourceType><io:IoResourceType xmlns:io="i">Adapters</io:IoResourceType></map:ResourceType>
            <map:ResourceMap>
              <map:ResourceLink><dd:ResourceURI>Wifi0</dd:ResourceURI></map:ResourceLink>
              <map:ResourceNode>
                <map:ResourceLink><dd:ResourceURI>/Root/Profile.xml</dd:ResourceURI><dd:Base>Root</dd:Base></map:ResourceLink>
                <map:ResourceType><io:T xmlns:io="i">Profile</io:T></map:ResourceType>
              </map:ResourceNode>
              <map:ResourceNode>
                <map:ResourceLink><dd:ResourceURI>Info.xml</dd:ResourceURI></map:ResourceLink>
                <map:ResourceType><io:T xmlns:io="i">Info</io:T></map:ResourceType>
              </map:ResourceNode>
            </map:ResourceMap>
          </map:ResourceNode>
          <map:ResourceNode>
            <map:ResourceLink><dd:ResourceURI>Bare.xml</dd:ResourceURI></map:ResourceLink>
            <map:ResourceType>Bare</map:ResourceType>
          </map:ResourceNode>
        </map:ResourceMap></man:Manifest>)");
    ASSERT_TRUE(manifest && manifest->resourceMap());
    auto adapters = manifest->resourceNodeWithType("Adapters");
    ASSERT_TRUE(adapters);
    EXPECT_EQ(adapters->resourceURL(), "/IoMgmt/Adapters");
    EXPECT_EQ(manifest->resourceNodeWithType("Bare"), nullptr) << "a type must be wrapped in an element";
    EXPECT_EQ(manifest->resourceNodeWithType("Info"), nullptr) << "nested maps are not searched";
    auto nested = adapters->resourceMap();
    ASSERT_TRUE(nested);
    // Built from three links: "/IoMgmt" of the outer map, "Adapters" of the node and "Wifi0" of
    // the nested map.
    EXPECT_EQ(nested->resourceURL(), "/IoMgmt/Adapters/Wifi0");
    EXPECT_EQ(nested->resourceNodeWithType("Info")->resourceURL(), "/IoMgmt/Adapters/Wifi0/Info.xml");
    // This link names a base and already holds the full path, so nothing of the surrounding maps
    // is put before it.
    EXPECT_EQ(nested->resourceNodeWithType("Profile")->resourceURL(), "/Root/Profile.xml");
    EXPECT_EQ(manifest->resourceNodeWithType(std::nullopt), nullptr);
}

// The comparison is exact, including case, and a missing text counts as not enabled.
TEST(NSString_TOVAExtension, OnlyEnabledIsEnabled)
{
    for (auto [text, enabled] : std::vector<std::pair<std::string, bool>> {
             { "enabled", true }, { "Enabled", false }, { "true", false }, { "", false } })
        EXPECT_EQ(NSString_TOVAExtension::isEnabled(std::string_view(text)), enabled) << text;
    EXPECT_FALSE(NSString_TOVAExtension::isEnabled(std::optional<std::string>()));
}

TEST(MPTOVAResponse, Description)
{
    auto response = MPTOVAResponse::responseWithResolvedPath("/a.xml", nullptr);
    // An absent object is written as "(null)", so describing a response without one must not fail.
    EXPECT_EQ(response->description(), "Resolved Path:/a.xml, Object: (null)");
}

} // namespace tova_records_test
