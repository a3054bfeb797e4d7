#pragma once
// The printer's own jobs, as the print progress toolbar and the
// notification detail flow need them: a per-device job manager with three
// asynchronous operations and a job list with one lookup. Both are
// abstract; the data-model realisations register their factories at load
// time (registerRealisation), and the class factories return them.
// Lives on the main thread; realisations answer on the thread that asked.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "tova/resources/IMPJob.h"

class MPDevice;

class MPDeviceJobList : public platform::Object {
    PLATFORM_CLASS(MPDeviceJobList, platform::Object)
public:
    using JobList = std::vector<std::shared_ptr<IMPJob>>;
    using Factory = std::function<std::shared_ptr<MPDeviceJobList>(JobList jobs)>;

    static bool registerRealisation(Factory factory);
    // The realisation's list; null while none is registered.
    static std::shared_ptr<MPDeviceJobList> jobListWithJobs(JobList jobs);

    const JobList& jobs() const { return m_jobs; }
    // The first job of that category and state.
    std::shared_ptr<IMPJob> fetchJobForCategory(int category, int state) const;

protected:
    explicit MPDeviceJobList(JobList jobs) : m_jobs(std::move(jobs)) { }
    // An abstract class: only realisations are made.
    virtual void realisationAnchor() const = 0;

private:
    JobList m_jobs;
};

class MPDeviceJobsManager : public platform::Object {
    PLATFORM_CLASS(MPDeviceJobsManager, platform::Object)
public:
    // The list, the job or the printer's answer (as the realisation gives
    // them), or the error.
    using Completion = std::function<void(const platform::Value& result, const std::optional<platform::Error>& error)>;
    using Factory = std::function<std::shared_ptr<MPDeviceJobsManager>(const std::shared_ptr<MPDevice>& device)>;

    static bool registerRealisation(Factory factory);
    // The realisation's manager; null while none is registered or without a device.
    static std::shared_ptr<MPDeviceJobsManager> deviceJobManagerWithDevice(const std::shared_ptr<MPDevice>& device);

    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    virtual void retrieveJobListWithCompletion(Completion completion) = 0;
    virtual void retrieveJob(const std::shared_ptr<IMPJob>& job, Completion completion) = 0;
    virtual void cancelJob(const std::shared_ptr<IMPJob>& job, Completion completion) = 0;

protected:
    explicit MPDeviceJobsManager(std::shared_ptr<MPDevice> device) : m_device(std::move(device)) { }

private:
    std::shared_ptr<MPDevice> m_device;
};
