/*
 * Keeps the pending requests in a map keyed by the request's address. The manager stores an entry
 * before a transfer is queued and takes it out when the answer comes, so a missing entry means
 * nobody waits any more. The map is reached under one non-recursive mutex, and the listing methods
 * return copies that may be outdated once the lock is released.
 */
#include "cloudprint/service/GBCPRequestInfoHolder.h"

#include "cloudprint/resources/GBCloudPrintObject.h"

bool GBCPRequestInfo::isOwnedBy(const GBCloudPrintServiceManagerDelegate* sender) const
{
    // An owner that has gone owns nothing: its requests are dropped when answered.
    auto live = owner.lock();
    // The explicit false keeps a null `sender` from matching an owner that is gone.
    return live ? live.get() == sender : false;
}

void GBCPRequestInfoHolder::setInfo(const std::shared_ptr<GBCPRequestInfo>& info,
    const std::shared_ptr<platform::URLRequest>& request)
{
    if (!info || !request)
        return;
    std::lock_guard<std::mutex> guard(m_mutex);
    // The entry holds the request strongly, so its address cannot be reused by another request
    // while it serves as the key.
    m_entries[request.get()] = Entry { request, info };
}

std::shared_ptr<GBCPRequestInfo> GBCPRequestInfoHolder::infoForRequest(const platform::URLRequest* request) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto found = m_entries.find(request);
    return found == m_entries.end() ? nullptr : found->second.info;
}

std::shared_ptr<GBCPRequestInfo> GBCPRequestInfoHolder::takeInfoForRequest(const platform::URLRequest* request)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto found = m_entries.find(request);
    if (found == m_entries.end())
        return nullptr;
    // Lookup and removal share one lock, so of two callers with the same request just one gets the
    // info.
    auto info = std::move(found->second.info);
    m_entries.erase(found);
    return info;
}

void GBCPRequestInfoHolder::removeInfoForRequest(const platform::URLRequest* request)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_entries.erase(request);
}

void GBCPRequestInfoHolder::removeInfo(const std::shared_ptr<GBCPRequestInfo>& info)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    std::erase_if(m_entries, [&](const auto& entry) { return entry.second.info == info; });
}

void GBCPRequestInfoHolder::removeInfosOwnedBy(const GBCloudPrintServiceManagerDelegate* sender)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // setInfo refuses a null info, so it can be dereferenced here.
    std::erase_if(m_entries, [&](const auto& entry) { return entry.second.info->isOwnedBy(sender); });
}

std::vector<std::shared_ptr<GBCPRequestInfo>> GBCPRequestInfoHolder::allInfo() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    std::vector<std::shared_ptr<GBCPRequestInfo>> infos;
    for (const auto& [key, entry] : m_entries)
        infos.push_back(entry.info);
    return infos;
}

std::vector<std::shared_ptr<platform::URLRequest>> GBCPRequestInfoHolder::allRequests() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    std::vector<std::shared_ptr<platform::URLRequest>> requests;
    for (const auto& [key, entry] : m_entries)
        requests.push_back(entry.request);
    return requests;
}

void GBCPRequestInfoHolder::removeAll()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_entries.clear();
}
