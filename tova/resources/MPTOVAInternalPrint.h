#pragma once
// Internal print: making the printer print one of its own reports. The
// capability names the reports the printer can print and the path to which
// a request is posted; some printers list it directly in the discovery
// tree, others in the internal print manifest (preferred when both are
// listed). A request names one report; the answer's Location names the
// job, which is then followed as job information.
// Decoded on the data-model thread and handed whole to the sender's
// thread; requests are made and sent on their caller's thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVAManifest.h"
#include "tova/MPTOVATree.h"

class MPTOVADiscoveryTree;

// Element JobTypesSupport; read only.
class MPTOVAJobTypesSupport : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAJobTypesSupport, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    const std::vector<std::string>& jobTypes() const { return m_jobTypes; }

private:
    std::vector<std::string> m_jobTypes;
};

// The capability's content; the subclasses say where it is found.
class MPTOVAInternalPrintCap : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAInternalPrintCap, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return std::nullopt; }
    std::optional<std::string> name() const override { return std::nullopt; }

    // Where internal print requests are posted.
    const std::optional<std::string>& jobURL() const { return m_jobURL; }
    const std::shared_ptr<MPTOVAJobTypesSupport>& jobTypesSupport() const { return m_jobTypesSupport; }

    // The class to read the capability as: through the manifest when the
    // tree lists it, else directly from the tree when listed there; null
    // when the printer has no internal print.
    static const platform::ClassObject* capabilityClassForDiscoveryTree(const MPTOVADiscoveryTree& tree);

private:
    std::optional<std::string> m_jobURL;
    std::shared_ptr<MPTOVAJobTypesSupport> m_jobTypesSupport;
};

class MPTOVADiscoveryTreeBasedInternalPrintCap : public MPTOVAInternalPrintCap {
    PLATFORM_CLASS(MPTOVADiscoveryTreeBasedInternalPrintCap, MPTOVAInternalPrintCap)
public:
    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return "tova:vqTovaInternalPrintCap"; }
    std::optional<std::string> name() const override { return "InternalPrintCap"; }
};

class MPTOVAManifestBasedInternalPrintCap : public MPTOVAInternalPrintCap {
    PLATFORM_CLASS(MPTOVAManifestBasedInternalPrintCap, MPTOVAInternalPrintCap)
public:
    std::optional<std::string> manifestResourceType() const override { return "tova:vqTovaInternalPrintManifest"; }
    std::optional<std::string> resourceType() const override { return "InternalPrintCap"; }
    std::optional<std::string> name() const override { return "InternalPrintCap"; }
};

class MPTOVAInternalPrintManifest : public MPTOVAManifest {
    PLATFORM_CLASS(MPTOVAInternalPrintManifest, MPTOVAManifest)
public:
    std::optional<std::string> manifestResourceType() const override { return "tova:vqTovaInternalPrintManifest"; }
    std::optional<std::string> resourceType() const override { return "tova:vqTovaInternalPrintManifest"; }
    std::optional<std::string> name() const override { return "InternalPrintManifest"; }
};

// An internal print request; only written.
class MPTOVAInternalPrintDyn : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAInternalPrintDyn, platform::Object)
public:
    MPTOVAInternalPrintDyn() = default;
    explicit MPTOVAInternalPrintDyn(std::optional<std::string> jobType) : m_jobType(std::move(jobType)) { }

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    std::optional<std::string> manifestResourceType() const override { return "tova:vqTovaInternalPrintManifest"; }
    std::optional<std::string> resourceType() const override { return "InternalPrintDyn"; }
    std::optional<std::string> name() const override { return "ipdyn:InternalPrintDyn"; }

    // The report to print.
    const std::optional<std::string>& jobType() const { return m_jobType; }
    void setJobType(std::optional<std::string> jobType) { m_jobType = std::move(jobType); }

private:
    std::optional<std::string> m_jobType;
};
