// The virtual demo printer: canned resources, the registry, the URL
// protocol and the virtual device through discovery. The virtual host is
// moved to a loopback address, so a request that escaped the protocol
// would still stay on this machine.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "devices/MPDevicesManager.h"
#include "devices/virtual/MPVirtualDeviceURLProtocol.h"
#include "devices/virtual/MPVirtualRawService.h"
#include "devices/virtual/MPVirtualResourcesManager.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/NetworkFacts.h"
#include "tova/MPTOVARequestScheduler.h"

namespace virtual_resources_test {

using platform::testing::spinUntil;

constexpr const char* kTestHost = "127.0.0.77";

// Holds the three arguments of the manager's completion handler so a test can look at them after
// the call. A part that was not delivered stays empty.
struct Answer {
    std::shared_ptr<platform::HTTPURLResponse> response;
    std::optional<platform::Data> data;
    std::optional<platform::Error> error;
};

// The handler writes to the local `answer` through a reference, and `answer` is returned right
// after the call with no wait. The helper therefore depends on performResourceWithURLRequest
// running its handler before it returns.
Answer perform(const std::string& method, const std::string& url, std::optional<platform::Data> body = std::nullopt)
{
    platform::URLRequest request(platform::URL::parse(url));
    request.setHTTPMethod(method);
    if (body)
        request.setHTTPBody(body);
    Answer answer;
    MPVirtualResourcesManager::defaultManager().performResourceWithURLRequest(request,
        [&](std::shared_ptr<platform::HTTPURLResponse> response, std::optional<platform::Data> data, std::optional<platform::Error> error) {
            answer = { std::move(response), std::move(data), std::move(error) };
        });
    return answer;
}

// Missing data and empty data both read as "", so a test that must tell them apart has to look at
// the optional itself.
std::string text(const std::optional<platform::Data>& data)
{
    return data ? std::string(data->begin(), data->end()) : std::string();
}

// The virtual host and the default resources manager are shared by the whole process. Each test
// therefore starts from a reset manager with the test host in place, and leaves neither its
// resources nor its host to the next test.
class VirtualPrinter : public testing::Test {
protected:
    void SetUp() override
    {
        MPVirtualRawService::setVirtualHostForTesting(std::string(kTestHost));
        MPVirtualResourcesManager::defaultManager().reset();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the resources are reset while the test host is still set, and
        // only then is the override dropped.
        MPVirtualResourcesManager::defaultManager().reset();
        MPVirtualRawService::setVirtualHostForTesting(std::nullopt);
    }
    // The stream is a temporary that is destroyed at the end of its statement, so the contents are
    // flushed and the file is closed before the path is returned.
    std::string writeFile(const std::string& name, const std::string& contents)
    {
        auto path = std::filesystem::path(m_container.path()) / name;
        std::ofstream(path) << contents;
        return path.string();
    }
    platform::testing::TemporaryContainer m_container;
};

TEST_F(VirtualPrinter, TableFileAnswersWithItsBytesAndHeaders)
{
    auto answer = perform("GET", std::string("http://") + kTestHost + "/DevMgmt/DiscoveryTree.xml");
    // These two checks are fatal because the lines below dereference `response`; a plain EXPECT
    // would carry on into a null pointer.
    ASSERT_FALSE(answer.error);
    ASSERT_TRUE(answer.response);
    EXPECT_EQ(answer.response->statusCode(), 200);
    EXPECT_EQ(answer.response->httpVersion(), "HTTP/1.1");
    EXPECT_NE(text(answer.data).find("DiscoveryTree"), std::string::npos);
    // Both location headers carry the path alone, without scheme or host.
    EXPECT_EQ(answer.response->valueForHTTPHeaderField("Location"), "/DevMgmt/DiscoveryTree.xml");
    EXPECT_EQ(answer.response->valueForHTTPHeaderField("Content-Location"), "/DevMgmt/DiscoveryTree.xml");
    EXPECT_EQ(answer.response->valueForHTTPHeaderField("Server"), "Virtual Service");
    EXPECT_EQ(answer.response->valueForHTTPHeaderField("Content-Length"), std::to_string(answer.data->size()));
    EXPECT_TRUE(answer.response->valueForHTTPHeaderField("Content-Type"));
}

TEST_F(VirtualPrinter, UnknownKeysAndQueriesFailWithNotFound)
{
    // The first path is in the table, but the lookup takes the query as part of the key, so "?x=1"
    // makes it unknown. The second path is not there at all.
    for (const char* path : { "/DevMgmt/DiscoveryTree.xml?x=1", "/Nothing.xml" }) {
        auto answer = perform("GET", std::string("http://") + kTestHost + path);
        ASSERT_TRUE(answer.error) << path;
        EXPECT_EQ(answer.error->domain(), "NSURLErrorDomain");
        // The code is the HTTP status, although the domain is the one whose own codes are negative
        // numbers.
        EXPECT_EQ(answer.error->code(), 404);
        EXPECT_FALSE(answer.response);
    }
    // The method belongs to the key too: the path that answers GET fails for PUT.
    EXPECT_TRUE(perform("PUT", std::string("http://") + kTestHost + "/DevMgmt/DiscoveryTree.xml").error);
}

TEST_F(VirtualPrinter, AddedResourcesReplaceAndResetRestoresTheTable)
{
    auto& manager = MPVirtualResourcesManager::defaultManager();
    // Uses the method and path of an entry in the standard table, so adding it must replace that
    // entry. Its contents come from setMutableData.
    auto mine = std::make_shared<MPMutableFileVirtualResource>("GET", "/DevMgmt/DiscoveryTree.xml", std::nullopt);
    mine->setMutableData(platform::Data { 'o', 'k' });
    manager.addResource(mine);
    // A PATCH resource is not taken in: the lookup that follows finds nothing under its method and
    // path.
    manager.addResource(std::make_shared<MPFileVirtualResource>("PATCH", "/x", platform::Data { 'x' }));
    EXPECT_FALSE(manager.resourceForMethod("PATCH", "/x"));
    auto answer = perform("GET", std::string("http://") + kTestHost + "/DevMgmt/DiscoveryTree.xml");
    EXPECT_EQ(text(answer.data), "ok");
    EXPECT_FALSE(answer.response->valueForHTTPHeaderField("Content-Length")) << "a mutable resource without a file";
    manager.reset();
    // Compares object identity, not contents: after the reset the lookup must no longer return the
    // resource added above.
    EXPECT_NE(manager.resourceForMethod("GET", "/DevMgmt/DiscoveryTree.xml"), mine);
}

TEST_F(VirtualPrinter, SequenceAnswersInTurnAndAMissingFileFailsOnlyItsRequest)
{
    auto one = writeFile("one.txt", "1");
    // Nothing is written under this name, so the second turn of the sequence has no file to read.
    auto two = std::filesystem::path(m_container.path()) / "missing.txt";
    auto three = writeFile("three.txt", "3");
    MPVirtualResourcesManager::defaultManager().addResource(
        std::make_shared<MPSequenceVirtualResource>("GET", "/seq", std::vector<std::string> { one, two.string(), three }));
    std::vector<std::string> answers;
    // Four requests over three files: the turns give "1", a 404, "3", and then "1" again as the
    // sequence wraps round. The failed turn still moves the sequence on; otherwise the third
    // request would fail as well.
    for (int i = 0; i < 4; ++i) {
        auto answer = perform("GET", std::string("http://") + kTestHost + "/seq");
        answers.push_back(answer.error ? "error" + std::to_string(answer.error->code()) : text(answer.data));
    }
    EXPECT_EQ(answers, std::vector<std::string>({ "1", "error404", "3", "1" }));
}

TEST_F(VirtualPrinter, ProtocolClaimsTheVirtualHostOnly)
{
    // The https scheme and port 8443 show that the claim depends on neither plain http nor the
    // default port. The other request differs in the last digit of the host.
    platform::URLRequest virtualRequest(platform::URL::parse(std::string("https://") + kTestHost + ":8443/x"));
    platform::URLRequest other(platform::URL::parse("http://127.0.0.78/x"));
    EXPECT_TRUE(MPVirtualDeviceURLProtocol::canInitWithRequest(virtualRequest));
    EXPECT_FALSE(MPVirtualDeviceURLProtocol::canInitWithRequest(other));

    const auto& cls = platform::URLProtocolClass::of<MPVirtualDeviceURLProtocol>();
    // Two additions of the same class leave a single entry, and the two matching removals leave
    // the list empty.
    MPVirtualResourcesManager::addAdditionalUrlProtocolClass(cls);
    MPVirtualResourcesManager::addAdditionalUrlProtocolClass(cls);
    EXPECT_EQ(MPVirtualResourcesManager::URLProtocolClasses().size(), 1u);
    MPVirtualResourcesManager::removeAdditionalUrlProtocolClass(cls);
    MPVirtualResourcesManager::removeAdditionalUrlProtocolClass(cls);
    EXPECT_TRUE(MPVirtualResourcesManager::URLProtocolClasses().empty());
}

TEST_F(VirtualPrinter, VirtualRawServicesAreEqualAndSwallowPrintData)
{
    {
        // The inner scope destroys both services before the final check. The protocol class is
        // listed once while two services are alive, and is gone once neither is.
        MPVirtualRawService a;
        MPVirtualRawService b;
        EXPECT_TRUE(a.isEqual(b));
        EXPECT_EQ(a.hash(), b.hash());
        EXPECT_EQ(a.name(), "Demo Printer");
        EXPECT_TRUE(a.isVirtual());
        EXPECT_EQ(MPVirtualResourcesManager::URLProtocolClasses().size(), 1u);
        std::shared_ptr<platform::OutputStream> output;
        // Either stream pointer may be null: the first call asks for the output alone, the second
        // for neither, and both still succeed.
        EXPECT_TRUE(a.getInputStream(nullptr, &output));
        EXPECT_TRUE(output);
        EXPECT_TRUE(a.getInputStream(nullptr, nullptr));
    }
    EXPECT_TRUE(MPVirtualResourcesManager::URLProtocolClasses().empty());
}

TEST_F(VirtualPrinter, DemoPrinterBecomesTheCurrentDevice)
{
    // Gives the network a fixed name, so the last-used lookup below asks about a known SSID.
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
    auto manager = MPDevicesManager::initWithServiceType(std::nullopt);
    manager->startVirtualDevice();
    manager->startVirtualDevice(); // once
    // The device appears only after discovery has run, so the test spins until it does. The check
    // is fatal because `device` is dereferenced next.
    ASSERT_TRUE(spinUntil([&] { return manager->currentDevice() != nullptr; }, 60));
    auto device = manager->currentDevice();
    EXPECT_TRUE(device->isVirtual());
    EXPECT_EQ(device->serialNumber(), "Virtual_EXAMPLE0000001");
    // The repeated startVirtualDevice call must not leave a second container on the device.
    EXPECT_EQ(device->serviceContainers().size(), 1u);
    EXPECT_FALSE(manager->lastUsedDeviceForSSID(std::string("Home"))) << "the demo printer is never remembered";
    manager->stop();
    // The thread is taken before the scheduler is reset and waited for afterwards, so its work has
    // ended before the SSID override is cleared and the next test begins.
    auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
    MPTOVARequestScheduler::resetDefaultRequestScheduler();
    if (thread)
        thread->waitUntilFinished();
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
}

} // namespace virtual_resources_test
