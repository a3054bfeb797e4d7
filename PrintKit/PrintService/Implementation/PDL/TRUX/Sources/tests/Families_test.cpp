// Every PCL family prints a small text-like and photo-like page; the stream
// is parsed, its structure checked and its raster decoded and compared with
// what the kit's own stages make of the page before compression.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Header.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Job.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintMode.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Printer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXKit.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/CapturingConsumer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/PCLStream.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/ReferenceRaster.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/TestPages.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace trux;
using namespace trux::testing;

namespace families_test {

// Prints generated pages through a real Job and checks the byte stream that comes out. PrintPages
// collects the stream together with the rows ReferenceRaster expects; ParsePCL and DecodeRaster
// turn the stream back into rows, and ExpectRasterMatches lines the two up. The fixture builds a
// fresh context for a family, and the mode test then changes its pens and print mode, on which
// both the stream and the reference depend. The last test goes through the truxXxx functions
// instead and covers the registered families, including those that are not PCL.
struct FamilyCase {
    const char* family;
    const char* language; // after "@PJL ENTER LANGUAGE="
    bool rgbRows;         // rows reach the printer as RGB (no halftoning)
};

const FamilyCase kFamilies[] = {
    { "KTWillowVIP", "PCL3GUI", true }, { "GenericVIP", "PCL3GUI", true }, { "KTOak", "PCL3GUI", true },
    { "KTPhotoBest", "PCL3GUI", true }, { "Basalt", "PCL3GUI", true }, { "ZTMJuniper", "PCL3GUI", true },
    { "Obelisk", "PCL3GUI", true }, { "YMProHolly", "PCL3GUI", true }, { "NBAlder", "PCL3GUI", true },
    { "NBYew", "PCL3GUI", true }, { "GenericPJL", "PCL3GUI", true }, { "Herald", "PCL3GUI", true },
    { "ColorLaser", "PCL", true }, { "PCL5Heptor", "PCL", true }, { "Mono Laser", "PCL", false },
    { "KTWillow", "PCL3", false }, { "KTPoplar", "PCL3GUI", false }, { "KTPine", "PCL3GUI", false },
    { "KTRowanPhoto", "PCL3", false }, { "KTRowan", "PCL3", false }, { "KTCedar", "PCL3", false },
    { "KTBirch", "PCL3", false }, { "KTAsh", "PCL3", false }, { "CVSpruce", "PCL3", false },
    { "CVTeak", "PCL3", false }, { "CVWalnut", "PCL3", false },
};

struct Printed {
    std::string stream;
    std::map<long, std::vector<Bytes>> expected;
    int32_t firstWord = 0;
    bool rgb = false;
    uint32_t outputPixels = 0;
};

// Prints pages through a job on the context; white rows go in as blank rows.
Printed PrintPages(PrintContext& ctx, CapturingConsumer& consumer, const std::vector<RGBPage>& pages)
{
    Printed printed;
    // The consumer lives as long as the fixture, so what an earlier job left in it must go first.
    consumer.data.clear();
    std::vector<const uint8_t*> rows;
    {
        // The braces end the job before its stream is copied, so whatever is sent while the job is
        // destroyed, such as the closing exit, is part of the copy.
        Job job(&ctx);
        EXPECT_EQ(job.result(), kOK);
        printed.firstWord = job.header() ? job.header()->firstWord() : 0;
        for (const RGBPage& page : pages) {
            // Only the rows of the last page remain after the loop, which is why the comparison
            // later takes the last decoded page.
            rows.clear();
            for (uint32_t y = 0; y < page.height; ++y) {
                const uint8_t* row = page.RowIsWhite(y) ? nullptr : page.Row(y);
                // The pointers lead into the caller's pages, which outlive the use of them by
                // ReferenceRaster below.
                rows.push_back(row);
                EXPECT_EQ(job.SendRow(nullptr, row), kOK);
            }
            EXPECT_EQ(job.FinishPage(), kOK);
        }
    }
    printed.stream = consumer.data;
    printed.expected = ReferenceRaster(ctx, rows);
    // A mode without colour matching sends its rows as RGB; the others are compared as planes of
    // printer ink.
    printed.rgb = !ctx.selectedMode()->colorMatchFlag;
    printed.outputPixels = ctx.outputWidth();
    return printed;
}

// A decoded row may be longer than the reference, and the extra bytes are not looked at, but a
// shorter one fails. RGB rows are compared by pixel because Mode 10 cannot carry all 24 bits of a
// full pixel.
bool SameRow(const Bytes& decoded, const Bytes& expected, bool rgb)
{
    if (decoded.size() < expected.size())
        return false;
    if (rgb)
        return SamePixels10(decoded.data(), expected.data(), expected.size() / 3);
    return std::equal(expected.begin(), expected.end(), decoded.begin());
}

// Compares the decoded last page with the reference, allowing the header's
// starting row as an offset.
void ExpectRasterMatches(const DecodedPage& page, const Printed& printed)
{
    // A failed ASSERT leaves this function only; the calling test goes on.
    ASSERT_FALSE(printed.expected.empty());
    // If the page starts at row 10 and the reference at 0, the offset is 10, and that is accepted
    // only if the header's first word is 10 as well.
    long offset = page.rows.empty() ? 0 : page.rows.begin()->first - printed.expected.begin()->first;
    EXPECT_TRUE(offset == 0 || offset == printed.firstWord) << "offset " << offset;
    size_t compared = 0;
    for (const auto& [y, planes] : printed.expected) {
        auto it = page.rows.find(y + offset);
        ASSERT_NE(it, page.rows.end()) << "no row at " << y + offset;
        // RGB families with a separate black plane send an empty black row
        // before the colour row.
        size_t skip = printed.rgb && it->second.size() == planes.size() + 1 ? 1 : 0;
        ASSERT_EQ(it->second.size(), planes.size() + skip) << "row " << y;
        for (size_t k = 0; k < planes.size(); ++k)
            ASSERT_TRUE(SameRow(it->second[k + skip], planes[k], printed.rgb)) << "row " << y << " plane " << k;
        ++compared;
    }
    // The loop has found a decoded row for each expected one, so equal counts prove that the page
    // has no rows beyond them.
    EXPECT_EQ(compared, page.rows.size());
}

class FamilyStreams : public ::testing::TestWithParam<FamilyCase> {
protected:
    void SetUp() override
    {
        services = std::make_unique<AConsumerIOSystemServices>(&consumer);
        ctx = std::make_unique<PrintContext>(services.get(), 0, 0, 3);
        ASSERT_EQ(ctx->SelectDevice(GetParam().family), kOK);
        // Negative results are warnings, for instance about a replaced paper, and are acceptable
        // here; only a positive one is an error.
        ASSERT_LE(ctx->SetPaper(3, 0), 0);
    }
    // Members are destroyed in reverse order, so the context goes before the services it uses, and
    // those before the consumer.
    CapturingConsumer consumer;
    std::unique_ptr<AConsumerIOSystemServices> services;
    std::unique_ptr<PrintContext> ctx;
};

TEST_P(FamilyStreams, TextAndPhotoPagesDecodeToTheReferenceRaster)
{
    const FamilyCase& c = GetParam();
    uint32_t width = ctx->inputWidth();
    ASSERT_GT(width, 0u);
    // The two pages go out as separate jobs, so the framing checks below see one complete job at a
    // time.
    for (const RGBPage& page : { TextPage(width, 60), PhotoPage(width, 24) }) {
        Printed printed = PrintPages(*ctx, consumer, { page });
        std::vector<PCLItem> items;
        ASSERT_TRUE(ParsePCL(printed.stream, items));

        // Job framing: universal exits around a PJL language switch.
        ASSERT_FALSE(items.empty());
        EXPECT_GE(std::count_if(items.begin(), items.end(), [](const PCLItem& i) { return i.kind == PCLItem::uel; }), 2);
        std::vector<std::string> pjl = PJLLines(items);
        EXPECT_NE(std::find(pjl.begin(), pjl.end(), std::string("@PJL ENTER LANGUAGE=") + c.language), pjl.end());
        EXPECT_EQ(items.back().kind, PCLItem::uel) << "the job ends with a universal exit";
        // Herald is the one family here whose one-page job contains two form feeds.
        EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const PCLItem& i) { return i.kind == PCLItem::formFeed; }),
            std::string(c.family) == "Herald" ? 2 : 1);
        EXPECT_GE(CountCommands(items, '*', 'r', 'A'), 1);
        // Confirms the table's own claim, since the choice between pixel and plane comparison
        // rests on it.
        EXPECT_EQ(c.rgbRows, printed.rgb);

        DecodedJob decoded = DecodeRaster(items);
        ASSERT_TRUE(decoded.error.empty()) << decoded.error;
        ASSERT_FALSE(decoded.pages.empty());
        ExpectRasterMatches(decoded.pages.back(), printed);
    }
}

// Walks the printer's mode list and prints one page with each mode that can be reached by its
// settings, so that compression and plane layouts other than those of the default mode are decoded
// too.
TEST_P(FamilyStreams, EveryPrintModeDecodesToTheReferenceRaster)
{
    Printer* printer = ctx->printer();
    int selected = 0;
    for (int32_t i = 0; i < printer->PrintModeCount(); ++i) {
        PrintMode* mode = printer->PrintModeAt(i);
        ASSERT_NE(mode, nullptr);
        SCOPED_TRACE(i);
        // Install the pens the mode asks for, then ask for its settings.
        printer->SetPens(mode->pens[0]);
        Result r = ctx->SelectPrintMode(mode->quality, mode->mediaType, mode->colorMode, 0);
        ASSERT_LE(r, 0);
        if (ctx->selectedMode() != mode)
            continue; // another mode of the list answers these settings
        ++selected;
        RGBPage page = PhotoPage(ctx->inputWidth(), 9);
        Printed printed = PrintPages(*ctx, consumer, { page });
        std::vector<PCLItem> items;
        ASSERT_TRUE(ParsePCL(printed.stream, items));
        DecodedJob decoded = DecodeRaster(items);
        ASSERT_TRUE(decoded.error.empty()) << decoded.error;
        ASSERT_FALSE(decoded.pages.empty());
        ExpectRasterMatches(decoded.pages.back(), printed);
    }
    // Guards against a silent pass in which each mode was skipped and nothing printed.
    EXPECT_GT(selected, 0);
}

INSTANTIATE_TEST_SUITE_P(AllPCLFamilies, FamilyStreams, ::testing::ValuesIn(kFamilies),
    [](const ::testing::TestParamInfo<FamilyCase>& info) {
        std::string name = info.param.family;
        // Test names may not contain spaces, so "Mono Laser" becomes MonoLaser.
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        return name;
    });

TEST(FamilyRegistry, EveryFamilyIsListedAndPrints)
{
    std::vector<std::string> families = truxCopySupportedFamilies();
    // There are more families than the 26 in the table above; PostScript is one of those that are
    // only printed here and not decoded.
    EXPECT_EQ(families.size(), 29u);
    EXPECT_EQ(truxCopySupportedModelNames().size(), 259u);
    EXPECT_EQ(families.front(), "CVWalnut"); // registered last, first in the list
    EXPECT_EQ(families.back(), "PostScript");
    for (const std::string& family : families) {
        SCOPED_TRACE(family);
        CapturingConsumer consumer;
        TRUXServicesRef services = nullptr;
        TRUXContextRef ctx = nullptr;
        ASSERT_EQ(truxServicesCreate(&services, &consumer), 0);
        ASSERT_EQ(truxContextCreate(&ctx, services, 0, 0, 3), 0);
        ASSERT_EQ(truxContextSelectModel(ctx, family.c_str()), 0);
        uint32_t width = truxContextGetInputRowWidth(ctx);
        RGBPage page = PhotoPage(width, 20);
        TRUXJobRef job = nullptr;
        ASSERT_EQ(truxJobCreate(&job, ctx), 0);
        for (uint32_t y = 0; y < page.height; ++y)
            ASSERT_EQ(truxJobSendRow(job, page.Row(y), size_t(width) * 3), 0);
        EXPECT_EQ(truxJobFinishPage(job), 0);
        truxJobDestroy(job);
        // Only a minimum size is asked for, since the families do not share one output language.
        EXPECT_GT(consumer.data.size(), 500u);
        // The context was created on the services, so it is destroyed first.
        truxContextDestroy(ctx);
        truxServicesDestroy(services);
    }
}

} // namespace families_test
