// The capabilities resolver against net-snmp's snmpd on a loopback port,
// answering from scenario files through a persistent pass script, and against a
// printer that answers nothing.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Capabilities/TRUXSNMPPrinterCapabilitiesResolver.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/SocketAddress.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SnmpAgent.h"

namespace trux_snmp_capabilities_test {

// Kept to a single line because set() writes a value as one line of its file. The tests expect it
// back unchanged after the "id:" prefix.
constexpr const char* kDeviceID = "MFG:Example;MDL:Example Model 1;CMD:PCL,PJL;CLS:PRINTER;";
// Lies under 1.3.6.1.4.1.64911, the first subtree handed to the pass script, so an answer to it
// shows that the script is running and not just snmpd.
constexpr const char* kCurrentJobOID = "1.3.6.1.4.1.64911.2.3.9.4.2.1.1.6.2.1.1.0";

// The printer as the resolver sees it: one IPv4 address and a name.
struct LoopbackPrinter : IMPNetService {
    std::vector<platform::Data> dataRepresentationsOfAddresses() const override
    {
        // Port 161 here is not where the agent listens; SetUp points the requests at the agent's
        // own port through setDestinationPortForTesting.
        return { *platform::ipv4AddressRecord("127.0.0.1", 161) };
    }
    std::optional<std::string> name() const override { return "printer"; }
};

// Writes down every report, in order.
struct Recorder : TRUXSNMPPrinterCapabilitiesResolverDelegate {
    std::vector<std::string> events;
    // Makes the delegate turn the duplex walk off from inside the device ID report, that is, after
    // the resolution has begun but before a media path is asked for.
    bool switchWalkOffOnDeviceID = false;
    void SNMPPrinterCapabilitiesResolverDidObtainDeviceID(TRUXSNMPPrinterCapabilitiesResolver& resolver,
        const std::optional<std::string>& deviceID) override
    {
        // A missing device ID becomes "id:nil", which keeps it distinct from an empty one,
        // recorded as "id:".
        events.push_back(deviceID ? "id:" + *deviceID : "id:nil");
        if (switchWalkOffOnDeviceID)
            resolver.setShouldCheckDuplexAvailability(false);
    }
    void SNMPPrinterCapabilitiesResolverDidCheckDuplexAvailability(TRUXSNMPPrinterCapabilitiesResolver&, bool available) override
    {
        events.push_back(available ? "duplex:yes" : "duplex:no");
    }
    void SNMPPrinterCapabilitiesResolverDidFinishResolving(TRUXSNMPPrinterCapabilitiesResolver&) override { events.push_back("finish"); }
    // Looks at the last event only, so a report arriving after the finish makes this false again.
    // A recorder used for a second resolution must have its events cleared first, or this is true
    // at once.
    bool finished() const { return !events.empty() && events.back() == "finish"; }
};

// snmpd on a free loopback port, serving the scenario folder's files.
class ScenarioAgent : public testsupport::SnmpAgent {
public:
    ScenarioAgent() : testsupport::SnmpAgent("snmpd-capabilities") { }
    bool start()
    {
        // Without the variable the script is looked up from the working directory, which must then
        // be the top of the source tree.
        const char* sourceDir = std::getenv("STEWARD_SOURCE_DIR");
        const std::string source = sourceDir ? sourceDir : ".";
        // Ends in a newline because the text is used for two configuration directives, each
        // needing its own line. The scenario folder reaches the script through its environment.
        const std::string pass = "/usr/bin/env SCENARIO=" + scenario() + " /bin/sh " + source
            + "/PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Capabilities/tests/snmp-capabilities-pass.sh\n";
        // The folder must exist before set() writes into it and before clear() lists it, since
        // directory_iterator throws on a missing folder.
        std::filesystem::create_directories(scenario());
        // Ready once the current job answers through the pass script.
        set("currentjob", "integer", "-1");
        // Both subtrees go to the same script: the private one with the current job, and
        // 1.3.6.1.2.1.43, the standard Printer MIB.
        return testsupport::SnmpAgent::start(
            "rocommunity public 127.0.0.1\npass_persist .1.3.6.1.4.1.64911 " + pass + "pass_persist .1.3.6.1.2.1.43 " + pass,
            kCurrentJobOID);
    }
    std::string scenario() const { return dir.file("scenario"); }
    // Stores one object as a file of two lines, the type and then the value. Tests call it while
    // the agent runs, so a scenario can change between two resolutions without a restart.
    void set(const std::string& object, const std::string& type, const std::string& value)
    {
        testsupport::writeFile(scenario() + "/" + object, type + "\n" + value + "\n");
    }
    // Empties the scenario: the printer then has no objects at all.
    void clear()
    {
        // This also removes the requests file, so the list returned by requests() starts afresh
        // with each scenario.
        for (const auto& entry : std::filesystem::directory_iterator(scenario()))
            std::filesystem::remove(entry.path());
    }
    // The identifiers asked for, a resend of the same request counted once.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        // If nothing has been asked yet the file does not exist, the stream fails to open and the
        // result is an empty list.
        std::ifstream in(scenario() + "/requests");
        for (std::string line; std::getline(in, line);) {
            // Only neighbouring repeats are folded: A, A, B gives A, B, while A, B, A stays as
            // three entries.
            if (lines.empty() || lines.back() != line)
                lines.push_back(line);
        }
        return lines;
    }
};

// One agent serves the whole suite, as starting snmpd for each test would be slow. SetUp empties
// its scenario, so no test sees the objects of the one before.
class CapabilitiesResolverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        agent = new ScenarioAgent;
        // Only remembered here; SetUp turns a failed start into a failure of each test, with the
        // agent's log attached.
        agentStarted = agent->start();
    }
    static void TearDownTestSuite()
    {
        delete agent;
        agent = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(agentStarted) << agent->log();
        agent->clear();
        // The port is a static setting shared by all requests, so it has to be set before a
        // resolver starts.
        GBSNMPRequestBase::setDestinationPortForTesting(static_cast<std::uint16_t>(agent->port));
    }
    void TearDown() override
    {
        // Puts the standard SNMP port back, because tests outside this fixture run in the same
        // process and would otherwise inherit the agent's port.
        GBSNMPRequestBase::setDestinationPortForTesting(161);
        for (const auto& service : services)
            service->removeFromRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
    }

    // Answers match requests by identifier and address only, so each
    // resolution gets a service (a socket) of its own unless told otherwise:
    // a late answer to an earlier resend cannot reach it.
    std::shared_ptr<TRUXSNMPPrinterCapabilitiesResolver> makeResolver(const std::shared_ptr<Recorder>& recorder,
        std::shared_ptr<GBSocketSNMPService> service = nullptr)
    {
        // Only services created here are scheduled and added to the list. A caller that passes its
        // own must do both, or TearDown will not unschedule it and idle() will not look at it.
        if (!service) {
            service = GBSocketSNMPService::create();
            service->scheduleInRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
            services.push_back(service);
        }
        auto resolver = TRUXSNMPPrinterCapabilitiesResolver::create(std::make_shared<LoopbackPrinter>(), service);
        resolver->setDelegate(recorder);
        return resolver;
    }
    // True when no listed service still holds an outstanding request; a finished resolution should
    // leave none behind.
    bool idle() const
    {
        for (const auto& service : services) {
            if (!service->requests().empty())
                return false;
        }
        return true;
    }

    static inline ScenarioAgent* agent = nullptr;
    static inline bool agentStarted = false;
    std::vector<std::shared_ptr<GBSocketSNMPService>> services;
};

// One row of the table test: the objects the printer has, whether the walk is on, and the exact
// list of events expected.
struct Scenario {
    const char* name;
    std::map<std::string, std::pair<std::string, std::string>> objects; // object file → type, value
    bool checkDuplex;
    std::vector<std::string> expected;
};

TEST_F(CapabilitiesResolverTest, ReportsDeviceIDAndDuplexAsThePrinterAnswers)
{
    const std::string id = std::string("id:") + kDeviceID;
    const std::pair<std::string, std::string> deviceID { "string", kDeviceID };
    // Path types 3 and 4 count as duplex and 5 as simplex; 1 and 2 stand for other types. In
    // "simplex only" paths 1 and 2 both answer 5 and path 3 is missing, so the walk ends without a
    // duplex path and reports "duplex:no".
    const Scenario scenarios[] = {
        // Path 3 is missing: the end of the table, and a duplex path was found.
        { "simplex then long-edge", { { "deviceid", deviceID }, { "path.1", { "integer", "5" } }, { "path.2", { "integer", "3" } } },
            true, { id, "duplex:yes", "finish" } },
        { "short-edge only", { { "deviceid", deviceID }, { "path.1", { "integer", "4" } } }, true, { id, "duplex:yes", "finish" } },
        { "simplex only", { { "deviceid", deviceID }, { "path.1", { "integer", "5" } }, { "path.2", { "integer", "5" } } }, true,
            { id, "duplex:no", "finish" } },
        { "no media paths", { { "deviceid", deviceID } }, true, { id, "duplex:no", "finish" } },
        // A path type that is neither duplex nor simplex ends the walk unreported.
        { "other path type", { { "deviceid", deviceID }, { "path.1", { "integer", "5" } }, { "path.2", { "integer", "1" } } }, true,
            { id, "finish" } },
        { "path type 2", { { "deviceid", deviceID }, { "path.1", { "integer", "2" } } }, true, { id, "finish" } },
        { "path type not an integer", { { "deviceid", deviceID }, { "path.1", { "string", "duplex" } } }, true, { id, "finish" } },
        { "device ID not a string", { { "deviceid", { "integer", "7" } }, { "path.1", { "integer", "3" } } }, true,
            { "id:nil", "duplex:yes", "finish" } },
        { "no device ID object", { { "path.1", { "integer", "4" } } }, true, { "id:nil", "duplex:yes", "finish" } },
        { "walk off", { { "deviceid", deviceID }, { "path.1", { "integer", "3" } } }, false, { id, "finish" } },
    };
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // Needed for each row: a path.2 left from an earlier row would lengthen the walk of a row
        // that defines only path.1.
        agent->clear();
        for (const auto& [object, answer] : scenario.objects)
            agent->set(object, answer.first, answer.second);
        auto recorder = std::make_shared<Recorder>();
        auto resolver = makeResolver(recorder);
        resolver->setShouldCheckDuplexAvailability(scenario.checkDuplex);
        resolver->start();
        ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->finished(); }, 30));
        EXPECT_EQ(recorder->events, scenario.expected);
        EXPECT_FALSE(resolver->isResolving());
        EXPECT_TRUE(idle());
    }
}

TEST_F(CapabilitiesResolverTest, WalksThePathsInOrderAndRemembersTheDuplexOnes)
{
    agent->set("deviceid", "string", kDeviceID);
    agent->set("path.1", "integer", "4");
    agent->set("path.2", "integer", "5");
    agent->set("path.3", "integer", "3");
    auto recorder = std::make_shared<Recorder>();
    auto resolver = makeResolver(recorder);
    resolver->start();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->finished(); }, 30));
    // The indexes are the path numbers, counted from 1: the types 4, 5, 3 make paths 1 and 3
    // duplex.
    EXPECT_EQ(resolver->duplexPathIndexes(), (std::vector<int> { 1, 3 }));
    const std::string column = std::string(".") + TRUXSNMPPrinterCapabilitiesResolver::kMediaPathTypeOID;
    // Path 4 is asked for although only three exist, since the missing object is what tells the
    // resolver that the table has ended.
    EXPECT_EQ(agent->requests(),
        (std::vector<std::string> { std::string(".") + TRUXSNMPPrinterCapabilitiesResolver::kDeviceIDOID, column + ".1", column + ".2",
            column + ".3", column + ".4" }));

    // A new start forgets the paths of the last one.
    agent->set("path.1", "integer", "5");
    // Path 2 is already 5, so all three paths are now simplex and the remembered 1 and 3 must
    // disappear.
    agent->set("path.3", "integer", "5");
    // Without this finished() would still see the old finish and the wait would end before the
    // second resolution had run.
    recorder->events.clear();
    resolver->start();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->finished(); }, 30));
    EXPECT_EQ(recorder->events, (std::vector<std::string> { std::string("id:") + kDeviceID, "duplex:no", "finish" }));
    EXPECT_TRUE(resolver->duplexPathIndexes().empty());
}

TEST_F(CapabilitiesResolverTest, WalkOffSendsNoMediaPathRequest)
{
    for (bool switchedInCallback : { false, true }) {
        SCOPED_TRACE(switchedInCallback ? "switched off by the delegate" : "switched off before start");
        agent->clear();
        agent->set("deviceid", "string", kDeviceID);
        // A duplex path is present on purpose: if the walk ran after all, "duplex:yes" would
        // appear among the events.
        agent->set("path.1", "integer", "3");
        auto recorder = std::make_shared<Recorder>();
        recorder->switchWalkOffOnDeviceID = switchedInCallback;
        auto resolver = makeResolver(recorder);
        // In the second pass the walk is on at the start, so only the delegate's call during the
        // device ID report can prevent it.
        resolver->setShouldCheckDuplexAvailability(switchedInCallback);
        resolver->start();
        ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->finished(); }, 30));
        EXPECT_EQ(recorder->events, (std::vector<std::string> { std::string("id:") + kDeviceID, "finish" }));
        EXPECT_EQ(agent->requests(), (std::vector<std::string> { std::string(".") + TRUXSNMPPrinterCapabilitiesResolver::kDeviceIDOID }));
        EXPECT_TRUE(idle());
    }
}

TEST_F(CapabilitiesResolverTest, StartWhileResolvingAndStopAreHarmless)
{
    agent->set("deviceid", "string", kDeviceID);
    agent->set("path.1", "integer", "3");
    auto recorder = std::make_shared<Recorder>();
    auto resolver = makeResolver(recorder);
    resolver->start();
    // The run loop has not turned since the first start, so that resolution is still under way.
    // The second call must neither restart it nor double its reports.
    resolver->start();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->finished(); }, 30));
    EXPECT_EQ(recorder->events, (std::vector<std::string> { std::string("id:") + kDeviceID, "duplex:yes", "finish" }));
    const std::string column = std::string(".") + TRUXSNMPPrinterCapabilitiesResolver::kMediaPathTypeOID;
    EXPECT_EQ(agent->requests(),
        (std::vector<std::string> { std::string(".") + TRUXSNMPPrinterCapabilitiesResolver::kDeviceIDOID, column + ".1", column + ".2" }));

    // Stop at once: only the finish report, and nothing after it, even once
    // the printer's answer has arrived (a second resolution on the same
    // service tells when it has).
    agent->clear();
    agent->set("deviceid", "string", kDeviceID);
    auto stopped = std::make_shared<Recorder>();
    auto shared = GBSocketSNMPService::create();
    shared->scheduleInRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
    // makeResolver does not list a service it is given, so it is added by hand for TearDown to
    // unschedule.
    services.push_back(shared);
    auto first = makeResolver(stopped, shared);
    first->start();
    first->stop();
    // Checked without turning the run loop: stop() itself delivers the finish report.
    EXPECT_EQ(stopped->events, (std::vector<std::string> { "finish" }));
    // Stopping again must not report a second finish; the last check of this test would show it.
    first->stop();
    auto later = std::make_shared<Recorder>();
    auto second = makeResolver(later, shared);
    // With the walk off, the second resolution needs only the device ID answer to finish.
    second->setShouldCheckDuplexAvailability(false);
    second->start();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return later->finished(); }, 30));
    EXPECT_EQ(stopped->events, (std::vector<std::string> { "finish" }));
}

// With no address there is nothing to ask, so start() reports the finish before it returns, with
// neither a device ID nor a duplex report.
TEST(CapabilitiesResolver, APrinterWithoutAddressFinishesAtOnce)
{
    struct NoAddress : IMPNetService {
        std::vector<platform::Data> dataRepresentationsOfAddresses() const override { return {}; }
        std::optional<std::string> name() const override { return "nowhere"; }
    };
    auto service = GBSocketSNMPService::create();
    service->scheduleInRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
    auto recorder = std::make_shared<Recorder>();
    auto resolver = TRUXSNMPPrinterCapabilitiesResolver::create(std::make_shared<NoAddress>(), service);
    resolver->setDelegate(recorder);
    // The walk is on by default, so the missing duplex report below does not come from its being
    // switched off.
    EXPECT_TRUE(resolver->shouldCheckDuplexAvailability());
    resolver->start();
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "finish" }));
    EXPECT_FALSE(resolver->isResolving());
    service->removeFromRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
}

// The device ID request and the first media path request each time out. The first gives "id:nil"
// and the walk still goes on; the second ends it as if the table were empty, hence "duplex:no".
TEST(CapabilitiesResolver, APrinterThatAnswersNothingTimesOutTwice)
{
    // A bound UDP socket that never reads: every request goes unanswered.
    const int silent = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // The port stays zero from the initializer, so bind picks a free one, which getsockname then
    // reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    GBSNMPRequestBase::setDestinationPortForTesting(ntohs(address.sin_port));

    auto service = GBSocketSNMPService::create();
    service->scheduleInRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
    auto recorder = std::make_shared<Recorder>();
    auto resolver = TRUXSNMPPrinterCapabilitiesResolver::create(std::make_shared<LoopbackPrinter>(), service);
    resolver->setDelegate(recorder);
    resolver->start();
    // EXPECT rather than ASSERT, so that a failure still reaches the cleanup below. The limit is
    // twice that of the other tests, as two timeouts must pass.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return recorder->finished(); }, 60));
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "id:nil", "duplex:no", "finish" }));
    EXPECT_TRUE(service->requests().empty());

    GBSNMPRequestBase::setDestinationPortForTesting(161);
    service->removeFromRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
    // Closed only at the end: while the socket is bound the requests are swallowed silently,
    // whereas a closed port could answer with an ICMP error.
    close(silent);
}

} // namespace trux_snmp_capabilities_test
