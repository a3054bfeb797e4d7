// The HTML spool generator: its acceptance rules, archiving once and
// rendering the archive through the generator registered for MAFF (a test
// generator here that only records what it was given).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrintKit/PrintService/Documents/DocumentTestSettings.h"
#include "PrintKit/PrintService/WebArchive/GBHTMLSpoolGenerator.h"
#include "PrintKit/PrintService/WebArchive/MPCloudPrintServices.h"
#include "PrintKit/PrintService/WebArchive/testing/ScriptedPageEngine.h"
#include "PrintKit/PrintService/WebArchive/testing/WebPagePeer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace html_spool_generator_test {

using namespace webarchive_testing;
using platform::testing::spinUntil;

// Stands in for the cloud render service's generator: completes each pass
// with the archive's own path on the next run-loop pass.
class RecordingMAFFGenerator : public GBDocumentSpoolGeneratorBase {
    PLATFORM_CLASS(RecordingMAFFGenerator, GBDocumentSpoolGeneratorBase)
public:
    // Static because the spooling code creates the instances through the descriptor, so a test
    // never holds one and can only look here; SetUp empties it.
    static inline std::vector<std::string> archives;
    static std::uint64_t priorityForMIMEType(std::string_view type) { return type == "application/maff" ? 0 : kLowestPriority; }
    static std::shared_ptr<GBDocumentSpoolGenerator> make(const std::optional<platform::URL>& url, const std::string& type,
        const GBContentWebView& view)
    {
        auto generator = std::make_shared<RecordingMAFFGenerator>();
        // A missing URL is refused here because performSpoolingForPrintInfo and its posted block
        // dereference documentURL().
        if (!generator->initWithDocumentURL(url, type, view) || !url)
            return nullptr;
        return generator;
    }
    // Writes no file: it records the archive's path and then reports that same path as the spool
    // file, with no PDF and no error.
    void performSpoolingForPrintInfo(const std::shared_ptr<GBPrintInfo>& info) override
    {
        archives.push_back(documentURL()->path());
        // The posted block holds only a weak reference, so a generator released before the next
        // run-loop pass is not kept alive and simply never completes; info is captured by shared
        // pointer and stays valid.
        std::weak_ptr<platform::Object> weak = shared_from_this();
        platform::RunLoop::current()->perform([weak, info] {
            if (auto self = std::static_pointer_cast<RecordingMAFFGenerator>(weak.lock()))
                self->completeSpooling(nullptr, self->documentURL()->path(), info, std::nullopt);
        });
    }
};

const GBSpoolGeneratorClassDescriptor& recordingDescriptor()
{
    static const GBSpoolGeneratorClassDescriptor descriptor { &RecordingMAFFGenerator::staticClass(),
        &RecordingMAFFGenerator::priorityForMIMEType, &RecordingMAFFGenerator::make };
    return descriptor;
}

struct SignedIn : MPCloudPrintSignInSeam {
    bool isAuthorized() const override { return true; }
};
struct LoopbackServer : MPCloudPrintServiceSeam {
    // Only has to parse to a URL, so that a server counts as configured; the recording generator
    // never connects to it.
    std::optional<platform::URL> serverURL() const override { return platform::URL::parse("http://127.0.0.1:9/"); }
};

struct Recorder : GBDocumentSpoolGeneratorDelegate {
    int completions { 0 };
    std::optional<std::string> path;
    std::optional<platform::Error> error;
    // Keeps just the last outcome: a later success overwrites an earlier error with nothing, while
    // completions counts each pass.
    void spoolGenerator(GBDocumentSpoolGenerator&, const std::shared_ptr<platform::PDFFile>&,
        const std::optional<std::string>& spoolPath, const std::shared_ptr<GBPrintInfo>&,
        const std::optional<platform::Error>& e) override
    {
        ++completions;
        path = spoolPath;
        error = e;
    }
};

class HTMLSpoolGeneratorTest : public ::testing::Test {
protected:
    // Registered once for the suite, since the registration is static and not tied to a test's
    // objects; the HTML generator then finds this class when it looks for application/maff.
    static void SetUpTestSuite() { GBDocumentSpoolGenerator::registerSpoolGenerator(recordingDescriptor(), "application/maff"); }
    void SetUp() override
    {
        platform::Container::setRoot(container.path());
        // Both seams must be in place before a generator is made, because initWithDocumentURL
        // refuses when the user is signed out or no server is known.
        MPCloudPrintSignInSeam::setDefaultCenter(std::make_shared<SignedIn>());
        MPCloudPrintServiceSeam::setSharedServiceManager(std::make_shared<LoopbackServer>());
        pages.install();
        ASSERT_TRUE(peer.start()) << peer.reason();
        page.url = peer.url("/page.html");
        page.title = "Spooled";
        page.elementPortions = { portion({ element("p", "", "", "to the cloud"), element("img", attributes({ { "src", "a.png" } })) }) };
        pages.pages[page.url] = page;
        view = std::make_shared<platform::WebView>();
        view->loadRequest(platform::WebRequest(page.url));
        RecordingMAFFGenerator::archives.clear();
    }
    void TearDown() override
    {
        // The seams and the root are process-wide, so they are cleared to keep this test's objects
        // out of the next one.
        MPCloudPrintSignInSeam::setDefaultCenter(nullptr);
        MPCloudPrintServiceSeam::setSharedServiceManager(nullptr);
        platform::Container::setRoot({});
    }
    // The title script's log entries serve as a measure of archiving: if their number stays the
    // same across a pass, the page was not read again.
    std::size_t titleReads() const { return std::count(pages.log.begin(), pages.log.end(), "gGBWebPageIterator.documentTitle();"); }

    platform::testing::TemporaryFolder container;
    ScriptedPages pages;
    ScriptedPage page;
    WebPagePeer peer;
    std::shared_ptr<platform::WebView> view;
    std::shared_ptr<Recorder> recorder { std::make_shared<Recorder>() };
};

TEST_F(HTMLSpoolGeneratorTest, PrioritiesAndRefusals)
{
    EXPECT_EQ(GBHTMLSpoolGenerator::priorityForMIMEType("text/html"), 1u);
    EXPECT_EQ(GBHTMLSpoolGenerator::priorityForMIMEType("text/plain"), GBDocumentSpoolGenerator::kLowestPriority);
    EXPECT_FALSE(GBHTMLSpoolGenerator::initWithDocumentURL(platform::URL::parse(page.url), "text/html", nullptr));
    EXPECT_TRUE(GBHTMLSpoolGenerator::initWithDocumentURL(platform::URL::parse(page.url), "text/html", view));
    // The base manager offers no server while the user is still signed in, so the missing server
    // alone explains the refusal.
    MPCloudPrintServiceSeam::setSharedServiceManager(std::make_shared<MPCloudPrintServiceSeam>());
    EXPECT_FALSE(GBHTMLSpoolGenerator::initWithDocumentURL(platform::URL::parse(page.url), "text/html", view)) << "no server";
    // The server comes back before the user is signed out, so that the next refusal has only one
    // cause.
    MPCloudPrintServiceSeam::setSharedServiceManager(std::make_shared<LoopbackServer>());
    MPCloudPrintSignInSeam::setDefaultCenter(std::make_shared<MPCloudPrintSignInSeam>());
    EXPECT_FALSE(GBHTMLSpoolGenerator::initWithDocumentURL(platform::URL::parse(page.url), "text/html", view)) << "signed out";
}

TEST_F(HTMLSpoolGeneratorTest, ArchivesOnceRendersEachTimeAndRemovesTheArchive)
{
    auto generator = GBHTMLSpoolGenerator::initWithDocumentURL(platform::URL::parse(page.url), "text/html", view);
    ASSERT_TRUE(generator);
    EXPECT_EQ(generator->suggestedFileName().value_or(""), "");
    generator->setDelegate(recorder);
    generator->startSpoolGeneration(document_test_settings::settingsWithPaper("Letter"));
    // Holds straight after the start, since completion needs at least one more run-loop pass and
    // none has run yet.
    EXPECT_TRUE(generator->isDocumentProcessPending());
    ASSERT_TRUE(spinUntil([&] { return recorder->completions == 1; }, 60));
    EXPECT_FALSE(recorder->error);
    ASSERT_EQ(RecordingMAFFGenerator::archives.size(), 1u);
    // A copy rather than a reference: the second pass appends to the vector, which may move its
    // elements.
    const std::string archive = RecordingMAFFGenerator::archives[0];
    EXPECT_EQ(platform::FileManager::pathExtension(archive), "maff");
    EXPECT_TRUE(platform::FileManager::fileExists(archive));
    EXPECT_EQ(generator->MIMEType(), "application/maff");
    const auto reads = titleReads();
    generator->startSpoolGeneration(document_test_settings::settingsWithPaper("A4"));
    ASSERT_TRUE(spinUntil([&] { return recorder->completions == 2; }, 30));
    EXPECT_EQ(titleReads(), reads) << "the page is not archived again";
    // Releasing the test's reference destroys the generator, and with it the archive file must go.
    generator.reset();
    EXPECT_FALSE(platform::FileManager::fileExists(archive));
}

TEST_F(HTMLSpoolGeneratorTest, CancelDuringArchivingThenAgainArchivesAnew)
{
    auto generator = GBHTMLSpoolGenerator::initWithDocumentURL(platform::URL::parse(page.url), "text/html", view);
    generator->setDelegate(recorder);
    generator->startSpoolGeneration(document_test_settings::settingsWithPaper("Letter"));
    // No run-loop pass happens between start and cancel, so the cancel meets the archiving before
    // its result can arrive.
    generator->cancelSpoolGeneration();
    EXPECT_FALSE(generator->isDocumentProcessPending());
    generator->startSpoolGeneration(document_test_settings::settingsWithPaper("Letter"));
    ASSERT_TRUE(spinUntil([&] { return recorder->completions >= 1 && !RecordingMAFFGenerator::archives.empty(); }, 60));
    // One entry for two starts shows that the cancelled run handed no archive to the MAFF
    // generator.
    EXPECT_EQ(RecordingMAFFGenerator::archives.size(), 1u);
}

} // namespace html_spool_generator_test

using html_spool_generator_test::RecordingMAFFGenerator;
PLATFORM_DEFINE_CLASS(RecordingMAFFGenerator);
