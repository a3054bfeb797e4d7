#pragma once
// The printer's job records: MPDeviceJob, whose only realisation is the
// data-model job MPTOVAJob (read from and written to a JobList), and the
// single-job status resource (job information) that report, calibration
// and scan jobs read and write to follow and cancel their job.
// Values: decoded on the data-model thread and handed whole to the
// sender's thread, or made on their caller's thread.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVATree.h"
#include "tova/resources/IMPJob.h"
#include "tova/resources/MPTOVAEnumeratedText.h"

enum MPDeviceJobCategory : int {
    MPDeviceJobCategoryUnknown = 0,
    MPDeviceJobCategoryPrint = 1,
    MPDeviceJobCategoryScan = 2,
    MPDeviceJobCategoryScanPreview = 3,
    MPDeviceJobCategoryCopy = 4,
    MPDeviceJobCategoryCopyPreview = 5,
    MPDeviceJobCategoryFaxUpload = 6,
    MPDeviceJobCategoryFwUpgrade = 7,
    MPDeviceJobCategoryFaxPCSend = 8,
    MPDeviceJobCategoryFaxTest = 9,
    MPDeviceJobCategoryStoredJobs = 10,
    MPDeviceJobCategoryEncryptedJobs = 11,
    MPDeviceJobCategoryEmail = 12,
    MPDeviceJobCategoryDigitalSend = 13,
    MPDeviceJobCategoryFolder = 14,
    MPDeviceJobCategorySaveToUsb = 15,
    MPDeviceJobCategoryPhotoPrint = 16,
    MPDeviceJobCategoryFaxDownload = 17,
    MPDeviceJobCategoryRemoteScan = 18,
};

enum MPDeviceJobState : int {
    MPDeviceJobStateUnknown = 0,
    MPDeviceJobStateProcessing = 1,
    MPDeviceJobStateProcessingError = 2,
    MPDeviceJobStateBlocked = 3,
    MPDeviceJobStateSuspended = 4,
    MPDeviceJobStateCanceled = 5,
    MPDeviceJobStateCompleted = 6,
    MPDeviceJobStateFailed = 7,
    MPDeviceJobStateStored = 8,
};

class MPTOVAJob;

// Made only as an MPTOVAJob.
class MPDeviceJob : public platform::Object, public IMPJob {
    PLATFORM_CLASS(MPDeviceJob, platform::Object)
public:
    // A new MPTOVAJob with the same five values.
    static std::shared_ptr<MPTOVAJob> deviceJobWithJob(const IMPJob& job);

    const std::optional<std::string>& URL() const override { return m_URL; }
    int category() const override { return m_category; }
    int state() const override { return m_state; }
    void setState(int state) override { m_state = state; }
    const std::optional<std::string>& alertID() const override { return m_alertID; }
    long long stringID() const override { return m_stringID; }

protected:
    MPDeviceJob() = default;
    MPDeviceJob(std::optional<std::string> URL, int category, int state, std::optional<std::string> alertID,
        long long stringID)
        : m_URL(std::move(URL)), m_category(category), m_state(state), m_alertID(std::move(alertID)),
          m_stringID(stringID)
    {
    }

    std::optional<std::string> m_URL;
    int m_category { MPDeviceJobCategoryUnknown };
    int m_state { MPDeviceJobStateUnknown };
    std::optional<std::string> m_alertID;
    long long m_stringID { 0 };
};

// Element Job of a JobList.
class MPTOVAJob final : public MPDeviceJob, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAJob, MPDeviceJob)
public:
    MPTOVAJob() = default;
    MPTOVAJob(std::optional<std::string> URL, int category, int state, std::optional<std::string> alertID,
        long long stringID)
        : MPDeviceJob(std::move(URL), category, state, std::move(alertID), stringID)
    {
    }

    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // JobUrl, JobCategory and JobState (left out for 0), then
    // ProductStatusAlertID and StringId (when set), the last two unprefixed.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    std::shared_ptr<MPTOVAJob> copy() const { return std::make_shared<MPTOVAJob>(*this); }

    static std::span<const MPTOVAEnumeratedTextRow> categoryMap();
    static std::span<const MPTOVAEnumeratedTextRow> stateMap();
};

// The single-job status resource (job information); its texts stay as
// read. Written with the set fields only, to cancel a job.
class MPTOVAJobInfo : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAJobInfo, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    std::optional<std::string> manifestResourceType() const override { return "tova:vqTovaScanJobManifest"; }
    std::optional<std::string> resourceType() const override { return "ScanJob"; }
    std::optional<std::string> name() const override { return "j:Job"; }

    const std::optional<std::string>& jobURL() const { return m_jobURL; }
    void setJobURL(std::optional<std::string> value) { m_jobURL = std::move(value); }
    const std::optional<std::string>& jobCategory() const { return m_jobCategory; }
    void setJobCategory(std::optional<std::string> value) { m_jobCategory = std::move(value); }
    const std::optional<std::string>& jobState() const { return m_jobState; }
    void setJobState(std::optional<std::string> value) { m_jobState = std::move(value); }
    const std::optional<std::string>& jobStateUpdate() const { return m_jobStateUpdate; }
    void setJobStateUpdate(std::optional<std::string> value) { m_jobStateUpdate = std::move(value); }

private:
    std::optional<std::string> m_jobURL;
    std::optional<std::string> m_jobCategory;
    std::optional<std::string> m_jobState;
    std::optional<std::string> m_jobStateUpdate;
};

// Job information of a running alignment job, with its calibration state.
class MPTOVACalibrationJobInfo : public MPTOVAJobInfo {
    PLATFORM_CLASS(MPTOVACalibrationJobInfo, MPTOVAJobInfo)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    const std::optional<std::string>& calibrationState() const { return m_calibrationState; }

private:
    std::optional<std::string> m_calibrationState;
};
