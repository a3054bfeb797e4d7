// A printer's web page in the WebKit engine on the test display: the
// password typed into the question, the check, the page loaded over HTTPS
// with the printer's pinned certificate and the stored password, its
// content pane's "loaded" event through jQuery, then its links followed
// by clicks: the printer's own to a further view, another host's to the
// system's opener; and Close.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devices/MPDevicesManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/net/URLCredentialStorage.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/testing/WebKitTestDisplay.h"
#include "tools/ews/MPEwsContentOnlyViewController.h"
#include "tools/testing/ContentOnlyEventsRecorder.h"
#include "tools/testing/EwsWebServer.h"

using toolstest::EwsWebServer;

namespace ews_webkit_test {

using tools_testing::ChainListener;

// Fixture that gives each test a real WebKit engine and a local web server. The engine factory,
// the check's port, the container root, the user defaults and the credential store are shared by
// the process, so TearDown has to put back what SetUp changes or the next test inherits it.
class EwsWebKitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(platform::testing::useWebKitTestDisplay(reason)) << reason;
        platform::Container::setRoot(m_folder.path());
        platform::UserDefaults::resetStandardUserDefaults();
        platform::URLCredentialStorage::shared().reset();
        platform::WebView::setEngineFactory([] { return platform::makeWebKitWebViewEngine(); });
        ASSERT_TRUE(m_server.start());
        // Set only after start(), when the server's port is known: the authentication check must
        // reach this server instead of the usual HTTPS port.
        MPEwsAuthChecker::setHTTPSPortForTesting(m_server.port());
    }
    void TearDown() override
    {
        // Back to 443, the standard HTTPS port.
        MPEwsAuthChecker::setHTTPSPortForTesting(443);
        platform::WebView::setEngineFactory(nullptr);
        platform::URLCredentialStorage::shared().reset();
        platform::UserDefaults::resetStandardUserDefaults();
        platform::Container::setRoot({});
    }

    // Declared before the server, so it is destroyed after it.
    platform::testing::TemporaryFolder m_folder;
    EwsWebServer m_server;
};

// Runs the run loop until `done`; false after a bound for busy machines.
bool waitFor(const std::function<bool()>& done)
{
    // The bound is longer than the 30 s a page has to say it loaded, so the controller's own alert
    // shows up before this wait gives up.
    return platform::testing::spinUntil(done, 60);
}

} // namespace ews_webkit_test

using ews_webkit_test::EwsWebKitTest;

TEST_F(EwsWebKitTest, APageBehindATypedPasswordLoadsAndItsLinksGoWhereTheyBelong)
{
    m_server.setAdmin(EwsWebServer::Admin::Password, "s3cret");
    // Same port as the printer but another address, so only the host can make the controller treat
    // this link differently.
    m_server.setOtherHostURL("https://127.0.0.2:" + std::to_string(m_server.port()) + "/help");
    // The controller holds its delegate weakly; this pointer keeps the listener alive for the
    // whole test.
    auto listener = std::make_shared<ews_webkit_test::ChainListener>();
    auto view = std::make_shared<MPEwsContentOnlyViewController>(m_server.pageURL("pgHostName"));
    view->setDelegate(listener);
    view->setPrinterIdentity("SN-WEBKIT");
    view->setHasCloseButton(true);
    auto navigation = std::make_shared<platform::NavigationController>(view);
    view->view()->setFrame(platform::Rect { 0, 0, 320, 480 });
    view->viewWillAppear(false);

    ASSERT_TRUE(ews_webkit_test::waitFor([&] { return view->connectionAlert() != nullptr; }));
    auto alert = view->connectionAlert();
    ASSERT_EQ(alert->tag(), MPEwsContentOnlyViewController::PasswordAlert);
    ASSERT_TRUE(alert->textFieldAtIndex(0));
    alert->textFieldAtIndex(0)->setText("s3cret");
    // The answer is passed straight to the delegate method, with no real click on the alert.
    view->clickedButtonAtIndex(*alert, alert->firstOtherButtonIndex());

    // An alert ends the wait too, so a failure shows its tag at once, for example 4 for
    // NotCompleteAlert. This relies on the answer above having already cleared the password alert.
    ASSERT_TRUE(ews_webkit_test::waitFor([&] { return view->isPageLoaded() || view->connectionAlert(); }));
    ASSERT_TRUE(view->isPageLoaded()) << "alert " << (view->connectionAlert() ? view->connectionAlert()->tag() : 0);
    auto& web = *view->webView();
    EXPECT_EQ(web.stringByEvaluatingJavaScript("document.getElementById('title').textContent"), "Printer page");
    // A lower bound, since the page may fetch more than its own document.
    EXPECT_GE(m_server.authorizedRequests(), 2u) << "the check and the page both carried the password";
    EXPECT_TRUE(listener->events.empty());

    (void)web.stringByEvaluatingJavaScript("document.getElementById('same').click()");
    ASSERT_TRUE(ews_webkit_test::waitFor([&] { return !listener->events.empty(); }));
    EXPECT_EQ(listener->events,
        (std::vector<std::string> { "open https://127.0.0.1:" + std::to_string(m_server.port()) + "/?contentOnly=1#pgHostName" }));

    auto app = platform::Application::sharedApplication();
    // Counted before the click, so that only an address opened by this link ends the wait.
    const auto opened = app->openedURLs().size();
    (void)web.stringByEvaluatingJavaScript("document.getElementById('other').click()");
    ASSERT_TRUE(ews_webkit_test::waitFor([&] { return app->openedURLs().size() > opened; }));
    EXPECT_EQ(app->openedURLs().back(), "https://127.0.0.2:" + std::to_string(m_server.port()) + "/help");
    // Still the one event from the first link.
    EXPECT_EQ(listener->events.size(), 1u) << "another host's link opens no further view";

    view->close();
    // No wait here: close() must tell the delegate before it returns.
    EXPECT_EQ(listener->events.back(), "close");
    view->viewWillDisappear(false);
}
