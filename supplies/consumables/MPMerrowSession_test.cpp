// Re-ordering against the printer simulator: the ticket, the event
// body (read by jq), and the session's post to a loopback sink with its key
// beside the landing-page address.

#include "supplies/consumables/MPMerrowSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "core/values/NSString+MPExtension.h"
#include "devices/MPDevice.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/UserDefaults.h"
#include "supplies/MPWebServiceUtility.h"
#include "supplies/consumables/MPMerrowSessionPayloadGenerator.h"
#include "supplies/shopping/SFSTicket.h"
#include "tova/testing/TOVASimulatorSession.h"

namespace merrow_session_test {

using platform::testing::spinUntil;
using tovatest::TOVASimulatorSession;

// The path under the service root that the post goes to. The POST test searches the sink's log for
// it, and the configuration test expects it behind the default root.
constexpr const char* kEventPath = "/MNS/API/v2/events/buildwithpreferenceid";

// Runs a program on a text and gives its exit status.
int runWithInput(const std::string& command, const std::string& input)
{
    // The process id in the name keeps test programs that run side by side apart. Calls within one
    // process reuse the name, which works because each call removes its file before it returns.
    auto file = std::filesystem::temp_directory_path() / ("merrow-" + std::to_string(::getpid()) + ".txt");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the command reads it.
    std::ofstream(file, std::ios::binary) << input;
    // The command goes through the shell, so filters must carry their own single quotes, and the
    // file comes last as the argument. Output is thrown away; the callers judge by the exit status
    // alone.
    int status = std::system((command + " " + file.string() + " >/dev/null 2>&1").c_str());
    std::filesystem::remove(file);
    // std::system gives a wait status, not an exit code. A shell ended by a signal gives -1, which
    // cannot pass for the 0 that callers expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A locale for the test's length.
class LocaleScope {
public:
    explicit LocaleScope(const char* locale)
    {
        // The old value is copied into a string before the variable changes, since the pointer
        // from getenv may not survive the change.
        if (const char* old = std::getenv("LC_ALL"))
            m_old = old;
        platform::environment::set("LC_ALL", locale);
    }
    ~LocaleScope()
    {
        // An absent variable is told from an empty one: without an old value it is removed again,
        // not set to "".
        if (m_old)
            platform::environment::set("LC_ALL", m_old->c_str());
        else
            platform::environment::unset("LC_ALL");
    }

private:
    std::optional<std::string> m_old;
};

class MerrowSession : public testing::Test {
protected:
    void SetUp() override
    {
        session.setUp();
        device = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Demo"),
            std::string("Virtual_EXAMPLE0000001"));
        // The address is given apart from the name and serial number. NoTicketNoBody leaves this
        // step out to get a printer without one.
        device->setIPAddresses({ TOVASimulatorSession::printerAddress() });
    }
    void TearDown() override
    {
        device.reset();
        session.tearDown();
    }
    // What the generator's completion gave. Both fields are empty when no answer came within the
    // wait.
    struct Payload {
        std::optional<platform::Data> body;
        std::optional<platform::Error> error;
    };
    // Turns the generator's callback into a return value. The outer optional stays empty until the
    // callback runs, so the wait can tell "no answer yet" from an answer that holds just an error.
    Payload generate(const std::shared_ptr<MPDevice>& printer)
    {
        auto generator = MPMerrowSessionPayloadGenerator::create(printer, "REF-7");
        EXPECT_TRUE(generator);
        std::optional<Payload> payload;
        generator->generatePayloadWithCompletion([&](const std::optional<platform::Data>& body, const std::optional<platform::Error>& error) {
            payload = Payload { body, error };
        });
        EXPECT_TRUE(spinUntil([&] { return payload.has_value(); }, 60));
        return payload.value_or(Payload {});
    }

    TOVASimulatorSession session;
    std::shared_ptr<MPDevice> device;
};

// The ticket's own tests cover its contents; here it is the one the
// session's payload carries, made for the printer's address.
TEST_F(MerrowSession, TheTicketIsMadeForThePrintersAddress)
{
    auto ticket = SFSTicket::ticketForPrinterAddress("127.0.0.1");
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->printerURL().absoluteString(), TOVASimulatorSession::printer().baseURL() + "/");
    // The outer optional says that the block has run, the inner one holds its error. After the
    // wait, a false inner value means that the ticket loaded without error.
    std::optional<std::optional<platform::Error>> outcome;
    ticket->startDataLoadingWithCompletionBlock([&](const std::optional<platform::Error>& error) { outcome = error; });
    // The start returns before the data is there, so the XML is read after the block has run.
    EXPECT_TRUE(ticket->isDataLoadingInProgress());
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }, 60));
    EXPECT_FALSE(*outcome);
    ASSERT_TRUE(ticket->XMLRepresentation());
    const std::string xml = *ticket->XMLRepresentation();
    // xmllint exits with 0 when the text is well-formed XML; --noout keeps it from printing the
    // document.
    EXPECT_EQ(runWithInput("xmllint --noout", xml), 0) << xml;
    EXPECT_NE(xml.find("<ss:Referrer type=\"x-referrer-path\">vqplugin/loi</ss:Referrer>"), std::string::npos) << xml;

    EXPECT_FALSE(SFSTicket::ticketForPrinterAddress(""));
    EXPECT_FALSE(SFSTicket::URLForPrinterAddress(""));
}

TEST_F(MerrowSession, TheBodyCarriesTheTicketEncodedAndWhoAsks)
{
    struct Case {
        const char* locale;
        platform::UserInterfaceIdiom idiom;
        const char* filter;
    };
    // The first filter compares the whole requestor, taking the version from the body itself so
    // that its value does not matter. The second looks at the three fields that change with tablet
    // and locale. The locale "fr" names no region, so there the country key must be absent, not
    // empty.
    const Case cases[] = {
        { "en_US.UTF-8", platform::UserInterfaceIdiom::Phone,
            R"(.requestor == {"referrer":"wqz","deviceType":"Phone","os":"iOS","version":.requestor.version,"country":"US","language":"en"})" },
        { "fr_FR.UTF-8", platform::UserInterfaceIdiom::Pad,
            R"(.requestor.deviceType == "Tablet" and .requestor.country == "FR" and .requestor.language == "fr")" },
        { "fr", platform::UserInterfaceIdiom::Phone, R"((.requestor | has("country") | not) and .requestor.language == "fr")" },
    };
    for (const Case& c : cases) {
        // The scope ends with each pass of the loop, so a case starts from the locale the test
        // program was given.
        LocaleScope locale(c.locale);
        platform::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        auto payload = generate(device);
        // The idiom is put back before the first assertion, since a failing ASSERT leaves the
        // function and would pass the override on to later tests.
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
        ASSERT_TRUE(payload.body) << c.locale;
        const std::string body = platform::stringFromData(*payload.body);
        EXPECT_EQ(body.find('\n'), std::string::npos) << "compact";
        // With -e, jq exits with 0 when its last result is neither false nor null. The count of 4
        // leaves room for eventType, referenceId, requestor and ticket and nothing else.
        EXPECT_EQ(runWithInput("jq -e '.eventType == \"LOI\" and .referenceId == \"REF-7\" and (keys | length) == 4'", body), 0) << body;
        EXPECT_EQ(runWithInput("jq -e '" + std::string(c.filter) + "'", body), 0) << c.locale << ": " << body;
        // The class holds the unreserved characters and the percent sign. A raw "<", "&" or space
        // in the ticket would fail it.
        EXPECT_EQ(runWithInput("jq -e '.ticket | test(\"^[A-Za-z0-9%._~-]+$\")'", body), 0) << "every reserved character escaped";
        // "%3C%3Fxml" is "<?xml" escaped once; a second escaping would begin with "%253C".
        EXPECT_EQ(runWithInput("jq -e '.ticket | startswith(\"%3C%3Fxml\")'", body), 0);
    }
}

TEST_F(MerrowSession, NoTicketNoBody)
{
    // No address is set on this printer, so the generator has nothing to make a ticket for.
    auto bare = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Bare"), std::string("SIM2"));
    auto noAddress = generate(bare);
    EXPECT_FALSE(noAddress.body);
    ASSERT_TRUE(noAddress.error);
    EXPECT_EQ(noAddress.error->domain(), "MPMerrowSessionPayloadGenErrorDomain");
    EXPECT_EQ(noAddress.error->code(), 1);

    // A printer whose discovery tree cannot be read gives no ticket.
    testsupport::PrinterSimulator::Fault failing;
    // The simulator drops the connection while it answers for the discovery tree, so loading
    // starts and then fails.
    failing.body = testsupport::PrinterSimulator::BodyFault::DropConnection;
    TOVASimulatorSession::printer().setFault("/DevMgmt/DiscoveryTree.xml", failing);
    auto failed = generate(device);
    EXPECT_FALSE(failed.body);
    ASSERT_TRUE(failed.error);
    // A missing address and a failed load give the same code, so a caller cannot tell them apart
    // by it.
    EXPECT_EQ(failed.error->code(), 1) << "a failed ticket";

    // A missing printer or an empty reference is refused at creation, before a completion could
    // report it.
    EXPECT_FALSE(MPMerrowSessionPayloadGenerator::create(nullptr, "REF"));
    EXPECT_FALSE(MPMerrowSessionPayloadGenerator::create(device, ""));
}

TEST_F(MerrowSession, TheEventIsPostedWithTheKeyAndTheLandingPageComesBack)
{
    // The sink stands in for the web service on another loopback address than the printer's, which
    // keeps the two request logs apart. Its port is read back after the start.
    testsupport::PrinterSimulator sink({ {}, "127.0.0.2", 0, false });
    ASSERT_TRUE(sink.start());
    const std::string root = "http://127.0.0.2:" + std::to_string(sink.port());
    auto merrow = MPMerrowSession::create(device);
    ASSERT_TRUE(merrow);
    // The root and the key are set before the session starts, so that it uses them in place of the
    // defaults.
    merrow->setServiceRootURL(root);
    merrow->setAPIKey("key-for-tests");
    // The user allows the printer's information to be sent.
    platform::UserDefaults::standardUserDefaults()->setBool(true, MPWebServiceUtility::kPrinterInformationAllowKey);
    std::optional<std::optional<platform::URL>> landing;
    merrow->startSessionWithCompletion([&](std::shared_ptr<MPFetchSession>, const std::optional<platform::URL>& url,
                                           const std::optional<platform::Error>&) { landing = url; });
    ASSERT_TRUE(spinUntil([&] { return landing.has_value(); }, 60));
    ASSERT_TRUE(*landing);
    // rfind with position 0 matches at the very beginning or not at all, so this checks a prefix.
    EXPECT_EQ(landing->value().absoluteString().rfind(root + "/slp/direct/", 0), 0u) << landing->value().absoluteString();
    EXPECT_NE(landing->value().absoluteString().find("/" + merrow->requestReferenceID() + "/"), std::string::npos);

    // The ticket answers on this (main) thread's run loop: the wait spins it.
    ASSERT_TRUE(spinUntil([&] {
        // The 0 asks for a look at the log without waiting. A wait in here would hold up the
        // thread whose run loop has to deliver the ticket.
        return sink.waitForLog([](const auto& log) {
            for (const auto& request : log)
                if (request.method == "POST" && request.path == kEventPath)
                    return true;
            return false;
        }, 0);
    }, 60));
    // The request is copied out of the log, and the checks below work on the copy.
    testsupport::PrinterSimulator::Request post;
    for (const auto& request : sink.requests())
        if (request.path == kEventPath)
            post = request;
    EXPECT_EQ(post.headers["x-api-key"], "key-for-tests");
    EXPECT_EQ(post.headers["content-type"], "application/json; charset=UTF-8");
    // The posted reference is the one found in the landing page's path, which ties the event to
    // the page.
    EXPECT_EQ(runWithInput("jq -e '.eventType == \"LOI\" and .referenceId == \"" + merrow->requestReferenceID() + "\"'", post.body), 0)
        << post.body;
    // The landing page comes back apart from the post's end, so the sink must keep answering until
    // the background work is over.
    ASSERT_TRUE(spinUntil([&] { return !merrow->hasBackgroundActivity(); }, 60)) << "the answer ends the background work";
    sink.stop();
    // The standard defaults are shared by the whole process, so the permission is taken out again
    // for the tests that follow.
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(MPWebServiceUtility::kPrinterInformationAllowKey);
}

// Stands outside the fixture, since it reads settings and sends nothing, and so needs no
// simulator.
TEST(MPMerrowSessionConfiguration, TheDefaultsNameTheServiceAndItsKey)
{
    auto device = MPDevice::initWithModelName(std::string("Model"), std::string("Name"), std::string("SN"));
    auto merrow = MPMerrowSession::create(device);
    ASSERT_TRUE(merrow);
    EXPECT_EQ(merrow->serviceRootURL(), "https://supplies.example.com");
    // The key is a setting now ("MPMerrowServiceAPIKey" of the Defaults
    // resource), with the value the application always sent.
    EXPECT_EQ(merrow->apiKey(), "3d1c0a86-5f42-4e9b-a7d3-90c8b12e6f04");
    EXPECT_EQ(merrow->eventEndpoint(), "https://supplies.example.com/MNS/API/v2/events/buildwithpreferenceid");
    EXPECT_FALSE(MPMerrowSession::create(nullptr));
}

} // namespace merrow_session_test
