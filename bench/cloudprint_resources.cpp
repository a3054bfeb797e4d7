// Decodes a cloud printer of 50 input bins with 40 media sizes each and a
// page of 10 print jobs into their resources, and encodes one print job,
// against libxml2 parsing the same bytes into a tree, in one run. Prints
// each time (best thread CPU time of many interleaved rounds) and its
// ratio to libxml2 (goal: within 3x).

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include <libxml/parser.h>

#include "cloudprint/resources/GBCloudPrintJobResources.h"
#include "cloudprint/resources/GBCloudPrintPrinter.h"
#include "platform/foundation/UserDefaults.h"

namespace bench_cloudprint_resources {

// Builds printer and job-page XML as strings and a three-document job as objects, then times the
// resource classes on them against a bare libxml2 parse. main registers the schema namespace as a
// default, then for each case gives fastest two lambdas, one for the resource classes and one for
// bareParse, and report prints the two best times with their ratio. The decoding lambdas leave
// counts in locals of main, and these decide the exit status. The encoding case has no writing
// counterpart: its reference is a parse of the bytes just encoded.
const char* const kSchema = "http://cloudprint.example.com/schemas/imaging/con/cloud/onramp/2009/12/20";

// Inserts content as it stands, without escaping, so finished elements can be nested by passing
// them as content; plain text must therefore be free of markup characters. The ns1 prefix is bound
// only by the root element that printerDocument and jobsDocument write around the result.
std::string element(const std::string& name, const std::string& content)
{
    return "<ns1:" + name + ">" + content + "</ns1:" + name + ">";
}

// Works from the inside out: 40 size names go into each of 50 bins, giving 2,000 size elements,
// and the bins then go into the processing elements. main expects to find 40 sizes in the last
// bin, so changing the inner count means changing that check too.
std::string printerDocument()
{
    std::string bins;
    for (int b = 0; b < 50; ++b) {
        std::string sizes;
        for (int s = 0; s < 40; ++s)
            sizes += element("Name", "iso_size_" + std::to_string(s));
        // Even bins are simplex and odd ones duplex, and the names run from Tray0 to Tray49. The
        // two supported lists carry a Default attribute, which element cannot write, so their tags
        // are spelled out by hand.
        bins += element("InputBin", element("InputBinType", "Tray") + element("Plex", b % 2 ? "AutoDuplex" : "Simplex")
                + element("Name", "Tray" + std::to_string(b))
                + "<ns1:MediaSizeNamesSupported Default=\"iso_size_0\">" + sizes + "</ns1:MediaSizeNamesSupported>"
                + "<ns1:MediaTypesSupported Default=\"Plain\">" + element("Type", "Plain") + element("Type", "Photo")
                + "</ns1:MediaTypesSupported>");
    }
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns1:Printer xmlns:ns1=\"") + kSchema
        + "\" ns1:version=\"1.04\"><ns1:Link><ns1:href>/devices/printers/1</ns1:href></ns1:Link>"
        + element("PrinterName", "Office") + element("PrinterSerialNumber", "SN0001") + element("ConnectionState", "Online")
        + element("PrinterSupportedProcessingElements", element("InputBins", bins)
            + element("Margins", element("Margin", "MarginLess") + element("Margin", "Standard"))
            + element("PrintQualities", element("PQ", "Draft") + element("PQ", "Normal") + element("PQ", "Best"))
            + element("Colors", element("Color", "Color") + element("Color", "Mono")))
        + element("PrinterStatus", element("PrinterState", "Idle") + element("QueuedJobCount", "0")) + "</ns1:Printer>";
}

std::string jobsDocument()
{
    std::string references;
    // The job links count from 100 to 109. The creation day is the digit 1 followed by j, so it
    // runs from 10 to 19 and stays a valid day; the modulo keeps it to one digit if more jobs are
    // added.
    for (int j = 0; j < 10; ++j)
        references += element("JobReference", "<ns1:Link><ns1:href>/jobs/printjobs/" + std::to_string(100 + j)
                + "/</ns1:href></ns1:Link>" + element("Name", "Document " + std::to_string(j))
                + element("DateTimeAtCreation", "2026-12-1" + std::to_string(j % 10) + "T08:00:00Z")
                + element("JobOriginatingUserName", "user@example.com") + element("JobState", "Completed"));
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns1:PrintJobs xmlns:ns1=\"") + kSchema
        + "\" ns1:version=\"1.04\">" + element("PageNumber", "1") + element("ResultsPerPage", "10")
        + element("NumberOfPages", "4") + references + "</ns1:PrintJobs>";
}

std::shared_ptr<GBCloudPrintPrintJob> makeJob()
{
    auto job = std::make_shared<GBCloudPrintPrintJob>();
    auto description = std::make_shared<GBCloudPrintPrintJobDescription>();
    description->jobName = "Report";
    description->jobOriginatingUserName = "user@example.com";
    job->setJobDescription(description);
    auto elements = std::make_shared<GBCloudPrintPrintJobProcessingElements>();
    elements->startImmediately = false;
    elements->deviceEmailID = "printer@mail.example.com";
    elements->numberOfCopies = 1;
    job->setProcessingElements(elements);
    // The vector holds pointers to the base type because that is what setObjects is given; each
    // document converts when it is pushed.
    std::vector<std::shared_ptr<GBCloudPrintObject>> documents;
    for (int d = 0; d < 3; ++d) {
        auto document = std::make_shared<GBCloudPrintPrintJobDocument>();
        auto documentDescription = std::make_shared<GBCloudPrintPrintJobDocumentDescription>();
        documentDescription->documentName = "page" + std::to_string(d) + ".pdf";
        documentDescription->format = "application/pdf";
        document->setDocumentDescription(documentDescription);
        auto settings = std::make_shared<GBCloudPrintPrintJobDocumentProcessingElements>();
        settings->mediaSize = "na_letter";
        settings->numberOfCopies = 2;
        settings->color = "Color";
        document->setProcessingElements(settings);
        documents.push_back(document);
    }
    auto list = std::make_shared<GBCloudPrintPrintJobDocuments>();
    list->setObjects(documents);
    job->setDocuments(list);
    return job;
}

// Counts only processor time spent by the calling thread. Time spent waiting or descheduled is
// left out, and so is work done on another thread, so both sides must do their work on this one.
double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Interleaved rounds; the best of each.
template <class A, class B>
std::pair<double, double> fastest(int rounds, A&& ours, B&& reference)
{
    // The starting values are larger than any real round, so the first round always replaces them.
    double bestOurs = 1e9, bestReference = 1e9;
    for (int i = 0; i < rounds; ++i) {
        double start = threadSeconds();
        ours();
        bestOurs = std::min(bestOurs, threadSeconds() - start);
        start = threadSeconds();
        reference();
        bestReference = std::min(bestReference, threadSeconds() - start);
    }
    return { bestOurs, bestReference };
}

// The tree is freed inside the timed call, so the reference pays for building and releasing it,
// just as the decoding lambdas release their objects before they return.
void bareParse(const std::string& xml)
{
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    xmlFreeDoc(doc);
}

void report(const char* what, std::size_t bytes, std::pair<double, double> times)
{
    // Times arrive in seconds, ours first. With 0.006 and 0.003 this prints 6.000 ms, 3.000 ms and
    // a ratio of 2.00x; above 1 means ours is slower.
    std::printf("%-34s %8zu bytes  ours %9.3f ms  libxml2 %9.3f ms  ratio %5.2fx (goal <= 3x)\n", what, bytes,
        times.first * 1e3, times.second * 1e3, times.first / times.second);
}

} // namespace bench_cloudprint_resources

int main()
{
    using namespace bench_cloudprint_resources;
    // Registered before the first decode or encode, with the same string that the test documents
    // declare as their namespace.
    platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
        { GBCloudPrintSchema::kNamespaceDefaultsKey, platform::Value(kSchema) } }));

    const std::string printer = printerDocument();
    const platform::Data printerData(printer.begin(), printer.end());
    std::size_t sizes = 0;
    report("printer, 50 bins x 40 sizes, decode", printer.size(), fastest(30, [&] {
        auto decoded = GBCloudPrintObject::fromXMLData<GBCloudPrintPrinter>(printerData);
        // Walks down to the last bin and keeps its size count, which both uses the decoded result
        // and lets main check at the end that decoding reached the end of the list.
        sizes = decoded->supportedProcessingElements()->inputBinsSupported()->bins().back()->mediaSizesSupported()->strings().size();
    }, [&] { bareParse(printer); }));

    const std::string jobs = jobsDocument();
    const platform::Data jobsData(jobs.begin(), jobs.end());
    std::size_t references = 0;
    report("page of 10 jobs, decode", jobs.size(), fastest(300, [&] {
        references = GBCloudPrintObject::fromXMLData<GBCloudPrintPrintJobs>(jobsData)->jobReferences().size();
    }, [&] { bareParse(jobs); }));

    auto job = makeJob();
    // Encoded once before timing so that the byte count passed to report is known whichever
    // argument is evaluated first.
    std::string encoded = job->XMLString().value_or("");
    // fastest calls the encoder first in each round, so the reference parses the string that this
    // lambda has just assigned.
    report("print job of 3 documents, encode", encoded.size(), fastest(300, [&] {
        encoded = job->XMLString().value_or("");
    }, [&] { bareParse(encoded); }));

    std::printf("(decoded %zu sizes in the last bin, %zu job references)\n", sizes, references);
    // A wrong count turns into exit status 1, so a fast but incomplete decode does not pass.
    return sizes == 40 && references == 10 ? 0 : 1;
}
