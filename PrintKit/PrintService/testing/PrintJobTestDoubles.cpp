/*
 * Gives tests print jobs that move only when told to, and a service that hands them out and
 * remembers them. A job's endings, whether by success, error, cancel or abort, meet in finish(),
 * which lets a single completion notice through. The service notes each job in startJob() before
 * starting it or passing it to onStart, and the recorder lists the notices in the order they
 * arrive.
 */
#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"

#include "platform/foundation/RunLoop.h"

using printservice_testing::ManualPrintJob;
using printservice_testing::ManualPrintService;
using printservice_testing::NamedRawService;

PLATFORM_DEFINE_CLASS(ManualPrintJob);
PLATFORM_DEFINE_CLASS(ManualPrintService);
PLATFORM_DEFINE_CLASS(NamedRawService);

namespace printservice_testing {

void ManualPrintJob::start()
{
    setStarted(true);
    notifyJobStarted();
}

void ManualPrintJob::finish(bool success)
{
    // The first ending wins: later calls change neither the result nor send a second notice.
    if (m_completed)
        return;
    m_completed = true;
    m_success = success;
    // Sent last, so a delegate that questions the job from the callback sees its final state.
    notifyJobCompleted();
}

void ManualPrintJob::finishWithError(platform::Error error)
{
    // Checked here as well as in finish(), because otherwise a late error would be stored on a job
    // that had already ended.
    if (m_completed)
        return;
    m_error = std::move(error);
    finish(false);
}

void ManualPrintJob::cancel()
{
    // Counts each call, including those after completion.
    ++cancels;
    m_cancelled = true;
    finish(false);
}

void ManualPrintJob::abort()
{
    m_aborted = true;
    m_error = formatJobError();
    finish(false);
}

bool NamedRawService::isEqual(const MPService& other) const
{
    // A service of another class gives a null pointer and compares unequal. Two services of the
    // same name that both lack a serial number are equal.
    auto* raw = dynamic_cast<const NamedRawService*>(&other);
    return raw && raw->m_name == m_name && raw->m_serial == m_serial;
}

std::shared_ptr<ManualPrintService> ManualPrintService::make(const std::string& name, std::optional<std::string> serial)
{
    return initWithRawService<ManualPrintService>(std::make_shared<NamedRawService>(name, std::move(serial)));
}

void ManualPrintService::startJob(const std::shared_ptr<GBPrintJob>& job)
{
    // Recorded first, so the job is already in the list when onStart runs. With onStart set, the
    // job is not started here; that is left to the callback.
    started.push_back(job);
    if (onStart) {
        onStart(job);
        return;
    }
    if (auto manual = std::dynamic_pointer_cast<ManualPrintJob>(job))
        manual->start();
}

std::shared_ptr<GBPrintJob> ManualPrintService::newJobWithCGImage(const std::shared_ptr<platform::Image>&, const std::shared_ptr<GBPrintInfo>&)
{
    // A makeJob callback learns the kind of job from this text: "image", "preview", or the file's
    // path for a PDF.
    return makeJob ? makeJob("image") : std::make_shared<ManualPrintJob>("image");
}

std::shared_ptr<GBPrintJob> ManualPrintService::newJobWithPDFFile(const std::string& path, const std::shared_ptr<GBPrintInfo>&)
{
    return makeJob ? makeJob(path) : std::make_shared<ManualPrintJob>(path);
}

std::shared_ptr<GBPrintJob> ManualPrintService::newJobWithPreviewJob(const std::shared_ptr<platform::Object>&,
    const std::shared_ptr<GBPrintInfo>&)
{
    return makeJob ? makeJob("preview") : std::make_shared<ManualPrintJob>("preview");
}

std::optional<GBPrintService::PaperList> ManualPrintService::buildAvailablePapers()
{
    // The counter shows how often the list was really built. The result is an empty list, which is
    // not the same as no list.
    ++paperBuilds;
    return PaperList {};
}

std::optional<GBPrintService::PresetList> ManualPrintService::buildSupportedPresets()
{
    ++presetBuilds;
    return PresetList {};
}

void JobEventRecorder::jobDidStart(GBPrintJob& job)
{
    // The event keeps a plain pointer, so it may be followed only while the job is alive.
    events.push_back({ "start", &job, {}, platform::RunLoop::isMainThread() });
}

void JobEventRecorder::jobStateDidChange(GBPrintJob& job, const platform::Value& state)
{
    events.push_back({ "state", &job, state, platform::RunLoop::isMainThread() });
}

void JobEventRecorder::jobDidComplete(GBPrintJob& job)
{
    events.push_back({ "complete", &job, {}, platform::RunLoop::isMainThread() });
    if (afterComplete)
        afterComplete(job);
}

} // namespace printservice_testing
