#pragma once
// The only sender of cloud print requests. Callers hand it resources and
// themselves as the sender; it makes one HTTP request per call, signs it
// for the account when it goes to the service root, queues it on its own
// session (one request at a time, in the order queued from every thread),
// decodes the answer into the caller's resources and tells the sender on
// the thread that asked, which must run a run loop.
//
// Failures reach the sender as "CloudPrintDomain" errors: 0 the operation
// failed, 1 the network is unreachable, 2 an answer outside 200 to 299 that
// is not an error status. Every failed transfer is also posted as
// kGBGBCloudPrintServiceManagerDidGetErrorNotification.
//
// Thread-safe: the main thread and the devices manager's browsing thread
// send requests at once.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "PrintKit/PrintService/WebArchive/MPCloudPrintServices.h"
#include "cloudprint/service/GBCPRequestInfoHolder.h"
#include "core/http/GBHTTPRequest.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

class GBCloudPrintAction;
class GBCloudPrintObject;
class GBCloudPrintServiceManager;
class MPURLSession;

inline constexpr const char* kCloudPrintDomain = "CloudPrintDomain";
inline constexpr const char* kGBGBCloudPrintServiceManagerDidGetErrorNotification =
    "kGBGBCloudPrintServiceManagerDidGetErrorNotification";
// userInfo of the notification: {"GBCloudPrintRequestError": {"domain", "code"}}.
inline constexpr const char* kGBCloudPrintRequestErrorKey = "GBCloudPrintRequestError";

enum GBCloudPrintErrorCode : std::int64_t {
    kGBCloudPrintOperationFailed = 0,
    kGBCloudPrintNetworkUnreachable = 1,
    kGBCloudPrintUnexpectedStatus = 2,
};

// Every operation optional; called on the thread that sent the request.
class GBCloudPrintServiceManagerDelegate {
public:
    virtual ~GBCloudPrintServiceManagerDelegate() = default;
    virtual void serviceManagerDidRetriveObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>&) { }
    virtual void serviceManagerDidResolveObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>&) { }
    virtual void serviceManagerDidCreateObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>&) { }
    virtual void serviceManagerDidUpdateObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>&) { }
    virtual void serviceManagerDidPerformAction(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintAction>&) { }
    virtual void serviceManagerDidUploadDataForAction(GBCloudPrintServiceManager&,
        const std::shared_ptr<GBCloudPrintAction>&) { }
    // The file belongs to the delegate.
    virtual void serviceManagerDidDownloadDataForAction(GBCloudPrintServiceManager&,
        const std::shared_ptr<GBCloudPrintAction>&, const std::string& filePath) { }
    // `object`: the resource or action of the failed request, when there is one.
    virtual void serviceManagerDidFailWithError(GBCloudPrintServiceManager&, const platform::Error&,
        const std::shared_ptr<GBCloudPrintObject>& object) { }
};

class GBCloudPrintServiceManager : public MPCloudPrintServiceSeam,
                                   public std::enable_shared_from_this<GBCloudPrintServiceManager> {
public:
    using Sender = std::shared_ptr<GBCloudPrintServiceManagerDelegate>;

    // The one shared manager, made on first use for the default sign-in
    // centre's service root (taken once).
    [[nodiscard]] static std::shared_ptr<GBCloudPrintServiceManager> sharedServiceManager();
    // Installs a manager as the shared one (and for the print screens).
    static void setSharedServiceManager(std::shared_ptr<GBCloudPrintServiceManager> manager);
    [[nodiscard]] static std::shared_ptr<GBCloudPrintServiceManager> managerWithServerURL(
        std::optional<platform::URL> serverURL);
    // A manager of its own for the default sign-in centre's service root.
    [[nodiscard]] static std::shared_ptr<GBCloudPrintServiceManager> managerForAccountService();
    ~GBCloudPrintServiceManager() override;

    [[nodiscard]] std::optional<platform::URL> serverURL() const override { return m_serverURL; }

    // GET at the class's entry point: a new resource of the class.
    void retriveObjectOfClass(const platform::ClassObject& cls, const Sender& sender);
    // GET at the resource's entry point: the resource updated in place.
    void resolveObject(const std::shared_ptr<GBCloudPrintObject>& object, const Sender& sender);
    // POST (PUT) of the resource at its class's entry point, else its own;
    // the resource updated in place, its link from "Location" when the
    // answer gives none.
    void createObject(const std::shared_ptr<GBCloudPrintObject>& object, const Sender& sender);
    void updateObject(const std::shared_ptr<GBCloudPrintObject>& object, const Sender& sender);
    void performAction(const std::shared_ptr<GBCloudPrintAction>& action, const Sender& sender);
    // The data goes to the transfer as it is: pass what you no longer need
    // by moving it in.
    void performUploadAction(const std::shared_ptr<GBCloudPrintAction>& action, platform::Data data,
        const Sender& sender);
    // The answer's body goes to a temporary file the sender then owns.
    void performDownloadAction(const std::shared_ptr<GBCloudPrintAction>& action, const Sender& sender);

    // Forgets every pending request of the sender: their answers are
    // dropped without a callback (failures are still posted).
    void dismissSender(const GBCloudPrintServiceManagerDelegate* sender);

    // "/" and the URL's text behind the root's; none outside the root.
    [[nodiscard]] static std::optional<std::string> entryPointWithURL(const platform::URL& url,
        const platform::URL& serverURL);
    [[nodiscard]] static platform::Error errorForErrorCode(std::int64_t code);
    // The code a failed transfer is reported with: 1 for an unreachable
    // network or host, else 0.
    [[nodiscard]] static std::int64_t codeForTransportError(const platform::Error& error);
    // Requests go out signed only to this root's scheme (https), host and port.
    [[nodiscard]] bool isServiceAddress(const platform::URL& url) const;

    [[nodiscard]] const GBCPRequestInfoHolder& requestInfoHolder() const { return m_holder; }

    class RequestTask;

private:
    explicit GBCloudPrintServiceManager(std::optional<platform::URL> serverURL);
    std::shared_ptr<MPURLSession> session();
    void send(std::shared_ptr<GBHTTPRequest> request, std::shared_ptr<GBCPRequestInfo> info,
        std::optional<platform::Data> upload = std::nullopt);
    void failAtOnce(const Sender& sender, const std::shared_ptr<GBCloudPrintObject>& object);
    // Null without an object or action, or when none can be made for it.
    [[nodiscard]] std::shared_ptr<GBHTTPRequest> requestToSend(const std::shared_ptr<GBCloudPrintObject>& object,
        const char* method) const;
    [[nodiscard]] std::shared_ptr<GBHTTPRequest> requestForAction(const std::shared_ptr<GBCloudPrintAction>& action) const;
    // Sends the request on the sender's behalf; without a request, fails at once.
    void sendFor(const Sender& sender, GBCPRequestInfo::Kind kind, const std::shared_ptr<GBCloudPrintObject>& object,
        std::shared_ptr<GBHTTPRequest> request, std::optional<platform::Data> upload = std::nullopt);

    friend class RequestTask;
    void complete(RequestTask& task, const std::optional<platform::Error>& error);
    void handleAnswer(const GBCPRequestInfo& info, const Sender& owner, RequestTask& task);
    void report(const Sender& owner, std::int64_t code, const std::shared_ptr<GBCloudPrintObject>& object);

    std::optional<platform::URL> m_serverURL;
    std::mutex m_sessionLock;
    std::shared_ptr<MPURLSession> m_session;
    GBCPRequestInfoHolder m_holder;
};
