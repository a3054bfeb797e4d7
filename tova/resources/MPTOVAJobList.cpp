/*
 * Reads and writes the printer's job list and makes it the realisation behind the device model's
 * MPDeviceJobList. Decoding collects MPTOVAJob records and moves them into the base class;
 * encoding declares the namespaces on the root and then lets each job write itself.
 */
#include "tova/resources/MPTOVAJobList.h"

#include "core/xml/MPXMLCoder.h"
#include "tova/MPTOVANamespaces.h"
#include "tova/resources/MPTOVAJob.h"

PLATFORM_DEFINE_CLASS(MPTOVAJobList);

namespace tova_job_list_detail {

constexpr std::string_view kJobsNamespace = "/schemas/imaging/con/tova/jobs/2009/04/30";
constexpr std::string_view kDictionaryNamespace = "/schemas/imaging/con/dictionaries/1.0/";
constexpr std::string_view kFaxNamespace = "/schemas/imaging/con/fax/2008/06/13";

// The initializer runs during static initialization and registers the factory as its side effect;
// the bool only gives that call a place to run.
const bool kRegistered = MPDeviceJobList::registerRealisation(
    [](MPDeviceJobList::JobList jobs) -> std::shared_ptr<MPDeviceJobList> { return std::make_shared<MPTOVAJobList>(std::move(jobs)); });

} // namespace tova_job_list_detail

bool MPTOVAJobList::initWithXMLCoder(MPXMLCoder& coder)
{
    JobList jobs;
    // A list without Job elements is no error: value_or supplies an empty vector and the result is
    // an empty job list.
    for (auto& job : coder.decodeArrayOfObjects<MPTOVAJob>("Job").value_or(std::vector<std::shared_ptr<MPTOVAJob>> {}))
        jobs.push_back(std::move(job));
    // The device model's list keeps its jobs to itself: take them over from
    // a list made with them.
    static_cast<MPDeviceJobList&>(*this) = MPTOVAJobList(std::move(jobs));
    return true;
}

void MPTOVAJobList::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    namespace detail = tova_job_list_detail;
    const std::string jobsNamespace = MPTOVANamespace(detail::kJobsNamespace);
    // Must be declared here, because the jobs below write j: elements without binding the prefix
    // themselves.
    coder.encodeAttribute(jobsNamespace, "xmlns:j");
    coder.encodeAttribute(MPTOVANamespace(detail::kDictionaryNamespace), "xmlns:dd");
    coder.encodeAttribute(MPTOVANamespace(detail::kFaxNamespace), "xmlns:fax");
    coder.encodeAttribute(kMPXMLSchemaInstanceNamespace, "xmlns:xsi");
    coder.encodeAttribute(jobsNamespace + " ../schemas/Jobs.xsd", "xsi:schemaLocation");
    // Jobs that do not implement MPXMLCoding are skipped silently, so fewer elements than jobs may
    // be written.
    for (const auto& job : jobs())
        if (auto coding = std::dynamic_pointer_cast<MPXMLCoding>(job))
            coder.encodeObject(coding.get(), "j:Job");
}
