// Raw print services: resolving through the printer's product
// configuration over the data model, and the typed-address print channel.

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "discovery/service/MPTCPIPRawService.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "platform/net/Stream.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVAErrors.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestScheduler.h"

using ::MPRawService;
using ::MPService;
using ::MPTCPIPRawService;
using platform::testing::spinUntil;
using testsupport::PrinterSimulator;

namespace {

// The tests count requests, swap the document and delay answers under this one path, so all of
// them look at the same resource in the simulator's log.
constexpr const char* kConfig = "/DevMgmt/ProductConfigDyn.xml";

// Counts both outcomes separately, so a test can tell one answer from two and a failure from
// silence. The error is overwritten on each failure, even by an empty one, so it speaks for the
// latest failure alone.
struct Listener : ::MPServiceDelegate {
    void serviceDidResolveAttributes(MPService&) override { ++resolved; }
    void serviceDidNotResolve(MPService&, const std::optional<platform::Error>& error) override
    {
        ++failed;
        lastError = error;
    }
    int resolved { 0 };
    int failed { 0 };
    std::optional<platform::Error> lastError;
};

// The default is the print port, which has no part in resolving: the configuration is asked on the
// HTTP port the fixture sets.
std::shared_ptr<MPIPAddress> printAddress(const char* text, unsigned port = 9100)
{
    return MPIPAddress::addressWithString(text, port);
}

// One simulator serves the whole suite, while the container folder, the network name and the
// listener are made afresh for each test, so that stored answers and counts do not carry over.
class RawServiceResolution : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        printer = new PrinterSimulator({ {}, "127.0.0.2", 0, false });
        ASSERT_TRUE(printer->start());
        // The port can be asked for only once the printer has started. From here on request
        // processors write it into their URLs in place of port 80.
        MPTOVARequestProcessor::setHTTPPortForTesting(printer->port());
    }
    static void TearDownTestSuite() { delete printer; }
    void SetUp() override
    {
        // The process number keeps two runs on the same machine out of each other's folder.
        root = std::filesystem::temp_directory_path() / ("tova-raw-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        platform::Container::setRoot(root.string());
        // A fixed network name makes the result independent of the WiFi the test machine is on.
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
        // The wait comes before the reset: an exchange left over from the test before could
        // otherwise still be logged after the log was emptied and spoil the request counts.
        printer->waitUntilIdle(10);
        printer->reset();
        listener = std::make_shared<Listener>();
    }
    void TearDown() override
    {
        // The scheduler goes first, and its thread is waited for, because a processor may still
        // write answers below the container root that is removed at the end.
        resetScheduler();
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
        platform::Container::setRoot("");
        std::filesystem::remove_all(root);
    }
    std::shared_ptr<MPTCPIPRawService> service(MPService::IPAddressList addresses)
    {
        auto made = MPTCPIPRawService::initWithIPAddresses(std::move(addresses));
        // The listener has to be in place before resolve(): with an empty address list the failure
        // is told inside that call.
        made->addDelegate(listener);
        return made;
    }
    // Either outcome ends the wait, so an unexpected failure shows up in the next check instead of
    // as a time-out.
    bool finished() const { return listener->resolved + listener->failed > 0; }
    // A new scheduler: new processors, no memory copies.
    static void resetScheduler()
    {
        // The thread is fetched before the reset, since afterwards the default scheduler is no
        // longer the one that owns it. It may be null, which the check below allows for.
        auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
        MPTOVARequestScheduler::resetDefaultRequestScheduler();
        if (thread)
            thread->waitUntilFinished();
    }

    static PrinterSimulator* printer;
    std::filesystem::path root;
    std::shared_ptr<Listener> listener;
};

PrinterSimulator* RawServiceResolution::printer = nullptr;

} // namespace

// Follows one resolution from a dead first address to the answering second one, then checks what
// the service took over: names, serial number, address order and identity.
TEST_F(RawServiceResolution, TheAnsweringAddressComesFirstWithSerialAndModel)
{
    // Nothing listens on 127.0.0.3; the printer answers on 127.0.0.2.
    auto raw = service({ printAddress("127.0.0.3"), printAddress("127.0.0.2") });
    EXPECT_EQ(raw->name(), std::nullopt) << "a typed address has no name before resolution";
    EXPECT_TRUE(raw->attemptPersistentConnection());
    raw->resolve();
    raw->resolve(); // while one runs: no second request
    EXPECT_TRUE(raw->isResolving());
    ASSERT_TRUE(spinUntil([&] { return finished(); }, 30));
    EXPECT_EQ(listener->resolved, 1);
    EXPECT_FALSE(raw->isResolving());
    EXPECT_EQ(raw->serialNumber(), "Virtual_EXAMPLE0000001");
    EXPECT_EQ(raw->makeAndModelName(), "Steward Demo Printer 100 series");
    EXPECT_EQ(raw->humanReadableName(), raw->makeAndModelName());
    EXPECT_EQ(raw->name(), raw->makeAndModelName());
    ASSERT_EQ(raw->IPAddresses().size(), 2u);
    EXPECT_TRUE(raw->IPAddresses().front()->isEqual(*printAddress("127.0.0.2")));
    EXPECT_EQ(raw->IPAddresses().front()->port(), 9100u) << "the print port is kept";
    EXPECT_FALSE(raw->attemptPersistentConnection());
    // The host resolver's try reached the printer; the service's own
    // request was answered from the memory copy it left.
    EXPECT_EQ(printer->requestCount(kConfig), 1u);

    // Made afresh for the same addresses (in the resolved order), it is the same service.
    auto fresh = MPTCPIPRawService::initWithIPAddresses({ printAddress("127.0.0.2"), printAddress("127.0.0.3") });
    EXPECT_TRUE(fresh->isEqual(*raw));
    EXPECT_EQ(fresh->hash(), raw->hash());
    // Order is part of a service's identity, so the same two addresses in the order first typed do
    // not equal the resolved service.
    EXPECT_FALSE(MPTCPIPRawService::initWithIPAddresses({ printAddress("127.0.0.3"), printAddress("127.0.0.2") })->isEqual(*raw));
}

// One listener hears all three services, so the failure count goes 1, 2, 3 and each wait names the
// count it expects next.
TEST_F(RawServiceResolution, FailuresAndConfigurationsWithoutSerial)
{
    auto empty = service({});
    empty->resolve();
    // There is no waiting here: the count must have risen by the time resolve() returns.
    EXPECT_EQ(listener->failed, 1) << "no addresses: at once";
    EXPECT_FALSE(listener->lastError);
    EXPECT_TRUE(empty->dataRepresentationsOfAddresses().empty());

    // The make and model is present and the serial number is missing, which shows that a model
    // name alone does not resolve a service.
    printer->setDocument(kConfig, "<p:ProductConfigDyn xmlns:p=\"p\"><p:ProductInformation>"
                                  "<MakeAndModel>Nameless</MakeAndModel></p:ProductInformation></p:ProductConfigDyn>");
    auto anonymous = service({ printAddress("127.0.0.2") });
    anonymous->resolve();
    ASSERT_TRUE(spinUntil([&] { return listener->failed == 2; }, 30));
    EXPECT_FALSE(listener->lastError) << "no serial number: not resolved, without error";
    EXPECT_FALSE(anonymous->serialNumber());

    // Nothing answers on either address, so the list is used up and the provider's own error has
    // to come through unchanged.
    auto dead = service({ printAddress("127.0.0.3"), printAddress("127.0.0.4") });
    dead->resolve();
    ASSERT_TRUE(spinUntil([&] { return listener->failed == 3; }, 30));
    ASSERT_TRUE(listener->lastError);
    EXPECT_TRUE(listener->lastError->is(kMPTOVAProviderDomain, kMPTOVAErrorNoHost)) << *listener->lastError;
    EXPECT_FALSE(dead->serialNumber());
}

TEST_F(RawServiceResolution, CancelledOrReleasedResolutionsTellNothing)
{
    // The delay keeps the answer from arriving before the cancel and the release below have
    // happened.
    printer->setFault(kConfig, { 0.3, 0, PrinterSimulator::BodyFault::None, -1, {} });
    auto cancelled = service({ printAddress("127.0.0.2") });
    cancelled->resolve();
    cancelled->cancel();
    EXPECT_FALSE(cancelled->isResolving());
    {
        // The scope ends while the resolution is running and drops the test's reference to the
        // service.
        auto released = service({ printAddress("127.0.0.2") });
        released->resolve();
    }
    EXPECT_FALSE(finished());
    EXPECT_FALSE(cancelled->serialNumber());

    // Answers come in the order asked; any answer to the stopped ones
    // would have come before this one.
    cancelled->resolve(); // starts over after a cancel
    ASSERT_TRUE(spinUntil([&] { return finished(); }, 30));
    // Exactly one success: an answer to either stopped resolution would have raised this count or
    // the failure count.
    EXPECT_EQ(listener->resolved, 1);
    EXPECT_EQ(listener->failed, 0);
}

// Runs the same course twice, stopping the first service once by cancel() and once by dropping it,
// since both must end the exchange on the wire.
TEST_F(RawServiceResolution, AStoppedResolutionFreesThePrinterForTheNextRequest)
{
    for (bool release : { false, true }) {
        SCOPED_TRACE(release ? "released" : "cancelled");
        // Without new processors the second round could be answered from the copy the first round
        // left in memory, and no request would reach the printer.
        resetScheduler();
        printer->resetLog();
        // The counts must start from zero again, or finished() would be true at once in the second
        // round.
        listener = std::make_shared<Listener>();
        // The first product configuration answer would take two minutes.
        printer->setFault(kConfig, { 120, 0, PrinterSimulator::BodyFault::None, 1, {} });
        auto stopped = service({ printAddress("127.0.0.2") });
        stopped->resolve();
        // Stopping must hit an exchange under way. Had the request still been queued, removing it
        // would prove nothing about the connection.
        ASSERT_TRUE(printer->waitForLog([](const auto& log) {
            return std::any_of(log.begin(), log.end(), [](const auto& request) { return request.path == kConfig; });
        }, 60));
        if (release)
            stopped.reset();
        else
            stopped->cancel();

        auto next = service({ printAddress("127.0.0.2") });
        next->resolve();
        // Well below the stopped exchange's 60 s idle limit.
        ASSERT_TRUE(spinUntil([&] { return finished(); }, 40)) << "the next request waited for the stopped one";
        EXPECT_EQ(listener->resolved, 1);
        EXPECT_EQ(next->serialNumber(), "Virtual_EXAMPLE0000001");
        // The printer saw the stopped exchange end unanswered.
        EXPECT_TRUE(printer->waitForLog([](const auto& log) {
            // The first entry for the path is the stopped request; the one that followed it has
            // the same path and must not be taken for it.
            auto first = std::find_if(log.begin(), log.end(), [](const auto& request) { return request.path == kConfig; });
            return first != log.end() && first->abandoned;
        }, 60));
    }
}

// Sends a job through a real TCP connection into a file and compares the bytes, so that losses,
// reordering and a wrong choice of address all show.
TEST(MPTCPIPRawService, PrintChannelCarriesTheBytesToTheFirstAddress)
{
    testsupport::TemporaryDirectory folder("raw-channel");
    int port = testsupport::freeLoopbackPort();
    std::string received = folder.file("received.bin");
    std::string log = folder.file("socat.log");
    testsupport::ChildProcess socat;
    ASSERT_TRUE(socat.start({ "socat", "-d", "-d", "-u", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
        "OPEN:" + received + ",creat,trunc" }, log));
    // socat serves one connection, so a probe would use it up; its notice
    // that it listens says when it is ready.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        // The second condition ends the wait early when socat could not start; the assertion that
        // follows then prints its log.
        return testsupport::readFile(log).find("listening on") != std::string::npos || !socat.isRunning();
    }, 30));
    ASSERT_TRUE(socat.isRunning()) << testsupport::readFile(log);

    // The second address is a decoy: the job arrives in the file only if the channel goes to the
    // first.
    auto raw = MPTCPIPRawService::initWithIPAddresses(
        { MPIPAddress::addressWithString("127.0.0.1", unsigned(port)), MPIPAddress::addressWithString("127.0.0.9", 9) });
    std::shared_ptr<platform::OutputStream> output;
    // Null says that no input stream is wanted; the print channel is used in one direction.
    ASSERT_TRUE(raw->getInputStream(nullptr, &output));
    ASSERT_TRUE(output);
    output->open();
    // An error counts as an end of the wait too, and the assertion below tells the two apart.
    ASSERT_TRUE(spinUntil([&] {
        return output->streamStatus() == platform::StreamStatus::Open || output->streamStatus() == platform::StreamStatus::Error;
    }, 30));
    ASSERT_EQ(output->streamStatus(), platform::StreamStatus::Open);
    std::string job = "\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n";
    job += std::string(100000, 'x');
    std::size_t sent = 0;
    // A write may take only part of what it is offered. The job is 34 + 100000 = 100034 bytes; if
    // the first call took 65536, the next would start there with 34498 left.
    while (sent < job.size()) {
        long n = output->write(reinterpret_cast<const std::uint8_t*>(job.data() + sent), job.size() - sent);
        // Zero or a negative count must stop the test, as the loop would otherwise not advance.
        ASSERT_GT(n, 0);
        sent += std::size_t(n);
    }
    // Closing ends the connection, upon which socat exits. The file is read after that exit, when
    // nothing more is written to it.
    output->close();
    ASSERT_TRUE(spinUntil([&] { return !socat.isRunning(); }, 30));
    EXPECT_EQ(testsupport::readFile(received), job);
}
