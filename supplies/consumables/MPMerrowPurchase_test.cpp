// Buying supplies from the purchase panel, headless, against the
// shop-for-supplies printer of the printer simulator and the supplies
// service (the same simulator over HTTPS, its certificate trusted as a test
// setting, the checks left on): "cBuyNow" posts one "LOI" event with the
// key and the content type, whose ticket (decoded from the JSON) tells the
// printer's documents field by field, and the landing page reaches the
// application's URL opener. Without the user's leave (the privacy
// settings' switch off, the setting missing or of another kind) nothing is
// posted and nothing is read from the printer for
// it, and the page opens all the same; so it does when the service answers
// 500, hangs up or stays silent, and nothing is sent again.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/XPath.h"
#include "platform/net/URLSession.h"
#include "platform/ui/NavigationController.h"
#include "supplies/MPWebServiceUtility.h"
#include "supplies/consumables/MPMerrowSession.h"
#include "supplies/consumables/MPMerrowViewController.h"
#include "supplies/consumables/MPSuppliesShopingTableViewSection.h"
#include "tova/testing/TOVASimulatorSession.h"
#include "ui/testing/UITestStage.h"

namespace merrow_purchase_test {

using platform::testing::spinUntil;
using platform::testing::xpath;
using testsupport::PrinterSimulator;
using tovatest::TOVASimulatorSession;

constexpr const char* kEventPath = "/MNS/API/v2/events/buildwithpreferenceid";

class MerrowPurchase : public testing::Test {
protected:
    void SetUp() override
    {
        session.setUp();
        ASSERT_TRUE(printer().serveShopForSupplies(false));
        ASSERT_TRUE(service.start());
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(service.certificatePEM());
        defaults()->setObject(platform::Value(service.baseURL()), "MPMerrowServiceRootURL");
        defaults()->setBool(true, MPWebServiceUtility::kPrinterInformationAllowKey);
        platform::Application::sharedApplication()->setURLOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        stage = std::make_unique<ui_testing::MainWindowStage>();
        device = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Demo"),
            std::string("Virtual_EXAMPLE0000001"));
        device->setIPAddresses({ TOVASimulatorSession::printerAddress() });
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
        panel = MPMerrowViewController::initWithSupplyInfoType(1);
        navigation = std::make_shared<platform::NavigationController>(panel);
        stage->window->setRootViewController(navigation);
        stage->window->layoutIfNeeded();
    }
    void TearDown() override
    {
        panel.reset();
        navigation.reset();
        stage.reset();
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        device.reset();
        platform::Application::sharedApplication()->setURLOpener(nullptr);
        defaults()->removeObjectForKey("MPMerrowServiceRootURL");
        defaults()->removeObjectForKey(MPWebServiceUtility::kPrinterInformationAllowKey);
        service.stop();
        platform::URLSession::setAdditionalTrustedCertificatesForTesting("");
        session.tearDown();
    }
    static PrinterSimulator& printer() { return TOVASimulatorSession::printer(); }
    static std::shared_ptr<platform::UserDefaults> defaults() { return platform::UserDefaults::standardUserDefaults(); }

    // Taps "cBuyNow" and waits for the landing page to reach the opener.
    void buyNow()
    {
        panel->buttonAction();
        ASSERT_TRUE(spinUntil([&] { return !opened.empty(); }, 60)) << "the landing page opens in the browser";
        EXPECT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened.front().rfind(service.baseURL() + "/slp/direct/", 0), 0u) << opened.front();
        EXPECT_FALSE(panel->alert()) << "no connection alert";
    }
    std::vector<PrinterSimulator::Request> posts() const
    {
        std::vector<PrinterSimulator::Request> found;
        for (const auto& request : service.requests())
            if (request.method == "POST" && request.path == kEventPath)
                found.push_back(request);
        return found;
    }
    // The event arrives; the test's (main) run loop carries the ticket's answer.
    bool eventArrived()
    {
        return spinUntil([&] { return !posts().empty(); }, 60);
    }

    TOVASimulatorSession session;
    PrinterSimulator service { { {}, "127.0.0.2", 0, true } };
    std::unique_ptr<ui_testing::MainWindowStage> stage;
    std::shared_ptr<MPDevice> device;
    std::shared_ptr<MPMerrowViewController> panel;
    std::shared_ptr<platform::NavigationController> navigation;
    std::vector<std::string> opened;
};

TEST_F(MerrowPurchase, BuyNowPostsTheTicketThatTellsThePrintersDocuments)
{
    PrinterSimulator::ScriptedAnswer accepted;
    accepted.body = "{}";
    accepted.contentType = "application/json";
    service.queueAnswers(kEventPath, { accepted });
    buyNow();
    ASSERT_TRUE(eventArrived());
    ASSERT_TRUE(service.waitUntilIdle(60));
    const auto events = posts();
    ASSERT_EQ(events.size(), 1u);
    const auto& post = events.front();
    EXPECT_EQ(post.headers.at("x-api-key"), "3d1c0a86-5f42-4e9b-a7d3-90c8b12e6f04") << "the key of the settings";
    EXPECT_EQ(post.headers.at("content-type"), "application/json; charset=UTF-8");
    auto body = platform::JSON::parse(post.body);
    ASSERT_TRUE(body) << post.body;
    const platform::Value& event = *body;
    EXPECT_EQ(event["eventType"].stringValue(), "LOI");
    ASSERT_TRUE(panel->initiator());
    EXPECT_EQ(event["referenceId"].stringValue(), panel->initiator()->requestReferenceID());
    EXPECT_NE(opened.front().find("/" + panel->initiator()->requestReferenceID() + "/"), std::string::npos) << "one reference for both";
    const auto ticket = platform::percentDecode(event["ticket"].stringValue());
    ASSERT_TRUE(ticket);
    const std::string& xml = *ticket;

    // Each element of the ticket against the simulator's document it comes from.
    auto in = [](const std::string& name) { return *printer().document("/ShopForSupplies/" + name); };
    auto at = [](const std::string& path) {
        std::string expression;
        std::size_t from = 0;
        while (from < path.size()) {
            auto end = path.find('/', from);
            const std::string step = path.substr(from, end == std::string::npos ? std::string::npos : end - from);
            from = end == std::string::npos ? path.size() : end + 1;
            if (step.empty())
                continue;
            if (step.front() == '@') {
                expression += "/" + step;
                continue;
            }
            const auto bracket = step.find_first_of("[@");
            expression += "/*[local-name()=\"" + step.substr(0, bracket) + "\"]";
            if (bracket != std::string::npos)
                expression += step.substr(bracket);
        }
        return "string(/" + expression + ")";
    };
    struct Field {
        std::string ticket; // path of local names below the root
        std::string document;
        std::string source; // path in that document
    };
    const std::string shopDevice = "ShopForSuppliesRequest/Devices/Device";
    const std::string product = "ProductConfigDyn/ProductInformation";
    const std::string identification = "ShopForSuppliesRequest/Devices/Device/DeviceIdentification";
    const std::string supply = "ShopForSuppliesRequest/Devices/Device/Supplies/Supply";
    const std::string consumable = "ConsumableConfigDyn/ConsumableInfo";
    const std::vector<Field> fields {
        { "ShopForSuppliesRequest/LocaleInformationSources/LocaleInformationSource/Language", "ShopForSupplies.xml",
            "ShopForSuppliesRequest/LocaleInformationSources/LocaleInformationSource/Language" },
        { shopDevice + "/GloballyUniqueDeviceModelID", "ShopForSupplies.xml", shopDevice + "/GloballyUniqueDeviceModelID" },
        { shopDevice + "/GloballyUniqueDeviceModelID/@type", "ShopForSupplies.xml", shopDevice + "/GloballyUniqueDeviceModelID/@type" },
        { identification + "/MakeAndModel", "ProductConfigDyn.xml", product + "/MakeAndModel" },
        { identification + "/ProductNumber", "ProductConfigDyn.xml", product + "/ProductNumber" },
        { identification + "/SerialNumber", "ProductConfigDyn.xml", product + "/SerialNumber" },
        { identification + "/UUID", "ProductConfigDyn.xml", product + "/UUID" },
        { identification + "/BornOnDate", "ProductConfigDyn.xml", product + "/BornOnDate" },
        { shopDevice + "/DeviceInfoSets/DeviceInfoSet[1]/DeviceInfoDeviceID/@type", "ShopForSupplies.xml", shopDevice + "/GloballyUniqueDeviceID/@type" },
        { shopDevice + "/DeviceInfoSets/DeviceInfoSet[1]/DeviceInfoDeviceID", "ProductConfigDyn.xml", product + "/SerialNumber" },
        // The first supply names its cartridge by unique id, the second by product number.
        { supply + "[1]/GloballyUniqueSupplyModelID", "ShopForSupplies.xml", supply + "[1]/GloballyUniqueSupplyModelID" },
        { supply + "[1]/GloballyUniqueSupplyID/@type", "ShopForSupplies.xml", supply + "[1]/GloballyUniqueSupplyID/@type" },
        { supply + "[1]/Level", "ShopForSupplies.xml", supply + "[1]/Level" },
        { supply + "[1]/ConsumableLabelCode", "ConsumableConfigDyn.xml", consumable + "[ConsumableUniqueID=\"cartridge-cmy-1\"]/ConsumableLabelCode" },
        { supply + "[1]/ConsumableState", "ConsumableConfigDyn.xml",
            consumable + "[ConsumableUniqueID=\"cartridge-cmy-1\"]/ConsumableLifeState/ConsumableState" },
        { supply + "[2]/GloballyUniqueSupplyID", "ShopForSupplies.xml", supply + "[2]/GloballyUniqueSupplyID" },
        { supply + "[2]/Level", "ShopForSupplies.xml", supply + "[2]/Level" },
        { supply + "[2]/ConsumableLabelCode", "ConsumableConfigDyn.xml", consumable + "[ProductNumber=\"SIM-K60\"]/ConsumableLabelCode" },
        { supply + "[2]/MeasuredQuantityState", "ConsumableConfigDyn.xml",
            consumable + "[ProductNumber=\"SIM-K60\"]/ConsumableLifeState/MeasuredQuantityState" },
        { supply + "[2]/ConsumableState", "ConsumableConfigDyn.xml", consumable + "[ProductNumber=\"SIM-K60\"]/ConsumableLifeState/ConsumableState" },
    };
    for (const Field& field : fields) {
        SCOPED_TRACE(field.ticket);
        // Predicates name child elements by local name too.
        auto local = [](std::string expression) {
            for (const char* name : { "ConsumableUniqueID", "ProductNumber" }) {
                const std::string from = std::string("[") + name + "=";
                for (auto found = expression.find(from); found != std::string::npos; found = expression.find(from, found + 1))
                    expression.replace(found, from.size(), std::string("[*[local-name()=\"") + name + "\"]=");
            }
            return expression;
        };
        const std::string expected = xpath(in(field.document), local(at(field.source)));
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(xpath(xml, at(field.ticket)), expected);
    }
    // The sets: the printer's documents as it sent them, in type order.
    const std::vector<std::pair<std::string, std::string>> sets { { "tova:vqTovaConsumableConfigDyn", "ConsumableConfigDyn.xml" },
        { "tova:vqTovaProductConfigDyn", "ProductConfigDyn.xml" }, { "tova:vqTovaProductStatusDyn", "ProductStatusDyn.xml" },
        { "tova:vqTovaProductUsageDyn", "ProductUsageDyn.xml" } };
    EXPECT_EQ(xpath(xml, "count(//*[local-name()=\"DeviceInfoSet\"])"), std::to_string(sets.size()));
    for (std::size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(sets[i].first);
        const std::string set = "(//*[local-name()=\"DeviceInfoSet\"])[" + std::to_string(i + 1) + "]";
        EXPECT_EQ(xpath(xml, "string(" + set + "/@type)"), sets[i].first);
        EXPECT_EQ(xpath(xml, "string(" + set + "/*[local-name()=\"DeviceInfoData\"])"), in(sets[i].second));
    }
    EXPECT_TRUE(spinUntil([&] { return !panel->initiator()->hasBackgroundActivity(); }, 60)) << "the answer ends the background work";
}

TEST_F(MerrowPurchase, WithoutTheUsersLeaveNothingIsPostedAndThePageStillOpens)
{
    const std::vector<std::pair<const char*, std::function<void()>>> cases {
        // The privacy settings' switch turned off.
        { "switched off", [] {
             auto section = MPSuppliesShopingTableViewSection::create(false);
             section->switchCell()->setSwitchControlState(false);
             section->switchCell()->onSwitch();
         } },
        { "never stored", [] { defaults()->removeObjectForKey(MPWebServiceUtility::kPrinterInformationAllowKey); } },
        { "stored as text", [] { defaults()->setObject(platform::Value("YES"), MPWebServiceUtility::kPrinterInformationAllowKey); } },
    };
    for (const auto& [name, arrange] : cases) {
        SCOPED_TRACE(name);
        opened.clear();
        printer().resetLog();
        arrange();
        buyNow();
        // The post would follow the ticket's reads of the printer: none starts.
        EXPECT_TRUE(printer().waitUntilIdle(10));
        // (The landing page reads the tree and the consumables through the
        // data-model client; the ticket's documents are not read.)
        for (const auto& request : printer().requests())
            EXPECT_EQ(request.path.rfind("/ShopForSupplies/", 0), std::string::npos) << request.path << ": no ticket is read";
        EXPECT_TRUE(service.waitUntilIdle(10));
        EXPECT_TRUE(posts().empty());
        ASSERT_TRUE(panel->initiator());
        EXPECT_FALSE(panel->initiator()->generator()) << "no payload made";
    }
}

TEST_F(MerrowPurchase, TheServicesFailuresShowNothingAndAreNotRetried)
{
    struct Case {
        const char* name;
        PrinterSimulator::Fault fault;
        bool waitForTheAnswer;
    };
    PrinterSimulator::Fault failing;
    failing.status = 500;
    PrinterSimulator::Fault reset;
    reset.body = PrinterSimulator::BodyFault::DropConnection;
    PrinterSimulator::Fault silent;
    silent.delaySeconds = 600;
    // The reset comes first, on a new connection: on a kept-alive one that
    // dies before any answer the platform's HTTP stack (libcurl) sends the
    // request once more by itself.
    const Case cases[] = {
        { "a reset", reset, true },
        { "500", failing, true },
        // The platform's request time-out (60 s) runs on the wall clock:
        // the test stops at the silence and hangs up on teardown.
        { "silence", silent, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        service.resetLog();
        service.clearFaults();
        service.setFault(kEventPath, c.fault);
        buyNow();
        ASSERT_TRUE(eventArrived());
        if (c.waitForTheAnswer) {
            ASSERT_TRUE(spinUntil([&] { return !panel->initiator()->hasBackgroundActivity(); }, 60)) << "the answer ends the background work";
            EXPECT_TRUE(service.waitUntilIdle(10));
        }
        EXPECT_EQ(posts().size(), 1u) << "sent once";
        EXPECT_FALSE(panel->alert());
    }
}

} // namespace merrow_purchase_test
