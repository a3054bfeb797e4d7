/*
 * Checks the attribute reads with well-formed dictionaries and with ones whose values are missing
 * or of the wrong type. The first test covers the printer, its status and its margins; the second
 * builds a list of bins and follows it through lookup by name, merged media lists and duplex.
 */
#include "cloudprint/printers/NSDictionary+GBCPPrinterAttributes.h"

#include <gtest/gtest.h>

namespace cloud_print_attributes_test {

using platform::Value;
namespace Attributes = NSDictionary_AttributesAddition;
namespace Elements = NSDictionary_ProcessingElementsAddition;
namespace Bins = NSArray_InputBinsAddition;
namespace Bin = NSDictionary_InputBinAddition;

// Builds an input bin dictionary. A null plex leaves the key out altogether, which lets a test
// cover a bin without "plex" as well as one with an unexpected value.
Value bin(const char* name, Value sizes, Value types, Value plex = {})
{
    Value bin = Value::dictionary({ { "name", name }, { "supportedMediaSize", sizes }, { "supportedMediaType", types } });
    if (!plex.isNull())
        bin.set("plex", plex);
    return bin;
}

TEST(GBCPPrinterAttributes, PrinterAndStatus)
{
    Value attributes = Value::dictionary({
        { "makeAndModel", "VQ Example 1" },
        { "serialNumber", "SN0001" },
        { "ID", "42" },
        { "status", Value::dictionary({ { "connection", true } }) },
        { "processingElements", Value::dictionary({ { "marginType", Value::array({ "Margin", "MarginLess" }) } }) },
    });
    EXPECT_EQ(Attributes::makeAndModel(attributes), "VQ Example 1");
    EXPECT_EQ(Attributes::serialNumber(attributes), "SN0001");
    EXPECT_EQ(Attributes::printerID(attributes), "42");
    EXPECT_TRUE(NSDictionary_StatusAddition::isConnected(Attributes::status(attributes)));
    EXPECT_TRUE(Elements::isBorderLessAllowed(Attributes::supportedProcessingElements(attributes)));

    // Absent keys and values of other types read as nothing.
    Value wrong = Value::dictionary({
        { "makeAndModel", 7 },
        { "ID", Value::array({ "42" }) },
        { "status", "online" },
        { "processingElements", Value::array() },
    });
    EXPECT_EQ(Attributes::makeAndModel(wrong), std::nullopt);
    // "serialNumber" is the one key left out of this dictionary, so this covers absence, while its
    // neighbours cover a wrong type.
    EXPECT_EQ(Attributes::serialNumber(wrong), std::nullopt);
    EXPECT_EQ(Attributes::printerID(wrong), std::nullopt);
    EXPECT_TRUE(Attributes::status(wrong).isNull());
    // An empty array is still not a dictionary, so it reads as null.
    EXPECT_TRUE(Attributes::supportedProcessingElements(wrong).isNull());
    EXPECT_EQ(Attributes::makeAndModel(Value("not a dictionary")), std::nullopt);
    EXPECT_FALSE(NSDictionary_StatusAddition::isConnected(Value::dictionary({ { "state", "idle" } })));
    EXPECT_FALSE(NSDictionary_StatusAddition::isConnected(Value()));
    EXPECT_FALSE(NSDictionary_StatusAddition::isConnected(Value::dictionary({ { "connection", false } })));
    EXPECT_FALSE(Elements::isBorderLessAllowed(Value::dictionary({ { "marginType", Value::array({ "Margin" }) } })));
}

TEST(GBCPPrinterAttributes, InputBins)
{
    Value elements = Value::dictionary({
        { "inputBin",
            Value::array({
                bin("Tray1", Value::array({ "NaLetter_8.5x11in", "IsoA4_210x297mm" }), Value::array({ "Plain" }), "None"),
                // Not a dictionary: left out.
                "Tray9",
                bin("PhotoTray", Value::array({ "NaIndex_4x6_4x6in", "NaLetter_8.5x11in", 5 }),
                    Value::array({ "LightGlossy", "Plain" }), "AutoDuplex"),
            }) },
        { "quality", Value::array({ "Normal", 3, "FastDraft" }) },
        { "color", "Color" },
    });
    auto bins = Elements::supportedCPInputBins(elements);
    // The checks below dereference the optional, so the test must stop here if it is empty.
    ASSERT_TRUE(bins);
    ASSERT_EQ(bins->size(), 2u);
    // value_or turns a failed lookup into a null Value, whose name is nullopt, so the check fails
    // cleanly instead of throwing.
    EXPECT_EQ(Bin::name(Bins::CPInputBinWithName(*bins, "PhotoTray").value_or(Value())), "PhotoTray");
    EXPECT_EQ(Bins::CPInputBinWithName(*bins, "Tray9"), std::nullopt);
    EXPECT_EQ(Bins::CPInputBinWithName(*bins, std::nullopt), std::nullopt);

    auto sizes = Bins::supportedCPMediaSizes(*bins);
    // Sorting makes the check independent of the order in which the bins were merged.
    std::sort(sizes.begin(), sizes.end());
    // The number 5 is dropped and the letter size, held by both bins, appears once: 2 + 2 texts
    // give 3 sizes.
    EXPECT_EQ(sizes, (std::vector<std::string> { "IsoA4_210x297mm", "NaIndex_4x6_4x6in", "NaLetter_8.5x11in" }));
    auto types = Bins::supportedCPMediaTypes(*bins);
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<std::string> { "LightGlossy", "Plain" }));
    EXPECT_TRUE(Bins::isDuplexSupported(*bins));
    // With the first tray alone, whose plex is "None", no bin is left that supports duplex.
    EXPECT_FALSE(Bins::isDuplexSupported(std::vector<Value> { bins->at(0) }));

    EXPECT_EQ(Elements::supportedCPQuality(elements), (std::vector<std::string> { "Normal", "FastDraft" }));
    // "color" holds a single text, not a list, and is not wrapped into a list of one.
    EXPECT_EQ(Elements::supportedCPColor(elements), std::nullopt);
    EXPECT_EQ(Elements::supportedCPInputBins(Value::dictionary()), std::nullopt);

    // plex is a Value, not a text, so that a case can also carry null or a boolean.
    struct Case {
        Value plex;
        bool duplex;
    };
    // Covers both accepted texts, another text, a wrong case, an absent key and a boolean. The
    // streamed plex shows which case failed.
    for (const Case& c : { Case { "AutoDuplex", true }, Case { "Duplex", true }, Case { "None", false },
             Case { "duplex", false }, Case { Value(), false }, Case { true, false } })
        EXPECT_EQ(Bin::isDuplexSupported(bin("B", Value::array(), Value::array(), c.plex)), c.duplex) << c.plex;
    // A name that is not a text is no name.
    EXPECT_EQ(Bin::name(Value::dictionary({ { "name", 1 } })), std::nullopt);
}

} // namespace cloud_print_attributes_test
