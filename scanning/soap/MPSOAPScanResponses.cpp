/*
 * Fills the response objects from a reply and describes them. Decoding runs top down: a response's
 * initWithSOAPCoder() asks the coder for its children by element name, and for a nested type
 * decodeObject() yields a child object of that type, so a whole reply becomes a tree. Each
 * initWithSOAPCoder() here assigns all its fields and returns true, leaving it to the caller to
 * test which are set. The descriptionDictionary() methods walk the same tree, with keys of their
 * own that do not always equal the element names.
 */
#include "scanning/soap/MPSOAPScanResponses.h"

#include "scanning/soap/MPGSOAPCoder.h"
#include "scanning/soap/MPSOAPScanElementWriting.h"

// Each class declared with PLATFORM_CLASS in the header has its definition here; a new response
// type needs a line in both places.
PLATFORM_DEFINE_CLASS(MPSOAPScanReadObject);
PLATFORM_DEFINE_CLASS(MPSOAPScanPingResponse);
PLATFORM_DEFINE_CLASS(MPSOAPScanScannerInfo);
PLATFORM_DEFINE_CLASS(MPSOAPScanScanToStatus);
PLATFORM_DEFINE_CLASS(MPSOAPScanScannerStatus);
PLATFORM_DEFINE_CLASS(MPSOAPScanSupportedFormatList);
PLATFORM_DEFINE_CLASS(MPSOAPScanSupportedContentList);
PLATFORM_DEFINE_CLASS(MPSOAPScanSupportedColorList);
PLATFORM_DEFINE_CLASS(MPSOAPScanDeviceSettings);
PLATFORM_DEFINE_CLASS(MPSOAPScanPlatenInfo);
PLATFORM_DEFINE_CLASS(MPSOAPScanADFInfo);
PLATFORM_DEFINE_CLASS(MPSOAPScanScannerConfiguration);
PLATFORM_DEFINE_CLASS(MPSOAPScanScanElementsResponse);
PLATFORM_DEFINE_CLASS(MPSOAPScanRegionImageInformation);
PLATFORM_DEFINE_CLASS(MPSOAPScanImageInformation);
PLATFORM_DEFINE_CLASS(MPSOAPScanCreateScanJobResponse);
PLATFORM_DEFINE_CLASS(MPSOAPScanJobSummaryResponse);
PLATFORM_DEFINE_CLASS(MPSOAPScanCancelJobResponse);
PLATFORM_DEFINE_CLASS(MPSOAPScanRetrieveImageResponse);

using soap_scan_writing::Description;

bool MPSOAPScanScannerInfo::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // A reply without ModelNumber still gives a scanner info object, with modelNumber none. A
    // non-null scannerInfo therefore does not prove that the model is known.
    modelNumber = coder.decodeStringForKey("ModelNumber");
    return true;
}

platform::Value MPSOAPScanScannerInfo::descriptionDictionary() const
{
    return Description().text("modelNumber", modelNumber).value;
}

bool MPSOAPScanScanToStatus::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // The flags keep three states: true, false, and none when the scanner did not send the
    // element. Treating none as false would lose the difference between "no paper" and "not
    // reported".
    paperInADF = coder.decodeBoolForKey("PaperInADF");
    scanToAvailable = coder.decodeBoolForKey("ScanToAvailable");
    scanIdentifier = coder.decodeStringForKey("ScanIdentifier");
    host = coder.decodeStringForKey("Host");
    display = coder.decodeStringForKey("Display");
    type = coder.decodeStringForKey("Type");
    return true;
}

platform::Value MPSOAPScanScanToStatus::descriptionDictionary() const
{
    // The two flags are described under their accessor names, with the "is" prefix, while the
    // elements are PaperInADF and ScanToAvailable. Code that looks up these keys must use the
    // prefixed form.
    return Description()
        .boolean("isPaperInADF", paperInADF)
        .boolean("isScanToAvailable", scanToAvailable)
        .text("scanIdentifier", scanIdentifier)
        .text("host", host)
        .text("display", display)
        .text("type", type)
        .value;
}

bool MPSOAPScanScannerStatus::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // Time, state and reason are kept as the text received. Nothing is parsed or checked against a
    // list of known states, so a value this program does not know still reaches the caller.
    scannerCurrentTime = coder.decodeStringForKey("ScannerCurrentTime");
    scannerState = coder.decodeStringForKey("ScannerState");
    scannerStateReason = coder.decodeStringForKey("ScannerStateReason");
    // This leaves a null pointer when the element is absent, so check it before reading the flags
    // inside.
    scanToStatus = coder.decodeObject<MPSOAPScanScanToStatus>("ScanToStatus");
    return true;
}

platform::Value MPSOAPScanScannerStatus::descriptionDictionary() const
{
    return Description()
        .text("scannerCurrentTime", scannerCurrentTime)
        .text("scannerState", scannerState)
        .text("scannerStateReason", scannerStateReason)
        .object("scanToStatus", scanToStatus)
        .value;
}

bool MPSOAPScanSupportedFormatList::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // The list element holds repeated "item" children. With two items "a" and "b" the result is a
    // vector of two strings in that order; with no items the field is none, not an empty vector.
    formats = coder.decodeArrayOfStringsForKey("item");
    return true;
}

platform::Value MPSOAPScanSupportedFormatList::descriptionDictionary() const
{
    return Description().strings("formats", formats).value;
}

bool MPSOAPScanSupportedContentList::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // Read like the format list: only the enclosing element, ContentSupported in the device
    // settings, tells the two apart, because the children are named "item" in both.
    contents = coder.decodeArrayOfStringsForKey("item");
    return true;
}

platform::Value MPSOAPScanSupportedContentList::descriptionDictionary() const
{
    return Description().strings("contents", contents).value;
}

bool MPSOAPScanSupportedColorList::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // The same "item" layout again, this time reached through ColorSupported in the platen
    // description.
    colors = coder.decodeArrayOfStringsForKey("item");
    return true;
}

platform::Value MPSOAPScanSupportedColorList::descriptionDictionary() const
{
    return Description().strings("colors", colors).value;
}

bool MPSOAPScanDeviceSettings::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // The element names put "Supported" last, while the fields are called supportedFormatList and
    // supportedContentList. The string passed here is what must match the reply, so renaming a
    // field must not change it.
    supportedFormatList = coder.decodeObject<MPSOAPScanSupportedFormatList>("FormatSupported");
    qualityFactorSupported = coder.decodeBoolForKey("QualityFactorSupported");
    supportedContentList = coder.decodeObject<MPSOAPScanSupportedContentList>("ContentSupported");
    documentSizeAutoDetectSupported = coder.decodeBoolForKey("DocumentSizeAutoDetectSupported");
    // Numbers arrive as optional doubles. A capacity of 0 is a set value and differs from none, so
    // test the optional before using the number.
    feederCapacity = coder.decodeNumberForKey("FeederCapacity");
    duplexRotation = coder.decodeNumberForKey("DuplexRotation");
    rotation = coder.decodeNumberForKey("Rotation");
    return true;
}

platform::Value MPSOAPScanDeviceSettings::descriptionDictionary() const
{
    // The two lists go in as nested objects, so each appears as a description of its own below its
    // key, not as a bare array of strings.
    return Description()
        .object("supportedFormatList", supportedFormatList)
        .boolean("qualityFactorSupported", qualityFactorSupported)
        .object("supportedContentList", supportedContentList)
        .boolean("documentSizeAutoDetectSupported", documentSizeAutoDetectSupported)
        .number("feederCapacity", feederCapacity)
        .number("duplexRotation", duplexRotation)
        .number("rotation", rotation)
        .value;
}

bool MPSOAPScanPlatenInfo::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // Colours are read here for the platen alone; the feeder description has no colour list of its
    // own.
    supportedColorList = coder.decodeObject<MPSOAPScanSupportedColorList>("ColorSupported");
    // Minimum size, maximum size and optical resolution share one type, so the compiler will not
    // notice if two of these names are swapped. The resolution is a pair of dimensions too, not a
    // single number.
    platenMinimumSize = coder.decodeObject<MPSOAPScanDimensions>("PlatenMinimumSize");
    platenMaximumSize = coder.decodeObject<MPSOAPScanDimensions>("PlatenMaximumSize");
    platenOpticalResolution = coder.decodeObject<MPSOAPScanDimensions>("PlatenOpticalResolution");
    flatbedSupported = coder.decodeBoolForKey("FlatbedSupported");
    return true;
}

platform::Value MPSOAPScanPlatenInfo::descriptionDictionary() const
{
    return Description()
        .object("supportedColorList", supportedColorList)
        .object("platenMinimumSize", platenMinimumSize)
        .object("platenMaximumSize", platenMaximumSize)
        .object("platenOpticalResolution", platenOpticalResolution)
        .boolean("flatbedSupported", flatbedSupported)
        .value;
}

bool MPSOAPScanADFInfo::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    ADFSupported = coder.decodeBoolForKey("ADFSupported");
    // The element is ADFSupportsDuplex, while the field and the description key are
    // ADFDuplexSupported. Using the field name here would leave the value none on every reply that
    // follows this spelling.
    ADFDuplexSupported = coder.decodeBoolForKey("ADFSupportsDuplex");
    // The sizes are read whatever ADFSupported says, so a scanner that reports no feeder may still
    // have them set; test the flag first.
    ADFMinimumSize = coder.decodeObject<MPSOAPScanDimensions>("ADFMinimumSize");
    ADFMaximumSize = coder.decodeObject<MPSOAPScanDimensions>("ADFMaximumSize");
    ADFOpticalResolution = coder.decodeObject<MPSOAPScanDimensions>("ADFOpticalResolution");
    return true;
}

platform::Value MPSOAPScanADFInfo::descriptionDictionary() const
{
    return Description()
        .boolean("ADFSupported", ADFSupported)
        .boolean("ADFDuplexSupported", ADFDuplexSupported)
        .object("ADFMinimumSize", ADFMinimumSize)
        .object("ADFMaximumSize", ADFMaximumSize)
        .object("ADFOpticalResolution", ADFOpticalResolution)
        .value;
}

bool MPSOAPScanScannerConfiguration::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // The three parts are independent: a missing ADF element leaves ADFInfo null while the
    // settings and the platen are still filled in.
    deviceSettings = coder.decodeObject<MPSOAPScanDeviceSettings>("DeviceSettings");
    // The short element names Platen and ADF hold the platen and feeder descriptions, whose fields
    // are then read by their own types.
    platenInfo = coder.decodeObject<MPSOAPScanPlatenInfo>("Platen");
    ADFInfo = coder.decodeObject<MPSOAPScanADFInfo>("ADF");
    return true;
}

platform::Value MPSOAPScanScannerConfiguration::descriptionDictionary() const
{
    return Description().object("deviceSettings", deviceSettings).object("platenInf", platenInfo).object("ADFInfo", ADFInfo).value;
}

bool MPSOAPScanScanElementsResponse::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // Configuration, status and info are the three top branches of the reply. As any of them can
    // be null, a caller that needs only the status need not care whether the configuration was
    // sent.
    scannerConfiguration = coder.decodeObject<MPSOAPScanScannerConfiguration>("ScannerConfiguration");
    scannerStatus = coder.decodeObject<MPSOAPScanScannerStatus>("ScannerStatus");
    scannerInfo = coder.decodeObject<MPSOAPScanScannerInfo>("ScannerInfo");
    return true;
}

platform::Value MPSOAPScanScanElementsResponse::descriptionDictionary() const
{
    return Description()
        .object("scannerConfiguration", scannerConfiguration)
        .object("scannerStatus", scannerStatus)
        .object("scannerInfo", scannerInfo)
        .value;
}

bool MPSOAPScanRegionImageInformation::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // Read as sent: no check is made that the three numbers agree or are above zero, so a caller
    // that sizes a buffer from them must check presence and range first.
    pixelsPerLine = coder.decodeNumberForKey("PixelsPerLine");
    numberOfLines = coder.decodeNumberForKey("NumberOfLines");
    bytesPerLine = coder.decodeNumberForKey("BytesPerLine");
    return true;
}

platform::Value MPSOAPScanRegionImageInformation::descriptionDictionary() const
{
    return Description()
        .number("pixelsPerLine", pixelsPerLine)
        .number("numberOfLines", numberOfLines)
        .number("bytesPerLine", bytesPerLine)
        .value;
}

bool MPSOAPScanImageInformation::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // Only the front side is read. Any other child of ImageInformation is not asked for and does
    // not show in the object.
    mediaFrontImageInfo = coder.decodeObject<MPSOAPScanRegionImageInformation>("MediaFrontImageInfo");
    return true;
}

platform::Value MPSOAPScanImageInformation::descriptionDictionary() const
{
    return Description().object("mediaFrontImageInfo", mediaFrontImageInfo).value;
}

bool MPSOAPScanCreateScanJobResponse::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // The field is jobID, with a capital D, but the element is JobId as in the other replies.
    jobID = coder.decodeNumberForKey("JobId");
    jobToken = coder.decodeStringForKey("JobToken");
    // Two levels down lie the pixel numbers. A reply with PixelsPerLine 2480 inside
    // MediaFrontImageInfo inside ImageInformation gives
    // imageInformation->mediaFrontImageInfo->pixelsPerLine equal to 2480.
    imageInformation = coder.decodeObject<MPSOAPScanImageInformation>("ImageInformation");
    // Uses the document parameters type that comes with the scan ticket header, so these values
    // can be handled with the same code as the ticket's.
    documentFinalParameters = coder.decodeObject<MPSOAPScanDocumentParameters>("DocumentFinalParameters");
    return true;
}

platform::Value MPSOAPScanCreateScanJobResponse::descriptionDictionary() const
{
    return Description()
        .number("jobID", jobID)
        .text("jobToken", jobToken)
        .object("imageInformation", imageInformation)
        .object("documentFinalParameters", documentFinalParameters)
        .value;
}

bool MPSOAPScanJobSummaryResponse::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    jobId = coder.decodeNumberForKey("JobId");
    jobName = coder.decodeStringForKey("JobName");
    jobOriginatingUserName = coder.decodeStringForKey("JobOriginatingUserName");
    jobState = coder.decodeStringForKey("JobState");
    // The element name is plural, the field singular: it is read as one string and not as a list.
    jobStateReason = coder.decodeStringForKey("JobStateReasons");
    // None means the scanner gave no count, which is not the same as 0 scans completed.
    scansCompleted = coder.decodeNumberForKey("ScansCompleted");
    return true;
}

platform::Value MPSOAPScanJobSummaryResponse::descriptionDictionary() const
{
    return Description()
        .number("jobId", jobId)
        .text("jobName", jobName)
        .text("jobOriginatingUserName", jobOriginatingUserName)
        .text("jobState", jobState)
        .text("jobStateReason", jobStateReason)
        .number("scansCompleted", scansCompleted)
        .value;
}

bool MPSOAPScanCancelJobResponse::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // The assignment replaces the 0 that the field starts with, so a reply without JobId ends as
    // none and not as job 0.
    jobId = coder.decodeNumberForKey("JobId");
    return true;
}

platform::Value MPSOAPScanCancelJobResponse::descriptionDictionary() const
{
    return Description().number("jobId", jobId).value;
}

bool MPSOAPScanRetrieveImageResponse::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // Only the text of the Response child is taken here; the image data does not pass through this
    // object.
    response = coder.decodeStringForKey("Response");
    return true;
}

platform::Value MPSOAPScanRetrieveImageResponse::descriptionDictionary() const
{
    return Description().text("response", response).value;
}
