// What individual families write or answer differently: raster
// configurations, page-level commands, mode tables and geometry.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Job.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintMode.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Printer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/CapturingConsumer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/PCLStream.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/TestPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace trux;
using namespace trux::testing;

namespace family_details_test {

// Prints small test pages through a named printer family and compares the captured bytes, parsed
// PCL commands, PJL lines and mode tables with typed-in values. A test builds a Kit, which chains
// consumer, services and context and selects the device, then sets mode, paper, source or duplex
// where needed before calling Print. Print runs a Job over the context and the bytes land in
// consumer.data, which both the parser and Contains read. Each Print clears that buffer first, so
// a check sees only the latest run. The first three members must keep their order, as each takes
// the address of the one before.
struct Kit {
    CapturingConsumer consumer;
    AConsumerIOSystemServices services { &consumer };
    PrintContext ctx { &services, 0, 0, 0 };

    explicit Kit(const char* family)
    {
        // GoogleTest's ASSERT macros cannot be used in a constructor, so a failed selection is
        // recorded and the test carries on. Print has the same limit because it returns a value.
        EXPECT_EQ(ctx.SelectDevice(family), kOK);
    }
    // Prints `rows` photo rows on one page and parses the stream.
    std::vector<PCLItem> Print(uint32_t rows = 3)
    {
        // Lets one Kit print twice, as the CVWalnut case does, without the second check finding
        // bytes of the first page.
        consumer.data.clear();
        // The row width is read from the context at this moment, so mode and paper must already be
        // set.
        RGBPage page = PhotoPage(ctx.inputWidth(), rows);
        {
            // The inner block destroys the job before the stream is parsed, so whatever its
            // destructor still writes is part of the captured data.
            Job job(&ctx);
            EXPECT_EQ(job.result(), kOK);
            for (uint32_t y = 0; y < rows; ++y)
                EXPECT_EQ(job.SendRow(nullptr, page.Row(y)), kOK);
            // The rows go in as the second argument, the colour data; the null first argument
            // means that no separate black row is sent.
            EXPECT_EQ(job.FinishPage(), kOK);
        }
        std::vector<PCLItem> items;
        EXPECT_TRUE(ParsePCL(consumer.data, items));
        return items;
    }
    // Searches for the text's full length, zero bytes included, because both sides are
    // std::string.
    bool Contains(const std::string& text) const { return consumer.data.find(text) != std::string::npos; }
};

// Appends byte by byte, so zeros in the middle are kept, where a C string would end at the first
// one. Taking ints lets characters such as '*' and numbers such as 0x1B share one list.
std::string Hex(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

TEST(VIPFamilies, RasterConfigurationOfA600DpiMode)
{
    Kit kit("GenericVIP");
    ASSERT_EQ(kit.ctx.SelectPrintMode(qualityAuto, mediaPlain, colorColor, 0), kOK);
    std::vector<PCLItem> items = kit.Print();
    const PCLItem* crd = FindCommand(items, '*', 'g', 'W');
    // Must stop the test here, since the next check dereferences the pointer.
    ASSERT_NE(crd, nullptr);
    // Compares the whole payload, so an added or dropped byte fails too. The pair 0x02, 0x58 is 2
    // × 256 + 88 = 600, the mode's resolution, high byte first.
    EXPECT_EQ(crd->data, Hex({ 0x06, 0x1F, 0x00, 0x02, 0x02, 0x58, 0x02, 0x58, 0x09, 0x00, 0x01, 0x01, 0x02, 0x58, 0x02, 0x58, 0x0A, 0x01, 0x20, 0x01 }));
    EXPECT_EQ(FindCommand(items, '*', 'r', 'S')->value, long(kit.ctx.outputWidth()));
    EXPECT_EQ(FindCommand(items, '&', 'u', 'D')->value, 600);
}

TEST(VIPFamilies, CDMediaSelectsTheDiscTray)
{
    Kit kit("GenericVIP");
    ASSERT_EQ(kit.ctx.SelectPrintMode(qualityBest, mediaCDDVD, colorColor, 0), kOK);
    std::vector<PCLItem> items = kit.Print();
    EXPECT_EQ(FindCommand(items, '&', 'l', 'H')->value, 14);
    EXPECT_EQ(FindCommand(items, '&', 'l', 'M')->value, 7);
    EXPECT_EQ(FindCommand(items, '*', 'o', 'M')->value, 1);
    // The 5 before W is the byte count of the data that follows, so exactly five bytes belong to
    // this command. The other *o5W checks have the same shape.
    EXPECT_TRUE(kit.Contains(Hex({ 0x1B, '*', 'o', '5', 'W', 0x0D, 0x03, 0x00, 0x04, 0x0C })));
}

TEST(VIPFamilies, GenericRowsCarryPositionsOnlyAtThePageTop)
{
    Kit kit("GenericVIP");
    std::vector<PCLItem> items = kit.Print(6);
    std::vector<long> positions;
    for (const PCLItem& item : items)
        if (item.Is('*', 'p', 'Y'))
            positions.push_back(item.value);
    // Comparing the whole list fixes both the order and the absence of a third position in the six
    // rows.
    EXPECT_EQ(positions, (std::vector<long> { 0, 1 }));

    Kit willow("KTWillowVIP");
    items = willow.Print(6);
    EXPECT_EQ(CountCommands(items, '*', 'p', 'Y'), 6); // every row of the base header
}

TEST(VIPFamilies, GrayModesAnnounceTheirColourSpace)
{
    Kit gray("GenericVIP");
    ASSERT_EQ(gray.ctx.SelectPrintMode(qualityNormal, mediaPlain, colorCompositeGray, 0), kOK);
    gray.Print();
    EXPECT_TRUE(gray.Contains(Hex({ 0x1B, '*', 'o', '5', 'W', 0x0B, 0x01, 0x00, 0x00, 0x01 })));
    Kit black("GenericVIP");
    ASSERT_EQ(black.ctx.SelectPrintMode(qualityNormal, mediaPlain, colorBlackOnly, 0), kOK);
    black.Print();
    // Differs from the composite gray command above only in its last byte, 2 instead of 1.
    EXPECT_TRUE(black.Contains(Hex({ 0x1B, '*', 'o', '5', 'W', 0x0B, 0x01, 0x00, 0x00, 0x02 })));
}

TEST(VIPFamilies, FullBleedExtensions)
{
    Kit generic("GenericVIP");
    ASSERT_EQ(generic.ctx.SetPaper(3, 1), kOK);
    EXPECT_GT(generic.ctx.PrintableWidth(), 4.0f); // past the sheet's edges
    generic.Print();
    EXPECT_TRUE(generic.Contains(Hex({ 0x1B, '*', 'o', '5', 'W', 0x0E, 0x02, 0x00, 0x00, 9 }))); // 0.03 × 300
    EXPECT_TRUE(generic.Contains(Hex({ 0x1B, '*', 'o', '5', 'W', 0x0E, 0x01, 0x00, 0x00, 15 }))); // 0.05 × 300
    Kit basalt("Basalt");
    ASSERT_EQ(basalt.ctx.SetPaper(3, 1), kOK);
    basalt.Print();
    EXPECT_TRUE(basalt.Contains(Hex({ 0x1B, '*', 'o', '5', 'W', 0x0E, 0x0D, 0x00, 0x00, 0x01 })));
    // The text stops before the value bytes, so this rules out the command with any value, not
    // just the 9 that GenericVIP sends.
    EXPECT_FALSE(basalt.Contains(Hex({ 0x1B, '*', 'o', '5', 'W', 0x0E, 0x02, 0x00 })));
    Kit photoBest("KTPhotoBest");
    // The request is answered with a warning instead of kOK, and the margins read next are those
    // in force after it.
    EXPECT_EQ(photoBest.ctx.SetPaper(3, 1), kWarnNoFullBleed);
    float margins[4];
    ASSERT_EQ(photoBest.ctx.PaperMargins(0, margins), kOK);
    EXPECT_FLOAT_EQ(margins[3], 0.6f);
}

TEST(VIPFamilies, ModeTablesOfTheDerivedFamilies)
{
    // Copies the entries by value, because the Kit that owns the printer is gone when the lambda
    // returns. List positions equal the PrintModeAt indices, which the subscripts below rely on.
    auto modes = [](const char* family) {
        Kit kit(family);
        std::vector<PrintMode> list;
        for (int32_t i = 0; i < kit.ctx.printer()->PrintModeCount(); ++i)
            list.push_back(*kit.ctx.printer()->PrintModeAt(i));
        return list;
    };
    auto any = [](const std::vector<PrintMode>& list, const std::function<bool(const PrintMode&)>& test) { return std::any_of(list.begin(), list.end(), test); };
    std::vector<PrintMode> basalt = modes("Basalt");
    EXPECT_FALSE(any(basalt, [](const PrintMode& m) { return m.pclMediaCode == 3; }));
    EXPECT_TRUE(any(basalt, [](const PrintMode& m) { return m.pclMediaCode == 5 && m.quality == qualityBest; }));
    EXPECT_FALSE(any(modes("Obelisk"), [](const PrintMode& m) { return m.pclMediaCode == -1; }));
    std::vector<PrintMode> yew = modes("NBYew");
    // Guards the yew[4] accesses below; a shorter table would be read out of bounds.
    ASSERT_EQ(yew.size(), 5u);
    EXPECT_EQ(yew[4].quality, qualityDraft);
    EXPECT_EQ(yew[4].mediaType, mediaPhoto);
    EXPECT_EQ(yew[4].baseResX, 600);
    EXPECT_EQ(modes("GenericVIP").size(), 14u);
    EXPECT_EQ(modes("KTWillowVIP").size(), 9u);
    EXPECT_EQ(modes("GenericVIP")[5].pclQualityCode, 2); // the 2400 dpi mode
    EXPECT_EQ(modes("KTBirch").size(), 2u);
    EXPECT_EQ(modes("KTAsh").size(), 5u);
    EXPECT_EQ(modes("CVWalnut")[1].inkCount, 4);
    EXPECT_EQ(modes("CVTeak")[1].inkCount, 3);
    EXPECT_EQ(modes("CVSpruce")[1].inkCount, 3);
    EXPECT_EQ(modes("KTWillow").size(), 7u);
}

TEST(PJLFamilies, JobHeadersAndRasterConfiguration)
{
    Kit herald("Herald");
    ASSERT_EQ(herald.ctx.SelectPrintMode(qualityBest, mediaPhoto, colorColor, 0), kOK);
    std::vector<PCLItem> items = herald.Print();
    EXPECT_EQ(FindCommand(items, '*', 'g', 'W')->data, Hex({ 0x06, 0x1F, 0x00, 0x01, 0x02, 0x58, 0x02, 0x58, 0x0C, 0x01, 0x20, 0x01 }));
    std::vector<std::string> pjl = PJLLines(items);
    auto has = [&](const std::string& line) { return std::find(pjl.begin(), pjl.end(), line) != pjl.end(); };
    // Ten times the 612 x 792 points that the PostScript test expects as its page size, so the
    // unit is a tenth of a point: 8.5 inches × 720 = 6120.
    EXPECT_TRUE(has("@PJL SET PAPERWIDTH = 6120"));
    EXPECT_TRUE(has("@PJL SET PAPERLENGTH = 7920"));
    EXPECT_TRUE(has("@PJL SET ECONOMODE = OFF"));
    EXPECT_TRUE(has("@PJL EOJ"));
    // The value is not compared, only its length: 29 characters of prefix, 36 of value and the
    // closing quote make 66. Calling rfind with position 0 tests for a prefix.
    EXPECT_TRUE(std::any_of(pjl.begin(), pjl.end(), [](const std::string& l) { return l.rfind("@PJL SET JOBATTR = \"JobAcct5=", 0) == 0 && l.size() == 29 + 36 + 1; }));

    Kit generic("GenericPJL");
    ASSERT_EQ(generic.ctx.SelectPrintMode(qualityDraft, mediaPlain, colorCompositeGray, 0), kOK);
    items = generic.Print();
    EXPECT_TRUE(generic.Contains(Hex({ 0x1B, '*', 'o', '5', 'W', 0x0B, 0x01, 0x00, 0x00, 0x01 })));
    EXPECT_EQ(FindCommand(items, '*', 'g', 'W')->data.back(), 0x01);
    // The cast keeps the comparison independent of whether char is signed.
    EXPECT_EQ(uint8_t(FindCommand(items, '*', 'g', 'W')->data[8]), 0x0A);
    pjl = PJLLines(items);
    EXPECT_NE(std::find(pjl.begin(), pjl.end(), "@PJL JOB NAME = \"QuillmereJob\""), pjl.end());
    EXPECT_EQ(CountCommands(items, '*', 'p', 'Y'), 0);
}

TEST(LaserFamilies, PJLJobAndPCL5Raster)
{
    Kit colour("ColorLaser");
    ASSERT_EQ(colour.ctx.SelectPrintMode(qualityDraft, mediaPlain, colorColor, 0), kOK);
    std::vector<PCLItem> items = colour.Print();
    std::vector<std::string> pjl = PJLLines(items);
    // Whole lines are compared, so spacing counts: this family writes no spaces around the equals
    // sign, while Herald does.
    EXPECT_NE(std::find(pjl.begin(), pjl.end(), "@PJL SET ECONOMODE=ON"), pjl.end());
    EXPECT_NE(std::find(pjl.begin(), pjl.end(), "@PJL SET RESOLUTION=150"), pjl.end());
    EXPECT_EQ(std::find_if(pjl.begin(), pjl.end(), [](const std::string& l) { return l.find("JOB NAME") != std::string::npos; }), pjl.end());
    EXPECT_EQ(CountCommands(items, '*', 'v', 'I'), 8); // the palette
    EXPECT_EQ(FindCommand(items, '*', 'b', 'M')->value, 3);
    EXPECT_EQ(CountCommands(items, '*', 'v', 'S'), 1);
    // Checked in the raw bytes to pin the combined form: lower-case letters continue a PCL
    // sequence and the capital E ends it.
    EXPECT_TRUE(colour.Contains("\033&l2a8c0E"));
    // No PJL end-of-job line may directly follow the exit sequence ESC%-12345X.
    EXPECT_EQ(colour.consumer.data.find("\033%-12345X@PJL EOJ"), std::string::npos);

    Kit gray("ColorLaser");
    ASSERT_EQ(gray.ctx.SelectPrintMode(qualityNormal, mediaPlain, colorBlackOnly, 0), kOK);
    items = gray.Print();
    EXPECT_EQ(CountCommands(items, '*', 'v', 'I'), 0);
    // Black-only pages use compression method 2 and no palette, whereas the colour page above uses
    // method 3 with eight palette entries.
    EXPECT_EQ(FindCommand(items, '*', 'b', 'M')->value, 2);
    EXPECT_NE(FindCommand(items, '*', 'r', 'S'), nullptr);
}

TEST(LaserFamilies, ColourAt600DpiRestartsTheRasterEvery1200Rows)
{
    Kit kit("ColorLaser");
    ASSERT_EQ(kit.ctx.SelectPrintMode(qualityBest, mediaPlain, colorColor, 0), kOK);
    ASSERT_EQ(kit.ctx.ResolutionY(), 600);
    std::vector<PCLItem> items = kit.Print(2500);
    // With 2500 rows the raster starts at rows 0, 1200 and 2400. That gives three starts but only
    // two of these end commands, since the last block is not closed by one.
    EXPECT_EQ(CountCommands(items, '*', 'r', 'C'), 2);
    EXPECT_EQ(CountCommands(items, '*', 'r', 'A'), 3);
    DecodedJob decoded = DecodeRaster(items);
    ASSERT_TRUE(decoded.error.empty()) << decoded.error;
    // The restarts must neither lose rows nor split the page: all 2500 decode into the first page.
    EXPECT_EQ(decoded.pages.at(0).rows.size(), 2500u);
    Kit low("ColorLaser");
    // 1300 rows pass the 1200 mark, so a restart would show here if the default mode used them.
    items = low.Print(1300);
    EXPECT_EQ(CountCommands(items, '*', 'r', 'C'), 0);
}

TEST(OlderInkjets, HeaderAdditions)
{
    Kit cedar("KTCedar");
    const std::string block = Hex({ 0x1B, 0x2A, 0x6F, 0x35, 0x57, 0x04, 0x0C, 0x00, 0x00, 0x00 });
    // KTCedar and CVTeak both start in a three-ink mode, yet only CVTeak sends the block, so the
    // ink count alone does not decide it.
    ASSERT_EQ(cedar.ctx.selectedMode()->inkCount, 3);
    cedar.Print();
    EXPECT_FALSE(cedar.Contains(block));
    Kit teak("CVTeak");
    ASSERT_EQ(teak.ctx.selectedMode()->inkCount, 3);
    teak.Print();
    EXPECT_TRUE(teak.Contains(block));
    Kit walnut("CVWalnut");
    walnut.Print();
    EXPECT_TRUE(walnut.Contains(block));
    ASSERT_EQ(walnut.ctx.SelectPrintMode(qualityBest, mediaPlain, colorBlackOnly, 0), kOK);
    walnut.Print();
    EXPECT_TRUE(walnut.Contains("\033&u600D"));

    Kit poplar("KTPoplar");
    ASSERT_EQ(poplar.ctx.SelectPrintMode(qualityBest, mediaPhoto, colorColor, 0), kOK);
    std::vector<PCLItem> items = poplar.Print();
    std::vector<std::string> pjl = PJLLines(items);
    EXPECT_NE(std::find(pjl.begin(), pjl.end(), "@PJL ENTER LANGUAGE=PCL3GUI"), pjl.end());
    EXPECT_EQ(CountCommands(items, '&', 'l', 'E'), 0); // no margins in the extended language
    EXPECT_EQ(FindCommand(items, '*', 'b', 'M')->value, 2);

    Kit willow("KTWillow");
    // Success is answered as 1 here, not as kOK.
    ASSERT_EQ(willow.ctx.SetDuplex(1), 1);
    items = willow.Print();
    const PCLItem* duplex = FindCommand(items, '&', 'l', 'S');
    ASSERT_NE(duplex, nullptr);
    // Both pointers lead into the same items vector, so comparing them compares stream order:
    // duplex has to come before the raster configuration.
    EXPECT_LT(duplex, FindCommand(items, '*', 'g', 'W'));
    pjl = PJLLines(items);
    EXPECT_NE(std::find(pjl.begin(), pjl.end(), "@PJL ENTER LANGUAGE=PCL3GUI"), pjl.end());
}

TEST(OlderInkjets, ShortEdgeMargins)
{
    Kit kit("KTRowan");
    float margins[4];
    ASSERT_EQ(kit.ctx.PaperMargins(1, margins), kOK);
    EXPECT_FLOAT_EQ(margins[0], 0.135f);
    ASSERT_EQ(kit.ctx.PaperMargins(0, margins), kOK);
    EXPECT_FLOAT_EQ(margins[0], 0.25f);
    EXPECT_FLOAT_EQ(margins[3], 0.67f);
}

TEST(PostScriptFamilies, PageDeviceAndImages)
{
    Kit plain("PostScript");
    ASSERT_EQ(plain.ctx.SetDuplex(2), 1);
    plain.Print();
    EXPECT_TRUE(plain.Contains("/MediaPosition 0"));
    EXPECT_TRUE(plain.Contains("*Duplex DuplexNoTumble"));
    EXPECT_TRUE(plain.Contains("/PageSize [612 792]"));
    // The newline keeps heights such as 16 from matching.
    EXPECT_TRUE(plain.Contains("/Height 1\n"));

    Kit tray("PostScriptRLE");
    ASSERT_EQ(tray.ctx.SetMediaSource(6), kOK);
    tray.Print(40);
    EXPECT_FALSE(tray.Contains("/MediaPosition"));
    std::string& ps = tray.consumer.data;
    std::vector<std::string> heights;
    // "/Height " is 8 characters long, so the number runs from at + 8 to the line's end: for
    // "/Height 16" the length is 10 - 8 = 2.
    for (size_t at = ps.find("/Height "); at != std::string::npos; at = ps.find("/Height ", at + 1))
        heights.push_back(ps.substr(at + 8, ps.find('\n', at) - at - 8));
    // 40 rows are cut into images of at most 16 rows, 16 + 16 + 8, in this order.
    EXPECT_EQ(heights, (std::vector<std::string> { "16", "16", "8" }));
    EXPECT_TRUE(tray.Contains("/RunLengthDecode filter"));
    Kit flate("PostScriptFlate");
    flate.Print(20);
    EXPECT_TRUE(flate.Contains("/FlateDecode filter"));
}

TEST(CompositeGray, TheContextMakesAGrayModeFromTheColourMap)
{
    Kit kit("KTRowan");
    EXPECT_EQ(kit.ctx.SelectPrintMode(qualityNormal, mediaPlain, colorCompositeGray, 0), kOK);
    PrintMode* gray = kit.ctx.selectedMode();
    ASSERT_NE(gray, nullptr);
    EXPECT_EQ(gray->colorMode, colorCompositeGray);
    EXPECT_EQ(gray->inkCount, 4);
    // One past the last table index, which shows that the mode is not an entry of the printer's
    // own table.
    EXPECT_EQ(gray->index, kit.ctx.printer()->PrintModeCount());
    std::vector<PCLItem> items = kit.Print(12);
    DecodedJob decoded = DecodeRaster(items);
    ASSERT_TRUE(decoded.error.empty()) << decoded.error;
    ASSERT_EQ(decoded.pages.size(), 1u);
    EXPECT_EQ(decoded.pages[0].rows.size(), 12u);
    // Four entries for four inks: each plane contributes a single row, so one bit per pixel and no
    // repeats.
    EXPECT_EQ(decoded.pages[0].rows.begin()->second.size(), 4u); // K, C, M, Y
    // A new selection releases the made mode.
    EXPECT_EQ(kit.ctx.SelectPrintMode(qualityNormal, mediaPlain, colorColor, 0), kOK);
    // Asks the context again because `gray` must not be used after the new selection.
    EXPECT_NE(kit.ctx.selectedMode(), nullptr);
}

} // namespace family_details_test
