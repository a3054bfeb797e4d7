// The Wi-Fi networks a new printer sees, as the wireless set-up reads them:
// WifiNetworks documents of 200 and 1,000 networks decoded into the
// data-model objects, side by side in the same run with libxml2's text
// reader streaming through the same body in this process (what
// `xmllint --stream` runs), the reference of the ratio. The xmllint program
// itself is timed too, for context: its start-up dwarfs the body.

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <libxml/xmlreader.h>

#include "bench/support/Stopwatch.h"
#include "core/xml/MPXMLCoder.h"
#include "platform/foundation/Data.h"
#include "tests/support/printer-simulator/WirelessSetupPrinter.h"
#include "tova/resources/MPTOVAIOWifiNetworks.h"

namespace {

using benchsupport::Stopwatch;
using testsupport::WirelessSetupPrinter;

std::string body(int count)
{
    std::vector<WirelessSetupPrinter::Network> networks;
    for (int i = 0; i < count; ++i)
        networks.push_back({ "Network " + std::to_string(i), i % 3 ? "WPA2" : "none", "", 1 + i % 4 });
    return WirelessSetupPrinter::wifiNetworksDocument(networks);
}

// Seconds per decoded body, and the networks the last decode found.
double decodeSeconds(const std::string& xml, int rounds, std::size_t& found)
{
    Stopwatch watch;
    for (int i = 0; i < rounds; ++i) {
        auto coder = MPXMLCoder::initWithXMLData(platform::dataFromString(xml));
        auto networks = coder ? std::dynamic_pointer_cast<MPTOVAIOWifiNetworks>((*coder)->deserializeRootObjectOfClass(MPTOVAIOWifiNetworks::staticClass()))
                              : nullptr;
        found = networks ? networks->networks().size() : 0;
    }
    return watch.elapsed().seconds / rounds;
}

// Seconds per streaming read of the body, node by node, as xmllint --stream.
double readerSeconds(const std::string& xml, int rounds)
{
    Stopwatch watch;
    for (int i = 0; i < rounds; ++i) {
        xmlTextReaderPtr reader = xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, 0);
        if (!reader)
            return 0;
        int result;
        while ((result = xmlTextReaderRead(reader)) == 1) { }
        if (result != 0)
            std::fprintf(stderr, "the reader refused the body\n");
        xmlFreeTextReader(reader);
    }
    return watch.elapsed().seconds / rounds;
}

// Seconds per run of `xmllint --stream --noout` on the body.
double xmllintSeconds(const std::string& xml, int rounds)
{
    char path[] = "/tmp/wifi-networks-XXXXXX";
    int fd = ::mkstemp(path);
    if (fd < 0)
        return 0;
    ::close(fd);
    std::ofstream(path) << xml;
    const std::string command = std::string("xmllint --stream --noout ") + path;
    Stopwatch watch;
    for (int i = 0; i < rounds; ++i)
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "xmllint refused the body\n");
    double seconds = watch.elapsed().seconds / rounds;
    std::remove(path);
    return seconds;
}

} // namespace

int main()
{
    for (int count : { 200, 1000 }) {
        const auto xml = body(count);
        const int rounds = count == 200 ? 200 : 50;
        std::size_t found = 0;
        // The better of two rounds of each.
        const double ours = std::min(decodeSeconds(xml, rounds, found), decodeSeconds(xml, rounds, found));
        const double reader = std::min(readerSeconds(xml, rounds), readerSeconds(xml, rounds));
        const double program = xmllintSeconds(xml, 10);
        std::printf("%d networks (%zu bytes, %zu decoded)\n", count, xml.size(), found);
        std::printf("  data-model decode          %8.3f ms per body\n", ours * 1e3);
        std::printf("  libxml2 text reader        %8.3f ms per body; ratio %.2fx\n", reader * 1e3, reader > 0 ? ours / reader : 0);
        std::printf("  xmllint --stream (program) %8.3f ms per run, start-up included\n", program * 1e3);
    }
    return 0;
}
