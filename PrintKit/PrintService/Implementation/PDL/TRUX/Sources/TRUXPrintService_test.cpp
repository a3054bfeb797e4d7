// The raster print service: resolving the demo printer, the settings it
// offers, and a photo printed through a printer object end to end to a
// loopback raw listener, read back as the kit's PCL.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintAnalytics.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintJob.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/PCLStream.h"
#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Stream/testing/LoopbackPrinter.h"
#include "discovery/service/MPTCPIPRawService.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/graphics/GraphicsContext.h"

namespace trux_print_service_test {

using platform::testing::spinUntil;

// The demo printer's raw service, whose channel is the loopback listener.
class LoopbackVirtualRawService : public MPTCPIPRawService {
public:
    // The listener picks its port at run time, so it is passed in; a job's raw stream then
    // connects to the test's own listener.
    explicit LoopbackVirtualRawService(int port)
        : MPTCPIPRawService({ MPIPAddress::addressWithString(std::string_view("127.0.0.1"), unsigned(port)) })
    {
    }
    std::optional<std::string> name() const override { return std::string("Example Demo Printer"); }
    std::optional<std::string> makeAndModelName() const override { return std::string("Example Demo Printer"); }
    // Being virtual makes the service take virtualDeviceID() as its device ID, so no real printer
    // has to answer.
    bool isVirtual() const override { return true; }
};

// Keeps running totals over several resolutions, which lets resolve() below wait for the first
// result and then for the second.
class ResolveRecorder : public MPServiceDelegate {
public:
    void serviceDidResolveAttributes(MPService&) override { ++resolved; }
    void serviceDidNotResolve(MPService&, const std::optional<platform::Error>&) override { ++failed; }
    int resolved { 0 };
    int failed { 0 };
};

class JobEnd : public GBPrintJobDelegate {
public:
    void jobDidComplete(GBPrintJob&) override { ++completed; }
    int completed { 0 };
};

class PrintServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(printer.isListening());
        // The provider is shared by all print jobs, so it is set before a job can start and
        // cleared again in TearDown(). Returning null leaves the jobs without a status observer.
        TRUXPrintJob::setStatusObserverProvider([](const std::shared_ptr<MPRawService>&) { return nullptr; });
        raw = std::make_shared<LoopbackVirtualRawService>(printer.port());
        service = TRUXPrintService::initWithRawService(raw);
        ASSERT_TRUE(service);
    }
    void TearDown() override { TRUXPrintJob::setStatusObserverProvider(nullptr); }

    // Resolves twice, and returns only when the second run has reported too, so that a test starts
    // with no resolution under way.
    void resolve()
    {
        auto recorder = std::make_shared<ResolveRecorder>();
        service->addDelegate(recorder);
        service->resolve();
        ASSERT_TRUE(spinUntil([&] { return recorder->resolved + recorder->failed > 0; }, 60));
        ASSERT_EQ(recorder->resolved, 1);
        service->resolve();
        // True straight after the call because the result comes later, through the run loop that
        // spinUntil() turns.
        EXPECT_TRUE(service->isResolving()) << "a finished resolution may run again";
        // The totals carry over from the first run, so the second result shows as a sum above 1.
        ASSERT_TRUE(spinUntil([&] { return recorder->resolved + recorder->failed > 1; }, 60));
    }

    // Declared first and therefore destroyed last: the listener outlives the raw service and the
    // print service that connect to it.
    printservice_testing::LoopbackPrinter printer;
    std::shared_ptr<LoopbackVirtualRawService> raw;
    std::shared_ptr<TRUXPrintService> service;
};

TEST_F(PrintServiceTest, RegisteredForEveryRawService)
{
    // Null device traits are enough, because isAcceptableForService() looks at neither argument.
    const auto services = GBPrintService::servicesForRawService(raw, nullptr);
    // Searches the list rather than expecting a single entry, as other kinds of print service may
    // be registered for the same raw service.
    EXPECT_TRUE(std::any_of(services.begin(), services.end(),
        [](const auto& made) { return std::dynamic_pointer_cast<TRUXPrintService>(made) != nullptr; }));
    EXPECT_EQ(service->type(), 1);
}

TEST_F(PrintServiceTest, AnUnresolvedServiceOffersNoConstraintsAndNoMargins)
{
    // SetUp() creates the service but does not resolve it, so there is no context to answer from.
    // Callers must expect null constraints and zero margins in this state.
    EXPECT_FALSE(service->printContext());
    EXPECT_EQ(service->flexibleSizeMargins(), platform::EdgeInsets {});
    GBPrintInfo info;
    EXPECT_FALSE(service->printSettingsConstrainsForPrintInfo(info));
    EXPECT_FALSE(service->printModesConstrainsForPrintInfo(info));
}

TEST_F(PrintServiceTest, TheDemoPrinterResolvesWithItsOwnDeviceID)
{
    resolve();
    ASSERT_TRUE(service->printContext());
    EXPECT_EQ(service->deviceID(), TRUXPrintService::virtualDeviceID());
    ASSERT_TRUE(service->serialNumber());
    EXPECT_TRUE(service->serialNumber()->starts_with("Virtual_"));
    // The prefix "Virtual_" has 8 characters and 14 more follow, 22 in all. Only the length is
    // checked, not what the 14 are.
    EXPECT_EQ(service->serialNumber()->size(), 8u + 14u);
    EXPECT_TRUE(service->printContext()->isDuplexerInstalled());
    // The flag starts as false, and this fixture sets up no simulator to answer the e-mail print
    // step.
    EXPECT_FALSE(service->WendraCapable());
    const auto names = *service->namesOfChangeableSettings();
    // Compared as sets, so the order in which the settings are named does not matter.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
        (std::set<std::string> { "pageOrder", "media", "paperSource", "quality", "numberOfCopies", "duplex-mode", "colorMode" }));
    EXPECT_EQ(service->defaultSettings()["quality"].stringValue(), "normal");
    EXPECT_EQ(service->defaultSettings()["duplex-mode"].stringValue(), "off");
}

TEST_F(PrintServiceTest, APhotoPrintedThroughThePrinterReachesTheRawChannel)
{
    resolve();
    // Asked for after resolving, since the papers depend on the print context chosen there.
    auto papers = service->availablePapers();
    ASSERT_TRUE(papers && !papers->empty());
    auto gbPrinter = GBPrinter::initWithPrintService(service);
    ASSERT_TRUE(gbPrinter);
    auto info = std::make_shared<GBPrintInfo>();
    info->setPaper(papers->front());
    info->setQuality("draft");
    info->setMediaType("plain-paper");
    info->setContentMIMEType(std::string("image/png"));

    platform::ImageRenderer renderer({ 120, 80 }, 1, true);
    renderer.context().setFillColor(platform::Color(0, 0, 1, 1));
    renderer.context().fillRect(platform::Rect { { 0, 0 }, { 120, 80 } });
    auto submitted = gbPrinter->printImage(renderer.image(), info);
    // Two checks are needed: the result must not be an error, and the job pointer it carries must
    // not be null.
    ASSERT_TRUE(submitted.ok());
    auto job = *submitted;
    ASSERT_TRUE(job);
    auto end = std::make_shared<JobEnd>();
    job->addDelegate(end);
    // The delegate is added after submission, so the job could already have ended without telling
    // it. Asking the job as well keeps the wait from running to its limit.
    ASSERT_TRUE(spinUntil([&] { return end->completed > 0 || job->isCompleted(); }, 300));
    EXPECT_TRUE(job->isCompletedSuccessfully()) << (job->jobError() ? job->jobError()->localizedDescription() : "");
    // The job can complete before the listener has read everything. The bytes are whole only once
    // the listener has seen the end of the stream, so they are fetched after this wait.
    ASSERT_TRUE(spinUntil([&] { return printer.connectionCount() == 1 && printer.sawEnd(0); }, 30));
    const auto bytes = printer.connection(0).received;
    std::vector<trux::testing::PCLItem> items;
    // Two stages: the bytes are split into PCL commands, then the raster commands among them are
    // decoded into pages. One image must give one page.
    ASSERT_TRUE(trux::testing::ParsePCL(std::string(bytes.begin(), bytes.end()), items));
    const auto decoded = trux::testing::DecodeRaster(items);
    EXPECT_TRUE(decoded.error.empty()) << decoded.error;
    EXPECT_EQ(decoded.pages.size(), 1u);
}

} // namespace trux_print_service_test

namespace trux_print_service_test {

// Needs no fixture, because papersMatchingLoadedMedia() is static and works only on its two
// arguments.
TEST(TRUXPrintServicePapers, OnlyPapersOfLoadedMediaWhenAnyMatches)
{
    std::vector<std::shared_ptr<GBPaper>> papers;
    // All the papers get the same size and no margins, so nothing but the name can decide a match.
    for (const char* name : { "na-letter", "na-letter-borderless", "iso-a4", "photo-4x6-10x15", "iso-a5" })
        papers.push_back(GBPaper::paperNamed(name, { 100, 100 }, {}));
    auto names = [](const std::vector<std::shared_ptr<GBPaper>>& list) {
        std::vector<std::string> result;
        for (const auto& paper : list)
            result.push_back(paper->name());
        return result;
    };
    struct Case {
        std::vector<std::string> loaded;
        std::vector<std::string> offered;
    };
    // "letter" brings in na-letter but not its borderless variant. In the second row each loaded
    // name selects one paper, though the two are written in different styles. "a5" is not among
    // the data-model names of iso-a5, so nothing matches and the whole list comes back, just as
    // for an empty list of loaded media.
    const Case cases[] = {
        { { "letter" }, { "na-letter" } },
        { { "iso_a4_210x297mm", "index-4x6" }, { "iso-a4", "photo-4x6-10x15" } },
        { { "a5" }, { "na-letter", "na-letter-borderless", "iso-a4", "photo-4x6-10x15", "iso-a5" } },
        { {}, { "na-letter", "na-letter-borderless", "iso-a4", "photo-4x6-10x15", "iso-a5" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.loaded));
        EXPECT_EQ(names(TRUXPrintService::papersMatchingLoadedMedia(papers, c.loaded)), c.offered);
    }
}

TEST_F(PrintServiceTest, ADeviceIDOfAnotherMakerOrClassIsIgnored)
{
    // The first ID fails on the maker. The second has an accepted maker and fails on the class
    // alone, as the third differs from it only there. The rejected ones come first, while the
    // device ID is still empty, so that an ID wrongly kept would show.
    service->applyDeviceID(std::string("MFG:Example Other;MDL:Model 1;CLS:PRINTER;"));
    EXPECT_FALSE(service->deviceID());
    service->applyDeviceID(std::string("MFG:VQ;MDL:Workline Pro 8000;CLS:SCANNER;"));
    EXPECT_FALSE(service->deviceID());
    service->applyDeviceID(std::string("MFG:VQ;MDL:Workline Pro 8000;CLS:PRINTER;"));
    // The ID is kept as the unaltered string, while its fields are looked up by key in
    // parsedDeviceID().
    EXPECT_EQ(service->deviceID(), std::string("MFG:VQ;MDL:Workline Pro 8000;CLS:PRINTER;"));
    EXPECT_EQ(service->parsedDeviceID().at("MDL"), "Workline Pro 8000");
    EXPECT_FALSE(service->printContext()) << "a context is chosen only while resolving";
}

TEST_F(PrintServiceTest, APDFFilePrintedThroughThePrinterReachesTheRawChannel)
{
    resolve();
    auto papers = service->availablePapers();
    ASSERT_TRUE(papers && !papers->empty());
    const std::string path = ::testing::TempDir() + "trux-print-service-two-pages.pdf";
    {
        // The inner scope ends the document's life before its file size is read and the file is
        // printed.
        platform::PDFDocument pdf(path);
        for (int page = 0; page < 2; ++page) {
            auto& context = pdf.beginPage({ 200, 100 });
            context.setFillColor(platform::Color(1, 0, 0, 1));
            context.fillRect(platform::Rect { { 10, 10 }, { 50, 20 } });
            pdf.endPage();
        }
        pdf.close();
        ASSERT_TRUE(pdf.ok());
    }
    // The submitted job's analytics events, with analytics on.
    std::mutex eventsLock;
    // Guarded by the lock, since events may arrive from a thread other than the test's.
    std::vector<TRUXPrintAnalyticsEvent> events;
    platform::UserDefaults::standardUserDefaults()->setBool(true, "MPGANEnable");
    // The sink holds references to the local lock and vector, so it has to be removed before they
    // go out of scope.
    TRUXPrintAnalytics::setSink([&](const TRUXPrintAnalyticsEvent& event) {
        std::lock_guard lock(eventsLock);
        events.push_back(event);
    });
    // Turned into text because the size event carries it as its action, which is a string.
    const auto fileSize = std::to_string(std::filesystem::file_size(path));

    auto gbPrinter = GBPrinter::initWithPrintService(service);
    auto info = std::make_shared<GBPrintInfo>();
    info->setPaper(papers->front());
    info->setQuality("draft");
    info->setMediaType("plain-paper");
    // The page count is given by the caller here, and it matches the two pages drawn above.
    info->setDocumentPageCount(2);
    auto submitted = gbPrinter->printPDFDocument(path, info);
    ASSERT_TRUE(submitted.ok());
    auto job = *submitted;
    ASSERT_TRUE(job);
    ASSERT_TRUE(spinUntil([&] { return job->isCompleted(); }, 300));
    // Taken out as soon as the job has completed, so the list no longer grows while it is
    // compared.
    TRUXPrintAnalytics::setSink(nullptr);
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("MPGANEnable");
    {
        std::lock_guard lock(eventsLock);
        // The events in the order they must arrive. The page count appears twice in its event, as
        // the text "2" in the action and as the number 2 in the value; the other events have the
        // value 0.
        const std::vector<TRUXPrintAnalyticsEvent> expected {
            { "Submitted print job with document size", fileSize, std::nullopt, 0 },
            { "Submitted print job", std::string("Wi-Fi"), std::nullopt, 0 },
            { "Wi-Fi print job with pages count", std::string("2"), std::nullopt, 2 },
            { "Printing started", std::nullopt, std::nullopt, 0 },
            { "Printing done", std::nullopt, std::nullopt, 0 },
        };
        // A fatal check, because the loop indexes both vectors by the expected size and would run
        // past the end of a shorter list.
        ASSERT_EQ(events.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(events[i].category, expected[i].category) << i;
            EXPECT_EQ(events[i].action, expected[i].action) << i;
            EXPECT_EQ(events[i].label, expected[i].label) << i;
            EXPECT_EQ(events[i].value, expected[i].value) << i;
        }
    }
    EXPECT_TRUE(job->isCompletedSuccessfully());
    EXPECT_EQ(job->printedPagesCount(), 2u);
    // A connection count of exactly 1 also shows that both pages travel in one stream.
    ASSERT_TRUE(spinUntil([&] { return printer.connectionCount() == 1 && printer.sawEnd(0); }, 30));
    const auto bytes = printer.connection(0).received;
    std::vector<trux::testing::PCLItem> items;
    ASSERT_TRUE(trux::testing::ParsePCL(std::string(bytes.begin(), bytes.end()), items));
    // Each PDF page becomes a raster page of its own, so the count agrees with the job's
    // printedPagesCount() of 2.
    EXPECT_EQ(trux::testing::DecodeRaster(items).pages.size(), 2u);
    std::remove(path.c_str());
}

} // namespace trux_print_service_test
