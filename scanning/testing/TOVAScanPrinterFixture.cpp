/*
 * Produces the XML a scanning device would serve and installs it on the printer simulator.
 * installTOVAScanPrinter() links a scan manifest into the discovery tree, then publishes the
 * manifest and the documents it points to. The other builders return text only, so a test can
 * replace the status, buffer or job documents as a scan goes on. Arguments are pasted into the XML
 * without escaping, so callers must pass text that is already valid there.
 */
#include "scanning/testing/TOVAScanPrinterFixture.h"

namespace scanning_testing {

namespace tova_scan_printer_fixture_detail {

// The URI is relative to the /Scan link at the head of the manifest's map: "Status" stands for
// /Scan/Status. It must agree with the path under which the document is installed.
std::string node(const std::string& uri, const std::string& type)
{
    return "<map:ResourceNode><map:ResourceLink><dd:ResourceURI>" + uri + "</dd:ResourceURI></map:ResourceLink>"
        + "<map:ResourceType><scan:ScanResourceType>" + type + "</scan:ScanResourceType></map:ResourceType></map:ResourceNode>";
}

// Four square resolutions, each offered in Color8 and Gray8. K1 appears only among the colour
// entries of the capabilities.
std::string resolutions()
{
    std::string list;
    for (int dpi : { 75, 150, 300, 600 })
        list += "<Resolution><XResolution>" + std::to_string(dpi) + "</XResolution><YResolution>" + std::to_string(dpi)
            + "</YResolution><ColorTypes><ColorType>Color8</ColorType><ColorType>Gray8</ColorType></ColorTypes></Resolution>";
    return list;
}

// Glass and feeder differ only in their greatest height; width, minimum sizes and resolutions are
// shared.
std::string inputSourceCaps(int maxHeight)
{
    return "<InputSourceCaps><MinWidth>16</MinWidth><MinHeight>16</MinHeight><MaxWidth>2550</MaxWidth><MaxHeight>" + std::to_string(maxHeight)
        + "</MaxHeight><MinResolution>75.0</MinResolution><SupportedResolutions>" + resolutions() + "</SupportedResolutions></InputSourceCaps>";
}

} // namespace tova_scan_printer_fixture_detail

std::string tovaScanCaps()
{
    using namespace tova_scan_printer_fixture_detail;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ScanCaps><DeviceCaps><ModelName>Steward Example</ModelName></DeviceCaps>"
           "<ColorEntries><ColorEntry><ColorType>K1</ColorType><Formats><Format>Raw</Format></Formats></ColorEntry>"
           "<ColorEntry><ColorType>Gray8</ColorType><Formats><Format>Raw</Format><Format>Jpeg</Format></Formats></ColorEntry>"
           "<ColorEntry><ColorType>Color8</ColorType><Formats><Format>Jpeg</Format></Formats><ImageTransforms>"
           "<ImageTransform>ToneMap</ImageTransform><ImageTransform>Sharpening</ImageTransform></ImageTransforms></ColorEntry>"
           "</ColorEntries><Platen>"
        + inputSourceCaps(3508) + "</Platen><Adf>" + inputSourceCaps(4200) + "</Adf></ScanCaps>\n";
}

std::string tovaScanStatus(const std::string& scannerState, const std::string& adfState)
{
    // With an empty feeder state the AdfState element is left out altogether, rather than written
    // empty.
    return "<?xml version=\"1.0\"?><ScanStatus><ScannerState>" + scannerState + "</ScannerState>"
        + (adfState.empty() ? std::string() : "<AdfState>" + adfState + "</AdfState>") + "</ScanStatus>";
}

std::string tovaBufferInfo(int width, int height)
{
    // A line takes three bytes per pixel, so a width of 2550 gives 7650 bytes per line.
    return "<?xml version=\"1.0\"?><BufferInfo><ImageWidth>" + std::to_string(width) + "</ImageWidth><ImageHeight>" + std::to_string(height)
        + "</ImageHeight><BytesPerLine>" + std::to_string(width * 3) + "</BytesPerLine><Cooked>true</Cooked></BufferInfo>";
}

// The job state is always Processing and the page number always 1; only the page parts vary. With
// preState "ReadyToUpload" and an empty postState, the record holds just the pre-scan page and
// totalLines goes unused. With both empty, ScanJob has no pages.
std::string tovaScanJobRecord(const std::string& preState, const std::string& binaryURL, const std::string& postState, int totalLines)
{
    std::string xml = "<?xml version=\"1.0\"?><j:Job xmlns:j=\"urn:x\"><j:JobUrl>/Scan/Jobs/1</j:JobUrl><j:JobCategory>Scan</j:JobCategory>"
                      "<j:JobState>Processing</j:JobState><ScanJob>";
    if (!postState.empty())
        xml += "<PostScanPage><PageNumber>1</PageNumber><PageState>" + postState + "</PageState><TotalLines>" + std::to_string(totalLines)
            + "</TotalLines></PostScanPage>";
    if (!preState.empty())
        xml += "<PreScanPage><PageNumber>1</PageNumber><PageState>" + preState + "</PageState><BinaryURL>" + binaryURL
            + "</BinaryURL></PreScanPage>";
    return xml + "</ScanJob></j:Job>";
}

void installTOVAScanPrinter(testsupport::PrinterSimulator& printer)
{
    using namespace tova_scan_printer_fixture_detail;
    const char* treePath = "/DevMgmt/DiscoveryTree.xml";
    std::string tree = printer.document(treePath).value_or("");
    auto close = tree.rfind("</tova:DiscoveryTree>");
    // Insert just before the closing tag so that the entry lies inside the root element. The
    // search for the manifest type keeps a second call from adding the entry twice; a tree without
    // the closing tag is stored unchanged.
    if (close != std::string::npos && tree.find("tova:vqTovaScanJobManifest") == std::string::npos)
        tree.insert(close, "<tova:SupportedIfc><dd:ManifestURI>/Scan/ScanJobManifest.xml</dd:ManifestURI>"
                           "<dd:ResourceType>tova:vqTovaScanJobManifest</dd:ResourceType></tova:SupportedIfc>");
    printer.setDocument(treePath, tree);
    printer.setDocument("/Scan/ScanJobManifest.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<man:Manifest xmlns:man=\"http://schemas.steward.example/schemas/imaging/con/tova/manifest/1.0/\" "
        "xmlns:map=\"http://schemas.steward.example/schemas/imaging/con/tova/resourcemap/2009/01/27\" "
        "xmlns:dd=\"http://schemas.steward.example/schemas/imaging/con/dictionaries/1.0/\" "
        "xmlns:scan=\"http://schemas.steward.example/schemas/imaging/con/tova/scan/1.0/\">"
        "<map:ResourceMap><map:ResourceLink><dd:ResourceURI>/Scan</dd:ResourceURI></map:ResourceLink>"
            + node("ScanCaps.xml", "ScanCaps") + node("Status", "Status") + node("BufferInfo", "BufferInfo") + node("Jobs", "ScanJob")
            + "</map:ResourceMap></man:Manifest>\n");
    printer.setDocument("/Scan/ScanCaps.xml", tovaScanCaps());
    // The printer starts idle with an empty feeder. Installing again puts this status and the
    // buffer size below back in place of what a test had set.
    printer.setDocument(kTOVAScanStatusPath, tovaScanStatus("Idle", "Empty"));
    printer.setDocument(kTOVABufferInfoPath, tovaBufferInfo(2550, 3300));
}

} // namespace scanning_testing
