#include "core/http/NSURLProtocol+CurrentRequestSaving.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace NSURLProtocol_CurrentRequestSaving {

namespace {

using Requests = std::vector<std::shared_ptr<platform::URLRequest>>;

// Equal requests have the same method and URL text, so the list is kept per
// method and URL, in the order requests came: a page with thousands of
// pictures queues thousands of requests, and comparing each new one with
// every listed one made queueing them quadratic.
struct RequestList {
    std::mutex mutex;
    std::unordered_map<std::string, Requests> byKey;
};

RequestList& requestList()
{
    static RequestList* list = new RequestList(); // lives for the whole process
    return *list;
}

std::string keyOf(std::string_view url, std::string_view method)
{
    std::string key;
    key.reserve(method.size() + 1 + url.size());
    key.append(method).append(1, ' ').append(url);
    return key;
}

Requests::iterator findEqual(Requests& requests, const platform::URLRequest& request)
{
    return std::find_if(requests.begin(), requests.end(), [&](const auto& listed) { return listed->isEqual(request); });
}

} // namespace

void addOriginalRequest(const std::shared_ptr<platform::URLRequest>& request)
{
    if (!request)
        return;
    auto& list = requestList();
    std::lock_guard lock(list.mutex);
    Requests& requests = list.byKey[keyOf(request->urlString(), request->httpMethod())];
    if (findEqual(requests, *request) == requests.end())
        requests.push_back(request);
}

void removeOriginalRequest(const std::shared_ptr<platform::URLRequest>& request)
{
    if (!request)
        return;
    auto& list = requestList();
    std::lock_guard lock(list.mutex);
    auto erase = [&](std::unordered_map<std::string, Requests>::iterator entry) {
        auto found = findEqual(entry->second, *request);
        if (found == entry->second.end())
            return false;
        entry->second.erase(found);
        if (entry->second.empty())
            list.byKey.erase(entry);
        return true;
    };
    auto entry = list.byKey.find(keyOf(request->urlString(), request->httpMethod()));
    if (entry != list.byKey.end() && erase(entry))
        return;
    // A caller may have changed the request after it was listed: look
    // under every key (rare, so the cost does not matter).
    for (auto other = list.byKey.begin(); other != list.byKey.end(); ++other)
        if (erase(other))
            return;
}

std::shared_ptr<platform::URLRequest> originalRequest(std::string_view url, std::string_view method)
{
    auto& list = requestList();
    std::lock_guard lock(list.mutex);
    auto matches = [&](const auto& request) { return request->urlString() == url && request->httpMethod() == method; };
    auto entry = list.byKey.find(keyOf(url, method));
    if (entry != list.byKey.end())
        for (const auto& request : entry->second)
            if (matches(request))
                return request;
    // A request changed after it was listed is still found by what it is now.
    for (const auto& [key, requests] : list.byKey)
        for (const auto& request : requests)
            if (matches(request))
                return request;
    return nullptr;
}

} // namespace NSURLProtocol_CurrentRequestSaving
