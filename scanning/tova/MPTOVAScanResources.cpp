/*
 * Reads TOVA scan XML into the records of the header and writes the settings, tone map and buffer
 * information back. A decoder passes nested elements to the class of the object it holds, so a job
 * record is read from the outside in: job, page, buffer information, settings, tone map. Numbers
 * for plain fields go through the helpers below, which put 0 in place of a missing or unreadable
 * value. Decoding therefore fails here only when the base job record refuses, and callers must
 * look at the fields to learn what was present. Elements are written in the order of the encode
 * calls.
 */
#include "scanning/tova/MPTOVAScanResources.h"

#include <cmath>

#include "core/xml/MPXMLCoder.h"
#include "scanning/MPScanConstants.h"

// These definitions match the header's PLATFORM_CLASS declarations one for one. A new record class
// needs its line in both places.
PLATFORM_DEFINE_CLASS(MPTOVAScanDeviceCaps);
PLATFORM_DEFINE_CLASS(MPTOVAScanColorEntry);
PLATFORM_DEFINE_CLASS(MPTOVAScanResolution);
PLATFORM_DEFINE_CLASS(MPTOVAScanInputSourceCaps);
PLATFORM_DEFINE_CLASS(MPTOVAScanCaps);
PLATFORM_DEFINE_CLASS(MPTOVAScanStatus);
PLATFORM_DEFINE_CLASS(MPTOVAScanToneMap);
PLATFORM_DEFINE_CLASS(MPTOVAScanSettings);
PLATFORM_DEFINE_CLASS(MPTOVAScanBufferInfo);
PLATFORM_DEFINE_CLASS(MPTOVAPreScanPage);
PLATFORM_DEFINE_CLASS(MPTOVAPostScanPage);
PLATFORM_DEFINE_CLASS(MPTOVAScanJobInfo);

namespace tova_scan_resources_detail {

// Falls back to 0, so a missing element and a written 0 look the same to the caller. The sign is
// kept: an ImageWidth of -5 is stored as -5, and whole() turns it into 0 on writing.
double realAt(const MPXMLCoder& coder, std::string_view key)
{
    double value = coder.decodeNumberForKey(key).realValue(0);
    // The trip through float rounds to single precision. Whole numbers up to 16777216 stay exact,
    // while 16777217 becomes 16777216.
    return std::isfinite(value) ? static_cast<double>(static_cast<float>(value)) : 0;
}

// Negative or unreadable numbers read as 0; huge ones are clamped.
unsigned unsignedAt(const MPXMLCoder& coder, std::string_view key)
{
    double value = realAt(coder, key);
    // The negated test also sends NaN to 0, since any ordered comparison with NaN is false.
    if (!(value > 0))
        return 0;
    // The limit is tested before the cast because converting a double outside the range of
    // unsigned is undefined. 4294967295 is rounded up to 4294967296 by realAt and still lands on
    // the limit; 75.9 is cut to 75.
    return value >= 4294967295.0 ? 4294967295u : static_cast<unsigned>(value);
}

// Keeps negative numbers, unlike unsignedAt, and clamps to 32 bits so that the result also fits
// where long has 32 bits. -99999999999999 gives -2147483648, and 12.9 gives 12.
long integerAt(const MPXMLCoder& coder, std::string_view key)
{
    double value = realAt(coder, key);
    if (!std::isfinite(value))
        return 0;
    return static_cast<long>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// Formats a size or position as bare digits, without sign, fraction or exponent. 300.7 gives
// "300", and 0.4, negatives and NaN give "0".
std::string whole(double value)
{
    if (!(value > 0))
        return "0";
    // The cap is applied before the cast, which keeps the cast in range even for infinity.
    return std::to_string(static_cast<unsigned long long>(std::min(value, 4294967295.0)));
}

// An absent array becomes an empty vector, so callers can loop over the result without a test.
template <class T>
std::vector<std::shared_ptr<T>> arrayAt(MPXMLCoder& coder, std::string_view key)
{
    return coder.decodeArrayOfObjects<T>(key).value_or(std::vector<std::shared_ptr<T>> {});
}

} // namespace tova_scan_resources_detail

bool MPTOVAScanDeviceCaps::initWithXMLCoder(MPXMLCoder& coder)
{
    using namespace tova_scan_resources_detail;
    modelName = coder.decodeStringForKey("ModelName");
    derivativeNumber = unsignedAt(coder, "DerivativeNumber");
    return true;
}

bool MPTOVAScanColorEntry::initWithXMLCoder(MPXMLCoder& coder)
{
    using namespace tova_scan_resources_detail;
    // The TOVA name is stored untranslated. MPTOVAScanService compares it with names such as
    // "Color8" when it picks default settings.
    colorType = coder.decodeStringForKey("ColorType");
    // A key with a slash steps through a wrapper element: repeated Format children inside Formats
    // give one string each.
    formats = coder.decodeArrayOfStringsforKey("Formats/Format");
    imageTransforms = coder.decodeArrayOfStringsforKey("ImageTransforms/ImageTransform");
    grayRenderings = coder.decodeArrayOfStringsforKey("GrayRenderings/GrayRendering");
    return true;
}

bool MPTOVAScanResolution::initWithXMLCoder(MPXMLCoder& coder)
{
    using namespace tova_scan_resources_detail;
    // If one axis is missing, the entry is still kept, with 0 on that axis.
    resolution = { realAt(coder, "XResolution"), realAt(coder, "YResolution") };
    colorTypes = coder.decodeArrayOfStringsforKey("ColorTypes/ColorType");
    return true;
}

bool MPTOVAScanInputSourceCaps::initWithXMLCoder(MPXMLCoder& coder)
{
    using namespace tova_scan_resources_detail;
    minSize = { realAt(coder, "MinWidth"), realAt(coder, "MinHeight") };
    maxSize = { realAt(coder, "MaxWidth"), realAt(coder, "MaxHeight") };
    riskyLeftTopMargin = { realAt(coder, "RiskyLeftMargin"), realAt(coder, "RiskyTopMargin") };
    riskyRightBottomMargin = { realAt(coder, "RiskyRightMargin"), realAt(coder, "RiskyBottomMargin") };
    // One number covers both axes here, unlike the optical maximum; the service copies it into
    // width and height.
    minResolution = unsignedAt(coder, "MinResolution");
    maxOpticalResolution = { realAt(coder, "MaxOpticalXResolution"), realAt(coder, "MaxOpticalYResolution") };
    supportedResolutions = arrayAt<MPTOVAScanResolution>(coder, "SupportedResolutions/Resolution");
    return true;
}

bool MPTOVAScanCaps::initWithXMLCoder(MPXMLCoder& coder)
{
    using namespace tova_scan_resources_detail;
    deviceCaps = coder.decodeObject<MPTOVAScanDeviceCaps>("DeviceCaps");
    colorEntries = arrayAt<MPTOVAScanColorEntry>(coder, "ColorEntries/ColorEntry");
    // A missing Platen or Adf element leaves its pointer null, which the service reads as the
    // source not being there.
    platenInputSourceCaps = coder.decodeObject<MPTOVAScanInputSourceCaps>("Platen/InputSourceCaps");
    adfInputSourceCaps = coder.decodeObject<MPTOVAScanInputSourceCaps>("Adf/InputSourceCaps");
    return true;
}

bool MPTOVAScanStatus::initWithXMLCoder(MPXMLCoder& coder)
{
    using namespace tova_scan_resources_detail;
    // The states are not checked against a list, so an unfamiliar one reaches the caller as text.
    scannerState = coder.decodeStringForKey("ScannerState");
    adfState = coder.decodeStringForKey("AdfState");
    return true;
}

bool MPTOVAScanToneMap::initWithXMLCoder(MPXMLCoder& coder)
{
    using namespace tova_scan_resources_detail;
    // These bypass realAt on purpose of the null: with a fallback of 0, an absent Gamma could not
    // be told from a real 0 and would be written back as one.
    gamma = coder.decodeNumberForKey("Gamma");
    brightness = coder.decodeNumberForKey("Brightness");
    contrast = coder.decodeNumberForKey("Contrast");
    // Reading and writing share the spelling Highlite. Changing it on one side alone would lose
    // the value on a round trip.
    highlite = coder.decodeNumberForKey("Highlite");
    shadow = coder.decodeNumberForKey("Shadow");
    return true;
}

void MPTOVAScanToneMap::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    using namespace tova_scan_resources_detail;
    coder.encodeNumber(gamma, "Gamma");
    coder.encodeNumber(brightness, "Brightness");
    coder.encodeNumber(contrast, "Contrast");
    coder.encodeNumber(highlite, "Highlite");
    coder.encodeNumber(shadow, "Shadow");
}

bool MPTOVAScanSettings::initWithXMLCoder(MPXMLCoder& coder)
{
    using namespace tova_scan_resources_detail;
    // Values go in through the setters of MPScanInfo, so code that knows only the base class sees
    // them. The tone map is the exception and is kept in m_toneMap.
    setScanResolution({ realAt(coder, "XResolution"), realAt(coder, "YResolution") });
    setStartPoint({ realAt(coder, "XStart"), realAt(coder, "YStart") });
    setScannedAreaSize({ realAt(coder, "Width"), realAt(coder, "Height") });
    setFileFormat(coder.decodeStringForKey("Format"));
    setCompressionFactor(unsignedAt(coder, "CompressionQFactor"));
    setColorSpace(coder.decodeStringForKey("ColorSpace"));
    setBitDepth(unsignedAt(coder, "BitDepth"));
    // Setting by attribute name allows a null Value for a missing element. The name must stay the
    // one that inputSourceType() reads.
    setValueForAttribute(coder.decodeStringForKey("InputSource") ? platform::Value(*coder.decodeStringForKey("InputSource")) : platform::Value(),
        "inputSourceType");
    setGrayRendering(coder.decodeStringForKey("GrayRendering"));
    setContentType(coder.decodeStringForKey("ContentType"));
    m_toneMap = coder.decodeObject<MPTOVAScanToneMap>("ToneMap");
    setNoiseRemoval(unsignedAt(coder, "NoiseRemoval"));
    setSharpeningLevel(unsignedAt(coder, "SharpeningLevel"));
    auto options = coder.decodeArrayOfStringsforKey("AdfOptions/AdfOption");
    // An empty list is not stored, so the attribute keeps whatever state it had before the read.
    if (!options.empty())
        setAdfOptions(options);
    return true;
}

// Unset strings and a null tone map give no element, but the numbers are written even when 0.
// Moving a line here changes the order of the elements in the document.
void MPTOVAScanSettings::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    using namespace tova_scan_resources_detail;
    platform::Size resolution = scanResolution();
    platform::Point start = startPoint();
    platform::Size area = scannedAreaSize();
    coder.encodeString(whole(resolution.width), "XResolution");
    coder.encodeString(whole(resolution.height), "YResolution");
    coder.encodeString(whole(start.x), "XStart");
    coder.encodeString(whole(start.y), "YStart");
    coder.encodeString(whole(area.width), "Width");
    coder.encodeString(whole(area.height), "Height");
    coder.encodeString(fileFormat(), "Format");
    coder.encodeNumber(platform::Value(compressionFactor()), "CompressionQFactor");
    coder.encodeString(colorSpace(), "ColorSpace");
    coder.encodeNumber(platform::Value(bitDepth()), "BitDepth");
    coder.encodeString(inputSourceType(), "InputSource");
    coder.encodeString(grayRendering(), "GrayRendering");
    coder.encodeString(contentType(), "ContentType");
    coder.encodeObject(m_toneMap, "ToneMap");
    coder.encodeNumber(platform::Value(noiseRemoval()), "NoiseRemoval");
    coder.encodeNumber(platform::Value(sharpeningLevel()), "SharpeningLevel");
}

bool MPTOVAScanBufferInfo::initWithXMLCoder(MPXMLCoder& coder)
{
    using namespace tova_scan_resources_detail;
    scanSettings = coder.decodeObject<MPTOVAScanSettings>("ScanSettings");
    imageSize = { realAt(coder, "ImageWidth"), realAt(coder, "ImageHeight") };
    bytesPerLine = unsignedAt(coder, "BytesPerLine");
    auto text = coder.decodeStringForKey("Cooked");
    // The comparison is exact: "True" or "yes" reads as false, just like a missing element.
    cooked = text && (*text == "true" || *text == "1");
    return true;
}

void MPTOVAScanBufferInfo::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    using namespace tova_scan_resources_detail;
    coder.encodeObject(scanSettings, "ScanSettings");
    coder.encodeString(whole(imageSize.width), "ImageWidth");
    coder.encodeString(whole(imageSize.height), "ImageHeight");
    coder.encodeNumber(platform::Value(bytesPerLine), "BytesPerLine");
    // Written as a word in both cases, so a record read with 1 goes out with true.
    coder.encodeString(cooked ? "true" : "false", "Cooked");
}

bool MPTOVAPreScanPage::initWithXMLCoder(MPXMLCoder& coder)
{
    using namespace tova_scan_resources_detail;
    // Beyond the 32-bit clamp there is no range check, so a negative page number is passed on as
    // it is.
    pageNumber = integerAt(coder, "PageNumber");
    pageState = coder.decodeStringForKey("PageState");
    bufferInfo = coder.decodeObject<MPTOVAScanBufferInfo>("BufferInfo");
    binaryURL = coder.decodeStringForKey("BinaryURL");
    imageOrientation = coder.decodeStringForKey("ImageOrientation");
    return true;
}

bool MPTOVAPostScanPage::initWithXMLCoder(MPXMLCoder& coder)
{
    using namespace tova_scan_resources_detail;
    pageNumber = integerAt(coder, "PageNumber");
    pageState = coder.decodeStringForKey("PageState");
    totalLines = integerAt(coder, "TotalLines");
    return true;
}

bool MPTOVAScanJobInfo::initWithXMLCoder(MPXMLCoder& coder)
{
    using namespace tova_scan_resources_detail;
    // The base class reads its part from the same coder first. If it refuses, the pages are not
    // read and the record is rejected.
    if (!MPTOVAJobInfo::initWithXMLCoder(coder))
        return false;
    // The keys begin at ScanJob because the page elements sit one level below the job's own
    // element.
    postScanPage = coder.decodeObject<MPTOVAPostScanPage>("ScanJob/PostScanPage");
    preScanPage = coder.decodeObject<MPTOVAPreScanPage>("ScanJob/PreScanPage");
    return true;
}
