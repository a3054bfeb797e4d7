// The job pipeline, the header base and refusals of bad input through the
// kit's entry functions.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Header.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Job.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintMode.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Printer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXKit.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/CapturingConsumer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/PCLStream.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/TestPages.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace trux;
using namespace trux::testing;

namespace job_test {

// Prints small jobs into memory and checks what comes out, mostly by parsing the captured bytes
// back into PCL commands or into rows keyed by their y position. Kit joins a capturing consumer,
// the services and a context for one printer family, and a Job or a header then writes through
// that context. Destroying a Job also closes an open page, so tests that look at a complete job
// let it leave its scope before they read the bytes. The last test takes the entry functions
// instead and compares their numeric statuses.
struct Kit {
    // Declaration order matters here: services is built with the address of consumer and ctx with
    // the address of services. Members are destroyed in reverse, so neither pointer outlives its
    // target.
    CapturingConsumer consumer;
    AConsumerIOSystemServices services { &consumer };
    PrintContext ctx { &services, 0, 0, 3 };

    explicit Kit(const char* family)
    {
        // A constructor cannot use ASSERT_EQ, which returns from the function it stands in. With
        // EXPECT_EQ a refused family is recorded as a failure, but the test body still runs.
        EXPECT_EQ(ctx.SelectDevice(family), kOK);
    }
    std::vector<PCLItem> Items() const
    {
        std::vector<PCLItem> items;
        EXPECT_TRUE(ParsePCL(consumer.data, items));
        return items;
    }
};

int FormFeeds(const std::vector<PCLItem>& items)
{
    return static_cast<int>(std::count_if(items.begin(), items.end(), [](const PCLItem& i) { return i.kind == PCLItem::formFeed; }));
}

// A header of the base kind for tests of its shared pieces.
struct PlainHeader : Header {
    using Header::Header;
    // Sends the shared job start and nothing more, so a test can call the remaining header pieces
    // itself, one by one.
    Result SendJobHeader() override { return StartJob(); }
};

TEST(HeaderBase, MarginsQualityPlanesAndSources)
{
    Kit kit("KTRowan");
    ASSERT_EQ(kit.ctx.SelectPrintMode(qualityNormal, mediaPlain, colorBlackOnly, 0), kOK);
    ASSERT_EQ(kit.ctx.selectedMode()->inkCount, 1);
    // Written straight into the selected mode so that the header meets a code it has to replace;
    // the *o command below must carry 0 instead of 5.
    kit.ctx.selectedMode()->pclQualityCode = 5;
    ASSERT_EQ(kit.ctx.SetMediaSource(5), kOK);
    kit.ctx.setMediaSourceValue(5); // the printer has no such tray
    {
        PlainHeader header(&kit.ctx, kit.ctx.printer());
        ASSERT_EQ(header.StartJob(), kOK);
        ASSERT_EQ(header.ConfigureRaster(), kOK);
        ASSERT_EQ(header.SendRasterGeometry(), kOK);
    }
    std::vector<PCLItem> items = kit.Items();
    EXPECT_EQ(FindCommand(items, '*', 'o', 'M')->value, 0);   // code 5 is out of range
    EXPECT_EQ(FindCommand(items, '&', 'l', 'H')->value, 1);   // source 5 unavailable
    EXPECT_EQ(FindCommand(items, '&', 'l', 'E')->value, 4);   // (0.125 - 0.04) × 48
    // The single ink checked above is the case that gives -1 here.
    EXPECT_EQ(FindCommand(items, '*', 'r', 'U')->value, -1);
    EXPECT_EQ(FindCommand(items, '*', 'g', 'W')->data.size(), 8u);

    // Both headers write to the same consumer. Without this, the &l4E of the first header would
    // still be among the items when the second margin is looked up.
    kit.consumer.data.clear();
    kit.ctx.setExactTopMargin(1);
    PlainHeader exact(&kit.ctx, kit.ctx.printer());
    exact.SendMargins();
    // With the exact top margin set, the 0.04 is no longer taken off: 0.125 × 48 = 6, where the
    // first header gave 4.08, sent as 4.
    EXPECT_EQ(FindCommand(kit.Items(), '&', 'l', 'E')->value, 6);
}

TEST(JobPipeline, BlankPagesCarryNoRasterButEject)
{
    Kit kit("KTWillowVIP");
    {
        Job job(&kit.ctx);
        ASSERT_EQ(job.result(), kOK);
        // Fifty rows stay below the 200 at which a blank row is printed as white, so this page
        // must have no raster data at all.
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(job.SendRow(nullptr, nullptr), kOK);
        ASSERT_EQ(job.FinishPage(), kOK);
    }
    std::vector<PCLItem> items = kit.Items();
    EXPECT_EQ(CountCommands(items, '*', 'b', 'W'), 0);
    // The job has been destroyed after FinishPage by now, so a count of one also shows that its
    // end does not eject the finished page again.
    EXPECT_EQ(FormFeeds(items), 1);
}

TEST(JobPipeline, EveryTwoHundredthBlankRowIsPrintedWhite)
{
    Kit kit("KTWillowVIP");
    uint32_t width = kit.ctx.inputWidth();
    RGBPage page = PhotoPage(width, 1);
    {
        Job job(&kit.ctx);
        // This printed row takes y = 0, so the nth blank row after it has y = n and the closing
        // row lands at 1 + 450 = 451.
        ASSERT_EQ(job.SendRow(nullptr, page.Row(0)), kOK);
        for (int i = 0; i < 450; ++i)
            ASSERT_EQ(job.SendRow(nullptr, nullptr), kOK);
        ASSERT_EQ(job.SendRow(nullptr, page.Row(0)), kOK);
    }
    DecodedJob decoded = DecodeRaster(kit.Items());
    ASSERT_TRUE(decoded.error.empty()) << decoded.error;
    ASSERT_EQ(decoded.pages.size(), 1u);
    std::vector<long> ys;
    for (const auto& [y, planes] : decoded.pages[0].rows)
        ys.push_back(y);
    // Rows 200 and 400 of the blank run go out as white; the last row lands
    // where 451 rows put it.
    EXPECT_EQ(ys, (std::vector<long> { 0, 200, 400, 451 }));
}

TEST(JobPipeline, DoubledOutputWidthDoublesRowsAndBlankSkips)
{
    CapturingConsumer consumer;
    AConsumerIOSystemServices services(&consumer);
    // Built by hand because Kit fixes its widths at 0. Here 600 pixels come in and 1200 go out, a
    // scale of two that applies down the page as well as across.
    PrintContext ctx(&services, 600, 1200, 0);
    ASSERT_EQ(ctx.SelectDevice("ColorLaser"), kOK);
    ASSERT_EQ(ctx.outputWidth(), 1200u);
    RGBPage page = PhotoPage(600, 1);
    {
        Job job(&ctx);
        ASSERT_EQ(job.SendRow(nullptr, page.Row(0)), kOK);
        ASSERT_EQ(job.SendRow(nullptr, nullptr), kOK);
        ASSERT_EQ(job.SendRow(nullptr, page.Row(0)), kOK);
    }
    std::vector<PCLItem> items;
    ASSERT_TRUE(ParsePCL(consumer.data, items));
    DecodedJob decoded = DecodeRaster(items);
    ASSERT_TRUE(decoded.error.empty()) << decoded.error;
    std::vector<long> ys;
    for (const auto& [y, planes] : decoded.pages.at(0).rows)
        ys.push_back(y);
    // Input row 0 becomes output rows 0 and 1, the blank row becomes a skip over 2 and 3, and
    // input row 2 becomes 4 and 5. A skip that was not doubled would put the last pair at 3 and 4.
    EXPECT_EQ(ys, (std::vector<long> { 0, 1, 4, 5 }));
    // Three bytes for each of the 1200 output pixels, 3600 in the first plane.
    EXPECT_EQ(decoded.pages[0].rows[0][0].size(), 1200u * 3);
}

TEST(JobPipeline, WideBaseResolutionHalvesTheOutputWidth)
{
    CapturingConsumer consumer;
    AConsumerIOSystemServices services(&consumer);
    PrintContext ctx(&services, 300, 1200, 0);
    ASSERT_EQ(ctx.SelectDevice("KTRowanPhoto"), kOK);
    ASSERT_EQ(ctx.SelectPrintMode(qualityBest, mediaPlain, colorBlackOnly, 0), kOK);
    ASSERT_EQ(ctx.selectedMode()->baseResX, 600);
    ASSERT_EQ(ctx.selectedMode()->baseResY, 300);
    Job job(&ctx);
    // The base resolution is twice as fine across as down, 600 / 300 = 2, so the job divides the
    // context's 1200 by 2.
    EXPECT_EQ(job.outputWidth(), 600u);
}

TEST(JobPipeline, TheLastPageIsEjectedEvenWithoutFormFeeds)
{
    Kit kit("GenericPJL");
    RGBPage page = PhotoPage(kit.ctx.inputWidth(), 3);
    // Sets a known value to compare with after the job, since ejecting the last page must not
    // leave another source behind in the context.
    ASSERT_EQ(kit.ctx.SetMediaSource(-1), kOK);
    {
        Job job(&kit.ctx);
        // FinishPage is left out on purpose: the six rows run on as one open page, and only the
        // end of the job can close it. That gives one raster end and one form feed, not two.
        for (int p = 0; p < 2; ++p)
            for (uint32_t y = 0; y < page.height; ++y)
                ASSERT_EQ(job.SendRow(nullptr, page.Row(y)), kOK);
    }
    EXPECT_EQ(kit.ctx.mediaSource(), -1); // restored after the last eject
    std::vector<PCLItem> items = kit.Items();
    EXPECT_EQ(FormFeeds(items), 1);
    EXPECT_EQ(CountCommands(items, '*', 'r', 'C'), 1);
}

TEST(JobPipeline, EachPJLPageRestartsTheRaster)
{
    Kit kit("GenericPJL");
    RGBPage page = TextPage(kit.ctx.inputWidth(), 14);
    {
        Job job(&kit.ctx);
        for (int p = 0; p < 2; ++p) {
            for (uint32_t y = 0; y < page.height; ++y)
                ASSERT_EQ(job.SendRow(nullptr, page.Row(y)), kOK);
            ASSERT_EQ(job.FinishPage(), kOK);
        }
    }
    std::vector<PCLItem> items = kit.Items();
    // Two pages need two raster starts, two raster ends and two raster configurations; the end of
    // the job must add none for a page that is already finished.
    EXPECT_EQ(CountCommands(items, '*', 'r', 'A'), 2);
    EXPECT_EQ(CountCommands(items, '*', 'r', 'C'), 2);
    EXPECT_EQ(CountCommands(items, '*', 'g', 'W'), 2);
    EXPECT_EQ(FormFeeds(items), 2);
    // Every row goes out, the page's closing blank row as white, and no row
    // of one page spills into the next.
    DecodedJob decoded = DecodeRaster(items);
    ASSERT_EQ(decoded.pages.size(), 2u);
    EXPECT_EQ(decoded.pages[0].rows.size(), 15u);
    EXPECT_EQ(decoded.pages[1].rows.size(), 15u);
    // The y positions are compared along with the bytes, so this also proves that the second page
    // counts its rows from 0 again.
    EXPECT_EQ(decoded.pages[0].rows, decoded.pages[1].rows);
}

TEST(JobPipeline, CancellingStopsOutput)
{
    Kit kit("ColorLaser");
    RGBPage page = PhotoPage(kit.ctx.inputWidth(), 4);
    Job job(&kit.ctx);
    ASSERT_EQ(job.SendRow(nullptr, page.Row(0)), kOK);
    kit.consumer.cancelling = true;
    EXPECT_EQ(job.SendRow(nullptr, page.Row(1)), kCancelled);
    // Measured after the row that first reports the cancel, so whatever that call still wrote does
    // not count. The next row must report the cancel again and add no byte.
    size_t before = kit.consumer.data.size();
    EXPECT_EQ(job.SendRow(nullptr, page.Row(2)), kCancelled);
    EXPECT_EQ(kit.consumer.data.size(), before);
}

TEST(JobPipeline, AConsumerTakingFewBytesStillGetsEverything)
{
    Kit whole("KTWillowVIP");
    Kit trickle("KTWillowVIP");
    // The consumer now takes at most 7 bytes a call, so the sender has to offer the rest again
    // until it is gone; a dropped or repeated remainder would make the two outputs differ.
    trickle.consumer.maxPerCall = 7;
    RGBPage page = PhotoPage(whole.ctx.inputWidth(), 5);
    for (Kit* kit : { &whole, &trickle }) {
        // The job ends with each pass of the loop, so the closing bytes of both jobs are part of
        // the comparison.
        Job job(&kit->ctx);
        for (uint32_t y = 0; y < page.height; ++y)
            ASSERT_EQ(job.SendRow(nullptr, page.Row(y)), kOK);
    }
    EXPECT_EQ(whole.consumer.data, trickle.consumer.data);
}

TEST(EntryFunctions, BadInputIsRefusedThroughTheStatus)
{
    CapturingConsumer consumer;
    TRUXServicesRef services = nullptr;
    ASSERT_EQ(truxServicesCreate(&services, &consumer), 0);

    TRUXContextRef ctx = nullptr;
    ASSERT_EQ(truxContextCreate(&ctx, services, 0, 0, 3), 0);
    EXPECT_EQ(truxContextSelectModel(ctx, "VQ NoSuchPrinter 9"), 16); // unknown model
    TRUXJobRef job = nullptr;
    EXPECT_EQ(truxJobCreate(&job, ctx), 4); // no printer
    // Destroy follows a refused create as well, so it has to cope with whatever create left in
    // job.
    truxJobDestroy(job);
    ASSERT_EQ(truxContextSelectModel(ctx, "GenericVIP"), 0);
    EXPECT_EQ(truxContextSetPaper(ctx, 52, 0), 2); // beyond the paper table
    EXPECT_EQ(truxContextSetPaper(ctx, 1000000, 0), 2);
    // The size itself is accepted with 0. The refusal comes only when SetPaper picks entry 17,
    // which takes its dimensions from here.
    ASSERT_EQ(truxContextSetCustomPaperSize(ctx, 0, 0), 0);
    EXPECT_EQ(truxContextSetPaper(ctx, 17, 0), 24); // no pixel across
    ASSERT_EQ(truxContextSetCustomPaperSize(ctx, 1e9f, 5), 0);
    EXPECT_EQ(truxContextSetPaper(ctx, 17, 0), 25); // more pixels than a row holds
    // Goes back to a usable paper before the row width is read and a job is made.
    ASSERT_EQ(truxContextSetPaper(ctx, 3, 0), 0);

    uint32_t width = truxContextGetInputRowWidth(ctx);
    ASSERT_EQ(truxJobCreate(&job, ctx), 0);
    std::vector<uint8_t> longRow(size_t(width + 1) * 3, 0x20);
    EXPECT_EQ(truxJobSendRow(job, longRow.data(), longRow.size()), 26); // longer than configured
    // A length of 0 is an error only together with a row pointer; a null pointer with length 0 is
    // the blank row sent further down.
    EXPECT_EQ(truxJobSendRow(job, longRow.data(), 0), 24);               // zero width
    EXPECT_EQ(truxJobSendRow(job, longRow.data(), size_t(width) * 3 - 1), 24);
    // A refused row does not end the job, unlike a cancel: the correct length, width × 3 bytes, is
    // still accepted after three refusals.
    EXPECT_EQ(truxJobSendRow(job, longRow.data(), size_t(width) * 3), 0);
    EXPECT_EQ(truxJobSendRow(job, nullptr, 0), 0); // a blank row
    EXPECT_EQ(truxJobFinishPage(job), 0);
    truxJobDestroy(job);
    truxContextDestroy(ctx);

    // One pixel in, one pixel out: a valid one-pixel page in every family.
    for (const std::string& family : truxCopySupportedFamilies()) {
        SCOPED_TRACE(family);
        ASSERT_EQ(truxContextCreate(&ctx, services, 1, 1, 3), 0);
        ASSERT_EQ(truxContextSelectModel(ctx, family.c_str()), 0);
        ASSERT_EQ(truxJobCreate(&job, ctx), 0);
        uint8_t pixel[3] = { 10, 20, 30 };
        EXPECT_EQ(truxJobSendRow(job, pixel, 3), 0);
        EXPECT_EQ(truxJobFinishPage(job), 0);
        truxJobDestroy(job);
        truxContextDestroy(ctx);
    }
    // One pixel in, a whole row out: more than the scaler's 32-fold limit.
    ASSERT_EQ(truxContextCreate(&ctx, services, 1, 0, 3), 0);
    ASSERT_EQ(truxContextSelectModel(ctx, "GenericVIP"), 0);
    EXPECT_EQ(truxJobCreate(&job, ctx), 5);
    truxJobDestroy(job);
    truxContextDestroy(ctx);
    // The services go last, because each context above was created on them.
    truxServicesDestroy(services);
}

} // namespace job_test
