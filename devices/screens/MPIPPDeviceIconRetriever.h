#pragma once
// Asks the printer over IPP for its "printer-icons" and downloads one into
// the icon file of the device's model. Runs from start() through the IPP
// exchange and the download, and stays marked running after a successful
// download. Lives on the main thread: the request is answered and the
// download delivers there.

#include <memory>
#include <optional>
#include <string>

#include "core/http/IMPURLSessionTaskDelegate.h"
#include "devices/screens/MPDeviceIconRetriever.h"
#include "discovery/ipp/IPPRequest.h"

class MPURLSession;

class MPIPPDeviceIconRetriever : public MPDeviceIconRetriever, public IPPRequestDelegate, public IMPURLSessionDownloadTaskDelegate {
public:
    static std::shared_ptr<MPIPPDeviceIconRetriever> create(std::shared_ptr<MPDevice> device);
    explicit MPIPPDeviceIconRetriever(std::shared_ptr<MPDevice> device) : MPDeviceIconRetriever(std::move(device)) { }
    ~MPIPPDeviceIconRetriever() override;

    // "ipp://HOST/ipp/printer" with the host text of the device's first IP
    // address; nothing for a device without addresses.
    const std::optional<std::string>& IPPdeviceURI();

    void start() override;
    void cancel() override;

    // The resource path of the printer's IPP service, "/ipp/printer". Tests
    // that play the printer with a server serving another path set theirs.
    static void setPrinterResourcePathForTesting(std::string path);

    // IPP request delegate.
    void requestDidReceiveResponse(IPPRequest& request, const std::shared_ptr<IPPResponse>& response,
        const std::optional<platform::Error>& error) override;
    // Download delegate.
    void didFinishDownloadingToURL(MPURLSession& session, const MPURLTaskRef& task, const platform::URL& location) override;
    void didCompleteWithError(MPURLSession& session, const MPURLTaskRef& task,
        const std::optional<platform::Error>& error, bool moreComing) override;

private:
    void download(const std::string& url);
    void invalidateSession();
    // The end of the fetch reaches the delegate from the main run loop, so
    // that the owner may let this retriever go in its answer.
    void finishLater(const std::string& path);
    void failLater(const std::optional<platform::Error>& error);

    bool m_IPPdeviceURIMade { false };
    std::optional<std::string> m_IPPdeviceURI;
    std::shared_ptr<IPPRequest> m_IPPRequest;
    std::shared_ptr<MPURLSession> m_session;
};
