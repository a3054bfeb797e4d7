// The request path from a provider on the test's main thread, through the
// scheduler's data-model thread and a request processor, to the printer
// simulator on loopback and back.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "core/xml/GBXMLNodeElement.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "platform/net/URLError.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVADiscoveryTree.h"
#include "tova/MPTOVACurrentDevice.h"
#include "tova/MPTOVAErrors.h"
#include "tova/MPTOVAHostResolver.h"
#include "tova/MPTOVAProvider.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestScheduler.h"
#include "tova/MPTOVAResponse.h"
#include "tova/MPTOVATreesCacher.h"
#include "tova/resources/MPTOVAProductConfigDyn.h"
#include "tova/testing/TOVATestResources.h"

using platform::testing::spinUntil;
using testsupport::PrinterSimulator;
using BodyFault = PrinterSimulator::BodyFault;

namespace {

// Holds the same text as MPTOVADiscoveryTree::kPath. The two have to change together, because
// faults and documents set under this path are meant to meet the client's own request for the
// tree.
constexpr const char* kTree = "/DevMgmt/DiscoveryTree.xml";
constexpr const char* kConfig = "/DevMgmt/ProductConfigDyn.xml";
constexpr const char* kStatus = "/DevMgmt/ProductStatusDyn.xml";
// The manifest names the job list by the relative entry "JobList.xml"; joined to the manifest's
// base this gives kJobList. A request for the job list by class therefore reads this manifest
// before the list, unless the manifest is already kept.
constexpr const char* kManifest = "/Jobs/JobsManifest.xml";
constexpr const char* kJobList = "/Jobs/JobList.xml";

// What a provider's delegate and completion blocks heard, in order.
struct Event {
    std::string kind; // "response", "tree", "error", "completion"
    // Null for "tree" and "completion" events, so those cannot be found by request, only by kind
    // and position.
    std::shared_ptr<MPTOVARequest> request;
    std::shared_ptr<MPTOVAResponse> response;
    // Set for "error" events, and for a "completion" that was handed an error.
    std::optional<platform::Error> error;
    // Filled by completions only; the tests look up the tree, response and request in it by key.
    platform::Value values;
    // Read inside the callback itself, so it tells which thread delivered the news rather than
    // which one looks at it later.
    bool onMainThread { false };
};

// Serves as delegate for the providers of a test and as the source of their completion blocks, so
// both kinds of news land in one list and their relative order can be checked. The list has no
// lock: it relies on callbacks arriving on the thread that runs the test.
class Recorder : public MPTOVAProviderDelegate {
public:
    void TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override
    {
        events.push_back({ "response", request, response, std::nullopt, {}, platform::Thread::isMainThread() });
    }
    // The tree itself is not recorded. A test that wants to look at it takes it from a
    // completion's values instead.
    void TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider*, const std::shared_ptr<MPTOVADiscoveryTree>&) override
    {
        events.push_back({ "tree", nullptr, nullptr, std::nullopt, {}, platform::Thread::isMainThread() });
    }
    void TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override
    {
        events.push_back({ "error", request, nullptr, error, {}, platform::Thread::isMainThread() });
    }
    // The block holds a bare pointer to this recorder, so the recorder must outlive the requests
    // it was passed with. The fixture sees to that: it stops the scheduler in TearDown, before its
    // own reference goes.
    MPTOVAProvider::Completion completion()
    {
        return [this](const platform::Value& values, const std::optional<platform::Error>& error) {
            events.push_back({ "completion", nullptr, nullptr, error, values, platform::Thread::isMainThread() });
        };
    }
    // Results (response or error) for one request, in order.
    std::vector<Event> resultsFor(const std::shared_ptr<MPTOVARequest>& request) const
    {
        // Returns copies, so the caller may go on running the loop while holding them; references
        // into `events` could be moved by the next callback.
        std::vector<Event> found;
        for (const auto& event : events)
            if (event.request == request && (event.kind == "response" || event.kind == "error"))
                found.push_back(event);
        return found;
    }
    std::size_t count(const std::string& kind) const
    {
        return std::size_t(std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.kind == kind; }));
    }
    std::vector<Event> events;
};

// A status whose reader keeps the element it was made from, as a reader
// that takes a node of the coder's tree may.
class StatusKeepingItsElement : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(StatusKeepingItsElement, platform::Object)
public:
    // Returning false without a current element makes the decoding fail, so an object of this
    // class that reaches a test has an element.
    bool initWithXMLCoder(MPXMLCoder& coder) override
    {
        element = coder.currentElement();
        return element != nullptr;
    }
    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    // The type under which the tree lists the status, so a request for this class goes to kStatus
    // like one for the ordinary status class.
    std::optional<std::string> resourceType() const override { return "tova:vqTovaProductStatusDyn"; }
    std::optional<std::string> name() const override { return "psdyn:ProductStatusDyn"; }
    std::shared_ptr<GBXMLNodeElement> element;
};
PLATFORM_DEFINE_CLASS(StatusKeepingItsElement);

// The port given here is not the one the simulators listen on. HTTP requests find them through the
// port that SetUpTestSuite hands to the request processor.
std::shared_ptr<MPIPAddress> address(const char* text)
{
    return MPIPAddress::addressWithString(text, 9100);
}

// The delay is in seconds, and a status of 0 leaves the printer's usual one. The tests count on -1
// keeping the fault in force until it is replaced or cleared, and on 1 spending it on a single
// request. The empty last field is the redirect target, which only the redirection test fills.
PrinterSimulator::Fault fault(double delay, int status = 0, BodyFault body = BodyFault::None, int count = -1)
{
    return { delay, status, body, count, {} };
}

// Keeps the data-model thread busy until `release` (or the end of the
// test), so what is answered meanwhile is answered elsewhere.
class HeldDataModelThread {
public:
    // Posts a job that blocks on a future, and returns without waiting for it to start. The future
    // is shared because a plain one can only be moved, which would make the block uncopyable.
    // m_held stays false when there is no thread or it does not take the job, so tests assert
    // isHeld() before they draw conclusions from the silence.
    HeldDataModelThread()
    {
        auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
        m_held = thread && thread->perform([held = m_release.get_future().share()] { held.wait(); });
    }
    // Also frees the thread when a failed ASSERT leaves the test early. Without this, TearDown
    // would wait for ever on a thread that is itself waiting for the promise.
    ~HeldDataModelThread() { release(); }
    HeldDataModelThread(const HeldDataModelThread&) = delete;
    HeldDataModelThread& operator=(const HeldDataModelThread&) = delete;
    [[nodiscard]] bool isHeld() const { return m_held; }
    void release()
    {
        // Setting a promise twice throws, and release() runs again from the destructor after a
        // test has called it, so only the first call may reach set_value.
        if (!std::exchange(m_released, true))
            m_release.set_value();
    }

private:
    std::promise<void> m_release;
    bool m_released { false };
    bool m_held { false };
};

// The two simulated printers are shared by the whole suite, while the cache folder, the network
// name and the recorder are set afresh for each test. The scheduler is a process-wide singleton,
// so TearDown replaces it; otherwise processors and their memory caches would carry over from one
// test to the next.
class TOVAEndToEnd : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Port 0 lets the system pick a free port, which port() reports once the printer has
        // started.
        printerA = new PrinterSimulator({ {}, "127.0.0.1", 0, false });
        ASSERT_TRUE(printerA->start());
        // The second printer takes the same port on another loopback address. The processor has
        // one test port for all hosts, so the address alone must tell the printers apart.
        printerB = new PrinterSimulator({ {}, "127.0.0.2", printerA->port(), false });
        ASSERT_TRUE(printerB->start());
        MPTOVARequestProcessor::setHTTPPortForTesting(printerA->port());
    }
    static void TearDownTestSuite()
    {
        delete printerA;
        delete printerB;
    }
    void SetUp() override
    {
        // The process id keeps parallel runs of the test program apart, and the test's name keeps
        // tests apart within one run.
        root = std::filesystem::temp_directory_path()
            / ("tova-e2e-" + std::to_string(::getpid()) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process that ended early may have left a folder of the same name. Cached trees in it
        // would hide the requests that the tests count.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        platform::Container::setRoot(root.string());
        // The network name is part of a processor's identity and of its cache folder's name, which
        // is the address followed directly by "Home". Tests that look for files on disk or list
        // the processors depend on this value.
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
        // Slow answers of an earlier test may still be on their way.
        printerA->waitUntilIdle(10);
        printerB->waitUntilIdle(10);
        // Comes after the wait, so that an exchange still finishing cannot show up in the new
        // test's log.
        printerA->reset();
        printerB->reset();
        recorder = std::make_shared<Recorder>();
    }
    void TearDown() override
    {
        // Goes first, because the scheduler's thread may still read the network name or write to
        // the cache folder. Once it has finished, the overrides and the folder can be taken away.
        resetScheduler();
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
        platform::Container::setRoot("");
        std::filesystem::remove_all(root);
    }
    static void resetScheduler()
    {
        auto scheduler = MPTOVARequestScheduler::defaultRequestScheduler();
        // Fetched before the reset, since the wait below needs the thread after the scheduler has
        // been let go.
        auto thread = scheduler->TOVAThread();
        MPTOVARequestScheduler::resetDefaultRequestScheduler();
        if (thread)
            thread->waitUntilFinished();
    }
    // Makes a new provider on each call, with the same recorder as delegate. Providers for one
    // address on one network still share the scheduler's processor for it, and with that its
    // caches.
    std::shared_ptr<MPTOVAProvider> provider(std::vector<std::shared_ptr<MPIPAddress>> hosts = { address("127.0.0.1") })
    {
        auto made = MPTOVAProvider::TOVAProviderForDeviceURIs(std::move(hosts));
        made->setDelegate(recorder);
        return made;
    }
    // Schedules and waits for the request's result.
    Event run(const std::shared_ptr<MPTOVAProvider>& provider, const std::shared_ptr<MPTOVARequest>& request)
    {
        // The caller may pass a temporary provider, as in run(provider(), ...): it lives until the
        // full expression ends, and so through the wait below. The wait runs this thread's loop,
        // which is what lets the answer be delivered here.
        provider->scheduleRequest(request);
        // A bound for busy machines, not a wait.
        EXPECT_TRUE(spinUntil([&] { return !recorder->resultsFor(request).empty(); }, 60)) << request->description();
        auto results = recorder->resultsFor(request);
        // After a time-out the event is empty. Its kind "" equals neither "response" nor "error",
        // so a check of the kind fails instead of reading a missing result.
        return results.empty() ? Event {} : results.front();
    }
    // With `bypass` the request has to go to the printer. Without it, an answer kept in memory may
    // serve, and the printer's log then shows nothing.
    static std::shared_ptr<MPTOVARequest> get(const platform::ClassObject& cls, bool bypass = false)
    {
        auto request = MPTOVARequest::requestToRetrieveObjectOfClass(cls);
        request->setShouldBypassObjectCache(bypass);
        return request;
    }
    // Gives the printer's log as "METHOD path" in order of arrival, so one comparison checks which
    // exchanges took place, how many and in what order.
    static std::vector<std::string> paths(const PrinterSimulator& printer)
    {
        std::vector<std::string> list;
        for (const auto& request : printer.requests())
            list.push_back(request.method + " " + request.path);
        return list;
    }

    static PrinterSimulator* printerA;
    static PrinterSimulator* printerB;
    std::filesystem::path root;
    std::shared_ptr<Recorder> recorder;
};

PrinterSimulator* TOVAEndToEnd::printerA = nullptr;
PrinterSimulator* TOVAEndToEnd::printerB = nullptr;

} // namespace

TEST_F(TOVAEndToEnd, TreeOnceThenTreeAndManifestResolutionAnsweredOnTheAskingThread)
{
    auto printer = provider();
    auto config = get(MPTOVAProductConfigDyn::staticClass());
    auto jobs = get(tovatest::TOVATestJobList::staticClass());
    auto status = get(tovatest::TOVATestProductStatus::staticClass());
    // The three are scheduled back to back, so the later ones are queued while the tree is still
    // being fetched. This is what shows that one fetch of the tree serves them all.
    printer->scheduleRequest(config);
    printer->scheduleRequest(jobs);
    printer->scheduleRequest(status);
    // Errors count as well, so a failing request ends the wait at once and shows up in the checks
    // below rather than as a time-out.
    ASSERT_TRUE(spinUntil([&] { return recorder->count("response") + recorder->count("error") == 3; }, 20));

    // Five exchanges for three requests: the tree once for all, one more for the manifest that
    // leads to the job list, and the three resources themselves. The configuration and the status
    // are listed in the tree directly and need no manifest.
    EXPECT_EQ(paths(*printerA), (std::vector<std::string> { "GET /DevMgmt/DiscoveryTree.xml", "GET /DevMgmt/ProductConfigDyn.xml",
                                    "GET /Jobs/JobsManifest.xml", "GET /Jobs/JobList.xml", "GET /DevMgmt/ProductStatusDyn.xml" }));
    for (const auto& event : recorder->events)
        EXPECT_TRUE(event.onMainThread) << event.kind;
    EXPECT_EQ(recorder->events.front().kind, "tree") << "the tree is announced before the first answer";

    auto configEvent = recorder->resultsFor(config).at(0);
    ASSERT_EQ(configEvent.kind, "response");
    auto decoded = configEvent.response->objectAs<MPTOVAProductConfigDyn>();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->productInformation()->serialNumber(), "Virtual_EXAMPLE0000001");
    EXPECT_TRUE(configEvent.response->resolvedHost()->isEqual(*address("127.0.0.1")));
    auto jobList = recorder->resultsFor(jobs).at(0).response->objectAs<tovatest::TOVATestJobList>();
    ASSERT_TRUE(jobList);
    EXPECT_EQ(jobList->jobURLs, std::vector<std::string> { "/Jobs/JobList/1" });
    EXPECT_EQ(recorder->resultsFor(status).at(0).response->objectAs<tovatest::TOVATestProductStatus>()->category, "ready");
}

TEST_F(TOVAEndToEnd, PathResolutionAndExplicitPaths)
{
    auto printer = provider();
    // Asks only where the job list is. The answer takes the tree and the manifest, but not the
    // list itself.
    auto resolve = MPTOVARequest::requestToResolvePathForObjectOfClass(tovatest::TOVATestJobList::staticClass());
    Event resolved = run(printer, resolve);
    ASSERT_EQ(resolved.kind, "response");
    EXPECT_EQ(resolved.response->resolvedPath(), kJobList);
    EXPECT_FALSE(resolved.response->object());
    EXPECT_EQ(printerA->requestCount(kJobList), 0u) << "resolving fetches nothing";

    // This request brings its path along, so the class serves only to decode the answer.
    auto explicitPath = MPTOVARequest::requestToRetrieveObjectOfClass(tovatest::TOVATestJobList::staticClass(), kJobList);
    EXPECT_EQ(run(printer, explicitPath).kind, "response");
    EXPECT_EQ(printerA->requestCount(kManifest), 1u) << "the manifest came from the cache the second time";
}

TEST_F(TOVAEndToEnd, CacheHitsAndMisses)
{
    auto printer = provider();
    // Brings in the tree and the manifest, which the last part of this test expects to find on
    // disk.
    run(printer, get(tovatest::TOVATestJobList::staticClass()));
    run(printer, get(tovatest::TOVATestProductStatus::staticClass()));
    // The same class again without bypass: the count below stays at 1 because the answer to the
    // previous request was kept.
    run(printer, get(tovatest::TOVATestProductStatus::staticClass()));
    EXPECT_EQ(printerA->requestCount(kStatus), 1u) << "a dynamic resource is answered from memory";
    run(printer, get(tovatest::TOVATestProductStatus::staticClass(), true));
    EXPECT_EQ(printerA->requestCount(kStatus), 2u) << "bypassing the cache";

    // A change is always sent, even when its URL's last component is cached.
    auto remove = MPTOVARequest::requestToDeleteObjectAtPath(kStatus);
    // The status is in the memory cache at this point. Had the delete been looked up there, it
    // would have been answered without the printer, and the document would still be served below.
    Event deleted = run(printer, remove);
    EXPECT_EQ(deleted.kind, "response");
    EXPECT_FALSE(deleted.response->data());
    EXPECT_FALSE(deleted.response->resolvedPath());
    auto create = MPTOVARequest::requestToCreateObject(std::make_shared<tovatest::TOVATestJobList>(), kStatus);
    Event created = run(printer, create);
    // For a created object the resolved path is where the printer put it, here the collection's
    // path with "/1" added.
    EXPECT_EQ(created.response->resolvedPath(), std::string(kStatus) + "/1");
    EXPECT_EQ(paths(*printerA).back(), "POST /DevMgmt/ProductStatusDyn.xml");
    EXPECT_FALSE(printerA->document(kStatus)) << "the delete reached the printer";

    // A new processor of the same address and network reads the tree and
    // the manifest from disk.
    resetScheduler();
    printerA->resetLog();
    auto later = provider();
    run(later, get(tovatest::TOVATestJobList::staticClass()));
    // Only the list itself is fetched; neither the tree nor the manifest appears in the log.
    EXPECT_EQ(paths(*printerA), (std::vector<std::string> { "GET /Jobs/JobList.xml" }));
    EXPECT_TRUE(platform::FileManager::fileExists(
        MPTOVATreesCacher::cachesFolder() + "/127.0.0.1Home/DiscoveryTree.xml"));
}

// A status asked for again mostly comes back as the same bytes: every
// request still gets an object of its own, made from what the printer
// said last.
TEST_F(TOVAEndToEnd, EveryAnswerMakesAnObjectOfItsOwnFromTheBytesLastRead)
{
    auto printer = provider();
    // Bypasses the cache, so each call is one exchange; the total at the end of the test counts on
    // that.
    auto status = [&] {
        Event event = run(printer, get(tovatest::TOVATestProductStatus::staticClass(), true));
        EXPECT_EQ(event.kind, "response");
        // Gives null when there is no response, so the caller's ASSERT_TRUE stops the test instead
        // of reading through a null pointer.
        return event.response ? event.response->objectAs<tovatest::TOVATestProductStatus>() : nullptr;
    };
    auto first = status();
    auto second = status();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->category, "ready");
    // Changes an object already handed out. If answers with equal bytes shared one object, the
    // third answer would show this text instead of "ready".
    first->category = "changed by its owner";
    auto third = status();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->category, "ready");

    const std::string original = printerA->document(kStatus).value_or("");
    const std::string ready = "<pscat:StatusCategory>ready</pscat:StatusCategory>";
    auto at = original.find(ready);
    // Guards the replace below, which would throw if the text were not found.
    ASSERT_NE(at, std::string::npos);
    std::string processing = original;
    processing.replace(at, ready.size(), "<pscat:StatusCategory>processing</pscat:StatusCategory>");
    printerA->setDocument(kStatus, processing);
    auto changed = status();
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->category, "processing");
    // Goes back to bytes that were decoded before the change. The answer has to follow the latest
    // exchange, even though the one just before it said "processing".
    printerA->setDocument(kStatus, original);
    auto back = status();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->category, "ready");

    // Readers that keep a node of the document each get nodes of their own.
    auto keeping = [&] {
        Event event = run(printer, get(StatusKeepingItsElement::staticClass(), true));
        EXPECT_EQ(event.kind, "response");
        auto object = event.response ? event.response->objectAs<StatusKeepingItsElement>() : nullptr;
        return object ? object->element : nullptr;
    };
    auto element = keeping();
    auto again = keeping();
    ASSERT_TRUE(element && again);
    // Both nodes are still held here, so different pointers mean different nodes and not one
    // address used twice.
    EXPECT_NE(element, again);
    EXPECT_EQ(again->localName(), "ProductStatusDyn");
    // Three plain reads, one after the change, one after the change back and two that keep their
    // element: 3 + 1 + 1 + 2 = 7.
    EXPECT_EQ(printerA->requestCount(kStatus), 7u) << "every request reached the printer";
}

// A manifest is read once and kept; a path is resolved by the manifest the
// client last read, from the printer or the kept answer, never by an
// earlier one decoded before.
TEST_F(TOVAEndToEnd, PathsFollowTheManifestLastRead)
{
    const std::string moved = "/Jobs/Moved.xml";
    auto original = printerA->document(kManifest);
    auto jobs = printerA->document(kJobList);
    ASSERT_TRUE(original && jobs);
    std::string elsewhere = *original;
    const std::string entry = "<dd:ResourceURI>JobList.xml</dd:ResourceURI>";
    ASSERT_NE(elsewhere.find(entry), std::string::npos);
    // Only the list's entry in the manifest changes, so a client that reads the new manifest goes
    // to /Jobs/Moved.xml for the same class.
    elsewhere.replace(elsewhere.find(entry), entry.size(), "<dd:ResourceURI>Moved.xml</dd:ResourceURI>");
    // Both paths serve the same list, so the answers look alike and only the printer's log tells
    // which manifest resolved the path.
    printerA->setDocument(moved, *jobs);

    auto printer = provider();
    auto readJobs = [&] {
        // Asks without bypass. The list is nevertheless fetched on each call, as the counts below
        // show, so one call adds exactly one read at the path the manifest gave.
        Event answered = run(printer, get(tovatest::TOVATestJobList::staticClass()));
        EXPECT_EQ(answered.kind, "response");
    };
    // A write the printer takes drops the kept manifest.
    auto dropKeptManifest = [&](const std::string& served) {
        // The body does not matter here; what counts is that the write goes to the manifest's path
        // and succeeds.
        auto write = MPTOVARequest::requestToUpdateObject(std::make_shared<tovatest::TOVATestJobList>(), kManifest, nullptr);
        EXPECT_EQ(run(printer, write).kind, "response");
        // Set after the write, because a PUT replaces the document that the printer serves. In the
        // other order the written body would take the place of the manifest meant for the next
        // read.
        printerA->setDocument(kManifest, served);
    };
    struct Counts {
        std::size_t manifest, jobList, moved;
        // EXPECT_EQ needs it to compare the three numbers in one go.
        bool operator==(const Counts&) const = default;
    };
    // Counts GETs alone, so the writes that dropKeptManifest sends to the manifest's path do not
    // disturb the figures.
    auto reads = [&](const std::string& path) {
        const auto logged = paths(*printerA);
        return std::size_t(std::count(logged.begin(), logged.end(), "GET " + path));
    };
    auto counts = [&] { return Counts { reads(kManifest), reads(kJobList), reads(moved) }; };

    readJobs();
    readJobs();
    // Two reads of the list so far, both at the old path, and one read of the manifest between
    // them.
    EXPECT_EQ(counts(), (Counts { 1, 2, 0 })) << "the manifest is read once";
    printerA->setDocument(kManifest, elsewhere);
    readJobs();
    // The printer already serves the other manifest, but the client has not read it: the third
    // read still goes to the old path.
    EXPECT_EQ(counts(), (Counts { 1, 3, 0 })) << "the kept manifest answers until it is dropped";
    dropKeptManifest(elsewhere);
    readJobs();
    readJobs();
    // The write cost the client its kept manifest, so the next read fetches it again (1 + 1 = 2).
    // Both reads then go to the new path, and the old one stays at 3.
    EXPECT_EQ(counts(), (Counts { 2, 3, 2 })) << "the new manifest moved the list";
    dropKeptManifest(*original);
    readJobs();
    // The manifest now has the bytes of the very first one. A third read of it and a fourth of the
    // old path show that the client followed the latest bytes.
    EXPECT_EQ(counts(), (Counts { 3, 4, 2 })) << "the first manifest again";
}

TEST_F(TOVAEndToEnd, WritesReachThePrinterAndChangeWhatIsRead)
{
    auto printer = provider();
    auto config = run(printer, get(MPTOVAProductConfigDyn::staticClass())).response->objectAs<MPTOVAProductConfigDyn>();
    ASSERT_TRUE(config);
    // Changes the decoded object itself, which then becomes the body of the write below.
    config->productSettings()->setLanguage("de");
    auto put = MPTOVARequest::requestToUpdateObject(config, kConfig, nullptr);
    ASSERT_EQ(run(printer, put).kind, "response");
    // run() has returned, so the write is finished and is the last entry in the log.
    auto sent = printerA->requests().back();
    EXPECT_EQ(sent.method, "PUT");
    // The simulator's headers are looked up by lower-case name.
    EXPECT_EQ(sent.headers["content-type"], "text/xml");
    EXPECT_NE(sent.body.find("<dd:DeviceLanguage>de</dd:DeviceLanguage>"), std::string::npos) << sent.body;

    // The answer kept from before the write is stale once the printer took
    // the write: a read that may use the cache asks the printer again.
    const std::size_t readsBefore = printerA->requestCount(kConfig);
    // Leaves the cache allowed on purpose: with a bypass, the extra read below would prove nothing
    // about the kept answer having been dropped.
    auto cached = run(printer, get(MPTOVAProductConfigDyn::staticClass())).response->objectAs<MPTOVAProductConfigDyn>();
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->productSettings()->language(), "de");
    EXPECT_EQ(printerA->requestCount(kConfig), readsBefore + 1) << "read from the printer, not from the kept answer";

    auto reread = run(printer, get(MPTOVAProductConfigDyn::staticClass(), true)).response->objectAs<MPTOVAProductConfigDyn>();
    EXPECT_EQ(reread->productSettings()->language(), "de");

    // With the last argument true the answer is expected to name the new object's path but to
    // carry no object.
    auto skip = MPTOVARequest::requestToCreateObject(std::make_shared<tovatest::TOVATestJobList>(), "/Jobs/JobList", true);
    Event skipped = run(printer, skip);
    EXPECT_EQ(skipped.response->resolvedPath(), "/Jobs/JobList/1");
    EXPECT_FALSE(skipped.response->object());
}

TEST_F(TOVAEndToEnd, ErrorsInTheProviderDomain)
{
    struct Case {
        const char* name;
        PrinterSimulator::Fault fault;
        std::string domain;
        std::int64_t code;
    };
    // For failures of the transport only the domain is checked. The 0 in those rows is a filler
    // that the loop passes over, since a dropped connection may be reported under different codes.
    const std::string tova = kMPTOVAProviderDomain;
    for (const Case& c : std::vector<Case> {
             { "not found", fault(0, 404), tova, kMPTOVAErrorResolving },
             { "server error", fault(0, 500), tova, kMPTOVAErrorResolving },
             { "unauthorized", fault(0, 401), tova, kMPTOVAErrorUnauthorized },
             { "malformed", fault(0, 0, BodyFault::Malformed), tova, kMPTOVAErrorDecoding },
             { "dropped", fault(0, 0, BodyFault::DropConnection), platform::kURLErrorDomain, 0 },
             { "truncated", fault(0, 0, BodyFault::Truncated), platform::kURLErrorDomain, 0 },
         }) {
        // The fault has no count, so it stays until the next round sets its own for the same path.
        printerA->setFault(kStatus, c.fault);
        // Bypasses the cache, so that the fault is met in each round.
        Event failed = run(provider(), get(tovatest::TOVATestProductStatus::staticClass(), true));
        ASSERT_EQ(failed.kind, "error") << c.name;
        EXPECT_EQ(failed.error->domain(), c.domain) << c.name << " " << *failed.error;
        if (c.domain == tova) {
            EXPECT_EQ(failed.error->code(), c.code) << c.name;
        }
    }
    // With the faults gone, the error below can only come from the class being absent from the
    // tree.
    printerA->clearFaults();
    Event unlisted = run(provider(), get(tovatest::TOVATestUnlisted::staticClass()));
    EXPECT_TRUE(unlisted.error && unlisted.error->is(kMPTOVAProviderDomain, kMPTOVAErrorResolving));
}

TEST_F(TOVAEndToEnd, AnUnreadableTreeFailsEveryQueuedRequest)
{
    // Cut off inside the first tag, so it cannot be read as XML. Both requests need the tree to
    // find their path, and so both fail from the one fetch.
    printerA->setDocument(kTree, "<tova:DiscoveryTree");
    auto printer = provider();
    auto first = get(tovatest::TOVATestProductStatus::staticClass());
    auto second = get(MPTOVAProductConfigDyn::staticClass());
    printer->scheduleRequest(first);
    printer->scheduleRequest(second);
    ASSERT_TRUE(spinUntil([&] { return recorder->count("error") == 2; }, 20));
    for (const auto& request : { first, second })
        EXPECT_TRUE(recorder->resultsFor(request).at(0).error->is(kMPTOVAProviderDomain, kMPTOVAErrorResolving));
}

TEST_F(TOVAEndToEnd, TimeOutIsTheTransportsOwnError)
{
    auto printer = provider();
    run(printer, get(MPTOVAProductConfigDyn::staticClass())); // tree fetched
    // The answer comes after 1.5 s while the request waits 0.5 s, and the fault is spent on this
    // one exchange.
    printerA->setFault(kStatus, fault(1.5, 0, BodyFault::None, 1));
    auto slow = get(tovatest::TOVATestProductStatus::staticClass(), true);
    slow->setTimeout(0.5);
    Event failed = run(printer, slow);
    ASSERT_EQ(failed.kind, "error");
    // The code is checked along with the domain: the provider passes the transport's error on and
    // does not put one of its own in its place.
    EXPECT_TRUE(failed.error->is(platform::kURLErrorDomain, platform::kURLErrorTimedOut)) << *failed.error;
}

TEST_F(TOVAEndToEnd, OneExchangePerPrinterAndNetworkAtATime)
{
    // A delay of 50 ms keeps an exchange open long enough for a second one to overlap it, if the
    // processor allowed that.
    printerA->setFault(kStatus, fault(0.05));
    auto printer = provider();
    std::vector<std::shared_ptr<MPTOVARequest>> requests;
    for (int i = 0; i < 6; ++i) {
        requests.push_back(get(tovatest::TOVATestProductStatus::staticClass(), true));
        printer->scheduleRequest(requests.back());
    }
    ASSERT_TRUE(spinUntil([&] { return recorder->count("response") == requests.size(); }, 20));
    EXPECT_EQ(printerA->maximumConcurrentRequests(), 1);
    std::vector<std::shared_ptr<MPTOVARequest>> order;
    for (const auto& event : recorder->events)
        if (event.kind == "response")
            order.push_back(event.request);
    // The same pointers in the same order, so this also shows that no request was answered twice.
    EXPECT_EQ(order, requests) << "answered in the order scheduled";

    // Another printer has its own queue: its quick answer overtakes a slow one.
    printerA->setFault(kStatus, fault(1.0));
    auto slow = get(tovatest::TOVATestProductStatus::staticClass(), true);
    auto quick = get(tovatest::TOVATestProductStatus::staticClass(), true);
    printer->scheduleRequest(slow);
    // The provider is a temporary and its last outside reference goes at the end of this line. The
    // answer must still arrive, which takes the scheduler keeping its sender while a request is
    // pending.
    provider({ address("127.0.0.2") })->scheduleRequest(quick);
    ASSERT_TRUE(spinUntil([&] { return !recorder->resultsFor(slow).empty(); }, 20));
    // There is no wait of its own: the slow answer takes a second, and the quick one has to be
    // there by then.
    ASSERT_FALSE(recorder->resultsFor(quick).empty());
    // Finds the first event of a request. The iterators stay comparable because nothing runs the
    // loop while they are in use.
    auto position = [&](const std::shared_ptr<MPTOVARequest>& request) {
        return std::find_if(recorder->events.begin(), recorder->events.end(), [&](const Event& e) { return e.request == request; });
    };
    EXPECT_LT(position(quick), position(slow));
}

// An answer that ends its request is decoded once the next request has
// gone out; what the provider hears keeps the order the requests were
// answered in, and a request behind it that may read the cache sees that
// answer there.
TEST_F(TOVAEndToEnd, NewsKeepsItsOrderWhileTheNextRequestIsOut)
{
    auto printer = provider();
    run(printer, get(tovatest::TOVATestJobList::staticClass())); // tree and manifest now cached
    printerA->resetLog();
    // Drops the answer to the preparing request, so the counts and positions below start from
    // nothing.
    recorder->events.clear();

    struct Expected {
        std::shared_ptr<MPTOVARequest> request;
        const char* kind;
    };
    auto fresh = get(tovatest::TOVATestProductStatus::staticClass(), true);
    auto fromCache = get(tovatest::TOVATestProductStatus::staticClass());
    auto resolveOnly = MPTOVARequest::requestToResolvePathForObjectOfClass(tovatest::TOVATestJobList::staticClass());
    auto broken = get(MPTOVAProductConfigDyn::staticClass(), true);
    auto last = get(tovatest::TOVATestProductStatus::staticClass(), true);
    // Only the next read of the configuration is malformed, which is the request called `broken`.
    printerA->setFault(kConfig, fault(0, 0, BodyFault::Malformed, 1));
    const std::vector<Expected> expected {
        { fresh, "response" }, // from the printer
        { fromCache, "response" }, // the answer just received, from the cache
        { resolveOnly, "response" }, // answered at once, without the printer
        { broken, "error" }, // an answer that does not decode
        { last, "response" },
    };
    for (const auto& entry : expected)
        printer->scheduleRequest(entry.request);
    ASSERT_TRUE(spinUntil([&] { return recorder->count("response") + recorder->count("error") == expected.size(); }, 30));

    // Positions in `expected`, in the order heard.
    std::vector<std::size_t> heard;
    // Turns what was heard into indexes of `expected`. A request answered twice would add an
    // index, and one answered out of turn would swap two.
    for (const auto& event : recorder->events) {
        if (event.kind != "response" && event.kind != "error")
            continue;
        auto entry = std::find_if(expected.begin(), expected.end(), [&](const Expected& e) { return e.request == event.request; });
        ASSERT_NE(entry, expected.end());
        heard.push_back(std::size_t(entry - expected.begin()));
        EXPECT_EQ(event.kind, entry->kind) << entry->request->description();
    }
    EXPECT_EQ(heard, (std::vector<std::size_t> { 0, 1, 2, 3, 4 }));
    // Five requests but three exchanges: the one that may use the cache and the one that only
    // resolves a path do not reach the printer.
    EXPECT_EQ(paths(*printerA), (std::vector<std::string> { "GET /DevMgmt/ProductStatusDyn.xml",
                                    "GET /DevMgmt/ProductConfigDyn.xml", "GET /DevMgmt/ProductStatusDyn.xml" }));
    EXPECT_EQ(recorder->resultsFor(fromCache).at(0).response->objectAs<tovatest::TOVATestProductStatus>()->category, "ready");
}

TEST_F(TOVAEndToEnd, HostResolutionAcrossAddresses)
{
    // Nothing listens on 127.0.0.3; the printer answers on 127.0.0.2.
    auto printer = provider({ address("127.0.0.3"), address("127.0.0.2") });
    Event first = run(printer, get(tovatest::TOVATestProductStatus::staticClass()));
    ASSERT_EQ(first.kind, "response");
    // The answer names the address that was actually used, not the first in the list.
    EXPECT_TRUE(first.response->resolvedHost()->isEqual(*address("127.0.0.2")));
    ASSERT_TRUE(printer->resolvedHost());
    EXPECT_EQ(printerB->requestCount(kConfig), 1u) << "the resolver asked for the product configuration";
    // A second read that has to go to the printer. The probe count staying at 1 shows that the
    // provider remembered the address it had found.
    run(printer, get(tovatest::TOVATestProductStatus::staticClass(), true));
    EXPECT_EQ(printerB->requestCount(kConfig), 1u) << "no second resolution";
    EXPECT_EQ(printerA->requestCount(), 0u);

    // No address answers: every waiting request fails with code 2, in order.
    auto lost = provider({ address("127.0.0.3"), address("127.0.0.4") });
    std::vector<std::shared_ptr<MPTOVARequest>> requests;
    for (int i = 0; i < 3; ++i) {
        requests.push_back(get(tovatest::TOVATestProductStatus::staticClass()));
        // Delegate and block are both told, so three requests give three "error" events and three
        // "completion" events.
        lost->scheduleRequest(requests.back(), recorder->completion());
    }
    ASSERT_TRUE(spinUntil([&] { return recorder->count("error") == 3; }, 30));
    std::vector<std::shared_ptr<MPTOVARequest>> order;
    for (const auto& event : recorder->events)
        if (event.kind == "error") {
            order.push_back(event.request);
            EXPECT_TRUE(event.error->is(kMPTOVAProviderDomain, kMPTOVAErrorNoHost));
        }
    EXPECT_EQ(order, requests);
    EXPECT_EQ(recorder->count("completion"), 3u);
    // A failed search leaves no address behind, so none can be mistaken for the printer's later.
    EXPECT_FALSE(lost->resolvedHost());

    // A printer that refuses every request is there: the request hears 401.
    printerB->setRequestHandler([](const PrinterSimulator::Request&, const std::function<bool(double)>&) {
        PrinterSimulator::ScriptedAnswer refused;
        refused.status = 401;
        refused.contentType = "text/plain";
        return std::optional<PrinterSimulator::ScriptedAnswer>(refused);
    });
    auto refusing = provider({ address("127.0.0.3"), address("127.0.0.2") });
    Event denied = run(refusing, get(tovatest::TOVATestProductStatus::staticClass(), true));
    // Taken off before the assertions, because a failing ASSERT would leave the test with the
    // handler still in place.
    printerB->setRequestHandler(nullptr);
    ASSERT_EQ(denied.kind, "error");
    EXPECT_TRUE(denied.error->is(kMPTOVAProviderDomain, kMPTOVAErrorUnauthorized)) << *denied.error;
    ASSERT_TRUE(refusing->resolvedHost());
    EXPECT_TRUE(refusing->resolvedHost()->isEqual(*address("127.0.0.2")));
}

TEST_F(TOVAEndToEnd, TreeRequestCompletesOnceWithOnlyTheTree)
{
    auto printer = provider();
    auto tree = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiscoveryTree::staticClass());
    printer->scheduleRequest(tree, recorder->completion());
    ASSERT_TRUE(spinUntil([&] { return recorder->count("completion") == 1; }, 20));
    auto status = get(tovatest::TOVATestProductStatus::staticClass());
    printer->scheduleRequest(status, recorder->completion());
    ASSERT_TRUE(spinUntil([&] { return recorder->count("completion") == 2; }, 20));
    // The condition is never met, so this only runs the loop for 0.2 s, giving a second completion
    // for either request the time to show itself.
    spinUntil([] { return false; }, 0.2);
    EXPECT_EQ(recorder->count("completion"), 2u);
    // Refers into the recorder's list. That holds as long as the loop is not run while the
    // reference is in use, since a new event could move the others.
    const auto& values = std::find_if(recorder->events.begin(), recorder->events.end(),
        [](const Event& e) { return e.kind == "completion"; })->values;
    EXPECT_TRUE(values[kMPTOVADiscoveryTreeValueKey].as<MPTOVADiscoveryTree>());
    // A tree request's completion gets the tree alone, without response or request entries.
    EXPECT_EQ(values.asDictionary()->size(), 1u);
    // Searches from the end, and so finds the completion of the status request.
    const auto& last = std::find_if(recorder->events.rbegin(), recorder->events.rend(),
        [](const Event& e) { return e.kind == "completion"; })->values;
    EXPECT_TRUE(last[kMPTOVAResponseValueKey].as<MPTOVAResponse>());
    EXPECT_TRUE(last[kMPTOVARequestValueKey].as<MPTOVARequest>());
}

// A tree request to a printer whose tree the data-model thread holds is
// answered on the asking thread: later, never inside the call, even while
// the data-model thread is busy; after the answers of requests sent before
// it; never once cancelled.
TEST_F(TOVAEndToEnd, AKnownTreeIsAnsweredOnTheAskingThread)
{
    auto printer = provider();
    // Any answered request will do here: it leaves the tree with the data-model thread and lets
    // the provider know its address.
    ASSERT_EQ(run(printer, get(tovatest::TOVATestProductStatus::staticClass())).kind, "response");
    const std::size_t treesHeard = recorder->count("tree");

    // The data-model thread is held until the end of the test.
    HeldDataModelThread held;
    ASSERT_TRUE(held.isHeld());

    auto tree = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiscoveryTree::staticClass());
    printer->scheduleRequest(tree, recorder->completion());
    // The loop has not run since the request was scheduled, so a completion counted here would
    // have been called from within scheduleRequest.
    EXPECT_EQ(recorder->count("completion"), 0u) << "never inside the call";
    ASSERT_TRUE(spinUntil([&] { return recorder->count("completion") == 1; }, 20));
    const auto& answer = *std::find_if(recorder->events.begin(), recorder->events.end(),
        [](const Event& e) { return e.kind == "completion"; });
    EXPECT_TRUE(answer.onMainThread);
    EXPECT_TRUE(answer.values[kMPTOVADiscoveryTreeValueKey].as<MPTOVADiscoveryTree>());
    EXPECT_FALSE(answer.error);
    EXPECT_EQ(recorder->count("tree"), treesHeard + 1) << "the delegate hears of it too";

    auto cancelled = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiscoveryTree::staticClass());
    printer->scheduleRequest(cancelled, recorder->completion());
    // Cancelled before the loop runs again, so the answer has had no chance to be delivered.
    printer->cancelRequest(cancelled);
    // A request sent before a tree request is answered first.
    auto status = get(tovatest::TOVATestProductStatus::staticClass(), true);
    auto after = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiscoveryTree::staticClass());
    printer->scheduleRequest(status, recorder->completion());
    // The tree is known, so this could be answered at once, but the status before it is stuck
    // behind the held thread. It has to wait to keep the order.
    printer->scheduleRequest(after, recorder->completion());
    spinUntil([] { return false; }, 0.2);
    EXPECT_EQ(recorder->count("completion"), 1u) << "nothing answered past the request still out";

    held.release();
    // Three in all: the first tree, the status and the last tree. A fourth would be the cancelled
    // one.
    ASSERT_TRUE(spinUntil([&] { return recorder->count("completion") == 3; }, 20));
    // The pointers lead into the recorder's list and are read before the next spin, as a new event
    // could move what they point to.
    std::vector<const Event*> completions;
    for (const auto& event : recorder->events)
        if (event.kind == "completion")
            completions.push_back(&event);
    EXPECT_TRUE(completions[1]->values[kMPTOVAResponseValueKey].as<MPTOVAResponse>()) << "the status first";
    EXPECT_TRUE(completions[2]->values[kMPTOVADiscoveryTreeValueKey].as<MPTOVADiscoveryTree>());
    spinUntil([] { return false; }, 0.2);
    EXPECT_EQ(recorder->count("completion"), 3u) << "the cancelled request is never answered";
    EXPECT_EQ(printerA->requestCount(kTree), 1u);
}

// A new provider's first request, the tree, of a printer whose tree the
// data-model thread holds: answered on the asking thread once the address is
// known, as later tree requests are, while the data-model thread is busy;
// the requests after it still go there and come after it.
TEST_F(TOVAEndToEnd, ANewProvidersFirstTreeRequestIsAnsweredOnTheAskingThread)
{
    // The provider here is a temporary, gone after this line. What stays is the printer's
    // processor, which holds the tree for the next provider.
    ASSERT_EQ(run(provider(), get(tovatest::TOVATestProductStatus::staticClass())).kind, "response");

    HeldDataModelThread held;
    ASSERT_TRUE(held.isHeld());

    // This provider has not resolved its address yet, unlike the one in the test before, which had
    // already been answered once.
    auto fresh = provider();
    auto tree = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiscoveryTree::staticClass());
    auto status = get(tovatest::TOVATestProductStatus::staticClass(), true);
    fresh->scheduleRequest(tree, recorder->completion());
    fresh->scheduleRequest(status, recorder->completion());
    EXPECT_EQ(recorder->count("completion"), 0u) << "never inside the call";
    ASSERT_TRUE(spinUntil([&] { return recorder->count("completion") == 1; }, 20)) << "answered while the data-model thread is held";
    // The status has to go through the held thread, so it can only be answered after the release
    // below.
    EXPECT_TRUE(recorder->resultsFor(status).empty());

    held.release();
    ASSERT_TRUE(spinUntil([&] { return recorder->count("completion") == 2; }, 20));
    std::vector<const Event*> completions;
    for (const auto& event : recorder->events)
        if (event.kind == "completion")
            completions.push_back(&event);
    EXPECT_TRUE(completions[0]->values[kMPTOVADiscoveryTreeValueKey].as<MPTOVADiscoveryTree>()) << "the tree first";
    EXPECT_TRUE(completions[1]->values[kMPTOVAResponseValueKey].as<MPTOVAResponse>());
    // The one fetch is that of the first provider; the second was served the tree already held.
    EXPECT_EQ(printerA->requestCount(kTree), 1u);
}

TEST_F(TOVAEndToEnd, SchedulerRoutingAndCancelling)
{
    auto scheduler = MPTOVARequestScheduler::defaultRequestScheduler();
    auto printer = provider();
    run(printer, get(MPTOVAProductConfigDyn::staticClass()));

    // The same request from the same sender runs once.
    auto twice = get(tovatest::TOVATestProductStatus::staticClass(), true);
    // These calls go straight to the scheduler, past the provider that would otherwise fill in the
    // address it has resolved.
    twice->setHost(address("127.0.0.1"));
    // A delay of 0.2 s keeps the first scheduling under way when the second comes in.
    printerA->setFault(kStatus, fault(0.2));
    scheduler->scheduleRequest(twice, printer);
    scheduler->scheduleRequest(twice, printer);
    ASSERT_TRUE(spinUntil([&] { return !recorder->resultsFor(twice).empty(); }, 20));
    // Longer than the printer's delay, so a second run would have been answered by now.
    spinUntil([] { return false; }, 0.3);
    EXPECT_EQ(recorder->resultsFor(twice).size(), 1u);
    EXPECT_EQ(printerA->requestCount(kStatus), 1u);

    // Cancelling one request of a sender leaves the others running.
    auto kept = get(tovatest::TOVATestProductStatus::staticClass(), true);
    auto dropped = get(tovatest::TOVATestProductStatus::staticClass(), true);
    printer->scheduleRequest(kept);
    printer->scheduleRequest(dropped, recorder->completion());
    // Cancelled while the earlier request is still with the printer, so this one is waiting in the
    // queue and has not gone out.
    printer->cancelRequest(dropped);
    ASSERT_TRUE(spinUntil([&] { return !recorder->resultsFor(kept).empty(); }, 20));
    spinUntil([] { return false; }, 0.3);
    EXPECT_TRUE(recorder->resultsFor(dropped).empty());
    EXPECT_EQ(recorder->count("completion"), 0u);

    // A result for a sender whose thread has ended is dropped quietly.
    printerA->setFault(kStatus, fault(0.3));
    // Declared outside the thread, so the provider is still alive after its thread has ended. The
    // result is then dropped for want of a thread to deliver it on, not for want of a sender.
    std::shared_ptr<MPTOVAProvider> gone;
    auto late = get(tovatest::TOVATestProductStatus::staticClass(), true);
    std::size_t sent = printerA->requestCount();
    // The block uses this function's locals by reference, which holds because the test waits for
    // the thread to finish before going on.
    auto thread = platform::Thread::detachNewThread([&] {
        gone = provider();
        gone->scheduleRequest(late);
    });
    thread->waitUntilFinished();
    // Proves that the request went out, so the silence below is about the delivery of its result.
    ASSERT_TRUE(printerA->waitForRequests(sent + 1, 30));
    // Twice the printer's delay of 0.3 s, so the answer has come back by the time of the check.
    spinUntil([] { return false; }, 0.6);
    EXPECT_TRUE(recorder->resultsFor(late).empty());
}

namespace {

// A sender that notes the thread it is destroyed on.
class ReleaseWatch : public MPTOVARequestSchedulerDelegate {
public:
    enum Where { NotYet, MainThread, OtherThread };
    // Keeps a reference, so the flag must outlive the sender. The test declares it outside the
    // block that creates the sender and waits for it to be set.
    explicit ReleaseWatch(std::atomic<Where>& where) : m_where(where) { }
    // Sorts threads into main and other. That is enough because the test creates its senders on
    // the main thread.
    ~ReleaseWatch() override { m_where = platform::Thread::isMainThread() ? MainThread : OtherThread; }
    void TOVARequestSchedulerDidReceiveResponse(MPTOVARequestScheduler*, const std::shared_ptr<MPTOVAResponse>&,
        const std::shared_ptr<MPTOVARequest>&) override { }
    void TOVARequestSchedulerDidObtainDiscoveryTree(MPTOVARequestScheduler*, const std::shared_ptr<MPTOVADiscoveryTree>&,
        const std::shared_ptr<MPTOVARequest>&) override { }
    void TOVARequestSchedulerDidFailWithError(MPTOVARequestScheduler*, const platform::Error&,
        const std::shared_ptr<MPTOVARequest>&) override { }

private:
    std::atomic<Where>& m_where;
};

} // namespace

// The scheduler may hold the last reference to a sender (a provider the
// caller has let go); the sender is still destroyed on its own thread,
// where its destructor may touch what lives there.
TEST_F(TOVAEndToEnd, ASenderTheSchedulerLetsGoIsDestroyedOnItsOwnThread)
{
    auto scheduler = MPTOVARequestScheduler::defaultRequestScheduler();
    using Cancel = std::function<void(const std::shared_ptr<MPTOVARequest>&, const std::shared_ptr<MPTOVARequestSchedulerDelegate>&)>;
    // The third case cancels nothing, so the sender is let go in the ordinary way, after its
    // answer.
    const struct {
        const char* what;
        Cancel cancel;
    } cases[] = {
        { "its request cancelled", [&](auto& request, auto& sender) { scheduler->cancelRequest(request, sender); } },
        { "all its requests cancelled", [&](auto&, auto& sender) { scheduler->cancelAllRequestsForSender(sender); } },
        { "its request answered", [](auto&, auto&) { } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Lets the exchange of the round before end first; otherwise it could hold up or mix with
        // this one.
        printerA->waitUntilIdle(10);
        printerA->setFault(kStatus, fault(0.3)); // the exchange is still out when the sender is let go
        std::atomic<ReleaseWatch::Where> released { ReleaseWatch::NotYet };
        auto request = get(tovatest::TOVATestProductStatus::staticClass(), true);
        // Needed because the request goes to the scheduler directly, with no provider to supply
        // the address.
        request->setHost(address("127.0.0.1"));
        {
            // The braces end the test's own reference while the exchange is under way, so the
            // scheduler is left to decide when and where the sender is destroyed.
            std::shared_ptr<MPTOVARequestSchedulerDelegate> sender = std::make_shared<ReleaseWatch>(released);
            scheduler->scheduleRequest(request, sender);
            c.cancel(request, sender);
        }
        // Runs the main thread's loop, which a release handed over from the data-model thread
        // needs in order to happen here.
        ASSERT_TRUE(spinUntil([&] { return released != ReleaseWatch::NotYet; }, 30));
        EXPECT_EQ(released, ReleaseWatch::MainThread);
    }
}

TEST_F(TOVAEndToEnd, ANewNetworkMeansANewProcessorAndTree)
{
    auto printer = provider();
    run(printer, get(tovatest::TOVATestProductStatus::staticClass()));
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Office"));
    // The provider and the address are the same and the cache is allowed. Only the network name
    // differs, and it is enough to lead to another processor with its own tree and memory.
    run(printer, get(tovatest::TOVATestProductStatus::staticClass()));
    EXPECT_EQ(printerA->requestCount(kTree), 2u);
    EXPECT_EQ(printerA->requestCount(kStatus), 2u) << "the other network's memory cache is not used";
}

TEST_F(TOVAEndToEnd, RedirectionToAnotherHostStaysOnThePrinter)
{
    // A single 302 that names a foreign host, with another port and a query. Following it
    // literally would leave the simulator.
    printerA->setFault(kStatus, { 0, 302, BodyFault::None, 1, "http://192.0.2.1:9/DevMgmt/ProductConfigDyn.xml?x=1" });
    auto printer = provider();
    // Asks for a configuration at the status's path, so the answer decodes only if the redirection
    // was followed to the other document.
    Event redirected = run(printer, MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAProductConfigDyn::staticClass(), kStatus));
    ASSERT_EQ(redirected.kind, "response") << (redirected.error ? redirected.error->localizedDescription() : "");
    EXPECT_TRUE(redirected.response->objectAs<MPTOVAProductConfigDyn>());
    EXPECT_EQ(paths(*printerA).back(), "GET /DevMgmt/ProductConfigDyn.xml");
}

TEST_F(TOVAEndToEnd, HostResolverTriesEachAddressOnceInOrder)
{
    std::vector<std::shared_ptr<MPIPAddress>> answers;
    // Notes the hosts handed to the completion in order, so the list's size also tells how many
    // times it was called.
    auto record = [&](std::shared_ptr<MPIPAddress> host) { answers.push_back(host); };

    // One address: answered at once, without asking, even when nothing listens.
    auto single = std::make_shared<MPTOVAHostResolver>(std::vector<std::shared_ptr<MPIPAddress>> { address("127.0.0.9") });
    // The check right below runs without a spin, so the completion must have been called inside
    // this very call.
    single->resolveHostWithCompletion(record);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0]->isEqual(*address("127.0.0.9")));

    auto resolver = std::make_shared<MPTOVAHostResolver>(
        std::vector<std::shared_ptr<MPIPAddress>> { address("127.0.0.3"), address("127.0.0.2"), address("127.0.0.1") });
    resolver->resolveHostWithCompletion(record);
    bool ignoredCalled = false;
    // Made while the first resolution is still running. It is turned away: its completion is not
    // called, and it starts no second round of probes.
    resolver->resolveHostWithCompletion([&](std::shared_ptr<MPIPAddress>) { ignoredCalled = true; });
    ASSERT_TRUE(spinUntil([&] { return answers.size() == 2; }, 30));
    ASSERT_TRUE(answers[1]);
    EXPECT_TRUE(answers[1]->isEqual(*address("127.0.0.2")));
    EXPECT_EQ(printerB->requestCount(kConfig), 1u);
    EXPECT_EQ(printerA->requestCount(), 0u) << "the third address is never asked";
    // The search ended at the second address, but the resolver's position is back at the start of
    // its list.
    EXPECT_TRUE(resolver->currentHost()->isEqual(*address("127.0.0.3"))) << "the next resolution starts from the first";
    spinUntil([] { return false; }, 0.2);
    EXPECT_FALSE(ignoredCalled);
}

TEST_F(TOVAEndToEnd, SweepKeepsOnlyTheCurrentDevicesMemoryCache)
{
    // Makes printer A the current device, so the sweep should spare its memory cache and clear
    // that of B.
    MPTOVASetCurrentDeviceProbe([](const MPIPAddress& host) { return host.addressString() == "127.0.0.1"; });
    auto current = provider({ address("127.0.0.1") });
    auto other = provider({ address("127.0.0.2") });
    run(current, get(tovatest::TOVATestProductStatus::staticClass()));
    run(other, get(tovatest::TOVATestProductStatus::staticClass()));
    // One sweep (every 5 s) clears the memory caches of other printers.
    spinUntil([] { return false; }, MPTOVARequestScheduler::kSweepInterval + 1.5);
    run(current, get(tovatest::TOVATestProductStatus::staticClass()));
    run(other, get(tovatest::TOVATestProductStatus::staticClass()));
    // The probe is shared by the whole process, so it has to be taken back before the next test
    // starts.
    MPTOVASetCurrentDeviceProbe(nullptr);
    // A's second answer came from memory, while B had to be asked again.
    EXPECT_EQ(printerA->requestCount(kStatus), 1u);
    EXPECT_EQ(printerB->requestCount(kStatus), 2u);
}

TEST_F(TOVAEndToEnd, CancellingTheRequestInFlightStartsTheNext)
{
    auto printer = provider();
    run(printer, get(MPTOVAProductConfigDyn::staticClass()));
    // The delay applies to one exchange and is long enough for the cancelling to fall well within
    // it.
    printerA->setFault(kStatus, fault(4.0, 0, BodyFault::None, 1));
    auto stuck = get(tovatest::TOVATestProductStatus::staticClass(), true);
    auto next = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAProductConfigDyn::staticClass(), kConfig);
    next->setShouldBypassObjectCache(true);
    // The number of requests logged so far, and so also the index in the log at which the next one
    // will stand.
    std::size_t before = printerA->requestCount();
    printer->scheduleRequest(stuck);
    printer->scheduleRequest(next);
    // Makes sure the slow request has reached the printer. Cancelled earlier, it might still be in
    // the queue, and the test would show nothing about an exchange in flight.
    ASSERT_TRUE(printerA->waitForRequests(before + 1, 30));
    printer->cancelRequest(stuck);
    ASSERT_TRUE(spinUntil([&] { return !recorder->resultsFor(next).empty(); }, 20));
    // The next request's answer alone would not settle it, since the wait above is longer than the
    // delay. The log entry of the slow request has to show that its connection was given up.
    EXPECT_TRUE(printerA->waitForLog([&](const auto& log) { return log.size() > before && log[before].abandoned; }, 10))
        << "the cancelled exchange was ended, not waited for";
    EXPECT_TRUE(recorder->resultsFor(stuck).empty());
}

TEST_F(TOVAEndToEnd, IdleProcessorsGoExceptTheCurrentDevices)
{
    MPTOVASetCurrentDeviceProbe([](const MPIPAddress& host) { return host.addressString() == "127.0.0.1"; });
    // The provider is a temporary, but its processor remains, and it is the processor whose idle
    // time matters here.
    run(provider({ address("127.0.0.1") }), get(tovatest::TOVATestProductStatus::staticClass()));
    run(provider({ address("127.0.0.2") }), get(tovatest::TOVATestProductStatus::staticClass()));
    auto scheduler = MPTOVARequestScheduler::defaultRequestScheduler();
    std::vector<std::string> left;
    auto ageAndSweep = [&](double idleSeconds) {
        // The processors are looked at and changed on the thread that owns them. The final
        // argument makes the call wait, which the references to local variables and the reading of
        // `left` right afterwards depend on.
        scheduler->TOVAThread()->perform([&] {
            double now = platform::Date::now().timeIntervalSince1970();
            // Moves the start of the idle time into the past instead of waiting for it to go by.
            for (const auto& [identifier, processor] : scheduler->requestProcessors())
                processor->setInactivityStartTimestampForTesting(now - idleSeconds);
            scheduler->removeIdleRequestProcessorsOnTOVAThread();
            left.clear();
            for (const auto& [identifier, processor] : scheduler->requestProcessors())
                left.push_back(identifier);
        }, true);
    };
    // Ten seconds short of the limit, so both processors stay.
    ageAndSweep(MPTOVARequestScheduler::kMaximumIdleTime - 10);
    EXPECT_EQ(left, (std::vector<std::string> { "127.0.0.1Home", "127.0.0.2Home" }));
    ageAndSweep(MPTOVARequestScheduler::kMaximumIdleTime + 10);
    // Both are ten seconds past the limit, but the probe names A as the current device and so it
    // is kept.
    EXPECT_EQ(left, (std::vector<std::string> { "127.0.0.1Home" }));
    // Without a probe there is no current device, so the exemption ends and the next sweep removes
    // A too.
    MPTOVASetCurrentDeviceProbe(nullptr);
    ageAndSweep(MPTOVARequestScheduler::kMaximumIdleTime * 10);
    EXPECT_TRUE(left.empty());
}

TEST_F(TOVAEndToEnd, OnlyAnswersThatDecodedAreKept)
{
    struct Case {
        const char* path;
        const platform::ClassObject& cls;
        std::int64_t code;
    };
    // The expected code depends on what is broken. An unreadable tree leaves the path unresolved,
    // while a broken manifest or resource is reported as a decoding error.
    for (const Case& c : std::vector<Case> {
             { kTree, MPTOVAProductConfigDyn::staticClass(), kMPTOVAErrorResolving },
             { kManifest, tovatest::TOVATestJobList::staticClass(), kMPTOVAErrorDecoding },
             { kStatus, tovatest::TOVATestProductStatus::staticClass(), kMPTOVAErrorDecoding },
         }) {
        // The scheduler goes before the folder, so its thread can no longer write there. Together
        // they make the round start with nothing in memory or on disk.
        resetScheduler();
        std::filesystem::remove_all(MPTOVATreesCacher::cachesFolder());
        printerA->resetLog();
        // Only the first read is malformed, so the second request gets a good document if it asks
        // the printer again.
        printerA->setFault(c.path, fault(0, 0, BodyFault::Malformed, 1));
        auto printer = provider();
        Event failed = run(printer, get(c.cls));
        ASSERT_EQ(failed.kind, "error") << c.path;
        EXPECT_TRUE(failed.error->is(kMPTOVAProviderDomain, c.code)) << c.path << " " << *failed.error;
        // The printer now answers well; the broken answer was not kept.
        Event answered = run(printer, get(c.cls));
        EXPECT_EQ(answered.kind, "response") << c.path;
        // One broken answer and one good one. A count of 1 would mean that the second request had
        // been served from a kept copy.
        EXPECT_EQ(printerA->requestCount(c.path), 2u) << c.path;
    }
    EXPECT_TRUE(platform::FileManager::fileExists(MPTOVATreesCacher::cachesFolder() + "/127.0.0.1Home/DiscoveryTree.xml"));
}

TEST_F(TOVAEndToEnd, ACachedTreeThatDoesNotDecodeIsDropped)
{
    // As an earlier version could leave it: kept for ever, never readable.
    std::string folder = MPTOVATreesCacher::cachesFolder() + "/127.0.0.1Home";
    // The name is made of the address and the network name set in SetUp, so the processor for this
    // printer will look here.
    std::filesystem::create_directories(folder);
    // writeAtomically returns an error when it fails, so a false value here means the file was
    // written.
    ASSERT_FALSE(platform::FileManager::writeAtomically(folder + "/DiscoveryTree.xml", platform::dataFromString("<tova:Disc")));
    auto printer = provider();
    Event failed = run(printer, get(MPTOVAProductConfigDyn::staticClass()));
    ASSERT_EQ(failed.kind, "error");
    EXPECT_TRUE(failed.error->is(kMPTOVAProviderDomain, kMPTOVAErrorResolving)) << *failed.error;
    EXPECT_EQ(printerA->requestCount(kTree), 0u) << "the first answer came from the cache";
    // The second request finds no cached tree, because the failure took it away, and so it asks
    // the printer.
    EXPECT_EQ(run(printer, get(MPTOVAProductConfigDyn::staticClass())).kind, "response");
    EXPECT_EQ(printerA->requestCount(kTree), 1u);
}

namespace {

// A tree of the test's own whose first interface entry has no type.
std::string treeWithUntypedInterface(bool listsJobs)
{
    // The untyped entry stands first in the document and its ResourceType is present but empty.
    // With `listsJobs` a proper entry for the jobs manifest follows it.
    std::string tree = R"(<?xml version="1.0" encoding="UTF-8"?>
<tova:DiscoveryTree xmlns:tova="http://schemas.example.com/tova" xmlns:dd="http://schemas.example.com/dd">
  <tova:SupportedIfc><dd:ManifestURI>/Stray/StrayManifest.xml</dd:ManifestURI><dd:ResourceType></dd:ResourceType></tova:SupportedIfc>
)";
    if (listsJobs)
        tree += R"(  <tova:SupportedIfc><dd:ManifestURI>/Own/OwnManifest.xml</dd:ManifestURI><dd:ResourceType>tova:vqTovaJobsManifest</dd:ResourceType></tova:SupportedIfc>
)";
    return tree + "</tova:DiscoveryTree>\n";
}

// Describes one resource, the job list. Its address is the base joined with the file, so "/Own"
// and "OwnJobs.xml" lead to /Own/OwnJobs.xml.
std::string manifestWithJobList(const std::string& base, const std::string& file)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<man:Manifest xmlns:man="http://schemas.example.com/man" xmlns:map="http://schemas.example.com/map" xmlns:dd="http://schemas.example.com/dd" xmlns:jm="http://schemas.example.com/jm">
  <map:ResourceMap>
    <map:ResourceLink><dd:ResourceURI>)" + base + R"(</dd:ResourceURI></map:ResourceLink>
    <map:ResourceNode>
      <map:ResourceLink><dd:ResourceURI>)" + file + R"(</dd:ResourceURI></map:ResourceLink>
      <map:ResourceType><jm:JobsResourceType>JobList</jm:JobsResourceType></map:ResourceType>
    </map:ResourceNode>
  </map:ResourceMap>
</man:Manifest>
)";
}

std::string jobList(const std::string& url)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<j:JobList xmlns:j="http://schemas.example.com/jobs"><j:Job><j:JobUrl>)" + url + R"(</j:JobUrl></j:Job></j:JobList>
)";
}

} // namespace

TEST_F(TOVAEndToEnd, AnInterfaceEntryWithoutTypeAnswersForNothing)
{
    // The stray manifest and its list are complete and readable, so if the untyped entry were
    // used, the request would succeed with "/Stray/1" and give itself away.
    printerA->setDocument("/Stray/StrayManifest.xml", manifestWithJobList("/Stray", "StrayJobs.xml"));
    printerA->setDocument("/Stray/StrayJobs.xml", jobList("/Stray/1"));
    printerA->setDocument("/Own/OwnManifest.xml", manifestWithJobList("/Own", "OwnJobs.xml"));
    printerA->setDocument("/Own/OwnJobs.xml", jobList("/Own/1"));

    printerA->setDocument(kTree, treeWithUntypedInterface(true));
    Event listed = run(provider(), get(tovatest::TOVATestJobList::staticClass()));
    ASSERT_EQ(listed.kind, "response");
    auto jobs = listed.response->objectAs<tovatest::TOVATestJobList>();
    ASSERT_TRUE(jobs);
    EXPECT_EQ(jobs->jobURLs, std::vector<std::string> { "/Own/1" });

    // Drops the tree of the first part from memory and from disk; it lists the jobs manifest and
    // would otherwise answer the second request.
    resetScheduler();
    std::filesystem::remove_all(MPTOVATreesCacher::cachesFolder());
    printerA->setDocument(kTree, treeWithUntypedInterface(false));
    Event unlisted = run(provider(), get(tovatest::TOVATestJobList::staticClass()));
    ASSERT_EQ(unlisted.kind, "error");
    EXPECT_TRUE(unlisted.error->is(kMPTOVAProviderDomain, kMPTOVAErrorResolving)) << *unlisted.error;
    // The error alone could also come from a stray manifest that failed to help. The count shows
    // that it was not even fetched.
    EXPECT_EQ(printerA->requestCount("/Stray/StrayManifest.xml"), 0u);
}

TEST_F(TOVAEndToEnd, AnswersPastTheSizeLimitAreRefused)
{
    constexpr std::size_t kLimit = MPTOVARequestProcessor::kMaximumResponseSize;
    // The printer pads the document up to the wanted size, so its own length has to be taken off
    // the padding below.
    const std::size_t document = printerA->document(kStatus)->size();
    struct Case {
        const char* name;
        std::size_t bodySize;
        bool chunked;
        bool refused;
    };
    auto printer = provider();
    // Fetched before any fault is set, so the loop's single-use faults and its log concern the
    // status alone.
    run(printer, get(MPTOVAProductConfigDyn::staticClass())); // the tree is known
    // Both ways of sending are tried just at the limit and one byte past it: without an announced
    // length, the client can only find out by counting what arrives.
    for (const Case& c : std::vector<Case> {
             { "announced, 50 MB", 50'000'000, false, true },
             { "announced, one past", kLimit + 1, false, true },
             { "announced, at the limit", kLimit, false, false },
             { "chunked, 48 MiB", 48u << 20, true, true },
             { "chunked, one past", kLimit + 1, true, true },
             { "chunked, at the limit", kLimit, true, false },
         }) {
        PrinterSimulator::Fault padded = fault(0, 0, BodyFault::None, 1);
        // Body and padding add up to c.bodySize, which the accepted cases check to the byte.
        padded.padding = c.bodySize - document;
        padded.chunked = c.chunked;
        // A refusal from the announced length must not wait for the body.
        padded.pauseAfterHeadSeconds = c.refused && !c.chunked ? 60 : 0;
        printerA->setFault(kStatus, padded);
        // Leaves only this round's exchange in the log, so log.back() and requests().back() below
        // refer to it.
        printerA->resetLog();
        // The body as bytes: the size alone decides, not the XML reader.
        auto bytes = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiscoveryTree::staticClass(), kStatus);
        bytes->setShouldBypassObjectCache(true);
        Event result = run(printer, bytes);
        if (!c.refused) {
            ASSERT_EQ(result.kind, "response") << c.name << " " << (result.error ? testing::PrintToString(*result.error) : std::string());
            ASSERT_TRUE(result.response->data()) << c.name;
            EXPECT_EQ(result.response->data()->size(), c.bodySize) << c.name;
            continue;
        }
        ASSERT_EQ(result.kind, "error") << c.name;
        EXPECT_TRUE(result.error->is(kMPTOVAProviderDomain, kMPTOVAErrorDecoding)) << c.name << " " << *result.error;
        // The chunked case one byte past the limit is left out: the client learns of the excess
        // from the last byte, when the printer may already have sent everything.
        if (c.bodySize > 2 * kLimit || !c.chunked) {
            // The rest of the body was never read.
            ASSERT_TRUE(printerA->waitForLog([](const auto& log) { return !log.empty() && log.back().abandoned; }, 60)) << c.name;
            // With an announced length the refusal comes from the head, so no body has been sent.
            // With chunks some has, but less than the whole.
            auto sent = printerA->requests().back().bodyBytesSent;
            if (c.chunked)
                EXPECT_LT(sent, c.bodySize) << c.name;
            else
                EXPECT_EQ(sent, 0u) << c.name;
        }
    }
}

TEST_F(TOVAEndToEnd, ATreePastTheSizeLimitFailsEveryQueuedRequest)
{
    PrinterSimulator::Fault padded = fault(0, 0, BodyFault::None, 1);
    // 48 MiB, the size that the test above expects to be refused when it arrives in chunks.
    padded.padding = 48u << 20;
    padded.chunked = true;
    printerA->setFault(kTree, padded);
    auto printer = provider();
    auto first = get(tovatest::TOVATestProductStatus::staticClass());
    auto second = get(MPTOVAProductConfigDyn::staticClass());
    printer->scheduleRequest(first);
    printer->scheduleRequest(second);
    ASSERT_TRUE(spinUntil([&] { return recorder->count("error") == 2; }, 60));
    // The provider reports a resolving error although the cause is the size: without the tree no
    // path can be found for either request.
    for (const auto& request : { first, second })
        EXPECT_TRUE(recorder->resultsFor(request).at(0).error->is(kMPTOVAProviderDomain, kMPTOVAErrorResolving));
    EXPECT_TRUE(printerA->waitForLog([](const auto& log) { return !log.empty() && log.front().abandoned; }, 60))
        << "the rest of the tree was never read";
    // The fault was spent on one exchange, so this fetch of the tree succeeds. It shows that the
    // refused tree was not kept and that the processor still works.
    EXPECT_EQ(run(printer, get(MPTOVAProductConfigDyn::staticClass())).kind, "response");
}

// A program that ends while the data-model thread is busy: the thread is
// stopped before the HTTP library and the process's statics are torn down,
// so the program ends with its own exit status, neither crashing nor hanging.
TEST_F(TOVAEndToEnd, AProgramEndingMidRequestExitsWithItsOwnStatus)
{
    // In this style the child process runs the test program anew instead of carrying on from a
    // fork, so it sets up its own simulators and threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool waitForTheRequest : { false, true }) {
        SCOPED_TRACE(waitForTheRequest ? "ends while the printer delays its answer" : "ends right after scheduling");
        // The tree is held back for 30 s, so the request is still open when the child ends. Status
        // 3 means that the request did not reach the printer in time, and _Exit gives it without
        // any teardown. exit(7) does run the teardown of the process's statics, and that is the
        // part on trial: a crash there would replace the 7.
        EXPECT_EXIT(
            {
                printerA->setFault(kTree, fault(30));
                provider()->scheduleRequest(get(MPTOVAProductConfigDyn::staticClass()));
                if (waitForTheRequest && !spinUntil([&] { return !printerA->requests().empty(); }, 60))
                    std::_Exit(3);
                std::exit(7);
            },
            ::testing::ExitedWithCode(7), "");
    }
}
