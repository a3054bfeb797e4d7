// The shop-for-supplies ticket, two figures, each beside its reference in
// the same run:
// - A whole ticket from the printer simulator's shop-for-supplies printer
//   (the discovery tree, then five resources, then the XML written),
//   against the curl program fetching the tree and then the same five
//   documents with --parallel (two runs of curl a round).
// - The shop-for-supplies reader on a ConsumableConfigDyn of 5 MB, with the
//   handlers the consumables read registers, against `xmllint --stream
//   --noout` on the same file: one xmllint run given the file as many
//   times as the reader has rounds, less a run given it once, divided by
//   the difference, so the program's start-up drops out.
// Prints the time per ticket and per document on both sides and the ratio.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/Stopwatch.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "supplies/shopping/SFSTicket.h"
#include "supplies/shopping/SFSXMLReader.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVARequestProcessor.h"

namespace shop_for_supplies_bench {

using benchsupport::Stopwatch;

constexpr int kTickets = 40;
constexpr int kReads = 10;

// Seconds for one ticket, loaded to its end on this (main) thread.
double ticketSeconds(std::size_t& bytes)
{
    Stopwatch stopwatch;
    auto ticket = SFSTicket::ticketForPrinterAddress("127.0.0.1");
    std::optional<std::optional<platform::Error>> outcome;
    ticket->startDataLoadingWithCompletionBlock([&](const std::optional<platform::Error>& error) { outcome = error; });
    if (!platform::testing::spinUntil([&] { return outcome.has_value(); }, 60) || *outcome || !ticket->XMLRepresentation()) {
        std::fprintf(stderr, "the ticket failed\n");
        std::exit(1);
    }
    const double seconds = stopwatch.elapsed().seconds;
    bytes = ticket->XMLRepresentation()->size();
    return seconds;
}

// Seconds for curl reading the tree, then the five documents at once.
double curlSeconds(const std::string& base)
{
    const std::vector<std::string> documents { "ShopForSupplies.xml", "ProductConfigDyn.xml", "ConsumableConfigDyn.xml", "ProductStatusDyn.xml",
        "ProductUsageDyn.xml" };
    std::string parallel = "curl -sf --parallel --parallel-immediate";
    for (const auto& name : documents)
        parallel += " -o /dev/null " + base + "/ShopForSupplies/" + name;
    Stopwatch stopwatch;
    if (std::system(("curl -sf -o /dev/null " + base + "/DevMgmt/DiscoveryTree.xml").c_str()) != 0 || std::system(parallel.c_str()) != 0) {
        std::fprintf(stderr, "curl failed\n");
        std::exit(1);
    }
    return stopwatch.elapsed().seconds;
}

std::string consumablesOf(std::size_t bytes)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ccdyn:ConsumableConfigDyn "
                      "xmlns:dd=\"http://schemas.steward.example/schemas/imaging/con/dictionaries/1.0/\" "
                      "xmlns:ccdyn=\"http://schemas.steward.example/schemas/imaging/con/tova/consumableconfigdyn/2007/11/19\">\n";
    for (int i = 0; xml.size() < bytes; ++i)
        xml += "  <ccdyn:ConsumableInfo>\n    <ccdyn:ConsumableUniqueID>cartridge-" + std::to_string(i)
            + "</ccdyn:ConsumableUniqueID>\n    <dd:ConsumableLabelCode>K</dd:ConsumableLabelCode>\n    <dd:ProductNumber>SIM-"
            + std::to_string(i) + "</dd:ProductNumber>\n    <dd:ConsumableLifeState>\n      <dd:ConsumableState>ok</dd:ConsumableState>\n"
              "      <dd:MeasuredQuantityState>ok</dd:MeasuredQuantityState>\n    </dd:ConsumableLifeState>\n  </ccdyn:ConsumableInfo>\n";
    return xml + "</ccdyn:ConsumableConfigDyn>\n";
}

// Seconds for the reader on the document in 64 KiB pieces, as they arrive.
double readerSeconds(const std::string& xml, std::size_t& records)
{
    Stopwatch stopwatch;
    SFSXMLReader reader;
    const std::string info = "/ccdyn:ConsumableConfigDyn/ccdyn:ConsumableInfo";
    std::size_t ended = 0, fields = 0;
    reader.handleContainerForPath(info, [](const auto&) { }, [&] { ++ended; });
    for (const char* path : { "/ccdyn:ConsumableUniqueID", "/dd:ConsumableLabelCode", "/dd:ConsumableLifeState/dd:ConsumableState",
             "/dd:ConsumableLifeState/dd:MeasuredQuantityState", "/dd:ProductNumber" })
        reader.handleElementForPath(info + path, [&](const std::optional<std::string>& text, const auto&) { fields += text ? 1 : 0; });
    bool failed = false;
    reader.setErrorHandler([&](const platform::Error&) { failed = true; });
    constexpr std::size_t kPiece = 64 * 1024;
    for (std::size_t at = 0; at < xml.size(); at += kPiece) {
        const auto* begin = reinterpret_cast<const std::uint8_t*>(xml.data() + at);
        reader.parseDataChunk(platform::Data(begin, begin + std::min(kPiece, xml.size() - at)));
    }
    reader.finalizeParsing();
    const double seconds = stopwatch.elapsed().seconds;
    if (failed || fields != ended * 5) {
        std::fprintf(stderr, "the reader failed\n");
        std::exit(1);
    }
    records = ended;
    return seconds;
}

double xmllintSeconds(const std::string& file, int times)
{
    std::string command = "xmllint --stream --noout";
    for (int i = 0; i < times; ++i)
        command += " " + file;
    command += " >/dev/null 2>&1";
    Stopwatch stopwatch;
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "xmllint failed on %s\n", file.c_str());
        std::exit(1);
    }
    return stopwatch.elapsed().seconds;
}

} // namespace shop_for_supplies_bench

int main()
{
    using namespace shop_for_supplies_bench;
    testsupport::PrinterSimulator printer({ {}, "127.0.0.1", 0, false });
    if (!printer.start() || !printer.serveShopForSupplies(false)) {
        std::fprintf(stderr, "the printer simulator did not start\n");
        return 1;
    }
    MPTOVARequestProcessor::setHTTPPortForTesting(printer.port());
    std::size_t bytes = 0;
    (void)ticketSeconds(bytes); // the shared queue's threads started
    std::vector<double> ours, reference;
    for (int i = 0; i < kTickets; ++i) {
        ours.push_back(ticketSeconds(bytes));
        reference.push_back(curlSeconds(printer.baseURL()));
    }
    const double ticket = benchsupport::median(ours), curl = benchsupport::median(reference);
    std::printf("A ticket from the printer simulator (tree, five reads, XML of %zu bytes), against curl: the tree, then the five with --parallel\n",
        bytes);
    std::printf("%-28s %12s\n", "", "ms/ticket");
    std::printf("%-28s %12.3f\n", "ticket", ticket * 1e3);
    std::printf("%-28s %12.3f\n", "curl", curl * 1e3);
    std::printf("ratio (ticket / curl): %.3f\n\n", curl > 0 ? ticket / curl : 0.0);
    printer.stop();

    const std::string xml = consumablesOf(5u << 20);
    const auto file = std::filesystem::temp_directory_path() / ("bench-sfs-" + std::to_string(::getpid()) + ".xml");
    std::ofstream(file, std::ios::binary) << xml;
    std::size_t records = 0;
    std::vector<double> reads;
    for (int i = 0; i < kReads; ++i)
        reads.push_back(readerSeconds(xml, records));
    auto perBody = [&] { return (xmllintSeconds(file.string(), kReads) - xmllintSeconds(file.string(), 1)) / (kReads - 1); };
    const double tool = std::max(0.0, std::min(perBody(), perBody()));
    const double reader = benchsupport::median(reads);
    std::printf("The shop-for-supplies reader on a ConsumableConfigDyn of %zu bytes (%zu cartridges), against xmllint --stream --noout\n",
        xml.size(), records);
    std::printf("%-28s %12s\n", "", "ms/document");
    std::printf("%-28s %12.3f\n", "reader", reader * 1e3);
    std::printf("%-28s %12.3f\n", "xmllint --stream", tool * 1e3);
    std::printf("ratio (reader / xmllint): %.3f\n", tool > 0 ? reader / tool : 0.0);
    std::filesystem::remove(file);
    return 0;
}
