/*
 * Declares the tree of objects that make up a scan job's ticket, from the ticket itself down to
 * single widths and heights. The ticket leads to the job description and the document parameters,
 * and these lead through the media sides to a region, a colour mode and a resolution. Plain values
 * are optionals and nested elements are shared pointers, so a part that was not given differs from
 * zero, false or an empty text. Classes that can be read override implementsInitWithSOAPCoder and
 * initWithSOAPCoder as a pair; the others leave both to the base. A new field has to be added to
 * the writer, the description and, where there is one, the reader.
 */
#pragma once
// The scan ticket of a WS-Scan job request and the elements that requests
// and responses share (dimensions, document parameters). Each writes its
// children, without prefix and only when set, into the element its parent
// opens; the classes also read back read their children in the same order.
// Values; not thread-safe while they change.

#include <memory>
#include <optional>
#include <string>

#include "scanning/soap/MPSOAPObject.h"

// Serves both as a media size and as a resolution. The class holds no unit, so what the numbers
// mean depends on the parent that holds the object.
class MPSOAPScanDimensions : public MPSOAPObject {
    PLATFORM_CLASS(MPSOAPScanDimensions, MPSOAPObject)
public:
    // Zero is a set value and is not the same as nullopt; reset the field to leave the element
    // out.
    std::optional<double> width;
    std::optional<double> height;

    // The flag is answered separately from the method it speaks for, so a class that gains or
    // loses the method has to change both.
    bool implementsEncodeWithSOAPCoder() const override { return true; }
    void encodeWithSOAPCoder(MPGSOAPCoder& coder) const override;
    bool implementsInitWithSOAPCoder() const override { return true; }
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

class MPSOAPScanDocumentInputSize : public MPSOAPObject {
    PLATFORM_CLASS(MPSOAPScanDocumentInputSize, MPSOAPObject)
public:
    std::shared_ptr<MPSOAPScanDimensions> inputMediaSize;
    // Has three states: true, false and not set. An explicit false is a value of its own, not a
    // way to leave the element out.
    std::optional<bool> documentSizeAutoDetected;

    bool implementsEncodeWithSOAPCoder() const override { return true; }
    void encodeWithSOAPCoder(MPGSOAPCoder& coder) const override;
    bool implementsInitWithSOAPCoder() const override { return true; }
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

class MPSOAPScanExposureSettings : public MPSOAPObject {
    PLATFORM_CLASS(MPSOAPScanExposureSettings, MPSOAPObject)
public:
    // No range is enforced here; the number goes to the coder unchanged.
    std::optional<double> contrast;

    bool implementsEncodeWithSOAPCoder() const override { return true; }
    void encodeWithSOAPCoder(MPGSOAPCoder& coder) const override;
    bool implementsInitWithSOAPCoder() const override { return true; }
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

class MPSOAPScanScanExposure : public MPSOAPObject {
    PLATFORM_CLASS(MPSOAPScanScanExposure, MPSOAPObject)
public:
    std::optional<bool> autoExposure;
    // Independent of autoExposure: setting one neither clears nor implies the other.
    std::shared_ptr<MPSOAPScanExposureSettings> exposureSettings;

    bool implementsEncodeWithSOAPCoder() const override { return true; }
    void encodeWithSOAPCoder(MPGSOAPCoder& coder) const override;
    bool implementsInitWithSOAPCoder() const override { return true; }
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

class MPSOAPScanScanRegion : public MPSOAPObject {
    PLATFORM_CLASS(MPSOAPScanScanRegion, MPSOAPObject)
public:
    // Offsets and sizes are stored separately, not as two corners: offset 100 and width 200
    // describe a region ending at 300.
    std::optional<double> scanRegionXOffset;
    std::optional<double> scanRegionYOffset;
    std::optional<double> scanRegionWidth;
    std::optional<double> scanRegionHeight;

    bool implementsEncodeWithSOAPCoder() const override { return true; }
    void encodeWithSOAPCoder(MPGSOAPCoder& coder) const override;
    bool implementsInitWithSOAPCoder() const override { return true; }
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

class MPSOAPScanMediaSide : public MPSOAPObject {
    PLATFORM_CLASS(MPSOAPScanMediaSide, MPSOAPObject)
public:
    std::shared_ptr<MPSOAPScanScanRegion> scanRegion;
    // Free text rather than an enumeration, so a misspelt mode is not caught here.
    std::optional<std::string> colorProcessing;
    std::shared_ptr<MPSOAPScanDimensions> resolution;

    bool implementsEncodeWithSOAPCoder() const override { return true; }
    void encodeWithSOAPCoder(MPGSOAPCoder& coder) const override;
    bool implementsInitWithSOAPCoder() const override { return true; }
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

class MPSOAPScanMediaSides : public MPSOAPObject {
    PLATFORM_CLASS(MPSOAPScanMediaSides, MPSOAPObject)
public:
    // The wrapper exists because the sides form a level of their own in the XML, between the
    // document parameters and the side.
    std::shared_ptr<MPSOAPScanMediaSide> mediaFront;

    bool implementsEncodeWithSOAPCoder() const override { return true; }
    void encodeWithSOAPCoder(MPGSOAPCoder& coder) const override;
    bool implementsInitWithSOAPCoder() const override { return true; }
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

// Written in the ticket; read as the final parameters of a created job,
// where only the first five children are asked for.
class MPSOAPScanDocumentParameters : public MPSOAPObject {
    PLATFORM_CLASS(MPSOAPScanDocumentParameters, MPSOAPObject)
public:
    std::optional<std::string> format;
    std::optional<double> compressionQualityFactor;
    // A count, but held as a double like the other numbers in these classes.
    std::optional<double> imagesToTransfer;
    // Written and read under the element name InputSource, without the field's prefix.
    std::optional<std::string> scanInputSource;
    std::optional<std::string> contentType;
    // This and the next two pointers matter for sending; check them for null before using an
    // object that came from a reply.
    std::shared_ptr<MPSOAPScanDocumentInputSize> inputSize;
    std::shared_ptr<MPSOAPScanScanExposure> exposure;
    std::shared_ptr<MPSOAPScanMediaSides> mediaSides;

    bool implementsEncodeWithSOAPCoder() const override { return true; }
    void encodeWithSOAPCoder(MPGSOAPCoder& coder) const override;
    bool implementsInitWithSOAPCoder() const override { return true; }
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

// Written only.
class MPSOAPScanJobDescription : public MPSOAPObject {
    PLATFORM_CLASS(MPSOAPScanJobDescription, MPSOAPObject)
public:
    std::optional<std::string> jobName;
    std::optional<std::string> jobOriginatingUserName;
    std::optional<std::string> jobInformation;

    // There is no matching override for reading, so the base's answer to
    // implementsInitWithSOAPCoder stands for this class.
    bool implementsEncodeWithSOAPCoder() const override { return true; }
    void encodeWithSOAPCoder(MPGSOAPCoder& coder) const override;
    platform::Value descriptionDictionary() const override;
};

// Written only.
class MPSOAPScanScanManufacturingParameters : public MPSOAPObject {
    PLATFORM_CLASS(MPSOAPScanScanManufacturingParameters, MPSOAPObject)
public:
    // Phrased in the negative: true switches processing off, and an unset field says nothing about
    // it.
    std::optional<bool> imageProcessingDisabled;

    bool implementsEncodeWithSOAPCoder() const override { return true; }
    void encodeWithSOAPCoder(MPGSOAPCoder& coder) const override;
    platform::Value descriptionDictionary() const override;
};

// Written only.
class MPSOAPScanDocumentDescription : public MPSOAPObject {
    PLATFORM_CLASS(MPSOAPScanDocumentDescription, MPSOAPObject)
public:
    std::optional<std::string> documentName;

    bool implementsEncodeWithSOAPCoder() const override { return true; }
    void encodeWithSOAPCoder(MPGSOAPCoder& coder) const override;
    platform::Value descriptionDictionary() const override;
};

// Written only.
class MPSOAPScanScanTicket : public MPSOAPObject {
    PLATFORM_CLASS(MPSOAPScanScanTicket, MPSOAPObject)
public:
    // Shared ownership: two tickets may point at the same child, and a change made through one
    // then shows in the other.
    std::shared_ptr<MPSOAPScanJobDescription> jobDescription;
    std::shared_ptr<MPSOAPScanDocumentParameters> documentParameters;
    // Passed on without conversion, so the caller has to supply it in the unit the element
    // expects.
    std::optional<double> retrieveImageTimeout;
    std::shared_ptr<MPSOAPScanScanManufacturingParameters> scanManufacturingParameters;

    bool implementsEncodeWithSOAPCoder() const override { return true; }
    void encodeWithSOAPCoder(MPGSOAPCoder& coder) const override;
    platform::Value descriptionDictionary() const override;
};
