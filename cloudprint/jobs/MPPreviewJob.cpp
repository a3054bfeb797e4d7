/*
 * Runs the part of a preview job that does not depend on the kind of cloud job behind it. A start
 * tells the delegate, moves the state and hands over to the subclass's performPreviewGeneration;
 * from there the subclass reports back through setState and the notify helpers. The two status
 * tables only translate a number and change nothing themselves.
 */
#include "cloudprint/jobs/MPPreviewJob.h"

#include "PrintKit/PrintService/Printer/GBPrintService.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPPreviewJob);
PLATFORM_DEFINE_ABSTRACT_CLASS(MPPreviewJobBase);

MPPreviewJobBase::MPPreviewJobBase(std::string MIMEType, std::shared_ptr<GBPrintService> printService)
    : m_MIMEType(std::move(MIMEType))
    , m_printService(std::move(printService))
{
}

void MPPreviewJobBase::startWithPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo)
{
    m_thread.check();
    m_printInfo = printInfo;
    // Told before setState, so the delegate still reads the previous run's state and file path
    // here.
    notifyDelegateDidStart();
    setState(MPPreviewJobStateStarted);
    // A run that fails must not leave the last run's file on offer.
    m_previewFilePath.reset();
    performPreviewGeneration();
}

void MPPreviewJobBase::reset()
{
    m_thread.check();
    // Written directly because setState would tell the delegate. The print settings and the file
    // path stay.
    m_state = MPPreviewJobStateIdle;
}

void MPPreviewJobBase::setState(MPPreviewJobState state)
{
    m_thread.check();
    if (state == m_state)
        return;
    // Stored first, so a delegate that reads state() in the callback gets the new value.
    m_state = state;
    notifyDelegateStateChanged();
}

std::optional<MPPreviewJobState> MPPreviewJobBase::stateForPrintJobStatus(std::uint32_t status)
{
    switch (status) {
    case 7: return MPPreviewJobStateRendering;
    case 9: return MPPreviewJobStateDownloading;
    case 10: return MPPreviewJobStateDownloaded;
    case 15: return MPPreviewJobStateCancelled;
    case 16: return MPPreviewJobStateFailed;
    default: return std::nullopt;
    }
}

std::optional<MPPreviewJobState> MPPreviewJobBase::stateForRenderJobStatus(std::uint32_t status)
{
    // Not interchangeable with the print job table: 7 is downloading here but rendering there, and
    // 10 is cancelled here but downloaded there.
    switch (status) {
    case 5: return MPPreviewJobStateRendering;
    case 7: return MPPreviewJobStateDownloading;
    case 8: return MPPreviewJobStateDownloaded;
    case 10: return MPPreviewJobStateCancelled;
    case 11: return MPPreviewJobStateFailed;
    default: return std::nullopt;
    }
}

std::optional<platform::Data> MPPreviewJobBase::obtainData()
{
    auto source = dataSource();
    return source ? source->previewJobRequiresData(*this) : std::nullopt;
}

void MPPreviewJobBase::notifyDelegateDidStart()
{
    if (auto target = delegate())
        target->previewJobDidStart(*this);
}

void MPPreviewJobBase::notifyDelegateStateChanged()
{
    if (auto target = delegate())
        target->previewJobStateChanged(*this);
}

void MPPreviewJobBase::notifyDelegateDidFailedWithError(const platform::Error& error)
{
    if (auto target = delegate())
        target->previewJobFailedWithError(*this, error);
}

void MPPreviewJobBase::notifyDelegateDidComplete()
{
    if (auto target = delegate())
        target->previewJobDidComplete(*this);
}
