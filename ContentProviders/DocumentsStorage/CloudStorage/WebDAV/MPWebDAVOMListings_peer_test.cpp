// Real listings: Apache's mod_dav and the program's own WebDAV server, each
// on loopback over the same folder, are asked with curl for a PROPFIND
// whose body is the client's own (MPPropfindHTTPRequest); the multistatus
// decoded from each answer must say what xmllint reads from the same bytes
// and what the folder holds.

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPPropfindHTTPRequest.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMMultistatus.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMProperty.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMResourceType.h"
#include "fileserver/server/WebDAVServerTesting.h"
#include "platform/foundation/testing/XPath.h"
#include "tests/support/ApacheDAVServer.h"
#include "tests/support/ChildProcess.h"

namespace webdav_om_listings_test {

using webdav_server_testing::runServed;

// The folder listed: name → contents ("/" ending a name: a folder).
const std::map<std::string, std::string> kEntries {
    { "a.txt", "alpha" },
    { "report one.pdf", std::string(70001, 'p') },
    { "caf\xc3\xa9 \xe2\x82\xac.pdf", "euro" },
    { "a&b<c>.txt", "markup" },
    { "100%.txt", "percent" },
    { "empty.bin", "" },
    { "sub/", "" },
    { "sub/inner.txt", "not listed at depth 1" },
};

// Creates the entries of kEntries under the given folder. The map is sorted, so "sub/" comes
// before "sub/inner.txt" and the subfolder exists by the time its file is written.
void fill(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    for (const auto& [name, contents] : kEntries) {
        if (name.back() == '/')
            std::filesystem::create_directories(folder + "/" + name);
        else
            testsupport::writeFile(folder + "/" + name, contents);
    }
}

// The listing's answer as curl gets it for the client's own propfind body.
std::string propfind(const std::string& url, const std::string& bodyFile)
{
    // -g stops curl from treating brackets and braces in the URL as patterns. -w appends a newline
    // and the status code after the body, which is how both come back in one output.
    const auto result = runServed("curl -s -g -X PROPFIND -H 'Depth: 1' -H 'Content-Type: application/xml' "
                                  "--data-binary @'" + bodyFile + "' -w '\\n%{http_code}' '" + url + "'", 60);
    // This function returns a value, so the fatal ASSERT macros of GoogleTest cannot be used in
    // it; the same holds for checkListing.
    EXPECT_EQ(result.status, 0) << result.output;
    // The last newline is the one added by -w, even when the body has newlines of its own.
    const auto end = result.output.rfind('\n');
    EXPECT_NE(end, std::string::npos);
    EXPECT_EQ(result.output.substr(end + 1), "207") << result.output;
    return result.output.substr(0, end);
}

// An instant read by the C library from a date text in one of its forms.
std::optional<double> libcDate(const std::string& text, std::initializer_list<const char*> formats)
{
    for (const char* format : formats) {
        // A fresh value for each format, so that a failed attempt leaves no fields behind for the
        // next one.
        std::tm tm {};
        const char* end = ::strptime(text.c_str(), format, &tm);
        // strptime returns null on a mismatch and otherwise the place where it stopped. Requiring
        // the end of the text refuses trailing characters, and timegm reads the fields as UTC,
        // whatever the local time zone.
        if (end && *end == '\0')
            return static_cast<double>(::timegm(&tm));
    }
    return std::nullopt;
}

// Checks the decoded listing against xmllint and the folder; answers the
// names of the entries the client may follow.
std::set<std::string> checkListing(const std::string& body, const platform::URL& folderURL, const std::string& server)
{
    SCOPED_TRACE(server);
    auto multistatus = MPWebDAVOMMultistatus::multistatusWithXMLData(platform::dataFromString(body));
    EXPECT_TRUE(multistatus && multistatus->responses()) << body;
    // The expectation above does not stop the function, so it has to return before the
    // dereferences below.
    if (!multistatus || !multistatus->responses())
        return {};
    // Matching by local name and namespace makes the query independent of the prefix a server
    // picks for DAV:.
    const std::string responses = "/*[local-name()='multistatus' and namespace-uri()='DAV:']"
                                  "/*[local-name()='response' and namespace-uri()='DAV:']";
    auto lint = [&](const std::string& expression) { return platform::testing::xpath(body, expression); };
    EXPECT_EQ(lint("count(" + responses + ")"), std::to_string(multistatus->responses()->size()));

    std::set<std::string> names;
    for (std::size_t i = 0; i < multistatus->responses()->size(); ++i) {
        const auto& response = (*multistatus->responses())[i];
        // XPath positions start at 1, so index 0 here is response[1].
        const std::string at = responses + "[" + std::to_string(i + 1) + "]";
        // normalize-space drops white space around the href, so the decoded href is expected
        // without it too.
        const std::string href = lint("normalize-space(" + at + "/*[local-name()='href'])");
        SCOPED_TRACE(href);
        EXPECT_EQ(response->href(), href);

        // Statuses in document order.
        if (!response->propstat()) {
            ADD_FAILURE() << "no propstat";
            continue;
        }
        EXPECT_EQ(lint("count(" + at + "/*[local-name()='propstat'])"), std::to_string(response->propstat()->size()));
        std::shared_ptr<MPWebDAVOMProperty> found;
        for (std::size_t j = 0; j < response->propstat()->size(); ++j) {
            const auto& propstat = (*response->propstat())[j];
            const std::string line = lint("normalize-space(" + at + "/*[local-name()='propstat'][" + std::to_string(j + 1)
                + "]/*[local-name()='status'])");
            // Takes the three characters after the first space: "HTTP/1.1 200 OK" has it at index
            // 8, which gives "200".
            EXPECT_EQ(std::to_string(propstat->status()), line.substr(line.find(' ') + 1, 3)) << line;
            // Properties a server does not have usually come in a second propstat with 404, so
            // only the one with status 200 is compared further.
            if (propstat->status() == 200)
                found = propstat->property();
        }
        if (!found) {
            ADD_FAILURE() << "no propstat of status 200";
            continue;
        }
        // Deliberately left open inside a quoted name. The callers append the property name and
        // the closing quote and bracket, so it cannot be used as an expression by itself.
        const std::string prop = at + "/*[local-name()='propstat'][contains(*[local-name()='status'], ' 200 ')]"
                                      "/*[local-name()='prop']/*[namespace-uri()='DAV:' and local-name()='";
        // The query result is text, so a missing property shows up as "0".
        auto has = [&](const std::string& name) { return lint("count(" + prop + name + "'])") != "0"; };
        auto text = [&](const std::string& name) { return lint("normalize-space(" + prop + name + "'])"); };

        const bool collection = lint("count(" + prop + "resourcetype']/*[local-name()='collection'])") != "0";
        EXPECT_EQ(found->resourceType() && found->resourceType()->isCollection(), collection);
        // Asked of plain files too: an empty resourcetype element must still decode to an object,
        // one that is not a collection.
        EXPECT_TRUE(found->resourceType());
        // A missing length must stay missing and not turn into 0, since 0 is the true length of
        // empty.bin.
        if (has("getcontentlength"))
            EXPECT_EQ(found->contentLength(), std::stoull(text("getcontentlength")));
        else
            EXPECT_FALSE(found->contentLength());
        if (has("displayname"))
            EXPECT_EQ(found->displayName(), text("displayname"));
        else
            EXPECT_FALSE(found->displayName());
        EXPECT_TRUE(has("getlastmodified"));
        const auto modified = libcDate(text("getlastmodified"), { "%a, %d %b %Y %H:%M:%S GMT" });
        // Needed besides the comparison below: if neither reader understood the date, both sides
        // would be empty and compare equal.
        EXPECT_TRUE(modified) << text("getlastmodified");
        const auto decodedModified = found->lastModifiedDate();
        EXPECT_EQ(decodedModified ? std::optional<double>(decodedModified->timeIntervalSince1970()) : std::nullopt, modified);
        // This property may be absent. When present it is in the ISO 8601 form, with UTC written
        // as Z or as +00:00.
        if (has("creationdate")) {
            const auto created = libcDate(text("creationdate"), { "%Y-%m-%dT%H:%M:%SZ", "%Y-%m-%dT%H:%M:%S+00:00" });
            EXPECT_TRUE(created) << text("creationdate");
            const auto decodedCreated = found->creationDate();
            EXPECT_EQ(decodedCreated ? std::optional<double>(decodedCreated->timeIntervalSince1970()) : std::nullopt, created);
        }

        // The entry against the folder: the folder itself or a child of it,
        // a file with its length, a folder without one.
        auto url = response->resourceURLForRequestURL(folderURL);
        EXPECT_TRUE(url) << "an entry of the listed folder left out";
        if (!url)
            continue;
        // A listing at depth 1 includes the folder itself. It goes under "." because its own name
        // is not in kEntries.
        if (url->path() == folderURL.path()) {
            EXPECT_TRUE(collection);
            names.insert(".");
            continue;
        }
        // The slash gives a folder the form of its key, "sub/". A server that reports it as a file
        // would yield "sub", which is not in the table.
        std::string name = url->lastPathComponent() + (collection ? "/" : "");
        names.insert(name);
        const auto entry = kEntries.find(name);
        EXPECT_NE(entry, kEntries.end()) << name;
        // Checked against the size on disk as well, so an error shared by the decoder and xmllint
        // would not pass; empty.bin has to give 0.
        if (entry != kEntries.end() && !collection)
            EXPECT_EQ(found->contentLength(), entry->second.size()) << name;
    }
    return names;
}

// The names a depth 1 listing must give: "." and the direct children.
std::set<std::string> expectedNames()
{
    std::set<std::string> names { "." };
    // Keeps names with no slash or with one only at the end. "sub/" has its slash at index 3 of 4
    // characters and stays; "sub/inner.txt" has it at 3 of 13 and is left out.
    for (const auto& [name, contents] : kEntries)
        if (name.find('/') == std::string::npos || name.find('/') == name.size() - 1)
            names.insert(name);
    return names;
}

TEST(MPWebDAVOMListings, DecodedListingsSayWhatXmllintReadsFromApacheAndOurServer)
{
    // The client's own request body, which both servers must take.
    auto request = MPPropfindHTTPRequest::create(platform::URL::parse("http://127.0.0.1/"));
    // The same five properties that MPWebDAVListOperation asks for, so the servers are tested with
    // the body of a real listing.
    for (const char* name : { "creationdate", "displayname", "getlastmodified", "getcontentlength", "resourcetype" })
        request->addDAVPropertyNamed(name);
    // The request is never sent and its URL plays no part in the result. Serializing comes first
    // because the next steps read the finished body from httpBody().
    ASSERT_TRUE(request->serializeWithError().ok());
    testsupport::TemporaryDirectory work("webdav-om-listings");
    const std::string bodyFile = work.file("propfind.xml");
    testsupport::writeFile(bodyFile, platform::stringFromData(*request->httpBody()));

    testsupport::ApacheDAVServer apache;
    fill(apache.documents() + "/folder");
    ASSERT_TRUE(apache.start()) << apache.reason() << apache.errorLog();
    const auto apacheFolder = *platform::URL::parse(apache.url("/folder/"));
    const std::string apacheBody = propfind(apacheFolder.absoluteString(), bodyFile);
    // Comparing whole sets catches both a missing child and an extra name, such as one from inside
    // the subfolder.
    EXPECT_EQ(checkListing(apacheBody, apacheFolder, "Apache"), expectedNames()) << apacheBody;

    // The second server gets the same contents and the same request body, so a difference in the
    // outcome comes from its answer and not from the setup.
    webdav_server_testing::SharedFolderServer ours;
    fill(ours.documents() + "/folder");
    ASSERT_TRUE(ours.start());
    const auto ourFolder = *platform::URL::parse(ours.base + "/folder/");
    const std::string ourBody = propfind(ourFolder.absoluteString(), bodyFile);
    EXPECT_EQ(checkListing(ourBody, ourFolder, "ours"), expectedNames()) << ourBody;
}

} // namespace webdav_om_listings_test
