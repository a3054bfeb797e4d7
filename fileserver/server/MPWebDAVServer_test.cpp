// The WebDAV server on loopback with curl as its client: the methods on
// a fresh documents folder, locks and the "If" lists that carry their
// tokens, names that must not reach the disk, links that lead out of the
// folder, uploads that meet each other or break off, and analytics.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "fileserver/processors/MPWebDAVAnalytics.h"
#include "fileserver/processors/MPWebDAVRequestProcessors.h"
#include "fileserver/server/WebDAVServerTesting.h"

namespace webdav_server_test {

using documents_storage_testing::readFile;
using documents_storage_testing::writeFile;
using webdav_server_testing::runServed;

// One answer of the server, cut from curl's output. The head holds the status line and the fields
// without the blank line that ends them, so its last field has no CRLF after it. The code stays 0
// when no status line came back.
struct Answer {
    int code { 0 };
    std::string head;
    std::string body;
    std::optional<std::string> field(const std::string& name) const
    {
        // The search moves from one CRLF to the next, so the status line, which has none before
        // it, is never taken for a field. The first field with a matching name wins.
        std::size_t at = 0;
        while ((at = head.find("\r\n", at)) != std::string::npos) {
            at += 2;
            const auto colon = head.find(':', at);
            const auto end = head.find("\r\n", at);
            // A colon past the end of this line belongs to a later one. The position already
            // stands behind the CRLF, so going on cannot loop on the same line.
            if (colon == std::string::npos || colon > end)
                continue;
            if (platform::equalIgnoringASCIICase(head.substr(at, colon - at), name)) {
                // For the last field the end is npos; the length is then far too large and substr
                // cuts it at the end of the head.
                std::string value = head.substr(colon + 1, end - colon - 1);
                while (!value.empty() && value.front() == ' ')
                    value.erase(0, 1);
                return value;
            }
        }
        return std::nullopt;
    }
};

// Each test gets its own server and a folder with a.txt, b.txt, dir/in.txt and an empty dir/sub.
// The tests compare what the server answers with what then lies on disk under docs, so both sides
// of a request are checked.
class WebDAVServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        docs = shared.documents();
        writeFile(docs + "/a.txt", "alpha");
        writeFile(docs + "/b.txt", "bravo");
        std::filesystem::create_directories(docs + "/dir/sub");
        writeFile(docs + "/dir/in.txt", "inner");
        ASSERT_TRUE(shared.start());
    }

    // One request; `options` are further curl options (shell-quoted by the caller).
    Answer request(const std::string& method, const std::string& path, const std::string& options = {})
    {
        // -g keeps brackets and braces in the URL literal and --path-as-is keeps dot segments, so
        // the server gets the path as the test wrote it. The URL stands in single quotes for the
        // shell, so a path must not contain one. -i puts the head in front of the body.
        const auto result = runServed("curl -s -g --path-as-is -i -X " + method + " " + options + " '" + shared.base + path + "'", 60);
        Answer answer;
        // The cut is at the first blank line. When curl prints several answers in a row, as with a
        // digest challenge, the head and code are those of the first and the rest lands in the
        // body.
        auto split = result.output.find("\r\n\r\n");
        answer.head = result.output.substr(0, split);
        answer.body = split == std::string::npos ? "" : result.output.substr(split + 4);
        // In "HTTP/1.1 200 OK" the code starts at index 9 and ends before index 12. A shorter
        // head, such as the empty output of a failed connection, leaves the code at 0.
        if (answer.head.size() > 12)
            answer.code = std::atoi(answer.head.c_str() + 9);
        return answer;
    }
    // Expects a 201, which the server gives for a new name as well as for an existing folder. The
    // token comes back without angle brackets, so callers add them when they build an "If" or
    // "Lock-Token" field. It is empty if the field is missing.
    std::string lock(const std::string& path, const std::string& options = {})
    {
        const auto answer = request("LOCK", path, options);
        EXPECT_EQ(answer.code, 201) << path;
        return answer.field("Lock-Token").value_or("");
    }

    webdav_server_testing::SharedFolderServer shared;
    std::string docs;
};

TEST_F(WebDAVServer, OptionsAnswersWithoutCredentialsAndUnknownMethodsGet501)
{
    // Set while the server is already running; the requests below are judged by it.
    shared.server.setAuthorizationUserName(std::string("user"), std::string("secret"));
    const auto options = request("OPTIONS", "/");
    EXPECT_EQ(options.code, 200);
    EXPECT_EQ(options.field("DAV"), "1,2");
    EXPECT_EQ(options.field("Allow"), "PROPFIND, DELETE, MKCOL, PUT, MOVE, COPY, PROPPATCH, OPTIONS, GET, HEAD, LOCK, UNLOCK");
    EXPECT_EQ(options.field("MS-Author-Via"), "DAV");
    EXPECT_EQ(request("GET", "/a.txt").code, 401);
    // curl first gets the challenge and then repeats the request with the digest. Both answers are
    // in the output, so the code is the 401 of the first, and the second head and "alpha" must be
    // looked for in the body.
    const auto answered = request("GET", "/a.txt", "--digest -u user:secret");
    EXPECT_EQ(answered.code, 401); // the challenge, then the answer
    EXPECT_TRUE(answered.body.ends_with("\r\n\r\nalpha")) << answered.body;
    EXPECT_NE(answered.body.find("HTTP/1.1 200 OK"), std::string::npos) << answered.body;
    // Sent without credentials and still a 501 rather than a 401: the method is judged before the
    // user.
    EXPECT_EQ(request("REPORT", "/a.txt").code, 501);
}

TEST_F(WebDAVServer, DocumentsAreReadWrittenAndEmptied)
{
    // The same upload twice: 201 when it makes the document, 200 when it replaces it.
    EXPECT_EQ(request("PUT", "/new.txt", "--data-binary 'fresh text'").code, 201);
    EXPECT_EQ(request("PUT", "/new.txt", "--data-binary 'fresh text'").code, 200);
    EXPECT_EQ(readFile(docs + "/new.txt"), "fresh text");
    EXPECT_EQ(request("GET", "/new.txt").body, "fresh text");
    // -I tells curl that no body follows. With -X HEAD alone it would wait for the five bytes that
    // Content-Length announces.
    const auto head = request("HEAD", "/a.txt", "-I");
    EXPECT_EQ(head.code, 200);
    EXPECT_EQ(head.field("Content-Length"), "5");
    EXPECT_EQ(head.field("Content-Type"), "text/plain");
    // An upload without a body answers 201 even for a document that exists, unlike the 200 for one
    // with a body. Several tests send both forms, since the answers show that they are handled
    // differently.
    EXPECT_EQ(request("PUT", "/a.txt", "-H 'Content-Length: 0'").code, 201);
    EXPECT_EQ(readFile(docs + "/a.txt"), "");
    EXPECT_EQ(request("PUT", "/dir", "--data-binary x").code, 405);
    EXPECT_EQ(request("PUT", "/missing/x.txt", "--data-binary x").code, 404);
    // A name the file system cannot take: the client's to change.
    const std::string tooLong = "/" + std::string(300, 'n');
    // 300 bytes are more than the 255 that common Linux file systems allow for one name.
    EXPECT_EQ(request("PUT", tooLong, "--data-binary x").code, 403);
    EXPECT_EQ(request("PUT", tooLong, "-H 'Content-Length: 0'").code, 403);
    EXPECT_EQ(request("GET", "/nothing.txt").code, 404);
    const auto propfind = request("PROPFIND", "/dir", "-H 'Depth: 1'");
    EXPECT_EQ(propfind.code, 207);
    EXPECT_NE(propfind.body.find("/dir/in.txt</D:href>"), std::string::npos) << propfind.body;
    // Two kinds of bad XML: first elements that are never closed, then a prefix bound to an empty
    // namespace, which parses as plain XML but is forbidden by the XML namespace rules.
    EXPECT_EQ(request("PROPFIND", "/dir", "--data-binary '<D:propfind xmlns:D=\"DAV:\"><D:prop>'").code, 400);
    EXPECT_EQ(request("PROPFIND", "/dir", "--data-binary '<D:propfind xmlns:D=\"DAV:\"><D:prop><b:x xmlns:b=\"\"/></D:prop></D:propfind>'").code, 400);
    // The answer as a whole is a 207; the refusal of the property is a 403 inside its body. The
    // property is searched for as ":color/>" because the server may choose another prefix than Z.
    const auto proppatch = request("PROPPATCH", "/a.txt",
        "--data-binary '<?xml version=\"1.0\"?><D:propertyupdate xmlns:D=\"DAV:\" xmlns:Z=\"urn:example\">"
        "<D:set><D:prop><Z:color>red</Z:color></D:prop></D:set></D:propertyupdate>'");
    EXPECT_EQ(proppatch.code, 207);
    EXPECT_NE(proppatch.body.find("403 Forbidden"), std::string::npos) << proppatch.body;
    EXPECT_NE(proppatch.body.find(":color/>"), std::string::npos) << proppatch.body;
}

TEST_F(WebDAVServer, FolderPageFollowsTheBrowser)
{
    writeFile(shared.container.path() + "/help/de/sh_vista7.html", "<p>Anleitung</p>");
    const std::string help = shared.container.path() + "/help/";
    // Only the first two letters of the locale are used, so "de-DE" leads to help/de/. The page is
    // found only if the server asks for sh_vista7.html, which it does for the "Windows NT 6.1" in
    // the browser's name.
    MPGetHTTPRequestProcessor::setHelpPageLocator([help](const std::string& resource, const std::string& locale) -> std::optional<std::string> {
        const std::string path = help + locale.substr(0, 2) + "/" + resource;
        return std::filesystem::exists(path) ? std::optional<std::string>(path) : std::nullopt;
    });
    const auto page = request("GET", "/", "-A 'Mozilla/5.0 (Windows NT 6.1)' -H 'Accept-Language: de-DE,de;q=0.8'");
    EXPECT_EQ(page.body, "<p>Anleitung</p>");
    EXPECT_EQ(page.field("Content-Type"), "text/html; charset=utf-8");
    const auto other = request("GET", "/dir", "-A 'Mozilla/5.0 (X11; Linux)'");
    EXPECT_EQ(other.code, 200);
    EXPECT_EQ(other.body, "<html><body><p>Not supported!</body></html>");
    // The locator belongs to the class, not to this server, and would otherwise outlive the test.
    // The checks above are EXPECTs, which do not leave the function, so this line is reached even
    // when one fails.
    MPGetHTTPRequestProcessor::setHelpPageLocator(nullptr);
}

TEST_F(WebDAVServer, FoldersCopiesAndMoves)
{
    // Making a folder that exists is answered like making a new one. A missing parent gives 409
    // and a document of that name 405.
    EXPECT_EQ(request("MKCOL", "/dir").code, 201);
    EXPECT_EQ(request("MKCOL", "/fresh/").code, 201);
    EXPECT_TRUE(std::filesystem::is_directory(docs + "/fresh"));
    EXPECT_EQ(request("MKCOL", "/none/deeper").code, 409);
    EXPECT_EQ(request("MKCOL", "/a.txt").code, 405);

    // b.txt exists, so "Overwrite: F" stops the move with 412 and a.txt stays for the next line.
    // Without the field the target is replaced, which gives 204 instead of the 201 for a new name.
    EXPECT_EQ(request("MOVE", "/a.txt", "-H 'Destination: http://127.0.0.1/b.txt' -H 'Overwrite: F'").code, 412);
    EXPECT_EQ(request("MOVE", "/a.txt", "-H 'Destination: http://127.0.0.1/b.txt'").code, 204);
    EXPECT_EQ(readFile(docs + "/b.txt"), "alpha");
    EXPECT_FALSE(std::filesystem::exists(docs + "/a.txt"));
    EXPECT_EQ(request("COPY", "/b.txt", "-H 'Destination: /nowhere/b.txt'").code, 404);
    EXPECT_EQ(request("COPY", "/b.txt", "-H 'Destination: /dir/c.txt'").code, 201);
    EXPECT_EQ(readFile(docs + "/dir/c.txt"), "alpha");
    // A folder copied into itself or onto itself is refused before anything is made; a copy into
    // its own subfolder could otherwise go on without end.
    EXPECT_EQ(request("COPY", "/dir", "-H 'Destination: /dir/sub/dir'").code, 403);
    EXPECT_EQ(request("COPY", "/dir", "-H 'Destination: /dir'").code, 403);
    EXPECT_FALSE(std::filesystem::exists(docs + "/dir/sub/dir"));
    EXPECT_EQ(request("COPY", "/dir", "-H 'Destination: /copy'").code, 201);
    EXPECT_EQ(readFile(docs + "/copy/in.txt"), "inner");

    EXPECT_EQ(request("DELETE", "/").code, 404);
    EXPECT_EQ(request("DELETE", "/copy").code, 204);
    EXPECT_FALSE(std::filesystem::exists(docs + "/copy"));
}

TEST_F(WebDAVServer, LocksAreExclusiveBoundedAndEchoed)
{
    // Locking a name that does not exist creates the document, as the check on the disk below
    // shows.
    const std::string token = lock("/locked.txt");
    EXPECT_EQ(token.rfind("opaquelocktoken:", 0), 0u) << token;
    EXPECT_TRUE(std::filesystem::exists(docs + "/locked.txt"));
    EXPECT_EQ(request("LOCK", "/locked.txt").code, 423);
    // Even the holder's own token does not allow a second LOCK with this request; it meets the
    // same 423 as a stranger.
    EXPECT_EQ(request("LOCK", "/locked.txt", "-H 'If: (<" + token + ">)'").code, 423);
    // b.txt is free here, so the 501 comes from the shared scope and not from a lock in the way.
    EXPECT_EQ(request("LOCK", "/b.txt",
                  "--data-binary '<?xml version=\"1.0\"?><D:lockinfo xmlns:D=\"DAV:\"><D:lockscope><D:shared/></D:lockscope>"
                  "<D:locktype><D:write/></D:locktype></D:lockinfo>'")
                  .code,
        501);

    struct Case {
        std::string timeout;
        std::string granted;
    };
    // The timeout asked for and the one granted. A missing field and "Infinite" give 600 seconds,
    // a number of seconds is preferred to "Infinite" when both are listed, and 99999999 is cut to
    // 3600.
    const std::vector<Case> cases {
        { "Infinite", "Second-600" },
        { "Infinite, Second-60", "Second-60" },
        { "Second-99999999", "Second-3600" },
        { "", "Second-600" },
    };
    int n = 0;
    for (const auto& c : cases) {
        // Every case locks a name of its own, t0.txt to t3.txt, since the lock of the case before
        // is still held and would answer 423.
        const std::string path = "/t" + std::to_string(n++) + ".txt";
        const auto answer = request("LOCK", path, c.timeout.empty() ? "" : "-H 'Timeout: " + c.timeout + "'");
        EXPECT_EQ(answer.code, 201);
        EXPECT_NE(answer.body.find("<D:timeout>" + c.granted + "</D:timeout>"), std::string::npos) << answer.body;
        EXPECT_EQ(answer.field("Timeout"), c.granted);
        // Still held after the run loop went round.
        EXPECT_EQ(request("PUT", path, "--data-binary x").code, 423) << c.timeout;
    }
    // On a free document a token the client cannot hold fails the condition.
    EXPECT_EQ(request("PUT", "/b.txt", "--data-binary x -H 'If: (<opaquelocktoken:00000000-0000-0000-0000-000000000000>)'").code, 412);
    // "Not" turns the unknown token into a condition that holds, and as nothing locks b.txt the
    // upload goes through. The "x" it writes is what the check after the refused DELETE finds.
    EXPECT_EQ(request("PUT", "/b.txt", "--data-binary x -H 'If: (Not <opaquelocktoken:00000000-0000-0000-0000-000000000000>)'").code, 200);
    EXPECT_EQ(request("DELETE", "/b.txt", "-H 'If: (<DAV:no-lock>)'").code, 412);
    EXPECT_EQ(readFile(docs + "/b.txt"), "x");
    // A wrong token gives 424 and leaves the lock in place, so the right one can still release it
    // on the next line. The last upload needs no token and proves the name is free.
    EXPECT_EQ(request("UNLOCK", "/locked.txt", "-H 'Lock-Token: <opaquelocktoken:00000000-0000-0000-0000-000000000000>'").code, 424);
    EXPECT_EQ(request("UNLOCK", "/locked.txt", "-H 'Lock-Token: <" + token + ">'").code, 204);
    EXPECT_EQ(request("PUT", "/locked.txt", "--data-binary free").code, 200);
}

// The lock of a folder is held by everything in it; its token is
// accepted untagged or tagged with the target or the locked folder.
TEST_F(WebDAVServer, IfListsCarryTheTokenOfTheLockAbove)
{
    const std::string token = lock("/dir");
    EXPECT_EQ(request("LOCK", "/dir/in.txt").code, 423);
    const std::string host = shared.base;
    struct Case {
        std::string ifField;
        int code;
    };
    // A 412 means that no list held; a 423 means that the lock's token was not given for this
    // target. The list tagged with b.txt is about another document, so its token does not count.
    // The etag next to a valid token does not spoil the list. In the last case the first list
    // fails and the second holds, and one is enough.
    const std::vector<Case> cases {
        { "", 423 },
        { "(<" + token + ">)", 200 },
        { "<" + host + "/dir> (<" + token + ">)", 200 },
        { "<" + host + "/dir/in.txt> (<" + token + ">)", 200 },
        { "(<" + token + "> [\"some-etag\"])", 200 },
        { "(Not <" + token + ">)", 412 },
        { "<" + host + "/b.txt> (<" + token + ">)", 423 },
        { "(<opaquelocktoken:00000000-0000-0000-0000-000000000000>)", 412 },
        { "(<opaquelocktoken:00000000-0000-0000-0000-000000000000>) (<" + token + ">)", 200 },
    };
    for (const auto& c : cases) {
        const std::string field = c.ifField.empty() ? "" : "-H 'If: " + c.ifField + "'";
        EXPECT_EQ(request("PUT", "/dir/in.txt", "--data-binary changed " + field).code, c.code) << c.ifField;
    }
    // A new name in the locked folder: the folder's token, untagged or tagged with the folder.
    EXPECT_EQ(request("PUT", "/dir/new.txt", "--data-binary made").code, 423);
    EXPECT_EQ(request("PUT", "/dir/new.txt", "--data-binary made -H 'If: <" + host + "/dir/> (<" + token + ">)'").code, 201);
    // The folder's token is needed to remove a member as well as to add one. The document is
    // deleted with it so that the empty upload that follows makes a new name again and gets 201.
    EXPECT_EQ(request("DELETE", "/dir/new.txt").code, 423);
    EXPECT_EQ(request("DELETE", "/dir/new.txt", "-H 'If: (<" + token + ">)'").code, 204);
    EXPECT_EQ(request("PUT", "/dir/new.txt", "-H 'Content-Length: 0' -H 'If: (<" + token + ">)'").code, 201);
    // Taking a document out of the locked folder, copying one in and making a folder there all
    // change it, so each is a 423. The MKCOL that fails here succeeds after the UNLOCK.
    EXPECT_EQ(request("MOVE", "/dir/in.txt", "-H 'Destination: /moved.txt'").code, 423);
    EXPECT_EQ(request("COPY", "/b.txt", "-H 'Destination: /dir/b.txt'").code, 423);
    EXPECT_EQ(request("MKCOL", "/dir/made").code, 423);
    EXPECT_EQ(request("UNLOCK", "/dir", "-H 'Lock-Token: <" + token + ">'").code, 204);
    EXPECT_EQ(request("MKCOL", "/dir/made").code, 201);
}

TEST_F(WebDAVServer, NamesThatAreNoPlainNamesAreRefused)
{
    // Counts the entries of the folder that holds the shared one, to be compared at the end. A
    // name that climbed out of the documents would show up here and not in docs.
    const auto before = std::distance(std::filesystem::directory_iterator(shared.container.path()), {});
    struct Case {
        std::string method;
        std::string path;
        std::string options;
    };
    // The names are judged after percent-decoding: %2F becomes a slash within one name, %00 a NUL,
    // and %ff, %c3%28 and %fe%ff are not valid UTF-8 (c3 needs a continuation byte, which 28 is
    // not). "%2e%2e%2f%2e%2e%2fescape" under /dir would be "../../escape", one level above docs.
    // The root can be neither a target nor a source.
    const std::vector<Case> cases {
        { "PUT", "/", "--data-binary x" },
        { "PUT", "/a%2Fb", "--data-binary x" },
        { "PUT", "/bad%00name", "--data-binary x" },
        { "PUT", "/%ff", "--data-binary x" },
        { "PUT", "/dir/%2e%2e%2f%2e%2e%2fescape", "--data-binary x" },
        { "PUT", "/a%2Fb", "-H 'Content-Length: 0'" },
        { "MKCOL", "/", "" },
        { "MKCOL", "/x%2Fy", "" },
        { "MKCOL", "/x%00", "" },
        { "LOCK", "/", "" },
        { "LOCK", "/%00", "" },
        { "LOCK", "/%c3%28", "" },
        { "COPY", "/a.txt", "-H 'Destination: /'" },
        { "COPY", "/a.txt", "-H 'Destination: http://127.0.0.1/x%2F..%2Fy'" },
        { "MOVE", "/a.txt", "-H 'Destination: /%00'" },
        { "MOVE", "/a.txt", "-H 'Destination: /%fe%ff'" },
        { "MOVE", "/", "-H 'Destination: /root-moved'" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(request(c.method, c.path, c.options).code, 403) << c.method << " " << c.path << " " << c.options;
    // Exactly what SetUp made. That a.txt is still there also shows that the refused moves did not
    // remove their source.
    const std::set<std::string> expected { "a.txt", "b.txt", "dir" };
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(docs))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared.container.path()), {}), before);
}

TEST_F(WebDAVServer, LinksLeadingOutAreNeitherFollowedNorReplaced)
{
    // Beside the documents, in the test's own container, so that a link to it leads out of the
    // shared folder.
    const std::string outside = shared.container.path() + "/outside";
    writeFile(outside + "/secret.txt", "secret");
    std::filesystem::create_directory_symlink(outside, docs + "/out");
    std::filesystem::create_symlink(outside + "/secret.txt", docs + "/leak.txt");
    // The links were made directly on disk while the server runs, so the root is told to read its
    // children again.
    shared.root->refreshChildren();
    // What lies behind a link answers 404, as if it were not there. A request that would put
    // something in the link's own place gets 403, since the name is taken on disk.
    EXPECT_EQ(request("GET", "/out/secret.txt").code, 404);
    EXPECT_EQ(request("GET", "/leak.txt").code, 404);
    EXPECT_EQ(request("PUT", "/leak.txt", "--data-binary overwritten").code, 403);
    EXPECT_EQ(request("PUT", "/leak.txt", "-H 'Content-Length: 0'").code, 403);
    EXPECT_EQ(request("LOCK", "/leak.txt").code, 403);
    // An ordinary existing folder would answer 201 here; the link to one does not.
    EXPECT_EQ(request("MKCOL", "/out").code, 403);
    EXPECT_EQ(request("COPY", "/a.txt", "-H 'Destination: /leak.txt'").code, 403);
    EXPECT_EQ(request("PUT", "/out/new.txt", "--data-binary x").code, 404);
    EXPECT_EQ(request("MOVE", "/a.txt", "-H 'Destination: /out/a.txt'").code, 404);
    EXPECT_EQ(request("DELETE", "/leak.txt").code, 404);
    // The target keeps its text, the outside folder still has its single entry, and the link
    // itself was not replaced by a document.
    EXPECT_EQ(readFile(outside + "/secret.txt"), "secret");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), {}), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(docs + "/leak.txt"));
}

// A raw connection that sends a PUT in parts.
class PartialUpload {
public:
    // Connects and sends the head at once, announcing `length` body bytes. The caller sends the
    // body itself; until that many bytes have arrived the upload is open, and closing earlier
    // breaks it off.
    PartialUpload(std::uint16_t port, const std::string& path, std::size_t length)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        send("PUT " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n");
    }
    ~PartialUpload() { close(); }
    // MSG_NOSIGNAL makes a send on a connection closed by the server fail the check instead of
    // ending the test program with SIGPIPE.
    void send(const std::string& bytes) { EXPECT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<long>(bytes.size())); }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Marks the descriptor as gone, so that the destructor after an explicit close() does not
        // close a number that may have been given out again.
        m_fd = -1;
    }
    // The status code once the whole answer has arrived.
    int answer()
    {
        ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
        // The socket is non-blocking, so each try returns at once. A count of -1 means nothing has
        // arrived yet, and the loop goes on.
        std::string received;
        bool ended = false;
        EXPECT_TRUE(platform::testing::spinUntil([&] {
            char buffer[1024];
            const long count = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (count > 0)
                received.append(buffer, static_cast<std::size_t>(count));
            // Zero bytes mean the server has closed its side. The end is recognised by this alone,
            // not by Content-Length, so it depends on the server closing the connection after its
            // answer.
            ended = count == 0;
            return ended;
        }, 60));
        // Same places in the status line as in request(); 0 if too little arrived.
        return received.size() > 12 ? std::atoi(received.c_str() + 9) : 0;
    }

private:
    int m_fd { -1 };
};

TEST_F(WebDAVServer, AnUploadKeepsItsTargetUntilItEnds)
{
    PartialUpload first(shared.server.port(), "/a.txt", 10);
    first.send("12345");
    // Waits until the server has taken up the upload; before that, the requests below could win
    // the document. The item is checked first because the lookup may find none.
    ASSERT_TRUE(platform::testing::spinUntil([&] { auto item = shared.item("a.txt"); return item && item->isUpdating(); }));
    EXPECT_EQ(request("PUT", "/a.txt", "--data-binary second").code, 423);
    EXPECT_EQ(request("PUT", "/a.txt", "-H 'Content-Length: 0'").code, 423);
    EXPECT_EQ(request("GET", "/a.txt").code, 423);
    EXPECT_TRUE(shared.item("a.txt")->isUpdating());
    // The five bytes received so far are not in the document: readers of the disk see the old text
    // until the upload is complete.
    EXPECT_EQ(readFile(docs + "/a.txt"), "alpha");
    // Five and five make the announced ten bytes, which completes the body and lets the server
    // answer.
    first.send("67890");
    EXPECT_EQ(first.answer(), 200);
    EXPECT_FALSE(shared.item("a.txt")->isUpdating());
    EXPECT_EQ(readFile(docs + "/a.txt"), "1234567890");
    EXPECT_EQ(request("GET", "/a.txt").body, "1234567890");
}

TEST_F(WebDAVServer, ABrokenUploadLeavesNothingBehind)
{
    {
        // Lives only in this block: the destructor closes the connection after 5 of 10 bytes,
        // which is the break. The ASSERT before it makes sure the upload had really begun.
        PartialUpload existing(shared.server.port(), "/a.txt", 10);
        existing.send("12345");
        ASSERT_TRUE(platform::testing::spinUntil([&] { return shared.item("a.txt")->isUpdating(); }));
    }
    // The server notices the closed connection some time later, so the mark is waited for and not
    // checked at once.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return !shared.item("a.txt")->isUpdating(); }));
    EXPECT_EQ(readFile(docs + "/a.txt"), "alpha");
    {
        PartialUpload fresh(shared.server.port(), "/fresh.txt", 10);
        fresh.send("12345");
        ASSERT_TRUE(platform::testing::spinUntil([&] { auto item = shared.item("fresh.txt"); return item && item->isUpdating(); }));
    }
    // For a name that did not exist there is no old text to keep, so the item made for the upload
    // has to disappear altogether.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return !std::filesystem::exists(docs + "/fresh.txt"); }));
    EXPECT_EQ(request("GET", "/fresh.txt").code, 404);
    // The broken upload has let go of a.txt; a mark left behind would give 423 here.
    EXPECT_EQ(request("PUT", "/a.txt", "--data-binary after").code, 200);
}

// Collects the reported events as "category|action", with "-" for a missing action. The sink is
// shared by the whole program and holds a pointer to this fixture, so TearDown must remove it
// before the fixture is gone.
class WebDAVServerAnalytics : public ::testing::Test {
protected:
    void SetUp() override
    {
        MPWebDAVAnalytics::setSink([this](const MPWebDAVAnalyticsEvent& event) {
            events.push_back(event.category + "|" + event.action.value_or("-"));
        });
    }
    void TearDown() override { MPWebDAVAnalytics::setSink(nullptr); }
    // Starts the server, makes two folders and uploads four documents, then stops it; the totals
    // are reported on stopping. As ASSERT_TRUE leaves only this function, the caller's checks
    // still run after a failed start.
    void useServer()
    {
        ASSERT_TRUE(shared.start());
        for (const std::string folder : { "/f1", "/f2" })
            EXPECT_EQ(runServed("curl -s -o /dev/null -w '%{http_code}' -X MKCOL " + shared.base + folder).output, "201");
        // /.hidden is uploaded like the others and answered 201, but it is left out of the count,
        // which is why three files are expected below.
        for (const std::string file : { "/x1", "/x2", "/x3", "/.hidden" })
            EXPECT_EQ(runServed("curl -s -o /dev/null -w '%{http_code}' -T /etc/hostname " + shared.base + file).output, "201");
        shared.server.stop();
    }
    webdav_server_testing::SharedFolderServer shared;
    std::vector<std::string> events;
};

TEST_F(WebDAVServerAnalytics, StartAndStopReportUseWhileEnabled)
{
    // Must be set before the server starts, since starting already reports an event.
    platform::UserDefaults::standardUserDefaults()->setBool(true, "MPGANEnable");
    useServer();
    // The order counts too: the totals come after the event for stopping.
    const std::vector<std::string> expected {
        "Enable to use WebDAV server|-",
        "Disable to use WebDAV server|-",
        "Transfered folders by WebDAV|2",
        "Transfered files by WebDAV|3",
    };
    EXPECT_EQ(events, expected);
}

TEST_F(WebDAVServerAnalytics, NothingIsSentWhileDisabled)
{
    platform::UserDefaults::standardUserDefaults()->setBool(false, "MPGANEnable");
    // The counters belong to the class and may still hold the transfers of an earlier test;
    // without this the check for 2 would depend on the order of the tests.
    MPWebDAVAnalytics::resetTransferCounters();
    useServer();
    EXPECT_TRUE(events.empty());
    // Transfers are counted even while sending is off, and stopping without a report does not
    // reset the count.
    EXPECT_EQ(MPWebDAVAnalytics::transferedFolders(), 2u);
}

} // namespace webdav_server_test
