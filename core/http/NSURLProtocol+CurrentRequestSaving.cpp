#include "core/http/NSURLProtocol+CurrentRequestSaving.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace NSURLProtocol_CurrentRequestSaving {

namespace {

struct RequestList {
    std::mutex mutex;
    std::vector<std::shared_ptr<platform::URLRequest>> requests;
};

RequestList& requestList()
{
    static RequestList* list = new RequestList(); // lives for the whole process
    return *list;
}

auto findEqual(std::vector<std::shared_ptr<platform::URLRequest>>& requests, const platform::URLRequest& request)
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
    if (findEqual(list.requests, *request) == list.requests.end())
        list.requests.push_back(request);
}

void removeOriginalRequest(const std::shared_ptr<platform::URLRequest>& request)
{
    if (!request)
        return;
    auto& list = requestList();
    std::lock_guard lock(list.mutex);
    auto found = findEqual(list.requests, *request);
    if (found != list.requests.end())
        list.requests.erase(found);
}

std::shared_ptr<platform::URLRequest> originalRequest(std::string_view url, std::string_view method)
{
    auto& list = requestList();
    std::lock_guard lock(list.mutex);
    for (const auto& request : list.requests)
        if (request->urlString() == url && request->httpMethod() == method)
            return request;
    return nullptr;
}

} // namespace NSURLProtocol_CurrentRequestSaving
