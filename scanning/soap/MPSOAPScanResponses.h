/*
 * Declares the data tree that a scanner's replies are decoded into. The types that also derive
 * from MPSOAPQualifiedObject are the roots and carry the element name a reply is matched by; the
 * others are nested parts, reached through a shared_ptr in their parent. Simple values are
 * std::optional, so an absent element shows as none in the one case and as a null pointer in the
 * other. Copying an object copies those pointers, so both copies then refer to the same nested
 * parts.
 */
#pragma once
// The response messages of the WS-Scan exchange and the scanner
// description of the scanner-elements response (read only). A response is
// read from its root element, the first element inside the SOAP body (a
// "wscn:" name must be in the table's "wscn" namespace; "PingResponse"
// matches in any namespace); children are asked for by local name, in the
// order below, in any namespace. Inside a response nothing fails: a
// missing, misplaced or unreadable child leaves its field none.
// Values; not thread-safe while they change.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scanning/soap/MPSOAPScanTicket.h"

// A read-only message element.
class MPSOAPScanReadObject : public MPSOAPObject {
    PLATFORM_CLASS(MPSOAPScanReadObject, MPSOAPObject)
public:
    // Answers for all the types below that they can be decoded. The base supplies no
    // initWithSOAPCoder() of its own, so a new subclass has to override it to get its fields
    // filled.
    bool implementsInitWithSOAPCoder() const override { return true; }
};

// The answer to a ping carries no data that is kept: having an object of this type at all is the
// result.
class MPSOAPScanPingResponse : public MPSOAPScanReadObject, public MPSOAPQualifiedObject {
    PLATFORM_CLASS(MPSOAPScanPingResponse, MPSOAPScanReadObject)
public:
    // The static constant gives the name where only the type is known, the virtual function where
    // only an object is at hand. The function returns the constant, so the two cannot drift apart.
    static constexpr const char* kQualifiedName = "PingResponse";
    const char* qualifiedName() const override { return kQualifiedName; }
    // An empty object, whatever the element holds.
    bool initWithSOAPCoder(MPGSOAPCoder&) override { return true; }
    // Constant, since there is no field that could be missing.
    bool isValid() const { return true; }
};

class MPSOAPScanScannerInfo : public MPSOAPScanReadObject {
    PLATFORM_CLASS(MPSOAPScanScannerInfo, MPSOAPScanReadObject)
public:
    // None when the scanner did not name its model.
    std::optional<std::string> modelNumber;
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

// State of a scan started from the scanner: whether it is available and whether paper lies in the
// feeder, plus the identifier and texts that go with it.
class MPSOAPScanScanToStatus : public MPSOAPScanReadObject {
    PLATFORM_CLASS(MPSOAPScanScanToStatus, MPSOAPScanReadObject)
public:
    std::optional<bool> paperInADF;
    std::optional<bool> scanToAvailable;
    // Same kind of value as scanIdentifier in the create-job request: both are optional strings
    // and are written and read under the element name ScanIdentifier.
    std::optional<std::string> scanIdentifier;
    std::optional<std::string> host;
    std::optional<std::string> display;
    std::optional<std::string> type;
    // The accessors return the optional itself, so a plain if (status.isPaperInADF()) tests
    // whether the flag was sent, not whether it is true. For a reply with PaperInADF false that
    // condition holds; compare with true or use value_or(false). The reference lives only as long
    // as the object.
    const std::optional<bool>& isPaperInADF() const { return paperInADF; }
    const std::optional<bool>& isScanToAvailable() const { return scanToAvailable; }
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

// Current condition of the scanner, as opposed to the fixed abilities in the configuration.
class MPSOAPScanScannerStatus : public MPSOAPScanReadObject {
    PLATFORM_CLASS(MPSOAPScanScannerStatus, MPSOAPScanReadObject)
public:
    // Plain text as received; convert it before comparing times.
    std::optional<std::string> scannerCurrentTime;
    std::optional<std::string> scannerState;
    std::optional<std::string> scannerStateReason;
    // Null when the status holds no ScanToStatus element.
    std::shared_ptr<MPSOAPScanScanToStatus> scanToStatus;
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

// Every "item" child, in document order; none when there is no "item".
class MPSOAPScanSupportedFormatList : public MPSOAPScanReadObject {
    PLATFORM_CLASS(MPSOAPScanSupportedFormatList, MPSOAPScanReadObject)
public:
    std::optional<std::vector<std::string>> formats;
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

// Same shape and rules as the format list, but a separate type so that the two cannot be mixed up
// in the device settings.
class MPSOAPScanSupportedContentList : public MPSOAPScanReadObject {
    PLATFORM_CLASS(MPSOAPScanSupportedContentList, MPSOAPScanReadObject)
public:
    std::optional<std::vector<std::string>> contents;
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

class MPSOAPScanSupportedColorList : public MPSOAPScanReadObject {
    PLATFORM_CLASS(MPSOAPScanSupportedColorList, MPSOAPScanReadObject)
public:
    // None and an empty vector are different states of this type; test the optional before looping
    // over the strings.
    std::optional<std::vector<std::string>> colors;
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

// Abilities that belong to the device as a whole; those of the glass and of the feeder are in the
// platen and ADF types.
class MPSOAPScanDeviceSettings : public MPSOAPScanReadObject {
    PLATFORM_CLASS(MPSOAPScanDeviceSettings, MPSOAPScanReadObject)
public:
    std::shared_ptr<MPSOAPScanSupportedFormatList> supportedFormatList;
    std::optional<bool> qualityFactorSupported;
    std::shared_ptr<MPSOAPScanSupportedContentList> supportedContentList;
    std::optional<bool> documentSizeAutoDetectSupported;
    // Doubles hold whole numbers exactly up to 2 to the power 53, so counts and angles keep their
    // value, but convert them before using them as an index or size.
    std::optional<double> feederCapacity;
    std::optional<double> duplexRotation;
    std::optional<double> rotation;
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

// Abilities of the flatbed. The sizes and the resolution are separate objects, and each can be
// null even when flatbedSupported is true.
class MPSOAPScanPlatenInfo : public MPSOAPScanReadObject {
    PLATFORM_CLASS(MPSOAPScanPlatenInfo, MPSOAPScanReadObject)
public:
    std::shared_ptr<MPSOAPScanSupportedColorList> supportedColorList;
    std::shared_ptr<MPSOAPScanDimensions> platenMinimumSize;
    std::shared_ptr<MPSOAPScanDimensions> platenMaximumSize;
    std::shared_ptr<MPSOAPScanDimensions> platenOpticalResolution;
    std::optional<bool> flatbedSupported;
    // Returns the optional, so it needs the same care as the flags of the scan-to status: a value
    // of false still counts as set.
    const std::optional<bool>& isFlatbedSupported() const { return flatbedSupported; }
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

// The feeder's counterpart of the platen description, with a duplex flag in addition and without a
// colour list.
class MPSOAPScanADFInfo : public MPSOAPScanReadObject {
    PLATFORM_CLASS(MPSOAPScanADFInfo, MPSOAPScanReadObject)
public:
    std::optional<bool> ADFSupported;
    // Independent of ADFSupported: nothing here forces one flag to agree with the other.
    std::optional<bool> ADFDuplexSupported;
    std::shared_ptr<MPSOAPScanDimensions> ADFMinimumSize;
    std::shared_ptr<MPSOAPScanDimensions> ADFMaximumSize;
    std::shared_ptr<MPSOAPScanDimensions> ADFOpticalResolution;
    const std::optional<bool>& isADFSupported() const { return ADFSupported; }
    const std::optional<bool>& isADFDuplexSupported() const { return ADFDuplexSupported; }
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

// Groups the device, platen and feeder parts. To reach a value such as
// platenInfo->platenMaximumSize, check the pointer at each step, since a missing element can end
// the path at any level.
class MPSOAPScanScannerConfiguration : public MPSOAPScanReadObject {
    PLATFORM_CLASS(MPSOAPScanScannerConfiguration, MPSOAPScanReadObject)
public:
    std::shared_ptr<MPSOAPScanDeviceSettings> deviceSettings;
    std::shared_ptr<MPSOAPScanPlatenInfo> platenInfo;
    std::shared_ptr<MPSOAPScanADFInfo> ADFInfo;
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

// The root of the reply to the scanner-elements request.
class MPSOAPScanScanElementsResponse : public MPSOAPScanReadObject, public MPSOAPQualifiedObject {
    PLATFORM_CLASS(MPSOAPScanScanElementsResponse, MPSOAPScanReadObject)
public:
    // The reply's root is ScanElements, though the request is GetScannerElements; a name built
    // from the request would not match.
    static constexpr const char* kQualifiedName = "wscn:ScanElements";
    const char* qualifiedName() const override { return kQualifiedName; }
    std::shared_ptr<MPSOAPScanScannerConfiguration> scannerConfiguration;
    std::shared_ptr<MPSOAPScanScannerStatus> scannerStatus;
    std::shared_ptr<MPSOAPScanScannerInfo> scannerInfo;
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

// Size of one scanned side in pixels and bytes.
class MPSOAPScanRegionImageInformation : public MPSOAPScanReadObject {
    PLATFORM_CLASS(MPSOAPScanRegionImageInformation, MPSOAPScanReadObject)
public:
    std::optional<double> pixelsPerLine;
    std::optional<double> numberOfLines;
    // Given by the scanner on its own, not computed from pixelsPerLine, so a line may be longer
    // than its pixels need.
    std::optional<double> bytesPerLine;
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

// A wrapper with one child, kept because the reply nests the numbers one level deeper.
class MPSOAPScanImageInformation : public MPSOAPScanReadObject {
    PLATFORM_CLASS(MPSOAPScanImageInformation, MPSOAPScanReadObject)
public:
    std::shared_ptr<MPSOAPScanRegionImageInformation> mediaFrontImageInfo;
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

// Result of creating a job. Its number and token have the same types and element names, JobId and
// JobToken, as the fields of the retrieve-image request.
class MPSOAPScanCreateScanJobResponse : public MPSOAPScanReadObject, public MPSOAPQualifiedObject {
    PLATFORM_CLASS(MPSOAPScanCreateScanJobResponse, MPSOAPScanReadObject)
public:
    // The name ends in "ResponseType", and the "Type" is part of what is matched; the class name
    // gives no hint of it.
    static constexpr const char* kQualifiedName = "wscn:CreateScanJobResponseType";
    const char* qualifiedName() const override { return kQualifiedName; }
    // Spelled jobID here, jobId in the other responses and in the requests.
    std::optional<double> jobID;
    std::optional<std::string> jobToken;
    std::shared_ptr<MPSOAPScanImageInformation> imageInformation;
    std::shared_ptr<MPSOAPScanDocumentParameters> documentFinalParameters;
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

class MPSOAPScanJobSummaryResponse : public MPSOAPScanReadObject, public MPSOAPQualifiedObject {
    PLATFORM_CLASS(MPSOAPScanJobSummaryResponse, MPSOAPScanReadObject)
public:
    // The reply to GetJobInfo is matched as JobSummaryType, so neither the request name nor the
    // class name can be used to find it.
    static constexpr const char* kQualifiedName = "wscn:JobSummaryType";
    const char* qualifiedName() const override { return kQualifiedName; }
    std::optional<double> jobId;
    std::optional<std::string> jobName;
    std::optional<std::string> jobOriginatingUserName;
    // Unchecked text from the scanner; a caller that compares it with known states needs a branch
    // for the rest.
    std::optional<std::string> jobState;
    std::optional<std::string> jobStateReason;
    std::optional<double> scansCompleted;
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

// Made with the plain initialiser, jobId is 0; read from a reply, what the
// reply says (none when absent).
class MPSOAPScanCancelJobResponse : public MPSOAPScanReadObject, public MPSOAPQualifiedObject {
    PLATFORM_CLASS(MPSOAPScanCancelJobResponse, MPSOAPScanReadObject)
public:
    // The name has "CancelRequest" and not "CancelJobRequest" as in the request element.
    static constexpr const char* kQualifiedName = "wscn:CancelRequestResponseType";
    const char* qualifiedName() const override { return kQualifiedName; }
    // The 0 is a set value, so has_value() is true on a freshly made object and says nothing about
    // a reply until initWithSOAPCoder() has run.
    std::optional<double> jobId { 0 };
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};

// The text part of the reply to an image request.
class MPSOAPScanRetrieveImageResponse : public MPSOAPScanReadObject, public MPSOAPQualifiedObject {
    PLATFORM_CLASS(MPSOAPScanRetrieveImageResponse, MPSOAPScanReadObject)
public:
    // Here "Response" is appended to the full request name, which gives "RequestResponse"; it must
    // stay that way to match.
    static constexpr const char* kQualifiedName = "wscn:RetrieveImageRequestResponse";
    const char* qualifiedName() const override { return kQualifiedName; }
    // None when the reply has no Response child, which by itself says nothing about whether an
    // image came with it.
    std::optional<std::string> response;
    bool initWithSOAPCoder(MPGSOAPCoder& coder) override;
    platform::Value descriptionDictionary() const override;
};
