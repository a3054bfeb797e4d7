// Service discovery against a real avahi-daemon in a private network
// namespace (run through tests/support/netns-avahi.sh).
#include "platform/net/NetServiceBrowser.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/net/Socket.h"
#include "platform/net/SocketAddress.h"
#include "platform/net/SocketStreams.h"
#include "tests/support/ServiceDiscoveryFixture.h"

using namespace platform;

namespace {

// NetService and the browser take the type with its final dot; PublishedService is given it
// without one.
constexpr const char* kType = "_pdl-datastream._tcp.";

// Runs this thread's run loop in short slices until the condition holds, since delegate calls
// arrive only while the loop runs. The condition is tested before the deadline, so one that
// already holds returns true without running the loop. A false result means the time ran out.
bool runUntil(const std::function<bool()>& done, double seconds = 15)
{
    auto deadline = Date::now().addingTimeInterval(seconds);
    while (!done()) {
        if (Date::now() > deadline)
            return false;
        RunLoop::current()->runInMode(kDefaultRunLoopMode, 0.05, true);
    }
    return true;
}

struct BrowserEvents : NetServiceBrowserDelegate {
    std::vector<std::string> found;
    std::vector<std::string> removed;
    // Filled together with found, so the same index gives a name and its service.
    std::vector<std::shared_ptr<NetService>> services;
    std::set<std::thread::id> threads;
    bool willSearch { false };
    bool stopped { false };
    std::optional<Value> failure;

    void netServiceBrowserWillSearch(NetServiceBrowser&) override { willSearch = true; }
    void didNotSearch(NetServiceBrowser&, const Value& error) override { failure = error; }
    void didFindService(NetServiceBrowser&, const std::shared_ptr<NetService>& service, bool) override
    {
        threads.insert(std::this_thread::get_id());
        found.push_back(service->name());
        services.push_back(service);
    }
    void didRemoveService(NetServiceBrowser&, const std::shared_ptr<NetService>& service, bool) override
    {
        threads.insert(std::this_thread::get_id());
        removed.push_back(service->name());
    }
    void netServiceBrowserDidStopSearch(NetServiceBrowser&) override { stopped = true; }
    bool has(const std::vector<std::string>& names, const std::string& name) const
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
};

// One failure field serves both resolving and publishing. Tests wait for success or failure, so an
// error ends the wait at once instead of using up the full 15 seconds.
struct ServiceEvents : NetServiceDelegate {
    bool resolved { false };
    bool published { false };
    std::optional<Value> failure;
    void netServiceDidResolveAddress(NetService&) override { resolved = true; }
    void didNotResolve(NetService&, const Value& error) override { failure = error; }
    void netServiceDidPublish(NetService&) override { published = true; }
    void didNotPublish(NetService&, const Value& error) override { failure = error; }
};

class ServiceDiscovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so a machine without the daemon setup
        // reports skipped tests, not failed ones.
        if (auto reason = testsupport::serviceDiscoveryUnavailableReason())
            GTEST_SKIP() << *reason;
    }
};

TEST_F(ServiceDiscovery, BrowseResolveAndRemovalOnTheBrowsingThread)
{
    testsupport::PublishedService printer("Office Printer", "_pdl-datastream._tcp", 9100,
        { "ty=VQ Rowlite T77dn", "usb_MFG=VQ", "usb_CLS=PRINTER", "note=2nd floor" });
    ASSERT_TRUE(printer.publish());

    // The browser lives on a thread of its own with its own run loop.
    std::thread browsing([&] {
        // The browser holds its delegate weakly, so this pointer must last as long as events are
        // expected.
        auto events = std::make_shared<BrowserEvents>();
        auto browser = std::make_shared<NetServiceBrowser>();
        browser->setDelegate(events);
        browser->searchForServicesOfType(kType, "local.");
        // The call comes from within searchForServicesOfType, so no run loop turn is needed before
        // the check.
        EXPECT_TRUE(events->willSearch);
        // A failed ASSERT here returns from the lambda only; the thread ends and the join below is
        // still reached.
        ASSERT_TRUE(runUntil([&] { return events->has(events->found, "Office Printer"); }));
        auto service = events->services[std::find(events->found.begin(), events->found.end(), "Office Printer") - events->found.begin()];
        EXPECT_EQ(service->type(), kType);
        EXPECT_EQ(service->domain(), "local.");

        auto serviceEvents = std::make_shared<ServiceEvents>();
        service->setDelegate(serviceEvents);
        // Shorter than the 15 seconds of runUntil, so a time-out shows up as a recorded failure
        // before the wait gives up.
        service->resolveWithTimeout(4.0);
        ASSERT_TRUE(runUntil([&] { return serviceEvents->resolved || serviceEvents->failure; }));
        ASSERT_TRUE(serviceEvents->resolved);
        EXPECT_EQ(service->port(), 9100);
        EXPECT_EQ(service->hostName(), "steward-test.local.");
        bool hasVethAddress = false;
        for (const Data& address : service->addresses()) {
            EXPECT_TRUE(isAddressRecord(address));
            EXPECT_EQ(addressRecordPort(address), 9100);
            // The service may list several addresses in any order; one match is enough.
            hasVethAddress |= addressRecordText(address) == "10.213.7.1";
        }
        // The lambda that lists the addresses runs only when the check fails.
        EXPECT_TRUE(hasVethAddress) << [&] { std::string s; for (auto& a : service->addresses()) s += addressRecordText(a) + " "; return s; }();
        Value txt = NetService::dictionaryFromTXTRecordData(service->TXTRecordData());
        ASSERT_TRUE(txt.isDictionary());
        EXPECT_EQ(stringFromData(*txt["ty"].asData()), "VQ Rowlite T77dn");
        EXPECT_EQ(stringFromData(*txt["note"].asData()), "2nd floor");
        EXPECT_EQ(stringFromData(*txt["usb_CLS"].asData()), "PRINTER");

        printer.withdraw();
        // The removal comes when the last interface and protocol pair for the name is gone, so it
        // may trail the withdrawal.
        ASSERT_TRUE(runUntil([&] { return events->has(events->removed, "Office Printer"); }));
        // Equality with a set of one id shows that the found and removed calls all came on this
        // thread.
        EXPECT_EQ(events->threads, std::set<std::thread::id> { std::this_thread::get_id() });
        browser->stop();
        // stop() calls the delegate before it returns, so there is nothing to wait for.
        EXPECT_TRUE(events->stopped);
    });
    // The lambda uses printer by reference, so the thread must end before printer goes out of
    // scope.
    browsing.join();
}

TEST_F(ServiceDiscovery, PublishedServicesAreFoundAndNameCollisionsReported)
{
    auto first = NetService::create("local.", kType, "Steward Share", 8080);
    first->setTXTRecordData(NetService::dataFromTXTRecordDictionary(Value::dictionary({ { "path", "/dav" } })));
    auto firstEvents = std::make_shared<ServiceEvents>();
    first->setDelegate(firstEvents);
    first->publish();
    ASSERT_TRUE(runUntil([&] { return firstEvents->published || firstEvents->failure; }));
    ASSERT_TRUE(firstEvents->published);

    auto events = std::make_shared<BrowserEvents>();
    auto browser = std::make_shared<NetServiceBrowser>();
    browser->setDelegate(events);
    // The empty domain is searched as "local.", where the service was published.
    browser->searchForServicesOfType(kType, "");
    ASSERT_TRUE(runUntil([&] { return events->has(events->found, "Steward Share"); }));

    // The same name from another process collides.
    testsupport::PublishedService other("Steward Share", "_pdl-datastream._tcp", 9100, {});
    // The first service is still published at this point, which is what makes the name taken.
    EXPECT_FALSE(other.publish(3));

    // Stopping the publisher has to reach the browser as a removal, although both run on this
    // thread's loop.
    first->stop();
    ASSERT_TRUE(runUntil([&] { return events->has(events->removed, "Steward Share"); }));
}

// The raw print channel: a found printer's streams reach its port.
TEST_F(ServiceDiscovery, AResolvedServiceGivesStreamsToItsPort)
{
    std::string received;
    // Holds the accepted sockets after the accept callback returns, so that they can go on
    // receiving.
    std::vector<std::shared_ptr<Socket>> connections;
    auto accept = [&](Socket&, const Socket::Event& event) {
        // The job may arrive in several pieces, so each one is appended.
        auto connection = Socket::createWithNative(event.nativeHandle, kSocketDataCallBack,
            [&](Socket&, const Socket::Event& data) { received += stringFromData(data.data); });
        connection->scheduleInRunLoop(RunLoop::current(), kDefaultRunLoopMode);
        connections.push_back(connection);
    };
    // The printer answers on both families, whichever address comes first.
    auto printerPort = Socket::create(kAddressFamilyIPv4, SocketType::Stream, kSocketAcceptCallBack, accept);
    ASSERT_EQ(printerPort->setAddress(wildcardAddressRecord(kAddressFamilyIPv4)), SocketError::Success);
    printerPort->scheduleInRunLoop(RunLoop::current(), kDefaultRunLoopMode);
    // No port was asked for above, so the one the system chose is read back and used again for
    // IPv6. The service announces a single port, which must therefore answer on both families.
    int port = addressRecordPort(*printerPort->copyAddress());
    auto printerPort6 = Socket::create(kAddressFamilyIPv6, SocketType::Stream, kSocketAcceptCallBack, accept);
    ASSERT_EQ(printerPort6->setAddress(wildcardAddressRecord(kAddressFamilyIPv6, static_cast<std::uint16_t>(port))), SocketError::Success);
    printerPort6->scheduleInRunLoop(RunLoop::current(), kDefaultRunLoopMode);

    testsupport::PublishedService printer("Raw Printer", "_pdl-datastream._tcp", port, { "ty=VQ Kalvex T77" });
    ASSERT_TRUE(printer.publish());
    // Without a port this makes a service to resolve. The name is known, so no browser is needed.
    auto service = NetService::create("local.", kType, "Raw Printer");
    auto events = std::make_shared<ServiceEvents>();
    service->setDelegate(events);
    service->resolveWithTimeout(4.0);
    ASSERT_TRUE(runUntil([&] { return events->resolved || events->failure; }));
    ASSERT_TRUE(events->resolved);

    std::shared_ptr<InputStream> input;
    std::shared_ptr<OutputStream> output;
    ASSERT_TRUE(service->getStreams(&input, &output));
    // Only the output side is scheduled and opened; the input stream is requested but not used.
    output->scheduleInRunLoop(RunLoop::current(), kDefaultRunLoopMode);
    output->open();
    // Also ends on Error, so a refused connection fails at once and the next check prints the
    // reason.
    ASSERT_TRUE(runUntil([&] { return output->streamStatus() == StreamStatus::Open || output->streamStatus() == StreamStatus::Error; }));
    ASSERT_EQ(output->streamStatus(), StreamStatus::Open) << (output->streamError() ? output->streamError()->localizedDescription() : "");
    // The hex escape stops at '%', which isn't a hex digit. The string has 19 bytes.
    std::string job = "\x1b%-12345X@PJL JOB\r\n";
    // The whole job must be accepted by one write; there is no loop to send a remainder.
    EXPECT_EQ(output->write(reinterpret_cast<const std::uint8_t*>(job.data()), job.size()), static_cast<long>(job.size()));
    output->close();
    // The stream is already closed here, so this also shows that bytes written before close()
    // still arrive. Missing or extra bytes would make the wait run out.
    ASSERT_TRUE(runUntil([&] { return received == job; }));
}

// Resolves a name that nobody publishes. With no answer to wait for, the 1 second limit must end
// the attempt and give the delegate the time-out code, -72007, well before runUntil gives up.
TEST_F(ServiceDiscovery, ResolvingAMissingServiceTimesOut)
{
    auto service = NetService::create("local.", kType, "Nobody Here");
    auto events = std::make_shared<ServiceEvents>();
    service->setDelegate(events);
    service->resolveWithTimeout(1.0);
    // An unexpected success ends the wait too, and the next check then fails without delay.
    ASSERT_TRUE(runUntil([&] { return events->failure.has_value() || events->resolved; }));
    ASSERT_TRUE(events->failure);
    EXPECT_EQ((*events->failure)[kNetServicesErrorCode].integerValue(), kNetServicesTimeoutError);
}

} // namespace
