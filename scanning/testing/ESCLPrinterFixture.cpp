/*
 * Builds the XML documents and scripted answers that make a printer simulator behave as an eSCL
 * scanner. Small string builders nest into whole documents: resolutions into a settings profile,
 * that into input capabilities, those into the capabilities document. Installing publishes these
 * as static documents, and scripting a job then queues answers that swap the status document as
 * the job advances. Arguments are pasted into the XML unescaped, so callers must pass text that is
 * already valid there.
 */
#include "scanning/testing/ESCLPrinterFixture.h"

#include "platform/graphics/Image.h"

namespace scanning_testing {

namespace escl_printer_fixture_detail {

const char* kTreePath = "/DevMgmt/DiscoveryTree.xml";
const char* kManifestPath = "/eSCL/eSclManifest.xml";

std::string node(const std::string& uri, const std::string& type)
{
    return "<map:ResourceNode><map:ResourceLink><dd:ResourceURI>" + uri + "</dd:ResourceURI></map:ResourceLink>"
        + "<map:ResourceType><escl:eSclResourceType>" + type + "</escl:eSclResourceType></map:ResourceType></map:ResourceNode>";
}

// The first link sets the base /eSCL and the node URIs are relative to it, so ScannerStatus stands
// for /eSCL/ScannerStatus. A node renamed here must still match the path its document is installed
// under.
std::string manifest()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<man:Manifest xmlns:man=\"http://schemas.steward.example/schemas/imaging/con/tova/manifest/1.0/\" "
           "xmlns:map=\"http://schemas.steward.example/schemas/imaging/con/tova/resourcemap/2009/01/27\" "
           "xmlns:dd=\"http://schemas.steward.example/schemas/imaging/con/dictionaries/1.0/\" "
           "xmlns:escl=\"http://schemas.steward.example/imaging/escl/2011/05/03\">"
           "<map:ResourceMap><map:ResourceLink><dd:ResourceURI>/eSCL</dd:ResourceURI></map:ResourceLink>"
        + node("ScannerCapabilities", "ScannerCapabilities") + node("ScannerStatus", "ScannerStatus") + node("ScanJobs", "ScanJobs")
        + node("eSCLConfig", "eSCLConfig") + "</map:ResourceMap></man:Manifest>\n";
}

// Platen and feeder both embed this one profile, so a change here alters what both advertise.
std::string profile()
{
    std::string resolutions;
    // Each value serves for both axes: 300 yields one entry with XResolution 300 and YResolution
    // 300, so no mixed pairs such as 300 by 600 are offered.
    for (int dpi : { 75, 150, 300, 600 })
        resolutions += "<scan:DiscreteResolution><scan:XResolution>" + std::to_string(dpi) + "</scan:XResolution><scan:YResolution>"
            + std::to_string(dpi) + "</scan:YResolution></scan:DiscreteResolution>";
    return "<scan:SettingProfiles><scan:SettingProfile><scan:ColorModes><scan:ColorMode>RGB24</scan:ColorMode>"
           "<scan:ColorMode>Grayscale8</scan:ColorMode></scan:ColorModes><scan:DocumentFormats>"
           "<pwg:DocumentFormat>image/jpeg</pwg:DocumentFormat></scan:DocumentFormats><scan:SupportedResolutions>"
           "<scan:DiscreteResolutions>"
        + resolutions + "</scan:DiscreteResolutions></scan:SupportedResolutions></scan:SettingProfile></scan:SettingProfiles>";
}

// The element name goes into both the opening and closing tag. Only the maximum height differs
// between sources; the width range of 16 to 2550 is shared.
std::string inputCaps(const char* element, int maxHeight)
{
    return std::string("<scan:") + element + "><scan:MinWidth>16</scan:MinWidth><scan:MaxWidth>2550</scan:MaxWidth>"
        + "<scan:MinHeight>16</scan:MinHeight><scan:MaxHeight>" + std::to_string(maxHeight) + "</scan:MaxHeight>"
        + "<scan:MaxScanRegions>1</scan:MaxScanRegions>" + profile() + "</scan:" + element + ">";
}

} // namespace escl_printer_fixture_detail

// The version changes this document only; status documents carry a fixed 2.63.
std::string eSCLCapabilities(const std::string& version)
{
    using namespace escl_printer_fixture_detail;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<scan:ScannerCapabilities xmlns:scan=\"http://schemas.steward.example/imaging/escl/2011/05/03\" "
           "xmlns:pwg=\"http://www.pwg.org/schemas/2010/12/sm\"><pwg:Version>"
        + version + "</pwg:Version><pwg:MakeAndModel>Steward Example Scanner</pwg:MakeAndModel>" + "<scan:Platen>"
        + inputCaps("PlatenInputCaps", 3508) + "</scan:Platen><scan:Adf>" + inputCaps("AdfSimplexInputCaps", 4200)
        + "<scan:FeederCapacity>35</scan:FeederCapacity></scan:Adf></scan:ScannerCapabilities>\n";
}

std::string eSCLStatus(const std::string& state, const std::string& adfState, const std::string& jobURI, const std::string& jobState)
{
    // Without a URI the job state is dropped too, even if one was given.
    if (jobURI.empty())
        return eSCLStatusWithJobs(state, adfState, {});
    return eSCLStatusWithJobs(state, adfState, { { jobURI, jobState } });
}

std::string eSCLStatusWithJobs(const std::string& state, const std::string& adfState, const std::vector<ESCLJobEntry>& jobs)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<scan:ScannerStatus xmlns:scan=\"http://schemas.steward.example/imaging/escl/2011/05/03\" "
                      "xmlns:pwg=\"http://www.pwg.org/schemas/2010/12/sm\"><pwg:Version>2.63</pwg:Version><pwg:State>"
        + state + "</pwg:State>";
    // An empty feeder state omits the element altogether instead of writing an empty one.
    if (!adfState.empty())
        xml += "<scan:AdfState>" + adfState + "</scan:AdfState>";
    // With no jobs the Jobs wrapper is left out as well, so readers meet a missing list, not an
    // empty one.
    if (!jobs.empty()) {
        xml += "<scan:Jobs>";
        for (const auto& job : jobs)
            xml += "<scan:JobInfo><pwg:JobUri>" + job.uri + "</pwg:JobUri><pwg:JobState>" + job.state + "</pwg:JobState></scan:JobInfo>";
        xml += "</scan:Jobs>";
    }
    return xml + "</scan:ScannerStatus>\n";
}

void installESCLPrinter(testsupport::PrinterSimulator& printer, const std::string& capabilities)
{
    using namespace escl_printer_fixture_detail;
    std::string tree = printer.document(kTreePath).value_or("");
    // The URI must equal kManifestPath, where the manifest is stored below. The tova and dd
    // prefixes are not declared here, so the tree has to declare them.
    std::string entry = "<tova:SupportedIfc><dd:ManifestURI>/eSCL/eSclManifest.xml</dd:ManifestURI>"
                        "<dd:ResourceType>eSCL:eSclManifest</dd:ResourceType></tova:SupportedIfc>";
    auto close = tree.rfind("</tova:DiscoveryTree>");
    // Inserting before the last closing tag makes the entry the root's final child. A tree that
    // already names the manifest is left alone, so installing twice adds no duplicate; one lacking
    // the closing tag is written back as read.
    if (close != std::string::npos && tree.find("eSCL:eSclManifest") == std::string::npos)
        tree.insert(close, entry);
    printer.setDocument(kTreePath, tree);
    printer.setDocument(kManifestPath, manifest());
    printer.setDocument(kESCLCapabilitiesPath, capabilities);
    printer.setDocument(kESCLStatusPath, eSCLStatus("Idle", "ScannerAdfLoaded"));
    printer.setDocument("/eSCL/eSCLConfig",
        "<?xml version=\"1.0\"?><escl:eSCLConfig xmlns:escl=\"urn:x\"><escl:State>enabled</escl:State></escl:eSCLConfig>");
}

// Copying by iterator range keeps zero bytes in the JPEG data, which a C string conversion would
// cut off at.
std::string jpegPage(int width, int height)
{
    auto image = platform::Image::blank(width, height);
    auto data = image->jpegData(0.8);
    return std::string(data.begin(), data.end());
}

testsupport::PrinterSimulator::ScriptedAnswer scriptedAnswer(int status, std::string body, std::string contentType,
    std::map<std::string, std::string> thenDocuments)
{
    testsupport::PrinterSimulator::ScriptedAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.contentType = std::move(contentType);
    answer.thenDocuments = std::move(thenDocuments);
    return answer;
}

void scriptESCLJob(testsupport::PrinterSimulator& printer, const std::vector<std::string>& pages, const std::string& adfState,
    const std::string& endBody)
{
    // The 201 answer carries the Processing status with it, so the status document still reads as
    // before until a job is posted.
    auto created = scriptedAnswer(201, "", "text/plain",
        { { kESCLScriptedJobPath, "<job/>" },
            { kESCLStatusPath, eSCLStatus("Processing", adfState, kESCLScriptedJobPath, "Processing") } });
    // The Location header tells the client the job's URI, from which the NextDocument path used
    // below follows.
    created.headers = { { "Location", kESCLScriptedJobPath } };
    printer.queueAnswers(kESCLJobsPath, { created });
    std::vector<testsupport::PrinterSimulator::ScriptedAnswer> answers;
    for (const auto& page : pages)
        answers.push_back(scriptedAnswer(200, page, "image/jpeg"));
    // The 404 goes last, after the pages: two pages give 200, 200, 404, and an empty list gives
    // the 404 at once. Its status has no feeder state, so AdfState disappears when the job
    // completes.
    answers.push_back(scriptedAnswer(404, endBody, "text/html",
        { { kESCLStatusPath, eSCLStatus("Idle", "", kESCLScriptedJobPath, "Completed") } }));
    printer.queueAnswers(kESCLScriptedNextDocumentPath, answers);
}

} // namespace scanning_testing
