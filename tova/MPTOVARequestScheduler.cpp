/*
 * Funnels requests from other threads onto one worker thread and sends the results back.
 * Scheduling and cancelling only post blocks to that thread; there a request gets a holder for its
 * sender and goes to the processor for its host, made on first need. The processor reports through
 * the delegate methods, which find the holder by request and let it forward the result. Holders
 * and processors have no lock because their work stays on that thread, while the thread pointer
 * and the known trees have mutexes of their own.
 */
#include "tova/MPTOVARequestScheduler.h"

#include <algorithm>
#include <cstdlib>

#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLSession.h"
#include "tova/MPTOVACurrentDevice.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestSenderHolder.h"
#include "tova/MPTOVATreesCacher.h"

using platform::Date;
using platform::RunLoop;
using platform::Thread;

namespace {

std::mutex& sharedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<MPTOVARequestScheduler>& sharedScheduler()
{
    // The first caller constructs the mutex and this pointer before the exit handler is
    // registered, so both are destroyed only after that handler has run.
    static std::shared_ptr<MPTOVARequestScheduler> scheduler;
    return scheduler;
}

// Set once the exit handler has run: from then on the process's statics
// are being torn down, and no scheduler may start (see below).
bool& exitHandlerRan()
{
    static bool ran = false;
    return ran;
}

// A program that ends while the data-model thread runs would otherwise
// leave it transferring while the libraries it uses are torn down.
void stopDefaultSchedulerAtExit()
{
    std::shared_ptr<MPTOVARequestScheduler> scheduler;
    {
        // The lock covers only the look-up. Held across the wait below, it would deadlock with a
        // data-model thread that asks for the shared scheduler before it ends.
        std::lock_guard lock(sharedMutex());
        exitHandlerRan() = true;
        scheduler = sharedScheduler();
    }
    if (!scheduler)
        return;
    auto thread = scheduler->TOVAThread();
    if (!thread || thread == Thread::current())
        return; // not running, or exit called on the data-model thread itself
    // Kept for the rest of the process: what the thread held stays with it.
    static auto* kept = new std::shared_ptr<MPTOVARequestScheduler>();
    *kept = scheduler;
    scheduler->stopForExit();
    thread->waitUntilFinished();
}

} // namespace

std::shared_ptr<MPTOVARequestScheduler> MPTOVARequestScheduler::defaultRequestScheduler()
{
    std::lock_guard lock(sharedMutex());
    auto& scheduler = sharedScheduler();
    if (!scheduler && exitHandlerRan()) {
        // Something torn down with the process's statics still asks: the
        // caches' tables may be gone already, so it gets a scheduler that
        // never starts, and its requests are dropped. Kept for the rest of
        // the process, like the one the exit handler stopped.
        static auto* stopped = new std::shared_ptr<MPTOVARequestScheduler>(new MPTOVARequestScheduler());
        return *stopped;
    }
    if (!scheduler) {
        // Being static, this runs once, so a scheduler made after a reset does not register the
        // handler again.
        static const bool exitHandlerRegistered = [] {
            // Set up first, so that their exit teardown comes after ours.
            platform::URLSession::initializeLibraries();
            return std::atexit(stopDefaultSchedulerAtExit) == 0;
        }();
        (void)exitHandlerRegistered;
        // Done before start(), while this scheduler has no processor that could be using the disk
        // caches. Other callers wait on the shared lock meanwhile.
        MPTOVATreesCacher::validateAllPersistentCaches();
        // The constructor is private, which rules out make_shared, and start() needs the
        // shared_ptr in place because it calls shared_from_this().
        scheduler.reset(new MPTOVARequestScheduler());
        scheduler->start();
    }
    return scheduler;
}

void MPTOVARequestScheduler::resetDefaultRequestScheduler()
{
    std::lock_guard lock(sharedMutex());
    auto& scheduler = sharedScheduler();
    if (!scheduler)
        return;
    // This only posts and signals, so the old thread may still be winding down afterwards; its own
    // reference keeps the old scheduler alive until then.
    scheduler->cancel();
    scheduler.reset();
}

MPTOVARequestScheduler::~MPTOVARequestScheduler() = default;

void MPTOVARequestScheduler::start()
{
    // Set before the thread exists: its loop tests the flag first and would end at once on false.
    m_started = true;
    // The thread keeps the scheduler until its loop ends.
    auto self = shared_from_this();
    auto thread = Thread::detachNewThread([self] { self->TOVAThreadBody(); }, "TOVA");
    std::lock_guard lock(m_threadMutex);
    // The body clears m_TOVAThread as its last step and may have done so already, so a finished
    // thread is not stored again.
    if (!thread->isFinished())
        m_TOVAThread = thread;
}

std::shared_ptr<Thread> MPTOVARequestScheduler::TOVAThread() const
{
    std::lock_guard lock(m_threadMutex);
    return m_TOVAThread;
}

bool MPTOVARequestScheduler::performOnTOVAThread(std::function<void()> block)
{
    auto thread = TOVAThread();
    return thread && thread->perform(std::move(block));
}

void MPTOVARequestScheduler::TOVAThreadBody()
{
    // Nothing reaches this thread's run loop before the loop below runs it.
    m_TOVAThreadAffinity.rebindToCurrentThread();
    double lastSweep = Date::now().timeIntervalSince1970();
    double lastValidation = lastSweep;
    auto loop = RunLoop::current();
    while (m_started) {
        // The deadline brings an idle loop back after one slice, so the periods below are checked
        // even when no work arrives.
        loop->runModeBeforeDate(platform::kDefaultRunLoopMode, Date::now().addingTimeInterval(kSliceInterval));
        double now = Date::now().timeIntervalSince1970();
        // Counted from the last actual sweep, and strictly more than the period: after one at
        // 100.0 s, a check at 105.0 does nothing, one at 105.3 sweeps, and the next is due after
        // 110.3.
        if (now - lastSweep > kSweepInterval) {
            sweepOnTOVAThread();
            lastSweep = now;
        }
        if (now - lastValidation > kValidationInterval) {
            validateCachesOnTOVAThread();
            lastValidation = now;
        }
    }
    // Work posted after the end is dropped by the finished thread; what is
    // left here goes with the thread, but for the process's exit.
    forgetAllDiscoveryTrees();
    // Destroying a holder posts its sender back to the sender's thread, which is of use only while
    // that thread's loop still turns.
    if (!m_stoppingForExit) {
        m_requestProcessors.clear();
        removeAllSenderHolders();
    }
    std::lock_guard lock(m_threadMutex);
    m_TOVAThread.reset();
}

// ---- Any thread

void MPTOVARequestScheduler::scheduleRequest(const std::shared_ptr<MPTOVARequest>& request,
    const std::shared_ptr<MPTOVARequestSchedulerDelegate>& sender)
{
    if (!request || !request->host())
        return;
    // The thread has to be read here, on the caller; inside the block it would be the data-model
    // thread, and results would go there.
    auto holder = MPTOVARequestSenderHolder::holderWithRequest(request, sender, Thread::current());
    auto self = shared_from_this();
    performOnTOVAThread([self, holder] { self->scheduleRequestOnTOVAThreadWithSenderHolder(holder); });
}

void MPTOVARequestScheduler::cancelRequest(const std::shared_ptr<MPTOVARequest>& request,
    const std::shared_ptr<MPTOVARequestSchedulerDelegate>& sender)
{
    if (!request)
        return;
    auto self = shared_from_this();
    // The block must not hold the sender: it ends on the data-model thread,
    // and its reference could be the sender's last.
    performOnTOVAThread([self, request] { self->cancelRequestOnTOVAThread(request, nullptr); });
}

void MPTOVARequestScheduler::cancelAllRequestsForSender(const std::shared_ptr<MPTOVARequestSchedulerDelegate>& sender)
{
    // A null key would match the holders of requests that were scheduled without a sender.
    if (!sender)
        return;
    auto self = shared_from_this();
    // Only the identity is needed; the sender may go away meanwhile.
    const MPTOVARequestSchedulerDelegate* key = sender.get();
    performOnTOVAThread([self, key] { self->cancelAllRequestsOnTOVAThreadForSender(key); });
}

void MPTOVARequestScheduler::cancel()
{
    auto self = shared_from_this();
    // Queued while m_started is still true; with the flag lowered first, the thread could leave
    // its loop before the block was even posted.
    performOnTOVAThread([self] { self->cancelOnTOVAThread(); });
    m_started = false;
    endCurrentSlice();
}

void MPTOVARequestScheduler::stopForExit()
{
    // Raised before m_started falls, so a thread that sees its loop condition turn false also sees
    // this flag and skips the clearing.
    m_stoppingForExit = true;
    m_started = false;
    endCurrentSlice();
}

// A bare wake-up only makes the loop poll again until the slice is over
// (up to kSliceInterval); a block handled ends the slice, and the thread
// sees m_started at once.
void MPTOVARequestScheduler::endCurrentSlice()
{
    if (auto thread = TOVAThread())
        thread->runLoop()->perform([] { });
}

// ---- Data-model thread

std::shared_ptr<MPTOVARequestProcessor> MPTOVARequestScheduler::processorForHost(const MPIPAddress& host) const
{
    auto found = m_requestProcessors.find(MPTOVARequestProcessor::requestProcessorIdentifierWithHost(host));
    return found == m_requestProcessors.end() ? nullptr : found->second;
}

void MPTOVARequestScheduler::scheduleRequestOnTOVAThreadWithSenderHolder(
    const std::shared_ptr<MPTOVARequestSenderHolder>& holder)
{
    m_TOVAThreadAffinity.check();
    // Requests and senders are compared by identity. If request R is held for sender A, a repeat
    // from A is dropped, while R from sender B matches no holder and is added, giving R a count of
    // 2.
    if (m_heldRequests.contains(holder->request().get()))
        for (const auto& listed : m_senderHolders)
            if (listed->isEqual(*holder))
                return;
    // Recorded before the processor gets the request, because a result reported from within
    // scheduleRequest() would otherwise find no holder and be lost.
    addSenderHolder(holder);
    const auto& host = holder->request()->host();
    std::string identifier = MPTOVARequestProcessor::requestProcessorIdentifierWithHost(*host);
    auto& processor = m_requestProcessors[identifier];
    if (!processor) {
        processor = std::make_shared<MPTOVARequestProcessor>(host, identifier);
        processor->setDelegate(weak_from_this());
    }
    processor->scheduleRequest(holder->request());
}

void MPTOVARequestScheduler::cancelRequestOnTOVAThread(const std::shared_ptr<MPTOVARequest>& request,
    const std::shared_ptr<MPTOVARequestSchedulerDelegate>&)
{
    m_TOVAThreadAffinity.check();
    if (request->host())
        if (auto processor = processorForHost(*request->host()))
            processor->cancelRequest(request);
    // Finding none is normal, as the result may have gone out before this block ran.
    if (auto holder = takeHolderForRequest(request.get(), true))
        holder->invalidate();
}

void MPTOVARequestScheduler::cancelAllRequestsOnTOVAThreadForSender(const MPTOVARequestSchedulerDelegate* sender)
{
    m_TOVAThreadAffinity.check();
    // The loop removes entries from m_senderHolders, which would invalidate iterators into it, so
    // it walks a copy.
    auto holders = m_senderHolders;
    for (const auto& holder : holders) {
        if (holder->sender().get() != sender)
            continue;
        const auto& request = holder->request();
        if (request->host())
            if (auto processor = processorForHost(*request->host()))
                processor->cancelRequest(request);
        holder->invalidate();
        removeSenderHolder(std::find(m_senderHolders.begin(), m_senderHolders.end(), holder));
    }
}

void MPTOVARequestScheduler::cancelOnTOVAThread()
{
    m_TOVAThreadAffinity.check();
    // Senders are cut off first, and each processor loses its delegate before its own cancel(), so
    // failures reported during the teardown reach nobody. The processors stay in the map; the
    // thread body clears them after an ordinary stop.
    for (const auto& holder : m_senderHolders)
        holder->invalidate();
    removeAllSenderHolders();
    forgetAllDiscoveryTrees();
    for (const auto& [identifier, processor] : m_requestProcessors) {
        processor->setDelegate({});
        processor->cancel();
    }
}

void MPTOVARequestScheduler::removeIdleRequestProcessorsOnTOVAThread()
{
    m_TOVAThreadAffinity.check();
    for (auto entry = m_requestProcessors.begin(); entry != m_requestProcessors.end();) {
        auto& processor = entry->second;
        // The current device's processor stays however long it idles. For others the limit is
        // exclusive: 240.0 s idle stays, 240.1 s goes.
        if (!MPTOVAIsAddressOfAvailableCurrentDevice(*processor->host()) && processor->idleTime() > kMaximumIdleTime) {
            processor->setDelegate({});
            // Uses the key before erase() destroys it. The tree has to go too, or
            // knownDiscoveryTree() would go on returning it without a processor behind it.
            forgetDiscoveryTree(entry->first);
            entry = m_requestProcessors.erase(entry);
        } else {
            ++entry;
        }
    }
}

void MPTOVARequestScheduler::sweepOnTOVAThread()
{
    m_TOVAThreadAffinity.check();
    removeIdleRequestProcessorsOnTOVAThread();
    for (const auto& [identifier, processor] : m_requestProcessors)
        if (!MPTOVAIsAddressOfAvailableCurrentDevice(*processor->host()))
            processor->clearCaches();
}

void MPTOVARequestScheduler::validateCachesOnTOVAThread()
{
    m_TOVAThreadAffinity.check();
    for (const auto& [identifier, processor] : m_requestProcessors)
        processor->validatePersistentCaches();
}

std::shared_ptr<MPTOVARequestSenderHolder> MPTOVARequestScheduler::takeHolderForRequest(const MPTOVARequest* request,
    bool remove)
{
    // Matched by pointer, so a processor must report the very request object it was given. Of two
    // holders for one request, the older is taken first.
    auto found = std::find_if(m_senderHolders.begin(), m_senderHolders.end(),
        [request](const auto& holder) { return holder->request().get() == request; });
    if (found == m_senderHolders.end())
        return nullptr;
    auto holder = *found;
    if (remove)
        removeSenderHolder(found);
    return holder;
}

void MPTOVARequestScheduler::addSenderHolder(std::shared_ptr<MPTOVARequestSenderHolder> holder)
{
    ++m_heldRequests[holder->request().get()];
    m_senderHolders.push_back(std::move(holder));
}

void MPTOVARequestScheduler::removeSenderHolder(std::deque<std::shared_ptr<MPTOVARequestSenderHolder>>::iterator position)
{
    if (position == m_senderHolders.end())
        return;
    // The count is lowered while position still leads to the request. With two holders it falls
    // from 2 to 1 and the entry stays; the next removal erases it, so no address outlives the
    // holders that keep its request alive.
    auto counted = m_heldRequests.find((*position)->request().get());
    if (counted != m_heldRequests.end() && --counted->second == 0)
        m_heldRequests.erase(counted);
    m_senderHolders.erase(position);
}

void MPTOVARequestScheduler::removeAllSenderHolders()
{
    m_senderHolders.clear();
    m_heldRequests.clear();
}

std::shared_ptr<MPTOVADiscoveryTree> MPTOVARequestScheduler::knownDiscoveryTree(const MPIPAddress& host) const
{
    // m_started falls before the thread gets round to emptying the table, and this test hides the
    // trees in between.
    if (!m_started)
        return nullptr;
    std::string identifier = MPTOVARequestProcessor::requestProcessorIdentifierWithHost(host);
    std::lock_guard lock(m_treesMutex);
    auto found = m_knownTrees.find(identifier);
    return found == m_knownTrees.end() ? nullptr : found->second;
}

void MPTOVARequestScheduler::rememberDiscoveryTree(const std::string& identifier, const std::shared_ptr<MPTOVADiscoveryTree>& tree)
{
    std::lock_guard lock(m_treesMutex);
    m_knownTrees[identifier] = tree;
}

void MPTOVARequestScheduler::forgetDiscoveryTree(const std::string& identifier)
{
    std::lock_guard lock(m_treesMutex);
    m_knownTrees.erase(identifier);
}

void MPTOVARequestScheduler::forgetAllDiscoveryTrees()
{
    std::lock_guard lock(m_treesMutex);
    m_knownTrees.clear();
}

void MPTOVARequestScheduler::TOVARequestProcessorDidReceiveResponse(MPTOVARequestProcessor*,
    const std::shared_ptr<MPTOVAResponse>& response, const std::shared_ptr<MPTOVARequest>& request)
{
    m_TOVAThreadAffinity.check();
    auto holder = takeHolderForRequest(request.get(), true);
    if (!holder)
        return;
    // Asked for before the result is sent, because forward() then moves the holder's reference
    // into the block. If nothing could be posted, the sender is still with the holder and
    // invalidate() lets it go.
    holder->handOverSenderWithNextResult();
    holder->TOVARequestSchedulerDidReceiveResponse(this, response, request);
    holder->invalidate();
}

void MPTOVARequestScheduler::TOVARequestProcessorDidObtainDiscoveryTree(MPTOVARequestProcessor* processor,
    const std::shared_ptr<MPTOVADiscoveryTree>& tree, const std::shared_ptr<MPTOVARequest>& request)
{
    m_TOVAThreadAffinity.check();
    // Stored before the holder is looked up, so the tree becomes known even when the request was
    // cancelled meanwhile.
    if (processor && tree)
        rememberDiscoveryTree(processor->identifier(), tree);
    // A request for the tree itself ends here; any other waits for its answer.
    bool finished = request->isDiscoveryTreeRequest();
    auto holder = takeHolderForRequest(request.get(), finished);
    if (!holder)
        return;
    if (finished)
        holder->handOverSenderWithNextResult();
    // A request still waiting for its answer keeps its holder listed, sender included, so the
    // later response or failure can find it.
    holder->TOVARequestSchedulerDidObtainDiscoveryTree(this, tree, request);
    if (finished)
        holder->invalidate();
}

void MPTOVARequestScheduler::TOVARequestProcessorDidFailWithError(MPTOVARequestProcessor*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>& request)
{
    m_TOVAThreadAffinity.check();
    // A failure settles a request of either kind, so the holder is taken out without asking which
    // it is.
    auto holder = takeHolderForRequest(request.get(), true);
    if (!holder)
        return;
    holder->handOverSenderWithNextResult();
    holder->TOVARequestSchedulerDidFailWithError(this, error, request);
    holder->invalidate();
}
