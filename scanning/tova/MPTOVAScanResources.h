/*
 * Declares plain data records that are linked by shared pointers. The capabilities lead to one
 * block of limits per input source and from there to its resolutions; the job record leads to its
 * pages, and the page before the scan leads on to buffer information, settings and tone map. A
 * pointer is null when its element was absent, so each step down needs a test. The capabilities,
 * status, settings and buffer information also carry the manifest type, resource type and name
 * that identify them in the TOVA tree, while the smaller parts are reached through their owners.
 */
#pragma once
// The TOVA scan resources of a printer's data model (manifest
// "tova:vqTovaScanJobManifest"): the scan capabilities, the scanner
// status, the buffer information (which takes the scan settings) and the
// scan job record. Read by local element names; a missing element leaves
// its field empty. The settings and the buffer information are also
// written, without namespace prefixes; numbers as plain decimals.
// Decoded on the data-model thread and handed whole to the caller's
// thread; not changed afterwards.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "scanning/MPScanInfo.h"
#include "tova/MPTOVATree.h"
#include "tova/resources/MPTOVAJob.h"

// Shared by the four records below that override manifestResourceType(), so a change here moves
// them together.
inline constexpr const char* kMPTOVAScanJobManifestType = "tova:vqTovaScanJobManifest";

class MPTOVAScanDeviceCaps : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAScanDeviceCaps, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    std::optional<std::string> modelName;
    // 0 also stands for a number that was missing or unreadable.
    unsigned derivativeNumber { 0 };
};

class MPTOVAScanColorEntry : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAScanColorEntry, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    std::optional<std::string> colorType;
    // These three lists are searched by exact string in the service's default settings: "Jpeg"
    // among the formats, and "Sharpening", "NoiseRemoval" and "ToneMap" among the transforms
    // decide what is switched on.
    std::vector<std::string> formats;
    std::vector<std::string> imageTransforms;
    std::vector<std::string> grayRenderings;
};

class MPTOVAScanResolution : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAScanResolution, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // Width holds the horizontal and height the vertical resolution. The service compares this
    // pair for equality with the job's resolution.
    platform::Size resolution;
    // TOVA colour names offered at this resolution, such as "K1". They are handed on untranslated
    // and become program colour modes later in the service.
    std::vector<std::string> colorTypes;
};

// Limits of a single input source. Platen and feeder use the same class, so a field added here is
// read for both.
class MPTOVAScanInputSourceCaps : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAScanInputSourceCaps, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    platform::Size minSize;
    platform::Size maxSize;
    // The point serves as a pair of margins: x is the left one and y the top one. In the next
    // field x is the right margin and y the bottom one.
    platform::Point riskyLeftTopMargin;
    platform::Point riskyRightBottomMargin;
    unsigned minResolution { 0 };
    platform::Size maxOpticalResolution;
    // Kept in document order, which is also the order in which the service lists them.
    std::vector<std::shared_ptr<MPTOVAScanResolution>> supportedResolutions;
};

// The service keeps the whole record and answers its questions from it, so these fields are the
// source for sizes, resolutions and colour modes.
class MPTOVAScanCaps : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAScanCaps, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    std::optional<std::string> manifestResourceType() const override { return kMPTOVAScanJobManifestType; }
    std::optional<std::string> resourceType() const override { return "ScanCaps"; }
    std::optional<std::string> name() const override { return "ScanCaps"; }

    std::shared_ptr<MPTOVAScanDeviceCaps> deviceCaps;
    std::vector<std::shared_ptr<MPTOVAScanColorEntry>> colorEntries;
    // Either pointer may be null, and both may be at once. Test before use; the service also
    // builds its list of input sources from these two.
    std::shared_ptr<MPTOVAScanInputSourceCaps> platenInputSourceCaps;
    std::shared_ptr<MPTOVAScanInputSourceCaps> adfInputSourceCaps;
};

class MPTOVAScanStatus : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAScanStatus, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    std::optional<std::string> manifestResourceType() const override { return kMPTOVAScanJobManifestType; }
    // Resource type and name differ for this record: "Status" against "ScanStatus".
    std::optional<std::string> resourceType() const override { return "Status"; }
    std::optional<std::string> name() const override { return "ScanStatus"; }

    std::optional<std::string> scannerState;
    std::optional<std::string> adfState;
};

// Gamma, brightness, contrast, highlight and shadow; each a number or null.
class MPTOVAScanToneMap : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAScanToneMap, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // A null member is skipped on writing, so filling in a default here would add an element to
    // the document.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    platform::Value gamma, brightness, contrast, highlite, shadow;
};

// A scan info that can also be read and written as TOVA XML. Most of its values live in the
// attributes of MPScanInfo, and a new setting has to be added to both the decoder and the encoder
// to survive a round trip.
class MPTOVAScanSettings : public MPScanInfo, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAScanSettings, MPScanInfo)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    std::optional<std::string> manifestResourceType() const override { return kMPTOVAScanJobManifestType; }
    // The settings share this resource type with MPTOVAScanBufferInfo; name() tells the two apart.
    std::optional<std::string> resourceType() const override { return "BufferInfo"; }
    std::optional<std::string> name() const override { return "ScanSettings"; }

    // Returns a reference to the member, so it shows a later setToneMap() and must not outlive the
    // settings. The pointer may be null.
    const std::shared_ptr<MPTOVAScanToneMap>& toneMap() const { return m_toneMap; }
    void setToneMap(std::shared_ptr<MPTOVAScanToneMap> toneMap) { m_toneMap = std::move(toneMap); }

private:
    // Separate from the tone attribute of MPScanInfo. The encoder writes this member, so a tone
    // given through setTone() alone does not reach the XML.
    std::shared_ptr<MPTOVAScanToneMap> m_toneMap;
};

class MPTOVAScanBufferInfo : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAScanBufferInfo, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    std::optional<std::string> manifestResourceType() const override { return kMPTOVAScanJobManifestType; }
    std::optional<std::string> resourceType() const override { return "BufferInfo"; }
    std::optional<std::string> name() const override { return "BufferInfo"; }

    // Null when the record had no ScanSettings element; the image fields can be filled even then.
    std::shared_ptr<MPTOVAScanSettings> scanSettings;
    platform::Size imageSize;
    // Read independently of imageSize and not checked against it, so code that sizes a buffer has
    // to compare the two itself.
    unsigned bytesPerLine { 0 };
    bool cooked { false };
};

class MPTOVAPreScanPage : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAPreScanPage, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    long pageNumber { 0 };
    std::optional<std::string> pageState;
    // The link to the image geometry and settings. It may be null even when the page itself is
    // present.
    std::shared_ptr<MPTOVAScanBufferInfo> bufferInfo;
    std::optional<std::string> binaryURL;
    std::optional<std::string> imageOrientation;
};

class MPTOVAPostScanPage : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAPostScanPage, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    long pageNumber { 0 };
    std::optional<std::string> pageState;
    // 0 when the element is missing, so it does not prove that the page had no lines.
    long totalLines { 0 };
};

class MPTOVAScanJobInfo : public MPTOVAJobInfo {
    PLATFORM_CLASS(MPTOVAScanJobInfo, MPTOVAJobInfo)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    std::optional<std::string> name() const override { return "Job"; }
    // The two pages are read independently, and either can be null while the other is set.
    std::shared_ptr<MPTOVAPostScanPage> postScanPage;
    std::shared_ptr<MPTOVAPreScanPage> preScanPage;
};
