// Decodes a 1 MB document shaped like the printers' data-model answers by
// key with MPXMLCoder, and parses the same bytes into a tree with libxml2
// alone, in one run. Prints both times (best thread CPU time of many
// interleaved rounds), their ratio and the memory each tree holds.

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <libxml/parser.h>

#include "core/xml/MPXMLCoder.h"

namespace {

// Compares keyed decoding of an XML document of about 1 MB with a libxml2 parse of the same bytes,
// in time and in heap held. makeDocument repeats a consumable record until the size is reached;
// ConsumableConfig asks the coder for the array of records, and each Consumable then reads its own
// fields by key. main first measures the heap of the two trees, one after the other, and then
// times three lambdas in interleaved rounds: the bare parse, the full keyed decode and the
// building of the coder's tree alone. The last shows how much of the keyed time is parsing.
struct Consumable : MPXMLCoding {
    std::optional<std::string> label, station, color, state, serial, productNumber, brand, installDate;
    platform::Value percent, pages, capacity;
    bool initWithXMLCoder(MPXMLCoder& coder) override
    {
        label = coder.decodeStringForKey("ConsumableLabelCode");
        station = coder.decodeStringForKey("ConsumableStation");
        color = coder.decodeStringForKey("MarkerColor");
        state = coder.decodeStringForKey("ConsumableState");
        serial = coder.decodeStringForKey("SerialNumber");
        productNumber = coder.decodeStringForKey("ProductNumber");
        brand = coder.decodeStringForKey("Brand");
        // A slash steps into a child element: this reads Date inside Installation. Keys leave out
        // the namespace prefixes, although the document uses dd for one and ccdyn for the other.
        installDate = coder.decodeStringForKey("Installation/Date");
        percent = coder.decodeNumberForKey("ConsumablePercentageLevelRemaining");
        pages = coder.decodeNumberForKey("Installation/PagesSinceInstall");
        capacity = coder.decodeNumberForKey("Capacity/MaxCapacity");
        // The result does not depend on what was found, so a record lacking some elements is still
        // accepted.
        return true;
    }
};

struct ConsumableConfig : MPXMLCoding {
    std::optional<std::string> revision;
    std::vector<std::shared_ptr<Consumable>> consumables;
    bool initWithXMLCoder(MPXMLCoder& coder) override
    {
        revision = coder.decodeStringForKey("Version/Revision");
        // Without an array the list becomes empty instead of staying unset, so main can read its
        // size directly.
        consumables = coder.decodeArrayOfObjects<Consumable>("ConsumableInfo").value_or(decltype(consumables)());
        return true;
    }
};

// The size is tested before each record is added, so the result passes targetBytes by at most one
// record plus the closing tag. The content depends only on the index, which makes each run decode
// identical bytes.
std::string makeDocument(std::size_t targetBytes)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<ccdyn:ConsumableConfigDyn xmlns:ccdyn=\"http://www.example.com/schemas/imaging/con/tova/consumableconfigdyn/2007/11/19\" "
                      "xmlns:dd=\"http://www.example.com/schemas/imaging/con/dictionaries/1.0/\" "
                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                      " <dd:Version><dd:Revision>R119</dd:Revision><dd:Date>2010-08-31</dd:Date></dd:Version>\n";
    const char* colors[] = { "Cyan", "Magenta", "Yellow", "Black" };
    for (int i = 0; xml.size() < targetBytes; ++i) {
        std::string n = std::to_string(i);
        // Record 103 shows the cycles: 103 % 4 is 3, so the color is Black, the label B and the
        // station 3; the level is 103 % 101, or 2, and the capacity 200 + 103 % 7, or 205. The
        // brand holds an escaped ampersand, so both parsers have an entity to resolve. Unit and
        // Warranty are parsed but never asked for by key.
        xml += " <ccdyn:ConsumableInfo>\n"
               "  <dd:ConsumableLabelCode>" + std::string(colors[i % 4]).substr(0, 1) + "</dd:ConsumableLabelCode>\n"
               "  <dd:ConsumableStation>" + std::to_string(i % 4) + "</dd:ConsumableStation>\n"
               "  <dd:MarkerColor>" + colors[i % 4] + "</dd:MarkerColor>\n"
               "  <dd:ConsumableState>ok</dd:ConsumableState>\n"
               "  <dd:ConsumablePercentageLevelRemaining>" + std::to_string(i % 101) + "</dd:ConsumablePercentageLevelRemaining>\n"
               "  <dd:SerialNumber>SN" + n + "</dd:SerialNumber>\n"
               "  <dd:ProductNumber>EX" + n + "A</dd:ProductNumber>\n"
               "  <dd:Brand>Example &amp; Co.</dd:Brand>\n"
               "  <ccdyn:Installation><dd:Date>2014-03-05</dd:Date><dd:PagesSinceInstall>" + n + "</dd:PagesSinceInstall></ccdyn:Installation>\n"
               "  <ccdyn:Capacity><dd:MaxCapacity>" + std::to_string(200 + i % 7) + "</dd:MaxCapacity><dd:Unit>impressions</dd:Unit></ccdyn:Capacity>\n"
               "  <dd:Warranty><dd:ExpirationDate>2016-01-01</dd:ExpirationDate><dd:State>valid</dd:State></dd:Warranty>\n"
               " </ccdyn:ConsumableInfo>\n";
    }
    return xml + "</ccdyn:ConsumableConfigDyn>\n";
}

// Bytes that malloc currently counts as handed out. Only the difference between two readings means
// something, and whatever is allocated between them is included.
std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// CPU time of this thread, so that other processes on a busy machine
// count as little as possible.
double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class F>
double fastestSeconds(int rounds, F&& body)
{
    // Higher than any real run, so the first round always sets it.
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        double start = threadSeconds();
        body();
        best = std::min(best, threadSeconds() - start);
    }
    return best;
}

} // namespace

int main()
{
    const std::string xml = makeDocument(1 << 20);
    const platform::Data data(xml.begin(), xml.end());
    std::size_t decodedCount = 0;

    // The coder, its tree and the decoded records are all destroyed when the lambda returns, so
    // their release is part of the time, as xmlFreeDoc is for the bare parse.
    auto keyed = [&] {
        auto coder = MPXMLCoder::initWithXMLData(data);
        auto config = (*coder)->deserializeRootObject<ConsumableConfig>();
        decodedCount = config->consumables.size();
    };
    auto bare = [&] {
        xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
        xmlFreeDoc(doc);
    };

    // Memory each tree holds while it is alive.
    std::size_t before = heapInUse();
    auto coder = MPXMLCoder::initWithXMLData(data);
    // Read while coder is still alive; the difference is what the coder and its tree hold.
    std::size_t keyedTree = heapInUse() - before;
    // Assigning an error replaces the coder held in the result and so releases its tree. This has
    // to come before the next baseline, or the release would distort the libxml2 figure.
    coder = platform::Error("", 0);
    before = heapInUse();
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    std::size_t bareTree = heapInUse() - before;
    xmlFreeDoc(doc);

    // One untimed run of each, so that first-use setup in the libraries and the allocator is done
    // before timing starts.
    bare();
    keyed();
    auto treeOnly = [&] { auto parsed = MPXMLCoder::initWithXMLData(data); };
    double keyedSeconds = 1e9, bareSeconds = 1e9, treeSeconds = 1e9;
    // Ten rounds of three runs give each lambda 30 runs. Alternating them spreads a slow phase of
    // the machine over all three.
    for (int round = 0; round < 10; ++round) { // interleaved, best of each
        bareSeconds = std::min(bareSeconds, fastestSeconds(3, bare));
        keyedSeconds = std::min(keyedSeconds, fastestSeconds(3, keyed));
        treeSeconds = std::min(treeSeconds, fastestSeconds(3, treeOnly));
    }

    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("document: %zu bytes, %zu consumables\n", xml.size(), decodedCount);
    std::printf("bare libxml2 parse to tree: %8.3f ms, tree %6.1f MB\n", bareSeconds * 1e3, bareTree / 1048576.0);
    std::printf("MPXMLCoder keyed decode:    %8.3f ms, tree %6.1f MB\n", keyedSeconds * 1e3, keyedTree / 1048576.0);
    std::printf("  of which parsing to our tree: %8.3f ms\n", treeSeconds * 1e3);
    // Twice as long as the bare parse gives 2.00, the highest value that still meets the goal.
    std::printf("ratio keyed/bare: %.2f (goal <= 2.00)\n", keyedSeconds / bareSeconds);
    // ru_maxrss is in KiB on Linux. It covers the whole process, including the source string and
    // its copy in data.
    std::printf("peak resident memory of the run: %.1f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
