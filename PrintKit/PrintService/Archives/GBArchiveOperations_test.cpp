// Zip and MAFF archive operations; every archive is read back by Python's
// zipfile and the metadata by its XML parser, not by our own code.

#include <gtest/gtest.h>

#include <sys/time.h>

#include <atomic>
#include <ctime>
#include <regex>
#include <string>
#include <thread>

#include "PrintKit/PrintService/Archives/GBMAFFCompressOperation.h"
#include "PrintKit/PrintService/Archives/GBZipCompressOperation.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace archive_operations_test {

// Builds small source files in temporary folders, runs the zip and MAFF operations on them, then
// compares the archive listing, the error and the delegate calls with fixed expectations. Listings
// come from short scripts given to python3, whose printed text is compared as a whole. The zip
// tests call start() and read the result straight afterwards. The MAFF tests share a fixture that
// redirects the container root to a temporary folder; most of them run the operation on a queue
// while the main run loop turns, because the delegate is expected to be called there.
std::string runPython(const std::string& script, const std::string& argument)
{
    // The shell sees script and argument inside single quotes, so neither may contain one; the
    // scripts use double quotes throughout. With 2>&1 a Python traceback becomes part of the
    // returned text and shows up in the failed comparison.
    std::string command = "python3 -c '" + script + "' '" + argument + "' 2>&1";
    return platform::testing::commandOutput(command);
}

// "ok" (or the CRC failure), then "name|size|method|date_time" per entry.
std::string zipListing(const std::string& archive)
{
    // testzip() reads each entry and returns the name of the first corrupt one, or None. A
    // deflated 8-byte entry prints as "x/a.html|8|8|2026,1,14,9,15,30": size first, then
    // compression method 8, which is deflate.
    return runPython("import sys, zipfile\n"
                     "z = zipfile.ZipFile(sys.argv[1])\n"
                     "bad = z.testzip()\n"
                     "print(\"ok\" if bad is None else \"bad \" + bad)\n"
                     "for i in z.infolist(): print(\"%s|%d|%d|%s\" % (i.filename, i.file_size, i.compress_type, "
                     "\",\".join(map(str, i.date_time))))",
        archive);
}

// The entry names alone, one a line.
std::string zipNames(const std::string& archive)
{
    return runPython("import sys, zipfile\nfor n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)", archive);
}

void writeText(const std::string& path, const std::string& text)
{
    // ASSERT_FALSE needs a function returning void, and a failure leaves only this helper, so the
    // calling test carries on. The call yields a value that tests true on error.
    ASSERT_FALSE(platform::FileManager::writeAtomically(path, platform::dataFromString(text)));
}

// Sets a file's modification time to a local calendar time.
void setLocalModificationTime(const std::string& path, int year, int month0, int day, int hour, int minute, int second)
{
    std::tm local {};
    // tm_year counts from 1900 and tm_mon from 0, so 2026 is stored as 126 and January as 0.
    local.tm_year = year - 1900;
    local.tm_mon = month0;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value makes mktime work out whether daylight saving applied on that date, so the
    // local hour stays as given.
    local.tm_isdst = -1;
    std::time_t when = std::mktime(&local);
    // utimes takes the access time first and the modification time second, each as seconds and
    // microseconds.
    struct timeval times[2] = { { when, 0 }, { when, 0 } };
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

TEST(ZipCompressOperation, WritesEveryFileWithItsLocalTimeStamp)
{
    platform::testing::TemporaryFolder folder;
    writeText(folder.file("a.html"), "<p>a</p>");
    writeText(folder.file("b.css"), "p{}");
    // Zip time stamps have two-second steps, so both tests use even seconds, 30 and 58, which
    // survive unchanged. Months are passed from 0 but listed from 1: 0 is read back as 1, and 11
    // as 12.
    setLocalModificationTime(folder.file("a.html"), 2026, 0, 14, 9, 15, 30); // January
    setLocalModificationTime(folder.file("b.css"), 2025, 11, 31, 23, 59, 58);

    auto operation = std::make_shared<GBZipCompressOperation>(folder.file("out.zip"));
    operation->addFilePath(folder.file("a.html"), "x/old.html");
    operation->addFilePath(folder.file("b.css"), "x/b.css");
    operation->addFilePath(folder.file("a.html"), "x/a.html"); // replaces the entry path
    operation->start();

    EXPECT_FALSE(operation->archiveError());
    EXPECT_FALSE(operation->hasOpenArchive());
    // Three calls give two entries: adding a.html again changes its entry path to x/a.html, and it
    // is still listed ahead of x/b.css. The sizes are the byte counts of "<p>a</p>" and "p{}".
    EXPECT_EQ(zipListing(folder.file("out.zip")),
        "ok\n"
        "x/a.html|8|8|2026,1,14,9,15,30\n"
        "x/b.css|3|8|2025,12,31,23,59,58\n");
}

// A source that cannot be read stops the archive with an error; no empty
// entry, no archive left behind.
TEST(ZipCompressOperation, AnUnreadableSourceIsAnErrorNotAnEmptyEntry)
{
    struct Case {
        const char* what;
        const char* source;
    };
    // The first source does not exist at all; the second exists but is a directory, so a mere
    // existence check would not catch it.
    const Case cases[] = { { "missing file", "missing.html" }, { "a folder", "folder" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps an out.zip from one case from being seen by the next.
        platform::testing::TemporaryFolder folder;
        writeText(folder.file("good.html"), "good");
        ASSERT_FALSE(platform::FileManager::createDirectory(folder.file("folder"), false));
        auto operation = std::make_shared<GBZipCompressOperation>(folder.file("out.zip"));
        // A readable source is listed ahead of the bad one, so the missing out.zip also shows that
        // no partial archive with only good.html is kept.
        operation->addFilePath(folder.file("good.html"), "good.html");
        operation->addFilePath(folder.file(c.source), "bad.html");
        operation->start();
        EXPECT_TRUE(operation->archiveError());
        EXPECT_FALSE(platform::FileManager::fileExists(folder.file("out.zip")));
    }
}

TEST(ZipCompressOperation, AnUnwritableTargetIsAnError)
{
    platform::testing::TemporaryFolder folder;
    writeText(folder.file("good.html"), "good");
    // The parent is a plain file: no process, root included, can create it.
    auto operation = std::make_shared<GBZipCompressOperation>(folder.file("good.html/out.zip"));
    // The source itself is readable, which leaves the target path as the only reason for an error.
    operation->addFilePath(folder.file("good.html"), "good.html");
    operation->start();
    EXPECT_TRUE(operation->archiveError());
}

TEST(ZipCompressOperation, AFullDiskIsAnErrorAndTheDeviceStays)
{
    platform::testing::TemporaryFolder folder;
    // On Linux, /dev/full can be opened but each write to it fails with "no space left". The
    // 262,144 equal letters deflate to a small fraction of that, so the failure may surface only
    // when buffered output is flushed.
    writeText(folder.file("page.html"), std::string(256 * 1024, 'p'));
    auto operation = std::make_shared<GBZipCompressOperation>("/dev/full");
    operation->addFilePath(folder.file("page.html"), "page.html");
    operation->start();
    ASSERT_TRUE(operation->archiveError());
    // A failed archive is normally removed, but here the path names a device, which must survive
    // that cleanup, also when the tests run as root.
    EXPECT_TRUE(platform::FileManager::fileExists("/dev/full"));
}

// Keeps what the operation reported, so that a test can check it once the run is over.
class RecordingDelegate : public GBArchivingOperationDelegate {
public:
    void archivingDidFinish(GBArchivingOperation& operation) override
    {
        finishedPath = operation.archivePath();
        // Comparing the current run loop with the main one shows which thread made the call.
        onMainThread = platform::RunLoop::current() == platform::RunLoop::main();
        ++calls;
    }
    void archivingDidFail(GBArchivingOperation&, const platform::Error& error) override
    {
        failure = error;
        onMainThread = platform::RunLoop::current() == platform::RunLoop::main();
        ++calls;
    }
    std::string finishedPath;
    std::optional<platform::Error> failure;
    bool onMainThread { false };
    // Counts both callbacks together, so a value of 1 along with a set failure and an empty
    // finishedPath means exactly one report, and that one a failure.
    int calls { 0 };
};

class MAFFCompressOperation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before any operation exists, so that temporary files land in m_container, where
        // temporaryFileCount() looks.
        platform::Container::setRoot(m_container.path());
        writeText(m_pages.file("one.html"), "<html>one</html>");
        writeText(m_pages.file("two.html"), "<html>two</html>");
        // one_files does not exist yet, so this one call has to create both levels.
        ASSERT_FALSE(platform::FileManager::createDirectory(m_pages.file("one_files/nested"), true));
        writeText(m_pages.file("one_files/logo.png"), "png");
        writeText(m_pages.file("one_files/site.css"), "css");
        // Lies one level deeper than the other resources; the expected entry list of the two-page
        // test leaves it out, as only files directly inside a resource folder are archived.
        writeText(m_pages.file("one_files/nested/deep.js"), "js");
        ASSERT_FALSE(platform::FileManager::createDirectory(m_pages.file("meta"), false));
        writeText(m_pages.file("meta/notes.txt"), "notes");
    }
    // The root is shared by the whole process. TearDown runs before the members are destroyed, so
    // the root stops naming m_container's folder while that object still exists.
    void TearDown() override { platform::Container::setRoot(""); }

    // Runs the operation on a queue and waits on the main run loop until it finished.
    void run(const std::shared_ptr<GBMAFFCompressOperation>& operation)
    {
        auto queue = platform::OperationQueue::create("maff");
        ASSERT_TRUE(queue->addOperation(operation));
        // Spinning instead of blocking lets calls meant for the main run loop arrive. The tests
        // read the delegate right after this, so its call must have been made by the time
        // isFinished() is true.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return operation->isFinished(); }));
    }

    std::size_t temporaryFileCount()
    {
        auto names = platform::FileManager::contentsOfDirectory(platform::Container::temporaryDirectory());
        // A directory that cannot be listed counts as holding no files.
        return names ? names->size() : 0;
    }

    // Three separate folders keep metadata files, page sources and finished archives apart, so
    // counting temporary files never picks up a source or an archive.
    platform::testing::TemporaryFolder m_container;
    platform::testing::TemporaryFolder m_pages;
    platform::testing::TemporaryFolder m_output;
};

TEST_F(MAFFCompressOperation, TwoPagesBecomeTwoConsecutiveFolders)
{
    auto operation = std::make_shared<GBMAFFCompressOperation>("capture", m_output.path());
    EXPECT_EQ(operation->archivePath(), m_output.file("capture.maff"));
    operation->addPageWithMainFile(m_pages.file("one.html"), m_pages.file("one_files"), m_pages.file("meta"),
        "https://example.com/one", "One", "utf-8");
    // A page without resource or metadata folders contributes just index.rdf and index.html.
    operation->addPageWithMainFile(m_pages.file("two.html"), std::nullopt, std::nullopt, "https://example.com/two", "Two",
        "utf-8");
    auto delegate = std::make_shared<RecordingDelegate>();
    operation->setDelegate(delegate);
    run(operation);

    EXPECT_EQ(delegate->calls, 1);
    EXPECT_EQ(delegate->finishedPath, m_output.file("capture.maff"));
    EXPECT_TRUE(delegate->onMainThread);
    EXPECT_EQ(temporaryFileCount(), 0u) << "the metadata files are removed";

    std::string names = zipNames(m_output.file("capture.maff"));
    std::smatch match;
    // The back references \1 and \2 force the entries of a page into the same numbered folder. The
    // main file is stored as index.html whatever its name was, while one_files and meta keep
    // theirs.
    ASSERT_TRUE(std::regex_match(names, match,
        std::regex("(\\d+)/index.rdf\n\\1/index.html\n\\1/one_files/logo.png\n\\1/one_files/site.css\n"
                   "\\1/meta/notes.txt\n(\\d+)/index.rdf\n\\2/index.html\n")))
        << names;
    // The folder numbers differ from run to run, so only their distance is checked: 17 for the
    // first page would require 18 for the second.
    EXPECT_EQ(std::stol(match[2]), std::stol(match[1]) + 1);
    EXPECT_EQ(zipListing(m_output.file("capture.maff")).substr(0, 3), "ok\n");
}

TEST_F(MAFFCompressOperation, MetadataFileHasTheTwelveLinesWithEscapedValues)
{
    // Holds all five characters that XML escapes, plus a ready-made "&amp;" that must become
    // "&amp;amp;" and not pass through as already escaped.
    std::string title = "Tom & Jerry <1> \"q\" 'a' &amp;";
    auto path = GBMAFFCompressOperation::createMetaDataFile("https://example.com/?a=1&b=2", title, "utf-8");
    ASSERT_TRUE(path) << path.error();
    std::string text = platform::stringFromData(platform::FileManager::contentsOfFile(path.value()).value());

    // regex_match must cover the whole text, so an extra line or a trailing newline fails. The
    // archive time varies and is matched by shape, for example "Wed Jan 14 2026 09:15:30 GMT+0100
    // (CET)".
    std::regex layout("<\\?xml version=\"1.0\"\\?>\n"
                      "<RDF:RDF xmlns:MAF=\"http://maf.mozdev.org/metadata/rdf#\"\n"
                      "         xmlns:NC=\"http://home.netscape.com/NC-rdf#\"\n"
                      "         xmlns:RDF=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                      "  <RDF:Description RDF:about=\"urn:root\">\n"
                      "    <MAF:originalurl RDF:resource=\"https://example.com/\\?a=1&amp;b=2\"/>\n"
                      "    <MAF:title RDF:resource=\"Tom &amp; Jerry &lt;1&gt; &quot;q&quot; &apos;a&apos; &amp;amp;\"/>\n"
                      "    <MAF:archivetime RDF:resource=\"[A-Z][a-z]{2} [A-Z][a-z]{2} \\d{2} \\d{4} \\d{2}:\\d{2}:\\d{2} "
                      "GMT[+-]\\d{4} \\([^)]+\\)\"/>\n"
                      "    <MAF:indexfilename RDF:resource=\"index.html\"/>\n"
                      "    <MAF:charset RDF:resource=\"utf-8\"/>\n"
                      "  </RDF:Description>\n"
                      "</RDF:RDF>");
    EXPECT_TRUE(std::regex_match(text, layout)) << text;

    // An XML parser gives the title back exactly.
    std::string parsed = runPython("import sys, xml.etree.ElementTree as E\n"
                                   "r = E.parse(sys.argv[1]).getroot()\n"
                                   "ns = \"{http://maf.mozdev.org/metadata/rdf#}\"\n"
                                   "rdf = \"{http://www.w3.org/1999/02/22-rdf-syntax-ns#}\"\n"
                                   "print(r.find(\".//\" + ns + \"title\").get(rdf + \"resource\"), end=\"\")",
        path.value());
    // The script prints with an empty end, so no newline has to be stripped before comparing.
    EXPECT_EQ(parsed, title);

    auto next = GBMAFFCompressOperation::createMetaDataFile("u", "t", "c");
    ASSERT_TRUE(next);
    // stol reads the leading digits and ignores the rest, so file names must begin with a number,
    // and two files made in a row must have numbers one apart.
    EXPECT_EQ(std::stol(platform::FileManager::lastPathComponent(next.value())),
        std::stol(platform::FileManager::lastPathComponent(path.value())) + 1);
}

TEST_F(MAFFCompressOperation, AMissingPageFileIsReportedAsAFailure)
{
    auto operation = std::make_shared<GBMAFFCompressOperation>("capture", m_output.path());
    operation->addPageWithMainFile(m_pages.file("gone.html"), std::nullopt, std::nullopt, "https://example.com/", "Gone",
        "utf-8");
    auto delegate = std::make_shared<RecordingDelegate>();
    operation->setDelegate(delegate);
    run(operation);

    EXPECT_EQ(delegate->calls, 1);
    EXPECT_TRUE(delegate->failure);
    EXPECT_TRUE(delegate->finishedPath.empty()) << "not reported finished";
    EXPECT_TRUE(delegate->onMainThread);
    EXPECT_FALSE(platform::FileManager::fileExists(m_output.file("capture.maff")));
}

TEST_F(MAFFCompressOperation, AnUnreadableResourceFolderIsReportedAsAFailure)
{
    auto operation = std::make_shared<GBMAFFCompressOperation>("capture", m_output.path());
    // The main file is readable here, so the failure can come only from the resource folder.
    operation->addPageWithMainFile(m_pages.file("one.html"), m_pages.file("no_such_files"), std::nullopt,
        "https://example.com/", "One", "utf-8");
    auto delegate = std::make_shared<RecordingDelegate>();
    operation->setDelegate(delegate);
    run(operation);
    EXPECT_TRUE(delegate->failure);
    EXPECT_FALSE(platform::FileManager::fileExists(m_output.file("capture.maff")));
}

// Cancelled while it runs, as when the user leaves during the capture.
class CancelledWhileRunning : public GBMAFFCompressOperation {
public:
    using GBMAFFCompressOperation::GBMAFFCompressOperation;
    void main() override
    {
        // Cancelling from inside main() makes sure the operation has already begun, so it is the
        // base main() that has to notice the cancellation.
        cancel();
        GBMAFFCompressOperation::main();
    }
};

TEST_F(MAFFCompressOperation, ACancelledOperationWritesNothingAndTellsNobody)
{
    auto operation = std::make_shared<CancelledWhileRunning>("capture", m_output.path());
    operation->addPageWithMainFile(m_pages.file("one.html"), std::nullopt, std::nullopt, "https://example.com/", "One",
        "utf-8");
    auto delegate = std::make_shared<RecordingDelegate>();
    operation->setDelegate(delegate);
    operation->start();
    // A cancelled operation must still reach the finished state, or whoever waits for it would
    // wait on.
    EXPECT_TRUE(operation->isFinished());
    EXPECT_EQ(delegate->calls, 0);
    EXPECT_FALSE(platform::FileManager::fileExists(m_output.file("capture.maff")));
    EXPECT_EQ(temporaryFileCount(), 0u) << "the metadata files are removed";
}

TEST(MAFFEscaping, EachCharacterIsEscapedOnce)
{
    // The ampersand has to be handled first or in a single pass: if "<" became "&lt;" beforehand,
    // a later ampersand step would turn that into "&amp;lt;".
    EXPECT_EQ(GBMAFFCompressOperation::adjustedStringForXML("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
    // Input that looks escaped is treated as plain text: only its "&" changes, and "lt;" stays as
    // it is.
    EXPECT_EQ(GBMAFFCompressOperation::adjustedStringForXML("&lt;"), "&amp;lt;");
    EXPECT_EQ(GBMAFFCompressOperation::predefinedEntityReferences().size(), 5u);
}

} // namespace archive_operations_test
