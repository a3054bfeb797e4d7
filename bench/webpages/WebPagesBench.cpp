// Printing web pages on the WebKitGTK engine: the web-view spool generator
// (through its print formatter, page renderer and rendering operation) and
// the presentation generator, each against the engine's own direct print
// to PDF of the same loaded page in the same run.
//
//   20-page article at A4 and Letter: time, pages (goal: within 2x, same page count)
//   200-page article at A4: time and peak resident memory (goals 2x and 1.2x)
//   20-page article on a tiled background image: time ratio
//   30 slides: time per slide against a direct print of one slide (goal 1.5x)
//
// Needs a display: without DISPLAY it starts a private Xvfb through the
// tests' fixture script.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "PrintKit/PrintService/WebPages/MPPPTSpoolGenerator.h"
#include "PrintKit/PrintService/WebPages/MPWebViewSpoolGenerator.h"
#include "bench/support/Stopwatch.h"
#include "bench/support/WebKitBenchDisplay.h"
#include "core/security/MPBase64Encoder.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/testing/WebKitTestDisplay.h"

namespace web_pages_bench {

// Writing 5 to clear_refs makes Linux set the process's peak resident size back to its current
// size, so a later peakMemoryMiB() covers what ran since this call. Memory the process already
// holds still counts towards the new peak.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Reads the VmHWM line, which the kernel gives in kB: stol skips the blanks before the number and
// stops at the unit, so "VmHWM: 204800 kB" gives 200. Returns -1 when there is no such line.
long peakMemoryMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6)) / 1024;
    return -1;
}

// Turns the main run loop in slices of up to half a second until done() holds or the time is up.
// done() is asked before the first slice, so a condition already met returns at once, and again at
// the end, so one met during the last slice still counts.
bool turnUntil(const std::function<bool()>& done, double seconds)
{
    using clock = std::chrono::steady_clock;
    // The steady clock keeps the limit independent of changes to the system's time.
    const auto deadline = clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && clock::now() < deadline)
        platform::RunLoop::main()->runInMode(platform::kDefaultRunLoopMode, 0.5, true);
    return done();
}

// What load() waits on: both outcomes set `ended`, so a failed load stops the wait at once instead
// of running to the time limit, while `finished` tells success from failure.
class Loads : public platform::WebViewDelegate {
public:
    void didFinishLoad(platform::WebView&) override { ended = finished = true; }
    void didFailLoad(platform::WebView&, const platform::Error&) override { ended = true; }
    bool ended { false };
    bool finished { false };
};

// Turns the generator's callback into flags that turnUntil() can poll. The error is not kept: a
// run that ends without a document shows up as 0 pages in the report.
class Completion : public GBDocumentSpoolGeneratorDelegate {
public:
    void spoolGenerator(GBDocumentSpoolGenerator&, const std::shared_ptr<platform::PDFFile>& document, const std::optional<std::string>&,
        const std::shared_ptr<GBPrintInfo>&, const std::optional<platform::Error>&) override
    {
        done = true;
        pages = document ? document->pageCount() : 0;
    }
    bool done { false };
    int pages { 0 };
};

// One measurement. The functions below fill it by position, so the order of the fields matters.
struct Figures {
    double seconds { 0 };
    int pages { 0 };
    long peakMiB { 0 };
};

// Builds a page whose length grows with the number of paragraphs, each one numbered and holding
// the same sentence eight times. `bodyStyle` lands inside the body rule after the font, so it must
// be plain CSS declarations.
std::string article(int paragraphs, const std::string& bodyStyle)
{
    std::string html = "<html><head><style>body{font:12pt serif;" + bodyStyle + "} p{margin:0 0 8pt}</style></head><body><h1>Article</h1>";
    for (int i = 0; i < paragraphs; ++i) {
        html += "<p>" + std::to_string(i + 1) + ". ";
        for (int w = 0; w < 8; ++w)
            html += "The quick brown fox jumps over the lazy dog while the printer warms up. ";
        html += "</p>";
    }
    return html + "</body></html>";
}

// Clears the flags in place, because the view's delegate stays this same object for the whole run.
// That has to happen before the load starts: an `ended` left over from the page before would end
// the wait immediately. True only if the page finished within 120 seconds.
bool load(platform::WebView& view, const std::shared_ptr<Loads>& loads, const std::string& html)
{
    *loads = Loads();
    view.loadHTMLString(html, "https://example.com/article");
    return turnUntil([&] { return loads->ended; }, 120) && loads->finished;
}

std::shared_ptr<GBPrintInfo> printInfoFor(const std::string& paper, platform::Size size)
{
    auto chosen = std::make_shared<GBPrintInfo>();
    chosen->setPaperValidate(GBPaper::paperNamed(paper, size, {}), false);
    chosen->setPrintOrientationMode(1);
    return chosen->copyPrintInfo();
}

// One timed round. The peak is reset and the watch started before the generator is made, so its
// setup counts as well. If 600 seconds pass without a callback, the figures show about that time
// and 0 pages.
Figures throughGeneratorOnce(const std::shared_ptr<platform::WebView>& view, const std::shared_ptr<GBPrintInfo>& info)
{
    resetPeakMemory();
    benchsupport::Stopwatch watch;
    auto generator = MPWebViewSpoolGenerator::initWithDocumentURL(std::nullopt, "text/html", view);
    auto completion = std::make_shared<Completion>();
    generator->setDelegate(completion);
    generator->startSpoolGeneration(info);
    turnUntil([&] { return completion->done; }, 600);
    // Braced values are evaluated from left to right, so the time is taken before the status file
    // is read. The spool file is removed only afterwards and costs no measured time.
    Figures figures { watch.elapsed().seconds, completion->pages, peakMemoryMiB() };
    if (auto path = generator->currentSpoolDocumentPath())
        std::filesystem::remove(*path);
    return figures;
}

// The better of two rounds, each figure on its own.
Figures better(const Figures& a, const Figures& b)
{
    // Time and memory may come from different rounds: 2.0 s at 300 MiB and 1.8 s at 310 MiB give
    // 1.8 s and 300 MiB. The page count is the one of `a`; that of `b` is not looked at.
    return { std::min(a.seconds, b.seconds), a.pages, std::min(a.peakMiB, b.peakMiB) };
}

// C++ leaves open which of the two calls runs first, which is harmless as both do the same work.
Figures throughGenerator(const std::shared_ptr<platform::WebView>& view, const std::shared_ptr<GBPrintInfo>& info)
{
    return better(throughGeneratorOnce(view, info), throughGeneratorOnce(view, info));
}

// The counterpart of throughGeneratorOnce(). The PDF is opened before the watch is read, so
// opening it is part of the measured time, while counting its pages is not. A print that fails
// gives 0 pages.
Figures directPrintOnce(platform::WebView& view, platform::Size paper)
{
    const std::string path = platform::Container::temporaryDirectory() + "/direct.pdf";
    resetPeakMemory();
    benchsupport::Stopwatch watch;
    const bool printed = view.printToPDF(path, paper, {}).ok();
    auto pdf = printed ? platform::PDFFile::open(path) : nullptr;
    Figures figures { watch.elapsed().seconds, pdf ? pdf->pageCount() : 0, peakMemoryMiB() };
    std::filesystem::remove(path);
    return figures;
}

Figures directPrint(platform::WebView& view, platform::Size paper)
{
    return better(directPrintOnce(view, paper), directPrintOnce(view, paper));
}

// Ratios are the generator's figure over the direct one, so 3 s against 2 s prints 1.50 and less
// than 1 means the generator did better. The memory figures are cast because whole numbers would
// turn 300 / 250 into 1. `goal` is appended as it stands and may be empty.
void report(const char* what, const Figures& ours, const Figures& direct, const char* goal)
{
    std::printf("  %-30s generator %7.2f s %4d pages %5ld MiB | direct %7.2f s %4d pages %5ld MiB | time ratio %.2f, memory ratio %.2f%s\n",
        what, ours.seconds, ours.pages, ours.peakMiB, direct.seconds, direct.pages, direct.peakMiB, ours.seconds / direct.seconds,
        double(ours.peakMiB) / double(direct.peakMiB), goal);
}

// One view and one Loads object serve all the cases, so each load replaces the page before and the
// measurements must follow their own load. Gives 1 when there is no display or a page does not
// load, else 0.
int run()
{
    std::string reason;
    if (!platform::testing::useWebKitTestDisplay(reason)) {
        std::fprintf(stderr, "no display for the web engine: %s\n", reason.c_str());
        return 1;
    }
    const std::string root = (std::filesystem::temp_directory_path() / "steward-bench-webpages").string();
    std::filesystem::create_directories(root);
    platform::Container::setRoot(root);
    // directPrintOnce() writes its PDF here, so the folder has to exist before the first round.
    std::filesystem::create_directories(platform::Container::temporaryDirectory());
    // Set before the view is made, so that the view can get its engine from it.
    platform::WebView::setEngineFactory([] { return platform::makeWebKitWebViewEngine(); });
    auto view = platform::makeView<platform::WebView>(platform::Rect(0, 0, 1024, 768));
    auto loads = std::make_shared<Loads>();
    view->setDelegate(loads);

    std::printf("web pages printed through the spool generator vs the engine's direct print to PDF (same loaded page; better of two rounds)\n");
    // Sizes are in points, 72 to the inch: 210 mm / 25.4 * 72 = 595.28.
    const auto a4 = printInfoFor("iso-a4", { 595.28, 841.89 });
    const auto letter = printInfoFor("na-letter", { 612, 792 });
    // The direct print is given the paper less its margins as its page: with margins of 18 on both
    // sides, a width of 612 becomes 576. Passing the full sheet would put more text on each page
    // and spoil the comparison of page counts.
    auto pageSize = [](const std::shared_ptr<GBPrintInfo>& info) {
        const auto& paper = *info->paper();
        return platform::Size { paper.size().width - paper.leftMargin() - paper.rightMargin(),
            paper.size().height - paper.topMargin() - paper.bottomMargin() };
    };

    if (!load(*view, loads, article(123, "")))
        return 1;
    // Both sides print the page loaded above, with no new load in between.
    report("20-page article, A4", throughGenerator(view, a4), directPrint(*view, pageSize(a4)), " (goal: time 2 or less, same pages)");
    report("20-page article, Letter", throughGenerator(view, letter), directPrint(*view, pageSize(letter)),
        " (goal: time 2 or less, same pages)");

    // Ten times the paragraphs of the 20-page article.
    if (!load(*view, loads, article(1230, "")))
        return 1;
    report("200-page article, A4", throughGenerator(view, a4), directPrint(*view, pageSize(a4)),
        " (goal: time 2 or less, memory 1.2 or less)");

    // The tile travels inside the page as a data URL, so the load needs neither a file nor the
    // network.
    const platform::Data tile = platform::Image::blank(16, 16)->pngData();
    const std::string tileURL = "data:image/png;base64," + MPBase64Encoder::encodedStringFromData(tile).value_or("");
    if (!load(*view, loads, article(123, "background:#fafafa url(" + tileURL + ") repeat;")))
        return 1;
    report("20-page article, tiled image", throughGenerator(view, a4), directPrint(*view, pageSize(a4)), "");

    // 30 slides through the presentation generator, against one slide
    // printed directly on a paper of its size.
    std::string deck = "<html><head><style>.slide{position:absolute;background:#e8eef8;font:32px sans-serif}</style></head><body>";
    // Slides are 540 high and start every 560, leaving a gap of 20: the second is at 560, the last
    // at 29 * 560 = 16240.
    for (int i = 0; i < 30; ++i)
        deck += "<div class=\"slide\" style=\"left:0px;top:" + std::to_string(i * 560) + "px;width:720px;height:540px\"><h2>Slide "
            + std::to_string(i + 1) + "</h2><p>Points to make on this slide.</p></div>";
    deck += "</body></html>";
    if (!load(*view, loads, deck))
        return 1;
    // Started after the deck has loaded, so loading is left out of the time per slide, as it is
    // for the direct print.
    benchsupport::Stopwatch slidesWatch;
    auto generator = MPPPTSpoolGenerator::initWithDocumentURL(std::nullopt, "application/vnd.ms-powerpoint", view);
    auto completion = std::make_shared<Completion>();
    generator->setDelegate(completion);
    generator->startSpoolGeneration(std::make_shared<GBPrintInfo>());
    turnUntil([&] { return completion->done; }, 600);
    // Divides by the slides put into the deck, not by the pages that came out; the page count is
    // printed beside it so that a short result can be seen.
    const double perSlide = slidesWatch.elapsed().seconds / 30;
    // The same style and markup as the deck's first slide, so that the two times compare like with
    // like.
    const std::string oneSlide = "<html><head><style>.slide{position:absolute;background:#e8eef8;font:32px sans-serif}</style></head>"
                                 "<body><div class=\"slide\" style=\"left:0px;top:0px;width:720px;height:540px\"><h2>Slide 1</h2>"
                                 "<p>Points to make on this slide.</p></div></body></html>";
    if (!load(*view, loads, oneSlide))
        return 1;
    // The paper has the same numbers as the slide's width and height in the style.
    const Figures single = directPrint(*view, { 720, 540 });
    std::printf("  %-30s generator %7.3f s per slide (%d pages) | direct print of one slide %7.3f s | ratio %.2f (goal 1.5 or less)\n",
        "30 slides", perSlide, completion->pages, single.seconds, perSlide / single.seconds);
    // The factory is set on the WebView class and not on this view, so it is cleared before
    // leaving.
    platform::WebView::setEngineFactory(nullptr);
    std::filesystem::remove_all(root);
    return 0;
}

} // namespace web_pages_bench

int main()
{
    // Constructed before run() so that the display is dealt with before any web view is made;
    // run()'s 0 or 1 is then handed to exitProgram().
    benchsupport::WebKitBenchDisplay display(STEWARD_XVFB_FIXTURE);
    if (display.failed())
        return 1;
    display.exitProgram(web_pages_bench::run());
}
