// The raster print path end to end: a 12-megapixel photo on 4x6 paper and a
// 20-page PDF through the printer object and the raster print service of the
// demo printer to a loopback raw listener (pages per minute, peak resident
// memory of each run); then the PDF's rasterisation alone at the printer's
// resolution against `pdftoppm -r <dpi>` on the same file in the same run.
// Goal: the rasterisation within 1.5x of pdftoppm's time.
// Peak memory is this process's high-water mark, reset before each run
// through /proc/self/clear_refs (the photo run's includes the 46 MiB
// source picture held in memory); pdftoppm's is its own, from wait4.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPDFDocument.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintJob.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintService.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXRasterizer.h"
#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Stream/testing/LoopbackPrinter.h"
#include "bench/support/Stopwatch.h"
#include "discovery/service/MPTCPIPRawService.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/graphics/GraphicsContext.h"

namespace raster_print_bench {

using benchsupport::Stopwatch;
using benchsupport::Timing;

// The PDF writer, the print settings and the final success test share this count, so a job that
// reports any other number of printed pages fails the run.
constexpr int kPDFPages = 20;

// Raw service aimed at the loopback listener's port, with fixed name and model strings, so no real
// device has to be found on the network.
class LoopbackDemoRawService : public MPTCPIPRawService {
public:
    explicit LoopbackDemoRawService(int port)
        : MPTCPIPRawService({ MPIPAddress::addressWithString(std::string_view("127.0.0.1"), unsigned(port)) })
    {
    }
    std::optional<std::string> name() const override { return std::string("Example Demo Printer"); }
    std::optional<std::string> makeAndModelName() const override { return std::string("Example Demo Printer"); }
    bool isVirtual() const override { return true; }
};

// Counts both outcomes of a resolve, so that the waiting loop in Kit::resolve() can stop on the
// first answer of either kind and then tell success from failure.
class ResolveCount : public MPServiceDelegate {
public:
    void serviceDidResolveAttributes(MPService&) override { ++resolved; }
    void serviceDidNotResolve(MPService&, const std::optional<platform::Error>&) override { ++failed; }
    int resolved { 0 };
    int failed { 0 };
};

// Resets this process's peak resident size (kernel 4.0 and later).
void resetPeakMemory()
{
    // Writing 5 sets the high-water mark back to the current resident size, so memory still held
    // at this moment stays in the next figure. The stream is a temporary: it is flushed and closed
    // before the function returns, and a failed write goes unreported.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The kernel gives VmHWM in KiB. For "VmHWM:   204800 kB", substr(6) drops the label, stol skips
// the blanks and stops at the unit, and the division gives 200. Without such a line the result is
// -1.
long peakMemoryMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6)) / 1024;
    return -1;
}

// A photo-like 4000 x 3000 picture: colour blocks with fine stripes.
std::shared_ptr<platform::Image> makePhoto()
{
    const int w = 4000, h = 3000;
    platform::ImageRenderer r({ double(w), double(h) }, 1, true);
    for (int y = 0; y < h; y += 50)
        for (int x = 0; x < w; x += 50) {
            // The three divisors make the channels change at different rates, and the remainder
            // keeps them within 0 to 255: at x = 2000, red is 285 % 256 = 29.
            r.context().setFillColor(platform::Color::fromRGB255((x / 7) % 256, (y / 5) % 256, ((x + y) / 11) % 256));
            r.context().fillRect({ double(x), double(y), 50, 50 });
        }
    r.context().setFillColor(platform::Color::black());
    // Stripes 3 pixels wide every 24 pixels, 167 in all, put sharp edges across the flat blocks.
    // The last starts at x = 3984 and still fits in the width.
    for (int x = 0; x < w; x += 24)
        r.context().fillRect({ double(x), 0, 3, double(h) });
    return r.image();
}

// Letter pages of coloured panels, rules and lines of boxes like text.
bool writePDF(const std::string& path)
{
    platform::PDFDocument pdf(path);
    for (int page = 0; page < kPDFPages; ++page) {
        auto& context = pdf.beginPage({ 612, 792 });
        // 37 shares no factor with 256, so the 20 pages get 20 different reds (page 7 wraps from
        // 259 to 3) and no two pages are identical.
        context.setFillColor(platform::Color::fromRGB255((page * 37) % 256, 90, 200));
        context.fillRect(platform::Rect { { 54, 54 }, { 504, 200 } });
        context.setFillColor(platform::Color::black());
        // 33 lines of 56 boxes, which is 1848 small fills a page. The steps are whole numbers, so
        // the double counters stay exact.
        for (double y = 280; y < 740; y += 14)
            for (double x = 54; x < 558; x += 9)
                context.fillRect(platform::Rect { { x, y }, { 6, 9 } });
        pdf.endPage();
    }
    pdf.close();
    return pdf.ok();
}

// The defaults describe a failed run: finish() returns them untouched when no job was made.
struct EndToEnd {
    bool ok { false };
    std::size_t pages { 0 };
    double seconds { 0 };
    long peakMiB { 0 };
    std::size_t bytes { 0 };
};

struct Kit {
    // The listener belongs to this process, so it is told not to keep what it receives; stored
    // raster data would count in the peak resident figure. The size sent is read from
    // receivedCount instead.
    printservice_testing::LoopbackPrinter printer { { [] {
        printservice_testing::PeerBehaviour quiet;
        quiet.keepBytes = false;
        return quiet;
    }() } };
    std::shared_ptr<TRUXPrintService> service;
    std::shared_ptr<GBPrinter> gbPrinter;

    bool resolve()
    {
        if (!printer.isListening())
            return false;
        // The provider hands out no status observer, whatever the service. It is installed before
        // any job exists, and run() takes it out again after the last measurement.
        TRUXPrintJob::setStatusObserverProvider([](const std::shared_ptr<MPRawService>&) { return nullptr; });
        service = TRUXPrintService::initWithRawService(std::make_shared<LoopbackDemoRawService>(printer.port()));
        if (!service)
            return false;
        auto count = std::make_shared<ResolveCount>();
        // The delegate is added before resolve() is called, so an answer that comes at once is
        // still counted.
        service->addDelegate(count);
        service->resolve();
        // Waits for either answer, up to the limit of 60, then insists on a successful one. A
        // time-out and a refusal both end in false.
        if (!platform::testing::spinUntil([&] { return count->resolved + count->failed > 0; }, 60) || !count->resolved)
            return false;
        gbPrinter = GBPrinter::initWithPrintService(service);
        return gbPrinter != nullptr;
    }

    // Needs a successful resolve() first, since it uses `service` unchecked. A missing paper list
    // and an unknown name both give null.
    std::shared_ptr<GBPaper> paperNamed(std::string_view name) const
    {
        auto papers = service->availablePapers();
        if (!papers)
            return nullptr;
        for (const auto& paper : *papers)
            if (paper->name() == name)
                return paper;
        return nullptr;
    }

    // Waits for the job and for the listener to see the end of its data.
    EndToEnd finish(platform::Result<std::shared_ptr<GBPrintJob>> submitted, const Stopwatch& clock, std::size_t connection)
    {
        EndToEnd out;
        if (!submitted.ok() || !*submitted)
            return out;
        auto job = *submitted;
        // A completed job is not enough, as the listener may still be reading its data. The count
        // is tested before sawEnd() so that the connection's index is valid when it is used. If
        // the first wait times out, the second is skipped.
        const bool done = platform::testing::spinUntil([&] { return job->isCompleted(); }, 1200)
            && platform::testing::spinUntil(
                [&] { return printer.connectionCount() > connection && printer.sawEnd(connection); }, 120);
        // The clock was started by the caller before the job was submitted, so the time covers
        // submission, rendering, sending and the listener's last read.
        out.seconds = clock.elapsed().seconds;
        out.peakMiB = peakMemoryMiB();
        out.ok = done && job->isCompletedSuccessfully();
        out.pages = job->printedPagesCount();
        // Tested again because a wait that timed out may have left no connection at this index.
        out.bytes = printer.connectionCount() > connection ? printer.connection(connection).receivedCount : 0;
        return out;
    }
};

struct Child {
    bool ok { false };
    double seconds { 0 };
    long peakMiB { 0 };
};

// Runs a program found through PATH and waits for it. The time covers fork, exec and the whole
// life of the program.
Child runChild(const std::vector<std::string>& command)
{
    // The pointers borrow the strings of `command`, which outlives the exec. The array is complete
    // before fork, so the child has nothing to allocate.
    std::vector<char*> argv;
    for (const auto& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        execvp(argv[0], argv.data());
        // Reached only if execvp fails, for instance when the program is not installed; the parent
        // then sees a non-zero exit and reports ok as false. _exit leaves the stdio buffers copied
        // from the parent unwritten.
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    // wait4 reaps the child and returns the usage of that one process, so the two rounds get
    // separate figures.
    if (wait4(pid, &status, 0, &usage) != pid)
        return {};
    return { WIFEXITED(status) && WEXITSTATUS(status) == 0,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), usage.ru_maxrss / 1024 };
}

// Every band of every page of `document`, as the job's rendering thread
// draws them; the count of rows drawn.
std::size_t rasterise(const std::shared_ptr<TRUXPDFDocument>& document, platform::Size dpi)
{
    const platform::Size area = document->imageableAreaWithOutputDPI(dpi);
    std::size_t rows = 0;
    for (std::uint32_t page = 0; page < document->pageCount(); ++page) {
        // A rasterizer serves one page and hands out its bands until it returns null, so a new one
        // is made for each page.
        TRUXRasterizer rasterizer(document, dpi, area, page, {});
        while (auto* slice = rasterizer.nextRasterSlice())
            rows += slice->height();
    }
    return rows;
}

void printEndToEnd(const char* what, const EndToEnd& run)
{
    std::printf("  %-34s %s %zu page(s) in %.2f s = %.1f pages/min, %.1f MiB sent, peak resident %ld MiB\n", what,
        run.ok ? "" : "FAILED", run.pages, run.seconds, run.seconds > 0 ? double(run.pages) * 60 / run.seconds : 0.0,
        double(run.bytes) / (1024 * 1024), run.peakMiB);
}

int run()
{
    namespace fs = std::filesystem;
    // mkdtemp replaces the six X's in place, so from here on `folder` holds the real name.
    std::string folder = (fs::temp_directory_path() / "steward-bench-raster-print-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return 1;
    const std::string pdfPath = folder + "/twenty-pages.pdf";
    if (!writePDF(pdfPath)) {
        std::fprintf(stderr, "could not write the PDF\n");
        return 1;
    }
    auto photo = makePhoto();

    Kit kit;
    if (!kit.resolve()) {
        std::fprintf(stderr, "the demo printer did not resolve\n");
        return 1;
    }
    auto photoPaper = kit.paperNamed("photo-4x6-10x15");
    auto letter = kit.paperNamed("na-letter");
    if (!photoPaper || !letter) {
        std::fprintf(stderr, "the demo printer offers no 4x6 or letter paper\n");
        return 1;
    }

    std::printf("raster print path, demo printer on a loopback raw listener\n");
    // A failed print run clears this flag but does not stop the later measurements.
    bool ok = true;
    {
        auto info = std::make_shared<GBPrintInfo>();
        info->setPaper(photoPaper);
        info->setQuality("normal");
        info->setContentMIMEType(std::string("image/png"));
        // The picture already exists at this point, so the reset leaves its memory in the figure.
        // The clock starts last, just before submission.
        resetPeakMemory();
        Stopwatch clock;
        const auto run = kit.finish(kit.gbPrinter->printImage(photo, info), clock, 0);
        printEndToEnd("12 MP photo on 4x6:", run);
        ok = ok && run.ok;
    }
    // Gives up this reference to the picture before the next reset, so that the PDF run need not
    // carry its memory.
    photo.reset();
    auto pdfInfo = std::make_shared<GBPrintInfo>();
    pdfInfo->setPaper(letter);
    pdfInfo->setQuality("normal");
    pdfInfo->setMediaType("plain-paper");
    pdfInfo->setDocumentPageCount(kPDFPages);
    {
        resetPeakMemory();
        Stopwatch clock;
        // Index 1 is the listener's second connection; this relies on the photo job having opened
        // exactly one.
        const auto run = kit.finish(kit.gbPrinter->printPDFDocument(pdfPath, pdfInfo), clock, 1);
        printEndToEnd("20-page PDF on letter:", run);
        ok = ok && run.ok && run.pages == std::size_t(kPDFPages);
    }

    // The rasterisation alone, at the resolution the print context prints at.
    const platform::Size dpi = kit.service->printContext()->outputDPI();
    // Opened with the settings of the print run, so paper and quality match it, and opened once,
    // outside the timed rounds.
    auto document = TRUXPDFDocument::documentWithURL(platform::URL::fileURLWithPath(pdfPath), pdfInfo);
    if (!document) {
        std::fprintf(stderr, "could not open the PDF\n");
        return 1;
    }
    // The huge starting times lose to the first real round.
    Timing ours { 1e9, 1e9 };
    std::size_t rows = 0;
    resetPeakMemory();
    for (int round = 0; round < 2; ++round) {
        Stopwatch clock;
        rows = rasterise(document, dpi);
        ours = benchsupport::best(ours, clock.elapsed());
    }
    const long oursPeak = peakMemoryMiB();
    // One failed round marks the whole result as failed; the time kept is the shorter and the peak
    // the larger of the two.
    Child theirs { true, 1e9, 0 };
    // `-r` takes one number for both axes, so the horizontal resolution is passed, cut to a whole
    // number.
    const std::string resolution = std::to_string(int(dpi.width));
    for (int round = 0; round < 2; ++round) {
        const Child r = runChild({ "pdftoppm", "-r", resolution, pdfPath, folder + "/pdftoppm" });
        theirs = { theirs.ok && r.ok, std::min(theirs.seconds, r.seconds), std::max(theirs.peakMiB, r.peakMiB) };
    }
    std::printf("rasterisation of the %d-page PDF at %.0f x %.0f dpi (better of two rounds)\n", kPDFPages, dpi.width,
        dpi.height);
    std::printf("  ours (bands of the raster path):   %.3f s (%.3f s processor), %zu rows, peak resident %ld MiB\n",
        ours.seconds, ours.cpuSeconds, rows, oursPeak);
    std::printf("  pdftoppm -r %s (PPM files):      %s %.3f s, peak resident %ld MiB\n", resolution.c_str(),
        theirs.ok ? "" : "FAILED", theirs.seconds, theirs.peakMiB);
    std::printf("  ratio ours / pdftoppm: time %.2f (goal 1.5 or less)\n", ours.seconds / theirs.seconds);
    TRUXPrintJob::setStatusObserverProvider(nullptr);
    fs::remove_all(folder);
    // The exit status reflects the print runs and pdftoppm's success. The ratio is only printed,
    // so missing the goal does not fail the program.
    return ok && theirs.ok ? 0 : 1;
}

} // namespace raster_print_bench

int main()
{
    return raster_print_bench::run();
}
