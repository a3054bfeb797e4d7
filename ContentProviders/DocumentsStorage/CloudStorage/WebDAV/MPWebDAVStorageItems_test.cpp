// The WebDAV storage's folders and files made from multistatus answers:
// kinds, order, the folder itself left out, escapes kept in URLs and
// decoded in names, metadata of the first good propstat, failed listings,
// and hrefs a hostile server sends (other hosts, "..", %2F, %00), which
// never become items nor lead a temporary copy out of its folder.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMMultistatus.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVStorageFolder.h"

namespace webdav_storage_items_test {

using cloud_storage_testing::TestStorage;

constexpr const char* kRoot = "https://files.example.com/dav/";

// A collection whose only propstat is a 200, so its resourcetype counts. The href goes into the
// XML as it is, so it must not hold characters such as "&" or "<".
std::string folderEntry(const std::string& href)
{
    return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype>"
           "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
}

// The empty resourcetype makes the entry a file. The props share its 200 propstat; the default
// gives 1234 bytes and a date, and "" gives an entry with neither.
std::string fileEntry(const std::string& href, const std::string& props = "<D:getcontentlength>1234</D:getcontentlength>"
                                                                          "<D:getlastmodified>Wed, 16 Dec 2026 09:30:00 GMT</D:getlastmodified>")
{
    return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop><D:resourcetype/>" + props
           + "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
}

// Wraps the entries in the root element that binds their "D" prefix to "DAV:". A failed parse is
// recorded without ending the test, and the null then empties the folder, so the checks after it
// fail too.
std::shared_ptr<MPWebDAVOMMultistatus> answer(const std::string& responses)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:multistatus xmlns:D=\"DAV:\">" + responses + "</D:multistatus>";
    auto multistatus = MPWebDAVOMMultistatus::multistatusWithXMLData(platform::dataFromString(xml));
    EXPECT_NE(multistatus, nullptr);
    return multistatus;
}

// Each test gets a new storage and an empty root folder, and hands the folder parsed answers
// directly instead of having the storage load them.
class WebDAVStorageItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The storage and the folder get the same URL because the folder stands for the top of the
        // tree. Entries are accepted or refused by whether they lie below this URL.
        storage = std::make_shared<TestStorage>("Files");
        storage->rootURL = kRoot;
        root = std::make_shared<MPWebDAVStorageFolder>(storage, *platform::URL::parse(kRoot), nullptr);
    }
    // "F url" for a folder, "f url" for a file, one line per child.
    static std::vector<std::string> describe(const MPStorageItems& children)
    {
        std::vector<std::string> lines;
        for (const auto& child : children) {
            // The kind is told by the object's type, not by its URL: "/dav/x/" ends in a slash and
            // is still a file when its collection mark came with a 404. Comparing the lines checks
            // kind, URL, order and number at once.
            const bool folder = std::dynamic_pointer_cast<MPWebDAVStorageFolder>(child) != nullptr;
            lines.push_back(std::string(folder ? "F " : "f ") + child->URL().absoluteString());
        }
        return lines;
    }

    std::shared_ptr<TestStorage> storage;
    std::shared_ptr<MPWebDAVStorageFolder> root;
};

TEST_F(WebDAVStorageItems, ChildrenFromListings)
{
    // The text in `what` shows up in a failure's trace, and `expected` is written in the form that
    // describe() returns.
    struct Case {
        const char* what;
        std::string responses;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { "the folder itself, a subfolder, two files, in answer order",
            folderEntry("/dav/") + fileEntry("/dav/b.pdf") + folderEntry("/dav/Sub/") + fileEntry("https://files.example.com/dav/a.txt"),
            { "f https://files.example.com/dav/b.pdf", "F https://files.example.com/dav/Sub/", "f https://files.example.com/dav/a.txt" } },
        { "the folder spelled without its final slash comes back as a folder",
            folderEntry("/dav") + fileEntry("/dav/a.pdf"),
            { "F https://files.example.com/dav", "f https://files.example.com/dav/a.pdf" } },
        { "the folder spelled with the host in capitals comes back as a folder",
            folderEntry("https://FILES.example.com/dav/"),
            { "F https://FILES.example.com/dav/" } },
        { "escapes are kept in the URL",
            fileEntry("/dav/My%20Report%C3%A9.pdf"),
            { "f https://files.example.com/dav/My%20Report%C3%A9.pdf" } },
        { "a response without href is skipped",
            "<D:response><D:propstat><D:prop/><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>" + fileEntry("/dav/a.pdf"),
            { "f https://files.example.com/dav/a.pdf" } },
        { "a collection only in a 404 propstat is a file",
            "<D:response><D:href>/dav/x/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop>"
            "<D:status>HTTP/1.1 404 Not Found</D:status></D:propstat></D:response>",
            { "f https://files.example.com/dav/x/" } },
        { "a collection in a later 200 propstat is a folder",
            "<D:response><D:href>/dav/y/</D:href><D:propstat><D:prop><D:getcontentlength>1</D:getcontentlength></D:prop>"
            "<D:status>HTTP/1.1 200 OK</D:status></D:propstat><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype>"
            "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>",
            { "F https://files.example.com/dav/y/" } },
        // Hostile hrefs: only the good entry among them remains.
        { "other hosts, schemes, ports and folders are left out",
            fileEntry("https://evil.example.net/dav/a.pdf") + fileEntry("http://files.example.com/dav/b.pdf")
                + fileEntry("https://files.example.com:8443/dav/c.pdf") + fileEntry("/etc/passwd") + fileEntry("/davx/d.pdf")
                + fileEntry("/dav/ok.pdf"),
            { "f https://files.example.com/dav/ok.pdf" } },
        { "dot segments, escaped slashes and NULs are left out",
            fileEntry("/dav/../etc/passwd") + fileEntry("/dav/a/%2E%2E/%2E%2E/x.pdf") + fileEntry("/dav/a%2F..%2Fb.pdf")
                + fileEntry("/dav/a%00.pdf") + fileEntry("../secret.pdf") + fileEntry("/dav/%FF.pdf") + fileEntry("/dav/ok.pdf"),
            { "f https://files.example.com/dav/ok.pdf" } },
    };
    // One folder serves all the cases and is not emptied between them, so a child left over from
    // the case before would show up as an extra line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        root->fillContainerWithPropfindMultistatus(answer(c.responses));
        EXPECT_EQ(describe(root->children()), c.expected);
        for (const auto& child : root->children())
            EXPECT_EQ(child->parent(), root);
    }
}

TEST_F(WebDAVStorageItems, NamesAndMetadata)
{
    // Six files in one answer, in the order of the table below. None carries a content type, so
    // the types expected there can only come from the names.
    root->fillContainerWithPropfindMultistatus(answer(fileEntry("/dav/My%20Report%C3%A9.pdf")
        + fileEntry("/dav/bare.txt", "") + fileEntry("/dav/huge.bin", "<D:getcontentlength>9223372036854775807</D:getcontentlength>")
        + fileEntry("/dav/bad.jpg", "<D:getcontentlength>-5</D:getcontentlength><D:getlastmodified>yesterday</D:getlastmodified>")
        + "<D:response><D:href>/dav/gone.pdf</D:href><D:propstat><D:prop><D:getcontentlength>77</D:getcontentlength></D:prop>"
          "<D:status>HTTP/1.1 404 Not Found</D:status></D:propstat></D:response>"
        + "<D:response><D:href>/dav/two.pdf</D:href><D:propstat><D:prop><D:getcontentlength>5</D:getcontentlength></D:prop>"
          "<D:status>HTTP/1.1 200 OK</D:status></D:propstat><D:propstat><D:prop><D:getcontentlength>6</D:getcontentlength>"
          "<D:getlastmodified>Wed, 16 Dec 2026 09:30:00 GMT</D:getlastmodified></D:prop><D:status>HTTP/1.1 200 OK</D:status>"
          "</D:propstat></D:response>"));
    // A missing or unusable length reads as 0, while a missing type or date is nullopt.
    struct Expected {
        std::string name;
        std::int64_t size;
        std::optional<std::string> MIMEType;
        std::optional<double> date;
    };
    // 16 Dec 2026 09:30:00 UTC, by `date -u -d '2026-12-16 09:30:00' +%s`.
    constexpr double kDate = 1797413400;
    // In two.pdf the first good propstat has only the length 5; the second, with length 6 and a
    // date, is not merged in, so the date stays empty. For bad.jpg, "-5" gives 0 and "yesterday"
    // gives no date, but the type is still found. The length of huge.bin is the largest a signed
    // 64-bit number holds.
    const std::vector<Expected> expected = {
        { "My Reporté.pdf", 1234, "application/pdf", kDate },
        { "bare.txt", 0, "text/plain", std::nullopt },
        { "huge.bin", INT64_MAX, std::nullopt, std::nullopt },
        { "bad.jpg", 0, "image/jpeg", std::nullopt },
        { "gone.pdf", 0, std::nullopt, std::nullopt },
        { "two.pdf", 5, "application/pdf", std::nullopt },
    };
    const auto children = root->children();
    // This must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(children.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        auto file = std::dynamic_pointer_cast<MPWebDAVStorageFile>(children[i]);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->name(), expected[i].name);
        EXPECT_EQ(file->size(), expected[i].size);
        // A 404 propstat gives no metadata at all, not even the type.
        if (expected[i].name == "gone.pdf")
            EXPECT_EQ(file->MIMEType(), std::nullopt);
        else
            EXPECT_EQ(file->MIMEType(), expected[i].MIMEType);
        const auto date = file->modificationDate();
        EXPECT_EQ(date.has_value(), expected[i].date.has_value());
        // Both sides are tested before they are read, so a date on one side only fails the check
        // above and never reads an empty optional.
        if (date && expected[i].date)
            EXPECT_EQ(date->timeIntervalSince1970(), *expected[i].date);
    }
}

TEST_F(WebDAVStorageItems, NoAnswerAndFailedListingLeaveTheFolderEmpty)
{
    // The folder is filled first, so that its being empty afterwards is the work of the null
    // answer and not its initial state.
    root->fillContainerWithPropfindMultistatus(answer(fileEntry("/dav/a.pdf")));
    ASSERT_EQ(root->children().size(), 1u);
    root->fillContainerWithPropfindMultistatus(nullptr);
    EXPECT_TRUE(root->children().empty());

    // Filled again, since the null answer has just emptied it. The failure is then handed to the
    // folder directly, and both its full and its visible list must be empty.
    root->fillContainerWithPropfindMultistatus(answer(fileEntry("/dav/a.pdf")));
    ASSERT_EQ(root->children().size(), 1u);
    root->cloudStorageDidFailLoadingOfContentsWithError(*storage, platform::Error("MPWebDAVErrorDomain", 500));
    EXPECT_TRUE(root->children().empty());
    EXPECT_TRUE(root->visibleChildren().empty());
}

TEST_F(WebDAVStorageItems, TemporaryCopiesOfListedFilesStayBelowTheTempRoot)
{
    // Names that pass the listing's checks but look like paths once decoded.
    root->fillContainerWithPropfindMultistatus(answer(folderEntry("/dav/..%20/") + fileEntry("/dav/%2E%2E.pdf")
        + fileEntry("/dav/a%5C..%5Cb.pdf") + fileEntry("/dav/...") + fileEntry("/dav/%20..")));
    // "..%20" decodes to two dots and a space, which is not a dot segment, so the listing keeps it
    // as a folder.
    auto sub = std::dynamic_pointer_cast<MPWebDAVStorageFolder>(root->children().at(0));
    ASSERT_NE(sub, nullptr);
    // Only x.pdf remains of these three: the last segment of the second href decodes to "..", and
    // the third has the same segment in its middle.
    sub->fillContainerWithPropfindMultistatus(answer(fileEntry("/dav/..%20/x.pdf") + fileEntry("/dav/..%20/%2E%2E") + fileEntry("/dav/x/%2e%2E/y.pdf")));
    const MPStorageItems listed = root->children();
    // Index 0 is the subfolder, which at(0) above has shown to exist, so the files start at 1. The
    // subfolder's own file is added after them.
    std::vector<std::shared_ptr<MPStorageItem>> files(listed.begin() + 1, listed.end());
    for (const auto& child : sub->children())
        files.push_back(child);
    // "%2E%2E" alone decodes to ".." and is refused by the listing.
    std::vector<std::string> names;
    for (const auto& item : files)
        names.push_back(item->name());
    // Fixes what the path checks work on: "%2E%2E.pdf" has become "...pdf", "%5C" a backslash and
    // "%20.." a space with two dots. Were one of these dropped by the listing, the loop below
    // would pass without having tested it.
    ASSERT_EQ(names, (std::vector<std::string> { "...pdf", "a\\..\\b.pdf", "...", " ..", "x.pdf" }));
    const std::string tempRoot = storage->tempStorageRootPath();
    for (const auto& item : files) {
        SCOPED_TRACE(item->URL().absoluteString());
        auto file = std::dynamic_pointer_cast<MPWebDAVStorageFile>(item);
        ASSERT_NE(file, nullptr);
        const std::string path = storage->pathForTempRepresentationOfCloudDocument(*file);
        // The slash is part of the comparison, so a neighbouring folder whose name merely begins
        // like the temporary root does not pass.
        ASSERT_EQ(path.compare(0, tempRoot.size() + 1, tempRoot + "/"), 0) << path;
        const std::string below = path.substr(tempRoot.size() + 1);
        // Walks the path one component at a time. The "<=" lets a trailing slash count: "a/" has
        // size 2, the second round starts at 2, and its empty component fails the check. For "a/b"
        // the rounds start at 0 and 2, and the next start, 4, ends the loop.
        for (std::size_t start = 0; start <= below.size();) {
            const std::size_t slash = std::min(below.find('/', start), below.size());
            const std::string component = below.substr(start, slash - start);
            EXPECT_NE(component, "..") << path;
            EXPECT_NE(component, ".") << path;
            EXPECT_FALSE(component.empty()) << path;
            start = slash + 1;
        }
    }
}

} // namespace webdav_storage_items_test
