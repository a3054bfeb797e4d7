// The PostScript job header, byte for byte. Its texts are printf formats, so
// "%%" in them goes out as one "%"; the expected bytes below are those
// formats expanded by hand for each case.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/KitTypes.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXKit.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/CapturingConsumer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace trux;
using namespace trux::testing;

namespace {

// Compares the complete PostScript job header with an expected text for three combinations of
// paper, quality, media, colour, duplex and source. Each expected text joins the two shared
// procedure blocks with the lines that depend on its case. The blocks must stay defined above the
// case table, since objects of one source file are initialised in the order of their definitions.
// The test sets up a context through the entry functions and reads the captured bytes right after
// the job is created.
const std::string kProcedures = "/sv {save} def\n/re {restore} def\n"
                                "/sf {setfont} def\r\n/ff {findfont} def\r\n/scf {scalefont} def\r\n"
                                "/sc {setcolor} def\r\n/mv {moveto} def\r\n"
                                "/sh {show} def\r\n/ro {rotate} def\r\n";

// The procedure shows a string and notes the current point before and after it. It then draws back
// from the end to the start: from x 100 to 160, "startx endx sub" gives -60. The old line width
// waits on the stack until the second setlinewidth, and the final moveto is needed because stroke
// clears the current point.
const std::string kUnderline = "/ul {\r\ncurrentpoint\r\n/starty exch def\r\n/startx exch def\r\nshow\r\ncurrentpoint\r\n/endy exch def\r\n"
                               "/endx exch def\r\ncurrentfont dup\r\n/FontMatrix get\r\nexch\r\n/FontInfo get dup\r\n/UnderlinePosition get\r\n"
                               "exch\r\n/UnderlineThickness get\r\n3 -1 roll dtransform\r\n/UT exch def\r\n/UP exch def\r\n0 UP rmoveto\r\n"
                               "startx endx sub 0 rlineto\r\ncurrentlinewidth\r\nUT setlinewidth\r\nstroke\r\nsetlinewidth\r\nendx endy moveto\r\n"
                               "} def\r\n";

struct HeaderCase {
    const char* name;
    const char* family;
    // Plain numbers, as the entry functions take them. In the cases below duplex 1 expects
    // DuplexTumble and 2 DuplexNoTumble; sources 7 and 1 expect the ManualFeed line, and source 6
    // expects none.
    int32_t paper, quality, media, colorMode, duplex, source;
    // Page sizes are inches × 72 cut to whole points: 11.69 × 72 = 841.68 gives 841. After the
    // scale line one unit is one pixel, so "10.875 in" is 3262.5 units at 300 dpi, or 783 points.
    std::string expected;
};

// Letter 8.5 x 11 in, printable width 8, top margin 0.125: left margin 0.25,
// translation 11 - 0.125. A4 8.27 x 11.69 (as 32-bit floats): left margin
// 0.135, translation 11.565. Legal 8.5 x 14: 0.25 and 13.875.
const HeaderCase kCases[] = {
    { "LetterPlainNoDuplex", "PostScript", 0, qualityNormal, mediaPlain, colorColor, 0, 7,
        "%!PS\n/in {300 mul} def\n/tr {translate} def\n" + kProcedures + kUnderline
            + "%BeginFeature: *PageSize Letter\n<< /PageSize [612 792] /MediaType (Plain) /ImagingBBox null >> setpagedevice\n%EndFeature\n\n"
              "<< /ManualFeed false /MediaPosition 0 >> setpagedevice\n"
              "%BeginFeature: *Duplex false\n<< /Duplex false>> setpagedevice\n%EndFeature\n\n"
              "72 300 div 72 300 div scale\n0.250 in 10.875 in tr\n180 rotate\n/DeviceRGB setcolorspace\n" },
    { "A4PhotoLongEdgePhotoTray", "PostScriptRLE", 1, qualityNormal, mediaPhoto, colorColor, 2, 6,
        "%!PS\n/in {300 mul} def\n/tr {translate} def\n" + kProcedures + kUnderline
            + "%BeginFeature: *PageSize A4\n<< /PageSize [595 841] /MediaType (VQ Glossy 220) /ImagingBBox null >> setpagedevice\n%EndFeature\n\n"
              "%BeginFeature: *Duplex DuplexNoTumble\n<< /Duplex true /Tumble false /LeadingEdge 3>> setpagedevice\n%EndFeature\n\n"
              "72 300 div 72 300 div scale\n0.135 in 11.565 in tr\n180 rotate\n/DeviceRGB setcolorspace\n" },
    { "LegalDraftGrayShortEdge", "PostScriptFlate", 2, qualityDraft, mediaPlain, colorCompositeGray, 1, 1,
        "%!PS\n/in {150 mul} def\n/tr {translate} def\n" + kProcedures + kUnderline
            + "%BeginFeature: *PageSize Legal\n<< /PageSize [612 1008] /MediaType (Plain) /ImagingBBox null >> setpagedevice\n%EndFeature\n\n"
              "<< /ManualFeed false /MediaPosition 0 >> setpagedevice\n"
              "<</ProcessColorModel /DeviceGray>> setpagedevice\n"
              "%BeginFeature: *Duplex DuplexTumble\n<< /Duplex true /Tumble true /LeadingEdge 3>> setpagedevice\n%EndFeature\n\n"
              "72 150 div 72 150 div scale\n0.250 in 13.875 in tr\n180 rotate\n/DeviceRGB setcolorspace\n" },
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside HeaderCase. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* out)
{
    *out << c.name;
}

class PostScriptHeader : public ::testing::TestWithParam<HeaderCase> { };

} // namespace

TEST(PostScriptHeaderText, UnderlineProcedureIsItsStatedLength)
{
    // Guards the expected text, not the output: a character lost while editing the long literal
    // shows up here by itself.
    EXPECT_EQ(kUnderline.size(), 396u);
}

TEST_P(PostScriptHeader, JobHeaderBytesAreExact)
{
    const HeaderCase& c = GetParam();
    CapturingConsumer consumer;
    TRUXServicesRef services = nullptr;
    TRUXContextRef ctx = nullptr;
    ASSERT_EQ(truxServicesCreate(&services, &consumer), 0);
    ASSERT_EQ(truxContextCreate(&ctx, services, 0, 0, 3), 0);
    ASSERT_EQ(truxContextSelectModel(ctx, c.family), 0);
    ASSERT_EQ(truxContextSetPaper(ctx, c.paper, 0), 0);
    ASSERT_EQ(truxContextSelectPrintMode(ctx, c.quality, c.media, c.colorMode, 0), 0);
    // The 1 is an answer and not an error status as in the calls around it; it is expected for
    // duplex 0 too.
    ASSERT_EQ(truxContextSetDuplex(ctx, c.duplex), 1); // every mode prints both sides
    ASSERT_EQ(truxContextSetMediaSource(ctx, c.source), 0);

    TRUXJobRef job = nullptr;
    ASSERT_EQ(truxJobCreate(&job, ctx), 0);
    // Checked before the job is destroyed, so that nothing written at its end can mix with the
    // header. EXPECT_EQ lets the three destroy calls run even when the bytes differ.
    EXPECT_EQ(consumer.data, c.expected);
    truxJobDestroy(job);
    truxContextDestroy(ctx);
    truxServicesDestroy(services);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PostScriptHeader, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });
