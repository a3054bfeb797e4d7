// Web-page archiving of a page of 100 images served by nginx on loopback,
// in one run:
//
// 1. On the WebKit engine: loading the live page, archiving it (MAFF),
//    unpacking the archive and printing its "index.html" through the
//    web-view spool generator, against the engine's direct print to PDF
//    of the live page including its load (goal: 3x or less). Also the
//    page script's cost: the DOM iterator's evaluations, in ms per call.
// 2. For context: rebuilding the page folder alone (the page from the
//    scripted engine, the images downloaded five at a time) against wget
//    fetching the page with its requisites (-p).
//
// The better of three rounds of each is shown. Needs a display: without
// one it starts a private Xvfb through the tests' fixture script.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PrintKit/PrintService/WebArchive/GBHTMLDOMBuilder.h"
#include "PrintKit/PrintService/WebArchive/GBHTMLDocumentProcessor.h"
#include "PrintKit/PrintService/WebArchive/testing/ScriptedPageEngine.h"
#include "PrintKit/PrintService/WebArchive/testing/WebPagePeer.h"
#include "PrintKit/PrintService/WebPages/MPWebViewSpoolGenerator.h"
#include "bench/support/WebKitBenchDisplay.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/PDFFile.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/testing/WebKitTestDisplay.h"
#include "tests/support/ChildProcess.h"

namespace page_archiving_bench {

using Clock = std::chrono::steady_clock;
constexpr int kImages = 100;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Receives the builder's end. A path means that the page folder was written; finished without
// written ends the wait and marks the round as failed.
struct EndLog : GBHTMLDOMBuilderDelegate {
    bool finished { false };
    bool written { false };
    void DOMBuilderDidFinishDocument(GBHTMLDOMBuilder&, const std::optional<std::string>& path,
        const std::optional<platform::Error>&) override
    {
        finished = true;
        written = path.has_value();
    }
};

// ended is set on success and on failure, so the wait in loaded() stops at once when a page fails
// instead of running to its time limit; finished tells the two apart.
struct Loads : platform::WebViewDelegate {
    bool ended { false };
    bool finished { false };
    void didFinishLoad(platform::WebView&) override { ended = finished = true; }
    void didFailLoad(platform::WebView&, const platform::Error&) override { ended = true; }
};

struct ProcessorEnd : GBDocumentProcessorDelegate {
    bool finished { false };
    bool failed { false };
    void documentProcessorDidFinishProcessing(GBDocumentProcessor&, const std::optional<platform::Error>& error) override
    {
        finished = true;
        failed = error.has_value();
    }
};

// A spool that ends without a document leaves pages at 0, which archiveAndPrintCopy reports as a
// failed print.
struct SpoolEnd : GBDocumentSpoolGeneratorDelegate {
    bool done { false };
    int pages { 0 };
    void spoolGenerator(GBDocumentSpoolGenerator&, const std::shared_ptr<platform::PDFFile>& document, const std::optional<std::string>&,
        const std::shared_ptr<GBPrintInfo>&, const std::optional<platform::Error>&) override
    {
        done = true;
        pages = document ? document->pageCount() : 0;
    }
};

// Page-script evaluations counted and timed while `counting` is set.
struct ScriptTally {
    // Set by archiveAndPrintCopy around the archiving step, so scripts run during a load or a
    // print stay out of the figures.
    bool counting { false };
    int calls { 0 };
    double seconds { 0 };
};

// The WebKit engine with its script evaluations timed; all else passes.
class TimedScriptsEngine : public platform::WebViewEngine {
public:
    // Owns the wrapped engine but shares the tally: the engines that the factory makes add to the
    // same counters, and archivedCopyAgainstDirectPrint reads the totals at the end.
    TimedScriptsEngine(std::unique_ptr<platform::WebViewEngine> inner, std::shared_ptr<ScriptTally> tally)
        : m_inner(std::move(inner)), m_tally(std::move(tally))
    {
    }
    void load(platform::WebView& view, const platform::WebRequest& request) override { m_inner->load(view, request); }
    void loadContent(platform::WebView& view, const platform::Data& content, const std::string& mimeType, const std::string& baseURL) override
    {
        m_inner->loadContent(view, content, mimeType, baseURL);
    }
    std::string evaluateScript(platform::WebView& view, const std::string& script) override
    {
        if (!m_tally->counting)
            return m_inner->evaluateScript(view, script);
        // The clock surrounds just the inner call, which is counted once it has returned.
        // `seconds` with an argument is the function above, while the field of that name belongs
        // to the tally.
        const auto start = Clock::now();
        std::string answer = m_inner->evaluateScript(view, script);
        m_tally->seconds += seconds(start);
        ++m_tally->calls;
        return answer;
    }
    void stop(platform::WebView& view) override { m_inner->stop(view); }
    platform::Status printToPDF(platform::WebView& view, const std::string& path, platform::Size paperSize, const platform::EdgeInsets& margins) override
    {
        return m_inner->printToPDF(view, path, paperSize, margins);
    }
    std::shared_ptr<platform::Image> snapshot(platform::WebView& view) override { return m_inner->snapshot(view); }
    void frameDidChange(platform::WebView& view, const platform::Rect& frame) override { m_inner->frameDidChange(view, frame); }

private:
    std::unique_ptr<platform::WebViewEngine> m_inner;
    std::shared_ptr<ScriptTally> m_tally;
};

// A web view of 1024 x 768 points with `address` loaded; null when the
// load failed.
std::shared_ptr<platform::WebView> loaded(const std::string& address)
{
    auto view = platform::makeView<platform::WebView>(platform::Rect(0, 0, 1024, 768));
    auto loads = std::make_shared<Loads>();
    view->setDelegate(loads);
    view->loadRequest(platform::WebRequest(address));
    // Spins the run loop for up to 120 seconds, since the load reports through the delegate. A
    // time-out and a reported failure both give null.
    if (!platform::testing::spinUntil([&] { return loads->ended; }, 120) || !loads->finished)
        return nullptr;
    // The observer served this one wait; the caller gets a view without a delegate.
    view->setDelegate({});
    return view;
}

std::shared_ptr<GBPrintInfo> a4PrintInfo()
{
    auto chosen = std::make_shared<GBPrintInfo>();
    // A4 in points: 210 mm / 25.4 * 72 = 595.28. The caller gets what copyPrintInfo returns rather
    // than the object set up here.
    chosen->setPaperValidate(GBPaper::paperNamed("iso-a4", { 595.28, 841.89 }, {}), false);
    chosen->setPrintOrientationMode(1);
    return chosen->copyPrintInfo();
}

// The printable part of the paper, the page size of a direct print.
platform::Size printableSize(const GBPrintInfo& info)
{
    // The direct print is given this size together with empty margins. With margins of 18 points
    // on all four sides, 595.28 x 841.89 would become 559.28 x 805.89.
    const auto& paper = *info.paper();
    return { paper.size().width - paper.leftMargin() - paper.rightMargin(), paper.size().height - paper.topMargin() - paper.bottomMargin() };
}

struct ArchivedPrint {
    // Starts so high that the first completed round takes its place when the totals are compared.
    double total { 1e9 };
    double load { 0 }, archive { 0 }, unpack { 0 }, loadCopy { 0 }, print { 0 };
    int pages { 0 };
    bool ok { false };
};

// Load, archive, unpack and print the copy through the spool generator.
ArchivedPrint archiveAndPrintCopy(const std::string& address, const std::string& workFolder, ScriptTally& tally)
{
    ArchivedPrint figures;
    // Runs through the five phases, which have clocks of their own as well. Every early return
    // below leaves ok false, and the caller then ends the bench.
    const auto start = Clock::now();
    auto live = loaded(address);
    if (!live)
        return figures;
    figures.load = seconds(start);

    const auto archiveStart = Clock::now();
    auto processor = GBDocumentProcessor::processorWithWebView(live, {});
    auto end = std::make_shared<ProcessorEnd>();
    processor->setDelegate(end);
    tally.counting = true;
    processor->startDocumentProcessing();
    // False after a time-out as well as after a reported failure. Counting stops before the result
    // is looked at, so it is off on either path.
    const bool archived = platform::testing::spinUntil([&] { return end->finished; }, 300) && !end->failed;
    tally.counting = false;
    if (!archived)
        return figures;
    figures.archive = seconds(archiveStart);

    const auto unpackStart = Clock::now();
    // The folder is used again in each round; a leftover page folder could otherwise be picked up
    // as this round's index. The removal counts as unpacking time.
    std::filesystem::remove_all(workFolder);
    if (testsupport::runCommand({ "unzip", "-q", "-o", processor->outputFilePath(), "-d", workFolder }) != 0)
        return figures;
    // The page lies in the archive's one numbered folder.
    std::string index;
    // The folder's name is not known here, so the top level is searched for one that holds the
    // page.
    for (const auto& entry : std::filesystem::directory_iterator(workFolder))
        if (std::filesystem::exists(entry.path() / "index.html"))
            index = (entry.path() / "index.html").string();
    if (index.empty())
        return figures;
    figures.unpack = seconds(unpackStart);

    const auto copyStart = Clock::now();
    auto copy = loaded(platform::URL::fileURLWithPath(index).absoluteString());
    if (!copy)
        return figures;
    figures.loadCopy = seconds(copyStart);

    const auto printStart = Clock::now();
    // Gets the copy already loaded, so that load is counted in loadCopy and the print figure holds
    // the spool generation.
    auto generator = MPWebViewSpoolGenerator::initWithDocumentURL(std::nullopt, "text/html", copy);
    auto spool = std::make_shared<SpoolEnd>();
    generator->setDelegate(spool);
    generator->startSpoolGeneration(a4PrintInfo());
    if (!platform::testing::spinUntil([&] { return spool->done; }, 300))
        return figures;
    figures.print = seconds(printStart);
    // Taken before the spool file and the archive are deleted, so clearing up is not counted.
    figures.total = seconds(start);
    figures.pages = spool->pages;
    figures.ok = spool->pages > 0;
    if (auto path = generator->currentSpoolDocumentPath())
        std::filesystem::remove(*path);
    std::filesystem::remove(processor->outputFilePath());
    return figures;
}

struct DirectPrint {
    double total { 1e9 };
    int pages { 0 };
    bool ok { false };
};

// The engine's own print to PDF of the live page, its load included.
DirectPrint printLivePage(const std::string& address, const std::string& pdfPath)
{
    DirectPrint figures;
    const auto start = Clock::now();
    auto live = loaded(address);
    // A failed load is caught first, so the print runs on a view that exists. The margins are
    // empty because the size passed is already the printable part.
    if (!live || !live->printToPDF(pdfPath, printableSize(*a4PrintInfo()), {}).ok())
        return figures;
    // The clock stops before the PDF is opened to count its pages.
    figures.total = seconds(start);
    auto pdf = platform::PDFFile::open(pdfPath);
    figures.pages = pdf ? pdf->pageCount() : 0;
    figures.ok = figures.pages > 0;
    std::filesystem::remove(pdfPath);
    return figures;
}

int archivedCopyAgainstDirectPrint(const webarchive_testing::WebPagePeer& peer, const std::string& work)
{
    std::string reason;
    // Comes before the first web view is made; without a display the bench prints the reason and
    // ends.
    if (!platform::testing::useWebKitTestDisplay(reason)) {
        std::printf("no display for the web engine: %s\n", reason.c_str());
        return 1;
    }
    auto tally = std::make_shared<ScriptTally>();
    // Set before the first page is loaded, so that the pages' scripts pass through the timing
    // engine. The lambda holds its own share of the tally.
    platform::WebView::setEngineFactory([tally] { return std::make_unique<TimedScriptsEngine>(platform::makeWebKitWebViewEngine(), tally); });
    ArchivedPrint ours;
    DirectPrint direct;
    double localLoad = 1e9;
    for (int round = 0; round < 3; ++round) {
        // Alternating which side goes first spreads the engine's warm caches.
        DirectPrint d;
        ArchivedPrint a;
        // Each side loads its own copy of the page, so that neither finds
        // the images in the engine's cache.
        const std::string directAddress = peer.url("/direct" + std::to_string(round) + "/images.html");
        const std::string archivedAddress = peer.url("/archived" + std::to_string(round) + "/images.html");
        // Rounds 0 and 2 start with the direct print, round 1 with the archive.
        if (round % 2 == 0) {
            d = printLivePage(directAddress, work + "/direct.pdf");
            a = archiveAndPrintCopy(archivedAddress, work + "/unpacked", *tally);
        } else {
            a = archiveAndPrintCopy(archivedAddress, work + "/unpacked", *tally);
            d = printLivePage(directAddress, work + "/direct.pdf");
        }
        if (!d.ok || !a.ok) {
            std::printf("round %d failed: direct print %s, archived copy %s\n", round + 1, d.ok ? "ok" : "failed", a.ok ? "ok" : "failed");
            return 1;
        }
        // For context: the engine loading the same page from local files,
        // as it loads the unpacked copy.
        const auto localStart = Clock::now();
        if (!loaded(platform::URL::fileURLWithPath(peer.files() + "/local" + std::to_string(round) + "/images.html").absoluteString())) {
            std::printf("round %d failed: the local page did not load\n", round + 1);
            return 1;
        }
        localLoad = std::min(localLoad, seconds(localStart));
        // Keeps the whole record of the better round, so the phases printed belong to the total
        // printed and are not the best of different rounds.
        if (a.total < ours.total)
            ours = a;
        if (d.total < direct.total)
            direct = d;
    }
    // Takes the timing engine out again before rebuiltFolderAgainstWget installs its scripted
    // pages.
    platform::WebView::setEngineFactory({});
    std::printf("page of %d images on the WebKit engine, A4:\n", kImages);
    std::printf("  archive + print the copy %8.1f ms (%d pages: load %.1f, archive %.1f incl. the processor's 500 ms start delay, unpack %.1f,"
                " load the copy %.1f, print %.1f) | direct print of the live page with its load %8.1f ms (%d pages) | ratio %.2f (goal 3 or less)\n",
        ours.total * 1000, ours.pages, ours.load * 1000, ours.archive * 1000, ours.unpack * 1000, ours.loadCopy * 1000, ours.print * 1000,
        direct.total * 1000, direct.pages, ours.total / direct.total);
    std::printf("  context: the engine loads the same page from local files (as it loads the copy) in %.1f ms\n", localLoad * 1000);
    // Averaged over the calls of the three rounds, not those of the best one; the test on calls
    // avoids dividing by zero.
    std::printf("  DOM iterator: %.3f ms per page-script call (%d calls over 3 rounds)\n", tally->calls ? tally->seconds * 1000 / tally->calls : 0.0,
        tally->calls);
    return 0;
}

int rebuiltFolderAgainstWget(const webarchive_testing::WebPagePeer& peer, const std::vector<std::string>& commands, const std::string& work)
{
    webarchive_testing::ScriptedPages pages;
    pages.install();
    webarchive_testing::ScriptedPage page;
    page.url = peer.url("/images.html");
    page.title = "Images";
    // Hands over the elements in portions of 30: 100 images make three of 30 and one of 10, the
    // last cut short by the min.
    for (std::size_t i = 0; i < commands.size(); i += 30)
        page.elementPortions.push_back(webarchive_testing::portion(
            std::vector<std::string>(commands.begin() + static_cast<long>(i),
                commands.begin() + static_cast<long>(std::min(commands.size(), i + 30)))));
    pages.pages[page.url] = page;

    double ours = 1e9, reference = 1e9;
    for (int round = 0; round < 3; ++round) {
        auto view = std::make_shared<platform::WebView>();
        view->loadRequest(platform::WebRequest(page.url));
        auto builder = GBHTMLDOMBuilder::initWithWebView(view, {});
        auto log = std::make_shared<EndLog>();
        builder->setDelegate(log);
        // The clock starts after the view, its load request and the builder are set up, so the
        // rebuilding alone is timed.
        const auto start = Clock::now();
        builder->startDOMBuilding();
        if (!platform::testing::spinUntil([&] { return log->finished; }, 120) || !log->written) {
            std::printf("the page was not archived\n");
            return 1;
        }
        ours = std::min(ours, seconds(start));

        // A folder of its own for each round, so wget does not meet the files of the round before.
        // Its time below includes starting the process.
        const std::string target = work + "/wget" + std::to_string(round);
        const auto wgetStart = Clock::now();
        const int status = testsupport::runCommand({ "wget", "-q", "-p", "-P", target, page.url });
        reference = std::min(reference, seconds(wgetStart));
        if (status != 0) {
            std::printf("wget failed (%d)\n", status);
            return 1;
        }
    }
    std::printf("  context: rebuilding the page folder (scripted page) %.1f ms | wget -p %.1f ms | ratio %.2f\n", ours * 1000,
        reference * 1000, ours / reference);
    return 0;
}

int run()
{
    platform::testing::TemporaryFolder container;
    // Set first, because the temporary directory created next is looked up through the container.
    platform::Container::setRoot(container.path());
    std::filesystem::create_directories(platform::Container::temporaryDirectory());
    webarchive_testing::WebPagePeer peer;
    if (!peer.start()) {
        std::printf("nginx did not start: %s\n", peer.reason().c_str());
        return 1;
    }
    // The page is described twice from the same names: as HTML for the WebKit engine and wget, and
    // as element commands for the scripted page. Both must list the same images for the figures to
    // compare.
    std::string html = "<!DOCTYPE html><html><head><title>Images</title></head><body>";
    std::vector<std::string> commands;
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < kImages; ++i) {
        const std::string name = "img" + std::to_string(i) + ".png";
        // The running number goes into the colour, so the images differ in content; the cast keeps
        // the numbers distinct up to 256 images.
        const auto png = webarchive_testing::solidPNG(64, 64, static_cast<unsigned char>(i), 80, 160);
        files.emplace_back(name, std::string(png.begin(), png.end()));
        html += "<img src=\"" + name + "\">";
        commands.push_back(webarchive_testing::element("img", webarchive_testing::attributes({ { "src", name } })));
    }
    files.emplace_back("images.html", html + "</body></html>");
    // The empty name is the server's root, used by the second part. With three rounds of three
    // folders that makes 10 copies of the page; the 3 must match the rounds in
    // archivedCopyAgainstDirectPrint.
    std::vector<std::string> folders { "" };
    for (int round = 0; round < 3; ++round) {
        folders.push_back("/direct" + std::to_string(round));
        folders.push_back("/archived" + std::to_string(round));
        folders.push_back("/local" + std::to_string(round));
    }
    for (const std::string& folder : folders) {
        std::filesystem::create_directories(peer.files() + folder);
        for (const auto& [name, content] : files)
            testsupport::writeFile(peer.files() + folder + "/" + name, content);
    }

    // A failed first part skips the second, and its status is what run() returns.
    int status = archivedCopyAgainstDirectPrint(peer, container.path());
    if (status == 0)
        status = rebuiltFolderAgainstWget(peer, commands, container.path());
    // Resets the root while the temporary folder object still exists; it is destroyed on return.
    platform::Container::setRoot({});
    return status;
}

} // namespace page_archiving_bench

int main()
{
    benchsupport::WebKitBenchDisplay display(STEWARD_XVFB_FIXTURE);
    if (display.failed())
        return 1;
    // run() has finished, and its servers and folders are gone, before its result reaches
    // exitProgram.
    display.exitProgram(page_archiving_bench::run());
}
