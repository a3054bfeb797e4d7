#pragma once
// Small resource classes for tests and benchmarks of the request path: one
// listed directly in the discovery tree, one found through the jobs
// manifest, one whose type the printer does not list. The real resource
// classes of those documents belong to their own subsystems.
// Decoded on the data-model thread and handed whole to the sender's
// thread, like the real resources.

#include <optional>
#include <string>

#include "core/xml/MPXMLCoder.h"
#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVATree.h"

namespace tovatest {

class TOVATestProductStatus : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(TOVATestProductStatus, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override
    {
        category = coder.decodeStringForKey("Status/StatusCategory");
        return true;
    }
    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return "tova:vqTovaProductStatusDyn"; }
    std::optional<std::string> name() const override { return "psdyn:ProductStatusDyn"; }
    std::optional<std::string> category;
};

class TOVATestJobList : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(TOVATestJobList, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override
    {
        jobURLs = coder.decodeArrayOfStringsforKey("Job/JobUrl");
        return true;
    }
    void encodeWithXMLCoder(MPXMLCoder& coder) const override
    {
        coder.encodeAttribute("http://schemas.steward.example/schemas/imaging/con/tova/jobs/2009/04/30", "xmlns:j");
        for (const auto& url : jobURLs)
            coder.encodeString(url, "j:JobUrl");
    }
    std::optional<std::string> manifestResourceType() const override { return "tova:vqTovaJobsManifest"; }
    std::optional<std::string> resourceType() const override { return "JobList"; }
    std::optional<std::string> name() const override { return "j:JobList"; }
    std::vector<std::string> jobURLs;
};

class TOVATestUnlisted : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(TOVATestUnlisted, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder&) override { return true; }
    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return "tova:vqTovaNothingDyn"; }
    std::optional<std::string> name() const override { return std::nullopt; }
};

} // namespace tovatest
