/*
 * Claims requests by host and has the default resource manager answer them, passing the loading
 * client either one failure or a response, any data and a finish call.
 */
#include "devices/virtual/MPVirtualDeviceURLProtocol.h"

#include "core/http/NSURLProtocol+CurrentRequestSaving.h"
#include "devices/virtual/MPVirtualRawService.h"
#include "devices/virtual/MPVirtualResourcesManager.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPVirtualDeviceURLProtocol);

bool MPVirtualDeviceURLProtocol::canInitWithRequest(const platform::URLRequest& request)
{
    return request.url() && request.url()->host() == MPVirtualRawService::virtualHost();
}

void MPVirtualDeviceURLProtocol::startLoading()
{
    auto own = request();
    // The loading system's copy may have lost the body; the caller's has it.
    auto original = NSURLProtocol_CurrentRequestSaving::originalRequest(own->urlString(), own->httpMethod());
    const platform::URLRequest& answered = original ? *original : *own;
    auto loadingClient = client();
    // The manager runs the callback before this call returns, so capturing this without owning it
    // is enough; a callback kept for later would need an owner.
    MPVirtualResourcesManager::defaultManager().performResourceWithURLRequest(answered,
        [this, loadingClient](std::shared_ptr<platform::HTTPURLResponse> response, std::optional<platform::Data> data,
            std::optional<platform::Error> error) {
            if (error) {
                loadingClient->didFailWithError(*this, *error);
                return;
            }
            // A cached answer would hide the next file of a sequence resource, which changes from
            // one request to the next.
            loadingClient->didReceiveResponse(*this, response, platform::URLCacheStoragePolicy::NotAllowed);
            if (data && !data->empty())
                loadingClient->didLoadData(*this, *data);
            loadingClient->didFinishLoading(*this);
        });
}
