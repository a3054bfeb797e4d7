/*
 * Codes printers, their capabilities and status, and the short references that stand for them, to
 * and from XML, and compares them. Encoding and setup mirror each other key by key, with the base
 * class part handled through an explicit call, so a field added to a class needs a line in both
 * and in equalFields. A printer builds on its description and adds capabilities and status as
 * children; printerWithReference makes a sparse one from a reference. Two-word settings pass
 * through GBCloudPrintFlags, which keeps "not known" apart from false.
 */
#include "cloudprint/resources/GBCloudPrintPrinter.h"

#include "core/values/NSString+MPExtension.h"

PLATFORM_DEFINE_CLASS(GBCloudPrintPrinterEmailAddress);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrinterLocation);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrinterGeoLocation);
PLATFORM_DEFINE_CLASS(GBCloudPrintDefaultedList);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrinterMediaSizesSupported);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrinterMediaTypesSupported);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrinterMarginTypesSupported);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrinterQualitySupported);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrinterColorSupported);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrinterInputBin);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrinterInputBinsSupported);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrinterStatus);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrinterSupportedProcessingElements);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrinterDescription);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrinter);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrinterReference);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrinterReferences);

// Matching is exact and case-sensitive: with the words "true" and "false", the text "True" gives
// no value rather than true. Missing text equals neither word, since an empty optional never
// equals a string, and so gives no value as well.
std::optional<bool> GBCloudPrintFlags::flagFromText(const std::optional<std::string>& text, std::string_view yes,
    std::string_view no)
{
    if (text == yes)
        return true;
    if (text == no)
        return false;
    return std::nullopt;
}

// The inverse of flagFromText for the same pair of words. A flag that was cleared by an unknown
// word therefore comes back as no text, not as the word that was read.
std::optional<std::string> GBCloudPrintFlags::textFromFlag(std::optional<bool> flag, std::string_view yes,
    std::string_view no)
{
    // This tests whether the flag is set, not whether it is true: a flag holding false goes on to
    // return the second word.
    if (!flag)
        return std::nullopt;
    return std::string(*flag ? yes : no);
}

namespace cloud_print_printer {
// A flag changes only when its element is present; then any text but the
// two words clears it.
void readFlag(MPXMLCoder& coder, std::optional<bool>& flag, std::string_view key, std::string_view yes,
    std::string_view no)
{
    // With the flag at true and the words "Online" and "Offline", an element reading "Busy" leaves
    // it without a value, while a missing element leaves it true. Setting up an object again can
    // therefore keep an older flag.
    if (auto text = coder.decodeStringForKey(key))
        flag = GBCloudPrintFlags::flagFromText(text, yes, no);
}
} // namespace cloud_print_printer

// ---- Small resources

void GBCloudPrintPrinterEmailAddress::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    writeString(coder, email, "EmailAddress");
}

void GBCloudPrintPrinterEmailAddress::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readString(coder, email, "EmailAddress");
}

// The base part is compared first and the cast to this class is unchecked, so other must already
// be known to be a printer email address. The same precondition holds for the equalFields methods
// below.
bool GBCloudPrintPrinterEmailAddress::equalFields(const GBCloudPrintObject& other) const
{
    return GBCloudPrintObject::equalFields(other)
        && email == static_cast<const GBCloudPrintPrinterEmailAddress&>(other).email;
}

void GBCloudPrintPrinterLocation::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    writeString(coder, streetAddress1, "StreetAddress1");
    writeString(coder, streetAddress2, "StreetAddress2");
    writeString(coder, city, "City");
    writeString(coder, state, "State");
    writeString(coder, country, "Country");
    writeString(coder, postalCode, "PostalCode");
}

void GBCloudPrintPrinterLocation::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readString(coder, streetAddress1, "StreetAddress1");
    readString(coder, streetAddress2, "StreetAddress2");
    readString(coder, city, "City");
    readString(coder, state, "State");
    readString(coder, country, "Country");
    readString(coder, postalCode, "PostalCode");
}

// The fields are compared as they stand, with no trimming or folding of case, so "Main St" and
// "main st" make two different locations.
bool GBCloudPrintPrinterLocation::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintPrinterLocation&>(other);
    return GBCloudPrintObject::equalFields(other) && streetAddress1 == o.streetAddress1
        && streetAddress2 == o.streetAddress2 && city == o.city && state == o.state && country == o.country
        && postalCode == o.postalCode;
}

void GBCloudPrintPrinterGeoLocation::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    // The coordinates are held as text and not turned into numbers, which avoids any rounding
    // between reading and writing. It also means that "1.5" and "1.50" are unequal in equalFields.
    writeString(coder, latitude, "Latitude");
    writeString(coder, longitude, "Longitude");
}

void GBCloudPrintPrinterGeoLocation::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readString(coder, latitude, "Latitude");
    readString(coder, longitude, "Longitude");
}

bool GBCloudPrintPrinterGeoLocation::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintPrinterGeoLocation&>(other);
    return GBCloudPrintObject::equalFields(other) && latitude == o.latitude && longitude == o.longitude;
}

// ---- Lists with a default

void GBCloudPrintDefaultedList::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    // An attribute belongs to the start tag in XML, so it is written ahead of the entries that the
    // composite base writes. An unset default writes no attribute.
    if (defaultValue)
        coder.encodeAttribute(std::string_view(*defaultValue), "Default", std::string_view());
    GBCloudPrintCompositeObject::encodeWithXMLCoder(coder);
}

void GBCloudPrintDefaultedList::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintCompositeObject::setupWithXMLCoder(coder);
    auto attributes = coder.decodeAttributes();
    // The lookup guards the assignment: when the attribute is absent, a default set earlier stays
    // as it was instead of being cleared.
    if (auto found = attributes.find("Default"); found != attributes.end())
        defaultValue = found->second;
}

// Two lists with the same entries but different defaults are unequal, and so are a list with a
// default and one without.
bool GBCloudPrintDefaultedList::equalFields(const GBCloudPrintObject& other) const
{
    return GBCloudPrintCompositeObject::equalFields(other)
        && defaultValue == static_cast<const GBCloudPrintDefaultedList&>(other).defaultValue;
}

// ---- Input bins

void GBCloudPrintPrinterInputBin::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    writeString(coder, type, "InputBinType");
    writeString(coder, plex, "Plex");
    // The bin's own name lives in binName because name() is already the virtual method by which a
    // resource gives its element name. The XML key is still plain "Name".
    writeString(coder, binName, "Name");
    // The media a bin takes are child resources of the bin itself, so two bins of one printer can
    // list different sizes and types.
    writeChild(coder, m_sizes, "MediaSizeNamesSupported");
    writeChild(coder, m_types, "MediaTypesSupported");
}

void GBCloudPrintPrinterInputBin::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readString(coder, type, "InputBinType");
    readString(coder, plex, "Plex");
    readString(coder, binName, "Name");
    readChild(coder, m_sizes, "MediaSizeNamesSupported");
    readChild(coder, m_types, "MediaTypesSupported");
}

// The size and type lists are compared through GBCloudPrintSameResource, since == on the shared
// pointers would only tell whether both bins point at the same list object.
bool GBCloudPrintPrinterInputBin::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintPrinterInputBin&>(other);
    return GBCloudPrintObject::equalFields(other) && type == o.type && plex == o.plex
        && GBCloudPrintSameResource(m_sizes, o.m_sizes) && GBCloudPrintSameResource(m_types, o.m_types)
        && binName == o.binName;
}

// ---- Status and capabilities

void GBCloudPrintPrinterStatus::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    writeString(coder, state, "PrinterState");
    writeString(coder, stateReason, "PrinterStateReasons");
    writeString(coder, stateMessage, "PrinterStateMessage");
    writeString(coder, upTime, "PrinterUpTime");
    // The queue length is the one field here coded as a number, so it needs writeNumber here and
    // readNumber in setup; upTime next to it stays text.
    writeNumber(coder, numberOfQueuedJobs, "QueuedJobCount");
    writeString(coder, detailedStatusMessages, "PrinterDetailedStatusMessages");
    // True stands for "Online" here and for "true" in the next line. Each pair of words must match
    // the pair given to readFlag below, in the same order, or a flag would come back inverted or
    // without a value.
    writeString(coder, GBCloudPrintFlags::textFromFlag(connectionState, "Online", "Offline"), "ConnectionState");
    writeString(coder, GBCloudPrintFlags::textFromFlag(acceptingJobs, "true", "false"), "PrinterIsAcceptingJobs");
}

void GBCloudPrintPrinterStatus::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readString(coder, state, "PrinterState");
    readString(coder, stateReason, "PrinterStateReasons");
    readString(coder, stateMessage, "PrinterStateMessage");
    readString(coder, upTime, "PrinterUpTime");
    readNumber(coder, numberOfQueuedJobs, "QueuedJobCount");
    readString(coder, detailedStatusMessages, "PrinterDetailedStatusMessages");
    // Flags take readFlag instead of readString because the fields hold optional bools, and text
    // other than the two words has to end as "not known".
    cloud_print_printer::readFlag(coder, connectionState, "ConnectionState", "Online", "Offline");
    cloud_print_printer::readFlag(coder, acceptingJobs, "PrinterIsAcceptingJobs", "true", "false");
}

// The flags are compared as optionals, so a printer that is not accepting jobs differs from one
// whose answer is not known.
bool GBCloudPrintPrinterStatus::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintPrinterStatus&>(other);
    return GBCloudPrintObject::equalFields(other) && state == o.state && stateReason == o.stateReason
        && stateMessage == o.stateMessage && upTime == o.upTime && numberOfQueuedJobs == o.numberOfQueuedJobs
        && detailedStatusMessages == o.detailedStatusMessages && acceptingJobs == o.acceptingJobs
        && connectionState == o.connectionState;
}

// Each capability is a child resource with a short key of its own, such as "Colors" for m_colors;
// the keys differ from the class names and must match those in setup.
void GBCloudPrintPrinterSupportedProcessingElements::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    writeChild(coder, m_bins, "InputBins");
    writeChild(coder, m_margins, "Margins");
    writeChild(coder, m_qualities, "PrintQualities");
    writeChild(coder, m_colors, "Colors");
}

void GBCloudPrintPrinterSupportedProcessingElements::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readChild(coder, m_bins, "InputBins");
    readChild(coder, m_margins, "Margins");
    readChild(coder, m_qualities, "PrintQualities");
    readChild(coder, m_colors, "Colors");
}

bool GBCloudPrintPrinterSupportedProcessingElements::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintPrinterSupportedProcessingElements&>(other);
    return GBCloudPrintObject::equalFields(other) && GBCloudPrintSameResource(m_bins, o.m_bins)
        && GBCloudPrintSameResource(m_margins, o.m_margins) && GBCloudPrintSameResource(m_qualities, o.m_qualities)
        && GBCloudPrintSameResource(m_colors, o.m_colors);
}

// ---- Printer

void GBCloudPrintPrinterDescription::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    // The email address is a nested resource here, so it goes through writeChild, unlike the plain
    // text fields around it.
    writeChild(coder, printerEmail, "PrinterEmailAddress");
    writeString(coder, info, "PrinterInfo");
    writeChild(coder, m_location, "PrinterLocation");
    writeChild(coder, m_geo, "PrinterGeoLocation");
    writeString(coder, makeAndModel, "PrinterMakeAndModel");
    writeString(coder, printerName, "PrinterName");
    writeString(coder, moreInfo, "PrinterMoreInfo");
    writeString(coder, modelNumber, "PrinterModelNumber");
    writeString(coder, serialNumber, "PrinterSerialNumber");
    writeString(coder, printerID, "PrinterId");
    writeString(coder, UILanguage, "UILanguage");
    // The description carries a connection state of its own under the same key as the one in
    // GBCloudPrintPrinterStatus. A printer can hold both, one directly and one inside m_status,
    // and nothing here copies either into the other.
    writeString(coder, GBCloudPrintFlags::textFromFlag(connectionState, "Online", "Offline"), "ConnectionState");
}

void GBCloudPrintPrinterDescription::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    // The child's class is named explicitly and the lambda stores the decoded address, moving the
    // pointer into printerEmail.
    readChild<GBCloudPrintPrinterEmailAddress>(coder, printerEmail, "PrinterEmailAddress",
        [this](auto email) { printerEmail = std::move(email); });
    readString(coder, info, "PrinterInfo");
    readChild(coder, m_location, "PrinterLocation");
    readChild(coder, m_geo, "PrinterGeoLocation");
    readString(coder, makeAndModel, "PrinterMakeAndModel");
    readString(coder, printerName, "PrinterName");
    readString(coder, moreInfo, "PrinterMoreInfo");
    readString(coder, modelNumber, "PrinterModelNumber");
    readString(coder, serialNumber, "PrinterSerialNumber");
    readString(coder, printerID, "PrinterId");
    readString(coder, UILanguage, "UILanguage");
    cloud_print_printer::readFlag(coder, connectionState, "ConnectionState", "Online", "Offline");
}

// Every coded field takes part, including the connection state, so the same printer read once
// while online and once while offline compares as unequal. Use printerID or serialNumber, not
// equality, to tell whether two descriptions mean one device.
bool GBCloudPrintPrinterDescription::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintPrinterDescription&>(other);
    return GBCloudPrintObject::equalFields(other) && GBCloudPrintSameResource(printerEmail, o.printerEmail)
        && info == o.info && GBCloudPrintSameResource(m_location, o.m_location)
        && GBCloudPrintSameResource(m_geo, o.m_geo) && makeAndModel == o.makeAndModel
        && printerName == o.printerName && moreInfo == o.moreInfo && modelNumber == o.modelNumber
        && serialNumber == o.serialNumber && printerID == o.printerID && UILanguage == o.UILanguage
        && connectionState == o.connectionState;
}

// Builds a partial printer from what a reference knows: its name, model number, serial number and
// link. Capabilities and status stay null, so callers must check for them before use. A null
// reference gives a null printer.
std::shared_ptr<GBCloudPrintPrinter> GBCloudPrintPrinter::printerWithReference(
    const std::shared_ptr<GBCloudPrintPrinterReference>& reference)
{
    if (!reference)
        return nullptr;
    auto printer = std::make_shared<GBCloudPrintPrinter>();
    printer->printerName = reference->printerName;
    printer->modelNumber = reference->modelNumber;
    printer->serialNumber = reference->serialNumber;
    // The link belongs to the resource base and is not among the three text fields, so it has to
    // be carried over separately.
    printer->setLink(reference->link());
    return printer;
}

// Calling the description's version, not GBCloudPrintObject's, puts the description fields
// directly in the printer's own element, beside the two children. Skipping a level here would drop
// the name, model and the rest from the XML.
void GBCloudPrintPrinter::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintPrinterDescription::encodeWithXMLCoder(coder);
    writeChild(coder, m_supported, "PrinterSupportedProcessingElements");
    writeChild(coder, m_status, "PrinterStatus");
}

void GBCloudPrintPrinter::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintPrinterDescription::setupWithXMLCoder(coder);
    readChild(coder, m_supported, "PrinterSupportedProcessingElements");
    readChild(coder, m_status, "PrinterStatus");
}

// The description's equalFields covers the inherited fields and, through its own base call, the
// resource part; only the two children are left to compare. A changed status, such as one more
// queued job, is passed to the comparison through m_status.
bool GBCloudPrintPrinter::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintPrinter&>(other);
    return GBCloudPrintPrinterDescription::equalFields(other) && GBCloudPrintSameResource(m_supported, o.m_supported)
        && GBCloudPrintSameResource(m_status, o.m_status);
}

// ---- References

void GBCloudPrintPrinterReference::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    writeString(coder, printerName, "PrinterName");
    writeString(coder, modelNumber, "PrinterModelNumber");
    writeString(coder, serialNumber, "PrinterSerialNumber");
}

void GBCloudPrintPrinterReference::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readString(coder, printerName, "PrinterName");
    readString(coder, modelNumber, "PrinterModelNumber");
    readString(coder, serialNumber, "PrinterSerialNumber");
}

bool GBCloudPrintPrinterReference::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintPrinterReference&>(other);
    return GBCloudPrintObject::equalFields(other) && printerName == o.printerName && modelNumber == o.modelNumber
        && serialNumber == o.serialNumber;
}

// The address decides which resource is asked for: with printerEmail set, the printers are looked
// up by that address, otherwise the base class's entry point is used. Only presence is tested, so
// an empty address still takes the lookup path.
std::optional<std::string> GBCloudPrintPrinterReferences::entryPoint() const
{
    // The address is user input: it is escaped so it stays one query value.
    if (printerEmail)
        return "/devices/printers/?emailid=" + NSString_MPExtension::persentEncodedString(*printerEmail);
    return GBCloudPrintObject::entryPoint();
}

void GBCloudPrintPrinterReferences::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    // The key names each single entry, not the list: every reference is coded as a
    // "PrinterReference" element.
    coder.encodeArrayOfObjects(m_references, "PrinterReference");
}

void GBCloudPrintPrinterReferences::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    // Decoded entries go in through setReferences instead of straight into m_references, so
    // decoding takes the same path as any other caller of the setter.
    readChildren<GBCloudPrintPrinterReference>(coder, m_references, "PrinterReference",
        [this](auto references) { setReferences(std::move(references)); });
}

// printerEmail is neither coded nor compared here, so lists looked up by different addresses can
// be equal when their references match.
bool GBCloudPrintPrinterReferences::equalFields(const GBCloudPrintObject& other) const
{
    return GBCloudPrintObject::equalFields(other)
        && GBCloudPrintSameResources(m_references,
            static_cast<const GBCloudPrintPrinterReferences&>(other).m_references);
}
