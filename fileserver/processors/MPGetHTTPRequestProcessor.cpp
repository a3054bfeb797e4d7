#include <mutex>

#include "fileserver/processors/MPHTTPClientOS.h"
#include "fileserver/processors/MPWebDAVRequestProcessors.h"

namespace get_processor_detail {

std::mutex& locatorLock()
{
    static std::mutex lock;
    return lock;
}

MPGetHTTPRequestProcessor::HelpPageLocator& installedLocator()
{
    static MPGetHTTPRequestProcessor::HelpPageLocator locator;
    return locator;
}

constexpr std::string_view kUnsupportedPage = "<html><body><p>Not supported!</body></html>";

} // namespace get_processor_detail

void MPGetHTTPRequestProcessor::setHelpPageLocator(HelpPageLocator locator)
{
    std::lock_guard lock(get_processor_detail::locatorLock());
    get_processor_detail::installedLocator() = std::move(locator);
}

void MPGetHTTPRequestProcessor::fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request)
{
    const auto item = itemForRequestURL(request.URL());
    const bool appendBody = request.method() != "HEAD";
    if (item && item->isUpdating())
        setStatus(response, 423);
    else if (item && item->container())
        fillResponseForContainer(response, request, appendBody);
    else if (item)
        fillResponseForDocument(response, *item, appendBody);
    else
        setStatus(response, 404);
    if (item)
        item->cleanUp();
}

void MPGetHTTPRequestProcessor::fillResponseForDocument(MPHTTPServerResponse& response,
    const MPSharedDocumentsStorageItem& item, bool appendBodyData)
{
    setStatus(response, 200);
    if (appendBodyData)
        static_cast<void>(response.setBodyDataWithFile(item.path(), std::nullopt, std::nullopt));
    else
        static_cast<void>(response.setupHeaderForBodyDataWithFile(item.path(), std::nullopt, std::nullopt));
}

void MPGetHTTPRequestProcessor::fillResponseForContainer(MPHTTPServerResponse& response,
    const MPHTTPServerRequest& request, bool appendBodyData)
{
    const auto clientOS = MPHTTPClientOSFromHeaderFields(request.headerFields());
    const std::string locale = MPHTTPPreferredLocaleFromHeaderFields(request.headerFields()).value_or("en");
    std::optional<std::string> page;
    if (const auto resource = MPHTTPClientOSPageResource(clientOS)) {
        HelpPageLocator locator;
        {
            std::lock_guard lock(get_processor_detail::locatorLock());
            locator = get_processor_detail::installedLocator();
        }
        if (locator) {
            page = locator(*resource, locale);
            if (!page)
                page = locator(*resource, "en");
        }
    }
    setStatus(response, 200);
    const std::string type = "text/html";
    const std::string charset = "utf-8";
    if (page && !page->empty()) {
        if (appendBodyData)
            static_cast<void>(response.setBodyDataWithFile(*page, type, charset));
        else
            static_cast<void>(response.setupHeaderForBodyDataWithFile(*page, type, charset));
        return;
    }
    const platform::Data text(get_processor_detail::kUnsupportedPage.begin(), get_processor_detail::kUnsupportedPage.end());
    if (appendBodyData)
        static_cast<void>(response.setBodyData(text, type, charset));
    else
        static_cast<void>(response.setupHeaderForBodyData(text, type, charset));
}
