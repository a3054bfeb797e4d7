#pragma once
// The cloud print service manager's table of pending requests: for each
// request (by identity) who sent it, how its answer is handled and the
// resource it concerns. The table keeps the request and the resource alive
// while the request is pending; the owner is held weakly.
//
// Thread-safe: requests are sent and answered on the main thread and on
// the devices manager's browsing thread at once.

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/foundation/ClassObject.h"
#include "platform/net/URLRequest.h"

class GBCloudPrintObject;
class GBCloudPrintServiceManagerDelegate;

struct GBCPRequestInfo {
    // What the answer is handled as.
    enum class Kind { Retrieve, Resolve, Create, Update, Action, Upload, Download };

    std::weak_ptr<GBCloudPrintServiceManagerDelegate> owner;
    Kind kind { Kind::Resolve };
    std::shared_ptr<GBCloudPrintObject> object;
    const platform::ClassObject* responseObjectClass { nullptr };

    [[nodiscard]] bool isOwnedBy(const GBCloudPrintServiceManagerDelegate* sender) const;
};

class GBCPRequestInfoHolder {
public:
    // Nothing without both; replaces an earlier entry of the request.
    void setInfo(const std::shared_ptr<GBCPRequestInfo>& info, const std::shared_ptr<platform::URLRequest>& request);
    [[nodiscard]] std::shared_ptr<GBCPRequestInfo> infoForRequest(const platform::URLRequest* request) const;
    // The entry, taken out of the table; none when there was none.
    [[nodiscard]] std::shared_ptr<GBCPRequestInfo> takeInfoForRequest(const platform::URLRequest* request);
    void removeInfoForRequest(const platform::URLRequest* request);
    // Every request stored with that info.
    void removeInfo(const std::shared_ptr<GBCPRequestInfo>& info);
    // Every request whose owner is `sender`.
    void removeInfosOwnedBy(const GBCloudPrintServiceManagerDelegate* sender);
    [[nodiscard]] std::vector<std::shared_ptr<GBCPRequestInfo>> allInfo() const;
    [[nodiscard]] std::vector<std::shared_ptr<platform::URLRequest>> allRequests() const;
    void removeAll();

private:
    struct Entry {
        std::shared_ptr<platform::URLRequest> request;
        std::shared_ptr<GBCPRequestInfo> info;
    };
    mutable std::mutex m_mutex;
    std::unordered_map<const platform::URLRequest*, Entry> m_entries;
};
