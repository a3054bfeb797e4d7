/*
 * Answers GET and HEAD: a document is sent from its file, while a folder gets a help page chosen
 * by the client's system and language. Both methods take the same path and differ only in whether
 * a body is set or just its headers. The page is found by an installed locator, which all
 * processors share under one mutex. Without a page a fixed text is sent, still with status 200.
 */
#include <algorithm>
#include <mutex>
#include <string_view>

#include "fileserver/processors/MPHTTPClientOS.h"
#include "fileserver/processors/MPWebDAVRequestProcessors.h"

namespace get_processor_detail {

// The local static is built at first use, so the lock is ready even for a caller that runs during
// static initialization.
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

// The locale names a folder of the help bundle: only a language tag
// (letters, digits, '-' and '_', without the spaces around it) is handed
// to the locator; anything else, such as "../../x", counts as no locale.
std::string helpLocale(const std::optional<std::string>& requested)
{
    std::string_view text = requested ? std::string_view(*requested) : std::string_view();
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // The check runs on the trimmed text: " de-DE " passes as "de-DE", while "*", an empty text or
    // more than 64 characters fall back to "en".
    const bool isTag = !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
    return isTag ? std::string(text) : std::string("en");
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
    // Tested before the kind of item, so a folder that is updating gets 423 as well.
    if (item && item->isUpdating())
        setStatus(response, 423);
    else if (item && item->container())
        fillResponseForContainer(response, request, appendBody);
    else if (item)
        fillResponseForDocument(response, *item, appendBody);
    else
        setStatus(response, 404);
    // Runs for each item found, also after a 423, and comes last because the branches above still
    // use the item.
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
    const std::string locale = get_processor_detail::helpLocale(MPHTTPPreferredLocaleFromHeaderFields(request.headerFields()));
    std::optional<std::string> page;
    if (const auto resource = MPHTTPClientOSPageResource(clientOS)) {
        // The locator is copied under the lock and called outside it, so a slow one holds up no
        // other thread and one that calls setHelpPageLocator() does not deadlock.
        HelpPageLocator locator;
        {
            std::lock_guard lock(get_processor_detail::locatorLock());
            locator = get_processor_detail::installedLocator();
        }
        if (locator) {
            page = locator(*resource, locale);
            // A language the locator has no page for is tried again in English.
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
