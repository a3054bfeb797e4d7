/*
 * Holds printer data as a tree of objects that fill themselves from XML and write themselves back
 * through the same coder type. A setup call reads an object's own fields and passes nested
 * elements to child objects, an encode call walks the same tree outwards, and equalFields compares
 * two objects of one class. Child setters make the holder the parent, and a child without a link
 * of its own builds its address from the parent's link and its path component. So a status needs a
 * linked printer above it before it has an entry point. Reading into a filled printer reuses the
 * child objects it already has.
 */
#pragma once
// The printers of the cloud print service: a printer (its description,
// status and the processing elements it supports), its e-mail address,
// location, input bins with their media, and the list of printer
// references the service gives for an e-mail address or the account.
//
// Not thread-safe, like every resource.

#include "cloudprint/resources/GBCloudPrintObject.h"

// "Online"/"Offline" and "true"/"false" flags; any other text is no value.
namespace GBCloudPrintFlags {
// The match is case-sensitive: read with "Online" and "Offline", the text "online" gives nullopt
// and not true. Callers therefore have three outcomes to handle, not two.
[[nodiscard]] std::optional<bool> flagFromText(const std::optional<std::string>& text, std::string_view yes,
    std::string_view no);
// The way back for writing. A flag without a value gives no text, and its element is then left out
// of the XML, so an unknown state is not sent as "Offline" or "false".
[[nodiscard]] std::optional<std::string> textFromFlag(std::optional<bool> flag, std::string_view yes,
    std::string_view no);
} // namespace GBCloudPrintFlags

// Can be addressed in two ways: by its own link, or by its path component below a parent. The
// printer description uses the first, since it holds this object without a parent.
class GBCloudPrintPrinterEmailAddress : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintPrinterEmailAddress, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("PrinterEmailAddress"); }
    [[nodiscard]] std::optional<std::string> mediaType() const override
    {
        return GBCloudPrintSchema::mediaType("PrinterEmailAddress");
    }
    // Serves an address built from a parent. Inside a printer description the href of the link
    // counts instead, for example "/devices/printers/12/emailaddress/".
    [[nodiscard]] std::optional<std::string> pathComponent() const override { return std::string("emailaddress"); }
    std::optional<std::string> email;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;
};

// Overrides neither the path component nor the media type, unlike the printer status: it is read
// and written as a part of the description that holds it.
class GBCloudPrintPrinterLocation : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintPrinterLocation, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("PrinterLocation"); }
    // Each part is optional by itself, so a partly known address can be held, and an unset part
    // stays distinct from one with empty text.
    std::optional<std::string> streetAddress1, streetAddress2, city, state, country, postalCode;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;
};

class GBCloudPrintPrinterGeoLocation : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintPrinterGeoLocation, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("PrinterGeoLocation"); }
    // As the service sends them; never converted.
    std::optional<std::string> latitude, longitude;
    // Both coordinates are text on the way in and out, so no digits are lost or rounded by a trip
    // through a floating-point number.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;
};

// A list of texts with a default value written as the list's "Default"
// attribute.
class GBCloudPrintDefaultedList : public GBCloudPrintCompositeObject {
    PLATFORM_CLASS(GBCloudPrintDefaultedList, GBCloudPrintCompositeObject)
public:
    // A plain public field, so setting it leaves the strings of the list alone. A caller that
    // wants the default to be one of the choices must put it in both places, as with the strings
    // "na_letter" and "iso_a4" and the default "na_letter".
    std::optional<std::string> defaultValue;
    // Overridden because the default belongs on the list element itself while the strings follow
    // as child elements: Default="na_letter" on the list, then one Name element for na_letter and
    // one for iso_a4.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;
};

// Adds only the two tag names; the strings and the default are handled by the base classes.
class GBCloudPrintPrinterMediaSizesSupported : public GBCloudPrintDefaultedList {
    PLATFORM_CLASS(GBCloudPrintPrinterMediaSizesSupported, GBCloudPrintDefaultedList)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("MediaSizeNamesSupported"); }
    // The tag around each single string. An input bin has a Name element too, for its tray, one
    // level further out, so the two must not be mixed up when the XML is changed.
    [[nodiscard]] std::string elementName() const override { return "Name"; }
};

// Built like the media sizes, but its entries use the tag Type: a list with the default "Plain"
// and one entry holds Plain both in the attribute and in a Type element.
class GBCloudPrintPrinterMediaTypesSupported : public GBCloudPrintDefaultedList {
    PLATFORM_CLASS(GBCloudPrintPrinterMediaTypesSupported, GBCloudPrintDefaultedList)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("MediaTypesSupported"); }
    [[nodiscard]] std::string elementName() const override { return "Type"; }
};

// Derives straight from the composite list and so has no default value; the same goes for the
// qualities and the colors below.
class GBCloudPrintPrinterMarginTypesSupported : public GBCloudPrintCompositeObject {
    PLATFORM_CLASS(GBCloudPrintPrinterMarginTypesSupported, GBCloudPrintCompositeObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("Margins"); }
    [[nodiscard]] std::string elementName() const override { return "Margin"; }
};

class GBCloudPrintPrinterQualitySupported : public GBCloudPrintCompositeObject {
    PLATFORM_CLASS(GBCloudPrintPrinterQualitySupported, GBCloudPrintCompositeObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("PrintQualities"); }
    [[nodiscard]] std::string elementName() const override { return "PQ"; }
};

class GBCloudPrintPrinterColorSupported : public GBCloudPrintCompositeObject {
    PLATFORM_CLASS(GBCloudPrintPrinterColorSupported, GBCloudPrintCompositeObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("Colors"); }
    // The tag can equal the text of an entry: a printer that offers "Color" and "Mono" sends Color
    // elements with these two texts, which are read as two strings.
    [[nodiscard]] std::string elementName() const override { return "Color"; }
};

// One entry of the InputBins list. Unlike the plain string lists it has fields and child lists of
// its own, and the parent of a child list is the bin itself.
class GBCloudPrintPrinterInputBin : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintPrinterInputBin, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("InputBin"); }
    std::optional<std::string> type;
    // "AutoDuplex" and "Duplex" are duplex-capable.
    std::optional<std::string> plex;
    // The tray identifier.
    std::optional<std::string> binName;
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPrinterMediaSizesSupported, mediaSizesSupported, setMediaSizesSupported, m_sizes)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPrinterMediaTypesSupported, mediaTypesSupported, setMediaTypesSupported, m_types)
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    // Fills the texts and both media lists from one InputBin element. A bin may carry nothing but
    // its Name, so callers must expect the other fields to be unset.
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;

private:
    // Null in a new bin, as is the list of media types. Check before following it.
    std::shared_ptr<GBCloudPrintPrinterMediaSizesSupported> m_sizes;
    std::shared_ptr<GBCloudPrintPrinterMediaTypesSupported> m_types;
};

// Turns the composite from a list of strings into a list of objects by overriding elementType and
// elementClass together.
class GBCloudPrintPrinterInputBinsSupported : public GBCloudPrintCompositeObject {
    PLATFORM_CLASS(GBCloudPrintPrinterInputBinsSupported, GBCloudPrintCompositeObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("InputBins"); }
    [[nodiscard]] std::string elementName() const override { return "InputBin"; }
    [[nodiscard]] ElementType elementType() const override { return kObjects; }
    // Names the class of the entries. It has to stay the class that bins() asks for, because both
    // deal with the same stored objects.
    [[nodiscard]] const platform::ClassObject* elementClass() const override
    {
        return &GBCloudPrintPrinterInputBin::staticClass();
    }
    // Returns a new vector, so adding to it or sorting it does not alter the list. The bins in it
    // are the shared objects themselves, and a change to one of them does show in the list.
    [[nodiscard]] std::vector<std::shared_ptr<GBCloudPrintPrinterInputBin>> bins() const
    {
        return objectsAs<GBCloudPrintPrinterInputBin>();
    }
};

// Below a printer with the link "/devices/printers/12" its entry point is
// "/devices/printers/12/status/". With neither a link nor a parent the entry point is nullopt, so
// a status made on its own cannot be addressed.
class GBCloudPrintPrinterStatus : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintPrinterStatus, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("PrinterStatus"); }
    [[nodiscard]] std::optional<std::string> mediaType() const override
    {
        return GBCloudPrintSchema::mediaType("PrinterStatus");
    }
    [[nodiscard]] std::optional<std::string> pathComponent() const override { return std::string("status"); }
    // The state is kept as the text that came in, such as "Idle" or "Busy"; no enumeration limits
    // it, so code that compares it must allow for unfamiliar words.
    std::optional<std::string> state, stateReason, stateMessage, upTime;
    // When the XML has no count the earlier number stays: 4 is still 4 after such a read. The
    // optional keeps an unknown count apart from 0.
    std::optional<std::int64_t> numberOfQueuedJobs;
    std::optional<std::string> detailedStatusMessages;
    // Read from the words "Online" and "Offline". Another word leaves no value, and the element is
    // then not written either.
    std::optional<bool> connectionState;
    // Uses "true" and "false", not the words of connectionState; "TRUE" gives no value.
    std::optional<bool> acceptingJobs;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;
};

// Gathers what a printer can do in one object with an address of its own, apart from the
// printer's. The members are lists, and the bins among them lead on to media sizes and types.
class GBCloudPrintPrinterSupportedProcessingElements : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintPrinterSupportedProcessingElements, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override
    {
        return std::string("PrinterSupportedProcessingElements");
    }
    [[nodiscard]] std::optional<std::string> mediaType() const override
    {
        return GBCloudPrintSchema::mediaType("PrinterSupportedProcessingElements");
    }
    // All lower case, unlike the element name. Below the link "/devices/printers/12" it gives
    // "/devices/printers/12/supportedprocessingelements/".
    [[nodiscard]] std::optional<std::string> pathComponent() const override
    {
        return std::string("supportedprocessingelements");
    }
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPrinterInputBinsSupported, inputBinsSupported, setInputBinsSupported, m_bins)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPrinterMarginTypesSupported, marginTypesSupported, setMarginTypesSupported,
        m_margins)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPrinterQualitySupported, qualitySupported, setQualitySupported, m_qualities)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPrinterColorSupported, colorSupported, setColorSupported, m_colors)
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;

private:
    // All four lists start as null pointers. The setters declared above should be used rather than
    // direct assignment, so that a list learns its parent.
    std::shared_ptr<GBCloudPrintPrinterInputBinsSupported> m_bins;
    std::shared_ptr<GBCloudPrintPrinterMarginTypesSupported> m_margins;
    std::shared_ptr<GBCloudPrintPrinterQualitySupported> m_qualities;
    std::shared_ptr<GBCloudPrintPrinterColorSupported> m_colors;
};

// Serves both as a resource with its own element name and as the base of GBCloudPrintPrinter, so a
// field added here becomes part of a printer too.
class GBCloudPrintPrinterDescription : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintPrinterDescription, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("PrinterDescription"); }
    // Held without a parent: its address comes only from its own link.
    std::shared_ptr<GBCloudPrintPrinterEmailAddress> printerEmail;
    std::optional<std::string> info;
    // Location and geo location go through setters and so get this object as parent, in contrast
    // to the public printerEmail pointer above.
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPrinterLocation, location, setLocation, m_location)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPrinterGeoLocation, geoLocation, setGeoLocation, m_geo)
    std::optional<std::string> makeAndModel, printerName, moreInfo, modelNumber, serialNumber, printerID, UILanguage;
    // Separate from the flag of the same name in the printer status, though it uses the same
    // words. Setting one does not change the other.
    std::optional<bool> connectionState;

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;

private:
    std::shared_ptr<GBCloudPrintPrinterLocation> m_location;
    std::shared_ptr<GBCloudPrintPrinterGeoLocation> m_geo;
};

// Declared ahead because printerWithReference takes a pointer to this class, which is defined
// further down; the name alone is enough for that.
class GBCloudPrintPrinterReference;

// Always reached through its own link.
class GBCloudPrintPrinter : public GBCloudPrintPrinterDescription {
    PLATFORM_CLASS(GBCloudPrintPrinter, GBCloudPrintPrinterDescription)
public:
    // Replaces the inherited name, so the description fields of a printer are written inside a
    // Printer element and not a PrinterDescription element.
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("Printer"); }
    [[nodiscard]] std::optional<std::string> mediaType() const override { return GBCloudPrintSchema::mediaType("Printer"); }
    // Name, model and serial number of the reference; its link object.
    [[nodiscard]] static std::shared_ptr<GBCloudPrintPrinter> printerWithReference(
        const std::shared_ptr<GBCloudPrintPrinterReference>& reference);

    // Reading a printer again fills the child objects it already has. A status pointer taken
    // before the second read therefore stays the printer's own and shows the new state, for
    // example "Busy" after "Idle".
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPrinterSupportedProcessingElements, supportedProcessingElements,
        setSupportedProcessingElements, m_supported)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPrinterStatus, status, setStatus, m_status)

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;

private:
    std::shared_ptr<GBCloudPrintPrinterSupportedProcessingElements> m_supported;
    std::shared_ptr<GBCloudPrintPrinterStatus> m_status;
};

// A short list entry. Its link leads to the full printer, and printerWithReference makes a printer
// object from the two together.
class GBCloudPrintPrinterReference : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintPrinterReference, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("PrinterReference"); }
    // The three texts that printerWithReference carries over to the new printer.
    std::optional<std::string> printerName, modelNumber, serialNumber;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;
};

class GBCloudPrintPrinterReferences : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintPrinterReferences, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("Printers"); }
    [[nodiscard]] std::optional<std::string> mediaType() const override { return GBCloudPrintSchema::mediaType("Printers"); }
    // The fixed address that applies when no e-mail is set: a new list answers
    // "/devices/printers/".
    [[nodiscard]] std::optional<std::string> classEntryPoint() const override
    {
        return std::string("/devices/printers/");
    }
    // "/devices/printers/?emailid=" and the e-mail, percent-encoded, when
    // one is set; otherwise the ordinary rule.
    [[nodiscard]] std::optional<std::string> entryPoint() const override;
    // Selects the entry point only; never coded or compared.
    std::optional<std::string> printerEmail;
    // Hands out the stored vector itself. Iterators into it may become invalid when setReferences
    // runs, so copy the vector first if it has to outlive a change.
    [[nodiscard]] const std::vector<std::shared_ptr<GBCloudPrintPrinterReference>>& references() const
    {
        return m_references;
    }
    // Goes through replaceChildren instead of assigning, so that each new reference gets this list
    // as its parent.
    void setReferences(std::vector<std::shared_ptr<GBCloudPrintPrinterReference>> references)
    {
        replaceChildren(m_references, std::move(references));
    }
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    // Two lists are equal when their references are, whatever the links of those references and
    // whatever e-mail selected the list.
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;

private:
    std::vector<std::shared_ptr<GBCloudPrintPrinterReference>> m_references;
};
