// Which embedded web pages a printer offers: its own page list or version
// over HTTP (the simulator's web pages), and the base set completed by the
// model's capabilities and the printer's data model.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Printer/GBModelInfoManager.h"
#include "core/network/MPIPAddress.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "tools/ews/MPEWSDeviceInfo.h"
#include "tools/testing/ToolsJobsFixture.h"
#include "tova/testing/TOVAResourceCoding.h"

using testsupport::PrinterSimulator;
using toolstest::ToolsJobsTest;

namespace ews_device_info_test {

// Records what the information object reports, so that a test can count the calls and see which
// kind came. Errors are kept as optionals, which lets a test tell a failure that carries an error
// from one without.
class InfoListener : public MPInfoDelegate {
public:
    void infoDidRetrieveAttribute(MPInfo&, const platform::Value&, const std::optional<std::string>& name) override { retrieved.push_back(name.value_or("")); }
    void infoDidFailWithError(MPInfo&, const std::optional<platform::Error>& error, const std::optional<std::string>&) override
    {
        failures.push_back(error);
    }
    bool answered() const { return !retrieved.empty() || !failures.empty(); }
    std::vector<std::string> retrieved;
    std::vector<std::optional<platform::Error>> failures;
};

// Points the resolver at the simulator and installs a model list with a single entry. "Example
// Webline 2" is marked WebMobileSupported and takes the base-set path; a name outside the list,
// such as "Example Inkline 3", is asked over HTTP.
class EWSTest : public ToolsJobsTest {
protected:
    void SetUp() override
    {
        ToolsJobsTest::SetUp();
        MPEWSSupportResolver::setHTTPPortForTesting(printer().port());
        platform::Value table = platform::Value::array({ platform::Value::dictionary({ { "MakeAndModelName", "Example Webline 2" },
            { "DeviceCapabilities",
                platform::Value::dictionary({ { "WebMobileSupported", true }, { "WebMobileEnergySaveSettings", true },
                    { "WebMobileAdvancedNetworkSettings", false } }) } }) });
        auto data = platform::PropertyList::write(table);
        ASSERT_TRUE(data);
        ASSERT_FALSE(platform::FileManager::writeAtomically(m_folder.file("ModelInfo.plist"), data.value()));
        GBModelInfoManager::defaultManager().setModelInfoListPath(m_folder.file("ModelInfo.plist"));
    }
    void TearDown() override
    {
        // The model list path and the port are process-wide. Left changed, the port would leak
        // into tests outside this fixture, such as the URL test at the end, which expects no port
        // in its URL.
        GBModelInfoManager::defaultManager().setModelInfoListPath("");
        MPEWSSupportResolver::setHTTPPortForTesting(80);
        ToolsJobsTest::TearDown();
    }

    // Builds a device at the simulator's address, asks for its pages and runs the loop until the
    // listener has an answer or a failure. The wait is a non-fatal expectation, so the info object
    // is returned even after a timeout and the callers check the listener's counts themselves.
    static std::shared_ptr<MPEWSDeviceInfo> resolve(const char* model, InfoListener& listener, std::shared_ptr<InfoListener>& holder)
    {
        auto device = MPDevice::initWithModelName(model, "Hall", "SN-EWS");
        device->setIPAddresses({ tovatest::TOVASimulatorSession::printerAddress() });
        auto info = MPEWSDeviceInfo::infoForDevice(device);
        // The listener lives on the test's stack, so the deleter does nothing. Handing the pointer
        // out through `holder` keeps this shared pointer alive after the function returns.
        holder = std::shared_ptr<InfoListener>(&listener, [](InfoListener*) { });
        // Registered before the retrieval is scheduled, so that an early answer is not missed.
        info->addDelegate(holder);
        info->scheduleRetrievingAttributeWithName(std::string(kMPEWSPagesAttributeName));
        EXPECT_TRUE(platform::testing::spinUntil([&] { return listener.answered(); }));
        return info;
    }

    platform::testing::TemporaryFolder m_folder;
};

PrinterSimulator::ScriptedAnswer json(int status, std::string body)
{
    PrinterSimulator::ScriptedAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.contentType = "application/json";
    return answer;
}

} // namespace ews_device_info_test

using namespace ews_device_info_test;

// Each row scripts the answers to the page list and version requests and names the outcome: a page
// set, absent pages, the base set, or an error code.
TEST_F(EWSTest, ThePrintersOwnAnswersDecideItsPages)
{
    struct Case {
        const char* name;
        std::vector<PrinterSimulator::ScriptedAnswer> list;
        std::vector<PrinterSimulator::ScriptedAnswer> version;
        std::optional<std::set<std::string>> pages; // nothing: absent
        bool dynamic;
        std::optional<int> failure; // NSURLErrorDomain code
        // Set where the version counts as 2 or more. Those rows check that the base pages are
        // included and do not compare the whole set, since the printer's facts can add further
        // pages.
        bool staticRoad;
    };
    // Well-formed JSON of 10485770 bytes against a limit of 262144. Were it accepted, the pages
    // would be {"pgDHCP"}; the absent pages expected below show that its size alone refuses it.
    const std::string big = "[" + std::string(10 * 1024 * 1024, ' ') + "\"pgDHCP\"]";
    // An empty list is an answer and gives an empty set, not an absent one. A list answered with
    // 404, 500 or an object leads to the version request, where 1 ends without pages while 2.5,
    // "2" and 2^63 count as 2 or more. An object without "ewsVersion" fails with -1020, as a 404
    // does; the array [2] is JSON of the wrong kind and fails with -3007.
    const Case cases[] = {
        { "a list", { json(200, R"(["pgDHCP","pgHostName","netProtoPage"])") }, {}, std::set<std::string> { "pgDHCP", "pgHostName", "netProtoPage" },
            true, std::nullopt, false },
        { "an empty list", { json(200, "[]") }, {}, std::set<std::string> {}, true, std::nullopt, false },
        { "numbers among the names", { json(200, R"(["pgDHCP", 7, null])") }, {}, std::set<std::string> { "pgDHCP" }, true, std::nullopt, false },
        { "version 1", { json(404, "") }, { json(200, R"({"ewsVersion":1})") }, std::nullopt, false, std::nullopt, false },
        { "version 2.5", { json(404, "") }, { json(200, R"({"ewsVersion":2.5})") }, std::nullopt, false, std::nullopt, true },
        { "version as text", { json(200, R"({"pages":[]})") }, { json(200, R"({"ewsVersion":"2"})") }, std::nullopt, false, std::nullopt,
            true },
        { "version 2^63", { json(500, "") }, { json(200, R"({"ewsVersion":9223372036854775808})") }, std::nullopt, false, std::nullopt,
            true },
        { "a ten-megabyte list", { json(200, big) }, { json(200, R"({"ewsVersion":1})") }, std::nullopt, false, std::nullopt, false },
        { "no version", { json(404, "") }, { json(200, R"({"other":3})") }, std::nullopt, false, -1020, false },
        { "a version list", { json(404, "") }, { json(200, "[2]") }, std::nullopt, false, -3007, false },
        { "version missing", { json(404, "") }, { json(404, "") }, std::nullopt, false, -1020, false },
    };
    for (const auto& c : cases) {
        printer().reset();
        if (!c.list.empty())
            printer().queueAnswers(MPEWSSupportResolver::kSupportedPagesPath, c.list);
        if (!c.version.empty())
            printer().queueAnswers(MPEWSSupportResolver::kVersionPath, c.version);
        InfoListener listener;
        std::shared_ptr<InfoListener> holder;
        auto info = resolve("Example Inkline 3", listener, holder);
        if (c.failure) {
            // Exactly one failure: the refused page list must not be reported in addition to the
            // failed version request.
            ASSERT_EQ(listener.failures.size(), 1u) << c.name;
            ASSERT_TRUE(listener.failures[0]) << c.name;
            EXPECT_TRUE(listener.failures[0]->is("NSURLErrorDomain", *c.failure)) << c.name;
            EXPECT_FALSE(info->isLoading()) << c.name;
            continue;
        }
        // A version below 2 is still a successful retrieval, only with absent pages.
        ASSERT_EQ(listener.retrieved, (std::vector<std::string> { kMPEWSPagesAttributeName })) << c.name;
        EXPECT_FALSE(info->isLoading()) << c.name;
        EXPECT_EQ(info->supportsDynamicPageRetrieving(), c.dynamic) << c.name;
        if (c.staticRoad) {
            ASSERT_TRUE(info->EWSPages()) << c.name;
            for (const auto& page : MPEWSDeviceInfo::basePages())
                EXPECT_TRUE(info->EWSPages()->count(page)) << c.name << " " << page;
            continue;
        }
        EXPECT_EQ(info->EWSPages(), c.pages) << c.name;
    }
}

TEST_F(EWSTest, ASupportedModelIsNeverAskedOverHTTPAndGetsItsFacts)
{
    std::string capabilities = tovatest::demoPrinterDocument("/IoMgmt/IoMgmtCap.xml");
    auto wifi = capabilities.find(">wifi<");
    // Without this check, a document lacking the text would make replace() throw instead of
    // failing the test with a clear message.
    ASSERT_NE(wifi, std::string::npos);
    // The 6 characters replaced are ">wifi<" with both angle brackets, so the element's whole
    // value changes. This has to happen before resolve(), which starts the reading.
    printer().setDocument("/IoMgmt/IoMgmtCap.xml", capabilities.replace(wifi, 6, ">wifiEmbedded<"));
    InfoListener listener;
    std::shared_ptr<InfoListener> holder;
    auto info = resolve("Example Webline 2", listener, holder);
    ASSERT_EQ(listener.retrieved.size(), 1u);
    // Both paths are counted, because a request to either would mean that the HTTP branch had run.
    EXPECT_EQ(printer().requestCount(MPEWSSupportResolver::kSupportedPagesPath), 0u);
    EXPECT_EQ(printer().requestCount(MPEWSSupportResolver::kVersionPath), 0u);
    // Energy saving by the model; the simulator's tree has no fax
    // interfaces (automatic power-off), a display that is not "LED", and
    // both port types; DHCP settings switched off by the model.
    EXPECT_EQ(info->EWSPages(),
        (std::set<std::string> { "pgNetworkSummary", "pgHostName", "netProtoPage", "ProxySettingsPage", "pgAirPrint", "pgEnergySave",
            "pgAutoOff", "pgAdjustContrast", "statusPage", "ipv4Page", "ipv6Page", "advancedPage", "defaultProfilePage", "pgWirelessSetup",
            "wipv4Page", "wipv6Page", "pgWirelessAdvanced" }));
    EXPECT_FALSE(info->supportsDynamicPageRetrieving());
}

// With both data model documents answering 500, the listener must still get its one retrieval and
// no endless wait.
TEST_F(EWSTest, FailedDataModelReadsStillEndTheResolution)
{
    PrinterSimulator::Fault broken;
    broken.status = 500;
    printer().setFault("/IoMgmt/IoMgmtCap.xml", broken);
    printer().setFault("/DevMgmt/ProductConfigDyn.xml", broken);
    InfoListener listener;
    std::shared_ptr<InfoListener> holder;
    auto info = resolve("Example Webline 2", listener, holder);
    ASSERT_EQ(listener.retrieved.size(), 1u);
    ASSERT_TRUE(info->EWSPages());
    // A page that rests on the facts that could not be read is left out, while a base page stays.
    EXPECT_FALSE(info->EWSPages()->count("statusPage"));
    EXPECT_TRUE(info->EWSPages()->count("pgNetworkSummary"));
}

// Needs no simulator, as no request is started: the URL is only built. It relies on the port being
// 80, which the fixture restores in TearDown().
TEST(MPEWSSupportResolver, AnIPv6AddressIsBracketedInTheURL)
{
    auto resolver = MPEWSSupportResolver::resolverWithIPAddresses({ MPIPAddress::addressWithString("fe80::1", 0) });
    ASSERT_TRUE(resolver);
    EXPECT_EQ(resolver->URLStringForPath("/web/SupportedPages"), "http://[fe80::1]/web/SupportedPages");
    // With no address there is nothing to build a URL from, so the factory gives null.
    EXPECT_FALSE(MPEWSSupportResolver::resolverWithIPAddresses({}));
}
