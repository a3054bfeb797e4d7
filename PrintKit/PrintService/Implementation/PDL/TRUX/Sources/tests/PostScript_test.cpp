// The PostScript families' jobs rendered by Ghostscript must reproduce the
// page that went in, with no PostScript error.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Job.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PScript.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/CapturingConsumer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/TestPages.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace trux;
using namespace trux::testing;

namespace {

struct Image {
    uint32_t width = 0, height = 0;
    // Packed triples with no gap between rows, so pixel (x, y) starts at (y * width + x) * 3,
    // which is how Difference reads it.
    std::vector<uint8_t> rgb;
};

// Answers false when the file is missing or cannot be decoded; Render takes that as the end of the
// pages. The size is set before the pixels are read, so after a failure out may be half filled.
bool ReadPNG(const std::string& path, Image& out)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    out.width = image.width;
    out.height = image.height;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    // A stride of 0 asks libpng for tightly packed rows, which matches the buffer size computed
    // above.
    bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

struct GhostscriptRun {
    // Stays at -1 when the command could not be started, so the tests' check for 0 fails in that
    // case too.
    int status = -1;
    std::string messages;
    std::vector<Image> pages;
};

// Works in a temporary directory named after the job and the process id, so runs in parallel do
// not overwrite each other's files. The images are loaded into memory before the directory is
// removed.
GhostscriptRun Render(const std::string& postscript, const std::string& name)
{
    GhostscriptRun run;
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("trux-gs-" + name + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Ghostscript opens it. Binary mode keeps the job's bytes from being altered.
    std::ofstream((dir / "job.ps").string(), std::ios::binary) << postscript;
    // Ghostscript replaces %d with the page number. At -r300 one inch becomes 300 pixels, and 2>&1
    // puts error output into the same pipe as the messages.
    std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r300 -sOutputFile=" + (dir / "page-%d.png").string() + " "
        + (dir / "job.ps").string() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    // Reads to the end of the output before pclose, so Ghostscript cannot stall on a full pipe
    // while it is being waited for.
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        run.messages += buffer;
    run.status = pipe ? pclose(pipe) : -1;
    // Pages are numbered from 1 and the first file that cannot be read ends the loop, so a lost
    // page shows up as a smaller page count.
    for (int page = 1;; ++page) {
        Image image;
        if (!ReadPNG((dir / ("page-" + std::to_string(page) + ".png")).string(), image))
            break;
        run.pages.push_back(std::move(image));
    }
    std::filesystem::remove_all(dir);
    return run;
}

// Mean absolute difference per channel between the page and the rendered
// image at the best of a few placements around (x0, y0).
double Difference(const RGBPage& page, const Image& image, double x0, double y0)
{
    // Remains the answer when no placement overlaps enough, and is far above the limit for a
    // matching page.
    double best = 1e9;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            // The margins need not fall on whole pixels, so the rounded position and its eight
            // neighbours are tried.
            long ox = std::lround(x0) + dx, oy = std::lround(y0) + dy;
            double sum = 0;
            size_t count = 0;
            for (uint32_t y = 0; y < page.height; ++y)
                for (uint32_t x = 0; x < page.width; ++x) {
                    long ix = ox + x, iy = oy + y;
                    if (ix < 0 || iy < 0 || ix >= long(image.width) || iy >= long(image.height))
                        continue;
                    const uint8_t* a = page.Row(y) + 3 * x;
                    const uint8_t* b = image.rgb.data() + (size_t(iy) * image.width + ix) * 3;
                    for (int c = 0; c < 3; ++c)
                        sum += std::abs(int(a[c]) - int(b[c]));
                    count += 3;
                }
            // A placement counts only if more than nine tenths of the page lies on the image;
            // otherwise a shift could win by leaving out the pixels that differ. A page of 100 ×
            // 90 pixels has 27000 samples and needs more than 24300.
            if (count > size_t(page.width) * page.height * 3 * 9 / 10)
                best = std::min(best, sum / count);
        }
    return best;
}

// The parameter is the family name; it selects the device and also names the temporary directory.
class PostScriptFamilies : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(PostScriptFamilies, GhostscriptRendersThePagesThatWentIn)
{
    CapturingConsumer consumer;
    AConsumerIOSystemServices services(&consumer);
    PrintContext ctx(&services, 0, 0, 3);
    ASSERT_EQ(ctx.SelectDevice(GetParam()), kOK);
    ASSERT_EQ(ctx.SetPaper(3, 0), kOK);
    uint32_t width = ctx.inputWidth();
    // Render and the margin arithmetic below both assume 300 pixels per inch; another resolution
    // would change the scale of the image.
    ASSERT_EQ(ctx.ResolutionY(), 300);
    std::vector<RGBPage> pages = { PhotoPage(width, 90), TextPage(width, 101) };
    {
        // The inner block ends the job before consumer.data is read, so output written by its
        // destructor is part of what gets rendered.
        Job job(&ctx);
        ASSERT_EQ(job.result(), kOK);
        for (const RGBPage& page : pages) {
            // White rows go in as null pointers, so the blank-row path is used as well; they must
            // still take up their height on the page.
            for (uint32_t y = 0; y < page.height; ++y)
                ASSERT_EQ(job.SendRow(nullptr, page.RowIsWhite(y) ? nullptr : page.Row(y)), kOK);
            ASSERT_EQ(job.FinishPage(), kOK);
        }
    }
    ASSERT_EQ(consumer.data.rfind("%!PS", 0), 0u);
    GhostscriptRun run = Render(consumer.data, GetParam());
    EXPECT_EQ(run.status, 0) << run.messages;
    EXPECT_EQ(run.messages.find("Error"), std::string::npos) << run.messages;
    ASSERT_EQ(run.pages.size(), pages.size());
    // Margins in inches become a pixel position: 0.125 inch gives 37.5, which rounds to 38, and
    // the shifts in Difference then cover 37 to 39.
    double x0 = ctx.LeftMargin() * 300, y0 = ctx.TopMargin() * 300;
    for (size_t i = 0; i < pages.size(); ++i) {
        // 1200 × 1800 pixels is 4 × 6 inches at 300 pixels per inch.
        EXPECT_EQ(run.pages[i].width, 1200u);
        EXPECT_EQ(run.pages[i].height, 1800u);
        EXPECT_LT(Difference(pages[i], run.pages[i], x0, y0), 3.0) << "page " << i;
    }
    // The measure tells pages apart: the photo against the text rendering.
    EXPECT_GT(Difference(pages[0], run.pages[1], x0, y0), 30.0);
}

INSTANTIATE_TEST_SUITE_P(Ghostscript, PostScriptFamilies, ::testing::Values("PostScript", "PostScriptRLE", "PostScriptFlate"));

TEST(PostScriptRows, OnePixelRowFitsTheRowBuffer)
{
    DefaultSystemServices services;
    ModePS0 ps0(&services, 3, true);
    uint8_t pixel[3] = { 1, 2, 3 };
    ps0.input.colorData = pixel;
    ps0.input.colorSize = 3;
    ASSERT_EQ(ps0.Process(&ps0.input), 1);
    const uint8_t* out = ps0.NextOutputRow(Processor::planeColor);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(out), "1");
    EXPECT_EQ(ps0.OutputRowWidth(Processor::planeColor), 4u); // 3 bytes as 4 characters
}

TEST(PostScriptGray, GhostscriptAcceptsTheGrayPageDevice)
{
    CapturingConsumer consumer;
    AConsumerIOSystemServices services(&consumer);
    PrintContext ctx(&services, 0, 0, 3);
    ASSERT_EQ(ctx.SelectDevice("PostScriptFlate"), kOK);
    ASSERT_EQ(ctx.SetPaper(3, 0), kOK);
    ASSERT_EQ(ctx.SelectPrintMode(qualityNormal, mediaPlain, colorCompositeGray, 0), kOK);
    RGBPage page = PhotoPage(ctx.inputWidth(), 40);
    {
        // FinishPage is not called here, so the single page expected below depends on the job
        // closing it when the block ends.
        Job job(&ctx);
        for (uint32_t y = 0; y < page.height; ++y)
            ASSERT_EQ(job.SendRow(nullptr, page.Row(y)), kOK);
    }
    // Makes sure the job really asks for a gray page device; without this, a colour job would pass
    // the Ghostscript checks too.
    ASSERT_NE(consumer.data.find("/ProcessColorModel /DeviceGray"), std::string::npos);
    GhostscriptRun run = Render(consumer.data, "gray");
    EXPECT_EQ(run.status, 0) << run.messages;
    EXPECT_EQ(run.messages.find("Error"), std::string::npos) << run.messages;
    EXPECT_EQ(run.pages.size(), 1u);
}
