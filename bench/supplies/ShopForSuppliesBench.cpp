// The shop-for-supplies ticket, two figures, each beside its reference in
// the same run:
// - A whole ticket from the printer simulator's shop-for-supplies printer
//   (the discovery tree, then five resources, then the XML written),
//   against the curl program fetching the tree and then the same five
//   documents with --parallel (two runs of curl a round), also less two
//   start-ups of curl (a run that reads /dev/null as a file).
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
#include <sys/resource.h>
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
    parallel += " >/dev/null 2>&1";
    Stopwatch stopwatch;
    if (std::system(("curl -sf -o /dev/null " + base + "/DevMgmt/DiscoveryTree.xml >/dev/null 2>&1").c_str()) != 0 || std::system(parallel.c_str()) != 0) {
        std::fprintf(stderr, "curl failed\n");
        std::exit(1);
    }
    return stopwatch.elapsed().seconds;
}

// Seconds for curl starting, reading nothing over the network and ending:
// the start-up that the two runs above pay on top of their transfers.
double curlStartSeconds()
{
    Stopwatch stopwatch;
    if (std::system("curl -sf -o /dev/null file:///dev/null >/dev/null 2>&1") != 0) {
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

// Processor time of the programs this one ran and waited for.
double childrenCPUSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto toSeconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

// Elapsed and processor seconds of one xmllint run given the file `times` times.
benchsupport::Timing xmllintTime(const std::string& file, int times)
{
    std::string command = "xmllint --stream --noout";
    for (int i = 0; i < times; ++i)
        command += " " + file;
    command += " >/dev/null 2>&1";
    const double cpu = childrenCPUSeconds();
    Stopwatch stopwatch;
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "xmllint failed on %s\n", file.c_str());
        std::exit(1);
    }
    return { stopwatch.elapsed().seconds, childrenCPUSeconds() - cpu };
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
    std::vector<double> ours, reference, startUp;
    for (int i = 0; i < kTickets; ++i) {
        ours.push_back(ticketSeconds(bytes));
        reference.push_back(curlSeconds(printer.baseURL()));
        startUp.push_back(curlStartSeconds());
    }
    const double ticket = benchsupport::median(ours), curl = benchsupport::median(reference);
    const double curlNet = std::max(0.0, curl - 2 * benchsupport::median(startUp));
    std::printf("A ticket from the printer simulator (tree, five reads, XML of %zu bytes), against curl: the tree, then the five with --parallel\n",
        bytes);
    std::printf("%-28s %12s\n", "", "ms/ticket");
    std::printf("%-28s %12.3f\n", "ticket", ticket * 1e3);
    std::printf("%-28s %12.3f\n", "curl (two runs)", curl * 1e3);
    std::printf("%-28s %12.3f\n", "curl less its start-ups", curlNet * 1e3);
    std::printf("ratio (ticket / curl): %.3f; against curl less its start-ups: %.3f\n\n", curl > 0 ? ticket / curl : 0.0,
        curlNet > 0 ? ticket / curlNet : 0.0);
    printer.stop();

    const std::string xml = consumablesOf(5u << 20);
    const auto file = std::filesystem::temp_directory_path() / ("bench-sfs-" + std::to_string(::getpid()) + ".xml");
    std::ofstream(file, std::ios::binary) << xml;
    std::size_t records = 0;
    // Rounds taking turns: the reader kReads times, then xmllint given the
    // file kReads times and once; the median round of each side.
    std::vector<double> readerWall, readerCPU, toolWall, toolCPU;
    for (int round = 0; round < 5; ++round) {
        Stopwatch stopwatch;
        for (int i = 0; i < kReads; ++i)
            (void)readerSeconds(xml, records);
        const auto ours = stopwatch.elapsed();
        readerWall.push_back(ours.seconds / kReads);
        readerCPU.push_back(ours.cpuSeconds / kReads);
        const auto many = xmllintTime(file.string(), kReads + 1), once = xmllintTime(file.string(), 1);
        toolWall.push_back(std::max(0.0, (many.seconds - once.seconds) / kReads));
        toolCPU.push_back(std::max(0.0, (many.cpuSeconds - once.cpuSeconds) / kReads));
    }
    using benchsupport::median;
    const double reader = median(readerWall), tool = median(toolWall), readerTime = median(readerCPU), toolTime = median(toolCPU);
    std::printf("The shop-for-supplies reader on a ConsumableConfigDyn of %zu bytes (%zu cartridges), against xmllint --stream --noout\n",
        xml.size(), records);
    std::printf("%-28s %12s %12s\n", "", "ms/document", "cpu ms");
    std::printf("%-28s %12.3f %12.3f\n", "reader", reader * 1e3, readerTime * 1e3);
    std::printf("%-28s %12.3f %12.3f\n", "xmllint --stream", tool * 1e3, toolTime * 1e3);
    std::printf("ratio (reader / xmllint): %.3f elapsed, %.3f processor\n", tool > 0 ? reader / tool : 0.0, toolTime > 0 ? readerTime / toolTime : 0.0);
    std::filesystem::remove(file);
    return 0;
}
