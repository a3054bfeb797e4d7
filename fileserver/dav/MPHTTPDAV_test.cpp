// The WebDAV XML: request bodies read into properties and lock requests,
// and multistatus documents for PROPFIND of the shared tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPSharedDocumentsStorageFolder.h"
#include "fileserver/dav/MPHTTPDAVRequest.h"
#include "fileserver/dav/MPHTTPDAVResponseBuilder.h"
#include "fileserver/dav/MPHTTPPropfindResponsesGenerator.h"
#include "platform/foundation/XMLParser.h"

namespace dav_xml_test {

platform::Data data(const std::string& text) { return platform::Data(text.begin(), text.end()); }

// A request of the test's own: its fields.
class FakeRequest : public MPHTTPServerRequest {
public:
    // Empty unless a test fills it. Without a Host entry the builder has no base URL and writes
    // bare paths as hrefs.
    platform::HTTPHeaderFields fields;
    std::optional<platform::URL> URL() const override { return std::nullopt; }
    std::optional<std::string> method() const override { return "PROPFIND"; }
    const platform::HTTPHeaderFields& headerFields() const override { return fields; }
    std::optional<std::string> headerField(std::string_view name) const override
    {
        // The one override the builder depends on: it asks for "Host" when a multistatus begins.
        // The others return fixed values.
        return platform::headerFieldValue(fields, name);
    }
    bool isBodyStoredInFile() const override { return false; }
    std::optional<platform::URL> bodyFileURL() const override { return std::nullopt; }
    std::optional<platform::Data> bodyData() const override { return std::nullopt; }
};

// Flattens the elements to strings so that order and duplicates can be compared in one go.
// Namespace and name are joined by a colon, hence the double one in "DAV::getlastmodified".
std::vector<std::string> qualifiedNames(const MPHTTPDAVRequestElements& elements)
{
    std::vector<std::string> names;
    for (const auto& element : elements)
        names.push_back(element->qualifiedName());
    return names;
}

TEST(MPHTTPDAVRequest, PropertiesNamedByPropfindAndProppatch)
{
    // getlastmodified is asked for twice and must come back twice, in document order. ishidden
    // stands under "other" instead of "prop" and must be left out.
    const auto propfind = MPHTTPDAVPropfindRequestedProperties(data(
        "<?xml version=\"1.0\"?><D:propfind xmlns:D=\"DAV:\" xmlns:Z=\"urn:z\"><D:prop><D:getlastmodified/>"
        "<Z:color/><D:displayname/><D:getlastmodified/></D:prop><D:other><D:ishidden/></D:other></D:propfind>"));
    ASSERT_TRUE(propfind);
    EXPECT_EQ(qualifiedNames(*propfind),
        (std::vector<std::string> { "DAV::getlastmodified", "urn:z:color", "DAV::displayname", "DAV::getlastmodified" }));
    // A readable body without a prop element gives an empty list, not an absent one. The generator
    // treats the two differently: an empty list yields an empty propstat, no list yields the live
    // properties.
    EXPECT_EQ(MPHTTPDAVPropfindRequestedProperties(data("<D:propfind xmlns:D=\"DAV:\"><D:allprop/></D:propfind>"))->size(), 0u);
    // An empty body and one that breaks off give no list at all.
    EXPECT_FALSE(MPHTTPDAVPropfindRequestedProperties(data("")));
    EXPECT_FALSE(MPHTTPDAVPropfindRequestedProperties(data("<D:propfind xmlns:D=\"DAV:\"><D:prop>")));
    // "propfind" in another namespace names nothing.
    EXPECT_EQ(MPHTTPDAVPropfindRequestedProperties(data("<propfind xmlns=\"urn:x\"><prop><a/></prop></propfind>"))->size(), 0u);

    // What is to be set and what is to be removed end up in one list, in document order, since a
    // refusal has to name both.
    const auto proppatch = MPHTTPDAVProppatchRequestedProperties(data(
        "<D:propertyupdate xmlns:D=\"DAV:\" xmlns:Z=\"urn:z\"><D:set><D:prop><Z:author>me</Z:author></D:prop></D:set>"
        "<D:remove><D:prop><Z:old/></D:prop></D:remove></D:propertyupdate>"));
    ASSERT_TRUE(proppatch);
    EXPECT_EQ(qualifiedNames(*proppatch), (std::vector<std::string> { "urn:z:author", "urn:z:old" }));
    // The text between the tags stays with its element.
    EXPECT_EQ((*proppatch)[0]->text(), "me");

    // Names that break the namespace rules would be echoed into the answer
    // and make it malformed: such a body is refused as a whole.
    for (const char* name : { "x:-dd:lock", "x:a:b", "x:-lead", "x:.dot", "x:9digit" }) {
        // The loop runs the same two checks for five names; the trace tells which one failed.
        SCOPED_TRACE(name);
        // The prefix x is declared, so only the part after it can be at fault: a second colon as
        // in "x:a:b", or a first character that may not start a name, such as "-", "." or a digit.
        const std::string body = std::string("<D:propertyupdate xmlns:D=\"DAV:\" xmlns:x=\"urn:x\"><D:set><D:prop><") + name
            + "/></D:prop></D:set></D:propertyupdate>";
        EXPECT_FALSE(MPHTTPDAVProppatchRequestedProperties(data(body.c_str())));
        // The same name must be refused by the PROPFIND reader as well.
        EXPECT_FALSE(MPHTTPDAVPropfindRequestedProperties(data(
            (std::string("<D:propfind xmlns:D=\"DAV:\" xmlns:x=\"urn:x\"><D:prop><") + name + "/></D:prop></D:propfind>").c_str())));
    }
}

TEST(MPHTTPDAVRequest, WhatALockAsksFor)
{
    // Each child of lockinfo becomes one entry under its local name. For the scope and the type
    // the value is the name of the element inside, for the owner it is the text found in the href.
    const auto info = MPHTTPDAVLockRequestInfo(data(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:lockinfo xmlns:D=\"DAV:\"><D:lockscope><D:exclusive/></D:lockscope>"
        "<D:locktype><D:write/></D:locktype><D:owner><D:href>http://example.com/~me</D:href></D:owner></D:lockinfo>"));
    ASSERT_TRUE(info);
    EXPECT_EQ(*info, (std::map<std::string, std::string> {
                         { "lockscope", "exclusive" }, { "locktype", "write" }, { "owner", "http://example.com/~me" } }));
    // A body that breaks off gives no map, while a complete one with an unrelated root gives an
    // empty map. Callers have to tell the two apart.
    EXPECT_FALSE(MPHTTPDAVLockRequestInfo(data("<D:lockinfo xmlns:D=\"DAV:\">")));
    EXPECT_TRUE(MPHTTPDAVLockRequestInfo(data("<a/>"))->empty());
}

TEST(MPHTTPDAVRequestElement, TextArrivesInPiecesAndNamespacesFormASet)
{
    MPHTTPDAVRequestElement element("owner", std::nullopt);
    // Without a namespace the qualified name is the bare name, with no leading colon.
    EXPECT_EQ(element.qualifiedName(), "owner");
    element.appendText("");
    // An empty piece must not turn "no text" into an empty text.
    EXPECT_FALSE(element.text());
    // A parser may deliver one text in several pieces. They are joined as they come, outer spaces
    // included: " a" and "b " give " ab ".
    element.appendText(" a");
    element.appendText("b ");
    EXPECT_EQ(element.text(), " ab ");
    // No list stands for the live properties, which are written in the DAV namespace, so that URI
    // has to be in the set even though no element names it.
    EXPECT_EQ(MPHTTPDAVRequestElement::namespaceURISetForElementsList(nullptr), (std::set<std::string> { "DAV:" }));
}

// A small tree on disk shared by the generator tests: three entries at the top (a.pdf, .hidden and
// Scans) and three below Scans (s1.jpg, Deep and Deep/d.txt). With the root itself that makes
// seven items, the number the depth test counts on.
class SharedTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string docs = container.documents();
        documents_storage_testing::writeFile(docs + "/a.pdf", "12345");
        documents_storage_testing::writeFile(docs + "/.hidden", "x");
        documents_storage_testing::writeFile(docs + "/Scans/s1.jpg", "123");
        documents_storage_testing::writeFile(docs + "/Scans/Deep/d.txt", "1");
        root = MPRootSharedDocumentsStorageFolder::create();
        // The port belongs to the Host field and must show up in the hrefs.
        request.fields = { { "Host", "192.0.2.1:8081" } };
    }
    // The hrefs of a PROPFIND, in order.
    std::vector<std::string> hrefs(const std::optional<std::string>& depth)
    {
        MPHTTPDAVResponseBuilder builder;
        // The generator writes only the responses, so the multistatus around them is opened and
        // closed here.
        builder.beginMultistatusForRequest(request);
        MPHTTPPropfindResponsesGenerator(root, std::nullopt, depth, builder).generateResponses();
        builder.endMultistatus();
        std::vector<std::string> list;
        // Excluding "<" keeps a match within one href element instead of running on to the last
        // closing tag.
        const std::regex href("<D:href>([^<]*)</D:href>");
        // The iterators point into the builder's own string, so the builder has to stay alive and
        // unchanged during the loop.
        for (std::sregex_iterator it(builder.response().begin(), builder.response().end(), href), end; it != end; ++it)
            list.push_back((*it)[1]);
        return list;
    }
    // Declared first, so it is constructed before the root and the request and destroyed after
    // them.
    documents_storage_testing::FreshContainer container;
    std::shared_ptr<MPRootSharedDocumentsStorageFolder> root;
    FakeRequest request;
};

// Compares the hrefs with the tree itself for the shallow depths, and checks relative positions
// for the unbounded one, where the order of siblings is up to the storage.
TEST_F(SharedTree, DepthDecidesHowFarTheResponsesGo)
{
    const std::string base = "http://192.0.2.1:8081";
    // Children come in the storage's own order, hidden ones included.
    std::vector<std::string> firstLevel { base + "/" };
    // The expected order is taken from the root's own children, so the test does not rely on how a
    // directory happens to be listed.
    for (const auto& child : root->children())
        firstLevel.push_back(base + child->URLPartRalativeToStorageRoot());
    // The root and its three direct children. It also guards against a tree that was not set up,
    // which would make the later comparison meaningless.
    EXPECT_EQ(firstLevel.size(), 4u);
    for (const std::optional<std::string>& depth : { std::optional<std::string>(), std::optional<std::string>("0"),
             std::optional<std::string>("infinity") })
        EXPECT_EQ(hrefs(depth), (std::vector<std::string> { base + "/" })) << depth.value_or("(none)");
    EXPECT_EQ(hrefs(std::string("1")), firstLevel);

    // The whole tree, every parent before what lies below it, the folder's
    // own descendants right after it.
    const auto all = hrefs(std::string("Infinity"));
    ASSERT_EQ(all.size(), 7u);
    // A path that is not in the list gets the index all.size(), here 7, instead of an error.
    const auto at = [&](const std::string& path) { return std::find(all.begin(), all.end(), base + path) - all.begin(); };
    EXPECT_EQ(at("/"), 0);
    EXPECT_LT(at("/Scans/"), at("/Scans/Deep/"));
    EXPECT_LT(at("/Scans/Deep/"), at("/Scans/Deep/d.txt"));
    EXPECT_LT(at("/Scans/"), at("/Scans/s1.jpg"));
    // The comparison above would also pass for a missing s1.jpg, with index 7, so its presence is
    // checked separately.
    EXPECT_LT(at("/Scans/s1.jpg"), static_cast<long>(all.size()));
    // Scans has three descendants. If they follow it directly, the last one is at most 3 places
    // behind; a sibling such as a.pdf in between would push one of them to 4.
    for (const char* path : { "/Scans/Deep/", "/Scans/Deep/d.txt", "/Scans/s1.jpg" })
        EXPECT_LE(at(path) - at("/Scans/"), 3) << path;
}

// Pins the complete document for one folder, down to the line breaks, with neither a property list
// nor a depth given.
TEST_F(SharedTree, AFolderWithoutAPropertyListGetsItsLivePropertiesUnderNS0)
{
    MPHTTPDAVResponseBuilder builder;
    builder.beginMultistatusForRequest(request);
    MPHTTPPropfindResponsesGenerator(std::dynamic_pointer_cast<MPStorageItemsContainer>(root)->childWithName("Scans"),
        std::nullopt, std::nullopt, builder)
        .generateResponses();
    builder.endMultistatus();
    // The modification date changes from run to run, so only its shape is matched; the rest is
    // literal. NS0 and D are bound to the same URI, so both prefixes name the same namespace.
    const std::regex expected("<\\?xml version=\"1.0\" encoding=\"utf-8\"\\?>\n"
                              "<D:multistatus xmlns:D=\"DAV:\">\n"
                              "<D:response xmlns:NS0=\"DAV:\">\n"
                              "<D:href>http://192.0.2.1:8081/Scans/</D:href><D:propstat>\n"
                              "<D:prop>\n"
                              "<NS0:getlastmodified>[A-Z][a-z]{2}, \\d\\d [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d GMT</NS0:getlastmodified>\n"
                              "<NS0:resourcetype><D:collection/></NS0:resourcetype>\n"
                              "<NS0:getcontentlength>0</NS0:getcontentlength>\n"
                              "<NS0:ishidden>false</NS0:ishidden>\n"
                              "</D:prop>\n"
                              "<D:status>HTTP/1.1 200 OK</D:status>\n"
                              "</D:propstat>\n"
                              "</D:response>\n"
                              "</D:multistatus>\n");
    // regex_match demands that the whole text fits, so anything extra before or after the expected
    // document fails too.
    EXPECT_TRUE(std::regex_match(builder.response(), expected)) << builder.response();
}

TEST_F(SharedTree, FoundAndMissingPropertiesInTheirNamespaces)
{
    // The parser turns &quot; into a plain quote, so the namespace the builder receives is
    // urn:z"x. The builder has to escape it again when it declares the prefix.
    const auto requested = MPHTTPDAVPropfindRequestedProperties(data(
        "<D:propfind xmlns:D=\"DAV:\" xmlns:Z=\"urn:z&quot;x\"><D:prop><D:getcontentlength/><D:displayname/><Z:color/>"
        "</D:prop></D:propfind>"));
    ASSERT_TRUE(requested);
    MPHTTPDAVResponseBuilder builder;
    builder.beginMultistatusForRequest(request);
    MPHTTPPropfindResponsesGenerator(std::dynamic_pointer_cast<MPStorageItemsContainer>(root)->childWithName("a.pdf"),
        requested, std::string("0"), builder)
        .generateResponses();
    builder.endMultistatus();
    const std::string& text = builder.response();
    // "DAV:" sorts before "urn:", which decides which one becomes NS0.
    EXPECT_NE(text.find("<D:response xmlns:NS0=\"DAV:\" xmlns:NS1=\"urn:z&quot;x\">\n"), std::string::npos) << text;
    // The file holds "12345", hence a length of 5.
    EXPECT_NE(text.find("<D:prop>\n<NS0:getcontentlength>5</NS0:getcontentlength>\n</D:prop>\n<D:status>HTTP/1.1 200 OK"),
        std::string::npos) << text;
    // displayname was asked for in the DAV namespace but a.pdf has no value for it, so it lands in
    // the 404 group next to the client's own property, each under its own prefix.
    EXPECT_NE(text.find("<D:prop>\n<NS0:displayname/>\n<NS1:color/>\n</D:prop>\n<D:status>HTTP/1.1 404 Not Found"),
        std::string::npos) << text;
    // A quote in a client's namespace does not break the document.
    platform::XMLParser parser(builder.responseData());
    EXPECT_TRUE(parser.parse());

    // "allprop": an empty list gives the empty 200 propstat.
    MPHTTPDAVResponseBuilder empty;
    // A fresh request has no Host field, so the href below is the bare "/".
    empty.beginMultistatusForRequest(FakeRequest());
    MPHTTPPropfindResponsesGenerator(root, MPHTTPDAVRequestElements {}, std::nullopt, empty).generateResponses();
    EXPECT_NE(empty.response().find("<D:href>/</D:href><D:propstat>\n<D:prop/>\n<D:status>HTTP/1.1 200 OK</D:status>\n</D:propstat>\n"),
        std::string::npos) << empty.response();
}

} // namespace dav_xml_test
