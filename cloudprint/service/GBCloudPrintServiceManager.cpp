/*
 * Turns calls on cloud print resources into HTTP transfers and their answers into delegate
 * callbacks. An operation builds a request, or fails at once when it cannot; send() then records
 * it in the holder, signs it if it goes to the service and queues it with a RequestTask that
 * gathers the answer. When the transfer ends, the task calls complete(), which takes the record
 * back, sorts out errors and unexpected statuses and leaves the rest to handleAnswer(). The record
 * decides who is told: once it is gone, an answer is dropped and its download file deleted. The
 * shared manager and the session are made on first use, under separate locks.
 */
#include "cloudprint/service/GBCloudPrintServiceManager.h"

#include <filesystem>

#include "cloudprint/account/MPOAuthCenter.h"
#include "cloudprint/resources/GBCloudPrintObject.h"
#include "cloudprint/service/GBCPHTTPRequest.h"
#include "core/http/MPURLSession.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/URLSession.h"

namespace cloud_print_service_manager {

// A function-local static, so it exists by the time another static's initialiser asks for it. It
// guards sharedSlot() and is not recursive.
std::mutex& sharedLock()
{
    static std::mutex lock;
    return lock;
}

// Read or assign the slot only while holding sharedLock(); the reference itself gives no
// protection.
std::shared_ptr<GBCloudPrintServiceManager>& sharedSlot()
{
    static std::shared_ptr<GBCloudPrintServiceManager> manager;
    return manager;
}

constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
constexpr std::int64_t kUserAuthenticationRequired = -1013;

// Unreachable network or host: the platform's and the older systems' codes.
bool isUnreachable(const platform::Error& error)
{
    // The listed pairs become kGBCloudPrintNetworkUnreachable; another error, such as a timeout,
    // counts as a failed operation.
    return error.is("NSPOSIXErrorDomain", 65) || error.is("kCFErrorDomainCFNetwork", 2)
        || error.is("NSUnknownErrorDomain", 8) || error.is(kURLErrorDomain, platform::kURLErrorCannotFindHost)
        || error.is(kURLErrorDomain, platform::kURLErrorNotConnectedToInternet);
}

int defaultPort(const platform::URL& url)
{
    return url.port().value_or(url.scheme() == "https" ? 443 : 80);
}

// Looks for path segments that step through folders. "a/../b?x=1" is cut to "a/../b" and split
// into "a", ".." and "b", so the answer is true; "a/b..c" is false because whole segments are
// compared.
bool hasDotSegment(const std::string& text)
{
    std::string_view path = text;
    // Dots behind "?" or "#" are not path. Without either character find_first_of gives npos and
    // the whole text is kept.
    path = path.substr(0, path.find_first_of("?#"));
    std::size_t start = 0;
    // `<=` lets a text ending in "/" yield a last, empty segment, where `start` equals the size;
    // substr accepts that position.
    while (start <= path.size()) {
        const auto end = path.find('/', start);
        std::string_view segment = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (segment == ".." || segment == "." || segment == "%2e%2e" || segment == "%2E%2E")
            return true;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return false;
}

} // namespace cloud_print_service_manager

// One request on its way: the body as it arrives, or the download's file.
class GBCloudPrintServiceManager::RequestTask : public IMPURLSessionDataTaskDelegate {
public:
    // The manager is held weakly, so a transfer in progress does not keep it alive. A download
    // gets its file object here, and the callbacks tell a download by m_file being set.
    RequestTask(std::weak_ptr<GBCloudPrintServiceManager> manager, std::shared_ptr<GBHTTPRequest> request, bool download)
        : m_manager(std::move(manager)), m_request(std::move(request))
    {
        if (download)
            m_file = std::make_unique<GBCPDownloadFileResponse>();
    }

    void didReceiveResponse(MPURLSession&, const MPURLTaskRef&, const std::shared_ptr<platform::URLResponse>& response,
        std::function<void(platform::URLSessionResponseDisposition)> completion) override
    {
        m_response = std::dynamic_pointer_cast<platform::HTTPURLResponse>(response);
        // The status must be set before the first data arrives, since it decides whether the body
        // goes to a file or to memory. A response that is not HTTP counts as 0 and so goes to
        // memory.
        if (m_file)
            m_file->setStatusCode(m_response ? m_response->statusCode() : 0);
        completion(platform::URLSessionResponseDisposition::Allow);
    }
    void didReceiveData(MPURLSession&, const MPURLTaskRef&, const platform::Data& data) override
    {
        if (m_file)
            m_fileFailed = !m_file->appendData(data) || m_fileFailed;
        else
            m_body.insert(m_body.end(), data.begin(), data.end());
    }
    void didCompleteWithError(MPURLSession&, const MPURLTaskRef& task, const std::optional<platform::Error>& error,
        bool) override
    {
        // When no response callback came, the transfer's own response is used, so complete() can
        // still see a status.
        if (!m_response && task)
            m_response = std::dynamic_pointer_cast<platform::HTTPURLResponse>(task->response());
        // With the manager gone there is nobody to report to, and the answer ends here.
        if (auto manager = m_manager.lock())
            manager->complete(*this, error);
    }

    std::weak_ptr<GBCloudPrintServiceManager> m_manager;
    // The same object the holder uses as its key; complete() finds the record by this pointer.
    std::shared_ptr<GBHTTPRequest> m_request;
    std::shared_ptr<platform::HTTPURLResponse> m_response;
    platform::Data m_body;
    std::unique_ptr<GBCPDownloadFileResponse> m_file;
    // Read when the download is finished: a file with a missing piece must not reach the sender.
    bool m_fileFailed { false };
};

// ---- Creation

std::shared_ptr<GBCloudPrintServiceManager> GBCloudPrintServiceManager::sharedServiceManager()
{
    // Held while the manager is made, so two threads asking first get the same one. Nothing called
    // from here may ask for the shared manager again, or it would deadlock.
    std::lock_guard<std::mutex> guard(cloud_print_service_manager::sharedLock());
    auto& slot = cloud_print_service_manager::sharedSlot();
    if (!slot) {
        slot = managerForAccountService();
        MPCloudPrintServiceSeam::setSharedServiceManager(slot);
    }
    return slot;
}

std::shared_ptr<GBCloudPrintServiceManager> GBCloudPrintServiceManager::managerForAccountService()
{
    // Stays empty without a sign-in centre or an address. Entry points then resolve to no URL, and
    // the operations using them fail at once.
    std::optional<platform::URL> root;
    if (auto center = MPOAuthCenter::defaultCenter())
        if (auto text = center->onrampServerURL())
            root = platform::URL::parse(*text);
    return managerWithServerURL(std::move(root));
}

void GBCloudPrintServiceManager::setSharedServiceManager(std::shared_ptr<GBCloudPrintServiceManager> manager)
{
    std::lock_guard<std::mutex> guard(cloud_print_service_manager::sharedLock());
    // Slot and seam change under one lock so that they name the same manager. Passing null empties
    // the slot, and the next sharedServiceManager() makes a new manager.
    cloud_print_service_manager::sharedSlot() = manager;
    MPCloudPrintServiceSeam::setSharedServiceManager(std::move(manager));
}

std::shared_ptr<GBCloudPrintServiceManager> GBCloudPrintServiceManager::managerWithServerURL(
    std::optional<platform::URL> serverURL)
{
    // The constructor is private, so make_shared cannot reach it. Shared ownership is required,
    // because send() hands out weak_from_this().
    return std::shared_ptr<GBCloudPrintServiceManager>(new GBCloudPrintServiceManager(std::move(serverURL)));
}

GBCloudPrintServiceManager::GBCloudPrintServiceManager(std::optional<platform::URL> serverURL)
    : m_serverURL(std::move(serverURL))
{
}

GBCloudPrintServiceManager::~GBCloudPrintServiceManager()
{
    // By now the tasks' weak pointers have expired, so cancelled transfers no longer call
    // complete() on this object.
    if (m_session)
        m_session->cancelAllTasksAndInvalidate();
}

std::shared_ptr<MPURLSession> GBCloudPrintServiceManager::session()
{
    // Two threads may send their first requests at once; the lock gives them one session and thus
    // one queue.
    std::lock_guard<std::mutex> guard(m_sessionLock);
    if (!m_session)
        m_session = MPURLSession::sessionWithCallBacksQueue(nullptr);
    return m_session;
}

// ---- Addresses and errors

std::optional<std::string> GBCloudPrintServiceManager::entryPointWithURL(const platform::URL& url,
    const platform::URL& serverURL)
{
    const std::string& text = url.absoluteString();
    const std::string& root = serverURL.absoluteString();
    // The comparison is on plain text, so a URL written differently from the root, say with an
    // explicit port, does not match.
    if (text.compare(0, root.size(), root) != 0)
        return std::nullopt;
    std::string rest = text.substr(root.size());
    return rest.empty() || rest.front() != '/' ? "/" + rest : rest;
}

platform::Error GBCloudPrintServiceManager::errorForErrorCode(std::int64_t code)
{
    // Code 1 has its own text, asking to check the network settings; the other codes share the
    // general one.
    const char* key = code == kGBCloudPrintNetworkUnreachable ? "cCheckYourNetworkSettingsDot" : "cOperationCouldNotBe_Message";
    return platform::Error(kCloudPrintDomain, code,
        platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey,
            platform::Value(platform::Bundle::mainBundle()->localizedString(key)) } }));
}

std::int64_t GBCloudPrintServiceManager::codeForTransportError(const platform::Error& error)
{
    return cloud_print_service_manager::isUnreachable(error) ? kGBCloudPrintNetworkUnreachable : kGBCloudPrintOperationFailed;
}

bool GBCloudPrintServiceManager::isServiceAddress(const platform::URL& url) const
{
    // Both sides must be https. With an http root no address qualifies, so no request is signed.
    if (!m_serverURL || url.scheme() != "https" || m_serverURL->scheme() != "https")
        return false;
    return url.host() == m_serverURL->host()
        && cloud_print_service_manager::defaultPort(url) == cloud_print_service_manager::defaultPort(*m_serverURL);
}

// ---- Operations

void GBCloudPrintServiceManager::failAtOnce(const Sender& sender, const std::shared_ptr<GBCloudPrintObject>& object)
{
    // The sender is called before the operation returns, on the caller's own stack, so it must be
    // ready for that. Nothing was recorded or queued, and no notification is posted.
    if (sender)
        sender->serviceManagerDidFailWithError(*this, errorForErrorCode(kGBCloudPrintOperationFailed), object);
}

std::shared_ptr<GBHTTPRequest> GBCloudPrintServiceManager::requestToSend(
    const std::shared_ptr<GBCloudPrintObject>& object, const char* method) const
{
    if (!object)
        return nullptr;
    // The class's address comes first, so a new resource that has no link yet can still be sent.
    auto address = object->classEntryPoint() ? object->classEntryPoint() : object->entryPoint();
    return GBCPHTTPRequest::requestToSend(*object, method, GBCPHTTPRequest::URLWithEntryPoint(address, m_serverURL));
}

std::shared_ptr<GBHTTPRequest> GBCloudPrintServiceManager::requestForAction(
    const std::shared_ptr<GBCloudPrintAction>& action) const
{
    return action ? GBCPHTTPRequest::requestForAction(*action, GBCPHTTPRequest::URLWithEntryPoint(action->URI, m_serverURL))
                  : nullptr;
}

void GBCloudPrintServiceManager::sendFor(const Sender& sender, GBCPRequestInfo::Kind kind,
    const std::shared_ptr<GBCloudPrintObject>& object, std::shared_ptr<GBHTTPRequest> request,
    std::optional<platform::Data> upload)
{
    // A null object or action ends here too, since no request was built for it. The records that
    // sendFor() makes therefore have an object, which handleAnswer() relies on.
    if (!request)
        return failAtOnce(sender, object);
    auto info = std::make_shared<GBCPRequestInfo>();
    // Assigned to a weak pointer: a sender may go away while its request is pending. The object
    // below is held strongly.
    info->owner = sender;
    info->kind = kind;
    info->object = object;
    send(std::move(request), std::move(info), std::move(upload));
}

void GBCloudPrintServiceManager::retriveObjectOfClass(const platform::ClassObject& cls, const Sender& sender)
{
    // An instance made just to supply the entry point and media type. It is null when the class
    // makes no GBCloudPrintObject, which ends in failAtOnce().
    auto prototype = std::dynamic_pointer_cast<GBCloudPrintObject>(cls.instantiate());
    auto url = prototype ? GBCPHTTPRequest::URLWithEntryPoint(prototype->classEntryPoint(), m_serverURL) : std::nullopt;
    auto request = prototype ? GBCPHTTPRequest::requestToRetrieve(*prototype, url) : nullptr;
    if (!request)
        return failAtOnce(sender, nullptr);
    auto info = std::make_shared<GBCPRequestInfo>();
    info->owner = sender;
    info->kind = GBCPRequestInfo::Kind::Retrieve;
    // Kept as a bare pointer and used when the answer comes, so the class object must outlive the
    // request.
    info->responseObjectClass = &cls;
    send(request, info);
}

void GBCloudPrintServiceManager::resolveObject(const std::shared_ptr<GBCloudPrintObject>& object, const Sender& sender)
{
    auto request = object
        ? GBCPHTTPRequest::requestToRetrieve(*object, GBCPHTTPRequest::URLWithEntryPoint(object->entryPoint(), m_serverURL))
        : nullptr;
    sendFor(sender, GBCPRequestInfo::Kind::Resolve, object, std::move(request));
}

void GBCloudPrintServiceManager::createObject(const std::shared_ptr<GBCloudPrintObject>& object, const Sender& sender)
{
    sendFor(sender, GBCPRequestInfo::Kind::Create, object, requestToSend(object, "POST"));
}

void GBCloudPrintServiceManager::updateObject(const std::shared_ptr<GBCloudPrintObject>& object, const Sender& sender)
{
    sendFor(sender, GBCPRequestInfo::Kind::Update, object, requestToSend(object, "PUT"));
}

void GBCloudPrintServiceManager::performAction(const std::shared_ptr<GBCloudPrintAction>& action, const Sender& sender)
{
    sendFor(sender, GBCPRequestInfo::Kind::Action, action, requestForAction(action));
}

void GBCloudPrintServiceManager::performUploadAction(const std::shared_ptr<GBCloudPrintAction>& action,
    platform::Data data, const Sender& sender)
{
    auto request = requestForAction(action);
    // The length is read before `data` is moved away below; afterwards its size would no longer be
    // reliable.
    if (request)
        request->setValue(std::to_string(data.size()), "Content-Length");
    sendFor(sender, GBCPRequestInfo::Kind::Upload, action, std::move(request), std::move(data));
}

void GBCloudPrintServiceManager::performDownloadAction(const std::shared_ptr<GBCloudPrintAction>& action,
    const Sender& sender)
{
    sendFor(sender, GBCPRequestInfo::Kind::Download, action, requestForAction(action));
}

void GBCloudPrintServiceManager::dismissSender(const GBCloudPrintServiceManagerDelegate* sender)
{
    // The transfers themselves run on. complete() later finds no record, and deletes the file if
    // it was a download.
    m_holder.removeInfosOwnedBy(sender);
}

// ---- Sending and answers

void GBCloudPrintServiceManager::send(std::shared_ptr<GBHTTPRequest> request, std::shared_ptr<GBCPRequestInfo> info,
    std::optional<platform::Data> upload)
{
    // Recorded before queueing, because complete() drops an answer whose request is not in the
    // holder.
    m_holder.setInfo(info, request);
    // The account's authorisation goes only to the service itself: an
    // address an answer named elsewhere gets the request unsigned.
    if (request->url() && isServiceAddress(*request->url()))
        if (auto center = MPOAuthCenter::defaultCenter())
            center->signRequest(*request);
    auto task = std::make_shared<RequestTask>(weak_from_this(), request,
        info->kind == GBCPRequestInfo::Kind::Download);
    // Tests whether data was given, not whether it has bytes: an empty upload still goes out as an
    // upload.
    if (upload)
        session()->addUploadTaskWithRequestFromData(request, std::move(upload), task);
    else
        session()->addDataTaskWithRequest(request, task);
}

void GBCloudPrintServiceManager::report(const Sender& owner, std::int64_t code,
    const std::shared_ptr<GBCloudPrintObject>& object)
{
    if (owner)
        owner->serviceManagerDidFailWithError(*this, errorForErrorCode(code), object);
}

void GBCloudPrintServiceManager::complete(RequestTask& task, const std::optional<platform::Error>& received)
{
    // Taking the record out means a request is answered at most once. It is null after
    // dismissSender().
    auto info = m_holder.takeInfoForRequest(task.m_request.get());
    // The strong pointer keeps the sender alive through the callback.
    Sender owner = info ? info->owner.lock() : nullptr;
    if (received) {
        platform::Error error = *received;
        // The session reports an error status as its number; an account
        // that is no longer accepted is "authentication required".
        if (error.is(cloud_print_service_manager::kURLErrorDomain, 401))
            error = platform::Error(cloud_print_service_manager::kURLErrorDomain,
                cloud_print_service_manager::kUserAuthenticationRequired);
        // finish() closes the file and may even make it when no byte came, so it has to run before
        // the removal.
        if (task.m_file)
            if (auto path = task.m_file->finish())
                std::filesystem::remove(*path);
        // The sender hears just the reduced code: the 401 turned into -1013 above arrives as 0.
        // The more exact error goes out with the notification below.
        if (info)
            report(owner, codeForTransportError(error), info->object);
        // Runs without a record as well, so failures of dismissed requests are still posted. The
        // sign-in centre's reading of the error wins when it has one.
        const platform::Error posted = MPOAuthCenter::OAuthErrorFromError(error, task.m_response).value_or(error);
        platform::NotificationCenter::defaultCenter().post(kGBGBCloudPrintServiceManagerDidGetErrorNotification, this,
            platform::Value::dictionary({ { kGBCloudPrintRequestErrorKey,
                platform::Value::dictionary({ { "domain", platform::Value(posted.domain()) },
                    { "code", platform::Value(static_cast<long long>(posted.code())) } }) } }));
        return;
    }
    if (!info) {
        if (task.m_file)
            if (auto path = task.m_file->finish())
                std::filesystem::remove(*path);
        return;
    }
    // No HTTP response counts as 0 and is reported as an unexpected status, as a 304 that came
    // without a transfer error would be.
    const int status = task.m_response ? task.m_response->statusCode() : 0;
    if (status < 200 || status > 299) {
        if (task.m_file)
            if (auto path = task.m_file->finish())
                std::filesystem::remove(*path);
        return report(owner, kGBCloudPrintUnexpectedStatus, info->object);
    }
    handleAnswer(*info, owner, task);
}

void GBCloudPrintServiceManager::handleAnswer(const GBCPRequestInfo& info, const Sender& owner, RequestTask& task)
{
    using Kind = GBCPRequestInfo::Kind;
    // Null for records about plain resources; the action kinds below were recorded with an action.
    auto action = std::dynamic_pointer_cast<GBCloudPrintAction>(info.object);
    switch (info.kind) {
    case Kind::Retrieve: {
        auto made = info.responseObjectClass ? std::dynamic_pointer_cast<GBCloudPrintObject>(info.responseObjectClass->instantiate())
                                             : nullptr;
        // The sender gets the new resource only after it was filled from the body. The failure
        // carries null, as the caller gave no object.
        if (!made || task.m_body.empty() || !made->setupWithXMLData(task.m_body))
            return report(owner, kGBCloudPrintOperationFailed, nullptr);
        if (owner)
            owner->serviceManagerDidRetriveObject(*this, made);
        return;
    }
    // The object is updated even when its sender is gone; other holders of it see the new state.
    case Kind::Resolve:
        // An answer that is no document changes nothing and is a failure.
        if (task.m_body.empty() || !info.object->setupWithXMLData(task.m_body))
            return report(owner, kGBCloudPrintOperationFailed, info.object);
        if (owner)
            owner->serviceManagerDidResolveObject(*this, info.object);
        return;
    case Kind::Create:
    case Kind::Update: {
        // A created resource may come back without a body: only the
        // "Location" then tells where it is.
        if (!task.m_body.empty() && !info.object->setupWithXMLData(task.m_body))
            return report(owner, kGBCloudPrintOperationFailed, info.object);
        // Asked after the body was read, so a link from the document, or one the object already
        // had, wins over the header. Without either link or "Location" the operation still
        // succeeds.
        if (!info.object->link() && task.m_response) {
            if (auto location = task.m_response->valueForHTTPHeaderField("Location")) {
                // Only a place inside the service root becomes the link.
                auto resolved = m_serverURL ? platform::URL::parse(*location, *m_serverURL) : std::nullopt;
                auto entry = resolved && !cloud_print_service_manager::hasDotSegment(*location)
                    ? entryPointWithURL(*resolved, *m_serverURL)
                    : std::nullopt;
                // Reported as a failure although the server accepted the request; whatever the
                // body set on the object stays.
                if (!entry)
                    return report(owner, kGBCloudPrintOperationFailed, info.object);
                auto link = std::make_shared<GBCloudPrintLink>();
                link->href = *entry;
                info.object->setLink(link);
            }
        }
        if (owner) {
            if (info.kind == Kind::Create)
                owner->serviceManagerDidCreateObject(*this, info.object);
            else
                owner->serviceManagerDidUpdateObject(*this, info.object);
        }
        return;
    }
    // The body of the answer is not read for an action or an upload: a status from 200 to 299 is
    // the whole result.
    case Kind::Action:
        if (owner)
            owner->serviceManagerDidPerformAction(*this, action);
        return;
    case Kind::Upload:
        if (owner)
            owner->serviceManagerDidUploadDataForAction(*this, action);
        return;
    case Kind::Download: {
        // An empty body still yields a file, so an empty download is a success.
        auto path = task.m_file ? task.m_file->finish() : std::nullopt;
        // A file may exist although a write failed; the partial file is deleted before the failure
        // is reported.
        if (!path || task.m_fileFailed) {
            if (path)
                std::filesystem::remove(*path);
            return report(owner, kGBCloudPrintOperationFailed, info.object);
        }
        // From this call on the file is the sender's to delete. If the sender is gone nobody
        // would, so it is removed here.
        if (owner)
            owner->serviceManagerDidDownloadDataForAction(*this, action, *path);
        else
            std::filesystem::remove(*path);
        return;
    }
    }
}
