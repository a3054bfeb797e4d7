// The WebDAV client's request classes: each sends only its own method, and
// serialising completes the headers and body its method needs (the
// propfind document read back by xmllint, a PUT's type, length and file).

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPDeleteHTTPRequest.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPGetHTTPRequest.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPPropfindHTTPRequest.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPPutHTTPRequest.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMMultistatus.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/foundation/testing/XPath.h"
#include "platform/net/Stream.h"

namespace webdav_requests_test {

// Parsed once at start-up and dereferenced unchecked, so the text must stay a valid URL. The tests
// only build and serialise requests; nothing is sent to it.
const platform::URL kURL = *platform::URL::parse("http://127.0.0.1:8080/dav/docs/");

// One row of the table below. The request is held as the base class, so the checks on it go
// through virtual calls, as a sender's would.
struct Made {
    std::string what;
    std::shared_ptr<MPBaseHTTPRequest> request;
    std::string expectedMethod; // "" for no request
};

// A factory compares the method exactly: "get" is not "GET", and a mismatch gives a null request
// rather than one with a corrected method.
TEST(MPHTTPRequests, EachClassMakesOnlyItsOwnMethod)
{
    // Sources for createWithRequest. They are plain GBHTTPRequest objects, so a source need not be
    // of a WebDAV class; only its method and URL decide.
    auto get = GBHTTPRequest::requestWithURL(kURL, "GET");
    auto propfind = GBHTTPRequest::requestWithURL(kURL, "PROPFIND");
    // Set on the source to show further down that headers are carried into the new request.
    propfind->setValue("1", "Depth");
    // The refusals come from different places: "GET as DELETE" fails the method comparison in
    // make, "no URL" passes it and fails in initWithURL, and "PROPFIND from a GET" fails on the
    // source's own method in makeFromRequest.
    const std::vector<Made> cases {
        { "base", MPBaseHTTPRequest::create(kURL), "GET" },
        { "base GET", MPBaseHTTPRequest::create(kURL, "GET"), "GET" },
        { "base PUT", MPBaseHTTPRequest::create(kURL, "PUT"), "" },
        { "GET", MPGetHTTPRequest::create(kURL), "GET" },
        { "GET as DELETE", MPGetHTTPRequest::create(kURL, "DELETE"), "" },
        { "GET in lower case", MPGetHTTPRequest::create(kURL, "get"), "" },
        { "DELETE", MPDeleteHTTPRequest::create(kURL, "DELETE"), "DELETE" },
        { "DELETE as GET", MPDeleteHTTPRequest::create(kURL, "GET"), "" },
        { "PROPFIND", MPPropfindHTTPRequest::create(kURL), "PROPFIND" },
        { "PROPFIND with time-out", MPPropfindHTTPRequest::create(kURL, "PROPFIND", 30), "PROPFIND" },
        { "PROPFIND as GET", MPPropfindHTTPRequest::create(kURL, "GET"), "" },
        { "PUT", MPPutHTTPRequest::create(kURL, "PUT"), "PUT" },
        { "PUT as PROPFIND", MPPutHTTPRequest::create(kURL, "PROPFIND"), "" },
        { "no URL", MPGetHTTPRequest::create(std::nullopt), "" },
        { "PROPFIND from a PROPFIND", MPPropfindHTTPRequest::createWithRequest(propfind), "PROPFIND" },
        { "PROPFIND from a GET", MPPropfindHTTPRequest::createWithRequest(get), "" },
        { "GET from a GET", MPGetHTTPRequest::createWithRequest(get), "GET" },
        { "GET from nothing", MPGetHTTPRequest::createWithRequest(nullptr), "" },
    };
    for (const auto& made : cases) {
        if (made.expectedMethod.empty()) {
            EXPECT_FALSE(made.request) << made.what;
            // The remaining checks dereference the request, so a row that expects none must stop
            // here.
            continue;
        }
        ASSERT_TRUE(made.request) << made.what;
        EXPECT_EQ(made.request->httpMethod(), made.expectedMethod) << made.what;
        // Called through the base pointer: without the override that the factories macro adds,
        // each subclass would answer "GET" here.
        EXPECT_EQ(made.request->classHTTPMethod(), made.expectedMethod) << made.what;
        EXPECT_EQ(made.request->url(), kURL) << made.what;
        EXPECT_EQ(made.request->originalURL(), kURL) << made.what;
        EXPECT_EQ(made.request->cachePolicy(), platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData) << made.what;
        EXPECT_TRUE(made.request->httpShouldHandleCookies()) << made.what;
        // Only the row that passes 30 differs; the shorter factories, and the copies of plain
        // requests, must all show the default of 120 seconds.
        EXPECT_EQ(made.request->timeoutInterval(), made.what == "PROPFIND with time-out" ? 30.0 : 120.0) << made.what;
    }
    EXPECT_EQ(MPPropfindHTTPRequest::createWithRequest(propfind)->valueForHTTPHeaderField("Depth"), "1");

    // Only a PROPFIND's answer decodes, into a multistatus.
    EXPECT_EQ(MPPropfindHTTPRequest::create(kURL)->multistatusResponseObjectClass(), &MPWebDAVOMMultistatus::staticClass());
    // The same question through a base pointer, which is all that code handling requests of mixed
    // classes has. It must still reach the override.
    std::shared_ptr<MPBaseHTTPRequest> held = MPPropfindHTTPRequest::create(kURL);
    EXPECT_EQ(held->multistatusResponseObjectClass(), &MPWebDAVOMMultistatus::staticClass());
    for (const std::shared_ptr<MPBaseHTTPRequest>& other : std::vector<std::shared_ptr<MPBaseHTTPRequest>> {
             MPBaseHTTPRequest::create(kURL), MPGetHTTPRequest::create(kURL), MPDeleteHTTPRequest::create(kURL),
             MPPutHTTPRequest::create(kURL) })
        EXPECT_EQ(other->multistatusResponseObjectClass(), nullptr) << other->httpMethod();
}

// A body left from earlier use must not be sent, whether it was set as data or as a stream. Each
// form is set and serialised in turn, so that one cannot hide a failure to clear the other.
TEST(MPHTTPRequests, GetAndDeleteSendNoBody)
{
    for (const std::shared_ptr<MPBaseHTTPRequest>& request : std::vector<std::shared_ptr<MPBaseHTTPRequest>> {
             MPBaseHTTPRequest::create(kURL), MPGetHTTPRequest::create(kURL), MPDeleteHTTPRequest::create(kURL) }) {
        request->setHTTPBody(platform::dataFromString("left over"));
        EXPECT_TRUE(request->serializeWithError().ok());
        EXPECT_FALSE(request->httpBody()) << request->httpMethod();
        request->setHTTPBodyStream(platform::InputStream::withData(platform::dataFromString("left over")));
        EXPECT_TRUE(request->serializeWithError().ok());
        EXPECT_FALSE(request->httpBodyStream()) << request->httpMethod();
        // Checked after two serialisations: clearing the body must not leave a type or length
        // header describing it.
        EXPECT_TRUE(request->headerFieldList().empty()) << request->httpMethod();
    }
}

TEST(MPHTTPRequests, PropfindBodyAsksForTheNamesInDAV)
{
    auto request = MPPropfindHTTPRequest::create(kURL);
    for (const char* name : { "creationdate", "displayname", "getlastmodified", "getcontentlength", "resourcetype" })
        request->addDAVPropertyNamed(name);
    // The sender's own headers, set before serialising, are kept as set.
    request->addValue("*/*", "Accept");
    // Added once here and compared after serialising twice, so a serialisation that added a Depth
    // of its own would show as a changed value.
    request->addValue("1", "Depth");
    ASSERT_TRUE(request->serializeWithError().ok());
    // The second call must rebuild the body rather than extend it; the count of five names below
    // would otherwise be exceeded.
    ASSERT_TRUE(request->serializeWithError().ok()); // again, as for a new body stream
    ASSERT_TRUE(request->httpBody());
    const std::string body = platform::stringFromData(*request->httpBody());
    EXPECT_EQ(platform::testing::xpath(body, "name(/*)"), "D:propfind");
    EXPECT_EQ(platform::testing::xpath(body, "namespace-uri(/*)"), "DAV:");
    EXPECT_EQ(platform::testing::xpath(body, "namespace-uri(/*/*)"), "DAV:");
    EXPECT_EQ(platform::testing::xpath(body, "local-name(/*/*)"), "prop");
    for (const char* name : { "creationdate", "displayname", "getlastmodified", "getcontentlength", "resourcetype" })
        EXPECT_EQ(platform::testing::xpath(body, std::string("count(/*/*/*[name()='D:") + name + "' and namespace-uri()='DAV:'])"), "1")
            << name;
    // With each of the five names found exactly once above, a total of five rules out any further
    // element.
    EXPECT_EQ(platform::testing::xpath(body, "count(/*/*/*)"), "5");
    EXPECT_EQ(request->valueForHTTPHeaderField("Depth"), "1");
    EXPECT_EQ(request->valueForHTTPHeaderField("Accept"), "*/*");
    // Serialising a PROPFIND leaves type and length unset, unlike a PUT, which sets them from its
    // target and file.
    EXPECT_FALSE(request->valueForHTTPHeaderField("Content-Type"));
    EXPECT_FALSE(request->valueForHTTPHeaderField("Content-Length"));

    // The outer map is keyed by prefix: all five names were added in "DAV:", so there is one
    // entry, "D", holding five.
    const auto names5 = request->DAVPropertyNames();
    ASSERT_TRUE(names5);
    ASSERT_EQ(names5->size(), 1u);
    EXPECT_EQ(names5->at("D").size(), 5u);
    request->removeDAVPropertyNamed("displayname");
    // Five names less "displayname" leaves four. The map is asked for again because names5 holds
    // the result from before the removal.
    EXPECT_EQ(request->DAVPropertyNames()->at("D").size(), 4u);

    // A copy asks for its own names.
    auto copy = std::dynamic_pointer_cast<MPPropfindHTTPRequest>(request->copy());
    // copy() returns the general request type, so the cast also proves that the copy kept its
    // class.
    ASSERT_TRUE(copy);
    copy->removeDAVPropertyNamed("resourcetype");
    // The original stays at four while the copy drops to three. Sharing one propfind between them
    // would make both three.
    EXPECT_EQ(request->DAVPropertyNames()->at("D").size(), 4u);
    EXPECT_EQ(copy->DAVPropertyNames()->at("D").size(), 3u);

    // Without names: the names only ("propname").
    auto bare = MPPropfindHTTPRequest::create(kURL);
    // Asking creates the empty propfind on first use, yet the answer is still nothing rather than
    // an empty map.
    EXPECT_FALSE(bare->DAVPropertyNames());
    ASSERT_TRUE(bare->serializeWithError().ok());
    const std::string names0 = platform::stringFromData(*bare->httpBody());
    // The document holds propname in place of prop, so having no names is a valid request and
    // serialising it succeeds.
    EXPECT_EQ(platform::testing::xpath(names0, "name(/*/*)"), "D:propname");
    EXPECT_EQ(platform::testing::xpath(names0, "namespace-uri(/*/*)"), "DAV:");
}

// The MIME type of the document-type table's last row for an extension.
std::optional<std::string> tableMIMEType(std::string_view extension)
{
    // Stays empty when no row matches. Each match overwrites the one before, which is how the last
    // row wins.
    std::optional<std::string> type;
    for (const auto& row : NSString_MPExtension::documentTypeMap())
        if (row.pathExtension == extension)
            type = std::string(row.MIMEType);
    return type;
}

// Reads the stream to its end and closes it, so its bytes can be taken only once; each PUT below
// is read after its final serialisation.
std::string readAll(platform::InputStream& stream)
{
    stream.open();
    std::string bytes;
    std::uint8_t buffer[1000];
    // Zero is the end and a negative count an error. Both stop the loop, so a failed read shows up
    // as content that is too short.
    for (long count; (count = stream.read(buffer, sizeof buffer)) > 0;)
        bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
    stream.close();
    return bytes;
}

TEST(MPHTTPRequests, PutSendsTheFileWithItsTypeAndLength)
{
    platform::testing::TemporaryFolder folder;
    // Longer than one read of readAll and no multiple of its 1000-byte buffer: at least 71 reads
    // are needed, the last of them partial.
    const std::string content(70001, 'x');
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before its size is taken.
    std::ofstream(folder.file("source.bin"), std::ios::binary) << content;
    std::ofstream(folder.file("empty"), std::ios::binary);
    const auto source = platform::URL::fileURLWithPath(folder.file("source.bin"));
    // If the table lacked "pdf", the expected type would be empty and the comparison below would
    // pass for a PUT without any Content-Type.
    ASSERT_TRUE(tableMIMEType("pdf"));

    // The type follows the target's name: the source is always source.bin, while the target varies
    // in extension and case.
    struct Case {
        std::string target;
        std::optional<std::string> type;
    };
    for (const Case& c : std::vector<Case> { { "report.pdf", tableMIMEType("pdf") }, { "REPORT.PDF", tableMIMEType("pdf") },
             { "notes.unknownextension", std::nullopt }, { "noextension", std::nullopt } }) {
        auto put = MPPutHTTPRequest::create(kURL.appendingPathComponent(c.target), source);
        ASSERT_TRUE(put) << c.target;
        EXPECT_EQ(put->httpMethod(), "PUT");
        ASSERT_TRUE(put->serializeWithError().ok()) << c.target;
        // Had the headers been added rather than set, the second call would leave two lengths
        // instead of a single "70001".
        ASSERT_TRUE(put->serializeWithError().ok()) << c.target; // an upload started over
        // Both sides are optional, so for an unknown or missing extension this demands that the
        // header be absent, not empty.
        EXPECT_EQ(put->valueForHTTPHeaderField("Content-Type"), c.type) << c.target;
        EXPECT_EQ(put->valueForHTTPHeaderField("Content-Length"), "70001") << c.target;
        EXPECT_FALSE(put->httpBody());
        ASSERT_TRUE(put->httpBodyStream());
        EXPECT_EQ(readAll(*put->httpBodyStream()), content) << c.target;
    }

    auto empty = MPPutHTTPRequest::create(kURL.appendingPathComponent("empty.pdf"),
        platform::URL::fileURLWithPath(folder.file("empty")));
    ASSERT_TRUE(empty->serializeWithError().ok());
    // An empty file is still uploaded, with its length stated as "0" rather than left out.
    EXPECT_EQ(empty->valueForHTTPHeaderField("Content-Length"), "0");

    // A file that cannot be sent fails the serialisation.
    for (const auto& input : { std::optional<platform::URL>(platform::URL::fileURLWithPath(folder.file("missing.pdf"))),
             std::optional<platform::URL>(platform::URL::fileURLWithPath(folder.path(), true)),
             platform::URL::parse("http://127.0.0.1/elsewhere.pdf"), std::optional<platform::URL>() }) {
        // The file is set separately because the two-argument factory takes a URL, not an optional
        // one. The missing file fails when its attributes are read, the folder for not being a
        // regular file, and the http URL and the absent one for having no local path.
        auto put = MPPutHTTPRequest::create(kURL.appendingPathComponent("a.pdf"));
        put->setInputFileURL(input);
        const auto status = put->serializeWithError();
        EXPECT_FALSE(status.ok()) << (input ? input->absoluteString() : "no file");
        // EXPECT_FALSE does not end the test, so error() is read only when there is one.
        if (!status.ok())
            EXPECT_EQ(status.error().domain(), "NSCocoaErrorDomain");
        EXPECT_FALSE(put->httpBodyStream());
    }
}

} // namespace webdav_requests_test
