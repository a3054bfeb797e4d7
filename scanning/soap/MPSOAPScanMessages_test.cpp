// The WS-Scan messages on the wire: the request elements each class writes
// (checked in the bytes the simulator received) and the replies each
// response class reads.

#include <gtest/gtest.h>

#include "scanning/soap/MPSOAPScanRequests.h"
#include "scanning/soap/MPSOAPScanResponses.h"
#include "scanning/soap/SOAPTestKit.h"
#include "tests/support/wsscan-simulator/WSScanSimulator.h"

namespace soap_scan_messages_test {

using testsupport::WSScanSimulator;
using Answer = WSScanSimulator::Answer;

// The content of the SOAP body of the one request the scanner received.
std::string sentBody(const std::shared_ptr<const MPSOAPObject>& request)
{
    // A new scanner for each call, so the requests it has recorded can come from this one alone.
    WSScanSimulator scanner;
    soap_testing::Exchange exchange({ soap_testing::address(scanner.address()) });
    // The ping class is used whatever the request is, and the outcome is ignored: the bytes sent
    // are all that matters here.
    exchange.run(request, MPSOAPScanPingResponse::staticClass());
    auto requests = scanner.requests();
    // The marker texts equal no expected body, so a failed exchange shows up as a readable
    // mismatch in the caller's comparison.
    if (requests.size() != 1)
        return "<no request>";
    const std::string& body = requests[0].body;
    // The end of the body's start tag. The content begins right behind its first occurrence and
    // runs up to the body's end tag.
    const std::string open = "encoding/\">";
    auto start = body.find(open);
    auto end = body.find("</SOAP-ENV:Body>");
    if (start == std::string::npos || end == std::string::npos)
        return "<no body>";
    // The marker has 11 characters: with start at 100 and end at 150 this takes 39 characters from
    // position 111.
    return body.substr(start + open.size(), end - start - open.size());
}

// Fills a job request down to its nested objects, including values of 0 and false, which count as
// set and must be written. The expected text in EachRequestWritesItsElement mirrors these values,
// so a change here needs the same change there.
std::shared_ptr<MPSOAPScanCreateScanJobRequest> fullJobRequest()
{
    auto request = std::make_shared<MPSOAPScanCreateScanJobRequest>();
    request->scanIdentifier = "scan-1";
    request->destinationToken = "token-1";
    auto ticket = std::make_shared<MPSOAPScanScanTicket>();
    ticket->jobDescription = std::make_shared<MPSOAPScanJobDescription>();
    // Contains markup characters that have to be escaped on the wire, giving "Scan &lt;1&gt; &amp;
    // more".
    ticket->jobDescription->jobName = "Scan <1> & more";
    ticket->jobDescription->jobOriginatingUserName = "user";
    auto parameters = std::make_shared<MPSOAPScanDocumentParameters>();
    parameters->format = "jfif";
    parameters->compressionQualityFactor = 85;
    parameters->imagesToTransfer = 1;
    // Field and element names differ in places: this one is written as "InputSource".
    parameters->scanInputSource = "Platen";
    parameters->contentType = "Auto";
    parameters->inputSize = std::make_shared<MPSOAPScanDocumentInputSize>();
    parameters->inputSize->inputMediaSize = std::make_shared<MPSOAPScanDimensions>();
    parameters->inputSize->inputMediaSize->width = 8500;
    parameters->inputSize->inputMediaSize->height = 11000;
    // Written as "DocumentSizeAutoDetect" with the text "true".
    parameters->inputSize->documentSizeAutoDetected = true;
    parameters->exposure = std::make_shared<MPSOAPScanScanExposure>();
    // An optional holding false is set, so the element is written with "false";
    // AnUnsetAutoExposureIsNotWritten covers the optional without a value.
    parameters->exposure->autoExposure = false;
    parameters->exposure->exposureSettings = std::make_shared<MPSOAPScanExposureSettings>();
    parameters->exposure->exposureSettings->contrast = 0;
    parameters->mediaSides = std::make_shared<MPSOAPScanMediaSides>();
    parameters->mediaSides->mediaFront = std::make_shared<MPSOAPScanMediaSide>();
    // A reference to the member pointer itself, so the lines below fill the side that the
    // parameters hold.
    auto& front = parameters->mediaSides->mediaFront;
    front->scanRegion = std::make_shared<MPSOAPScanScanRegion>();
    // Offsets of 0 are set values and each gets its element.
    front->scanRegion->scanRegionXOffset = 0;
    front->scanRegion->scanRegionYOffset = 0;
    front->scanRegion->scanRegionWidth = 8500;
    front->scanRegion->scanRegionHeight = 11000;
    front->colorProcessing = "RGB24";
    front->resolution = std::make_shared<MPSOAPScanDimensions>();
    front->resolution->width = 300;
    front->resolution->height = 300;
    ticket->documentParameters = parameters;
    ticket->retrieveImageTimeout = 120;
    ticket->scanManufacturingParameters = std::make_shared<MPSOAPScanScanManufacturingParameters>();
    // Written under the name "DisableImageProcessing".
    ticket->scanManufacturingParameters->imageProcessingDisabled = true;
    request->scanTicket = ticket;
    return request;
}

// Compares the whole body text, so the order of the children, their missing prefix and the absence
// of unset fields are all checked at once. The root element carries the "wscn" prefix and its
// children carry none.
TEST(SOAPScanRequests, EachRequestWritesItsElement)
{
    auto jobInfo = std::make_shared<MPSOAPScanGetJobInfoRequest>();
    // The same id is written as "jobId" here but as "JobId" in the cancel request; the expected
    // texts pin both spellings.
    jobInfo->jobId = 17;
    auto cancel = std::make_shared<MPSOAPScanCancelJobRequest>();
    cancel->jobId = 17;
    // With just the identifier set, neither the destination token nor the ticket may leave an
    // empty element behind.
    auto bare = std::make_shared<MPSOAPScanCreateScanJobRequest>();
    bare->scanIdentifier = "scan-1";
    auto retrieve = std::make_shared<MPSOAPScanRetrieveImageRequest>();
    retrieve->jobId = 3;
    retrieve->jobToken = "token-3";
    retrieve->documentDescription = std::make_shared<MPSOAPScanDocumentDescription>();
    retrieve->documentDescription->documentName = "page";
    // Pairs of a request and its exact body. A request without set fields is written as a start
    // tag and an end tag, not as a self-closing element.
    const std::vector<std::pair<std::shared_ptr<const MPSOAPObject>, std::string>> cases {
        { std::make_shared<MPSOAPScanPing>(), "<wscn:Ping></wscn:Ping>" },
        { std::make_shared<MPSOAPScanGetScannerElementsRequest>(), "<wscn:GetScannerElements></wscn:GetScannerElements>" },
        { jobInfo, "<wscn:GetJobInfo><jobId>17</jobId></wscn:GetJobInfo>" },
        { cancel, "<wscn:CancelJobRequest><JobId>17</JobId></wscn:CancelJobRequest>" },
        { bare, "<wscn:CreateScanJobRequest><ScanIdentifier>scan-1</ScanIdentifier></wscn:CreateScanJobRequest>" },
        { std::make_shared<MPSOAPScanCreateScanJobRequest>(), "<wscn:CreateScanJobRequest></wscn:CreateScanJobRequest>" },
        { retrieve, "<wscn:RetrieveImageRequest><JobId>3</JobId><JobToken>token-3</JobToken>"
                    "<DocumentDescription><DocumentName>page</DocumentName></DocumentDescription></wscn:RetrieveImageRequest>" },
        { fullJobRequest(),
            "<wscn:CreateScanJobRequest><ScanIdentifier>scan-1</ScanIdentifier><DestinationToken>token-1</DestinationToken>"
            "<ScanTicket><JobDescription><JobName>Scan &lt;1&gt; &amp; more</JobName>"
            "<JobOriginatingUserName>user</JobOriginatingUserName></JobDescription>"
            "<DocumentParameters><Format>jfif</Format><CompressionQualityFactor>85</CompressionQualityFactor>"
            "<ImagesToTransfer>1</ImagesToTransfer><InputSource>Platen</InputSource><ContentType>Auto</ContentType>"
            "<InputSize><InputMediaSize><Width>8500</Width><Height>11000</Height></InputMediaSize>"
            "<DocumentSizeAutoDetect>true</DocumentSizeAutoDetect></InputSize>"
            "<Exposure><AutoExposure>false</AutoExposure><ExposureSettings><Contrast>0</Contrast></ExposureSettings></Exposure>"
            "<MediaSides><MediaFront><ScanRegion><ScanRegionXOffset>0</ScanRegionXOffset><ScanRegionYOffset>0</ScanRegionYOffset>"
            "<ScanRegionWidth>8500</ScanRegionWidth><ScanRegionHeight>11000</ScanRegionHeight></ScanRegion>"
            "<ColorProcessing>RGB24</ColorProcessing><Resolution><Width>300</Width><Height>300</Height></Resolution>"
            "</MediaFront></MediaSides></DocumentParameters>"
            "<RetrieveImageTimeout>120</RetrieveImageTimeout>"
            "<ScanManufacturingParameters><DisableImageProcessing>true</DisableImageProcessing></ScanManufacturingParameters>"
            "</ScanTicket></wscn:CreateScanJobRequest>" },
    };
    for (const auto& [request, expected] : cases) {
        // Names the failing case by the start of its expected text, since the full job body is
        // very long. A shorter text, such as the 23 characters of the ping, is taken whole.
        SCOPED_TRACE(expected.substr(0, 40));
        EXPECT_EQ(sentBody(request), expected);
    }
}

// Starts from the full request and clears one field, so the rest of the exposure is still written.
TEST(SOAPScanRequests, AnUnsetAutoExposureIsNotWritten)
{
    auto request = fullJobRequest();
    request->scanTicket->documentParameters->exposure->autoExposure.reset();
    // The remaining "Exposure" and "ExposureSettings" elements do not contain the text searched
    // for, so a hit could come only from the cleared field.
    EXPECT_EQ(sentBody(request).find("AutoExposure"), std::string::npos);
}

// One reply read as the response class; the outcome.
soap_testing::Outcome readReply(const std::string& body, const platform::ClassObject& cls, int version = 11)
{
    // The version goes to both the envelope and the reply around it, so that the two agree.
    WSScanSimulator scanner;
    scanner.enqueue(Answer::reply(WSScanSimulator::soapReply(WSScanSimulator::envelope(body, version), version)));
    soap_testing::Exchange exchange({ soap_testing::address(scanner.address()) });
    // The request is the same for each reply: the scanner sends back the queued answer, and the
    // class passed in decides how it is read.
    return exchange.run(std::make_shared<MPSOAPScanGetScannerElementsRequest>(), cls);
}

// Reads a reply as T and gives null when there is no response or it is of another class, so
// callers check the pointer before they use it.
template <class T>
std::shared_ptr<T> read(const std::string& body, int version = 11)
{
    auto outcome = readReply(body, T::staticClass(), version);
    // An EXPECT and not an ASSERT, because GoogleTest's fatal assertions return without a value
    // and cannot be used in a function that returns one.
    EXPECT_FALSE(outcome.error) << "code " << (outcome.error ? outcome.error->code() : 0);
    return std::dynamic_pointer_cast<T>(outcome.response);
}

// One reply covers nested objects, lists, numbers and booleans, with some values that cannot be
// read. Such a value leaves its own field unset and does not stop the fields after it.
TEST(SOAPScanResponses, AScannerElementsReplyReadsWhole)
{
    auto elements = read<MPSOAPScanScanElementsResponse>(
        "<wscn:ScanElements><wscn:ScannerConfiguration><wscn:DeviceSettings>"
        "<wscn:FormatSupported><wscn:item>jfif</wscn:item><wscn:item>pdf-a</wscn:item><wscn:item>png</wscn:item></wscn:FormatSupported>"
        "<wscn:QualityFactorSupported>TRUE</wscn:QualityFactorSupported>"
        "<wscn:ContentSupported><wscn:item>Auto</wscn:item></wscn:ContentSupported>"
        "<wscn:DocumentSizeAutoDetectSupported>1</wscn:DocumentSizeAutoDetectSupported>"
        "<wscn:FeederCapacity> 50</wscn:FeederCapacity><wscn:DuplexRotation>x</wscn:DuplexRotation><wscn:Rotation>-90</wscn:Rotation>"
        "</wscn:DeviceSettings><wscn:Platen><wscn:ColorSupported><wscn:item>RGB24</wscn:item></wscn:ColorSupported>"
        "<wscn:PlatenMinimumSize><wscn:Width>1</wscn:Width><wscn:Height>1</wscn:Height></wscn:PlatenMinimumSize>"
        "<wscn:PlatenMaximumSize><wscn:Width>8500</wscn:Width><wscn:Height>11690</wscn:Height></wscn:PlatenMaximumSize>"
        "<wscn:FlatbedSupported>false</wscn:FlatbedSupported></wscn:Platen>"
        "<wscn:ADF><wscn:ADFSupported>True</wscn:ADFSupported><wscn:ADFSupportsDuplex>yes</wscn:ADFSupportsDuplex></wscn:ADF>"
        "</wscn:ScannerConfiguration>"
        "<wscn:ScannerStatus><wscn:ScannerState>Idle</wscn:ScannerState>"
        "<wscn:ScanToStatus><wscn:PaperInADF>false</wscn:PaperInADF><wscn:Host>host</wscn:Host></wscn:ScanToStatus></wscn:ScannerStatus>"
        "<wscn:ScannerInfo><wscn:ModelNumber>Model 1</wscn:ModelNumber></wscn:ScannerInfo></wscn:ScanElements>");
    ASSERT_TRUE(elements);
    ASSERT_TRUE(elements->scannerConfiguration);
    const auto& settings = elements->scannerConfiguration->deviceSettings;
    ASSERT_TRUE(settings);
    ASSERT_TRUE(settings->supportedFormatList);
    // The items keep the order they have in the reply.
    EXPECT_EQ(settings->supportedFormatList->formats, (std::vector<std::string> { "jfif", "pdf-a", "png" }));
    // Booleans are read without regard to case: "TRUE" here and "True" for the feeder below both
    // count.
    EXPECT_EQ(settings->qualityFactorSupported, true);
    EXPECT_EQ(settings->documentSizeAutoDetectSupported, std::nullopt); // "1" is no boolean
    // The blank in front of the number in the reply is skipped.
    EXPECT_EQ(settings->feederCapacity, 50);
    // The text "x" is no number, so the field stays unset instead of becoming 0, and the rotation
    // that follows it is still read.
    EXPECT_EQ(settings->duplexRotation, std::nullopt);
    EXPECT_EQ(settings->rotation, -90);
    const auto& platen = elements->scannerConfiguration->platenInfo;
    ASSERT_TRUE(platen && platen->platenMaximumSize);
    EXPECT_EQ(platen->platenMaximumSize->height, 11690);
    // The reply has no such element, so the pointer stays null while its neighbours are filled.
    EXPECT_FALSE(platen->platenOpticalResolution);
    // The accessor gives an optional, so a stated false differs from no statement.
    EXPECT_EQ(platen->isFlatbedSupported(), false);
    const auto& adf = elements->scannerConfiguration->ADFInfo;
    ASSERT_TRUE(adf);
    EXPECT_EQ(adf->isADFSupported(), true);
    // "yes" is not accepted as a boolean and gives no value, not false.
    EXPECT_EQ(adf->isADFDuplexSupported(), std::nullopt);
    ASSERT_TRUE(elements->scannerStatus && elements->scannerStatus->scanToStatus);
    EXPECT_EQ(elements->scannerStatus->scannerState, "Idle");
    EXPECT_EQ(elements->scannerStatus->scanToStatus->isPaperInADF(), false);
    EXPECT_EQ(elements->scannerStatus->scanToStatus->host, "host");
    ASSERT_TRUE(elements->scannerInfo);
    EXPECT_EQ(elements->scannerInfo->modelNumber, "Model 1");
}

// Children are asked for in a fixed order: configuration, status, information. Here the status
// comes first, so the request for the configuration finds another element and gives nothing. The
// status is then read, and the configuration is next in line when the information is asked for.
TEST(SOAPScanResponses, ChildrenOutOfOrderAreSkippedAndTheResponseStillArrives)
{
    auto elements = read<MPSOAPScanScanElementsResponse>(
        "<wscn:ScanElements><ScannerStatus><ScannerState>Busy</ScannerState></ScannerStatus>"
        "<ScannerConfiguration><ADF><ADFSupported>true</ADFSupported></ADF></ScannerConfiguration>"
        "<ScannerInfo><ModelNumber>M</ModelNumber></ScannerInfo></wscn:ScanElements>");
    ASSERT_TRUE(elements);
    // The configuration is present in the reply but stood behind the status when it was asked for.
    EXPECT_FALSE(elements->scannerConfiguration);
    ASSERT_TRUE(elements->scannerStatus);
    EXPECT_EQ(elements->scannerStatus->scannerState, "Busy");
    // Asked for after the configuration, which stood in the way: passed over.
    EXPECT_FALSE(elements->scannerInfo);
}

TEST(SOAPScanResponses, AnEmptyListAndUnexpectedNestedElementsWithIdsAreSkipped)
{
    auto elements = read<MPSOAPScanScanElementsResponse>(
        "<wscn:ScanElements><ScannerConfiguration><DeviceSettings><Vendor id=\"v1\"><Inner id=\"v2\">x</Inner></Vendor>"
        "<FormatSupported/><FeederCapacity>5</FeederCapacity></DeviceSettings></ScannerConfiguration></wscn:ScanElements>");
    // The settings object itself is still made; only its children are missing.
    ASSERT_TRUE(elements && elements->scannerConfiguration && elements->scannerConfiguration->deviceSettings);
    const auto& settings = elements->scannerConfiguration->deviceSettings;
    // The unexpected element came first, so every child after it was passed over.
    EXPECT_FALSE(settings->supportedFormatList);
    // The valid 5 is not reached, because the reader does not search past the unexpected element.
    EXPECT_EQ(settings->feederCapacity, std::nullopt);

    // The same empty list without the unexpected element in front, so this time it is reached.
    elements = read<MPSOAPScanScanElementsResponse>(
        "<wscn:ScanElements><ScannerConfiguration><DeviceSettings><FormatSupported/></DeviceSettings></ScannerConfiguration>"
        "</wscn:ScanElements>");
    ASSERT_TRUE(elements && elements->scannerConfiguration && elements->scannerConfiguration->deviceSettings);
    ASSERT_TRUE(elements->scannerConfiguration->deviceSettings->supportedFormatList);
    // An empty element gives a list object whose formats are unset, not an empty vector, so users
    // of the list must check both the pointer and the optional.
    EXPECT_EQ(elements->scannerConfiguration->deviceSettings->supportedFormatList->formats, std::nullopt);
}

// The root is matched by name and namespace, its children by name alone.
TEST(SOAPScanResponses, TheRootMustBeInTheScanNamespaceButChildrenMayBeInAny)
{
    auto outcome = readReply("<x:ScanElements xmlns:x=\"http://other.example.com/wscn.xsd\"/>",
        MPSOAPScanScanElementsResponse::staticClass());
    ASSERT_TRUE(outcome.error);
    // The right name in a foreign namespace is reported as an error, not as a response with
    // nothing set.
    EXPECT_EQ(outcome.error->code(), 3);

    // The root is now in the scan namespace, while the child and the element nested in it belong
    // to another one and are still read.
    auto info = read<MPSOAPScanScanElementsResponse>(
        "<wscn:ScanElements><o:ScannerInfo xmlns:o=\"http://other.example.com/\"><o:ModelNumber>N</o:ModelNumber></o:ScannerInfo>"
        "</wscn:ScanElements>");
    ASSERT_TRUE(info && info->scannerInfo);
    EXPECT_EQ(info->scannerInfo->modelNumber, "N");
}

// Unlike the scanner elements reply, the root's namespace is not checked here, and whatever the
// element contains is passed over.
TEST(SOAPScanResponses, APingResponseInAnyNamespaceWithAnyContentCounts)
{
    EXPECT_TRUE(read<MPSOAPScanPingResponse>("<p:PingResponse xmlns:p=\"http://other.example.com/\"><a><b/></a>text</p:PingResponse>"));
    // The same with no prefix and no content, in the other envelope version.
    EXPECT_TRUE(read<MPSOAPScanPingResponse>("<PingResponse/>", 12));
}

// The replies carry element names that differ from the class names, such as
// "CreateScanJobResponseType" and "JobSummaryType", and each has to be accepted as the root of its
// response class.
TEST(SOAPScanResponses, JobResponsesReadTheirFields)
{
    auto created = read<MPSOAPScanCreateScanJobResponse>(
        "<wscn:CreateScanJobResponseType><JobId>12</JobId><JobToken>t-12</JobToken>"
        "<ImageInformation><MediaFrontImageInfo><PixelsPerLine>2550</PixelsPerLine><NumberOfLines>3300</NumberOfLines>"
        "<BytesPerLine>7650</BytesPerLine></MediaFrontImageInfo></ImageInformation>"
        "<DocumentFinalParameters><Format>jfif</Format><CompressionQualityFactor>85</CompressionQualityFactor>"
        "<ImagesToTransfer>1</ImagesToTransfer><InputSource>Platen</InputSource><ContentType>Auto</ContentType>"
        "<InputSize><DocumentSizeAutoDetect>true</DocumentSizeAutoDetect></InputSize></DocumentFinalParameters>"
        "</wscn:CreateScanJobResponseType>");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->jobID, 12);
    EXPECT_EQ(created->jobToken, "t-12");
    ASSERT_TRUE(created->imageInformation && created->imageInformation->mediaFrontImageInfo);
    // Agrees with the 2550 pixels of the line at three bytes each: 2550 x 3 = 7650.
    EXPECT_EQ(created->imageInformation->mediaFrontImageInfo->bytesPerLine, 7650);
    ASSERT_TRUE(created->documentFinalParameters);
    EXPECT_EQ(created->documentFinalParameters->format, "jfif");
    EXPECT_EQ(created->documentFinalParameters->compressionQualityFactor, 85);
    EXPECT_EQ(created->documentFinalParameters->imagesToTransfer, 1);
    EXPECT_EQ(created->documentFinalParameters->scanInputSource, "Platen");
    EXPECT_EQ(created->documentFinalParameters->contentType, "Auto");
    // The reply does contain an input size, but the response does not take it over.
    EXPECT_FALSE(created->documentFinalParameters->inputSize);

    auto summary = read<MPSOAPScanJobSummaryResponse>(
        "<wscn:JobSummaryType><JobId>12</JobId><JobState>Completed</JobState><JobStateReasons>JobCompletedSuccessfully</JobStateReasons>"
        "<ScansCompleted>2</ScansCompleted></wscn:JobSummaryType>");
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->jobState, "Completed");
    // The element name is plural, the field singular, and the text is kept as it stands.
    EXPECT_EQ(summary->jobStateReason, "JobCompletedSuccessfully");
    EXPECT_EQ(summary->scansCompleted, 2);
    // The reply names no job, so the field has no value, which differs from an empty name.
    EXPECT_EQ(summary->jobName, std::nullopt);

    // A new object starts with the id 0. Reading a reply without an id replaces that with no
    // value, so the check below shows that the field was really decoded and not left at its
    // default.
    EXPECT_EQ(MPSOAPScanCancelJobResponse().jobId, 0);
    auto cancelled = read<MPSOAPScanCancelJobResponse>("<wscn:CancelRequestResponseType/>");
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->jobId, std::nullopt);
}

// Feeds the reader numbers of extreme size and a deep run of elements that are not closed. The
// test does not fix whether the reply is refused or partly read, but the outcome must be one of
// the two.
TEST(SOAPScanResponses, HostileNumbersAndDeepNestingNeverCrash)
{
    std::string deep;
    // Adds 2000 start tags without end tags, so the job name's end tag meets an open "d" element
    // and the reply is not well-formed.
    for (int i = 0; i < 2000; ++i)
        deep += "<d>";
    auto outcome = readReply("<wscn:JobSummaryType><JobId>-1e400</JobId><ScansCompleted>99999999999999999999999</ScansCompleted>"
                             "<JobName>" + deep + "</JobName></wscn:JobSummaryType>",
        MPSOAPScanJobSummaryResponse::staticClass());
    // Either an error or a response whose numbers are what the text says.
    if (auto summary = std::dynamic_pointer_cast<MPSOAPScanJobSummaryResponse>(outcome.response)) {
        // The text -1e400 lies beyond the range of a double, which ends near 1.8e308. An unset id
        // or a negative one, minus infinity included, passes; zero or a positive number would
        // misstate the text.
        EXPECT_TRUE(!summary->jobId || *summary->jobId < 0);
    } else {
        // Without a response there has to be an error, so the exchange cannot end with neither.
        EXPECT_TRUE(outcome.error);
    }
}

} // namespace soap_scan_messages_test
