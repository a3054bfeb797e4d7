// The print context, the registry and the device-ID parsing.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/DeviceID.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/DeviceRegistry.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/KTWillow.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/KTWillowVIP.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PaperTable.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintMode.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Printer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrinterProxy.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/CapturingConsumer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/DeviceServices.h"

#include <gtest/gtest.h>

using namespace trux;
using namespace trux::testing;

namespace context_test {

// Drives printer selection and page geometry through PrintContext, then the parts below it: proxy
// lookup, device-ID parsing and the pen and ink readers. Kit supplies the services a context
// needs, and its consumer comes first because the services hold its address. A context needs a
// device before papers or modes can be chosen. Results of zero mean success, negative ones are
// warnings after which the setting still stands in some form, and the tests read the state back to
// see which. DeviceServices instead plays a printer whose ID and status level a test can swap at
// will.
struct Kit {
    CapturingConsumer consumer;
    AConsumerIOSystemServices services { &consumer };
};

// The second argument of SetPaper asks for full bleed. The first call meets both conditions, a
// paper that is too wide and a bleed request, and must report the replacement; the second, with a
// paper that fits, brings out the bleed warning alone.
TEST(PrintContext, PaperWiderThanTheLargestIsReplacedEvenWithABleedWarning)
{
    Kit kit;
    PrintContext ctx(&kit.services, 0, 0, 3);
    ASSERT_EQ(ctx.SelectDevice("NBAlder"), kOK); // largest paper: ISO A6
    EXPECT_EQ(ctx.SetPaper(0, 1), kWarnPaperReplaced);
    EXPECT_EQ(ctx.paper(), 4);
    EXPECT_EQ(ctx.SetPaper(4, 1), -7); // full bleed with restriction kind 1
}

// The context takes an input width, a wanted output width and a paper. A request for 2560 from
// 1275 input pixels is 2.008 times the input and drops to 2 x 1275 = 2550.
TEST(PrintContext, OutputWidthSnapsToAWholeMultipleOfTheInput)
{
    Kit kit;
    PrintContext exact(&kit.services, 1275, 2550, 13);
    ASSERT_EQ(exact.SelectDevice("ColorLaser"), kOK);
    ASSERT_EQ(exact.ResolutionX(), 300);
    // Makes sure that 2560 pixels would fit on the paper, so the smaller width below can only come
    // from the snapping.
    ASSERT_GE(exact.printableWidthPixels(), 2560);
    EXPECT_EQ(exact.outputWidth(), 2550u);
    PrintContext near(&kit.services, 1275, 2560, 13);
    ASSERT_EQ(near.SelectDevice("ColorLaser"), kOK);
    EXPECT_EQ(near.outputWidth(), 2550u);
}

TEST(PrintContext, ColourOnABlackPenPrinter)
{
    Kit kit;
    PrintContext ctx(&kit.services, 0, 0, 0);
    EXPECT_EQ(ctx.SelectDevice("Mono Laser"), kOK);
    // The warning does not leave the context without a mode: a black-only one is selected in place
    // of the colour mode asked for.
    EXPECT_EQ(ctx.SelectPrintMode(qualityNormal, mediaPlain, colorColor, 0), kWarnModeDiffers);
    EXPECT_EQ(ctx.selectedMode()->colorMode, colorBlackOnly);
}

// One-sided printing loses 0.625 inch of the 11 to the top and bottom margins. With duplex on, the
// two are equal and take 1.0 inch together, so 0.5 each.
TEST(PrintContext, DuplexKeepsEqualTopAndBottomMargins)
{
    Kit kit;
    PrintContext ctx(&kit.services, 0, 0, 0);
    ASSERT_EQ(ctx.SelectDevice("YMProHolly"), kOK);
    ASSERT_EQ(ctx.SetPaper(0, 0), kOK);
    EXPECT_FLOAT_EQ(ctx.PrintableHeight(), 11.0f - 0.625f);
    // Success is reported as 1 here, not as kOK.
    ASSERT_EQ(ctx.SetDuplex(2), 1);
    EXPECT_FLOAT_EQ(ctx.PrintableHeight(), 11.0f - 1.0f);
}

// Two failures are kept apart. A number outside the range is refused and the earlier source 6
// stays; a number in range that the printer lacks is accepted but replaced by 7, the automatic
// choice.
TEST(PrintContext, MediaSourceOutOfRangeIsRefused)
{
    Kit kit;
    PrintContext ctx(&kit.services, 0, 0, 0);
    ASSERT_EQ(ctx.SelectDevice("GenericVIP"), kOK);
    EXPECT_EQ(ctx.SetMediaSource(6), kOK);
    EXPECT_EQ(ctx.SetMediaSource(51), kWarnBadMediaSource);
    EXPECT_EQ(ctx.mediaSource(), 6);
    EXPECT_EQ(ctx.SetMediaSource(5), kOK); // not available: automatic
    EXPECT_EQ(ctx.mediaSource(), 7);
}

TEST(PrintContext, PrintableAreaStaysInsideTheSheet)
{
    // The panorama row promises 7.75 inches of print on a 6-inch sheet; the
    // geometry keeps to the sheet while the row itself is left as stored.
    Kit kit;
    PrintContext ctx(&kit.services, 0, 0, 0);
    ASSERT_EQ(ctx.SelectDevice("KTOak"), kOK); // no margin table of its own
    // Pins the stored height, so that the limit checked below is known to come from the context
    // and not from a changed table.
    EXPECT_FLOAT_EQ(PaperTable::Row(27).printableHeight, 7.75f);
    // The panorama paper runs along with ordinary ones, because the limit must hold for both.
    for (int32_t paper : { 27, 32, 0, 3 }) {
        SCOPED_TRACE(paper);
        ASSERT_EQ(ctx.SetPaper(paper, 0), kOK);
        EXPECT_LE(ctx.TopMargin() + ctx.PrintableHeight(), ctx.PhysicalHeight());
        EXPECT_LE(ctx.PrintableWidth(), ctx.PhysicalWidth());
        EXPECT_GE(ctx.LeftMargin(), 0.0f);
    }
    ASSERT_EQ(ctx.SetPaper(27, 0), kOK);
    // The stored 7.75 inches are cut to the 6-inch sheet less 0.125 inch of margin, 5.875 in all.
    EXPECT_FLOAT_EQ(ctx.PrintableHeight(), 6.0f - 0.125f);
}

// The order of the calls matters: the first comes before a device is selected and so fails for
// want of a printer, whatever the paper.
TEST(PrintContext, BadSelectionsAreRefused)
{
    Kit kit;
    PrintContext ctx(&kit.services, 0, 0, 0);
    EXPECT_EQ(ctx.SetPaper(0, 0), kNoPrinter);
    EXPECT_EQ(ctx.SelectDevice("VQ NoSuchPrinter 1"), kNotSupported);
    ASSERT_EQ(ctx.SelectDevice("GenericVIP"), kOK);
    // kCount is one past the last row and -1 one before the first, so both edges of the table are
    // covered.
    EXPECT_EQ(ctx.SetPaper(PaperTable::kCount, 0), kMissingObject);
    EXPECT_EQ(ctx.SetPaper(-1, 0), kMissingObject);
    ASSERT_EQ(ctx.SetCustomPaperSize(0, 0), kOK);
    // Storing a size of zero by zero is accepted; the failure appears only when the custom paper
    // is selected and leaves no width to print on.
    EXPECT_EQ(ctx.SetPaper(PaperTable::kCustom, 0), kNoInputWidth);
    // A constructor cannot return a status, so a bad paper number has to be read from result().
    PrintContext badPaper(&kit.services, 0, 0, 99);
    EXPECT_EQ(badPaper.result(), kMissingObject);
}

TEST(DeviceRegistry, ModelNamesAndFamilyNames)
{
    EXPECT_STREQ(ProxyList::FindProxy("GenericVIP")->familyName(), "GenericVIP");
    EXPECT_STREQ(ProxyList::FindProxy("VQ Workline Pro 8010 series")->familyName(), "GenericVIP");
    // FindProxy takes a bare model or family name. A whole device ID finds nothing, even though it
    // contains a known model; such strings go through SelectFromDeviceID.
    EXPECT_EQ(ProxyList::FindProxy("MFG:VQ;MDL:Workline Pro 8010;"), nullptr);
    EXPECT_EQ(ProxyList::FindProxy("nothing of ours"), nullptr);
    DeviceRegistry registry;
    EXPECT_EQ(registry.SetDeviceIndex(42), kNotSupported);
    // 41 is the highest index accepted, as 42 is refused just above.
    EXPECT_EQ(registry.SetDeviceIndex(41), kOK);
}

TEST(DeviceRegistry, PrefixesMarkedWithADollarStopBeforeDigits)
{
    struct LocalProxy : PrinterProxy {
        // The names form a list of zero-terminated strings that ends with an empty one. The
        // written zero and the one the compiler adds together provide that ending.
        LocalProxy()
            : PrinterProxy("LocalFamily", "ABC$\0", 99)
        {
        }
        Printer* NewPrinter(SystemServices*) const override { return nullptr; }
        uint32_t FamilyBit() const override { return 1; }
    } proxy;
    // The prefix may stand anywhere in the text, and the dollar sign only rules out a digit right
    // after it: "ABC-1" passes, "ABC1" does not.
    EXPECT_EQ(proxy.Matches("XABC"), 1);
    EXPECT_EQ(proxy.Matches("ABC-1"), 1);
    EXPECT_EQ(proxy.Matches("ABC1"), 0);
    EXPECT_EQ(ProxyList::FindProxy("XABC"), &proxy); // registered last, tried first
}

// The accepted indices 22, 23 and 24 are the mono laser, colour laser and PostScript families. An
// LDL entry leads to refusal even with PCL beside it, and an ID without a command set cannot be
// placed at all.
TEST(DeviceRegistry, DeviceIDsChooseByCommandSetAndStatusLevel)
{
    const struct {
        const char* id;
        Result result;
        int32_t index;
    } cases[] = {
        { "MFG:VQ;MDL:Rowlite Pro Color T73;CMD:PCL,PJL;", kOK, 23 },
        { "MFG:VQ;MDL:Rowlite Pro T70;CMD:PJL,PCL5;", kOK, 22 },
        { "MFG:VQ;MDL:Some Office;CMD:PJL,POSTSCRIPT;", kOK, 24 },
        { "MFG:VQ;MDL:Line Thing;CMD:LDL,PCL;", kNotSupported, -1 },
        { "MFG:VQ;MDL:Thing;CMD:PCLXL;", kNotSupported, -1 },
        { "MFG:VQ;MODEL:Thing;", kNotSupported, -1 },
        { "abc", kNotSupported, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        DeviceRegistry registry;
        EXPECT_EQ(registry.SelectFromDeviceID(c.id), c.result);
        // The index is compared only after success; the -1 in the refused rows is a filler.
        if (c.result == kOK) {
            EXPECT_EQ(registry.deviceIndex(), c.index);
        }
    }
    Kit kit;
    PrintContext ctx(&kit.services, 0, 0, 0);
    EXPECT_EQ(ctx.SelectDeviceByID("MFG:VQ;MDL:Rowlite Pro Color T73;CMD:PCL,PJL;"), kOK);
    // The context records the family name as the model, not the model text from the ID.
    EXPECT_STREQ(kit.services.modelName(), "ColorLaser");
}

TEST(DeviceID, ParsingModelLevelAndStatus)
{
    ParsedDeviceID parsed;
    ASSERT_EQ(ParseDeviceID("MFG:VQ;MDL:Inkdesk 3300;VSTATUS:$H$C,PH;", parsed), kOK);
    EXPECT_EQ(parsed.model, "Inkdesk 3300");
    // The status value ends at the comma, so the part after it is dropped.
    EXPECT_EQ(parsed.status, "$H$C");
    EXPECT_EQ(ParseDeviceID("MFG:VQ;", parsed), kBadDeviceID);
    // The status field's digits are hexadecimal: a bit of the value counts,
    // not of the character's code ("C" is 12, bit 2 set; its code 0x43 has
    // bit 2 clear).
    EXPECT_EQ(StatusFieldDigit("MFG:VQ;MDL:X;S:038000C", 9), 12);
    EXPECT_EQ(StatusFieldDigit("MFG:VQ;MDL:X;S:038000c", 9), 12);
    EXPECT_EQ(StatusFieldDigit("MFG:VQ;MDL:X;S:038000G", 9), -1);
    EXPECT_EQ(StatusFieldDigit("MFG:VQ;MDL:X;", 3), -1);
}

TEST(DeviceID, StatusDigitsOfTheVIPFamilyAreReadAsHex)
{
    DeviceServices services;
    // ";S:" then digits: 6 places on the duplex digit, 8 on the tray digit.
    services.SetDeviceID("MFG:VQ;MDL:Workline Pro 8010;S:038C0C0;", 3);
    KTGenericVIP printer(&services, 1);
    EXPECT_EQ(printer.FamilyFlagD(0), 1);         // "C": bit 2 of 12
    EXPECT_EQ(printer.MediaSourceAvailable(0), 1); // "C"
    // The printer was built with the earlier ID and still gives new answers, so the status is read
    // afresh at each call.
    services.SetDeviceID("MFG:VQ;MDL:Workline Pro 8010;S:038B0B0;", 3);
    EXPECT_EQ(printer.FamilyFlagD(0), 0);         // "B": 11, bit 2 clear
    EXPECT_EQ(printer.MediaSourceAvailable(0), 0);
    services.SetDeviceID("MFG:VQ;MDL:Workline Pro 8010;S:03840407;", 3);
    // A plain 4 also has bit 2 set, so the flag depends on the bit and not on one particular
    // digit.
    EXPECT_EQ(printer.FamilyFlagD(0), 1);
}

// The level decides how the status is read. Level 2 uses letter codes behind dollar signs; levels
// 1 and 3 use a digit followed by entries of eight characters, as in 2, C110AAAA, C208BBBB. Text
// that is too short for its form is a bad ID, while a readable status with the wrong pens is
// reported as unsuitable.
TEST(PenParsing, TheWillowFamilyReadsLetterAndEntryForms)
{
    DeviceServices services;
    services.SetDeviceID("MFG:VQ;MDL:Inkdesk 3300;VSTATUS:$H$C;", 2);
    KTWillow printer(&services, 0);
    ASSERT_EQ(printer.result(), kOK);
    EXPECT_EQ(printer.penType(), penBoth);
    const struct {
        const char* status;
        int32_t level;
        Result result;
        int32_t pen;
    } cases[] = {
        { "VSTATUS:$H$C;", 2, kOK, penBoth },
        { "VSTATUS:$H$A;", 2, kOK, penBlack },
        { "VSTATUS:$B$C;", 2, kOK, penColor },
        { "VSTATUS:$B$M;", 2, kOK, penUnknown },
        { "VSTATUS:$X$C;", 2, kPensUnsuitable, -1 },
        { "VSTATUS:$H;", 2, kBadDeviceID, -1 },
        { "VSTATUS:2C110AAAAC208BBBB;", 1, kOK, penBoth },
        { "VSTATUS:2C110AAAAC000BBBB;", 1, kOK, penBlack },
        { "VSTATUS:2C117AAAAC208BBBB;", 1, kOK, penBoth },
        { "VSTATUS:1C110AAAA;", 1, kPensUnsuitable, -1 },
        { "VSTATUS:28100000082000000;", 3, kOK, penBoth },
        { "VSTATUS:18200000000000000;", 3, kOK, penColor },
        { "VSTATUS:18300000000000000;", 3, kOK, penUnsuitable },
        { "VSTATUS:181F8000000000000;", 3, kPensUnsuitable, -1 },
        { "VSTATUS:Z;", 3, kBadDeviceID, -1 },
        { "VSTATUS:3810000;", 3, kBadDeviceID, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        services.SetDeviceID(std::string("MFG:VQ;MDL:Inkdesk 3300;") + c.status, c.level);
        // The pen starts at -1 and is looked at only after success, so the -1 in the failing rows
        // is never compared.
        int32_t pen = -1;
        EXPECT_EQ(printer.ReadPens(pen, 1), c.result);
        if (c.result == kOK) {
            EXPECT_EQ(pen, c.pen);
        }
    }
}

// With the black pen alone the constructor keeps asking until the services cancel, and it then
// stops before building its modes. The count still says 2, so code that walks the modes must
// expect null entries.
TEST(PenParsing, AMissingPenKeepsTheCheckWaitingUntilCancelled)
{
    DeviceServices services;
    services.SetDeviceID("MFG:VQ;MDL:Inkdesk 3300;VSTATUS:$H$A;", 2);
    KTWillow printer(&services, 0);
    EXPECT_EQ(printer.result(), kCancelled);
    EXPECT_EQ(printer.PrintModeCount(), 2); // no modes were built
    EXPECT_EQ(printer.PrintModeAt(0), nullptr);
}

// In the level 1 rows the digits at places 4 and 12, counted from zero, decide: -3 if both are
// set, -4 for the first alone, -5 for the second alone and 0 for neither.
TEST(InkWarnings, TheVIPFamilyReadsInkLevelsFromTheStatusField)
{
    DeviceServices services;
    services.SetDeviceID("MFG:VQ;MDL:Workline Pro 8010;", 1);
    KTGenericVIP printer(&services, 1);
    const struct {
        const char* field;
        int32_t level;
        Result warning;
    } cases[] = {
        { "2C1050000000500", 1, -3 },
        { "2C1050000000000", 1, -4 },
        { "2C1000000000D00", 1, -5 }, // D is 13: a low second pen
        { "2C1000000000000", 1, 0 },
        { "3C1050000000500", 1, 0 },  // not the expected field
        { "28102000082020000", 2, -3 },
        { "18102000000000000", 2, -4 },
        { "18302000000000000", 2, -10 },
        { "25200600", 3, -4 },
        { "2520062F", 3, -21 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        services.SetDeviceID(std::string("MFG:VQ;MDL:Workline Pro 8010;VSTATUS:") + c.field + ";", c.level);
        // The check runs against the ID just set, so one printer serves for the whole table.
        EXPECT_EQ(printer.AfterModeSelected(), c.warning);
    }
}

} // namespace context_test
