/*
 * Turns the scan ticket objects into XML and back through a SOAP coder, and gives each one a
 * dictionary for its text description. Writing goes down the tree: a parent hands the coder an
 * ordered list of named children, and nested objects in it write their own children in turn.
 * Reading mirrors this, with decodeObject given the class to build for a nested element. The
 * capitalised names are the XML's element names and the lower-case ones are field names used in
 * descriptions, so a change to one set does not belong in the other. Classes that are just sent
 * have no reading method.
 */
#include "scanning/soap/MPSOAPScanTicket.h"

#include <vector>

#include "scanning/soap/MPGSOAPCoder.h"
#include "scanning/soap/MPSOAPScanElementWriting.h"

// These lines pair with the PLATFORM_CLASS lines in the header; a new element class takes one in
// both places.
PLATFORM_DEFINE_CLASS(MPSOAPScanDimensions);
PLATFORM_DEFINE_CLASS(MPSOAPScanDocumentInputSize);
PLATFORM_DEFINE_CLASS(MPSOAPScanExposureSettings);
PLATFORM_DEFINE_CLASS(MPSOAPScanScanExposure);
PLATFORM_DEFINE_CLASS(MPSOAPScanScanRegion);
PLATFORM_DEFINE_CLASS(MPSOAPScanMediaSide);
PLATFORM_DEFINE_CLASS(MPSOAPScanMediaSides);
PLATFORM_DEFINE_CLASS(MPSOAPScanDocumentParameters);
PLATFORM_DEFINE_CLASS(MPSOAPScanJobDescription);
PLATFORM_DEFINE_CLASS(MPSOAPScanScanManufacturingParameters);
PLATFORM_DEFINE_CLASS(MPSOAPScanDocumentDescription);
PLATFORM_DEFINE_CLASS(MPSOAPScanScanTicket);

using soap_scan_writing::ChildList;

void MPSOAPScanDimensions::encodeWithSOAPCoder(MPGSOAPCoder& coder) const
{
    // Children go out in the order of the chain, the same order in which initWithSOAPCoder asks
    // for them. The list is a temporary that lives until encodeValues returns.
    coder.encodeValues(ChildList().number("Width", width).number("Height", height).values);
}

bool MPSOAPScanDimensions::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // Both fields are replaced, whatever they held before. The result is true in every case, so a
    // caller learns what the XML contained from the fields, not from the return value.
    width = coder.decodeNumberForKey("Width");
    height = coder.decodeNumberForKey("Height");
    return true;
}

platform::Value MPSOAPScanDimensions::descriptionDictionary() const
{
    return soap_scan_writing::Description().number("width", width).number("height", height).value;
}

void MPSOAPScanDocumentInputSize::encodeWithSOAPCoder(MPGSOAPCoder& coder) const
{
    // The element is DocumentSizeAutoDetect while the field ends in Detected; the writer and the
    // reader have to agree on the element's spelling.
    coder.encodeValues(ChildList().object("InputMediaSize", inputMediaSize).boolean("DocumentSizeAutoDetect", documentSizeAutoDetected).values);
}

bool MPSOAPScanDocumentInputSize::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // The template argument decides the class of the child. The pointer is replaced rather than
    // the old size being changed, so another holder of the old size sees no difference.
    inputMediaSize = coder.decodeObject<MPSOAPScanDimensions>("InputMediaSize");
    documentSizeAutoDetected = coder.decodeBoolForKey("DocumentSizeAutoDetect");
    return true;
}

platform::Value MPSOAPScanDocumentInputSize::descriptionDictionary() const
{
    return soap_scan_writing::Description().object("inputMediaSize", inputMediaSize)
        .boolean("documentSizeAutoDetected", documentSizeAutoDetected).value;
}

void MPSOAPScanExposureSettings::encodeWithSOAPCoder(MPGSOAPCoder& coder) const
{
    coder.encodeValues(ChildList().number("Contrast", contrast).values);
}

bool MPSOAPScanExposureSettings::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    contrast = coder.decodeNumberForKey("Contrast");
    return true;
}

platform::Value MPSOAPScanExposureSettings::descriptionDictionary() const
{
    return soap_scan_writing::Description().number("contrast", contrast).value;
}

void MPSOAPScanScanExposure::encodeWithSOAPCoder(MPGSOAPCoder& coder) const
{
    // Nothing ties the two children together: a ticket with automatic exposure on and settings
    // present writes both, and choosing between them is up to the caller.
    coder.encodeValues(ChildList().boolean("AutoExposure", autoExposure).object("ExposureSettings", exposureSettings).values);
}

bool MPSOAPScanScanExposure::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    autoExposure = coder.decodeBoolForKey("AutoExposure");
    exposureSettings = coder.decodeObject<MPSOAPScanExposureSettings>("ExposureSettings");
    return true;
}

platform::Value MPSOAPScanScanExposure::descriptionDictionary() const
{
    return soap_scan_writing::Description().boolean("autoExposure", autoExposure).object("exposureSettings", exposureSettings).value;
}

void MPSOAPScanScanRegion::encodeWithSOAPCoder(MPGSOAPCoder& coder) const
{
    // The numbers go out as they stand, with no check that offset plus width or height stays
    // within the media; whoever fills the region has to see to that.
    coder.encodeValues(ChildList()
                           .number("ScanRegionXOffset", scanRegionXOffset)
                           .number("ScanRegionYOffset", scanRegionYOffset)
                           .number("ScanRegionWidth", scanRegionWidth)
                           .number("ScanRegionHeight", scanRegionHeight)
                           .values);
}

bool MPSOAPScanScanRegion::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // The four numbers are independent, so a region can come back with some of them set and others
    // not; check each before doing arithmetic with it.
    scanRegionXOffset = coder.decodeNumberForKey("ScanRegionXOffset");
    scanRegionYOffset = coder.decodeNumberForKey("ScanRegionYOffset");
    scanRegionWidth = coder.decodeNumberForKey("ScanRegionWidth");
    scanRegionHeight = coder.decodeNumberForKey("ScanRegionHeight");
    return true;
}

platform::Value MPSOAPScanScanRegion::descriptionDictionary() const
{
    return soap_scan_writing::Description()
        .number("scanRegionXOffset", scanRegionXOffset)
        .number("scanRegionYOffset", scanRegionYOffset)
        .number("scanRegionWidth", scanRegionWidth)
        .number("scanRegionHeight", scanRegionHeight)
        .value;
}

void MPSOAPScanMediaSide::encodeWithSOAPCoder(MPGSOAPCoder& coder) const
{
    // Resolution reuses the dimensions class, so a resolution of 300 by 300 becomes a Resolution
    // element holding Width 300 and Height 300.
    coder.encodeValues(ChildList().object("ScanRegion", scanRegion).text("ColorProcessing", colorProcessing).object("Resolution", resolution).values);
}

bool MPSOAPScanMediaSide::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    scanRegion = coder.decodeObject<MPSOAPScanScanRegion>("ScanRegion");
    colorProcessing = coder.decodeStringForKey("ColorProcessing");
    resolution = coder.decodeObject<MPSOAPScanDimensions>("Resolution");
    return true;
}

platform::Value MPSOAPScanMediaSide::descriptionDictionary() const
{
    return soap_scan_writing::Description().object("scanRegion", scanRegion).text("colorProcessing", colorProcessing)
        .object("resolution", resolution).value;
}

void MPSOAPScanMediaSides::encodeWithSOAPCoder(MPGSOAPCoder& coder) const
{
    // The front is the one side known here; another side would need a field, a child in this list,
    // a decode call and a description entry.
    coder.encodeValues(ChildList().object("MediaFront", mediaFront).values);
}

bool MPSOAPScanMediaSides::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // Decoding the front side in turn decodes its region and resolution, so this single call fills
    // three levels of objects.
    mediaFront = coder.decodeObject<MPSOAPScanMediaSide>("MediaFront");
    return true;
}

platform::Value MPSOAPScanMediaSides::descriptionDictionary() const
{
    return soap_scan_writing::Description().object("mediaFront", mediaFront).value;
}

void MPSOAPScanDocumentParameters::encodeWithSOAPCoder(MPGSOAPCoder& coder) const
{
    // The first five children are the ones initWithSOAPCoder reads back, in the same order; the
    // three nested groups follow them. The field scanInputSource is written as InputSource.
    coder.encodeValues(ChildList()
                           .text("Format", format)
                           .number("CompressionQualityFactor", compressionQualityFactor)
                           .number("ImagesToTransfer", imagesToTransfer)
                           .text("InputSource", scanInputSource)
                           .text("ContentType", contentType)
                           .object("InputSize", inputSize)
                           .object("Exposure", exposure)
                           .object("MediaSides", mediaSides)
                           .values);
}

bool MPSOAPScanDocumentParameters::initWithSOAPCoder(MPGSOAPCoder& coder)
{
    // inputSize, exposure and mediaSides are not touched here: a fresh object has them null
    // afterwards, and a reused one keeps what it held.
    format = coder.decodeStringForKey("Format");
    compressionQualityFactor = coder.decodeNumberForKey("CompressionQualityFactor");
    imagesToTransfer = coder.decodeNumberForKey("ImagesToTransfer");
    scanInputSource = coder.decodeStringForKey("InputSource");
    contentType = coder.decodeStringForKey("ContentType");
    return true;
}

platform::Value MPSOAPScanDocumentParameters::descriptionDictionary() const
{
    // Lists the nested groups too, although reading does not fill them, because the same class
    // describes both a ticket to send and parameters that came back.
    return soap_scan_writing::Description()
        .text("format", format)
        .number("compressionQualityFactor", compressionQualityFactor)
        .number("imagesToTransfer", imagesToTransfer)
        .text("scanInputSource", scanInputSource)
        .text("contentType", contentType)
        .object("inputSize", inputSize)
        .object("exposure", exposure)
        .object("mediaSides", mediaSides)
        .value;
}

void MPSOAPScanJobDescription::encodeWithSOAPCoder(MPGSOAPCoder& coder) const
{
    // The three texts are passed on as given; no trimming or length limit is applied here.
    coder.encodeValues(ChildList()
                           .text("JobName", jobName)
                           .text("JobOriginatingUserName", jobOriginatingUserName)
                           .text("JobInformation", jobInformation)
                           .values);
}

platform::Value MPSOAPScanJobDescription::descriptionDictionary() const
{
    return soap_scan_writing::Description()
        .text("jobName", jobName)
        .text("jobOriginatingUserName", jobOriginatingUserName)
        .text("jobInformation", jobInformation)
        .value;
}

void MPSOAPScanScanManufacturingParameters::encodeWithSOAPCoder(MPGSOAPCoder& coder) const
{
    // Field and element are both phrased in the negative, so the value is passed without
    // inversion: true here means true in DisableImageProcessing.
    coder.encodeValues(ChildList().boolean("DisableImageProcessing", imageProcessingDisabled).values);
}

platform::Value MPSOAPScanScanManufacturingParameters::descriptionDictionary() const
{
    return soap_scan_writing::Description().boolean("imageProcessingDisabled", imageProcessingDisabled).value;
}

void MPSOAPScanDocumentDescription::encodeWithSOAPCoder(MPGSOAPCoder& coder) const
{
    coder.encodeValues(ChildList().text("DocumentName", documentName).values);
}

platform::Value MPSOAPScanDocumentDescription::descriptionDictionary() const
{
    return soap_scan_writing::Description().text("documentName", documentName).value;
}

void MPSOAPScanScanTicket::encodeWithSOAPCoder(MPGSOAPCoder& coder) const
{
    // The top of the tree. Nested objects are expanded in place, so a resolution ends up under
    // DocumentParameters, MediaSides, MediaFront and Resolution, ahead of RetrieveImageTimeout.
    coder.encodeValues(ChildList()
                           .object("JobDescription", jobDescription)
                           .object("DocumentParameters", documentParameters)
                           .number("RetrieveImageTimeout", retrieveImageTimeout)
                           .object("ScanManufacturingParameters", scanManufacturingParameters)
                           .values);
}

platform::Value MPSOAPScanScanTicket::descriptionDictionary() const
{
    // MPSOAPObject::description() puts the class name in front of this dictionary, in which the
    // nested objects stand under their field names.
    return soap_scan_writing::Description()
        .object("jobDescription", jobDescription)
        .object("documentParameters", documentParameters)
        .number("retrieveImageTimeout", retrieveImageTimeout)
        .object("scanManufacturingParameters", scanManufacturingParameters)
        .value;
}
