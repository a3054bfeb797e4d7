/*
 * Fetches a printer's icon in two steps: an IPP request for the printer's attributes, then a
 * download of the icon address found among them. The downloaded file replaces the cached icon only
 * if it holds an image. The retriever counts as started across both steps, and the failure paths
 * clear that mark before they report, so another attempt can begin. Answers arrive on the main run
 * loop, and results are posted to it rather than delivered in place, so a listener is not called
 * from inside start() or a network callback. Instances must be owned by a shared_ptr, since they
 * hand themselves out as delegates.
 */
#include "devices/screens/MPIPPDeviceIconRetriever.h"

#include <mutex>

#include "core/files/MPItemReplacement.h"
#include "core/http/MPURLSession.h"
#include "core/network/MPIPAddress.h"
#include "devices/MPDevice.h"
#include "devices/screens/MPDeviceIconFile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/net/URLError.h"
#include "platform/net/URLRequest.h"

namespace ipp_device_icon_retriever_detail {

constexpr double kDownloadTimeout = 60;

// Guards resourcePath(). As a local static it is made on first use, so static initialisation order
// does not matter.
std::mutex& resourcePathLock()
{
    static std::mutex lock;
    return lock;
}

// One path shared by all retrievers in the process. It returns a reference, so callers must hold
// resourcePathLock() for as long as they use it.
std::string& resourcePath()
{
    static std::string path = "/ipp/printer";
    return path;
}

} // namespace ipp_device_icon_retriever_detail

std::shared_ptr<MPIPPDeviceIconRetriever> MPIPPDeviceIconRetriever::create(std::shared_ptr<MPDevice> device)
{
    return std::make_shared<MPIPPDeviceIconRetriever>(std::move(device));
}

// Ends whatever is still running. The request loses its delegate before it is cancelled, so
// cancelling cannot call back into an object being destroyed.
MPIPPDeviceIconRetriever::~MPIPPDeviceIconRetriever()
{
    invalidateSession();
    if (m_IPPRequest) {
        m_IPPRequest->setDelegate(nullptr);
        m_IPPRequest->cancel();
    }
}

// Affects retrievers that have not built their URI yet; one already built is kept. The path stays
// changed for the rest of the process until it is set again.
void MPIPPDeviceIconRetriever::setPrinterResourcePathForTesting(std::string path)
{
    std::lock_guard lock(ipp_device_icon_retriever_detail::resourcePathLock());
    ipp_device_icon_retriever_detail::resourcePath() = std::move(path);
}

const std::optional<std::string>& MPIPPDeviceIconRetriever::IPPdeviceURI()
{
    m_threadAffinity.check();
    if (!m_IPPdeviceURIMade) {
        m_IPPdeviceURIMade = true;
        if (device() && !device()->IPAddresses().empty() && device()->IPAddresses().front()) {
            std::lock_guard lock(ipp_device_icon_retriever_detail::resourcePathLock());
            m_IPPdeviceURI = "ipp://" + device()->IPAddresses().front()->hostString() + ipp_device_icon_retriever_detail::resourcePath();
        }
    }
    return m_IPPdeviceURI;
}

// Does nothing while a run is under way. Without a URI, or if no request can be made from it, the
// failure is posted, so the caller hears of it after start() has returned.
void MPIPPDeviceIconRetriever::start()
{
    m_threadAffinity.check();
    if (started())
        return;
    setStarted(true);
    const auto& uri = IPPdeviceURI();
    auto request = uri ? IPPRequest::printerAttributesRequest(*uri) : nullptr;
    if (!request) {
        setStarted(false);
        failLater(std::nullopt);
        return;
    }
    m_IPPRequest = request;
    // Delegate and run loop are set before sending, so the answer has a receiver and arrives on
    // the main loop.
    request->setDelegate(std::static_pointer_cast<MPIPPDeviceIconRetriever>(shared_from_this()));
    request->setRunLoop(platform::RunLoop::main());
    request->sendTo(*uri);
}

void MPIPPDeviceIconRetriever::cancel()
{
    m_threadAffinity.check();
    MPDeviceIconRetriever::cancel();
    invalidateSession();
    // Moved into a local first, so the member is already empty while the request is being
    // cancelled.
    if (auto request = std::move(m_IPPRequest)) {
        request->setDelegate(nullptr);
        request->cancel();
    }
}

void MPIPPDeviceIconRetriever::requestDidReceiveResponse(IPPRequest& request, const std::shared_ptr<IPPResponse>& response,
    const std::optional<platform::Error>& error)
{
    m_threadAffinity.check();
    // Kept until this answer returns: the request may be the only owner of
    // the exchange that calls us.
    auto finished = std::move(m_IPPRequest);
    request.cancel();
    request.setDelegate(nullptr);

    // No answer and an answer with a failing status end alike; the error passed on may be empty in
    // the second case.
    if (!response || !response->successfulOk()) {
        setStarted(false);
        failLater(error);
        return;
    }
    std::optional<std::string> url;
    if (auto attributes = response->printerAttributes()) {
        // The attribute is optional: a printer that does not send it leaves `url` empty, and the
        // run ends as a failure without an error.
        auto icons = attributes->find("printer-icons");
        if (icons != attributes->end())
            url = MPDeviceIconFile::iconURLFromPrinterIcons(icons->second);
    }
    // Without a place in the cache there is nowhere to keep the icon, so the download is not even
    // begun.
    if (!url || !cachedIconFilePath()) {
        setStarted(false);
        failLater(std::nullopt);
        return;
    }
    download(*url);
}

void MPIPPDeviceIconRetriever::download(const std::string& url)
{
    // Drops an earlier session first, so at most one can deliver to this object.
    invalidateSession();
    auto request = std::make_shared<platform::URLRequest>(platform::URL::parse(url),
        platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData, ipp_device_icon_retriever_detail::kDownloadTimeout);
    // HTTP error statuses end the download with an error: an error page is
    // never kept as the model's icon.
    m_session = MPURLSession::sessionWithCallBacksQueue(platform::RunLoop::main());
    m_session->setTreatInvalidResponseAsError(true);
    m_session->addDownloadTaskWithRequest(request, std::static_pointer_cast<MPIPPDeviceIconRetriever>(shared_from_this()));
}

// Takes over the temporary file. Its content is checked before the cache is touched, so a reply
// that is not an image cannot replace an icon kept earlier; the temporary file is then removed.
void MPIPPDeviceIconRetriever::didFinishDownloadingToURL(MPURLSession&, const MPURLTaskRef&, const platform::URL& location)
{
    m_threadAffinity.check();
    const std::string downloaded = location.path();
    const auto& iconPath = cachedIconFilePath();
    if (!iconPath || !MPDeviceIconFile::holdsImage(downloaded)) {
        platform::FileManager::removeItem(downloaded).ignore("best effort: a temporary download");
        setStarted(false);
        failLater(std::nullopt);
        return;
    }
    if (MPItemReplacement::replaceItem(downloaded, *iconPath, true))
        platform::FileManager::removeItem(downloaded).ignore("best effort: a temporary download; the older icon stays");
    finishLater(*iconPath);
}

void MPIPPDeviceIconRetriever::didCompleteWithError(MPURLSession&, const MPURLTaskRef&, const std::optional<platform::Error>& error, bool)
{
    m_threadAffinity.check();
    // A finished download completes here without an error and has already been reported. A
    // cancelled one was stopped on purpose, so neither counts as a failure.
    if (!error || error->code() == platform::kURLErrorCancelled)
        return;
    setStarted(false);
    invalidateSession();
    failLater(error);
}

// Moving the pointer out leaves the member empty, so a second call, such as the destructor's after
// cancel(), does nothing.
void MPIPPDeviceIconRetriever::invalidateSession()
{
    if (auto session = std::move(m_session)) {
        // The session may be delivering to us right now: let it go from a
        // clean stack.
        session->cancelAllTasksAndInvalidate();
        platform::RunLoop::main()->perform([session] { });
    }
}

// Posts the success. The closure holds a strong reference, so the retriever lives until its
// listener has been told, even if its owner drops it meanwhile.
void MPIPPDeviceIconRetriever::finishLater(const std::string& path)
{
    auto self = shared_from_this();
    platform::RunLoop::main()->perform([self, path] { self->notifyDidFinishWithIconPath(path); });
}

// Counterpart for failures. The error is copied into the closure because the caller's reference
// may be gone by the time it runs.
void MPIPPDeviceIconRetriever::failLater(const std::optional<platform::Error>& error)
{
    auto self = shared_from_this();
    platform::RunLoop::main()->perform([self, error] { self->notifyDidFailWithError(error); });
}
