/*
 * Exercises the printer resources without a network, through three things a caller can see: the
 * XML text they write, the addresses they give and the identity of the child objects. Most tests
 * build objects by hand or fill them from short XML strings, then compare. The expected strings
 * fix the order of elements, the ns1 prefix and the trailing slashes, so a change to the coding or
 * address rules shows up here first.
 */
#include "cloudprint/resources/GBCloudPrintPrinter.h"

#include <gtest/gtest.h>

namespace cloud_print_printer_test {

// Wraps a literal in the data type that setupWithXMLData takes.
platform::Data bytes(std::string_view text)
{
    return platform::dataFromString(text);
}

TEST(GBCloudPrintPrinter, APartlyFilledPrinterWritesOnlyItsFields)
{
    auto printer = std::make_shared<GBCloudPrintPrinter>();
    printer->printerName = "Office";
    printer->serialNumber = "SN0001";
    const std::string text = printer->XMLString().value_or("");
    // Both elements and the closing tag are searched as one string, so the test also fails when
    // their order changes or when something is written between or after them.
    EXPECT_NE(text.find("<ns1:PrinterName>Office</ns1:PrinterName><ns1:PrinterSerialNumber>SN0001</ns1:PrinterSerialNumber></ns1:Printer>"),
        std::string::npos)
        << text;
    // The flag was never set, and an unset flag must not appear as "Offline".
    EXPECT_EQ(text.find("ConnectionState"), std::string::npos);
}

TEST(GBCloudPrintPrinter, FlagsAreExactWords)
{
    struct Case {
        const char* connection;
        const char* accepting;
        std::optional<bool> connected, accepts;
    };
    // The third row differs from the first only in letter case, yet both of its flags must end up
    // without a value.
    for (const Case& c : std::initializer_list<Case> {
             { "Online", "true", true, true }, { "Offline", "false", false, false },
             { "online", "TRUE", std::nullopt, std::nullopt } }) {
        // A new object for each row keeps the flags of one row from passing for the result of the
        // next.
        auto status = std::make_shared<GBCloudPrintPrinterStatus>();
        // Has to be set before the read, since the XML below holds no count and the later check is
        // about what survives.
        status->numberOfQueuedJobs = 4;
        // The read must succeed for the third row too: an unknown flag word costs the value, not
        // the whole document.
        ASSERT_TRUE(status->setupWithXMLData(bytes(std::string("<PrinterStatus><ConnectionState>") + c.connection
            + "</ConnectionState><PrinterIsAcceptingJobs>" + c.accepting + "</PrinterIsAcceptingJobs></PrinterStatus>")));
        EXPECT_EQ(status->connectionState, c.connected) << c.connection;
        EXPECT_EQ(status->acceptingJobs, c.accepts) << c.accepting;
        // Absent count keeps its value.
        EXPECT_EQ(status->numberOfQueuedJobs, 4);
        const std::string text = status->XMLString().value_or("");
        // Writes the status back and expects the element exactly when the flag has a value, which
        // ties reading and writing together.
        EXPECT_EQ(text.find("ConnectionState") != std::string::npos, c.connected.has_value()) << text;
    }
}

TEST(GBCloudPrintPrinter, Addresses)
{
    auto references = std::make_shared<GBCloudPrintPrinterReferences>();
    EXPECT_EQ(references->entryPoint(), "/devices/printers/");
    references->printerEmail = "office.printer@mail.example.com";
    // Only the at sign changes here, to %40; the dots stay as they are.
    EXPECT_EQ(references->entryPoint(), "/devices/printers/?emailid=office.printer%40mail.example.com");
    // Characters that would end the value or start another are escaped.
    references->printerEmail = "a&b=c#d+e@example.com";
    // Here & becomes %26, = becomes %3D, # becomes %23, + becomes %2B and @ becomes %40. A raw +
    // matters as well, since many query parsers read it as a space.
    EXPECT_EQ(references->entryPoint(), "/devices/printers/?emailid=a%26b%3Dc%23d%2Be%40example.com");

    auto printer = std::make_shared<GBCloudPrintPrinter>();
    auto link = std::make_shared<GBCloudPrintLink>();
    // No slash at the end, although the child addresses expected below have one before and one
    // after their path component.
    link->href = "/devices/printers/12";
    printer->setLink(link);
    auto status = std::make_shared<GBCloudPrintPrinterStatus>();
    printer->setStatus(status);
    auto supported = std::make_shared<GBCloudPrintPrinterSupportedProcessingElements>();
    printer->setSupportedProcessingElements(supported);
    EXPECT_EQ(status->entryPoint(), "/devices/printers/12/status/");
    EXPECT_EQ(supported->entryPoint(), "/devices/printers/12/supportedprocessingelements/");
    // Nothing to build an address from: no link and no parent.
    EXPECT_EQ(std::make_shared<GBCloudPrintPrinterStatus>()->entryPoint(), std::nullopt);
}

TEST(GBCloudPrintPrinter, ListsAndDefaults)
{
    auto margins = std::make_shared<GBCloudPrintPrinterMarginTypesSupported>();
    margins->setStrings({ "MarginLess", "Standard" });
    // The closing tag of the list is part of the searched text, so a third entry after "Standard"
    // would fail the test.
    EXPECT_NE(margins->XMLString().value_or("").find("<ns1:Margin>MarginLess</ns1:Margin><ns1:Margin>Standard</ns1:Margin></ns1:Margins>"),
        std::string::npos);
    auto sizes = std::make_shared<GBCloudPrintPrinterMediaSizesSupported>();
    sizes->setStrings({ "na_letter", "iso_a4" });
    // The default is given in addition to the two strings and must appear only as an attribute,
    // without a further Name element between them.
    sizes->defaultValue = "na_letter";
    const std::string text = sizes->XMLString().value_or("");
    EXPECT_NE(text.find("Default=\"na_letter\""), std::string::npos) << text;
    EXPECT_NE(text.find("<ns1:Name>na_letter</ns1:Name><ns1:Name>iso_a4</ns1:Name>"), std::string::npos) << text;

    auto printer = std::make_shared<GBCloudPrintPrinter>();
    // The input has no ns1 prefix although the written XML has one; the round trip at the end
    // covers the prefixed form.
    ASSERT_TRUE(printer->setupWithXMLData(bytes(
        "<Printer><PrinterEmailAddress><Link><href>/devices/printers/12/emailaddress/</href></Link>"
        "<EmailAddress>p@mail.example.com</EmailAddress></PrinterEmailAddress><PrinterName>Office</PrinterName>"
        "<ConnectionState>Online</ConnectionState><PrinterSupportedProcessingElements><InputBins>"
        "<InputBin><InputBinType>Main</InputBinType><Plex>AutoDuplex</Plex><Name>Tray1</Name>"
        "<MediaSizeNamesSupported Default=\"iso_a4\"><Name>iso_a4</Name><Name>na_letter</Name></MediaSizeNamesSupported>"
        "<MediaTypesSupported Default=\"Plain\"><Type>Plain</Type></MediaTypesSupported></InputBin>"
        "<InputBin><Name>Tray2</Name></InputBin></InputBins><Colors><Color>Color</Color><Color>Mono</Color></Colors>"
        "</PrinterSupportedProcessingElements><PrinterStatus><PrinterState>Idle</PrinterState></PrinterStatus></Printer>")));
    EXPECT_EQ(printer->printerEmail->email, "p@mail.example.com");
    // The e-mail object is the one child that gets no parent, which is why the next check finds
    // its address in the link from the XML.
    EXPECT_EQ(printer->printerEmail->parent(), nullptr);
    EXPECT_EQ(printer->printerEmail->entryPoint(), "/devices/printers/12/emailaddress/");
    EXPECT_EQ(printer->connectionState, true);
    auto bins = printer->supportedProcessingElements()->inputBinsSupported()->bins();
    // An assertion that stops the test, because the lines below index into the vector.
    ASSERT_EQ(bins.size(), 2u);
    EXPECT_EQ(bins[0]->plex, "AutoDuplex");
    EXPECT_EQ(bins[0]->mediaSizesSupported()->defaultValue, "iso_a4");
    EXPECT_EQ(bins[0]->mediaSizesSupported()->strings(), (std::vector<std::string> { "iso_a4", "na_letter" }));
    EXPECT_EQ(bins[0]->mediaSizesSupported()->parent(), bins[0]);
    EXPECT_EQ(printer->supportedProcessingElements()->colorSupported()->strings().size(), 2u);

    // Resolving again fills the same objects.
    auto status = printer->status();
    // Both pointers are kept from before the second read, so the checks below compare object
    // identity and not just equal content.
    auto supported = printer->supportedProcessingElements();
    // The state changes while the supported elements arrive as an empty element. The first must be
    // filled in place, and the second must not make the printer swap its object.
    ASSERT_TRUE(printer->setupWithXMLData(bytes("<Printer><PrinterStatus><PrinterState>Busy</PrinterState></PrinterStatus>"
                                                "<PrinterSupportedProcessingElements/></Printer>")));
    EXPECT_EQ(printer->status(), status);
    EXPECT_EQ(status->state, "Busy");
    EXPECT_EQ(printer->supportedProcessingElements(), supported);

    auto roundTrip = GBCloudPrintObject::fromXMLData<GBCloudPrintPrinter>(platform::dataFromString(printer->XMLString().value_or("")));
    // Stops the test before the next line follows a null pointer.
    ASSERT_NE(roundTrip, nullptr);
    EXPECT_TRUE(roundTrip->isEqual(*printer));
}

TEST(GBCloudPrintPrinter, ReferencesCompareWithoutLinksOrEmail)
{
    // Builds lists that agree in the printer name and differ only in the href and the e-mail, so
    // equality can hold only if both are ignored.
    auto make = [](const char* href, const char* email) {
        auto list = std::make_shared<GBCloudPrintPrinterReferences>();
        auto reference = std::make_shared<GBCloudPrintPrinterReference>();
        reference->printerName = "Office";
        auto link = std::make_shared<GBCloudPrintLink>();
        link->href = href;
        reference->setLink(link);
        list->setReferences({ reference });
        list->printerEmail = email;
        return list;
    };
    auto a = make("/devices/printers/1", "a@example.com");
    auto b = make("/devices/printers/2", "b@example.com");
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->references()[0]->parent(), a);

    auto printer = GBCloudPrintPrinter::printerWithReference(a->references()[0]);
    EXPECT_EQ(printer->printerName, "Office");
    // Compares pointers: the printer shares the link object of the reference, so a change made to
    // that link is seen through both.
    EXPECT_EQ(printer->link(), a->references()[0]->link());
    // An address taken from the object's own link is used as it stands, without an added slash.
    EXPECT_EQ(printer->entryPoint(), "/devices/printers/1");
}

} // namespace
