/*
 * Answers account questions from a setting, asked for anew at each call, and keeps a process-wide
 * list of the access requests received. A request is recorded before its answer is worked out, so
 * refused ones are listed too. The list has its own mutex because stores on different threads
 * share it.
 */
#include "platform/cloud/facebook/FacebookDeviceAccountStore.h"

#include <mutex>

#include "platform/cloud/facebook/FacebookSettings.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/net/URLError.h"

namespace platform::facebook {

namespace {

std::mutex g_requestsMutex;
std::vector<DeviceAccountAccessOptions> g_requests;

} // namespace

std::size_t DeviceAccountStore::accountCount(const std::string& accountType) const
{
    m_threadAffinity.check();
    return accountType == kFacebookAccountType && deviceAccountState() == "granted" ? 1 : 0;
}

void DeviceAccountStore::requestAccess(const std::string& accountType, DeviceAccountAccessOptions options, Completion completion)
{
    m_threadAffinity.check();
    {
        std::lock_guard lock(g_requestsMutex);
        g_requests.push_back(std::move(options));
    }
    const auto state = deviceAccountState();
    bool granted = false;
    std::optional<Error> error;
    // The type is tested first, so another account type gets "not granted" without an error even
    // in the "refused" state.
    if (accountType != kFacebookAccountType)
        granted = false;
    else if (state == "granted")
        granted = true;
    else if (state == "refused")
        error = Error(kDeviceAccountStoreErrorDomain, kAccessDeniedCode,
            Value::dictionary({ { Error::kLocalizedDescriptionKey, Value("Access to the Facebook account was refused.") } }));
    else if (state == "network-error")
        error = Error(kURLErrorDomain, kURLErrorNetworkConnectionLost,
            Value::dictionary({ { Error::kLocalizedDescriptionKey, Value("The network connection was lost.") } }));
    // The answer is settled on the calling thread and copied into the block, so a later change of
    // the setting does not alter it and the block needs nothing from the store.
    DispatchQueue::global()->async([completion = std::move(completion), granted, error] {
        if (completion)
            completion(granted, error);
    });
}

std::vector<DeviceAccountAccessOptions> DeviceAccountStore::receivedRequests()
{
    std::lock_guard lock(g_requestsMutex);
    return g_requests;
}

void DeviceAccountStore::clearReceivedRequests()
{
    std::lock_guard lock(g_requestsMutex);
    g_requests.clear();
}

} // namespace platform::facebook
