#pragma once
// The printer's job list (JobList, found through the jobs manifest): its
// jobs, as MPTOVAJob records, in the printer's order. Written with the jobs
// it holds, to cancel one job. The device model's job list made by
// MPDeviceJobList::jobListWithJobs is this one.
// Decoded on the data-model thread and handed whole to the sender's
// thread; the one written is made and sent on its caller's thread.

#include <memory>
#include <optional>
#include <string>

#include "core/xml/MPXMLCoding.h"
#include "devices/MPDeviceJobsManager.h"
#include "tova/MPTOVATree.h"

class MPTOVAJobList final : public MPDeviceJobList, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAJobList, MPDeviceJobList)
public:
    MPTOVAJobList() : MPDeviceJobList({}) { }
    explicit MPTOVAJobList(JobList jobs) : MPDeviceJobList(std::move(jobs)) { }

    // Every Job element as an MPTOVAJob.
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // The namespaces and one "j:Job" per job that can be written.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    std::optional<std::string> manifestResourceType() const override { return "tova:vqTovaJobsManifest"; }
    std::optional<std::string> resourceType() const override { return "JobList"; }
    std::optional<std::string> name() const override { return "j:JobList"; }

private:
    void realisationAnchor() const override { }
};
