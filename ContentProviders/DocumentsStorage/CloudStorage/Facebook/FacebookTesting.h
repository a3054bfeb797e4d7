#pragma once
// Test equipment of the Facebook storage tests: a web engine that plays
// the user on the simulator's sign-in page without a browser (approve,
// deny, or nothing), and the storage's sign-in and alerts as a test sees
// them.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"
#include "platform/ui/WebView.h"
#include "tests/support/cloud/facebook/FacebookSimulator.h"

namespace facebook_testing {

// Approve or deny on the page, do nothing, or the page fails to load with
// `loadError` (SignInPageEngine::loadError).
enum class SignInAnswer { Approve, Deny, Nothing, LoadFails };

// Loads of the simulator's authorize page are answered as the form's
// button would: the page's own navigation to the redirect address (which
// the sign-in screen catches). Everything else loads empty.
class SignInPageEngine : public platform::WebViewEngine {
public:
    SignInPageEngine(testsupport::cloud::FacebookSimulator& simulator, SignInAnswer& answer, int& pagesShown)
        : m_simulator(simulator), m_answer(answer), m_pagesShown(pagesShown) { }

    void load(platform::WebView& view, const platform::WebRequest& request) override
    {
        std::weak_ptr<platform::View> weak = view.self();
        const bool signInPage = request.url.rfind(m_simulator.core().authorizeURL(), 0) == 0;
        if (signInPage)
            ++m_pagesShown;
        const auto answer = m_answer;
        auto& simulator = m_simulator;
        platform::RunLoop::current()->perform([weak, url = request.url, signInPage, answer, &simulator] {
            auto view = std::static_pointer_cast<platform::WebView>(weak.lock());
            if (!view)
                return;
            view->notifyDidStart();
            if (signInPage && answer == SignInAnswer::LoadFails) {
                view->notifyDidFail(platform::Error(platform::kURLErrorDomain, loadError()));
                return;
            }
            std::optional<std::string> redirect;
            if (signInPage && answer == SignInAnswer::Approve)
                redirect = simulator.approve(url);
            else if (signInPage && answer == SignInAnswer::Deny)
                redirect = simulator.deny(url);
            if (redirect && !view->shouldStartPageNavigation(platform::WebRequest(*redirect), platform::WebViewNavigationType::FormSubmitted))
                return;
            view->notifyDidFinish();
        });
    }
    // The URL loading system's code of a page that fails to load.
    static std::int64_t& loadError()
    {
        static std::int64_t code = platform::kURLErrorCannotConnectToHost;
        return code;
    }

    void loadContent(platform::WebView& view, const platform::Data&, const std::string&, const std::string&) override { view.notifyDidFinish(); }

private:
    testsupport::cloud::FacebookSimulator& m_simulator;
    SignInAnswer& m_answer;
    int& m_pagesShown;
};

} // namespace facebook_testing
