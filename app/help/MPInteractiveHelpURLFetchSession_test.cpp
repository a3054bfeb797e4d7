// The interactive help page address: the question the session sends to a
// help service of the test's own on loopback, and how it reads the replies.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "app/help/MPHelpServiceConfiguration.h"
#include "app/help/MPInteractiveHelpURLFetchSession.h"
#include "core/system/NSLocale+Additions.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"

namespace interactive_help_test {

// A one-reply-at-a-time HTTP server on 127.0.0.1: it records each request's
// head and answers with the status, content type and body it was given.
class HelpServiceStub {
public:
    // Binding to port 0 lets the kernel pick a free port, and getsockname then tells which one it
    // was. If bind or listen fails, no thread starts and the port stays 0, which SetUp turns into
    // a test failure.
    HelpServiceStub()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int on = 1;
        ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(m_socket, 8) == 0) {
            socklen_t length = sizeof address;
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
            m_port = ntohs(address.sin_port);
            m_thread = std::thread([this] { serve(); });
        }
    }

    // The flag keeps serve from taking another client, and shutdown makes a blocked accept return
    // with an error; otherwise join could wait forever. A thread the constructor never started is
    // not joined.
    ~HelpServiceStub()
    {
        m_stopping = true;
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        if (m_thread.joinable())
            m_thread.join();
    }

    // Sets the answer for the requests that follow; it stays in force until the next call. The
    // lock keeps the server thread from reading a half-changed status, type and body.
    void reply(int status, std::string contentType, std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_contentType = std::move(contentType);
        m_body = std::move(body);
    }

    std::string root() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/mns/api/v1/help"; }
    int port() const { return m_port; }

    std::vector<std::string> requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    // Handles one connection at a time: reads up to the blank line that ends the head, records it,
    // answers and closes. A request body is not waited for, which is enough for requests that
    // consist of a head alone.
    void serve()
    {
        while (!m_stopping) {
            int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            std::string head;
            char buffer[1024];
            // One read may bring only part of the head, so the search covers all the text gathered
            // so far; a blank line split between two reads is still found.
            while (head.find("\r\n\r\n") == std::string::npos) {
                auto n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                head.append(buffer, static_cast<std::size_t>(n));
            }
            std::string answer;
            {
                // The request is recorded before its answer goes out, so a test that has seen the
                // reply also finds the request. The lock is released before the socket writes.
                std::lock_guard lock(m_mutex);
                m_requests.push_back(head);
                answer = "HTTP/1.1 " + std::to_string(m_status) + " Reply\r\n";
                if (!m_contentType.empty())
                    answer += "Content-Type: " + m_contentType + "\r\n";
                answer += "Content-Length: " + std::to_string(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body;
            }
            std::size_t sent = 0;
            while (sent < answer.size()) {
                auto n = ::write(client, answer.data() + sent, answer.size() - sent);
                if (n <= 0)
                    break;
                sent += static_cast<std::size_t>(n);
            }
            ::close(client);
        }
    }

    int m_socket { -1 };
    int m_port { 0 };
    std::atomic<bool> m_stopping { false };
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    int m_status { 200 };
    std::string m_contentType;
    std::string m_body;
};

// A printer's basic facts as the help service asks for them: known at once,
// or answered on the run loop after being asked for.
class PrinterFacts : public MPBasicDeviceInfo {
public:
    std::map<std::string, std::string> known;
    std::map<std::string, std::string> onRequest;
    int requested { 0 };

    std::optional<AttributeNames> supportedAttributeNames() const override
    {
        return AttributeNames { "makeAndModel", "productNumber", "serialNumber", "language", "region" };
    }
    platform::Value attributeWithName(const std::optional<std::string>& name) const override
    {
        if (name && known.count(*name))
            return platform::Value(known.at(*name));
        return {};
    }
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name) override
    {
        ++requested;
        // The block runs in a later turn of the run loop, when a test may have dropped the facts
        // already; the weak pointer is checked before the captured this is touched.
        std::weak_ptr<MPInfo> weak = std::static_pointer_cast<MPInfo>(shared_from_this());
        auto key = name.value_or("");
        platform::RunLoop::current()->perform([this, weak, key] {
            if (!weak.lock())
                return;
            if (onRequest.count(key)) {
                // Stored before the notice goes out, so that whoever reads the attribute in
                // response already finds the value.
                known[key] = onRequest[key];
                postDidRetrieveAttributeWithName(key);
            } else {
                postDidFailWithError(MPInfo::attributeUnavailableError(), key);
            }
        });
    }
};

// Holds the facts of the running test. A static inside a function is made at first use, so the
// order of static initialisation does not matter.
std::shared_ptr<PrinterFacts>& installedFacts()
{
    static std::shared_ptr<PrinterFacts> facts;
    return facts;
}

// Registered once, during static initialisation. The lambda looks the holder up at each call, so a
// test gets the object its own SetUp put there.
const bool kFactsInstalled = MPBasicDeviceInfo::registerRealisation([](const std::shared_ptr<MPDevice>&) {
    return std::static_pointer_cast<MPBasicDeviceInfo>(installedFacts());
});

struct Finished {
    bool called { false };
    std::optional<platform::URL> url;
    std::optional<platform::Error> error;
};

class InteractiveHelp : public ::testing::Test {
protected:
    // The facts are in place before the device is made, in case it asks for them. LC_ALL fixes the
    // region to AT whatever the machine's own locale.
    void SetUp() override
    {
        ASSERT_TRUE(kFactsInstalled);
        ASSERT_GT(server.port(), 0) << "no loopback socket";
        installedFacts() = std::make_shared<PrinterFacts>();
        installedFacts()->known = { { "productNumber", "K7G18A" }, { "makeAndModel", "Inkjet 3830" } };
        device = MPDevice::initWithModelName("Inkjet 3830", "Office", "SN123");
        platform::environment::set("LC_ALL", "de_AT.UTF-8");
    }

    void TearDown() override
    {
        platform::environment::unset("LC_ALL");
        installedFacts() = nullptr;
    }

    // Points the session at the stub but leaves the API key as configured, so that tests can check
    // the key too. The null of a refused create is passed on.
    std::shared_ptr<MPInteractiveHelpURLFetchSession> makeSession(const std::string& reference = "PaperJam")
    {
        auto session = MPInteractiveHelpURLFetchSession::create(device, reference);
        if (session)
            session->setServiceRootURL(server.root());
        return session;
    }

    // Turns the main run loop until the completion has run, because it is delivered there and a
    // plain wait would block it. After 30 seconds it gives up and leaves called false.
    Finished run(const std::shared_ptr<MPInteractiveHelpURLFetchSession>& session)
    {
        Finished finished;
        session->startSessionWithCompletion([&](std::shared_ptr<MPFetchSession>, const std::optional<platform::URL>& url,
                                                const std::optional<platform::Error>& error) {
            finished.called = true;
            finished.url = url;
            finished.error = error;
        });
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!finished.called && std::chrono::steady_clock::now() < limit)
            platform::RunLoop::main()->runInMode(platform::kDefaultRunLoopMode, 0.05, true);
        return finished;
    }

    // The request target of the last request the service saw.
    std::string lastTarget()
    {
        auto requests = server.requests();
        if (requests.empty())
            return {};
        const auto& head = requests.back();
        // For a head that begins "GET /a HTTP/1.1" the first space is at 3, so start is 4; the
        // next space is at 6, and the two characters from 4 are the target "/a".
        auto start = head.find(' ') + 1;
        return head.substr(start, head.find(' ', start) - start);
    }

    HelpServiceStub server;
    std::shared_ptr<MPDevice> device;
};

// The six segments after the root are the language, the region AT from LC_ALL, the product number,
// the make and model with its space as %20, the referrer word and the reference.
TEST_F(InteractiveHelp, TheQuestionCarriesSixSegmentsAndTheConfiguredKey)
{
    server.reply(200, "application/json", "\"https://help.example.com/page/42\"");
    auto session = makeSession();
    ASSERT_TRUE(session);
    auto finished = run(session);
    ASSERT_TRUE(finished.called);
    ASSERT_TRUE(finished.url) << (finished.error ? finished.error->domain() : "");
    EXPECT_EQ(finished.url->absoluteString(), "https://help.example.com/page/42");
    EXPECT_EQ(lastTarget(), "/mns/api/v1/help/" + NSLocale_Additions::deviceLanguageCode() + "/AT/K7G18A/Inkjet%203830/wqz/PaperJam");
    auto head = server.requests().back();
    auto configured = MPHelpServiceConfiguration::fromResources();
    EXPECT_EQ(configured.apiKey, "3d1c0a86-5f42-4e9b-a7d3-90c8b12e6f04") << "the key is a setting with the service's value";
    EXPECT_NE(head.find("x-Api-Key: " + configured.apiKey + "\r\n"), std::string::npos) << head;
    EXPECT_FALSE(session->hasBackgroundActivity());
}

// With the product number missing, the builder has to wait for the notice from the run loop. One
// ask must be enough, and the late value must land in its usual place.
TEST_F(InteractiveHelp, APrinterFactThatMustBeAskedForFinishesAfterTheAnswer)
{
    installedFacts()->known.erase("productNumber");
    installedFacts()->onRequest["productNumber"] = "B9X12";
    server.reply(200, "application/json; charset=utf-8", "\"https://help.example.com/p\"");
    auto finished = run(makeSession());
    EXPECT_EQ(installedFacts()->requested, 1);
    ASSERT_TRUE(finished.url);
    EXPECT_NE(lastTarget().find("/B9X12/Inkjet%203830/"), std::string::npos) << lastTarget();
}

// A slash, question mark or hash inside a fact must not split or end the path: "../../admin"
// becomes the single segment "..%2F..%2Fadmin". A fact that is only "." or ".." has its dots
// escaped too, since path normalisation would otherwise remove it or climb a level. The ü turns
// into its UTF-8 bytes, %C3%BC.
TEST_F(InteractiveHelp, EachPrinterFactIsOneSegmentWhatEverItHolds)
{
    struct Case {
        std::string productNumber;
        std::string makeAndModel;
        std::string expectedTail;
    };
    for (const Case& c : {
             Case { "../../admin", "Inkjet/3830", "/..%2F..%2Fadmin/Inkjet%2F3830/wqz/PaperJam" },
             Case { "..", ".", "/%2E%2E/%2E/wqz/PaperJam" },
             Case { "K7G?x=1#f", "Inkjet 3830 ü", "/K7G%3Fx%3D1%23f/Inkjet%203830%20%C3%BC/wqz/PaperJam" },
         }) {
        installedFacts()->known = { { "productNumber", c.productNumber }, { "makeAndModel", c.makeAndModel } };
        server.reply(200, "application/json", "\"https://help.example.com/p\"");
        auto finished = run(makeSession());
        ASSERT_TRUE(finished.called);
        auto target = lastTarget();
        EXPECT_TRUE(target.starts_with("/mns/api/v1/help/")) << target;
        EXPECT_TRUE(target.ends_with(c.expectedTail)) << target;
    }
}

TEST_F(InteractiveHelp, RepliesWithoutAUsablePageAddressFailAsDocumented)
{
    struct Case {
        const char* name;
        int status;
        std::string contentType;
        std::string body;
        std::optional<std::string> url; // else the error domain below
        std::string errorDomain;
    };
    // Each entity from b on holds ten of the one before: a is 35 characters, b 350, and g a
    // million copies of a, so 35 million characters if expanded.
    const std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n <!ENTITY a \"https://help.example.com/aaaaaaaaaa\">\n"
                             " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                             " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
                             " <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n <!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n]>\n<r>&g;</r>";
    // Expanding x would put the contents of a local file into the address.
    const std::string external = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [ <!ENTITY x SYSTEM \"file:///etc/hostname\"> ]>\n<r>https://help.example.com/&x;</r>";
    // The declared default for href must not count: the address comes from the root's text.
    const std::string defaulted = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [ <!ATTLIST r href CDATA \"https://evil.example.com/\"> ]>\n<r>https://help.example.com/x</r>";
    for (const Case& c : {
             Case { "JSON string", 200, "application/json", "\"https://help.example.com/ok\"", "https://help.example.com/ok", "" },
             Case { "JSON object", 200, "application/json", "{\"url\":\"https://help.example.com/ok\"}", std::nullopt, kMPFetchSessionInitiatorErrorDomain },
             Case { "JSON array", 200, "application/json", "[\"https://help.example.com/ok\"]", std::nullopt, kMPFetchSessionInitiatorErrorDomain },
             Case { "broken JSON", 200, "application/json", "\"https://help", std::nullopt, "NSCocoaErrorDomain" },
             Case { "XML root text", 200, "application/xml", "<r><a>https://help.example.com/</a><b>xml</b></r>", "https://help.example.com/xml", "" },
             Case { "text/xml", 200, "text/xml", "<r>https://help.example.com/xml</r>", std::nullopt, kMPFetchSessionInitiatorErrorDomain },
             Case { "entity bomb", 200, "application/xml", bomb, std::nullopt, kMPFetchSessionInitiatorErrorDomain },
             Case { "external entity", 200, "application/xml", external, std::nullopt, kMPFetchSessionInitiatorErrorDomain },
             Case { "DTD attribute", 200, "application/xml", defaulted, "https://help.example.com/x", "" },
             Case { "not XML", 200, "application/xml", "https://help.example.com/x", std::nullopt, kMPFetchSessionInitiatorErrorDomain },
             Case { "status 404", 404, "application/json", "\"https://help.example.com/ok\"", std::nullopt, kMPFetchSessionInitiatorErrorDomain },
         }) {
        server.reply(c.status, c.contentType, c.body);
        auto started = std::chrono::steady_clock::now();
        auto finished = run(makeSession());
        ASSERT_TRUE(finished.called) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.name;
        EXPECT_NE(static_cast<bool>(finished.url), static_cast<bool>(finished.error)) << c.name << ": exactly one is set";
        if (c.url) {
            ASSERT_TRUE(finished.url) << c.name;
            EXPECT_EQ(finished.url->absoluteString(), *c.url) << c.name;
        } else {
            ASSERT_TRUE(finished.error) << c.name;
            EXPECT_EQ(finished.error->domain(), c.errorDomain) << c.name;
            EXPECT_EQ(finished.url, std::nullopt) << c.name;
        }
    }
}

// Puts other settings into a temporary resources folder and checks that a session made afterwards
// sends their key. The session's root is still the stub, so the root in those settings is not
// contacted.
TEST_F(InteractiveHelp, TheKeyComesFromTheSettingNotFromTheProgram)
{
    char folder[] = "/tmp/help-service-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    std::string previous = std::getenv("STEWARD_RESOURCES") ? std::getenv("STEWARD_RESOURCES") : "";
    {
        std::FILE* file = std::fopen((std::string(folder) + "/HelpService.plist").c_str(), "w");
        ASSERT_TRUE(file);
        std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                   "<key>MPHelpServiceRootURL</key><string>https://help.example.com/mns/api/v1/help</string>"
                   "<key>MPHelpServiceAPIKey</key><string>00000000-1111-2222-3333-444444444444</string></dict></plist>\n",
            file);
        std::fclose(file);
    }
    platform::environment::set("STEWARD_RESOURCES", folder);
    // The main bundle is reset after the variable changes, so that the settings are looked up in
    // the new folder.
    platform::Bundle::resetMainBundleForTesting();
    server.reply(200, "application/json", "\"https://help.example.com/ok\"");
    auto finished = run(makeSession());
    // Put back before the assertions, since a failing ASSERT leaves the test at once and would
    // hand the temporary folder on to later tests.
    if (previous.empty())
        platform::environment::unset("STEWARD_RESOURCES");
    else
        platform::environment::set("STEWARD_RESOURCES", previous.c_str());
    platform::Bundle::resetMainBundleForTesting();
    std::remove((std::string(folder) + "/HelpService.plist").c_str());
    ::rmdir(folder);
    ASSERT_TRUE(finished.url);
    EXPECT_NE(server.requests().back().find("x-Api-Key: 00000000-1111-2222-3333-444444444444\r\n"), std::string::npos);
}

TEST_F(InteractiveHelp, NoSessionWithoutADeviceOrReferenceAndNoLanguageGivesDefaults)
{
    EXPECT_FALSE(MPInteractiveHelpURLFetchSession::create(device, ""));
    EXPECT_FALSE(MPInteractiveHelpURLFetchSession::create(nullptr, "PaperJam"));
    // The locale C names no region, which brings out the fallback "us". LC_ALL outranks the other
    // two variables; they are removed as well so that no region can come from them.
    platform::environment::set("LC_ALL", "C");
    platform::environment::unset("LANG");
    platform::environment::unset("LC_MESSAGES");
    EXPECT_EQ(MPFetchPageURLBuilder::mobileDeviceRegion(), "us");
    EXPECT_FALSE(MPFetchPageURLBuilder::mobileDeviceLanguage().empty());
}

// The make and model is neither known nor due on request, so the facts post a failure. The
// completion must get an error in the builder's domain, with no request sent.
TEST_F(InteractiveHelp, ABuilderFailureReportsTheBuilderError)
{
    installedFacts()->known.erase("makeAndModel"); // asked for, then unavailable
    auto finished = run(makeSession());
    ASSERT_TRUE(finished.error);
    EXPECT_EQ(finished.error->domain(), kMPFetchURLBuilderErrorDomain);
    EXPECT_TRUE(server.requests().empty()) << "nothing is sent";
}

} // namespace interactive_help_test
