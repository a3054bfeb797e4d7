/*
 * Fetches http and https pages with a URL session task and puts their text into the web view,
 * handing other addresses and ready-made content to the text engine. load() cancels what came
 * before, builds the request and starts one task; its completion shows the text and then notifies
 * the view. A generation counter shared by load(), cancel() and the completion decides which
 * result still counts.
 */
#include "platform/ui/NetworkWebViewEngine.h"

#include <cctype>

#include "platform/foundation/URL.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"
#include "platform/net/URLSession.h"

namespace platform {

namespace network_web_engine_detail {

bool isHTTP(std::string url)
{
    for (char& c : url)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// Lives with its web view on the main thread. Only the newest load may
// report back: a stopped or replaced one stays silent.
class NetworkEngine : public WebViewEngine {
public:
    void load(WebView& view, const WebRequest& request) override
    {
        cancel();
        if (!isHTTP(request.url)) {
            m_text->load(view, request);
            return;
        }
        auto url = URL::parse(request.url);
        auto fetch = URLRequest::requestWithURL(url);
        fetch->setHTTPMethod(request.method);
        for (const auto& [field, value] : request.headers)
            fetch->setValue(value, field);
        if (!request.body.empty())
            fetch->setHTTPBody(request.body);
        fetch->setTimeoutInterval(request.timeout);
        std::weak_ptr<View> weak = view.self();
        // cancel() has already raised the counter, so a first load takes number 2; a stop then
        // makes it 3, and a completion carrying 2 is dropped.
        const unsigned generation = ++m_generation;
        auto alive = m_alive;
        m_task = URLSession::shared()->dataTaskWithRequest(fetch,
            [this, weak, generation, alive](const Data& data, std::shared_ptr<URLResponse> response, const std::optional<Error>& error) {
                auto strong = std::static_pointer_cast<WebView>(weak.lock());
                // The flag is read first: once the engine is destroyed m_generation must not be
                // touched, while the shared flag outlives it.
                if (!*alive || !strong || generation != m_generation)
                    return;
                // Cleared before the view is notified, so a load started from within a
                // notification keeps its own task.
                m_task = nullptr;
                if (error) {
                    strong->notifyDidFail(*error);
                    return;
                }
                const std::string text = stringFromData(data);
                // A missing response counts as HTML; matching part of the type also takes in
                // "application/xhtml+xml".
                const bool html = !response || response->mimeType().find("html") != std::string::npos;
                strong->showText(html ? textOfHTML(text) : text);
                strong->notifyDidFinish();
            });
        m_task->resume();
    }
    void loadContent(WebView& view, const Data& content, const std::string& mimeType, const std::string& baseURL) override
    {
        cancel();
        m_text->loadContent(view, content, mimeType, baseURL);
    }
    void stop(WebView&) override { cancel(); }
    ~NetworkEngine() override
    {
        *m_alive = false;
        cancel();
    }

private:
    void cancel()
    {
        // Raised before the task is cancelled, so a completion that cancelling brings about
        // already finds its number outdated.
        ++m_generation;
        if (auto task = std::exchange(m_task, nullptr))
            task->cancel();
    }

    std::unique_ptr<WebViewEngine> m_text = makeTextWebViewEngine();
    std::shared_ptr<URLSessionDataTask> m_task;
    unsigned m_generation { 0 };
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace network_web_engine_detail

std::unique_ptr<WebViewEngine> makeNetworkWebViewEngine()
{
    return std::make_unique<network_web_engine_detail::NetworkEngine>();
}

} // namespace platform
