/*
 * Runs URL requests through a platform session, limits how many run at once and passes their
 * events to a delegate per task. An added request becomes a task in a table and a waiting queue;
 * processNextTaskIfNeeded moves it to the active queue and starts it. Platform events enter
 * through PlatformDelegate, which finds the task and calls its delegate on the task's thread.
 * Completion frees the slot and starts the next task. The table, queues and settings are guarded
 * by m_lock, and a dropped table marks a session that takes no more tasks. The one-shot functions
 * at the end bypass the queue.
 */
#include "core/http/MPURLSession.h"
#include "core/http/MPURLSessionConfiguration.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <type_traits>

#include "core/files/NSFileManager+MPExtension.h"
#include "core/http/NSHTTPURLResponse+MPURLResponceCompatibility.h"
#include "core/delegates/NSObject+SelectorPerforming.h"
#include "core/http/NSURLProtocol+CurrentRequestSaving.h"
#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/URLError.h"

using platform::RunLoop;
using platform::URLSessionTask;

namespace {

constexpr double kDefaultTimeout = 60.0;

std::mutex& providerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<std::vector<const platform::URLProtocolClass*>()>& protocolClassesProvider()
{
    // Never deleted, so the provider can still be read while other static objects are torn down.
    static auto* provider = new std::function<std::vector<const platform::URLProtocolClass*>()>();
    return *provider;
}

// A platform completion handler that may be called from any thread: it
// runs on the run loop where the platform asked the question.
template <class... Args>
std::function<void(Args...)> onCallbackLoop(std::function<void(Args...)> completion)
{
    // The loop is read when the handler is wrapped, not when it is called. Wrapping must therefore
    // happen inside the platform's callback; done in the lambda that runs on the task's thread, it
    // would pick up that thread's loop instead.
    auto loop = RunLoop::current();
    return [loop, completion = std::move(completion)](Args... args) {
        if (loop->isCurrent()) {
            completion(args...);
            return;
        }
        // The arguments are copied into the block because the caller's own are gone by the time
        // the loop runs it.
        loop->perform([completion, args...] { completion(args...); });
    };
}

} // namespace

namespace url_session_delivery {

// Hands a chunk of data to a data task's delegate: read where it is when
// the call runs at once, owned by a copy made to wait for another thread.
// A chunk its giver lets go of (and any copy made here) is handed on to be
// kept; the delivery runs once.
class DataDelivery {
public:
    // Only borrows the chunk, and m_movable stays null, so the delegate may read it but not keep
    // it. The pointer is good only while the giver's callback is running; waiting longer needs a
    // copy or move of this object.
    explicit DataDelivery(const platform::Data& data) : m_data(&data) { }
    explicit DataDelivery(platform::Data&& data) : m_data(&data), m_movable(&data) { }
    // A copy always owns its data, and its pointers lead to its own m_owned. Copying the pointers
    // member by member would leave them aimed at the other object's chunk.
    DataDelivery(const DataDelivery& other) : m_owned(*other.m_data), m_data(&*m_owned), m_movable(&*m_owned) { }
    // Three cases: an owned chunk is moved on, a chunk the giver released is moved out of the
    // giver's object, and a chunk that may only be read is copied. In each case the new object
    // owns its data and no longer depends on the giver, which lets it wait for another thread.
    DataDelivery(DataDelivery&& other)
        : m_owned(other.m_owned ? std::move(other.m_owned)
                  : other.m_movable ? std::optional<platform::Data>(std::move(*other.m_movable))
                                    : std::optional<platform::Data>(*other.m_data))
        , m_data(&*m_owned)
        , m_movable(&*m_owned)
    {
    }
    DataDelivery& operator=(const DataDelivery&) = delete;
    DataDelivery& operator=(DataDelivery&&) = delete;

    void operator()(IMPURLSessionDataTaskDelegate& delegate, MPURLSession& session, const MPURLTaskRef& task)
    {
        if (m_movable)
            delegate.didReceiveOwnedData(session, task, std::move(*m_movable));
        else
            delegate.didReceiveData(session, task, *m_data);
    }

private:
    // Must stay declared before the two pointers: members are initialised in this order, and the
    // copy and move constructors take the address of the value held here.
    std::optional<platform::Data> m_owned;
    const platform::Data* m_data;
    platform::Data* m_movable { nullptr };
};

} // namespace url_session_delivery

// Receives the platform session's events and hands them to the queued
// session, which it does not keep alive.
struct MPURLSession::PlatformDelegate : platform::URLSessionDelegate {
    // Once the session's last owner is gone this gives null, even while its destructor is still
    // cancelling tasks. Late events then take their fallback or are dropped.
    std::weak_ptr<MPURLSession> owner;

    // Runs `call` with the task's delegate of kind D on the task's thread;
    // `fallback` runs instead (on the callback thread) when the task is
    // unknown or its delegate is not of that kind, or (on the task's
    // thread) when the task was cancelled before the event got there.
    template <class D, class Call, class Fallback = std::nullptr_t>
    void redeliver(const URLSessionTask& platformTask, Call call, Fallback fallback = nullptr)
    {
        // With no fallback given, Fallback is std::nullptr_t and the call is compiled away; a null
        // pointer could not be called.
        auto runFallback = []([[maybe_unused]] Fallback& f) {
            if constexpr (!std::is_same_v<Fallback, std::nullptr_t>)
                f();
        };
        auto session = owner.lock();
        MPURLTaskRef task = session ? session->knownTask(platformTask) : nullptr;
        // The cast picks delegates by kind. A delegate that implements only the download interface
        // gives null for a data event, so a response is answered with Allow and its chunks are
        // dropped.
        auto delegate = task ? std::dynamic_pointer_cast<D>(task->delegate()) : nullptr;
        if (!delegate) {
            runFallback(fallback);
            return;
        }
        // On the task's own thread the call runs at once (as
        // performOnThread would run it), without being wrapped and kept.
        const auto& thread = task->executionThread();
        // A task without an execution thread has its events delivered on the callback thread.
        if (!thread || thread == platform::Thread::current()) {
            if (!task->isCancelled())
                call(*delegate, *session, task);
            else
                runFallback(fallback);
            return;
        }
        // The call moves along: it may hold a whole chunk of data.
        auto event = [session, task, delegate, call = std::move(call), fallback = std::move(fallback), runFallback]() mutable {
            // Cancellation is tested again here because the task may have been cancelled while the
            // event waited. The platform's question still gets an answer, through the fallback.
            if (!task->isCancelled())
                call(*delegate, *session, task);
            else
                runFallback(fallback);
        };
        // The event holds strong pointers to the session, task and delegate, so all three stay
        // alive until it has run, even if the session's owner lets go meanwhile.
        NSObject_SelectorPerforming::performOnThread(thread, std::move(event));
    }

    void willPerformHTTPRedirection(platform::URLSession&, URLSessionTask& task,
        const std::shared_ptr<platform::HTTPURLResponse>& response, const std::shared_ptr<platform::URLRequest>& newRequest,
        std::function<void(std::shared_ptr<platform::URLRequest>)> completion) override
    {
        auto answer = onCallbackLoop(std::move(completion));
        // The call and the fallback share one answer, and redeliver runs one or the other. With no
        // delegate to ask, the redirection is followed with the platform's own request.
        redeliver<IMPURLSessionTaskDelegate>(task,
            [response, newRequest, answer](IMPURLSessionTaskDelegate& delegate, MPURLSession& session, const MPURLTaskRef& t) {
                delegate.willPerformHTTPRedirection(session, t, response, newRequest, answer);
            },
            [answer, newRequest] { answer(newRequest); });
    }

    void didReceiveChallenge(platform::URLSession&, URLSessionTask& task, const platform::URLAuthenticationChallenge& challenge,
        std::function<void(platform::URLSessionAuthChallengeDisposition, std::shared_ptr<platform::URLCredential>)> completion) override
    {
        if (MPURLSessionConfiguration::answeredChallengeOfAnyCertificateHost(challenge, completion))
            return;
        auto answer = onCallbackLoop(std::move(completion));
        redeliver<IMPURLSessionTaskDelegate>(task,
            [challenge, answer](IMPURLSessionTaskDelegate& delegate, MPURLSession& session, const MPURLTaskRef& t) {
                delegate.didReceiveChallenge(session, t, challenge, answer);
            },
            [answer] { answer(platform::URLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr); });
    }

    void needNewBodyStream(platform::URLSession&, URLSessionTask& task,
        std::function<void(std::shared_ptr<platform::InputStream>)> completion) override
    {
        auto answer = onCallbackLoop(std::move(completion));
        // Without a delegate to supply a stream, the answer is null, the same as the interface's
        // default.
        redeliver<IMPURLSessionTaskDelegate>(task,
            [answer](IMPURLSessionTaskDelegate& delegate, MPURLSession& session, const MPURLTaskRef& t) {
                delegate.requestNewBodyStream(session, t, answer);
            },
            [answer] { answer(nullptr); });
    }

    void didSendBodyData(platform::URLSession&, URLSessionTask& task, std::int64_t sent, std::int64_t total,
        std::int64_t expected) override
    {
        redeliver<IMPURLSessionTaskDelegate>(task,
            [sent, total, expected](IMPURLSessionTaskDelegate& delegate, MPURLSession& session, const MPURLTaskRef& t) {
                delegate.didSendBodyData(session, t, sent, total, expected);
            });
    }

    void didReceiveResponse(platform::URLSession&, platform::URLSessionDataTask& task,
        const std::shared_ptr<platform::URLResponse>& response,
        std::function<void(platform::URLSessionResponseDisposition)> completion) override
    {
        auto answer = onCallbackLoop(std::move(completion));
        // The record is stored on the callback thread before the event is passed on, because the
        // call below reads t->response() on the task's thread. It is stored even when the delegate
        // does not handle data events, so responseForRequest and statusError can use it.
        if (auto session = owner.lock()) {
            if (auto known = session->knownTask(task)) {
                const auto& recordClass = NSURLRequest_MPRequestCompatibility::prefferedResponseClass(*known->originalRequest());
                known->updateWithResponse(
                    NSHTTPURLResponse_MPURLResponceCompatibility::responseWithOriginalResponse(recordClass, response));
            }
        }
        // The event runs once: its call hands the answer over rather than
        // copying it.
        redeliver<IMPURLSessionDataTaskDelegate>(task,
            [answer](IMPURLSessionDataTaskDelegate& delegate, MPURLSession& session, const MPURLTaskRef& t) mutable {
                delegate.didReceiveResponse(session, t, t->response(), std::move(answer));
            },
            [answer] { answer(platform::URLSessionResponseDisposition::Allow); });
    }

    void didReceiveData(platform::URLSession&, platform::URLSessionDataTask& task, const platform::Data& data) override
    {
        // The delivery is built directly in redeliver's parameter and still points at the
        // platform's chunk. If the call runs at once nothing is copied; otherwise moving it into
        // the waiting event makes the copy.
        redeliver<IMPURLSessionDataTaskDelegate>(task, url_session_delivery::DataDelivery(data));
    }
    void didReceiveOwnedData(platform::URLSession&, platform::URLSessionDataTask& task, platform::Data&& data) override
    {
        redeliver<IMPURLSessionDataTaskDelegate>(task, url_session_delivery::DataDelivery(std::move(data)));
    }

    void didWriteData(platform::URLSession&, platform::URLSessionDownloadTask& task, std::int64_t written,
        std::int64_t total, std::int64_t expected) override
    {
        redeliver<IMPURLSessionDownloadTaskDelegate>(task,
            [written, total, expected](IMPURLSessionDownloadTaskDelegate& delegate, MPURLSession& session, const MPURLTaskRef& t) {
                delegate.didWriteData(session, t, written, total, expected);
            });
    }

    void didFinishDownloadingToURL(platform::URLSession&, platform::URLSessionDownloadTask& task,
        const platform::URL& location) override
    {
        // Not sent through redeliver, because the file has to be taken over before this callback
        // returns, while the delegate is called later on the task's thread.
        if (auto session = owner.lock())
            session->handleDownloadFinished(task, location);
    }

    void didCompleteWithError(platform::URLSession&, URLSessionTask& task, const std::optional<platform::Error>& error) override
    {
        // Goes to the session rather than through redeliver, since the queues must be updated even
        // when the task has no delegate.
        if (auto session = owner.lock())
            session->handleCompletion(task, error);
    }
};

// ---- making ----------------------------------------------------------------

std::shared_ptr<MPURLSession> MPURLSession::sessionWithCallBacksQueue(std::shared_ptr<RunLoop> callBacksQueue)
{
    return sessionWithTimeoutInterval(kDefaultTimeout, std::move(callBacksQueue));
}

std::shared_ptr<MPURLSession> MPURLSession::sessionWithTimeoutInterval(double timeout, std::shared_ptr<RunLoop> callBacksQueue)
{
    auto session = std::shared_ptr<MPURLSession>(new MPURLSession());
    auto configuration = MPURLSessionConfiguration::sessionConfigurationWithTimeoutInterval(timeout);
    auto delegate = std::make_shared<PlatformDelegate>();
    // Set before the platform session is created, so no event can arrive while the owner is still
    // missing.
    delegate->owner = session;
    session->m_session = platform::URLSession::create(configuration, delegate, std::move(callBacksQueue));
    return session;
}

platform::URLSessionConfiguration MPURLSessionConfiguration::sessionConfigurationWithTimeoutInterval(double timeout)
{
    auto configuration = platform::URLSessionConfiguration::defaultSessionConfiguration();
    {
        std::lock_guard lock(providerMutex());
        // The provider runs with the mutex held, so it must not set another provider or make a
        // session itself: either would lock the same mutex again. It is asked for each new
        // configuration, so a change affects only sessions made afterwards.
        if (protocolClassesProvider())
            configuration.protocolClasses = protocolClassesProvider()();
    }
    configuration.timeoutIntervalForRequest = timeout;
    return configuration;
}

bool MPURLSessionConfiguration::answeredChallengeOfAnyCertificateHost(const platform::URLAuthenticationChallenge& challenge,
    const ChallengeCompletion& completion)
{
    const auto& space = challenge.protectionSpace;
    if (space.authenticationMethod != platform::kURLAuthenticationMethodServerTrust
        || !NSURLRequest_MPRequestCompatibility::allowsAnyHTTPSCertificatesForHost(space.host))
        return false;
    completion(platform::URLSessionAuthChallengeDisposition::UseCredential, platform::URLCredential::forTrust(space.serverTrust));
    return true;
}

MPURLSession::~MPURLSession()
{
    cancelAllTasksAndInvalidate();
}

void MPURLSession::setURLProtocolClassesProvider(std::function<std::vector<const platform::URLProtocolClass*>()> provider)
{
    std::lock_guard lock(providerMutex());
    // An empty function removes the provider; new configurations then keep the default protocol
    // classes.
    protocolClassesProvider() = std::move(provider);
}

// ---- adding ----------------------------------------------------------------

void MPURLSession::addDataTaskWithRequest(const std::shared_ptr<platform::URLRequest>& request,
    std::shared_ptr<IMPURLSessionTaskDelegate> delegate)
{
    // A null request is dropped silently: no task is made and the delegate hears nothing.
    if (!request)
        return;
    addURLTaskForSessionTask(m_session->dataTaskWithRequest(request), request, std::move(delegate));
}

void MPURLSession::addDownloadTaskWithRequest(const std::shared_ptr<platform::URLRequest>& request,
    std::shared_ptr<IMPURLSessionTaskDelegate> delegate)
{
    if (!request)
        return;
    addURLTaskForSessionTask(m_session->downloadTaskWithRequest(request), request, std::move(delegate));
}

void MPURLSession::addUploadTaskWithRequestFromFile(const std::shared_ptr<platform::URLRequest>& request,
    const std::string& filePath, std::shared_ptr<IMPURLSessionTaskDelegate> delegate)
{
    if (!request || filePath.empty())
        return;
    addURLTaskForSessionTask(m_session->uploadTaskWithRequestFromFile(request, filePath), request, std::move(delegate));
}

void MPURLSession::addUploadTaskWithRequestFromData(const std::shared_ptr<platform::URLRequest>& request,
    std::optional<platform::Data> data, std::shared_ptr<IMPURLSessionTaskDelegate> delegate)
{
    // Only missing data is turned down. Data that is present but has no bytes is still uploaded.
    if (!request || !data)
        return;
    addURLTaskForSessionTask(m_session->uploadTaskWithRequest(request, std::move(*data)), request, std::move(delegate));
}

void MPURLSession::addURLTaskForSessionTask(const std::shared_ptr<URLSessionTask>& platformTask,
    const std::shared_ptr<platform::URLRequest>& request, std::shared_ptr<IMPURLSessionTaskDelegate> delegate)
{
    if (!platformTask)
        return;
    {
        std::lock_guard lock(m_lock);
        if (!m_tasks)
            return; // every task was dropped: this session takes no more
    }
    NSURLProtocol_CurrentRequestSaving::addOriginalRequest(request);
    auto task = MPURLTask::create(platformTask, request, std::move(delegate));
    if (!task)
        return;
    {
        // Checked a second time because the lock was released while the task was made, and
        // cancelAllScheduledTasks may have dropped the table in between.
        std::lock_guard lock(m_lock);
        if (!m_tasks)
            return;
        (*m_tasks)[task->identifier()] = task;
        // The task enters the table and the waiting queue under one lock, so no other thread sees
        // it in just one of them. It stays in the table while waiting and while active, until
        // finishTask removes it.
        m_waitQueue.push_back(task);
    }
    processNextTaskIfNeeded();
}

// ---- queries and control ---------------------------------------------------

bool MPURLSession::isProcessing() const
{
    std::lock_guard lock(m_lock);
    return !m_waitQueue.empty() || !m_activeQueue.empty();
}

MPURLTaskRef MPURLSession::taskForRequest(const platform::URLRequest& request) const
{
    // The tasks are copied out first, so requests are compared without holding the lock. When
    // several tasks have equal requests, the first by identifier text is returned, which need not
    // be the one added first.
    std::vector<MPURLTaskRef> known;
    {
        std::lock_guard lock(m_lock);
        if (m_tasks)
            for (const auto& [identifier, task] : *m_tasks)
                known.push_back(task);
    }
    for (const auto& task : known)
        if (task->originalRequest()->isEqual(request))
            return task;
    return nullptr;
}

MPURLTaskState MPURLSession::stateOfTaskWithRequest(const platform::URLRequest& request) const
{
    // Unknown covers a request that was never added as well as one whose task has finished or been
    // cancelled, since both are absent from the table.
    auto task = taskForRequest(request);
    return task ? task->state() : MPURLTaskStateUnknown;
}

std::shared_ptr<platform::URLResponse> MPURLSession::responseForRequest(const platform::URLRequest& request) const
{
    auto task = taskForRequest(request);
    return task ? task->response() : nullptr;
}

void MPURLSession::cancelTaskWithRequest(const platform::URLRequest& request)
{
    auto task = taskForRequest(request);
    if (task) {
        // Marked before the task is removed, so events already waiting on its thread see the mark
        // and skip the delegate. Once it is out of the table, a completion that the platform
        // reports later finds no task, and the delegate is not told.
        task->markCancelled();
        NSURLProtocol_CurrentRequestSaving::removeOriginalRequest(task->originalRequest());
    }
    // Accepts null, so a request without a task changes nothing here. The pass below fills the
    // slot that a cancelled active task leaves.
    finishTask(task);
    processNextTaskIfNeeded();
}

void MPURLSession::finishTask(const MPURLTaskRef& task)
{
    if (!task)
        return;
    {
        // A task may be missing from any of the three places, as after removeFromActiveQueue;
        // erasing it again does nothing. invalidate() runs after the lock is released.
        std::lock_guard lock(m_lock);
        if (m_tasks)
            m_tasks->erase(task->identifier());
        std::erase(m_waitQueue, task);
        std::erase(m_activeQueue, task);
    }
    task->invalidate();
}

void MPURLSession::cancelAllScheduledTasks()
{
    std::lock_guard lock(m_lock);
    if (m_tasks)
        for (const auto& [identifier, task] : *m_tasks) {
            NSURLProtocol_CurrentRequestSaving::removeOriginalRequest(task->originalRequest());
            task->markCancelled();
            task->invalidate();
        }
    // Resetting differs from clearing: an empty table still accepts tasks, while a missing one
    // makes addURLTaskForSessionTask refuse them from now on.
    m_tasks.reset();
    m_waitQueue.clear();
    m_activeQueue.clear();
}

void MPURLSession::cancelAllTasksAndInvalidate()
{
    // The platform session is stopped first, then the session's own records are dropped. A second
    // call finds no table and empty queues, so the destructor can follow an explicit call.
    if (m_session)
        m_session->invalidateAndCancel();
    cancelAllScheduledTasks();
}

std::size_t MPURLSession::maxConcurrentRequestsCount() const
{
    std::lock_guard lock(m_lock);
    return m_maxConcurrentRequestsCount;
}

void MPURLSession::setMaxConcurrentRequestsCount(std::size_t count)
{
    std::lock_guard lock(m_lock);
    // Running tasks are not stopped when the limit drops; it is read again at the next pass of
    // processNextTaskIfNeeded. With a limit of 0 no task starts.
    m_maxConcurrentRequestsCount = count;
}

bool MPURLSession::treatInvalidResponseAsError() const
{
    std::lock_guard lock(m_lock);
    return m_treatInvalidResponseAsError;
}

void MPURLSession::setTreatInvalidResponseAsError(bool treat)
{
    std::lock_guard lock(m_lock);
    m_treatInvalidResponseAsError = treat;
}

std::map<std::string, MPURLTaskRef> MPURLSession::tasks() const
{
    std::lock_guard lock(m_lock);
    // Returns a snapshot, and an empty map once the table has been dropped, so a caller cannot
    // tell those two states apart here.
    return m_tasks ? *m_tasks : std::map<std::string, MPURLTaskRef>();
}

std::vector<MPURLTaskRef> MPURLSession::waitQueue() const
{
    std::lock_guard lock(m_lock);
    return m_waitQueue;
}

std::vector<MPURLTaskRef> MPURLSession::activeQueue() const
{
    std::lock_guard lock(m_lock);
    return m_activeQueue;
}

// ---- the queue -------------------------------------------------------------

void MPURLSession::processNextTaskIfNeeded()
{
    // Fills every free slot rather than one. With a limit of 3, one active task and five waiting,
    // it starts two and leaves three waiting. Tasks start in the order they were added.
    for (;;) {
        MPURLTaskRef next;
        {
            std::lock_guard lock(m_lock);
            if (m_activeQueue.size() >= m_maxConcurrentRequestsCount || m_waitQueue.empty())
                return;
            next = m_waitQueue.front();
            m_waitQueue.erase(m_waitQueue.begin());
            m_activeQueue.push_back(next);
        }
        // Started after the lock is released, so a call back into the session from here does not
        // meet a lock this thread holds. The task is already in the active queue, where knownTask
        // looks first.
        next->start();
    }
}

MPURLTaskRef MPURLSession::knownTask(const URLSessionTask& task) const
{
    std::lock_guard lock(m_lock);
    if (!m_tasks)
        return nullptr;
    // The platform reports on running tasks: the few active ones are looked
    // at first, by number, before the table keyed by text.
    for (const auto& active : m_activeQueue)
        if (active->platformTaskIdentifier() == task.taskIdentifier())
            return active;
    // Reached for a task that is no longer in the active queue but has not been through
    // finishTask.
    auto found = m_tasks->find(MPURLTask::stringIdentifierOfTask(task));
    return found == m_tasks->end() ? nullptr : found->second;
}

bool MPURLSession::moreComing(const MPURLTask* excluding) const
{
    std::lock_guard lock(m_lock);
    // Counts both queues and leaves out the given task if it is active. With one active task and
    // two waiting, excluding the active one gives 3 - 1 = 2, so more is coming. Null excludes
    // nothing.
    std::size_t count = m_waitQueue.size() + m_activeQueue.size();
    for (const auto& task : m_activeQueue)
        if (task.get() == excluding)
            --count;
    return count > 0;
}

void MPURLSession::removeFromActiveQueue(const MPURLTaskRef& task)
{
    std::lock_guard lock(m_lock);
    std::erase(m_activeQueue, task);
}

// A status of 400 or more, read from the task's response record or, for a
// download (which keeps none), from the platform task's answer.
platform::Status MPURLSession::statusError(const MPURLTaskRef& task, const URLSessionTask& platformTask) const
{
    // An empty result means no error. With the setting off, every status counts as success and the
    // delegate has to check it.
    if (!treatInvalidResponseAsError())
        return std::nullopt;
    auto record = task->response();
    if (!record)
        record = platformTask.response();
    if (!record)
        return std::nullopt;
    int status = NSHTTPURLResponse_MPURLResponceCompatibility::statusCode(*record);
    if (status < 400)
        return std::nullopt;
    // The HTTP status itself becomes the error code: 404 gives code 404 in the URL error domain,
    // while 304 or 399 gives no error.
    return platform::Error(platform::kURLErrorDomain, status);
}

// ---- events ----------------------------------------------------------------

void MPURLSession::handleDownloadFinished(platform::URLSessionDownloadTask& platformTask, const platform::URL& location)
{
    auto task = knownTask(platformTask);
    // Without a delegate for downloads the file is not taken over, and the task stays in place for
    // handleCompletion to finish.
    if (!task || !std::dynamic_pointer_cast<IMPURLSessionDownloadTaskDelegate>(task->delegate()))
        return;
    // A failing status is reported at completion; its body is no download.
    if (statusError(task, platformTask))
        return;
    auto self = shared_from_this();
    // Done on the callback thread, before any hop, so what the delegate receives later no longer
    // depends on the platform's own file.
    auto copy = NSFileManager_MPExtension::takeOverTemporaryFile(location.path());
    if (!copy) {
        auto delegate = task->delegate();
        // The task is still in the active queue at this point, so it has to be excluded from the
        // count.
        bool more = moreComing(task.get());
        NSObject_SelectorPerforming::performOnThread(task->executionThread(),
            [self, task, delegate, error = copy.error(), more] { delegate->didCompleteWithError(*self, task, error, more); });
        NSURLProtocol_CurrentRequestSaving::removeOriginalRequest(task->originalRequest());
        // Ends the task here, so the platform's completion finds no known task and the delegate is
        // not told twice. That completion still calls processNextTaskIfNeeded, which fills the
        // freed slot.
        finishTask(task);
        return;
    }
    auto delegate = std::dynamic_pointer_cast<IMPURLSessionDownloadTaskDelegate>(task->delegate());
    // A cancelled task's copy is removed along with the directory that holds it: for /tmp/a/file,
    // /tmp/a goes. Each copy must therefore lie in a directory of its own.
    NSObject_SelectorPerforming::performOnThread(task->executionThread(), [self, task, delegate, path = copy->path] {
        if (!task->isCancelled())
            delegate->didFinishDownloadingToURL(*self, task, platform::URL::fileURLWithPath(path));
        else
            platform::FileManager::removeItem(platform::FileManager::deletingLastPathComponent(path))
                .ignore("best effort: a cancelled download has no one to tell, and the copy sits in tmp");
    });
}

void MPURLSession::handleCompletion(URLSessionTask& platformTask, const std::optional<platform::Error>& platformError)
{
    auto task = knownTask(platformTask);
    if (task) {
        NSURLProtocol_CurrentRequestSaving::removeOriginalRequest(task->originalRequest());
        std::optional<platform::Error> error = platformError;
        // The platform's error takes precedence; the status is looked at only when the transfer
        // itself succeeded.
        if (!error)
            error = statusError(task, platformTask);
        // Must come before moreComing(nullptr), which would otherwise count this task and report
        // more work even for the last one.
        removeFromActiveQueue(task);
        auto delegate = task->delegate();
        if (delegate) {
            auto self = shared_from_this();
            bool more = moreComing(nullptr);
            NSObject_SelectorPerforming::performOnThread(task->executionThread(),
                [self, task, delegate, error, more] { delegate->didCompleteWithError(*self, task, error, more); });
        }
        // The waiting event holds its own pointers to the task and delegate, so the task can leave
        // the table before the delegate has been called.
        finishTask(task);
    }
    // Runs for unknown tasks too, since a failed file takeover or a cancellation may have freed a
    // slot earlier.
    processNextTaskIfNeeded();
}

// ---- one-shot tasks ----------------------------------------------------------

void MPURLSession::performDataTaskWithRequest(const std::shared_ptr<platform::URLRequest>& request,
    platform::URLSession::DataCompletion completion)
{
    // Uses the platform's shared session, so the concurrency limit, timeout and protocol classes
    // set up above do not apply. Tasks are created suspended and need resume() to start.
    if (auto task = platform::URLSession::shared()->dataTaskWithRequest(request, std::move(completion)))
        task->resume();
}

void MPURLSession::performDownloadTaskWithRequest(const std::shared_ptr<platform::URLRequest>& request,
    platform::URLSession::DownloadCompletion completion)
{
    if (auto task = platform::URLSession::shared()->downloadTaskWithRequest(request, std::move(completion)))
        task->resume();
}

void MPURLSession::performUploadTaskWithRequestFromFile(const std::shared_ptr<platform::URLRequest>& request,
    const std::string& filePath, platform::URLSession::DataCompletion completion)
{
    // The upload has no entry in the table, so it cannot be found or cancelled by its request; its
    // result goes only to the completion.
    if (auto task = platform::URLSession::shared()->uploadTaskWithRequestFromFile(request, filePath, std::move(completion)))
        task->resume();
}

void MPURLSession::performUploadTaskWithRequestFromData(const std::shared_ptr<platform::URLRequest>& request,
    const platform::Data& data, platform::URLSession::DataCompletion completion)
{
    if (auto task = platform::URLSession::shared()->uploadTaskWithRequest(request, data, std::move(completion)))
        task->resume();
}
