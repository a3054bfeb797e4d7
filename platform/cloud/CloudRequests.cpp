/*
 * Runs cloud requests over a URL session. A public call builds an Exchange, the authorizer
 * prepares, and send() signs a copy and starts a session task. The delegate callbacks find the
 * Exchange by task identifier and gather the answer in memory or in a partial file;
 * didCompleteWithError() then chooses the outcome or, after a 401, refreshes and sends once more.
 * An Exchange is held in `all` until it ends, and in `running` while its task is active. Ending
 * one marks it finished before its completion is called; close() instead drops completions
 * uncalled.
 */
#include "platform/cloud/CloudRequests.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <map>

#include "platform/cloud/CloudAnswer.h"
#include "platform/cloud/CloudError.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"

namespace platform::cloud {

namespace cloud_requests_detail {

// Decides which session task is made and how the answer is read. The two upload kinds answer with
// JSON, so they share jsonCompletion with Kind::JSON.
enum class Kind { JSON, Data, Download, UploadFile, UploadData };

// One request from start to completion, through at most one refresh.
class Exchange : public CloudRequestTask, public std::enable_shared_from_this<Exchange> {
public:
    void cancel() override;
    [[nodiscard]] bool isFinished() const override { return finished; }

    // Weak because Impl owns the exchanges through `all`, and a strong pointer back would form a
    // cycle. Once Impl is gone, cancel() on a task still held by a caller does nothing.
    std::weak_ptr<CloudRequests::Impl> owner;
    Kind kind { Kind::JSON };
    // Stays unsigned: send() signs a copy, so a second attempt does not start from the old
    // credentials.
    URLRequest request;
    CloudRequestOptions options;
    CloudRequests::JSONCompletion jsonCompletion;
    CloudRequests::DataCompletion dataCompletion;
    CloudRequests::DownloadCompletion downloadCompletion;
    CloudRequests::Progress progress;
    std::string path; // the download's destination or the upload's source
    Data uploadBody;

    // Null before sending and while credentials are refreshed; cancel() uses that to decide who
    // must deliver the completion.
    std::shared_ptr<URLSessionTask> task;
    std::shared_ptr<HTTPURLResponse> response;
    Data body;
    // Not reset by send(), which is what limits an exchange to one refresh.
    bool retried { false };
    bool tooLarge { false };
    // Keeps the real reason when the task is cancelled because of a disk error; the session's own
    // error would not tell it.
    std::optional<Error> writeFailure;
    // Cancellation was asked for, but the completion may still be due. `finished` means that the
    // exchange has ended and nothing more may be delivered.
    bool cancelled { false };
    bool finished { false };
    // The download's temporary file beside its destination.
    int fd { -1 };
    // Non-empty while there is a temporary file on disk to remove.
    std::string partialPath;
    std::int64_t written { 0 };

    // Resets both fields, so a repeated call finds nothing left to close or unlink.
    void discardPartial()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!partialPath.empty())
            ::unlink(partialPath.c_str());
        partialPath.clear();
    }
};

// `code` is an errno value, which the caller must have read before another system call could
// change it.
Error writeError(const std::string& path, int code)
{
    return cloudError(kCloudServiceErrorCannotWriteFile, "The downloaded file could not be written.",
        posixError(code, path));
}

std::string lowercase(std::string text)
{
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace cloud_requests_detail

using cloud_requests_detail::Exchange;
using cloud_requests_detail::Kind;

// Must be owned by a shared_ptr, since the callbacks it gives out hold it through
// weak_from_this().
struct CloudRequests::Impl : public URLSessionDelegate, public std::enable_shared_from_this<CloudRequests::Impl> {
    std::string serviceName;
    std::shared_ptr<CloudAuthorizer> authorizer;
    std::shared_ptr<URLSession> session;
    std::shared_ptr<RunLoop> loop;
    // An entry is added just before the task is resumed and removed when it completes or the
    // exchange is settled.
    std::map<std::uint64_t, std::shared_ptr<Exchange>> running; // by session task
    // Also covers exchanges that are waiting for credentials and have no task, so that cancelAll()
    // and close() reach them.
    std::vector<std::shared_ptr<Exchange>> all;
    bool closed { false };

    void start(const std::shared_ptr<Exchange>& exchange)
    {
        // Comes first because the callback below holds the exchange weakly: `all` is what keeps it
        // alive while the authorizer works.
        all.push_back(exchange);
        if (!exchange->options.authorized || !authorizer) {
            send(exchange);
            return;
        }
        std::weak_ptr<Exchange> weak = exchange;
        std::weak_ptr<Impl> self = weak_from_this();
        // The authorizer may call back at once or much later, so the exchange can have been
        // cancelled or closed by then.
        authorizer->prepare([weak, self](const Status& ready) {
            auto exchange = weak.lock();
            auto impl = self.lock();
            if (!exchange || !impl || exchange->finished)
                return;
            // A Status tests true when it holds an error.
            if (ready)
                impl->finish(*exchange, ready.error());
            else
                impl->send(exchange);
        });
    }

    void send(const std::shared_ptr<Exchange>& exchange)
    {
        if (closed || exchange->finished)
            return;
        // Cancelled while waiting for credentials. The completion that cancel() queued on the loop
        // may still be pending; it will find the exchange finished and do nothing.
        if (exchange->cancelled) {
            finish(*exchange, urlError(kURLErrorCancelled, "cancelled"));
            return;
        }
        // The copy is made for this attempt alone, leaving the stored request without an
        // Authorization value from here.
        auto request = std::make_shared<URLRequest>(exchange->request);
        if (exchange->options.authorized && authorizer)
            authorizer->authorize(*request);
        // Clears what a first attempt left behind; otherwise the body of a 401 would be put in
        // front of the second answer.
        exchange->body = Data();
        exchange->response.reset();
        exchange->tooLarge = false;
        exchange->written = 0;
        std::shared_ptr<URLSessionTask> task;
        switch (exchange->kind) {
        case Kind::JSON:
        case Kind::Data:
        case Kind::Download:
            task = session->dataTaskWithRequest(request);
            break;
        case Kind::UploadFile:
            task = session->uploadTaskWithRequestFromFile(request, exchange->path);
            break;
        case Kind::UploadData:
            task = session->uploadTaskWithRequest(request, exchange->uploadBody);
            break;
        }
        if (!task) {
            finish(*exchange, urlError(kURLErrorCancelled, "The session has ended."));
            return;
        }
        exchange->task = task;
        // Registered before resume(), so that the first callback can find its exchange.
        running[task->taskIdentifier()] = exchange;
        task->resume();
    }

    // Null once the exchange has been settled or closed, so callbacks arriving late for its task
    // are ignored.
    std::shared_ptr<Exchange> exchangeOf(URLSessionTask& task)
    {
        auto found = running.find(task.taskIdentifier());
        return found == running.end() ? nullptr : found->second;
    }

    // A redirection to another server does not take the account's
    // credentials along, and one from HTTPS to plain HTTP is not followed
    // (its answer, 300 or more, then fails the request).
    void willPerformHTTPRedirection(URLSession&, URLSessionTask& task, const std::shared_ptr<HTTPURLResponse>&,
        const std::shared_ptr<URLRequest>& newRequest, std::function<void(std::shared_ptr<URLRequest>)> completion) override
    {
        auto current = task.currentRequest();
        // Without both URLs the servers cannot be compared, and the proposed request is passed on
        // unchanged.
        if (!newRequest || !current || !current->url() || !newRequest->url()) {
            completion(newRequest);
            return;
        }
        const URL& from = *current->url();
        const URL& to = *newRequest->url();
        if (cloud_requests_detail::lowercase(from.scheme()) == "https" && cloud_requests_detail::lowercase(to.scheme()) != "https") {
            completion(nullptr);
            return;
        }
        // A different scheme, host or port counts as another server. Going from HTTP to HTTPS on
        // the same host therefore drops the credentials too. Scheme and host are compared without
        // regard to case.
        if (cloud_requests_detail::lowercase(from.scheme()) != cloud_requests_detail::lowercase(to.scheme())
            || cloud_requests_detail::lowercase(from.host().value_or("")) != cloud_requests_detail::lowercase(to.host().value_or(""))
            || from.port() != to.port())
            newRequest->setValue(std::nullopt, "Authorization");
        completion(newRequest);
    }

    void didReceiveResponse(URLSession&, URLSessionDataTask& task, const std::shared_ptr<URLResponse>& response,
        std::function<void(URLSessionResponseDisposition)> completion) override
    {
        auto exchange = exchangeOf(task);
        if (!exchange) {
            completion(URLSessionResponseDisposition::Cancel);
            return;
        }
        // Null for a response that is not HTTP. The status then reads as 0, which is outside 200
        // to 299 and ends as a failure.
        exchange->response = std::dynamic_pointer_cast<HTTPURLResponse>(response);
        const int status = exchange->response ? exchange->response->statusCode() : 0;
        // Just a successful answer goes to disk. The body of a failure is gathered in memory,
        // where httpStatusError() needs it, and the destination is left alone.
        if (exchange->kind == Kind::Download && status >= 200 && status < 300) {
            // Written beside the destination, so that it is moved in whole.
            std::string pattern = exchange->path;
            pattern += ".partial-XXXXXX";
            // mkstemp() replaces the X characters in place, so it needs a writable,
            // null-terminated buffer.
            std::vector<char> name(pattern.begin(), pattern.end());
            name.push_back('\0');
            exchange->fd = ::mkstemp(name.data());
            if (exchange->fd < 0) {
                exchange->writeFailure = cloud_requests_detail::writeError(exchange->path, errno);
                completion(URLSessionResponseDisposition::Cancel);
                return;
            }
            exchange->partialPath = name.data();
        }
        completion(URLSessionResponseDisposition::Allow);
    }

    void didReceiveData(URLSession&, URLSessionDataTask& task, const Data& data) override
    {
        auto exchange = exchangeOf(task);
        if (!exchange)
            return;
        // An open file takes the bytes and returns early, so maximumAnswerBytes does not limit a
        // successful download.
        if (exchange->fd >= 0) {
            std::size_t done = 0;
            while (done < data.size()) {
                // write() may take fewer bytes than asked: of 1000 it might take 600, and the next
                // round offers the other 400.
                const ssize_t wrote = ::write(exchange->fd, data.data() + done, data.size() - done);
                if (wrote < 0 && errno == EINTR)
                    continue;
                if (wrote <= 0) {
                    // A return of 0 sets no errno, so EIO stands in for it.
                    exchange->writeFailure = cloud_requests_detail::writeError(exchange->path, wrote < 0 ? errno : EIO);
                    // The exchange is not finished here; didCompleteWithError() follows and
                    // reports writeFailure.
                    task.cancel();
                    return;
                }
                done += static_cast<std::size_t>(wrote);
            }
            exchange->written += static_cast<std::int64_t>(data.size());
            // The total is the length the response announced, or -1 when there is no HTTP
            // response.
            if (exchange->progress)
                exchange->progress(exchange->written, exchange->response ? exchange->response->expectedContentLength() : -1);
            return;
        }
        // The bound itself is allowed: with a maximum of 100 and 60 bytes held, 40 more are kept
        // and 41 cancel the task. Failure answers are bounded in the same way.
        if (exchange->body.size() + data.size() > exchange->options.maximumAnswerBytes) {
            exchange->tooLarge = true;
            task.cancel();
            return;
        }
        exchange->body.insert(exchange->body.end(), data.begin(), data.end());
    }

    void didSendBodyData(URLSession&, URLSessionTask& task, std::int64_t, std::int64_t totalBytesSent,
        std::int64_t totalBytesExpectedToSend) override
    {
        auto exchange = exchangeOf(task);
        // The body of a plain request also counts as sent data, but progress is reported here for
        // uploads alone; a download reports what it receives.
        if (exchange && exchange->progress && (exchange->kind == Kind::UploadFile || exchange->kind == Kind::UploadData))
            exchange->progress(totalBytesSent, totalBytesExpectedToSend);
    }

    void didCompleteWithError(URLSession&, URLSessionTask& task, const std::optional<Error>& error) override
    {
        auto exchange = exchangeOf(task);
        // Removed before any decision, because a second attempt gets a new task and a new entry.
        running.erase(task.taskIdentifier());
        if (!exchange || exchange->finished)
            return;
        exchange->task.reset();
        // The order matters from here on. The user's cancellation, a disk failure and an oversized
        // answer all cancel the task, so they are examined before the session's `error`, which
        // would hide the cause.
        if (exchange->cancelled) {
            finish(*exchange, urlError(kURLErrorCancelled, "cancelled"));
            return;
        }
        if (exchange->writeFailure) {
            finish(*exchange, *exchange->writeFailure);
            return;
        }
        if (exchange->tooLarge) {
            finish(*exchange, cloudError(kCloudServiceErrorAnswerTooLarge, "The service's answer is too large."));
            return;
        }
        if (error) {
            finish(*exchange, *error);
            return;
        }
        const int status = exchange->response ? exchange->response->statusCode() : 0;
        // After the second attempt `retried` is true, so another 401 falls through to the status
        // check and fails the request.
        if (status == 401 && exchange->options.authorized && authorizer && !exchange->retried && authorizer->canRefresh()) {
            // Once: new credentials, then the request again.
            exchange->retried = true;
            exchange->discardPartial();
            std::weak_ptr<Impl> self = weak_from_this();
            const std::string answer(exchange->body.begin(), exchange->body.end());
            // The exchange is held strongly here. If the refresh fails, the caller gets the
            // service's 401 with its body, not the refresh's own error.
            authorizer->refreshAfterUnauthorized([self, exchange, answer](const Status& refreshed) {
                auto impl = self.lock();
                if (!impl || exchange->finished)
                    return;
                if (refreshed)
                    impl->finish(*exchange, httpStatusError(impl->serviceName, 401, answer));
                else
                    impl->send(exchange);
            });
            return;
        }
        if (status < 200 || status >= 300) {
            const std::string answer(exchange->body.begin(), exchange->body.end());
            finish(*exchange, httpStatusError(serviceName, status, answer));
            return;
        }
        finishAnswered(*exchange);
    }

    // Reached after a status of 200 to 299 without a session error; what can still fail is moving
    // the file or reading the JSON.
    void finishAnswered(Exchange& exchange)
    {
        const int status = exchange.response ? exchange.response->statusCode() : 0;
        switch (exchange.kind) {
        case Kind::Data:
            finishData(exchange, exchange.body);
            return;
        case Kind::Download: {
            // An empty body makes no temporary file: write an empty one.
            if (exchange.fd < 0 && exchange.partialPath.empty()) {
                exchange.fd = ::open(exchange.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (exchange.fd < 0) {
                    finish(exchange, cloud_requests_detail::writeError(exchange.path, errno));
                    return;
                }
                ::close(exchange.fd);
                exchange.fd = -1;
                finish(exchange, std::nullopt);
                return;
            }
            // The result is checked because some file systems report a failed write at close. The
            // descriptor is given up either way, so discardPartial() will not close it again.
            const int closed = ::close(exchange.fd);
            exchange.fd = -1;
            // mkstemp() creates the file with mode 0600, so it is widened before the move. The
            // rename replaces an existing destination in one step, and works because both names
            // are in the same directory.
            if (closed != 0 || ::chmod(exchange.partialPath.c_str(), 0644) != 0
                || ::rename(exchange.partialPath.c_str(), exchange.path.c_str()) != 0) {
                // Saved before discardPartial(), whose unlink() may overwrite errno.
                const int code = errno;
                exchange.discardPartial();
                finish(exchange, cloud_requests_detail::writeError(exchange.path, code));
                return;
            }
            // The name no longer exists after the rename; clearing it leaves settle() nothing to
            // unlink.
            exchange.partialPath.clear();
            finish(exchange, std::nullopt);
            return;
        }
        case Kind::JSON:
        case Kind::UploadFile:
        case Kind::UploadData: {
            // An empty answer succeeds with the null Value, which suits uploads that are answered
            // without a body.
            auto answer = CloudRequests::readJSONAnswer(serviceName, status, exchange.body, exchange.options);
            if (!answer.ok()) {
                finish(exchange, answer.error());
                return;
            }
            finishJSON(exchange, *answer);
            return;
        }
        }
    }

    // Completions are taken out first: one may start the next request.
    void settle(Exchange& exchange)
    {
        // Set first, so anything that re-enters finish() or cancel() for this exchange returns at
        // once.
        exchange.finished = true;
        exchange.discardPartial();
        if (exchange.task) {
            // Applies when the exchange ends with its task still attached; later callbacks for
            // that task then find no exchange.
            running.erase(exchange.task->taskIdentifier());
            exchange.task.reset();
        }
        // This may release the last owner of the exchange, so callers must hold a reference of
        // their own across the call.
        std::erase_if(all, [&](const std::shared_ptr<Exchange>& kept) { return kept.get() == &exchange; });
    }

    void finish(Exchange& exchange, const std::optional<Error>& failure)
    {
        if (exchange.finished)
            return;
        // Keeps the exchange alive after settle() takes it out of `all`; the code below still uses
        // it.
        auto keep = exchange.shared_from_this();
        settle(exchange);
        auto response = exchange.response;
        // The send methods fill in one of the three completions, so the first one present is the
        // right one. With no failure this delivers an empty result, which is how downloads
        // succeed; JSON and data answers have their own functions.
        if (auto done = std::move(exchange.jsonCompletion); done) {
            done(failure ? Result<Value>(*failure) : Result<Value>(Value()), response);
        } else if (auto data = std::move(exchange.dataCompletion); data) {
            data(failure ? Result<Data>(*failure) : Result<Data>(Data()), response);
        } else if (auto download = std::move(exchange.downloadCompletion); download) {
            download(failure ? Status(*failure) : Status(), response);
        }
    }

    void finishJSON(Exchange& exchange, const Value& answer)
    {
        auto keep = exchange.shared_from_this();
        settle(exchange);
        if (auto done = std::move(exchange.jsonCompletion))
            done(answer, exchange.response);
    }

    // `answer` refers to the exchange's own body, so `keep` must last until the completion has
    // returned.
    void finishData(Exchange& exchange, const Data& answer)
    {
        auto keep = exchange.shared_from_this();
        settle(exchange);
        if (auto done = std::move(exchange.dataCompletion))
            done(answer, exchange.response);
    }

    // Does not call the completion itself. With a task, the session's didCompleteWithError() does
    // so; without one, the run loop does. A second call is ignored, so cancellation is requested
    // once.
    void cancel(Exchange& exchange)
    {
        if (exchange.finished || exchange.cancelled)
            return;
        exchange.cancelled = true;
        if (exchange.task) {
            exchange.task->cancel();
            return;
        }
        // Waiting for credentials: completes on the next turn.
        std::weak_ptr<Impl> self = weak_from_this();
        auto kept = exchange.shared_from_this();
        // finish() checks `finished`, so this has no effect if send() has already reported the
        // cancellation.
        loop->perform([self, kept] {
            if (auto impl = self.lock())
                impl->finish(*kept, urlError(kURLErrorCancelled, "cancelled"));
        });
    }

    // Ends the exchanges without calling their completions. Marking them finished also stops
    // authorizer callbacks still on their way, and emptying `running` makes late session callbacks
    // find nothing.
    void close()
    {
        closed = true;
        auto exchanges = all;
        for (const auto& exchange : exchanges) {
            exchange->finished = true;
            exchange->discardPartial();
            exchange->jsonCompletion = nullptr;
            exchange->dataCompletion = nullptr;
            exchange->downloadCompletion = nullptr;
        }
        all.clear();
        running.clear();
        if (session)
            session->invalidateAndCancel();
    }
};

void cloud_requests_detail::Exchange::cancel()
{
    if (auto impl = owner.lock())
        impl->cancel(*this);
}

CloudRequests::CloudRequests(std::string serviceName, std::shared_ptr<CloudAuthorizer> authorizer)
    : m_serviceName(std::move(serviceName)), m_authorizer(std::move(authorizer)), m_impl(std::make_shared<Impl>())
{
    m_impl->serviceName = m_serviceName;
    m_impl->authorizer = m_authorizer;
    // Taken from the constructing thread; the session and the delayed cancellations use this loop.
    m_impl->loop = RunLoop::current();
    auto configuration = URLSessionConfiguration::defaultSessionConfiguration();
    // The service's own session cookies stay out of the shared store.
    configuration.httpShouldSetCookies = false;
    m_impl->session = URLSession::create(configuration, m_impl, m_impl->loop);
}

CloudRequests::~CloudRequests()
{
    // Needed because Impl is shared and may outlive this object in a callback that has locked it.
    m_impl->close();
}

// Affects requests already under way: one that was signed by the old authorizer and is answered
// with 401 is refreshed by the new one. With null, later requests go out unsigned.
void CloudRequests::setAuthorizer(std::shared_ptr<CloudAuthorizer> authorizer)
{
    m_thread.check();
    m_authorizer = authorizer;
    m_impl->authorizer = std::move(authorizer);
}

namespace cloud_requests_detail {

// Leaves completions, paths and bodies for the caller to fill in. That must happen before start(),
// which can finish the exchange before it returns.
std::shared_ptr<Exchange> makeExchange(const std::shared_ptr<CloudRequests::Impl>& impl, Kind kind, URLRequest request,
    CloudRequestOptions options)
{
    auto exchange = std::make_shared<Exchange>();
    exchange->owner = impl;
    exchange->kind = kind;
    exchange->request = std::move(request);
    exchange->options = options;
    return exchange;
}

} // namespace cloud_requests_detail

std::shared_ptr<CloudRequestTask> CloudRequests::sendJSON(URLRequest request, JSONCompletion completion, CloudRequestOptions options)
{
    m_thread.check();
    auto exchange = cloud_requests_detail::makeExchange(m_impl, Kind::JSON, std::move(request), options);
    exchange->jsonCompletion = std::move(completion);
    // When preparation fails at once, the completion runs inside this call, before the caller has
    // the returned task.
    m_impl->start(exchange);
    return exchange;
}

std::shared_ptr<CloudRequestTask> CloudRequests::sendData(URLRequest request, DataCompletion completion, CloudRequestOptions options)
{
    m_thread.check();
    auto exchange = cloud_requests_detail::makeExchange(m_impl, Kind::Data, std::move(request), options);
    exchange->dataCompletion = std::move(completion);
    m_impl->start(exchange);
    return exchange;
}

std::shared_ptr<CloudRequestTask> CloudRequests::download(URLRequest request, std::string destinationPath,
    DownloadCompletion completion, Progress progress, CloudRequestOptions options)
{
    m_thread.check();
    auto exchange = cloud_requests_detail::makeExchange(m_impl, Kind::Download, std::move(request), options);
    // The temporary file is made in this path's directory, which must therefore exist and be
    // writable.
    exchange->path = std::move(destinationPath);
    exchange->downloadCompletion = std::move(completion);
    exchange->progress = std::move(progress);
    m_impl->start(exchange);
    return exchange;
}

std::shared_ptr<CloudRequestTask> CloudRequests::uploadFile(URLRequest request, std::string sourcePath, JSONCompletion completion,
    Progress progress, CloudRequestOptions options)
{
    m_thread.check();
    auto exchange = cloud_requests_detail::makeExchange(m_impl, Kind::UploadFile, std::move(request), options);
    // Kept as a path, so a second attempt after a 401 hands the session the same file name again.
    exchange->path = std::move(sourcePath);
    exchange->jsonCompletion = std::move(completion);
    exchange->progress = std::move(progress);
    m_impl->start(exchange);
    return exchange;
}

std::shared_ptr<CloudRequestTask> CloudRequests::uploadData(URLRequest request, Data body, JSONCompletion completion,
    Progress progress, CloudRequestOptions options)
{
    m_thread.check();
    auto exchange = cloud_requests_detail::makeExchange(m_impl, Kind::UploadData, std::move(request), options);
    // Kept for the life of the exchange, because a second attempt has to send it again.
    exchange->uploadBody = std::move(body);
    exchange->jsonCompletion = std::move(completion);
    exchange->progress = std::move(progress);
    m_impl->start(exchange);
    return exchange;
}

void CloudRequests::cancelAll()
{
    m_thread.check();
    // Iterates over a copy, since an exchange that finishes is erased from `all`.
    auto exchanges = m_impl->all;
    for (const auto& exchange : exchanges)
        m_impl->cancel(*exchange);
}

// Unpacks the two options that matter for reading, so callers holding a CloudRequestOptions get
// the same checks as the requests here.
Result<Value> CloudRequests::readJSONAnswer(const std::string& serviceName, int status, const Data& body,
    const CloudRequestOptions& options)
{
    return platform::cloud::readJSONAnswer(serviceName, status, body, options.maximumAnswerBytes, options.allowFragments);
}

} // namespace platform::cloud
