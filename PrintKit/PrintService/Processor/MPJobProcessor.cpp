#include "PrintKit/PrintService/Processor/MPJobProcessor.h"

#include <utility>

#include "PrintKit/PrintService/Jobs/GBPrintJobBase.h"
#include "platform/foundation/FreeMemoryRelease.h"
#include "platform/foundation/RunLoop.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPJobProcessor);

namespace mp_job_processor_detail {

MPJobProcessor::BackgroundActivitySwitch& backgroundActivitySwitch()
{
    static MPJobProcessor::BackgroundActivitySwitch installed;
    return installed;
}

} // namespace mp_job_processor_detail

void MPJobProcessor::setBackgroundActivitySwitch(BackgroundActivitySwitch backgroundSwitch)
{
    mp_job_processor_detail::backgroundActivitySwitch() = std::move(backgroundSwitch);
}

void MPJobProcessor::switchBackgroundActivity(bool allow)
{
    if (const auto& backgroundSwitch = mp_job_processor_detail::backgroundActivitySwitch())
        backgroundSwitch(allow);
}

MPJobProcessor::~MPJobProcessor()
{
    if (m_nextScheduled)
        platform::RunLoop::main()->cancelPerforms(this);
    // A job still held when the screen drops the processor would otherwise
    // go on printing with nobody to follow it.
    if (auto job = std::exchange(m_currentJob, nullptr); job && !job->isCompleted())
        job->cancel();
    if (auto printer = m_printer.lock())
        printer->removeDelegate(static_cast<GBPrinterDelegate*>(this));
    // Only a run still going has background activity to give back.
    if (m_startTold && !m_finished)
        switchBackgroundActivity(false);
}

void MPJobProcessor::startPrinting()
{
    m_threadAffinity.check();
    m_printedJobCount = 0;
    m_completedJobCount = 0;
    m_failedJobCount = 0;
    m_startTold = false;
    m_finished = false;
    m_success = false;
    m_cancelRequested = false;
    m_cancelOnDevice = false;
    m_lastJobPageCount = 0;
    m_error.reset();
    auto printer = m_explicitPrinter.lock();
    if (!printer && m_printInfo)
        printer = std::dynamic_pointer_cast<GBPrinter>(m_printInfo->printer());
    m_printer = printer;
    if (printer)
        printer->addDelegate(std::shared_ptr<GBPrinterDelegate>(shared_from_this(), static_cast<GBPrinterDelegate*>(this)));
}

void MPJobProcessor::submitPDFFile(const std::string& path)
{
    submitJob([this, &path](GBPrinter& printer) {
        return m_submission ? m_submission(printer, path, m_printInfo) : printer.printPDFDocument(path, m_printInfo);
    });
}

void MPJobProcessor::submitJob(const Submission& submit)
{
    m_threadAffinity.check();
    auto keepAlive = shared_from_this();
    auto printer = m_printer.lock();
    if (!printer) {
        finish(false, GBPrintJobBase::formatJobError());
        return;
    }
    auto submitted = submit(*printer);
    if (m_finished)
        return; // the job's own events, sent during the submission, ended the request
    std::shared_ptr<GBPrintJob> job = submitted ? *submitted : nullptr;
    if (!job) {
        // No job means no job events: end here rather than wait for them.
        finish(false, submitted ? GBPrintJobBase::formatJobError() : submitted.error());
        return;
    }
    if (!m_currentJob)
        m_currentJob = job;
}

bool MPJobProcessor::isOurs(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job) const
{
    auto ours = m_printer.lock();
    return !m_finished && ours.get() == &printer && job && (!m_currentJob || m_currentJob == job);
}

void MPJobProcessor::printerJobDidStart(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job)
{
    if (!isOurs(printer, job))
        return;
    bool first = m_printedJobCount == 0 && !m_startTold;
    m_currentJob = job;
    // The delegate (the toolbar) makes the job progress here, which becomes
    // the progress delegate, so it hears of the very first job below.
    if (first) {
        m_startTold = true;
        if (m_multiJob)
            switchBackgroundActivity(true);
        if (auto delegate = m_delegate.lock())
            delegate->jobProcessorDidStartPrinting(*this);
    }
    if (auto progress = m_progressDelegate.lock())
        progress->jobProcessorDidChangeCurrentPrintJob(*this);
}

std::size_t MPJobProcessor::printedPageCount() const
{
    if (m_multiJob)
        return m_printedJobCount > m_failedJobCount ? m_printedJobCount - m_failedJobCount : 0;
    // Clean-up drops the job at the end of the run; its count is kept.
    return m_currentJob ? m_currentJob->printedPagesCount() : m_lastJobPageCount;
}

void MPJobProcessor::printerJobStateDidChange(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job, const platform::Value& state)
{
    if (!isOurs(printer, job))
        return;
    m_currentJob = job;
    platform::Value copy = state;
    if (copy.isNull())
        copy = platform::Value::dictionary();
    if (state["isCancelled"].boolValue() || state["isInCancelling"].boolValue())
        m_cancelRequested = true;
    if (m_multiJob)
        updateJobState(copy);
    if (auto progress = m_progressDelegate.lock())
        progress->jobProcessorStateDidChange(*this, copy);
}

void MPJobProcessor::printerJobDidComplete(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job)
{
    if (!isOurs(printer, job))
        return;
    auto keepAlive = shared_from_this();
    ++m_printedJobCount;
    ++m_completedJobCount;
    if (!job->isCompletedSuccessfully() || job->isCancelled())
        ++m_failedJobCount;
    if (isNextDocumentAvailable() && !job->isCancelled() && !m_cancelRequested && !m_cancelOnDevice) {
        m_currentJob.reset();
        increaseDocumentIndex();
        m_nextScheduled = true;
        std::weak_ptr<MPJobProcessor> weakSelf = std::static_pointer_cast<MPJobProcessor>(shared_from_this());
        platform::RunLoop::main()->performAfterDelay(0.1, this, [weakSelf] {
            if (auto self = weakSelf.lock()) {
                self->m_nextScheduled = false;
                self->printNextDocument();
            }
        });
        return;
    }
    // An earlier failure is not hidden by a last job that went well.
    finish(m_failedJobCount == 0, job->jobError());
}

void MPJobProcessor::finishWithoutNextDocument()
{
    m_threadAffinity.check();
    if (m_finished)
        return;
    finish(m_completedJobCount > 0 && m_failedJobCount == 0, std::nullopt);
}

void MPJobProcessor::finish(bool success, std::optional<platform::Error> error)
{
    auto keepAlive = shared_from_this();
    m_finished = true;
    m_success = success;
    if (m_currentJob)
        m_lastJobPageCount = m_currentJob->printedPagesCount();
    m_error = std::move(error);
    if (auto progress = m_progressDelegate.lock())
        progress->jobProcessorDidComplete(*this);
    cleanup();
    // The run's documents and print data are gone.
    platform::releaseFreeMemoryLater();
    if (!m_startTold)
        tellCompletedWithoutPrintingLater();
}

void MPJobProcessor::tellCompletedWithoutPrintingLater()
{
    // Later, not now: the run may end inside the call that started it,
    // before the caller is ready to hear of it.
    std::weak_ptr<MPJobProcessor> weakSelf = std::static_pointer_cast<MPJobProcessor>(shared_from_this());
    platform::RunLoop::main()->perform([weakSelf] {
        auto self = weakSelf.lock();
        if (!self || self->m_startTold)
            return;
        if (auto delegate = self->m_delegate.lock())
            delegate->jobProcessorDidCompleteWithoutPrinting(*self);
    });
}

void MPJobProcessor::cleanup()
{
    if (auto printer = m_printer.lock())
        printer->removeDelegate(static_cast<GBPrinterDelegate*>(this));
    if (m_nextScheduled) {
        platform::RunLoop::main()->cancelPerforms(this);
        m_nextScheduled = false;
    }
    m_currentJob.reset();
    switchBackgroundActivity(false);
}
