// A printer's ConsumableConfigDyn of 4 and of 64 cartridges turned into
// cartridge records: the document decoded with the data-model coder and
// every entry made a record (colour, states, level, fitting numbers), as
// the supplies holder does with an answer. The reference, in the same run,
// is `xmllint --stream` reading the same body: one run given the file as
// many times as the records' side has rounds, less a run given it once,
// divided by the difference, so the program's start-up drops out. Prints
// the time per body on both sides and the ratio; the records' side also in
// processor time.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/Stopwatch.h"
#include "supplies/consumables/MPSupplyConsumableInfo.h"
#include "supplies/consumables/MPTOVADeviceSuppliesInfo.h"
#include "supplies/consumables/testing/SuppliesDocuments.h"
#include "tova/resources/MPTOVAConsumableConfigDyn.h"
#include "tova/testing/TOVAResourceCoding.h"

namespace supplies_bench {

using benchsupport::best;
using benchsupport::Stopwatch;
using benchsupport::Timing;

std::string documentOf(int cartridges)
{
    const char* codes[] = { "C", "M", "Y", "K", "PK", "LC", "LM", "G" };
    std::vector<suppliestest::Cartridge> entries;
    std::vector<suppliestest::Supported> supported;
    for (int i = 0; i < cartridges; ++i) {
        const char* code = codes[i % 8];
        entries.push_back({ "ink", code, "ok", i % 5 == 0 ? "low" : "ok", "VQ", std::to_string((i * 7) % 100), true,
            "SIM-" + std::to_string(i), "SIM-P" + std::to_string(i) });
        if (i < 8)
            supported.push_back({ "ink", code, { "SIM-" + std::to_string(i), "SIM-" + std::to_string(i) + "XL" } });
    }
    return suppliestest::consumableConfigDyn(entries, supported);
}

Timing recordsTime(const std::string& xml, int rounds, std::size_t& made)
{
    Stopwatch stopwatch;
    for (int i = 0; i < rounds; ++i) {
        auto config = tovatest::decodeResource<MPTOVAConsumableConfigDyn>(xml);
        if (!config) {
            std::fprintf(stderr, "the document did not decode\n");
            std::exit(1);
        }
        made += MPTOVADeviceSuppliesInfo::consumableInfosFromConfigDyn(*config).size();
    }
    return stopwatch.elapsed();
}

// Seconds for one run of xmllint --stream given the file `times` times.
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

// Seconds per body: many passes in one run, less one pass, the better of two.
double xmllintPerBody(const std::string& file, int times)
{
    auto once = [&] { return (xmllintSeconds(file, times) - xmllintSeconds(file, 1)) / (times - 1); };
    return std::max(0.0, std::min(once(), once()));
}

} // namespace supplies_bench

int main()
{
    using namespace supplies_bench;
    const auto folder = std::filesystem::temp_directory_path() / ("bench-supplies-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::printf("ConsumableConfigDyn into cartridge records, against xmllint --stream of the same body\n");
    std::printf("%-12s %10s %14s %14s %16s %8s\n", "cartridges", "bytes", "records ms", "records cpu ms", "xmllint ms", "ratio");
    for (int cartridges : { 4, 64 }) {
        const std::string xml = documentOf(cartridges);
        const auto file = (folder / ("config-" + std::to_string(cartridges) + ".xml")).string();
        std::ofstream(file) << xml;
        const int rounds = cartridges == 4 ? 2000 : 200;
        std::size_t made = 0;
        const Timing ours = best(recordsTime(xml, rounds, made), recordsTime(xml, rounds, made));
        if (made != std::size_t(cartridges) * rounds * 2) {
            std::fprintf(stderr, "made %zu records, expected %zu\n", made, std::size_t(cartridges) * rounds * 2);
            return 1;
        }
        const double tool = xmllintPerBody(file, rounds);
        const double perBody = ours.seconds / rounds;
        std::printf("%-12d %10zu %14.4f %14.4f %16.4f %8.2f\n", cartridges, xml.size(), perBody * 1e3, ours.cpuSeconds / rounds * 1e3,
            tool * 1e3, tool > 0 ? perBody / tool : 0.0);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
