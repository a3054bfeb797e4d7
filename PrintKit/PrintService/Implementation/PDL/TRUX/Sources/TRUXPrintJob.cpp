/*
 * Takes one print job from the wait for a ready printer to its completion notice. A status
 * observer holds the job back while the printer is busy, then the transport is set up, a Rowlite
 * printer is asked over SNMP whether a job is running, and the pages are rendered on a thread of
 * their own. Three flags, for waiting, sending and rendering, record what is still open, and
 * checkForCompletion() ends the job once all are clear. Errors and cancels clear flags and go
 * through the same gate. Apart from the rendering itself, the state is changed without locks, so
 * the callbacks belong on the starting thread's run loop.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintJob.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintAnalytics.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "devices/MPDevicesManager.h"
#include "discovery/bonjour/NSDictionary+GBBonjourPrintingAttributes.h"
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"
#include "discovery/snmp/GBSNMPService.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"

PLATFORM_DEFINE_CLASS(TRUXPrintJob);

namespace trux_print_job_detail {

// A static inside the function is built on first use, so the mutex exists even when another file's
// static initialiser installs a provider.
std::mutex& providerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hands out the shared object itself, so callers must hold providerMutex() while they read or
// replace it.
TRUXPrintJob::StatusObserverProvider& provider()
{
    static TRUXPrintJob::StatusObserverProvider installed;
    return installed;
}

// The device the raw service belongs to: the one listing it among its
// services, else the one with its serial number.
std::shared_ptr<MPDevice> deviceOfRawService(const std::shared_ptr<MPRawService>& rawService)
{
    auto manager = MPDevicesManager::defaultManager();
    if (!manager || !rawService)
        return nullptr;
    std::vector<std::shared_ptr<MPDevice>> devices;
    for (const auto& item : manager->deviceItems()) {
        if (item && item->device())
            devices.push_back(item->device());
    }
    // The current device goes to the front, so it wins when several devices match. It may then be
    // in the list twice, which does not change the result.
    if (manager->currentDevice())
        devices.insert(devices.begin(), manager->currentDevice());
    for (const auto& device : devices) {
        for (const auto& service : device->services()) {
            if (service.get() == rawService.get() || service->isEqual(*rawService))
                return device;
        }
    }
    const auto serial = rawService->serialNumber();
    for (const auto& device : devices) {
        // Testing serial first matters: two missing serial numbers would compare equal, and an
        // unrelated device would be returned.
        if (serial && device->serialNumber() == serial)
            return device;
    }
    return nullptr;
}

// An integer, or the leading integer of a text (0 without one).
long long integerOf(const platform::Value& value)
{
    // The text "-1" gives -1, which the callers read as no job running. A text without a leading
    // number gives 0, which they take for a running job.
    if (const std::string* text = value.asString())
        return std::strtoll(text->c_str(), nullptr, 10);
    return value.integerValue();
}

platform::Value busyState(bool error)
{
    return platform::Value::dictionary({ { "progressMessage",
                                             platform::localized(error ? "cThereMightBeAPrinting_Message" : "cThzAdadeerIsBusyDotPlease_Message") },
        { "isInCancelling", true } });
}

} // namespace trux_print_job_detail

void TRUXPrintJob::setStatusObserverProvider(StatusObserverProvider provider)
{
    std::lock_guard lock(trux_print_job_detail::providerMutex());
    trux_print_job_detail::provider() = std::move(provider);
}

std::shared_ptr<MPStatusObserver> TRUXPrintJob::statusObserverForRawService(const std::shared_ptr<MPRawService>& rawService)
{
    // The provider is copied under the lock and called outside it, so it may take its time or
    // install another provider without blocking on the same mutex.
    StatusObserverProvider provider;
    {
        std::lock_guard lock(trux_print_job_detail::providerMutex());
        provider = trux_print_job_detail::provider();
    }
    // An installed provider has the last word: when it returns null there is no second lookup
    // through the device manager.
    if (provider)
        return provider(rawService);
    auto device = deviceForRawService(rawService);
    auto manager = MPDevicesManager::defaultManager();
    return device && manager ? manager->statusObserverWithDevice(device) : nullptr;
}

std::shared_ptr<MPDevice> TRUXPrintJob::deviceForRawService(const std::shared_ptr<MPRawService>& rawService)
{
    return trux_print_job_detail::deviceOfRawService(rawService);
}

const std::set<std::string>& TRUXPrintJob::blockingJobStatusNames()
{
    // While one of these states is reported, the job waits. A plain "trayEmpty" is left out, since
    // it matters only for the tray the job prints from; the status callback adds it for the photo
    // tray.
    static const std::set<std::string> names { "copying", "closeDoorOrCover", "printerError", "jamInPrinter", "trayEmptyOrOpen", "printing",
        "processing", "cancelJob", "shuttingDown", "sizeMismatchInTray", "cartridgeMissing", "replaceCartridgeOut" };
    return names;
}

const std::set<std::string>& TRUXPrintJob::errorJobStatusNames()
{
    // Selects the wording of a message, not whether the job waits. Copying, printing and
    // processing block without being errors, while "trayEmpty" counts as an error here but does
    // not block by itself.
    static const std::set<std::string> names { "closeDoorOrCover", "printerError", "jamInPrinter", "trayEmptyOrOpen", "trayEmpty",
        "cancelJob", "shuttingDown", "cartridgeMissing", "replaceCartridgeOut", "sizeMismatchInTray" };
    return names;
}

std::shared_ptr<TRUXPrintJob> TRUXPrintJob::initWithDocument(std::shared_ptr<GBDocument> document, std::shared_ptr<GBPrintInfo> printInfo)
{
    // The processor comes first, so a document it cannot handle ends in null before a job exists.
    auto processor = TRUXJobProcessor::processorWithDocument(document, printInfo);
    if (!processor)
        return nullptr;
    auto job = GBPrintJobBase::initWithPrintInfo<TRUXPrintJob>(printInfo);
    if (!job)
        return nullptr;
    job->m_pending = true;
    job->m_jobProcessor = std::move(processor);
    job->m_jobDocument = std::move(document);
    return job;
}

TRUXPrintJob::~TRUXPrintJob()
{
    // Each of these services knows the job by its address, so all must forget it before the memory
    // goes. The delayed calls are dropped from the current thread's run loop, so the last
    // reference should be released on the thread that scheduled them.
    if (auto service = GBSNMPService::defaultService())
        service->removeRequestsWithDelegate(this);
    if (m_statusObserver)
        m_statusObserver->unsubscribeDelegate(this);
    platform::RunLoop::current()->cancelPerforms(this);
}

std::shared_ptr<TRUXPrintJob> TRUXPrintJob::sharedSelf()
{
    return std::static_pointer_cast<TRUXPrintJob>(shared_from_this());
}

unsigned TRUXPrintJob::printedPagesCount() const
{
    // The count reported during printing wins once there is one; until then the processor's own
    // count serves.
    return m_numberOfPrintedPages ? *m_numberOfPrintedPages : m_jobProcessor->printedPagesCount();
}

// A missing service, discovery record or model name counts as no. The answer decides whether the
// printer is asked for its current job, and whether a cancel goes to the printer as well.
bool TRUXPrintJob::isRowliteDevice() const
{
    if (!m_rawService)
        return false;
    const auto info = m_rawService->discoveryInfo();
    if (!info)
        return false;
    const auto model = NSDictionary_GBBonjourPrinting1284DeviceID::printerModel(*info);
    return model && NSString_NSStringModelNameExtension::isRowliteDeviceModelName(*model);
}

void TRUXPrintJob::startWithPrintContext(const std::shared_ptr<TRUXPrintContext>& context, const std::shared_ptr<MPRawService>& rawService)
{
    // A second start is ignored while the job runs; otherwise it would reset the flags under a
    // rendering thread.
    if (m_processing)
        return;
    m_processing = true;
    setStarted(true);
    m_rendering = false;
    m_pending = false;
    m_completed = false;
    m_cancelled = false;
    m_printerJobIsOurs = false;
    m_renderingThreadStarted = false;
    m_waitingForDeviceReadiness = true;
    setPrintContext(context);
    if (context)
        context->setDelegate(std::static_pointer_cast<TRUXPrintContextDelegate>(sharedSelf()));
    m_rawService = rawService;
    notifyJobStarted();
    // The block may be stored in the job itself, so a strong reference would be a cycle that keeps
    // the job alive for good.
    std::weak_ptr<TRUXPrintJob> weakSelf = sharedSelf();
    waitDeviceReadyWithCompletionBlock([weakSelf](bool ready) {
        auto self = weakSelf.lock();
        // False comes from cancel(), which settles the job itself, so nothing is left to do here.
        if (!self || !ready)
            return;
        self->m_waitingForDeviceReadiness = false;
        // Sending and rendering are both marked open before any work begins. They are cleared by
        // different events, and a job with only one of them set could complete while the other
        // part was still to come.
        self->m_sendingData = true;
        self->m_rendering = true;
        self->processJob();
    });
}

void TRUXPrintJob::waitDeviceReadyWithCompletionBlock(std::function<void(bool)> block)
{
    auto observer = statusObserverForRawService(m_rawService);
    // Without an observer the printer counts as ready, and the block runs at once, before this
    // call returns.
    if (!observer) {
        if (block)
            block(true);
        return;
    }
    // Stored before subscribing, so that a status delivered during the subscription finds the
    // block it has to run.
    m_deviceReadyCompletionBlock = std::move(block);
    m_statusObserver = observer;
    observer->subscribeDelegate(std::static_pointer_cast<MPStatusObserverDelegate>(sharedSelf()), { kMPDeviceStatusInfoStatusKey });
}

void TRUXPrintJob::endReadyWait()
{
    if (m_statusObserver) {
        m_statusObserver->unsubscribeDelegate(this);
        m_statusObserver.reset();
    }
}

void TRUXPrintJob::statusObserverDidChangeAttribute(MPStatusObserver& observer, const std::string& attribute)
{
    // A late message from an observer that was already given up must not start the job again.
    if (attribute != kMPDeviceStatusInfoStatusKey || &observer != m_statusObserver.get())
        return;
    std::set<std::string> names;
    for (const auto& state : observer.status()) {
        if (state && state->name())
            names.insert(*state->name());
    }
    auto meets = [&names](const std::set<std::string>& set) {
        return std::any_of(names.begin(), names.end(), [&set](const std::string& name) { return set.contains(name); });
    };
    const bool error = meets(errorJobStatusNames());
    bool busy = meets(blockingJobStatusNames());
    // An empty tray holds the job back only if it is the photo tray the job wants to print from.
    if (!busy && names.contains("trayEmpty") && printInfo() && printInfo()->selectedPaperTray() == "photo-tray")
        busy = true;
    // The subscription stays, so the next status change tries again; listeners are told why the
    // job waits.
    if (busy) {
        notifyJobStateChanged(trux_print_job_detail::busyState(error));
        return;
    }
    // This may release the last reference to the observer, so the parameter must not be used after
    // it.
    endReadyWait();
    // The exchange empties the member before the call, so the block runs only once, even if it
    // leads back into this method.
    if (auto block = std::exchange(m_deviceReadyCompletionBlock, nullptr))
        block(true);
}

void TRUXPrintJob::statusObserverDidFailRetreivingAttribute(MPStatusObserver& observer, const std::string&, const std::optional<platform::Error>&)
{
    if (&observer != m_statusObserver.get())
        return;
    // A printer that cannot tell its status is treated as ready; waiting on would leave the job
    // hanging.
    endReadyWait();
    if (auto block = std::exchange(m_deviceReadyCompletionBlock, nullptr))
        block(true);
}

void TRUXPrintJob::processJob()
{
    auto context = printContext();
    if (!context || !context->setupTransport()) {
        // No thread was started and no data will go out, so both flags must be cleared by hand, or
        // the completion check would wait for events that never come.
        m_sendingData = false;
        m_rendering = false;
        takeErrorPath(formatJobError());
        return;
    }
    if (isRowliteDevice())
        checkPrinterState();
    else
        startRendering();
    TRUXPrintAnalytics::send({ "Printing started", std::nullopt, std::nullopt, 0 });
}

void TRUXPrintJob::checkPrinterState()
{
    std::weak_ptr<TRUXPrintJob> weakSelf = sharedSelf();
    if (m_rawService->isVirtual()) {
        // A virtual printer is not asked. After a short delay it gets the null answer, which means
        // that no other job is in the way.
        platform::RunLoop::current()->performAfterDelay(kVirtualAnswerDelay, this, [weakSelf] {
            if (auto self = weakSelf.lock())
                self->didCheckPrinterState(nullptr);
        });
        return;
    }
    auto service = GBSNMPService::defaultService();
    service->scheduleInRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
    auto request = service->requestForNetService(*m_rawService, std::string(kCurrentJobOID));
    // Set before the request goes out, because performAction() uses it to tell which question an
    // answer belongs to.
    m_action = SNMPAction::CheckPrinterState;
    // The comma operator sets the delegate before scheduling. If there is no request or it cannot
    // be scheduled, the job goes on as if the printer were free.
    if (!request || (request->setDelegate(sharedSelf()), !service->scheduleRequest(request)))
        didCheckPrinterState(nullptr);
}

void TRUXPrintJob::didCheckPrinterState(const std::shared_ptr<GBSNMPResponce>& responce)
{
    if (m_cancelled || m_completed)
        return; // a cancel during the check settled the job
    // A value of -1 means that the printer runs no job; 12, for instance, would be another
    // client's. A null answer or an error does not stop the job, it falls through to rendering.
    if (responce && !responce->isError() && trux_print_job_detail::integerOf(responce->value()) != -1) {
        // Another client's job runs: ours ends without touching it.
        abort();
        handleServiceError();
        return;
    }
    // Set only now, after the check: cancel() relies on it to leave another client's job alone. A
    // virtual printer has no job to cancel over SNMP.
    m_printerJobIsOurs = !m_rawService->isVirtual();
    startRendering();
}

void TRUXPrintJob::startRendering()
{
    auto context = printContext();
    auto processor = m_jobProcessor;
    const bool cancelled = m_cancelled;
    auto loop = platform::RunLoop::current();
    std::weak_ptr<TRUXPrintJob> weakSelf = sharedSelf();
    // Set before the thread exists, so an error handled from here on knows that it must wait for
    // renderingFinished().
    m_renderingThreadStarted = true;
    // The thread owns the context and the processor but only a weak reference to the job, so it
    // can finish safely even if the job is released meanwhile. A job cancelled beforehand renders
    // nothing but still reports back, which clears the rendering flag.
    std::thread([context, processor, cancelled, loop, weakSelf]() mutable {
        std::optional<platform::Error> outcome;
        if (!cancelled && context) {
            if (context->beginJob(processor.get())) {
                (void)context->processJob(processor.get());
                (void)context->finishJob(processor.get());
            } else {
                outcome = context->beginJobFailure().value_or(GBPrintJobBase::formatJobError());
            }
        }
        // The context and the processor go back with the outcome, so that
        // they are released on the main thread, where their sender lives.
        loop->perform([weakSelf, outcome, context = std::move(context), processor = std::move(processor)] {
            if (auto self = weakSelf.lock())
                self->renderingFinished(outcome);
        });
    }).detach();
}

void TRUXPrintJob::renderingFinished(std::optional<platform::Error> error)
{
    m_rendering = false;
    if (error) {
        takeErrorPath(*error);
        return;
    }
    // While the thread ran, abort() could only switch the context to cancel mode. Now that it has
    // stopped, the operations still pending can be dropped.
    if (m_jobProcessor->isCancelled()) {
        if (auto context = printContext())
            context->cancelPendingOperations();
    }
    checkForCompletion();
}

void TRUXPrintJob::checkForCompletion()
{
    // Each event that closes a part of the job calls this, and the last one gets through. If
    // rendering ends first, m_sendingData still stops it here, and
    // printingDidCompleteForPrintContext() completes the job later.
    if (m_waitingForDeviceReadiness || m_sendingData || m_rendering || m_completed)
        return;
    // Set before the listeners are told, so a call they make back into the job cannot complete it
    // twice.
    m_completed = true;
    m_processing = false;
    notifyJobCompleted();
    if (auto context = printContext()) {
        // The delegate is cleared only if it is still this job, since another job may have taken
        // over the context.
        if (context->delegate().get() == static_cast<TRUXPrintContextDelegate*>(this))
            context->setDelegate({});
    }
    setPrintContext(nullptr);
    if (!m_jobProcessor->isCancelled())
        TRUXPrintAnalytics::send({ "Printing done", std::nullopt, std::nullopt, 0 });
}

void TRUXPrintJob::takeErrorPath(const platform::Error& error)
{
    m_sendingData = false;
    // Stored before the cancel, which may complete the job at once; listeners then already find
    // the error.
    m_jobError = error;
    if (auto context = printContext()) {
        if (context->delegate().get() == static_cast<TRUXPrintContextDelegate*>(this))
            context->setDelegate({});
    }
    cancel();
    // cancel() returns early for a job that was cancelled before, so completion is checked here as
    // well. If the thread still renders, the check holds until it reports back.
    checkForCompletion();
    TRUXPrintAnalytics::send({ "Printing done with error", std::nullopt, std::nullopt, 0 });
}

// m_rendering is set before the thread starts. If the printer turns out to be busy, no thread
// exists, the flag is cleared here and the job can complete at once.
void TRUXPrintJob::handleServiceError()
{
    if (!m_processing)
        return;
    // A rendering thread that runs keeps the job from completing until it
    // has stopped: the next job must not use the kit context before then.
    m_rendering = m_rendering && m_renderingThreadStarted;
    takeErrorPath(formatJobError());
}

void TRUXPrintJob::cancel()
{
    if (!m_processing || m_cancelled)
        return;
    m_cancelled = true;
    // Nothing was sent or rendered yet, so ending the wait is enough, and the job completes right
    // here.
    if (m_waitingForDeviceReadiness) {
        endReadyWait();
        m_waitingForDeviceReadiness = false;
        if (auto block = std::exchange(m_deviceReadyCompletionBlock, nullptr))
            block(false);
        checkForCompletion();
    } else if (isRowliteDevice() && m_printerJobIsOurs) {
        // Only a job the printer runs for us is cancelled on the printer.
        performCancelWithSNMP();
    } else {
        // Covers printers without the SNMP cancel and a job the printer does not yet run for us.
        abort();
        if (m_action == SNMPAction::CheckPrinterState && !m_renderingThreadStarted) {
            // The busy check is still out: nothing renders, nothing is left to send.
            m_action = SNMPAction::None;
            m_rendering = false;
            m_sendingData = false;
            checkForCompletion();
        }
    }
    notifyJobStateChanged(platform::Value::dictionary({ { "progressMessage", platform::localized("cCancelingEllipsis") }, { "isInCancelling", true } }));
}

void TRUXPrintJob::abort()
{
    // The processor is cancelled first, so the page loop can see it whatever the context does
    // next. The context itself is only switched to cancel mode while the thread may be using it.
    m_jobProcessor->cancel();
    auto context = printContext();
    if (!context)
        return;
    if (m_rendering)
        context->enterCancelMode();
    else
        context->cancelPendingOperations();
}

void TRUXPrintJob::performCancelWithSNMP()
{
    std::weak_ptr<TRUXPrintJob> weakSelf = sharedSelf();
    // A virtual printer has no SNMP agent; every other raw service has one.
    if (m_rawService->isVirtual()) {
        platform::RunLoop::current()->performAfterDelay(kVirtualAnswerDelay, this, [weakSelf] {
            if (auto self = weakSelf.lock())
                self->didFinishSNMPCanceling();
        });
        return;
    }
    auto service = GBSNMPService::defaultService();
    service->scheduleInRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
    auto request = service->requestForNetService(*m_rawService, std::string(kCurrentJobOID));
    m_action = SNMPAction::GetCurrentJobId;
    // If the printer cannot be asked, the null answer leads straight to the local abort.
    if (!request || (request->setDelegate(sharedSelf()), !service->scheduleRequest(request)))
        didGetCurrentJobId(nullptr);
}

void TRUXPrintJob::didGetCurrentJobId(const std::shared_ptr<GBSNMPResponce>& responce)
{
    // No answer, an error or -1 leaves no job number to cancel, so only our own side is stopped.
    if (!responce || responce->isError() || trux_print_job_detail::integerOf(responce->value()) == -1) {
        didFinishSNMPCanceling();
        return;
    }
    auto service = GBSNMPService::defaultService();
    auto request = service->requestSETForNetService(*m_rawService, std::string(kCancelJobOID));
    if (!request) {
        didFinishSNMPCanceling();
        return;
    }
    // The number goes back exactly as it was read, with the same type: if the printer reported job
    // 7, the SET names 7.
    request->setValue(responce->value());
    request->setType(responce->valueType());
    request->setDelegate(sharedSelf());
    m_action = SNMPAction::FinishSNMPCanceling;
    if (!service->scheduleRequest(request))
        didFinishSNMPCanceling();
}

void TRUXPrintJob::didFinishSNMPCanceling()
{
    m_action = SNMPAction::None;
    // The local side is stopped only after the exchange with the printer has ended, whether it
    // succeeded or not.
    abort();
}

void TRUXPrintJob::performAction(const std::shared_ptr<GBSNMPResponce>& responce)
{
    // One member holds the pending step, so only one request may be out at a time. An answer to
    // the SET is not looked at, since the abort follows in either case.
    switch (m_action) {
    case SNMPAction::CheckPrinterState: didCheckPrinterState(responce); break;
    case SNMPAction::GetCurrentJobId: didGetCurrentJobId(responce); break;
    case SNMPAction::FinishSNMPCanceling:
    case SNMPAction::None: didFinishSNMPCanceling(); break;
    }
}

void TRUXPrintJob::SNMPRequestDidObtainResponce(GBSNMPRequestBase&, const std::shared_ptr<GBSNMPResponce>& responce)
{
    performAction(responce);
}

// A timeout counts as a null answer: the busy check then lets the job print, and a cancel goes on
// to the local abort.
void TRUXPrintJob::SNMPRequestTimeoutDidExpire(GBSNMPRequestBase&) { performAction(nullptr); }

void TRUXPrintJob::printingDidCompleteForPrintContext(TRUXPrintContext& context)
{
    m_sendingData = false;
    if (context.delegate().get() == static_cast<TRUXPrintContextDelegate*>(this))
        context.setDelegate({});
    checkForCompletion();
}

void TRUXPrintJob::errorDidOccurInPrintContext(TRUXPrintContext&, const platform::Error& errorInfo) { takeErrorPath(errorInfo); }

void TRUXPrintJob::notificationReceivedInPrintContext(TRUXPrintContext&, const platform::Value& info)
{
    // Updated before the notice goes out, so a listener that asks for printedPagesCount() gets the
    // new number.
    updateNumberOfPrintedPages(info);
    notifyJobStateChanged(info);
}

void TRUXPrintJob::printContextNotResponding(TRUXPrintContext&, double timeout)
{
    const auto message = obtainErrorStateMessage();
    notifyJobStateChanged(platform::Value::dictionary(
        { { "warningMessage", message ? *message : platform::localized("cThereMightBeAPrinting_Message") }, { "timeout", timeout } }));
}

void TRUXPrintJob::updateNumberOfPrintedPages(const platform::Value& info)
{
    if (!info.contains("progressLevel") || !info.contains("printedPagesCount"))
        return;
    const auto printed = unsigned(info["printedPagesCount"].integerValue());
    // Above 80 percent the page in progress is counted as printed: with 2 pages done, level 80
    // gives 2 and level 81 gives 3.
    m_numberOfPrintedPages = info["progressLevel"].integerValue() <= 80 ? printed : printed + 1;
}

std::optional<std::string> TRUXPrintJob::obtainErrorStateMessage() const
{
    // Looked up afresh, because the observer of the ready wait was let go before printing began.
    auto observer = statusObserverForRawService(m_rawService);
    if (!observer)
        return std::nullopt;
    std::optional<std::string> message;
    for (const auto& state : observer->status()) {
        // When several errors are reported, the last one in the list supplies the text; with none,
        // the caller uses its general message.
        if (state && state->name() && errorJobStatusNames().contains(*state->name()))
            message = state->humanReadableName();
    }
    return message;
}
