// Figures of the raster driver kit on one letter page (photo and text):
// the whole pipeline for a VIP ink-jet, a laser and a PostScript family
// (seconds a page, MB/s of RGB input, peak memory), each compressor alone
// against zlib level 1 on the same rows (one deflate stream for the page,
// flushed at every row), halftoning in Mpixel/s, and Ghostscript making
// halftoned PCL raster of the same page for scale.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ColorMaps.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ColorMatcher.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Halftoner.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Job.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/MesquiteCompression.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Mode10.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Mode2.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Mode3.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Mode9.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PScript.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintMode.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace trux;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Counts the bytes the kit writes without keeping them.
class CountingConsumer : public ITRUXDataConsumer {
public:
    // Returning the full length tells the kit that everything was taken, so the pipeline runs as
    // if the output never blocked.
    size_t ConsumeBytes(const unsigned char*, size_t length) override
    {
        bytes += length;
        return length;
    }
    bool IsCancelling() override { return false; }
    size_t bytes = 0;
};

enum class PageKind { photo, text };

// One row of the page, made on the fly so that the page itself costs no
// memory: a smooth photo-like picture or lines of dark strokes.
void MakeRow(PageKind kind, uint32_t width, uint32_t height, uint32_t y, std::vector<uint8_t>& row)
{
    // The buffer is sized here, so callers can pass an empty vector or reuse one from row to row.
    row.resize(size_t(width) * 3);
    if (kind == PageKind::photo) {
        uint32_t cy = height / 2, cx = width / 2;
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = row.data() + 3 * x;
            // Signed 64-bit differences keep pixels left of or above the centre negative instead
            // of letting them wrap as unsigned values would.
            int64_t dx = int64_t(x) - cx, dy = int64_t(y) - cy;
            // Dividing the squared width by 9 makes the radius a third of the width: 1600 pixels
            // on a 4800-pixel row.
            bool disc = dx * dx + dy * dy < int64_t(width) * width / 9;
            p[0] = uint8_t(x * 255 / width);
            // Inside the disc green falls from 200 at the top of the page to no less than 81, as y
            // stays below height; outside it rises with y. The disc's edge is thus a sharp step in
            // an otherwise smooth picture.
            p[1] = disc ? uint8_t(200 - (y * 120 / height)) : uint8_t(y * 255 / height);
            p[2] = uint8_t(((x + y) >> 3) & 255);
        }
        return;
    }
    std::fill(row.begin(), row.end(), 0xFF);
    // Text lines repeat every 50 rows. Rows 8 to 36 of each carry ink and the other 21 stay white,
    // which gives the pipeline blank rows to skip.
    uint32_t line = y / 50, inLine = y % 50;
    if (inLine < 8 || inLine > 36)
        return;
    // Leaves 40 white pixels at either side. Adding 40 to x, rather than taking it from the
    // unsigned width, avoids a wrap on very narrow rows.
    for (uint32_t x = 40; x + 40 < width; ++x) {
        uint32_t glyph = (x / 24 + line) % 9;
        uint32_t gx = x % 24;
        bool ink = glyph != 0 && (gx < 4 || (gx > 14 && gx < 18) || inLine < 12 || (inLine > 20 && inLine < 24 && glyph % 2));
        if (ink)
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 16;
    }
}

bool RowIsWhite(const std::vector<uint8_t>& row)
{
    for (uint8_t b : row)
        if (b != 0xFF)
            return false;
    return true;
}

// Sent through a pipe as raw bytes, so it must hold plain values only; a string or pointer would
// mean nothing in the parent.
struct PageRun {
    double seconds = 0;
    size_t inputBytes = 0;
    size_t outputBytes = 0;
    long peakKiB = 0;
    uint32_t width = 0, height = 0;
    int32_t resolution = 0;
};

// Prints one page through the whole kit in a child process, so that the
// peak memory is the kit's own.
PageRun RunPage(const char* family, int32_t quality, int32_t media, int32_t colorMode, PageKind kind)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    // The child runs the kit and leaves by _exit on every path, so output buffered before the fork
    // is not printed a second time.
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        PageRun run;
        CountingConsumer consumer;
        AConsumerIOSystemServices services(&consumer);
        PrintContext ctx(&services, 0, 0, 0);
        // Device, print mode and paper are chosen in this order, and only a result above zero
        // counts as failure; zero and negative results go on.
        if (ctx.SelectDevice(family) > 0 || ctx.SelectPrintMode(quality, media, colorMode, 0) > 0 || ctx.SetPaper(0, 0) > 0)
            _exit(1);
        // Width, resolution and height are read after the selections they depend on. The cast
        // drops a part row: 10.375 at 300 dpi is 3112.5, so 3112 rows are sent.
        run.width = ctx.inputWidth();
        run.resolution = ctx.ResolutionY();
        run.height = static_cast<uint32_t>(ctx.PrintableHeight() * run.resolution);
        std::vector<uint8_t> row;
        {
            // The job lives in an inner block so that it is destroyed before the byte count is
            // read; anything it writes while closing is then included.
            Job job(&ctx);
            if (job.result() > 0)
                _exit(2);
            for (uint32_t y = 0; y < run.height; ++y) {
                MakeRow(kind, run.width, run.height, y, row);
                bool white = RowIsWhite(row);
                // The clock starts after the row has been made and tested for white, so only the
                // kit's own work is added up.
                auto start = Clock::now();
                // A white row is sent as a null pointer. Its bytes still count as input, so the
                // MB/s figure refers to the whole page.
                job.SendRow(nullptr, white ? nullptr : row.data());
                run.seconds += Seconds(start);
                run.inputBytes += row.size();
            }
            auto start = Clock::now();
            // Work the kit holds back until the end of the page belongs to the page's time as
            // well.
            job.FinishPage();
            run.seconds += Seconds(start);
        }
        run.outputBytes = consumer.bytes;
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        run.peakKiB = usage.ru_maxrss;
        ssize_t written = write(fds[1], &run, sizeof run);
        _exit(written == sizeof run ? 0 : 3);
    }
    // The parent must give up its copy of the write end; otherwise read() would wait for ever if
    // the child exited without writing.
    close(fds[1]);
    PageRun run;
    ssize_t got = read(fds[0], &run, sizeof run);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that stopped early sends nothing, and its result becomes an all-zero run. The exit
    // codes 1 to 3 are not looked at here.
    if (got != sizeof run)
        run = PageRun();
    return run;
}

// Peak resident size, in KiB, of a forked child that does no work. main() subtracts it from the
// peaks of the page runs to show what the kit itself adds. Returns 0 if the pipe or the read
// fails.
long BaselinePeakKiB()
{
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    pid_t child = fork();
    if (child == 0) {
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        long peak = usage.ru_maxrss;
        ssize_t w = write(fds[1], &peak, sizeof peak);
        _exit(w == sizeof peak ? 0 : 1);
    }
    close(fds[1]);
    long peak = 0;
    if (read(fds[0], &peak, sizeof peak) != sizeof peak)
        peak = 0;
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return peak;
}

struct CompressorRun {
    double seconds = 0;
    size_t in = 0, out = 0;
};

void PrintCompressor(const char* name, const CompressorRun& run, const CompressorRun& zlib)
{
    // Speeds are worked out from input bytes in decimal megabytes, so compressors with different
    // output sizes compare fairly. At 300 MB/s against 150 the ratio is 2.00, and a tie is printed
    // as "kit faster".
    double mbs = run.in / run.seconds / 1e6;
    double zmbs = zlib.in / zlib.seconds / 1e6;
    printf("  %-18s %8.1f MB/s  %10zu bytes (%5.1f%%)   zlib-1: %7.1f MB/s %10zu bytes   speed kit/zlib %6.2f (%s)\n", name, mbs,
        run.out, 100.0 * run.out / run.in, zmbs, zlib.out, mbs / zmbs, mbs >= zmbs ? "kit faster" : "kit SLOWER");
}

// zlib level 1 as a program streaming raster rows would use it: one deflate
// stream for the whole page, each row flushed to a byte boundary
// (Z_SYNC_FLUSH) so that it can be sent at once. The stream is made once,
// outside the timing, as such a program would make it once a page.
CompressorRun ZlibReference(const std::vector<std::vector<uint8_t>>& rows, uint32_t n)
{
    CompressorRun run;
    z_stream stream {};
    if (deflateInit(&stream, 1) != Z_OK)
        return run;
    // One buffer serves the whole page and is overwritten each time, as only the sizes matter. It
    // need not hold all the output of a flush, because drain() loops.
    std::vector<uint8_t> out(deflateBound(&stream, n) + 64);
    auto drain = [&](int flush) {
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            // The space used up in this pass is what deflate wrote. A completely full buffer may
            // mean that more is pending, so the call is repeated with the same flush value until
            // some space is left over.
            run.out += out.size() - stream.avail_out;
        } while (stream.avail_out == 0);
    };
    auto start = Clock::now();
    for (const auto& row : rows) {
        // zlib declares the input pointer without const but does not write through it.
        stream.next_in = const_cast<Bytef*>(row.data());
        stream.avail_in = n;
        drain(Z_SYNC_FLUSH);
        run.in += n;
    }
    // With no input left, this writes the final block and the trailer, which belong to both the
    // size and the time of the page.
    drain(Z_FINISH);
    run.seconds = Seconds(start);
    deflateEnd(&stream);
    return run;
}

// A PostScript image compressor alone: it hands out whole images of 16
// rows, ASCII base-85 encoded; its size is that of the images.
CompressorRun MeasureImages(ImageCompressor& images, const std::vector<std::vector<uint8_t>>& rows, uint32_t n)
{
    CompressorRun run;
    images.plane = Processor::planeColor;
    auto start = Clock::now();
    for (const auto& row : rows) {
        // The record is cleared for each row so that nothing carries over; it only points at the
        // row, which must stay alive during Process().
        images.input = RowRecord();
        images.input.colorData = row.data();
        images.input.colorSize = n;
        images.Process(&images.input);
        // Output appears only once an image is full, so most rows add nothing to the size here.
        if (images.NextOutputRow(Processor::planeColor))
            run.out += images.OutputRowWidth(Processor::planeColor);
        run.in += n;
    }
    // Hands out the rows still waiting for a full image. The 6225 rows of the test page are 389
    // images of 16 rows and one row over, which would be lost from the size without this step.
    if (images.FinishImage() && images.NextOutputRow(Processor::planeColor))
        run.out += images.OutputRowWidth(Processor::planeColor);
    run.seconds = Seconds(start);
    return run;
}

void Compressors(PageKind kind, const char* label)
{
    // The printable area of 8 x 10.375 inches at 600 dpi. All rows, about 89.6 MB, are made before
    // any clock starts, so the compressors are timed on finished data.
    const uint32_t width = 4800, height = 6225;
    std::vector<std::vector<uint8_t>> rows(height);
    for (uint32_t y = 0; y < height; ++y)
        MakeRow(kind, width, height, y, rows[y]);
    const uint32_t n = width * 3;
    DefaultSystemServices services;
    printf("Compressors alone, %s rows of %u RGB pixels (%u rows, %.1f MB):\n", label, width, height, double(n) * height / 1e6);

    // Measured once per kind of page and used as the reference for every compressor below.
    CompressorRun zlib = ZlibReference(rows, n);
    // Sends the rows through a compressor that yields a result for each row. The size is read
    // after every Process() call, before the next row replaces it, and the data itself is dropped.
    auto measure = [&](Compressor& c) {
        CompressorRun run;
        c.plane = Processor::planeColor;
        auto start = Clock::now();
        for (const auto& row : rows) {
            c.input = RowRecord();
            c.input.colorData = row.data();
            c.input.colorSize = n;
            c.Process(&c.input);
            run.out += c.compressedSize();
            run.in += n;
        }
        run.seconds = Seconds(start);
        return run;
    };
    // Each compressor is a fresh object built outside its timed loop, so neither set-up cost nor
    // an earlier method's state enters the figure.
    Mode2 m2(&services, n);
    PrintCompressor("method 2", measure(m2), zlib);
    Mode3 m3(&services, nullptr, n);
    PrintCompressor("method 3", measure(m3), zlib);
    Mode9 m9(&services, n, 0);
    PrintCompressor("method 9", measure(m9), zlib);
    Mode10 m10(&services, nullptr, n);
    PrintCompressor("method 10", measure(m10), zlib);
    MesquiteCompression mq(&services, n);
    PrintCompressor("Mesquite", measure(mq), zlib);
    ModeRLE rle(&services, n);
    // The two PostScript compressors need MeasureImages() because they give output per image and
    // not per row.
    PrintCompressor("PS run-length+A85", MeasureImages(rle, rows, n), zlib);
    // Deflate at zlib's default level, as the PostScript family must use it.
    ModeFlate flate(&services, n);
    PrintCompressor("PS deflate-6+A85", MeasureImages(flate, rows, n), zlib);
}

void Halftoning()
{
    const uint32_t width = 4800, rows = 2000;
    DefaultSystemServices services;
    PrintMode mode(ColorMaps::FourInk());
    mode.SetAllResolutions(600, 600);
    int32_t ratios[6] = { 1, 1, 1, 1, 1, 1 };
    Halftoner_Open halftoner(&services, &mode, width, ratios, 1, 1);
    ColorMatcher_Open matcher(&services, ColorMaps::FourInk(), nullptr, nullptr, 4, width);
    std::vector<std::vector<uint8_t>> planes;
    std::vector<uint8_t> row;
    // Prepares 64 colour-matched rows before the clock starts, so that the halftoner is timed
    // alone. Steps of 31 spread them over the page: the last is row 1953 of 2000.
    for (uint32_t y = 0; y < 64; ++y) {
        MakeRow(PageKind::photo, width, rows, y * 31, row);
        matcher.input = RowRecord();
        matcher.input.colorData = row.data();
        matcher.input.colorSize = width * 3;
        matcher.Process(&matcher.input);
        const uint8_t* out = matcher.NextOutputRow(Processor::planeColor);
        // The matcher's row is copied, one byte for each of the four inks per pixel, because the
        // next Process() call may reuse its buffer.
        planes.emplace_back(out, out + 4 * width);
    }
    auto start = Clock::now();
    for (uint32_t y = 0; y < rows; ++y) {
        halftoner.input = RowRecord();
        // The 64 prepared rows are used in rotation: row 64 takes the first one again.
        halftoner.input.colorData = planes[y % planes.size()].data();
        halftoner.input.colorSize = 4 * width;
        halftoner.Process(&halftoner.input);
        // Takes every output row until none is left, so that the halftoner's whole work for this
        // input row falls within the time. The rows themselves are not needed.
        while (halftoner.NextOutputRow(Processor::planeColor)) {
        }
    }
    double s = Seconds(start);
    // Counts each ink separately: 4800 x 2000 x 4 is 38.4 million ink pixels. The image figure
    // printed beside it is a quarter of that.
    double pixels = double(width) * rows * 4;
    printf("Halftoning, four 600-dpi ink planes of %u pixels: %.1f Mpixel/s (ink pixels), %.1f Mpixel/s (image pixels)\n", width,
        pixels / s / 1e6, pixels / 4 / s / 1e6);

    // The colour matcher feeding it, for the record.
    start = Clock::now();
    for (uint32_t y = 0; y < 500; ++y) {
        MakeRow(PageKind::photo, width, rows, y, row);
        matcher.input.colorData = row.data();
        matcher.Process(&matcher.input);
    }
    printf("Colour matching, photo rows of %u pixels: %.1f Mpixel/s\n", width, double(width) * 500 / Seconds(start) / 1e6);
}

// Ghostscript turns the same page, as an RGB image on a letter page, into
// halftoned PCL raster.
double Ghostscript(PageKind kind, const char* device, int resolution, size_t& outputBytes)
{
    // Same page area as the kit's: 4800 x 6225 pixels at 600 dpi, and 2400 x 3112 at 300, where
    // the half row is dropped.
    const uint32_t width = resolution * 8, height = static_cast<uint32_t>(resolution * 10.375);
    // A writable array, since mkdtemp puts the real name into it.
    char dir[] = "/tmp/trux-bench-XXXXXX";
    if (!mkdtemp(dir))
        return -1;
    std::string ps = std::string(dir) + "/page.ps", out = std::string(dir) + "/page.pcl";
    {
        // The inner block closes the file, and so writes out its last bytes, before Ghostscript
        // opens it.
        std::ofstream f(ps, std::ios::binary);
        // The origin moves 18 points in and 27 up, and the unit square is scaled to the image's
        // size in points, 576 x 747 at 600 dpi. The negative height in the matrix puts the first
        // row at the top. colorimage reads raw bytes from the file itself, starting after the
        // single newline that ends this header; one more character there would shift every colour
        // byte.
        f << "%!PS\n<< /PageSize [612 792] >> setpagedevice\n18 27 translate " << width * 72.0 / resolution << " " << height * 72.0 / resolution
          << " scale\n/DeviceRGB setcolorspace\n"
          << width << " " << height << " 8 [" << width << " 0 0 -" << height << " 0 " << height << "] currentfile false 3 colorimage\n";
        std::vector<uint8_t> row;
        for (uint32_t y = 0; y < height; ++y) {
            MakeRow(kind, width, height, y, row);
            f.write(reinterpret_cast<const char*>(row.data()), row.size());
        }
        f << "\nshowpage\n";
    }
    std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=" + std::string(device) + " -r" + std::to_string(resolution) + " -sOutputFile=" + out
        + " " + ps + " >/dev/null 2>&1";
    // The time covers the shell, Ghostscript's start, reading the page and writing the result, not
    // just the rendering.
    auto start = Clock::now();
    int status = system(command.c_str());
    double s = Seconds(start);
    // Opened at its end, so the position is the file's size; a missing file counts as 0 bytes.
    std::ifstream pcl(out, std::ios::binary | std::ios::ate);
    outputBytes = pcl ? static_cast<size_t>(pcl.tellg()) : 0;
    std::string cleanup = "rm -rf " + std::string(dir);
    if (system(cleanup.c_str()) != 0) {
    }
    // Callers take a negative time as failure and leave out the comparison.
    return status == 0 ? s : -1;
}

// One kit page beside the Ghostscript page it is compared with.
void AgainstGhostscript(const char* kit, double kitSeconds, double gsSeconds)
{
    // A ratio above 1 means that the kit needs less time: 2 s for Ghostscript against 0.5 s for
    // the kit prints 4.00.
    printf("        %-28s %6.3f s/page   ratio gs/kit %5.2f   %s\n", kit, kitSeconds, gsSeconds / kitSeconds,
        kitSeconds <= gsSeconds ? "kit faster" : "kit SLOWER than Ghostscript");
}

} // namespace

int main()
{
    printf("Raster driver kit benchmark (one letter page, 8 x 10.375 in printable)\n\n");
    // Taken first, while the process is still small, as the base for the peaks of the page runs.
    long baseline = BaselinePeakKiB();
    // The order of the entries matters: the Ghostscript comparisons below pick their times by
    // position (0, 2, 3 and 4), and the loop and kitSeconds are sized for five.
    struct Family {
        const char* label;
        const char* family;
        int32_t quality, media, colorMode;
    } families[] = {
        { "VIP ink-jet (GenericVIP, automatic quality)", "GenericVIP", qualityAuto, mediaPlain, colorColor },
        { "laser (ColorLaser, best plain)", "ColorLaser", qualityBest, mediaPlain, colorColor },
        { "PostScript (PostScriptFlate, normal)", "PostScriptFlate", qualityNormal, mediaPlain, colorColor },
        // Halftoned PCL raster, as Ghostscript makes below.
        { "halftoned laser (Mono Laser, best)", "Mono Laser", qualityBest, mediaPlain, colorBlackOnly },
        { "halftoned ink-jet (CVWalnut, normal)", "CVWalnut", qualityNormal, mediaPlain, colorColor },
    };
    // Seconds by family, then by page kind: column 0 is the photo and column 1 the text page.
    double kitSeconds[5][2] = {};
    printf("Whole pipeline, one page:\n");
    // The page runs come before Compressors(), whose large row tables would otherwise be inherited
    // by the forked children and show up in their peaks.
    for (int f = 0; f < 5; ++f)
        for (PageKind kind : { PageKind::photo, PageKind::text }) {
            PageRun run = RunPage(families[f].family, families[f].quality, families[f].media, families[f].colorMode, kind);
            kitSeconds[f][kind == PageKind::text] = run.seconds;
            printf("  %-45s %-5s %4d dpi %5ux%-5u  %6.3f s/page  %7.1f MB/s  out %9zu bytes  peak %6.1f MiB (process %6.1f MiB)\n",
                families[f].label, kind == PageKind::photo ? "photo" : "text", run.resolution, run.width, run.height, run.seconds,
                run.inputBytes / run.seconds / 1e6, run.outputBytes, (run.peakKiB - baseline) / 1024.0, run.peakKiB / 1024.0);
        }
    printf("\n");
    Compressors(PageKind::photo, "photo");
    Compressors(PageKind::text, "text");
    printf("\n");
    Halftoning();
    printf("\nGhostscript 10, the same page as an RGB image on a letter page, to halftoned PCL raster:\n");
    for (PageKind kind : { PageKind::photo, PageKind::text }) {
        const char* label = kind == PageKind::photo ? "photo" : "text";
        // The same column rule as in kitSeconds, so each Ghostscript page meets the kit's time for
        // the same kind of page.
        int k = kind == PageKind::text;
        size_t bytes = 0;
        double gs600 = Ghostscript(kind, "ljet4", 600, bytes);
        // If Ghostscript is absent or fails, its lines are replaced by a note and the benchmark
        // goes on; the exit status stays 0.
        if (gs600 >= 0) {
            printf("  %-5s gs ljet4 600 dpi   %6.3f s/page (%8zu bytes)\n", label, gs600, bytes);
            AgainstGhostscript("kit Mono Laser 600 dpi", kitSeconds[3][k], gs600);
            AgainstGhostscript("kit GenericVIP 600 dpi", kitSeconds[0][k], gs600);
        } else {
            printf("  %-5s gs ljet4 failed\n", label);
        }
        // A second device at 300 dpi, set beside the kit families labelled with that resolution;
        // `bytes` is overwritten by this call.
        double gs300 = Ghostscript(kind, "cdj500", 300, bytes);
        if (gs300 >= 0) {
            printf("  %-5s gs cdj500 300 dpi  %6.3f s/page (%8zu bytes)\n", label, gs300, bytes);
            AgainstGhostscript("kit CVWalnut 300 dpi", kitSeconds[4][k], gs300);
            AgainstGhostscript("kit PostScriptFlate 300 dpi", kitSeconds[2][k], gs300);
        } else {
            printf("  %-5s gs cdj500 failed\n", label);
        }
    }
    return 0;
}
