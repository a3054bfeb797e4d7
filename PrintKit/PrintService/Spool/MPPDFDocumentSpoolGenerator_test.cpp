// The PDF generator's delayed pass, its replay rule and cancellation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrintKit/PrintService/Documents/DocumentTestSettings.h"
#include "PrintKit/PrintService/Spool/MPPDFDocumentSpoolGenerator.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/testing/PDFTestFiles.h"

namespace mp_pdf_document_spool_generator_test {

// Records what the generator reports, in order, so a test can check both the events and their
// timing. A report counts as "complete" or "failed" by whether it brings a document, not by its
// error. The last fields hold only the newest report, so they must be read before another pass
// ends.
struct Recorder : GBDocumentSpoolGeneratorDelegate {
    std::vector<std::string> log;
    std::optional<std::string> lastPath;
    std::shared_ptr<GBPrintInfo> lastInfo;
    std::optional<platform::Error> lastError;
    void spoolGenerationDidStart(GBDocumentSpoolGenerator&) override { log.push_back("start"); }
    void spoolGenerator(GBDocumentSpoolGenerator&, const std::shared_ptr<platform::PDFFile>& document,
        const std::optional<std::string>& spoolPath, const std::shared_ptr<GBPrintInfo>& printInfo,
        const std::optional<platform::Error>& error) override
    {
        log.push_back(document ? "complete" : "failed");
        lastPath = spoolPath;
        lastInfo = printInfo;
        lastError = error;
    }
};

// The name is also what the tests compare afterwards through paper()->name().
std::shared_ptr<GBPrintInfo> infoWithPaper(const std::string& name)
{
    return document_test_settings::settingsWithPaper(name);
}

// One generator over a three-page file with its recorder. The member order matters: path is built
// from folder, and the folder is destroyed last, after the generator that reads the file. The
// recorder is held here too, so it can still be read once a test has dropped the generator.
struct PDFGeneratorKit {
    platform::testing::TemporaryFolder folder;
    std::string path = folder.file("three pages.pdf");
    std::shared_ptr<MPPDFDocumentSpoolGenerator> generator;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    PDFGeneratorKit()
    {
        // EXPECT is used because gtest's ASSERT macros return from the function and can't stand in
        // a constructor. Each test therefore asserts the generator itself.
        EXPECT_TRUE(platform::testing::writePDFTestFile(path, std::vector<platform::testing::PDFTestPage>(3)));
        generator = MPPDFDocumentSpoolGenerator::initWithDocumentURL(platform::URL::fileURLWithPath(path), "application/pdf", nullptr);
        if (generator)
            generator->setDelegate(recorder);
    }
    // Runs the main loop until the completion arrives.
    bool waitForCompletion(size_t events)
    {
        // The count is the log's total length since the kit was made, not the number of new
        // events: a first pass ends at 2, a second at 4.
        return platform::testing::spinUntil([&] { return recorder->log.size() >= events; });
    }
    // Runs the main loop past the generator's delay: until a perform queued
    // behind it (at three times the delay) has run.
    void runPastTheDelay()
    {
        bool marker = false;
        platform::RunLoop::main()->performAfterDelay(0.3, &marker, [&marker] { marker = true; });
        EXPECT_TRUE(platform::testing::spinUntil([&] { return marker; }));
    }
};

// The document is already there before any start, so a start could simply have reported it. This
// pins down that the first start runs a whole pass instead.
TEST(MPPDFDocumentSpoolGenerator, TheDocumentIsKeptFromTheStartAndTheFirstStartStillRunsAPass)
{
    PDFGeneratorKit kit;
    ASSERT_TRUE(kit.generator);
    ASSERT_TRUE(kit.generator->currentSpoolDocument());
    EXPECT_EQ(kit.generator->currentSpoolDocumentPath(), kit.path);
    EXPECT_EQ(kit.generator->state(), platform::localized("cProcessingEllipsis"));

    kit.generator->startSpoolGeneration(infoWithPaper("Letter"));
    // The start is reported inside the call, before the loop has run; the completion needs the
    // loop.
    EXPECT_EQ(kit.recorder->log, std::vector<std::string> { "start" });
    EXPECT_TRUE(kit.generator->isSpooling());
    ASSERT_TRUE(kit.waitForCompletion(2));
    EXPECT_EQ(kit.recorder->log, (std::vector<std::string> { "start", "complete" }));
    EXPECT_EQ(kit.recorder->lastPath, kit.path);
    EXPECT_FALSE(kit.recorder->lastError);
    ASSERT_TRUE(kit.recorder->lastInfo);
    // The pass fills the page count into the settings it reports: 3, as the kit's file has.
    EXPECT_EQ(kit.recorder->lastInfo->documentPageCount(), 3u);
    EXPECT_FALSE(kit.generator->isSpooling());
}

// Two papers used one after the other, and whether the second start must run a new pass.
struct RespoolCase {
    const char* first;
    const char* second;
    bool respool;
};

class PDFGeneratorRespool : public ::testing::TestWithParam<RespoolCase> { };

TEST_P(PDFGeneratorRespool, ASecondStartReplaysOrRespoolsByPaper)
{
    const RespoolCase c = GetParam();
    PDFGeneratorKit kit;
    ASSERT_TRUE(kit.generator);
    kit.generator->startSpoolGeneration(infoWithPaper(c.first));
    // The first pass must end before the second start. Otherwise the second start would only
    // replace the settings of the running pass.
    ASSERT_TRUE(kit.waitForCompletion(2));

    kit.generator->startSpoolGeneration(infoWithPaper(c.second));
    if (c.respool) {
        // The entries are then start, complete, start; the fourth comes only after the delay.
        EXPECT_EQ(kit.recorder->log.size(), 3u) << "a new pass completes later";
        EXPECT_TRUE(kit.generator->isSpooling());
        ASSERT_TRUE(kit.waitForCompletion(4));
    } else {
        // Replayed at once, without running the loop.
        EXPECT_EQ(kit.recorder->log, (std::vector<std::string> { "start", "complete", "start", "complete" }));
    }
    EXPECT_EQ(kit.recorder->lastPath, kit.path);
    // A replay also reports the settings of the second start, not those the finished pass was made
    // with.
    EXPECT_EQ(kit.recorder->lastInfo->paper()->name(), c.second);
}

// Only the unchanged paper and the change from Auto to FitToPaper replay. A change between Letter
// and Auto spools again in both directions.
INSTANTIATE_TEST_SUITE_P(Papers, PDFGeneratorRespool,
    ::testing::Values(RespoolCase { "Letter", "A4", true }, RespoolCase { "Letter", "Letter", false },
        RespoolCase { "Auto", "FitToPaper", false }, RespoolCase { "Letter", "Auto", true }, RespoolCase { "Auto", "Letter", true }));

TEST(MPPDFDocumentSpoolGenerator, StartingWhileAPassRunsOnlyReplacesTheSettings)
{
    PDFGeneratorKit kit;
    ASSERT_TRUE(kit.generator);
    kit.generator->startSpoolGeneration(infoWithPaper("Auto"));
    kit.generator->startSpoolGeneration(infoWithPaper("FitToPaper"));
    // The second start adds no "start" entry of its own, as the pass is already running.
    EXPECT_EQ(kit.recorder->log, std::vector<std::string> { "start" });
    ASSERT_TRUE(kit.waitForCompletion(2));
    EXPECT_EQ(kit.recorder->lastInfo->paper()->name(), "FitToPaper");
    // Waiting past the delay shows that the second start queued no completion of its own; a stray
    // one would make the log 3 long.
    kit.runPastTheDelay();
    EXPECT_EQ(kit.recorder->log.size(), 2u);
}

// Covers two ways to end a pass early: an explicit cancel, and the release of the last reference
// while the completion is still queued.
TEST(MPPDFDocumentSpoolGenerator, CancellingOrDroppingWithinTheDelayReportsNothing)
{
    PDFGeneratorKit kit;
    ASSERT_TRUE(kit.generator);
    kit.generator->startSpoolGeneration(infoWithPaper("Letter"));
    kit.generator->cancelSpoolGeneration();
    EXPECT_FALSE(kit.generator->isSpooling());

    PDFGeneratorKit dropped;
    ASSERT_TRUE(dropped.generator);
    dropped.generator->startSpoolGeneration(infoWithPaper("Letter"));
    // Only the generator goes; its recorder stays in the kit and would log a late completion.
    dropped.generator.reset();

    // One run serves both kits: both completions would come on the main loop, and the marker is
    // queued after both starts with a longer delay.
    kit.runPastTheDelay();
    EXPECT_EQ(kit.recorder->log, std::vector<std::string> { "start" });
    EXPECT_EQ(dropped.recorder->log, std::vector<std::string> { "start" });
}

TEST(MPPDFDocumentSpoolGenerator, AFileThatIsNoPDFFailsWithABareError)
{
    platform::testing::TemporaryFolder folder;
    std::string path = folder.file("broken.pdf");
    ASSERT_TRUE(platform::testing::writePDFTestFile(path, {}));
    {
        // The truncated file keeps a PDF header and nothing that can be opened. The temporary
        // stream closes at the end of the statement, so the bytes are on disk before the generator
        // reads them.
        std::ofstream(path, std::ios::trunc) << "%PDF-1.4 nothing else";
    }
    auto generator = MPPDFDocumentSpoolGenerator::initWithDocumentURL(platform::URL::fileURLWithPath(path), "application/pdf", nullptr);
    // A broken file doesn't stop creation. The generator exists without a document, and the
    // failure is reported only by the pass.
    ASSERT_TRUE(generator);
    EXPECT_FALSE(generator->currentSpoolDocument());
    auto recorder = std::make_shared<Recorder>();
    generator->setDelegate(recorder);
    generator->startSpoolGeneration(infoWithPaper("Letter"));
    // A failing pass logs the same two steps as a good one, first "start" and then the result.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->log.size() == 2; }));
    EXPECT_EQ(recorder->log.back(), "failed");
    ASSERT_TRUE(recorder->lastError);
    // The error has a domain but code 0 and no user info, so a receiver can't learn a cause from
    // it.
    EXPECT_EQ(recorder->lastError->domain(), "NSPOSIXErrorDomain");
    EXPECT_EQ(recorder->lastError->code(), 0);
    EXPECT_TRUE(recorder->lastError->userInfo().isNull());
    EXPECT_FALSE(recorder->lastPath);
    EXPECT_FALSE(generator->currentSpoolDocument());
    EXPECT_FALSE(generator->currentSpoolDocumentPath());
}

// The type is compared exactly, case included: "application/PDF" gets the lowest priority like any
// foreign type.
TEST(MPPDFDocumentSpoolGenerator, PriorityIsZeroOnlyForPDF)
{
    EXPECT_EQ(MPPDFDocumentSpoolGenerator::priorityForMIMEType("application/pdf"), 0u);
    EXPECT_EQ(MPPDFDocumentSpoolGenerator::priorityForMIMEType("application/PDF"), GBDocumentSpoolGenerator::kLowestPriority);
    EXPECT_EQ(MPPDFDocumentSpoolGenerator::priorityForMIMEType("text/html"), GBDocumentSpoolGenerator::kLowestPriority);
}

} // namespace mp_pdf_document_spool_generator_test
