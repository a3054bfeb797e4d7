#pragma once
// Claims every HTTP request to the virtual demo printer's host and answers
// it from the virtual resources, inside the process. Runs on the URL
// loading system's protocol thread; the answer is complete when
// startLoading returns.

#include <string>

#include "platform/net/URLProtocol.h"

class MPVirtualDeviceURLProtocol : public platform::URLProtocol {
    PLATFORM_CLASS(MPVirtualDeviceURLProtocol, platform::URLProtocol)
public:
    using URLProtocol::URLProtocol;
    // The host equals the virtual printer's (scheme and port are not looked at).
    static bool canInitWithRequest(const platform::URLRequest& request);
    void startLoading() override;
    void stopLoading() override { }
};
