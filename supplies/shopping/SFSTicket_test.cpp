// The shop-for-supplies ticket against the printer simulator: the tree
// read once and cut short once the five resources are known, the printer's
// own copy of a set in place of a fresh read, supplies matched to
// consumables, the ticket read back with xmllint; a printer without the
// shop-for-supplies resource; the errors of an unreachable printer, a
// broken tree and a tree without the resources; two callers of one load;
// the shop-for-supplies printer's tickets against golden files (written
// from the ticket's table, sets in type order); bad input from a printer.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/XPath.h"
#include "supplies/shopping/SFSTicket.h"
#include "tova/testing/TOVASimulatorSession.h"

namespace sfs_ticket_test {

using platform::testing::spinUntil;
using tovatest::TOVASimulatorSession;

using platform::testing::xpath;

// The text of the first element of that local name.
std::string field(const std::string& xml, const std::string& localName)
{
    // An absent element and an empty one both give "" here, so tests that must tell them apart use
    // count() instead.
    return xpath(xml, "string((//*[local-name()=\"" + localName + "\"])[1])");
}

// The texts go in unescaped, so callers must pass addresses and types that are valid as XML text.
std::string entry(const std::string& uri, const std::string& type)
{
    return "<tova:SupportedTree><dd:ResourceURI>" + uri + "</dd:ResourceURI><dd:ResourceType>" + type
        + "</dd:ResourceType></tova:SupportedTree>";
}

// Declares the two prefixes that entry() uses; entries not built with it may use no others.
std::string tree(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><tova:DiscoveryTree xmlns:tova=\"http://schemas.steward.example/schemas/imaging/con/tova/"
           "2007/09/21\" xmlns:dd=\"http://schemas.steward.example/schemas/imaging/con/dictionaries/1.0/\">"
        + entries + "</tova:DiscoveryTree>";
}

// Product information as the ticket reads it (prefix "prdcfgdyn").
const char* const kProduct = "<?xml version=\"1.0\"?><prdcfgdyn2:ProductConfigDyn xmlns:prdcfgdyn2=\"urn:example:pc2\" "
                             "xmlns:prdcfgdyn=\"urn:example:pc\" xmlns:dd=\"urn:example:dd\"><prdcfgdyn:ProductInformation>"
                             "<dd:MakeAndModel>Example &amp; Co &lt;Model&gt;</dd:MakeAndModel><dd:UUID>uuid-1</dd:UUID>"
                             "<dd:SerialNumber>SER-1</dd:SerialNumber><dd:ProductNumber>PN-1</dd:ProductNumber>"
                             "</prdcfgdyn:ProductInformation></prdcfgdyn2:ProductConfigDyn>";

// The two supplies take different ways through the matching. The first has no unique id, so its
// model id SIM-K60 is compared with product numbers. The second has an id that no cartridge
// carries, so it must stay unmatched although it also gives a model id. The embedded status set is
// what should keep the status document from being read. Of the device id, the ticket uses the type
// and not the text.
const char* const kShop = "<?xml version=\"1.0\"?><ss:ShopForSuppliesRequest xmlns:ss=\"urn:example:ss\" xmlns:dd=\"urn:example:dd\">"
                          "<ss:LocaleInformationSources><ss:LocaleInformationSource><dd:Language>en-US</dd:Language>"
                          "</ss:LocaleInformationSource></ss:LocaleInformationSources>"
                          "<ss:Devices><ss:Device><ss:GloballyUniqueDeviceModelID type=\"model-kind\">MODEL-9</ss:GloballyUniqueDeviceModelID>"
                          "<ss:GloballyUniqueDeviceID type=\"serial\">ignored</ss:GloballyUniqueDeviceID><ss:Supplies>"
                          "<ss:Supply><ss:GloballyUniqueSupplyModelID type=\"pn\">SIM-K60</ss:GloballyUniqueSupplyModelID>"
                          "<dd:Level>30</dd:Level></ss:Supply>"
                          "<ss:Supply><ss:GloballyUniqueSupplyModelID>SIM-C61</ss:GloballyUniqueSupplyModelID>"
                          "<ss:UniqueSupplyID>no-such-cartridge</ss:UniqueSupplyID><dd:Level>40</dd:Level></ss:Supply>"
                          "</ss:Supplies></ss:Device></ss:Devices>"
                          "<ss:DeviceInfoSets><ss:DeviceInfoSet type=\"tova:vqTovaProductStatusDyn\">"
                          "<ss:DeviceInfoData><![CDATA[<status>printer copy</status>]]></ss:DeviceInfoData></ss:DeviceInfoSet>"
                          "</ss:DeviceInfoSets></ss:ShopForSuppliesRequest>";

// Gives each test a simulator session and a way to wait for a load. The printer is reached through
// a static call, so documents and request counts belong to the session's printer and not to a
// ticket.
class Ticket : public ::testing::Test {
protected:
    void SetUp() override { session.setUp(); }
    void TearDown() override { session.tearDown(); }
    static testsupport::PrinterSimulator& printer() { return TOVASimulatorSession::printer(); }

    // Loads a ticket for the simulator; the outcome, delivered on this thread.
    std::optional<platform::Error> load(SFSTicket& ticket)
    {
        // The outer optional tells whether the block has run, the inner one whether it brought an
        // error. With a single optional, success would look the same as still waiting.
        std::optional<std::optional<platform::Error>> outcome;
        ticket.startDataLoadingWithCompletionBlock([&](const std::optional<platform::Error>& error) {
            EXPECT_TRUE(platform::RunLoop::isMainThread());
            outcome = error;
        });
        EXPECT_TRUE(spinUntil([&] { return outcome.has_value(); }, 60));
        // If the block did not come in time, this error makes callers that expect success fail
        // too. Its domain differs from the ticket's, so it can't pass for a real failure.
        return outcome.value_or(platform::Error("test", 0));
    }

    TOVASimulatorSession session;
};

// Follows one printer that offers everything: the tree's entries, the embedded status set, both
// ways of matching a supply, and then a second load on the same ticket.
TEST_F(Ticket, DescribesThePrinterWithItsOwnSetsAndMatchedSupplies)
{
    // All five types, two without a leading "/", then a later usage entry
    // the reader never reaches.
    printer().setDocument("/DevMgmt/DiscoveryTree.xml",
        tree(entry("DevMgmt/ShopForSupplies.xml", "tova:vqTovaShopForSupplies") + entry("/DevMgmt/SFSProduct.xml", "tova:vqTovaProductConfigDyn")
            + entry("DevMgmt/ConsumableConfigDyn.xml", "tova:vqTovaConsumableConfigDyn")
            + entry("/DevMgmt/ProductStatusDyn.xml", "tova:vqTovaProductStatusDyn")
            + entry("/DevMgmt/ProductUsageDyn.xml", "tova:vqTovaProductUsageDyn")
            + entry("/DevMgmt/Elsewhere.xml", "tova:vqTovaProductUsageDyn")));
    printer().setDocument("/DevMgmt/ShopForSupplies.xml", kShop);
    printer().setDocument("/DevMgmt/SFSProduct.xml", kProduct);
    auto ticket = SFSTicket::ticketForPrinterAddress("127.0.0.1");
    ASSERT_TRUE(ticket);
    // The simulator does not listen on port 80, so the port has to show in the address.
    EXPECT_EQ(ticket->printerURL().absoluteString(), "http://127.0.0.1:" + std::to_string(printer().port()) + "/");
    // No error means success, and then XMLRepresentation() must be set; the two go together in
    // generateErrorFromOriginalError.
    EXPECT_FALSE(load(*ticket));
    const auto xml = ticket->XMLRepresentation();
    ASSERT_TRUE(xml);
    EXPECT_EQ(xpath(*xml, "name(/*)"), "ss:ShopForSuppliesRequest") << *xml;
    EXPECT_EQ(field(*xml, "Language"), "en-US");
    // The country element keeps the language's first part ("en" of
    // "en-US"), not the region: the service may read it so.
    EXPECT_EQ(field(*xml, "countryCodeAlpha2Type"), "en") << "the part before the dash, kept on purpose";
    EXPECT_EQ(xpath(*xml, "string(//*[local-name()=\"GloballyUniqueDeviceModelID\"]/@type)"), "model-kind");
    // The name crosses three steps: the reader decodes "&amp;", the writer escapes it again, and
    // xpath decodes it once more. Escaping left out or done twice would show here.
    EXPECT_EQ(field(*xml, "MakeAndModel"), "Example & Co <Model>");
    EXPECT_EQ(field(*xml, "SerialNumber"), "SER-1");
    // Counted, because field() would give "" for an empty date element as well.
    EXPECT_EQ(xpath(*xml, "count(//*[local-name()=\"BornOnDate\"])"), "0") << "an unknown date is left out";
    EXPECT_EQ(xpath(*xml, "count(//*[local-name()=\"Supply\"])"), "2");
    // By product number: the black cartridge; by a unique id nothing has: empty.
    EXPECT_EQ(xpath(*xml, "string((//*[local-name()=\"Supply\"])[1]/*[local-name()=\"ConsumableLabelCode\"])"), "K");
    EXPECT_EQ(xpath(*xml, "string((//*[local-name()=\"Supply\"])[1]/*[local-name()=\"Level\"])"), "30");
    // SIM-C61 is not tried as a product number, since this supply has a unique id.
    EXPECT_EQ(xpath(*xml, "string((//*[local-name()=\"Supply\"])[2]/*[local-name()=\"ConsumableLabelCode\"])"), "");
    EXPECT_EQ(xpath(*xml, "string((//*[local-name()=\"Supply\"])[2]/*[local-name()=\"GloballyUniqueSupplyID\"]/@type)"), "")
        << "an unknown type is written empty";
    // The printer's own status set; fresh reads of the rest.
    const std::string status = "//*[local-name()=\"DeviceInfoSet\"][@type=\"tova:vqTovaProductStatusDyn\"]";
    EXPECT_EQ(xpath(*xml, "string(" + status + "/*[local-name()=\"DeviceInfoData\"])"), "<status>printer copy</status>");
    // The type comes from the shop document's device id element, whose own text, "ignored", is not
    // used.
    EXPECT_EQ(xpath(*xml, "string(" + status + "/*[local-name()=\"DeviceInfoDeviceID\"]/@type)"), "serial");
    // One embedded set (status) and three fresh ones: product, consumables and usage.
    EXPECT_EQ(xpath(*xml, "count(//*[local-name()=\"DeviceInfoSet\"])"), "4");
    const std::string usage = "string(//*[local-name()=\"DeviceInfoSet\"][@type=\"tova:vqTovaProductUsageDyn\"]/*[local-name()=\"DeviceInfoData\"])";
    EXPECT_EQ(xpath(*xml, usage), *printer().document("/DevMgmt/ProductUsageDyn.xml")) << "as the printer sent it";
    // Zero requests shows that the status read was cancelled before it began, not just left out of
    // the ticket afterwards.
    EXPECT_EQ(printer().requestCount("/DevMgmt/ProductStatusDyn.xml"), 0u) << "the printer's copy is used";
    EXPECT_EQ(printer().requestCount("/DevMgmt/Elsewhere.xml"), 0u) << "the tree is read no further than its fifth type";

    // A second load reads the resources again, not the tree.
    EXPECT_FALSE(load(*ticket));
    // The finished discovery stays with the ticket, so its count remains 1 while the shop
    // document, read once per load, reaches 2.
    EXPECT_EQ(printer().requestCount("/DevMgmt/DiscoveryTree.xml"), 1u);
    EXPECT_EQ(printer().requestCount("/DevMgmt/ShopForSupplies.xml"), 2u);
}

// The tree is the simulator's own here, and just the product document is replaced. Without a shop
// record the ticket rests on the product and consumable records, and no read is skipped in favour
// of an embedded copy.
TEST_F(Ticket, WithoutItsOwnResourceThePrinterStillGetsATicket)
{
    printer().setDocument("/DevMgmt/ProductConfigDyn.xml", kProduct);
    auto ticket = SFSTicket::ticketForPrinterAddress("127.0.0.1");
    // Two callers join one load; each hears once, on its thread.
    int calls = 0;
    // This block writes to a local variable, so the test must see it run before it returns; the
    // wait for calls == 1 below does that.
    ticket->startDataLoadingWithCompletionBlock([&](const std::optional<platform::Error>& error) {
        EXPECT_FALSE(error);
        ++calls;
    });
    EXPECT_TRUE(ticket->isDataLoadingInProgress());
    // Starts while the first load is under way, so its block joins the waiting list and no second
    // discovery is made.
    EXPECT_FALSE(load(*ticket));
    // load() returns after its own block. Waiting here as well avoids relying on the order in
    // which the two blocks arrive.
    EXPECT_TRUE(spinUntil([&] { return calls == 1; }));
    // Two separate loads would have read the tree twice.
    EXPECT_EQ(printer().requestCount("/DevMgmt/DiscoveryTree.xml"), 1u);
    const auto xml = ticket->XMLRepresentation();
    ASSERT_TRUE(xml);
    EXPECT_EQ(field(*xml, "Language"), "");
    EXPECT_EQ(xpath(*xml, "string(//*[local-name()=\"GloballyUniqueDeviceModelID\"]/@type)"), "");
    EXPECT_EQ(xpath(*xml, "count(//*[local-name()=\"Supplies\"]/*)"), "0");
    // Looks at the raw text, because xpath can't tell a self-closed element from a start and end
    // tag with nothing between them.
    EXPECT_NE(xml->find("<ss:Supplies/>"), std::string::npos);
    EXPECT_EQ(field(*xml, "ProductNumber"), "PN-1");
    // With no embedded copies, status and usage are both read fresh.
    EXPECT_EQ(xpath(*xml, "count(//*[local-name()=\"DeviceInfoSet\"])"), "4") << "product, consumables, status and usage";
    EXPECT_EQ(xpath(*xml, "count(//*[local-name()=\"DeviceInfoDeviceID\"][@type])"), "0") << "no device id type known";
}

// Each row breaks the discovery stage in its own way, so the error comes through discoveryFinished
// and the resource reads are not started.
TEST_F(Ticket, FailuresGiveTheirCodes)
{
    // The tree is what the simulator serves, or none to leave its document alone. The last field
    // tells whether the error must carry the reader's message.
    struct Case {
        const char* name;
        std::optional<std::string> tree;
        const char* address;
        long code;
        bool message;
    };
    // The codes follow the cause's domain: a connection that fails gives 1 and a document that
    // can't be parsed gives 3. A tree that names no wanted type gives neither kind of cause, so
    // the code stays at 2.
    const Case cases[] = {
        { "unreachable", std::nullopt, "127.0.0.2", 1, false },
        { "a broken tree", std::string("<tova:DiscoveryTree><oops></tova:DiscoveryTree>"), "127.0.0.1", 3, true },
        { "none of the resources", tree(entry("/DevMgmt/MediaCap.xml", "tova:vqTovaMediaCap")), "127.0.0.1", 2, false },
        { "an empty answer", std::string(), "127.0.0.1", 2, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The printer is not reset between rows, so a tree stays until the next row replaces it.
        // The first row needs none, as it asks another address.
        if (c.tree)
            printer().setDocument("/DevMgmt/DiscoveryTree.xml", *c.tree);
        auto ticket = SFSTicket::ticketForPrinterAddress(c.address);
        ASSERT_TRUE(ticket);
        auto error = load(*ticket);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), kSFSTicketDataLoadingErrorDomain);
        EXPECT_EQ(error->code(), c.code);
        // The message sits in the cause's user info, which generateErrorFromOriginalError passes
        // on; only the broken tree is expected to have one.
        EXPECT_EQ(error->userInfo()["com.vq.ShopForSupplies.XMLReaderErrorInfo"].asString() != nullptr, c.message);
        // A failed load must leave no ticket, since callers take a set ticket for success.
        EXPECT_FALSE(ticket->XMLRepresentation());
    }
    // Without an address there is no URL to build, so no ticket is made and there is nothing to
    // load.
    EXPECT_FALSE(SFSTicket::ticketForPrinterAddress(""));
}

// Cancelling straight after the start catches the load in its first stage, where the ticket drops
// both the waiting block and the unfinished discovery.
TEST_F(Ticket, CancellingCallsNoBlock)
{
    auto ticket = SFSTicket::ticketForPrinterAddress("127.0.0.1");
    bool called = false;
    ticket->startDataLoadingWithCompletionBlock([&](const auto&) { called = true; });
    ticket->cancelDataLoading();
    // A later load still completes, and the cancelled block stays silent.
    EXPECT_FALSE(load(*ticket));
    EXPECT_FALSE(called);
}

// Looks below the directory named by the environment variable, or below the current one. A file
// that can't be opened gives an empty text, so callers must check for that before comparing.
std::string goldenFile(const std::string& name)
{
    const char* source = std::getenv("STEWARD_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/supplies/shopping/testdata/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// xmllint's verdict on a text: 0 when well-formed.
int xmllintStatus(const std::string& document)
{
    // The process id in the name keeps test processes that run side by side from overwriting each
    // other's file.
    auto file = std::filesystem::temp_directory_path() / ("sfs-ticket-" + std::to_string(::getpid()) + ".xml");
    // The temporary stream is closed at the end of this statement, so the document is complete on
    // disk before xmllint opens it.
    std::ofstream(file, std::ios::binary) << document;
    // Any other status counts as a failure, and that includes a shell that finds no xmllint.
    const int status = std::system(("xmllint --noout '" + file.string() + "' >/dev/null 2>&1").c_str());
    std::filesystem::remove(file);
    return status;
}

// The golden files give every element of the ticket's table: the printer's
// identity, the locale (the country element keeps the language's first
// part, "en" of "en-US", as the service may read it so), each supply with
// its matching consumable (by unique id, then by product number), and the
// sets as the printer sent them, a "]]>" in them split across two CDATA
// sections.
TEST_F(Ticket, TheShopForSuppliesPrintersTicketsMatchTheirGoldenFiles)
{
    // statusReads is the expected count for the status and the usage document alike, since the
    // printer embeds both sets or neither.
    struct Case {
        bool embeddedSets;
        const char* golden;
        std::size_t statusReads;
    };
    for (const Case& c : { Case { false, "ticket.golden.xml", 1 }, Case { true, "ticket-embedded-sets.golden.xml", 0 } }) {
        SCOPED_TRACE(c.golden);
        // Clears what the previous row left, so that the request counts below belong to this load
        // alone.
        printer().reset();
        ASSERT_TRUE(printer().serveShopForSupplies(c.embeddedSets));
        auto ticket = SFSTicket::ticketForPrinterAddress("127.0.0.1");
        EXPECT_FALSE(load(*ticket));
        const auto xml = ticket->XMLRepresentation();
        ASSERT_TRUE(xml);
        const std::string golden = goldenFile(c.golden);
        // Stops here when the golden file was not found; otherwise the comparison would report a
        // difference that says nothing about the ticket.
        ASSERT_FALSE(golden.empty());
        EXPECT_EQ(xmllintStatus(golden), 0);
        EXPECT_EQ(xmllintStatus(*xml), 0);
        // Compares the whole text, so a change in element order, attribute order or spacing needs
        // new golden files even when the XML means the same.
        EXPECT_EQ(*xml, golden);
        EXPECT_EQ(printer().requestCount("/ShopForSupplies/NotRead.xml"), 0u) << "the tree is read no further than its fifth type";
        // Read once without embedded sets, and not at all when the printer sends its own copies.
        EXPECT_EQ(printer().requestCount("/ShopForSupplies/ProductStatusDyn.xml"), c.statusReads);
        EXPECT_EQ(printer().requestCount("/ShopForSupplies/ProductUsageDyn.xml"), c.statusReads);
    }
}

// What a printer may send that the ticket must not take in: each case
// changes the shop-for-supplies printer; the ticket is still made (or the
// load fails with its code), without the spoilt part and without reading
// anything but the printer's own resources.
TEST_F(Ticket, BadInputFromThePrinter)
{
    // A second printer on another loopback address. Nothing may be read from it, so its request
    // count shows whether an address or an entity led the ticket off the printer.
    testsupport::PrinterSimulator elsewhere({ {}, "127.0.0.3", 0, false });
    ASSERT_TRUE(elsewhere.start());
    const std::string other = "http://127.0.0.3:" + std::to_string(elsewhere.port());
    const std::string set = "//*[local-name()=\"DeviceInfoSet\"]";
    // Lists the set types in document order. XPath counts from 1, and the brackets around the
    // expression make the position count over the whole document rather than within one parent.
    auto sets = [&](const std::string& xml) {
        std::vector<std::string> types;
        const std::string count = xpath(xml, "count(" + set + ")");
        for (int i = 1; i <= std::atoi(count.c_str()); ++i)
            types.push_back(xpath(xml, "string((" + set + ")[" + std::to_string(i) + "]/@type)"));
        return types;
    };
    // In the order the ticket writes its sets, by type. The rows below pick from it by index: 0
    // consumables, 1 product, 2 status, 3 usage.
    const std::vector<std::string> all { "tova:vqTovaConsumableConfigDyn", "tova:vqTovaProductConfigDyn", "tova:vqTovaProductStatusDyn",
        "tova:vqTovaProductUsageDyn" };
    // 10,000 start tags and no end tag: the document is both very deep and unfinished.
    std::string deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<a>";
    using Fault = testsupport::PrinterSimulator::Fault;
    // arrange changes the printer after it has been set up, and the other fields tell what the
    // ticket must still contain.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> sets; // of the ticket made
        std::string serialNumber;
    };
    const std::string serial = "Virtual_EXAMPLE0000001";
    // Replaces the first place where the text occurs in the served tree. The assertion leaves just
    // this lambda when the text is not found, and the row then goes on with the tree unchanged.
    auto withTreeEntry = [&](const std::string& from, const std::string& to) {
        auto tree = *printer().document("/DevMgmt/DiscoveryTree.xml");
        const auto at = tree.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        tree.replace(at, from.size(), to);
        printer().setDocument("/DevMgmt/DiscoveryTree.xml", tree);
    };
    const Case cases[] = {
        { "an error page for the status", [&] {
             Fault page;
             // The status read ends with an error, so the builder's put leaves its set out. The
             // load still succeeds, because the other reads gave their records.
             page.status = 500;
             printer().setFault("/ShopForSupplies/ProductStatusDyn.xml", page);
         },
            { all[0], all[1], all[3] }, serial },
        { "no product (404)", [&] { printer().removeDocument("/ShopForSupplies/ProductConfigDyn.xml"); }, { all[0], all[2], all[3] }, "" },
        { "a usage document cut short", [&] {
             Fault cut;
             // Part of the usage arrives before the answer breaks off. It must not be embedded, as
             // the service could not tell it from a whole document.
             cut.body = testsupport::PrinterSimulator::BodyFault::Truncated;
             printer().setFault("/ShopForSupplies/ProductUsageDyn.xml", cut);
         },
            { all[0], all[1], all[2] }, serial },
        { "100 MB of usage", [&] {
             Fault huge;
             // 100u << 20 is 104,857,600 bytes of padding.
             huge.padding = 100u << 20;
             printer().setFault("/ShopForSupplies/ProductUsageDyn.xml", huge);
         },
            { all[0], all[1], all[2] }, serial },
        { "consumables nested 10,000 deep", [&] { printer().setDocument("/ShopForSupplies/ConsumableConfigDyn.xml", deep); },
            { all[1], all[2], all[3] }, serial },
        { "a status document with an entity", [&] {
             // The entity points to the second printer, so a reader that resolved it would show up
             // in that printer's request count.
             printer().setDocument("/ShopForSupplies/ProductStatusDyn.xml", "<!DOCTYPE r [<!ENTITY a SYSTEM \"" + other + "/x\">]><r>&a;</r>");
         },
            { all[0], all[1], all[3] }, serial },
        { "usage that is no UTF-8", [&] { printer().setDocument("/ShopForSupplies/ProductUsageDyn.xml", "<?xml version=\"1.0\"?><r>\xff</r>"); },
            { all[0], all[1], all[2] }, serial },
        { "the product on another host", [&] { withTreeEntry("ShopForSupplies/ProductConfigDyn.xml", other + "/ShopForSupplies/ProductConfigDyn.xml"); },
            { all[0], all[2], all[3] }, "" },
        { "the status on another scheme", [&] { withTreeEntry("/ShopForSupplies/ProductStatusDyn.xml", "file:///etc/hostname"); },
            { all[0], all[1], all[3] }, serial },
        { "the usage on a host-relative address", [&] { withTreeEntry("ShopForSupplies/ProductUsageDyn.xml", "//127.0.0.3:" + std::to_string(elsewhere.port()) + "/u.xml"); },
            { all[0], all[1], all[2] }, serial },
        { "a type listed twice: the later entry counts", [&] {
             // Puts a whole product entry for /Missing.xml in front of the shop entry. The new
             // text ends by opening the shop entry again, which keeps the tree well formed. The
             // true product entry has to come later in the tree and win, or the product set and
             // the serial number would be lost.
             withTreeEntry("<dd:ResourceURI>/ShopForSupplies/ShopForSupplies.xml",
                 "<dd:ResourceURI>/Missing.xml</dd:ResourceURI><dd:ResourceType>tova:vqTovaProductConfigDyn</dd:ResourceType></tova:SupportedTree>"
                 "<tova:SupportedTree><dd:ResourceURI>/ShopForSupplies/ShopForSupplies.xml");
         },
            all, serial },
        { "a tree cut inside an entry", [&] {
             auto tree = *printer().document("/DevMgmt/DiscoveryTree.xml");
             // The text stops just before the status address, so neither status nor usage becomes
             // known. What was found up to there is enough for discoveryFinished to start the
             // reads.
             printer().setDocument("/DevMgmt/DiscoveryTree.xml", tree.substr(0, tree.find("ShopForSupplies/ProductStatusDyn.xml")));
         },
            { all[0], all[1] }, serial },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: reset first, then the printer's documents, then arrange, which edits
        // the documents just served.
        printer().reset();
        elsewhere.resetLog();
        ASSERT_TRUE(printer().serveShopForSupplies(false));
        c.arrange();
        auto ticket = SFSTicket::ticketForPrinterAddress("127.0.0.1");
        EXPECT_FALSE(load(*ticket));
        const auto xml = ticket->XMLRepresentation();
        ASSERT_TRUE(xml);
        // Checked before the contents, since spoilt input that got into the ticket could leave XML
        // that xpath can't read.
        EXPECT_EQ(xmllintStatus(*xml), 0) << *xml;
        EXPECT_EQ(sets(*xml), c.sets);
        // The serial number comes from the product document alone, so the rows that lose that
        // document expect it empty.
        EXPECT_EQ(field(*xml, "SerialNumber"), c.serialNumber);
        // The shop document is untouched in these rows, so both of its supplies must appear
        // whatever happened to the other reads.
        EXPECT_EQ(xpath(*xml, "count(//*[local-name()=\"Supply\"])"), "2") << "the printer's own resource still read";
        EXPECT_EQ(elsewhere.requestCount(), 0u) << "nothing read from another host";
    }
    elsewhere.stop();
}

} // namespace sfs_ticket_test
