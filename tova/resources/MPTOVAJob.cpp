/*
 * Turns job records into objects and back. MPTOVAJob maps category and state texts to numbers
 * through two tables, which serve both directions, while MPTOVAJobInfo keeps the same fields as
 * plain text. MPTOVACalibrationJobInfo adds one nested text to what its base class reads.
 */
#include "tova/resources/MPTOVAJob.h"

#include "core/xml/MPXMLCoder.h"
#include "tova/MPTOVANamespaces.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPDeviceJob);
PLATFORM_DEFINE_CLASS(MPTOVAJob);
PLATFORM_DEFINE_CLASS(MPTOVAJobInfo);
PLATFORM_DEFINE_CLASS(MPTOVACalibrationJobInfo);

namespace tova_job_detail {

constexpr std::string_view kJobsNamespace = "/schemas/imaging/con/tova/jobs/2009/04/30";

// Used for reading and for writing, so a changed text alters both. Matching is by exact case:
// "Copy" gives 4, "copy" gives the unknown value 0.
constexpr MPTOVAEnumeratedTextRow kCategories[] = {
    { "Print", MPDeviceJobCategoryPrint },
    { "Scan", MPDeviceJobCategoryScan },
    { "ScanPreview", MPDeviceJobCategoryScanPreview },
    { "Copy", MPDeviceJobCategoryCopy },
    { "CopyPreview", MPDeviceJobCategoryCopyPreview },
    { "FaxUpload", MPDeviceJobCategoryFaxUpload },
    { "FwUpgrade", MPDeviceJobCategoryFwUpgrade },
    { "FaxPCSend", MPDeviceJobCategoryFaxPCSend },
    { "FaxTest", MPDeviceJobCategoryFaxTest },
    { "StoredJobs", MPDeviceJobCategoryStoredJobs },
    { "EncryptedJobs", MPDeviceJobCategoryEncryptedJobs },
    { "Email", MPDeviceJobCategoryEmail },
    { "DigitalSend", MPDeviceJobCategoryDigitalSend },
    { "Folder", MPDeviceJobCategoryFolder },
    { "SaveToUsb", MPDeviceJobCategorySaveToUsb },
    { "PhotoPrint", MPDeviceJobCategoryPhotoPrint },
    { "FaxDownload", MPDeviceJobCategoryFaxDownload },
    { "RemoteScan", MPDeviceJobCategoryRemoteScan },
};

// No row carries MPDeviceJobStateUnknown, so a job in that state has no text to be written with.
constexpr MPTOVAEnumeratedTextRow kStates[] = {
    { "Processing", MPDeviceJobStateProcessing },
    { "ProcessingError", MPDeviceJobStateProcessingError },
    { "Blocked", MPDeviceJobStateBlocked },
    { "Suspended", MPDeviceJobStateSuspended },
    { "Canceled", MPDeviceJobStateCanceled },
    { "Completed", MPDeviceJobStateCompleted },
    { "Failed", MPDeviceJobStateFailed },
    { "Stored", MPDeviceJobStateStored },
};

} // namespace tova_job_detail

std::shared_ptr<MPTOVAJob> MPDeviceJob::deviceJobWithJob(const IMPJob& job)
{
    // Goes through the IMPJob getters only, so any realisation can be copied; later changes to the
    // source's state do not reach the copy.
    return std::make_shared<MPTOVAJob>(job.URL(), job.category(), job.state(), job.alertID(), job.stringID());
}

std::span<const MPTOVAEnumeratedTextRow> MPTOVAJob::categoryMap()
{
    return tova_job_detail::kCategories;
}

std::span<const MPTOVAEnumeratedTextRow> MPTOVAJob::stateMap()
{
    return tova_job_detail::kStates;
}

bool MPTOVAJob::initWithXMLCoder(MPXMLCoder& coder)
{
    m_URL = coder.decodeStringForKey("JobUrl");
    // A missing or unlisted text falls back to Unknown and does not fail the decoding.
    m_category = int(MPTOVAEnumeratedText::valueForText(categoryMap(), coder.decodeStringForKey("JobCategory"),
        MPDeviceJobCategoryUnknown));
    m_state = int(MPTOVAEnumeratedText::valueForText(stateMap(), coder.decodeStringForKey("JobState"),
        MPDeviceJobStateUnknown));
    m_alertID = coder.decodeStringForKey("ProductStatusAlertID");
    // A missing StringId becomes 0, the same value the encoder takes as not set.
    m_stringID = coder.decodeNumberForKey("StringId").integerValue(0);
    return true;
}

void MPTOVAJob::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    // The j prefix is used but not bound here: the enclosing JobList, or whoever serializes the
    // job as a root, must declare xmlns:j.
    coder.encodeString(m_URL, "j:JobUrl");
    coder.encodeString(MPTOVAEnumeratedText::textForValue(categoryMap(), m_category), "j:JobCategory");
    coder.encodeString(MPTOVAEnumeratedText::textForValue(stateMap(), m_state), "j:JobState");
    coder.encodeString(m_alertID, "ProductStatusAlertID", {}, "");
    // Since 0 stands for no StringId, an element read with the value 0 is not written back.
    if (m_stringID != 0)
        coder.encodeString(std::to_string(m_stringID), "StringId", {}, "");
}

bool MPTOVAJobInfo::initWithXMLCoder(MPXMLCoder& coder)
{
    // Texts are stored without a table lookup, so a category such as "Calibration", which
    // kCategories lacks, is kept and does not turn into Unknown.
    m_jobURL = coder.decodeStringForKey("JobUrl");
    m_jobCategory = coder.decodeStringForKey("JobCategory");
    m_jobState = coder.decodeStringForKey("JobState");
    m_jobStateUpdate = coder.decodeStringForKey("JobStateUpdate");
    return true;
}

void MPTOVAJobInfo::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    // Unlike MPTOVAJob, this record is a document root of its own and declares the prefix itself.
    coder.encodeAttribute(MPTOVANamespace(tova_job_detail::kJobsNamespace), "xmlns:j");
    coder.encodeString(m_jobURL, "j:JobUrl");
    coder.encodeString(m_jobCategory, "j:JobCategory");
    coder.encodeString(m_jobState, "j:JobState");
    coder.encodeString(m_jobStateUpdate, "j:JobStateUpdate");
}

bool MPTOVACalibrationJobInfo::initWithXMLCoder(MPXMLCoder& coder)
{
    // The base class fills the common job fields first; its failure ends the decoding before the
    // calibration state is read.
    if (!MPTOVAJobInfo::initWithXMLCoder(coder))
        return false;
    m_calibrationState = coder.decodeStringForKey("CalibrationStateAccess/CalibrationState");
    return true;
}
