/*
 * Checks the Bonjour helpers that read printer attributes, device IDs and model names. The inputs
 * are literal dictionaries and strings, so neither a network nor a printer is needed. One test
 * reads attributes, two build and parse device IDs, and the last runs a table of names through the
 * product-line checks. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "discovery/bonjour/NSDictionary+GBBonjourPrintingAttributes.h"
#include "discovery/bonjour/NSString+NSStringDeviceIDExtension.h"
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"

namespace TXT = NSNetService_GBBonjourPrintingExtension;
namespace Attr = NSDictionary_GBBonjourPrintingAttributes;
namespace DevID = NSDictionary_GBBonjourPrinting1284DeviceID;
namespace IDs = NSString_NSStringDeviceIDExtension;
namespace Models = NSString_NSStringModelNameExtension;

TEST(BonjourTXT, AttributesFromDiscoveryInfo)
{
    DiscoveryInfo info { { "pdl", "application/pdf" }, { "adminurl", "http://10.0.0.5/" }, { "product", "(VQ X)" } };
    // A value without a comma is a list of one type.
    EXPECT_EQ(Attr::printerPDLMIMETypes(info)->size(), 1u);
    EXPECT_EQ(Attr::printerConfigurationURL(info), "http://10.0.0.5/");
    EXPECT_EQ(Attr::printerPPDProduct(info), "(VQ X)");
    // A value that is present but does not parse as a URL must give the same result as a missing
    // key.
    info["adminurl"] = "not a url";
    EXPECT_FALSE(Attr::printerConfigurationURL(info));
    // Without "pdl" the result is nothing at all, not an empty list.
    EXPECT_FALSE(Attr::printerPDLMIMETypes(DiscoveryInfo {}));
}

TEST(DeviceID, BuiltFromUSBKeysInFixedOrder)
{
    // The dictionary sorts usb_CLS before usb_MFG, yet MFG comes first in the result: the order is
    // the function's own. The closing ";" is left off.
    EXPECT_EQ(DevID::printer1284DeviceID({ { "usb_CLS", "PRINTER" }, { "usb_MFG", "VQ" } }), "MFG:VQ;CLS:PRINTER");
    EXPECT_EQ(DevID::printer1284DeviceID({ { "usb_Z", "1" }, { "usb_MDL", "K" }, { "usb_CMD", "PCL" } }),
        "MDL:K;CMD:PCL;Z:1");
    // "ty" also describes the printer, but only "usb_" keys count towards a device ID.
    EXPECT_FALSE(DevID::printer1284DeviceID({ { "ty", "VQ" } }));
    EXPECT_EQ(DevID::printerManufacturer({ { "usb_MFG", "VQ" } }), "VQ");
}

TEST(DeviceID, FieldsAndMakerCheck)
{
    // Of the four pieces, "URL:a:b" has one colon too many and the empty piece has none, so two
    // fields remain.
    auto fields = IDs::deviceIDFields("MFG:VQ;URL:a:b;;MDL:A");
    EXPECT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields.at("MFG"), "VQ");
    EXPECT_EQ(fields.at("MDL"), "A");
    EXPECT_EQ(IDs::deviceIDFields("A:1;A:2").at("A"), "2");
    // Blanks belong to the key and the value; nothing is trimmed.
    EXPECT_EQ(IDs::deviceIDFields(" K : v ").at(" K "), " v ");

    struct Case { const char* id; bool valid; };
    // Case is ignored and both parts are required: the right maker with the class SCANNER fails,
    // and so does another maker with the class PRINTER.
    for (auto c : { Case { "MFG:VQ;MDL:VQ Rowlite;CLS:PRINTER", true }, Case { "mfg:vq;cls:printer", true },
             Case { "MFG:Marsden Quilter;CLS:PRINTER;", true }, Case { "MFG:Other;CLS:PRINTER", false },
             Case { "MFG:VQ;CLS:SCANNER", false }, Case { "", false } })
        EXPECT_EQ(IDs::isValidPrinterDeviceIDString(c.id), c.valid) << c.id;
}

TEST(ModelNames, ProductLines)
{
    struct Case {
        const char* name;
        bool rowlite, color, duplex, draftmark, pro;
    };
    // The flags follow the order of the struct's fields. Some rows mark a boundary: "ROWLITE
    // T77dn" is a Rowlite but not a duplex one, since the duplex check minds the case; "CQ7nw"
    // counts as colour without the word; "Broadleaf Pro T77dw" counts as pro, but its "dw" does
    // not make it a duplex Rowlite.
    const Case cases[] = {
        { "VQ Rowlite Pro T77dn", true, false, true, false, false },
        { "VQ Rowlite T77x", true, false, true, false, false },
        { "VQ Rowlite T77w", true, false, false, false, false },
        { "VQ Color Rowlite T77nw", true, true, false, false, false },
        { "VQ Rowlite CQ7nw", true, true, false, false, false },
        { "VQ Rowlite T77 color", true, true, false, false, false },
        { "VQ ROWLITE T77dn", true, false, false, false, false },
        { "VQ Yarrowin Pro T77", false, false, false, false, true },
        { "VQ Broadleaf Pro T77dw", false, false, false, false, true },
        { "VQ Yarrowin T77", false, false, false, false, false },
        { "VQ Draftmark T77", false, false, false, true, false },
        { "VQ Kalvex T77", false, false, false, false, false },
        // Names that only contain the letters of a line name belong to none.
        { "World Printer 3000", false, false, false, false, false },
        { "Admin Console", false, false, false, false, false },
        { "Happy Printer", false, false, false, false, false },
        { "Carlton Office", false, false, false, false, false },
    };
    for (const auto& c : cases) {
        // Adds the model name to a failure message, which would otherwise not tell which row
        // failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Models::isRowliteDeviceModelName(c.name), c.rowlite);
        EXPECT_EQ(Models::isColorRowliteDeviceModelName(c.name), c.color);
        EXPECT_EQ(Models::isRowliteDeviceWithDuplexModelName(c.name), c.duplex);
        EXPECT_EQ(Models::isDraftmarkDeviceModelName(c.name), c.draftmark);
        EXPECT_EQ(Models::isYarrowinProDeviceModelName(c.name), c.pro);
    }
}
