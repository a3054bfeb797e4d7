// The data-model information holders and the alert answering against the
// printer simulator: basic information, status and alerts, answers to
// printer questions and the disk drive check.

#include <gtest/gtest.h>

#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "devices/MPBasicDeviceInfo.h"
#include "devices/MPDevice.h"
#include "devices/MPDeviceStatusInfo.h"
#include "platform/foundation/Bundle.h"
#include "tova/MPTOVAErrors.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPDiskDriveInfo.h"
#include "tova/resources/MPTOVABasicDeviceInfo.h"
#include "tova/resources/MPTOVADeviceAskResolver.h"
#include "tova/resources/MPTOVADeviceJobsManager.h"
#include "tova/resources/MPTOVAJob.h"
#include "tova/resources/MPTOVAJobList.h"
#include "tova/resources/MPTOVAMarkerColor.h"
#include "tova/resources/MPTOVADeviceStatusInfo.h"
#include "tova/resources/MPTOVAProductConfigDyn.h"
#include "tova/resources/MPTOVAProductStatusDyn.h"
#include "tova/resources/MPTOVAUserAction.h"
#include "tova/testing/TOVAResourceCoding.h"
#include "tova/testing/TOVASimulatorSession.h"

namespace tova_holders_test {

using platform::testing::spinUntil;
using tovatest::TOVASimulatorSession;

// These are compared character for character with the paths in the simulator's request log, so
// they must match what is requested exactly, or the counts below come out as 0.
constexpr const char* kConfigPath = "/DevMgmt/ProductConfigDyn.xml";
constexpr const char* kStatusPath = "/DevMgmt/ProductStatusDyn.xml";
constexpr const char* kConsumablesPath = "/DevMgmt/ConsumableConfigDyn.xml";

// What a holder told its listeners, in order.
class InfoRecorder : public MPInfoDelegate {
public:
    // A success fills the value and leaves the error empty. A failure leaves the value at its
    // default and carries whatever error the holder gave, which may itself be empty.
    struct Event {
        bool retrieved;
        std::optional<std::string> name;
        platform::Value value;
        std::optional<platform::Error> error;
    };
    void infoDidRetrieveAttribute(MPInfo&, const platform::Value& value, const std::optional<std::string>& name) override
    {
        events.push_back({ true, name, value, std::nullopt });
    }
    void infoDidFailWithError(MPInfo&, const std::optional<platform::Error>& error, const std::optional<std::string>& name) override
    {
        events.push_back({ false, name, {}, error });
    }
    // Counts successes for true and failures for false. Tests wait on this number, and it includes
    // events from earlier steps unless the list has been cleared in between.
    std::size_t count(bool retrieved) const
    {
        return std::size_t(std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.retrieved == retrieved; }));
    }
    std::vector<Event> events;
};

// Builds a new device on each call, pointing at the running simulator. The names and serial number
// given here are what the basic information tests expect to read back, so change them together.
std::shared_ptr<MPDevice> simulatedDevice()
{
    auto device = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Demo"),
        std::string("Virtual_EXAMPLE0000001"));
    device->setIPAddresses({ TOVASimulatorSession::printerAddress() });
    return device;
}

// Counts the logged requests that match both method and path. It shows that names share a request
// or that nothing was written, and covers what was logged since the last reset.
std::size_t requestsFor(const std::string& method, const std::string& path)
{
    std::size_t count = 0;
    for (const auto& request : TOVASimulatorSession::printer().requests())
        if (request.method == method && request.path == path)
            ++count;
    return count;
}

// Each match overwrites the one before, so the latest body is returned. With no match the result
// is empty, which would satisfy a check that some text is absent. Tests therefore look for
// expected text in the body first.
std::string lastBody(const std::string& method, const std::string& path)
{
    std::string body;
    for (const auto& request : TOVASimulatorSession::printer().requests())
        if (request.method == method && request.path == path)
            body = request.body;
    return body;
}

// Gives each test its own session, recorder and device. The recorder is not attached to anything
// here: a test adds it to the holder it creates.
class TOVAHolders : public testing::Test {
protected:
    // The session must start first, because the device takes its address from it.
    void SetUp() override
    {
        session.setUp();
        recorder = std::make_shared<InfoRecorder>();
        device = simulatedDevice();
    }
    // The device is released before the session it points at is taken down.
    void TearDown() override
    {
        device.reset();
        session.tearDown();
    }
    // A bound for busy machines, not a wait.
    template <class Pred>
    static void waitFor(Pred done)
    {
        // Returns as soon as the condition holds, so a large bound costs nothing in a passing run.
        // On a timeout the failure is recorded and control goes back to the test body.
        ASSERT_TRUE(spinUntil(done, 60));
    }

    TOVASimulatorSession session;
    std::shared_ptr<InfoRecorder> recorder;
    std::shared_ptr<MPDevice> device;
};

// ---- Basic information

TEST_F(TOVAHolders, BasicInformationNamesForOneResourceShareOneRequest)
{
    auto info = MPBasicDeviceInfo::basicDeviceInfoForDevice(device);
    // The cast fails if the factory hands out any other kind of holder, so this also checks that
    // the data-model holder has registered itself.
    ASSERT_TRUE(std::dynamic_pointer_cast<MPTOVABasicDeviceInfo>(info)) << "the factory gives the data-model holder";
    info->addDelegate(recorder);
    info->scheduleRetrievingAttributeWithName(std::string("serialNumber"));
    // Scheduled while the first name is still loading. Both names come from the same document, so
    // this one must join the request under way instead of starting a second.
    info->scheduleRetrievingAttributeWithName(std::string("makeAndModel"));
    EXPECT_TRUE(info->isLoading());
    // One request still produces two events, since listeners are told once for each scheduled
    // name.
    waitFor([&] { return recorder->count(true) == 2; });
    EXPECT_FALSE(info->isLoading());
    EXPECT_EQ(requestsFor("GET", kConfigPath), 1u);
    EXPECT_EQ(info->attributeWithName(std::string("serialNumber")), platform::Value("Virtual_EXAMPLE0000001"));
    EXPECT_EQ(info->attributeWithName(std::string("makeAndModel")), platform::Value("Steward Demo Printer 100 series"));
    // The firmware version was not scheduled. It is there because the whole document was taken in
    // when the other two names were read.
    EXPECT_EQ(info->attributeWithName(std::string("fwVersion")), platform::Value("SIM-FW-1.0"));
    auto language = info->attributeWithName(std::string("language")).as<MPDeviceLanguageInfo>();
    ASSERT_TRUE(language);
    EXPECT_EQ(language->deviceRep(), "en");
    EXPECT_EQ(info->attributeWithName(std::string("name")), platform::Value("Demo")) << "the device's name";
}

TEST_F(TOVAHolders, BasicInformationSelectivityFollowsTheCapabilities)
{
    auto info = MPTOVABasicDeviceInfo::create(device);
    info->addDelegate(recorder);
    // Selectivity is learnt from the printer's capabilities, so before the first read the answer
    // must be false even for attributes that turn out to be selective.
    EXPECT_FALSE(info->isAttributeSelective("language")) << "nothing is selective before the capabilities arrive";
    info->scheduleRetrievingAttributeWithName(std::string("supportedLanguages"));
    info->scheduleRetrievingAttributeWithName(std::string("countriesAndRegions"));
    waitFor([&] { return recorder->count(true) == 2; });
    EXPECT_TRUE(info->isAttributeSelective("language"));
    EXPECT_TRUE(info->isAttributeSelective("region"));
    EXPECT_FALSE(info->isAttributeSelective("serialNumber"));
    EXPECT_EQ(info->supportedLanguages().size(), 5u);
    // The count is asserted before the entry at index 2 is read, so a short list stops the test
    // there.
    ASSERT_EQ(info->countriesAndRegions().size(), 4u);
    EXPECT_EQ(info->countriesAndRegions()[2]->deviceRep(), "germany");

    // A second holder on a new device with its own recorder, so its events are not mixed with
    // those already counted above.
    auto readOnly = MPTOVABasicDeviceInfo::create(simulatedDevice());
    auto readOnlyRecorder = std::make_shared<InfoRecorder>();
    readOnly->addDelegate(readOnlyRecorder);
    auto cap = *TOVASimulatorSession::printer().document("/DevMgmt/ProductConfigCap.xml");
    // The 18 is the length of access="readWrite" including both quotes. Only the first occurrence
    // is replaced. The checks below show that it governs the region, since the language stays
    // selective and the region does not.
    cap.replace(cap.find("access=\"readWrite\""), 18, "access=\"readOnly\"");
    TOVASimulatorSession::printer().setDocument("/DevMgmt/ProductConfigCap.xml", cap);
    // Passing true asks for a fresh read, so the changed capabilities are fetched and not an
    // answer kept from before.
    readOnly->scheduleRetrievingAttributeWithName(std::string("supportedLanguages"), true);
    waitFor([&] { return readOnlyRecorder->count(true) == 1; });
    EXPECT_TRUE(readOnly->isAttributeSelective("language"));
    EXPECT_FALSE(readOnly->isAttributeSelective("region"));
}

TEST_F(TOVAHolders, WritingResolvesThePathThenPutsAndReadsBack)
{
    auto info = MPTOVABasicDeviceInfo::create(device);
    info->addDelegate(recorder);
    // Loads the configuration once before writing, so the events and requests that follow can be
    // told apart from those of a first read.
    info->scheduleRetrievingAttributeWithName(std::string("language"));
    waitFor([&] { return recorder->count(true) == 1; });
    // Clears the printer's log but not the recorder. From here request counts start at zero, while
    // event counts still include the one above.
    TOVASimulatorSession::printer().resetLog();

    // An empty result means the write was accepted for sending. Its outcome shows up later through
    // the recorder.
    ASSERT_FALSE(info->putProductSettings(platform::Value::dictionary({ { "language", "de" }, { "region", "germany" } })));
    // Three events are the first read of the language plus one read-back for each of the two names
    // written.
    waitFor([&] { return recorder->count(true) == 3; });
    std::vector<testsupport::PrinterSimulator::Request> requests;
    // Requests to other paths, such as those made to find the resource, are left out, so exactly
    // the write and its read-back should remain.
    for (const auto& request : TOVASimulatorSession::printer().requests())
        if (request.path == kConfigPath)
            requests.push_back(request);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "PUT") << "the path is resolved without reading the resource, then the PUT goes out";
    EXPECT_EQ(requests[1].method, "GET");
    std::string body = requests[0].body;
    // The fragment starts at the opening of ProductSettings and runs to its end, so it fixes the
    // order of the two settings and shows that no other setting is sent along with them.
    EXPECT_NE(body.find("<prdcfgdyn2:ProductSettings><prdcfgdyn:ProductLanguage><dd:DeviceLanguage>de</dd:DeviceLanguage>"
                        "</prdcfgdyn:ProductLanguage><prdcfgdyn:CountryAndRegionName>germany</prdcfgdyn:CountryAndRegionName>"
                        "</prdcfgdyn2:ProductSettings>"),
        std::string::npos)
        << body;
    EXPECT_EQ(requestsFor("GET", kConfigPath), 1u) << "one read-back for both names, past the cache";
    EXPECT_EQ(info->language()->deviceRep(), "de");
    EXPECT_EQ(info->region()->deviceRep(), "germany");
    // The settings waiting to be written are cleared once the write is done, while the path found
    // for the resource is kept.
    EXPECT_TRUE(info->putedProductSettings().isNull());
    EXPECT_EQ(info->productConfigDynPath(), kConfigPath);
}

// The printer's addresses used to stay on the process-wide list of hosts
// whose HTTPS certificates are accepted without evaluation, for good, once
// a setting had been written.
TEST_F(TOVAHolders, CertificateAcceptanceLastsOnlyWhileTheWriteIsUnderWay)
{
    namespace compat = NSURLRequest_MPRequestCompatibility;
    auto info = MPTOVABasicDeviceInfo::create(device);
    info->addDelegate(recorder);
    info->scheduleRetrievingAttributeWithName(std::string("region"));
    waitFor([&] { return recorder->count(true) == 1; });
    // Reading alone must not put the host on the list. Without this check a leftover entry would
    // make the later expectations meaningless.
    ASSERT_FALSE(compat::allowsAnyHTTPSCertificatesForHost("127.0.0.1"));

    // Holds the PUT's answer until the test has looked.
    testsupport::PrinterSimulator::Fault slow;
    // The long delay keeps the write unfinished while the test looks at its state. The test never
    // waits it out, because it drops the holder first.
    slow.delaySeconds = 30;
    slow.count = 1;
    TOVASimulatorSession::printer().setFault(kConfigPath, slow);
    // The GET that reads back after the PUT must not be delayed: the fault
    // is used up by the PUT.
    ASSERT_FALSE(info->putProductSettings(platform::Value::dictionary({ { "region", "france" } })));
    // The request is logged when it reaches the printer, before the delayed answer is sent. Once
    // it is counted, the write is known to be under way.
    waitFor([&] { return requestsFor("PUT", kConfigPath) == 1; });
    EXPECT_TRUE(compat::allowsAnyHTTPSCertificatesForHost("127.0.0.1")) << "accepted while the write is under way";
    EXPECT_TRUE(info->holdsCertificateExemption());

    // Destroying the holder has to withdraw the exemption itself, since the answer that would end
    // the write has not come. The next check runs at once, so this must happen during the reset.
    info.reset(); // the owner lets go while the write is under way
    EXPECT_FALSE(compat::allowsAnyHTTPSCertificatesForHost("127.0.0.1")) << "nothing is left behind";

    // The second half covers the ordinary ending, where the write completes. It uses a new holder
    // with its own recorder because the first holder is gone.
    auto again = MPTOVABasicDeviceInfo::create(device);
    auto againRecorder = std::make_shared<InfoRecorder>();
    again->addDelegate(againRecorder);
    again->scheduleRetrievingAttributeWithName(std::string("region"), true);
    waitFor([&] { return againRecorder->count(true) == 1; });
    ASSERT_FALSE(again->putProductSettings(platform::Value::dictionary({ { "region", "unitedKingdom" } })));
    // Two events are the fresh read above and the read-back after the write. The exemption is
    // checked after the second, when the write is over.
    waitFor([&] { return againRecorder->count(true) == 2; });
    EXPECT_EQ(again->region()->deviceRep(), "unitedKingdom");
    EXPECT_FALSE(compat::allowsAnyHTTPSCertificatesForHost("127.0.0.1")) << "a finished write leaves nothing behind";
    EXPECT_FALSE(again->holdsCertificateExemption());
}

TEST_F(TOVAHolders, APrinterWithoutAddressesFailsItsWaitingNamesAndForgetsItsValues)
{
    auto info = MPTOVABasicDeviceInfo::create(device);
    info->addDelegate(recorder);
    info->scheduleRetrievingAttributeWithName(std::string("serialNumber"));
    waitFor([&] { return recorder->count(true) == 1; });
    // The qualified call runs the base class's own serialNumber and bypasses any override in the
    // data-model holder.
    EXPECT_EQ(info->MPBasicDeviceInfo::serialNumber(), "Virtual_EXAMPLE0000001");

    testsupport::PrinterSimulator::Fault slow;
    // Holds back the next answer so that both names below are still waiting when the addresses
    // disappear.
    slow.delaySeconds = 30;
    slow.count = 1;
    TOVASimulatorSession::printer().setFault(kConfigPath, slow);
    info->scheduleRetrievingAttributeWithName(std::string("productNumber"), true);
    info->scheduleRetrievingAttributeWithName(std::string("fwVersion"), true);
    // Two requests in total: the finished one for the serial number and one shared by the two
    // names scheduled since.
    waitFor([&] { return requestsFor("GET", kConfigPath) == 2; });
    device->setIPAddresses({});
    // Changing the addresses is followed by an explicit notice of the change. The failures are
    // counted on the next line without waiting, so the holder must deliver them before this call
    // returns.
    device->postDeviceStateDidChange();
    // One failure for each waiting name, even though both were waiting on the same request.
    ASSERT_EQ(recorder->count(false), 2u);
    for (const auto& event : recorder->events)
        if (!event.retrieved) {
            ASSERT_TRUE(event.error);
            EXPECT_TRUE(event.error->is(kMPInfoDomain, 27966412));
            // Accepts either a null or an empty dictionary, so the test does not depend on which
            // form the error uses for "no details".
            EXPECT_TRUE(event.error->userInfo().isNull() || event.error->userInfo().count() == 0);
        }
    EXPECT_FALSE(info->isLoading());
    EXPECT_FALSE(info->productNumber());
    EXPECT_EQ(info->MPBasicDeviceInfo::serialNumber(), "Virtual_EXAMPLE0000001") << "the device's own serial number remains";
    // This value had arrived with the first read. Its absence shows that loaded values are
    // dropped, and not just the names that were still waiting.
    EXPECT_FALSE(info->fwVersion());
}

// ---- Status and alerts

TEST_F(TOVAHolders, StatusHolderAnnotatesStatesAndAlertsFromTheTextTables)
{
    auto status = MPDeviceStatusInfo::deviceStatusInfoWithDevice(device);
    // Checks that the factory of the device model picked the data-model holder, as for basic
    // information.
    ASSERT_TRUE(std::dynamic_pointer_cast<MPTOVADeviceStatusInfo>(status));
    status->addDelegate(recorder);
    status->scheduleRetrievingAttributeWithName(std::string(kMPDeviceStatusInfoStatusKey));
    status->scheduleRetrievingAttributeWithName(std::string(kMPDeviceStatusInfoAlertsKey));
    EXPECT_TRUE(status->isLoading());
    waitFor([&] { return recorder->count(true) == 2; });
    // Status and alerts sit in the same document, so two names again cost one request and still
    // give two events.
    EXPECT_EQ(requestsFor("GET", kStatusPath), 1u) << "one request while loading";

    ASSERT_EQ(status->status().size(), 1u);
    EXPECT_EQ(status->status()[0]->title(), platform::localized("cReady")) << "the title's text";
    ASSERT_EQ(status->alerts().size(), 2u);
    auto ink = status->alerts()[0];
    EXPECT_EQ(ink->name(), "inkVeryLow");
    EXPECT_EQ(ink->severity(), 3);
    EXPECT_EQ(ink->title(), platform::localized("cStatusInkVeryLow"));
    EXPECT_EQ(ink->consolidatedGroup(), 2);
    EXPECT_TRUE(ink->isOnlineHelpAvailable()) << "online help comes from the enum table";
    // Each button is a title key with a list of action numbers. The order is part of the
    // expectation: the OK button comes first and Dismiss second.
    EXPECT_EQ(ink->actions(), platform::Value::array({
                                  platform::Value::dictionary({ { "title", "cOk" }, { "actions", platform::Value::array({ 4 }) } }),
                                  platform::Value::dictionary({ { "title", "cDismiss" }, { "actions", platform::Value::array({ 1 }) } }),
                              }));
    // The simulator lists the ink alert first, so this result shows that the choice goes by
    // severity and not by position.
    auto top = status->topPriorityStatus();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->name(), "mediaSizeMismatch") << "the error beats the warning";
    EXPECT_TRUE(std::dynamic_pointer_cast<MPTOVAAlert>(top)->isSizeMismatchAlert());

    // From here the printer answers status requests with HTTP 500.
    TOVASimulatorSession::printer().setFault(kStatusPath, { 0, 500, testsupport::PrinterSimulator::BodyFault::None, -1, {} });
    // Empties the list so that the count of failures and the index 0 below refer to the failing
    // read alone.
    recorder->events.clear();
    // Asks for the top priority status, yet the failure is reported under the name "status". A
    // listener that waits for the name it scheduled would miss it.
    status->scheduleRetrievingAttributeWithName(std::string(kMPDeviceStatusInfoTopPriorityStatusKey));
    waitFor([&] { return recorder->count(false) == 1; });
    EXPECT_EQ(recorder->events[0].name, "status") << "a failure is told for \"status\" only";
    EXPECT_EQ(status->alerts().size(), 2u) << "earlier values stay";
    EXPECT_FALSE(status->isLoading());
}

TEST_F(TOVAHolders, StatusTextRules)
{
    auto holder = MPTOVADeviceStatusInfo::create(device);
    ASSERT_TRUE(holder);
    // The four states each cover one rule: an id shared with the alert below, an id found through
    // the patch list, a state to be ignored and a category nobody knows. The alert deliberately
    // has no string id. The document is decoded in memory, so no request is involved.
    auto document = tovatest::decodeResource<MPTOVAProductStatusDyn>(R"(<ProductStatusDyn>
        <Status><StatusCategory>inkVeryLow</StatusCategory><StringId>65600</StringId></Status>
        <Status><StatusCategory>processing</StatusCategory><StringId>65810</StringId></Status>
        <Status><StatusCategory>inkSystemInitializing</StatusCategory></Status>
        <Status><StatusCategory>somethingElse</StatusCategory></Status>
        <AlertTable>
          <Alert><ProductStatusAlertID>inkVeryLow</ProductStatusAlertID><Severity>warning</Severity>
            <AlertDetails><AlertDetailsUserAction>acknowledgeConsumableState</AlertDetailsUserAction>
            <AlertDetailsUserAction>pressOK</AlertDetailsUserAction><AlertDetailsUserAction>pressYes</AlertDetailsUserAction></AlertDetails></Alert>
        </AlertTable></ProductStatusDyn>)");
    ASSERT_TRUE(document && document->statusList() && document->alertTable());
    // Filled while the states are converted and read while the alerts are. The states must go
    // first: the ink state teaches that inkVeryLow belongs to 65600, and the alert of the same
    // name then finds its texts through that id.
    MPTOVADeviceStatusInfo::CrossTable crossTable;
    auto states = holder->statusDataWithTOVAData(*document->statusList(), crossTable);
    auto alerts = holder->statusDataWithTOVAData(document->alertTable()->alertList(), crossTable);
    EXPECT_EQ(states[1]->title(), platform::localized("cStatusMediaTypeMismatch")) << "an id in both the string table and the patch list has texts";
    EXPECT_FALSE(states[1]->isIgnored());
    EXPECT_TRUE(states[2]->isIgnored());
    // An unknown state is kept in the list and marked, without a title, so that callers can pass
    // over it.
    EXPECT_TRUE(states[3]->isUnknown());
    EXPECT_FALSE(states[3]->title());

    auto alert = alerts[0];
    // The id borrowed for the texts is not stored in the alert, which stays at 0 as in the
    // document.
    EXPECT_EQ(alert->stringID(), 0) << "the record keeps its own id";
    EXPECT_EQ(alert->title(), platform::localized("cStatusInkVeryLow")) << "texts through the id the status taught";
    EXPECT_EQ(alert->severity(), 5) << "\"warning\" in lower case is no severity of the table";
    // Three user actions give two buttons: the acknowledgement already brings OK and Dismiss,
    // pressOK adds no second OK, and pressYes adds nothing.
    EXPECT_EQ(alert->actions(), platform::Value::array({
                                    platform::Value::dictionary({ { "title", "cOk" }, { "actions", platform::Value::array({ 4 }) } }),
                                    platform::Value::dictionary({ { "title", "cDismiss" }, { "actions", platform::Value::array({ 1 }) } }),
                                }))
        << "OK is already a button; Yes is not offered";

    auto onlyUnknown = tovatest::decodeResource<MPTOVAProductStatusDyn>(
        "<ProductStatusDyn><Status><StatusCategory>nobodyKnows</StatusCategory></Status><AlertTable/></ProductStatusDyn>");
    // Hands a ready-made response straight to the callback, so the choice of the top state is
    // tested without a printer.
    holder->TOVAProviderDidReceiveResponse(nullptr, MPTOVAResponse::responseWithObject(onlyUnknown, nullptr), nullptr);
    ASSERT_TRUE(holder->topPriorityStatus());
    // The unknown state itself is never offered as the top one. With no alerts either, the holder
    // falls back to a ready state.
    EXPECT_EQ(holder->topPriorityStatus()->name(), "ready") << "only unknown states: the ready state";
}

TEST_F(TOVAHolders, ANewAlertRecordWritesOnlyItsNameAndDetails)
{
    // An alert made in code, with id 0 and no details, in contrast to one decoded from a printer
    // document.
    auto alert = MPTOVAAlert::stateInfoWithName(std::string("doorOpen"), 0);
    MPXMLCoder coder;
    auto body = coder.serializeRootObject(*alert, "psdyn:Alert");
    ASSERT_TRUE(body);
    // The whole text is compared, so an id, severity or priority written by mistake would fail
    // here. The details element is written even when it has nothing in it.
    EXPECT_EQ(platform::stringFromData(*body), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><psdyn:Alert>"
                                                "<ad:ProductStatusAlertID>doorOpen</ad:ProductStatusAlertID>"
                                                "<ad:AlertDetails></ad:AlertDetails></psdyn:Alert>");
}

// ---- Answering printer questions

TEST_F(TOVAHolders, AnsweringAProductStatusAlertWritesTheChosenActionOnly)
{
    // Decodes the same document the simulator serves, but straight from its store. The log
    // therefore holds no status request before the answer is sent.
    auto document = tovatest::decodeResource<MPTOVAProductStatusDyn>(*TOVASimulatorSession::printer().document(kStatusPath));
    ASSERT_TRUE(document && document->alertTable());
    auto mismatch = document->alertTable()->alertList().at(1);
    auto resolver = MPDeviceAskResolver::deviceAskResolverWithDevice(device);
    ASSERT_TRUE(resolver);
    // Collects every call of the completion block, so the size shows how often it ran. An entry
    // without an error means success.
    std::vector<std::optional<platform::Error>> finished;
    resolver->resolveAlert(mismatch, MPTOVAUserAction::initWithType(MPTOVAUserActionTypeOK),
        [&](const std::optional<platform::Error>& error) { finished.push_back(error); });
    waitFor([&] { return !finished.empty(); });
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_FALSE(finished[0]);
    ASSERT_EQ(requestsFor("PUT", kStatusPath), 1u);
    std::string body = lastBody("PUT", kStatusPath);
    // The input bin and media size are sent back with the answer so that the printer can match it
    // to its question, and the action list is cut down to the one chosen.
    EXPECT_NE(body.find("<psdyn:AlertTable><psdyn:Alert><ad:ProductStatusAlertID>mediaSizeMismatch</ad:ProductStatusAlertID>"
                        "<ad:AlertDetails><ad:AlertDetailsInputBin>Tray1</ad:AlertDetailsInputBin>"
                        "<ad:AlertDetailsMediaSize>iso_a4_210x297mm</ad:AlertDetailsMediaSize>"
                        "<ad:AlertDetailsUserAction>pressOK</ad:AlertDetailsUserAction></ad:AlertDetails></psdyn:Alert></psdyn:AlertTable>"),
        std::string::npos)
        << body;
    // None of the descriptive fields may be sent back, nor an action that was not chosen. The
    // closing bracket in the last entry limits it to the Status element itself, as longer names
    // also begin that way.
    for (const char* absent : { "StringId", "Severity", "AlertPriority", "SequenceNumber", "pressCancel", "psdyn:Status>" })
        EXPECT_EQ(body.find(absent), std::string::npos) << absent;
}

TEST_F(TOVAHolders, AnsweringAConsumableAlertSelectsTheDefaultAction)
{
    auto document = tovatest::decodeResource<MPTOVAProductStatusDyn>(*TOVASimulatorSession::printer().document(kStatusPath));
    // The ink alert is the first in the simulator's table. It is answered at the consumables
    // resource and not at the status resource the alert was read from.
    auto ink = document->alertTable()->alertList().at(0);
    auto resolver = MPDeviceAskResolver::deviceAskResolverWithDevice(device);
    std::vector<std::optional<platform::Error>> finished;
    resolver->resolveAlert(ink, MPTOVAUserAction::initWithType(MPTOVAUserActionTypeAcknowledge),
        [&](const std::optional<platform::Error>& error) { finished.push_back(error); });
    waitFor([&] { return !finished.empty(); });
    EXPECT_FALSE(finished[0]);
    std::string body = lastBody("PUT", kConsumablesPath);
    // The fragment runs to the closing tag of the document, so nothing follows the black
    // consumable. The choice is expressed as a SelectedAction beside the consumable's state.
    EXPECT_NE(body.find("<ccdyn:ConsumableInfo><dd:ConsumableLabelCode>K</dd:ConsumableLabelCode><dd:ConsumableStateAvailableActions>"
                        "<dd:ConsumableState>veryLow</dd:ConsumableState><dd:SelectedAction>acknowledge</dd:SelectedAction>"
                        "</dd:ConsumableStateAvailableActions></ccdyn:ConsumableInfo></ConsumableConfigDyn>"),
        std::string::npos)
        << body;

    // A colour the printer has no consumable for.
    auto cyan = MPTOVAAlert::stateInfoWithName(std::string("inkVeryLow"), 65600);
    // The resource type decides which way the resolver answers, so an alert built by hand needs it
    // set before it is passed on.
    cyan->setResourceType(std::string("tova:vqTovaConsumableConfigDyn"));
    // The marker colour is wrapped as an object inside an array, the form in which the resolver
    // looks for it in the details.
    cyan->setDetails(platform::Value::dictionary({ { "AlertDetailsMarkerColor",
        platform::Value::array({ platform::Value(std::static_pointer_cast<platform::Object>(
            std::make_shared<MPTOVAMarkerColor>(std::string("Cyan")))) }) } }));
    finished.clear();
    // One write has already been logged above, so the count is remembered and compared afterwards
    // instead of being expected to be 0.
    const auto puts = requestsFor("PUT", kConsumablesPath);
    resolver->resolveAlert(cyan, MPTOVAUserAction::initWithType(1), [&](const std::optional<platform::Error>& error) { finished.push_back(error); });
    waitFor([&] { return !finished.empty(); });
    ASSERT_TRUE(finished[0]);
    // Code 3 is the answer when no consumable matches the alert's colour. The printer must be left
    // untouched in that case.
    EXPECT_TRUE(finished[0]->is(kMPDeviceAskResolverErrorDomain, 3));
    EXPECT_EQ(requestsFor("PUT", kConsumablesPath), puts) << "nothing written";
}

TEST_F(TOVAHolders, AnsweringFailuresAnswerOnce)
{
    auto other = MPTOVAAlert::stateInfoWithName(std::string("x"), 0);
    // A resource type the resolver has no way of answering for. It is refused with code 1 before
    // any request is made.
    other->setResourceType(std::string("tova:vqTovaMediaHandlingDyn"));
    auto resolver = MPDeviceAskResolver::deviceAskResolverWithDevice(device);
    std::vector<std::optional<platform::Error>> finished;
    auto record = [&](const std::optional<platform::Error>& error) { finished.push_back(error); };
    resolver->resolveAlert(other, MPTOVAUserAction::initWithType(4), record);
    ASSERT_EQ(finished.size(), 1u) << "at once";
    EXPECT_TRUE(finished[0]->is(kMPDeviceAskResolverErrorDomain, 1));
    // Counts requests of every kind, so not even a lookup of the resource may have been sent.
    EXPECT_EQ(TOVASimulatorSession::printer().requestCount(), 0u);

    // A device that was never given an address. The alert itself can be answered, so the failure
    // below comes from the device.
    auto homeless = MPDevice::initWithModelName(std::string("m"), std::string("n"), std::string("S2"));
    auto alert = MPTOVAAlert::stateInfoWithName(std::string("mediaSizeMismatch"), 65809);
    alert->setResourceType(std::string("tova:vqTovaProductStatusDyn"));
    finished.clear();
    // The result is checked on the next line without waiting, so the block has to run before
    // resolveAlert returns.
    MPDeviceAskResolver::deviceAskResolverWithDevice(homeless)->resolveAlert(alert, MPTOVAUserAction::initWithType(4), record);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(finished[0]->is(kMPDeviceAskResolverErrorDomain, 2));

    // The same alert now goes to a device with an address, but the printer refuses. The code is
    // again 2, and the underlying error is what tells a failed exchange apart.
    TOVASimulatorSession::printer().setFault(kStatusPath, { 0, 500, testsupport::PrinterSimulator::BodyFault::None, -1, {} });
    finished.clear();
    resolver->resolveAlert(alert, MPTOVAUserAction::initWithType(4), record);
    waitFor([&] { return !finished.empty(); });
    ASSERT_TRUE(finished[0]);
    EXPECT_TRUE(finished[0]->is(kMPDeviceAskResolverErrorDomain, 2));
    ASSERT_TRUE(finished[0]->underlyingError());
    EXPECT_EQ(finished[0]->underlyingError()->domain(), kMPTOVAProviderDomain);
    // Here a timeout is the wanted outcome. The loop keeps running for a short while to give a
    // second call the chance to appear.
    EXPECT_FALSE(spinUntil([&] { return finished.size() > 1; }, 0.5)) << "the block is called once";
}

// ---- Jobs

TEST_F(TOVAHolders, JobsAreListedRefreshedAndCancelled)
{
    auto manager = MPDeviceJobsManager::deviceJobManagerWithDevice(device);
    ASSERT_TRUE(std::dynamic_pointer_cast<MPTOVADeviceJobsManager>(manager)) << "the factory gives the data-model manager";
    // Keeps the data and error of each call in order. The steps below wait for the size to grow by
    // one, so each must finish before the next begins.
    std::vector<std::pair<platform::Value, std::optional<platform::Error>>> answers;
    auto record = [&](const platform::Value& data, const std::optional<platform::Error>& error) { answers.emplace_back(data, error); };

    manager->retrieveJobListWithCompletion(record);
    waitFor([&] { return answers.size() == 1; });
    ASSERT_FALSE(answers[0].second);
    // The answer is an array whose first element is the list object. The jobs are reached through
    // that object.
    auto list = answers[0].first.at(0).as<MPTOVAJobList>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->jobs().size(), 1u);
    auto job = list->jobs()[0];
    ASSERT_TRUE(std::dynamic_pointer_cast<MPTOVAJob>(job));
    EXPECT_EQ(job->URL(), "/Jobs/JobList/1");

    // Changes the document at the job's own address but not the list. The new state and alert can
    // therefore only come from reading that single job.
    TOVASimulatorSession::printer().setDocument("/Jobs/JobList/1",
        "<j:Job xmlns:j=\"j\"><j:JobUrl>/Jobs/JobList/1</j:JobUrl><j:JobCategory>Print</j:JobCategory>"
        "<j:JobState>Processing</j:JobState><ProductStatusAlertID>jobPrinting</ProductStatusAlertID></j:Job>");
    manager->retrieveJob(job, record);
    waitFor([&] { return answers.size() == 2; });
    ASSERT_FALSE(answers[1].second);
    auto refreshed = answers[1].first.at(0).as<MPTOVAJob>();
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->state(), MPDeviceJobStateProcessing);
    EXPECT_EQ(refreshed->alertID(), "jobPrinting");

    // Cancels the refreshed job and not the listed one, because the body below is expected to
    // carry the alert id that came with the refresh.
    manager->cancelJob(refreshed, record);
    waitFor([&] { return answers.size() == 3; });
    EXPECT_FALSE(answers[2].second);
    // A successful cancellation has no data to give, so success is recognised by the missing error
    // alone.
    EXPECT_TRUE(answers[2].first.isNull());
    std::string body = lastBody("PUT", "/Jobs/JobList/1");
    // Cancelling is a write of the job with its state set to Canceled, wrapped in a job list even
    // though it goes to the single job's address.
    EXPECT_NE(body.find("<j:Job><j:JobUrl>/Jobs/JobList/1</j:JobUrl><j:JobCategory>Print</j:JobCategory><j:JobState>Canceled</j:JobState>"
                        "<ProductStatusAlertID>jobPrinting</ProductStatusAlertID></j:Job></j:JobList>"),
        std::string::npos)
        << body;
    EXPECT_EQ(body.find("StringId"), std::string::npos);

    TOVASimulatorSession::printer().setFault("/Jobs/JobList/1", { 0, 500, testsupport::PrinterSimulator::BodyFault::None, -1, {} });
    manager->retrieveJob(job, record);
    waitFor([&] { return answers.size() == 4; });
    ASSERT_TRUE(answers[3].second);
    // The manager reports its own code and keeps the provider's error beneath it, so callers can
    // still learn what went wrong in the exchange.
    EXPECT_TRUE(answers[3].second->is(kMPDeviceJobManagerErrorDomain, 2));
    ASSERT_TRUE(answers[3].second->underlyingError());
    EXPECT_TRUE(answers[3].second->underlyingError()->is(kMPTOVAProviderDomain, 1));
}

TEST_F(TOVAHolders, JobsOfAPrinterWithoutAddressesFailAtOnce)
{
    auto homeless = MPDevice::initWithModelName(std::string("m"), std::string("n"), std::string("S4"));
    auto manager = MPDeviceJobsManager::deviceJobManagerWithDevice(homeless);
    ASSERT_TRUE(manager);
    auto job = std::make_shared<MPTOVAJob>(std::string("/Jobs/JobList/1"), 1, 1, std::nullopt, 0);
    int failures = 0;
    auto record = [&](const platform::Value&, const std::optional<platform::Error>& error) {
        // Adds 1 only when there is an error and it has the expected domain and code. A success or
        // a different error leaves the sum short, so the totals below check the kind of failure
        // too.
        failures += error && error->is(kMPDeviceJobManagerErrorDomain, 1);
    };
    manager->retrieveJobListWithCompletion(record);
    manager->retrieveJob(job, record);
    manager->cancelJob(job, record);
    // One failure each for listing, refreshing and cancelling, counted without waiting because all
    // three must answer before they return.
    EXPECT_EQ(failures, 3);
    // This device does have an address, so the missing job is the sole reason for the failure. It
    // gives the same code 1.
    MPDeviceJobsManager::deviceJobManagerWithDevice(device)->retrieveJob(nullptr, record);
    EXPECT_EQ(failures, 4) << "no job given";
}

// Needs no fixture: documents are decoded and encoded in memory, without a session or a device.
TEST(MPTOVAJobList, ReadsJobsAndWritesTheCancellation)
{
    auto list = tovatest::decodeResource<MPTOVAJobList>(tovatest::demoPrinterDocument("/Jobs/JobList.xml"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->jobs().size(), 1u);
    EXPECT_EQ(list->jobs()[0]->URL(), "/Jobs/JobList/1");
    EXPECT_EQ(list->jobs()[0]->state(), MPDeviceJobStateCompleted);

    auto three = tovatest::decodeResource<MPTOVAJobList>(R"(<JobList>
        <Job><JobUrl>/a</JobUrl><JobCategory>Scan</JobCategory><JobState>Processing</JobState></Job>
        <Job><JobUrl>/b</JobUrl><JobCategory>Print</JobCategory><JobState>Processing</JobState></Job>
        <Job><JobUrl>/c</JobUrl><JobCategory>Print</JobCategory><JobState>Processing</JobState></Job></JobList>)");
    // The first job has the right state but the wrong category, while the second and third both
    // fit. The expected "/b" shows that the first match in document order wins.
    auto found = three->fetchJobForCategory(MPDeviceJobCategoryPrint, MPDeviceJobStateProcessing);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->URL(), "/b");
    // There are print jobs, but none in this state. Both the category and the state have to match.
    EXPECT_FALSE(three->fetchJobForCategory(MPDeviceJobCategoryPrint, MPDeviceJobStateProcessingError));
    auto empty = MPDeviceJobList::jobListWithJobs({});
    ASSERT_TRUE(std::dynamic_pointer_cast<MPTOVAJobList>(empty)) << "the device model's lists are the data-model ones";
    EXPECT_FALSE(empty->fetchJobForCategory(1, 1));

    // A list with one canceled job is the form in which a cancellation is sent. The final 0 is a
    // string id, and the expected text below has no element for it.
    auto cancel = std::make_shared<MPTOVAJobList>(MPDeviceJobList::JobList { std::make_shared<MPTOVAJob>(std::string("/Jobs/JobList/5"),
        MPDeviceJobCategoryPrint, MPDeviceJobStateCanceled, std::string("jobPrinting"), 0) });
    // The jobs namespace appears twice in the expected text, once as the prefix declaration and
    // once in the schema location.
    const std::string j = tovatest::schema("/schemas/imaging/con/tova/jobs/2009/04/30");
    // Compares the complete document, so the order of the namespace attributes and of the child
    // elements is fixed as well.
    EXPECT_EQ(tovatest::encodeResource(*cancel),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><j:JobList xmlns:j=\"" + j + "\" xmlns:dd=\""
            + tovatest::schema("/schemas/imaging/con/dictionaries/1.0/") + "\" xmlns:fax=\"" + tovatest::schema("/schemas/imaging/con/fax/2008/06/13")
            + "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"" + j
            + " ../schemas/Jobs.xsd\"><j:Job><j:JobUrl>/Jobs/JobList/5</j:JobUrl><j:JobCategory>Print</j:JobCategory>"
              "<j:JobState>Canceled</j:JobState><ProductStatusAlertID>jobPrinting</ProductStatusAlertID></j:Job></j:JobList>");
}

// ---- Disk drive

TEST_F(TOVAHolders, DiskDriveCheck)
{
    auto info = MPDiskDriveInfo::infoForDevice(device);
    // Empty until the block has been called, so it records both that an answer came and what it
    // was.
    std::optional<std::pair<bool, std::optional<platform::Error>>> answer;
    info->retrieveDiskDriveInfoWithCompletionBlock([&](bool ok, const std::optional<platform::Error>& error) { answer = { ok, error }; });
    // Success and error are looked at after the answer has arrived. The values read from the info
    // object below depend on that too.
    waitFor([&] { return answer.has_value(); });
    EXPECT_TRUE(answer->first);
    EXPECT_FALSE(answer->second);
    EXPECT_EQ(info->deviceID(), "SIMDISK0001");
    EXPECT_TRUE(info->isDiskDriveClaimed());
    EXPECT_FALSE(info->isScanToNCCapable()) << "\"True\" is not \"true\"";

    // Takes a copy of the discovery tree while the first session is still running, as it is needed
    // after the restart.
    auto tree = *TOVASimulatorSession::printer().document("/DevMgmt/DiscoveryTree.xml");
    // The 28 is the length of the manifest's type name being replaced. With it gone, the tree no
    // longer mentions a disk drive manifest under the name that is looked for.
    tree.replace(tree.find("tova:vqTovaDiskDriveManifest"), 28, "tova:vqTovaOtherThingManifest");
    session.tearDown();
    // The changed tree is installed after the restart and before the first request of the new
    // session.
    session.setUp();
    TOVASimulatorSession::printer().setDocument("/DevMgmt/DiscoveryTree.xml", tree);
    // A new device is made because the fixture's device took its address from the session that has
    // just ended.
    auto without = MPDiskDriveInfo::infoForDevice(simulatedDevice());
    // Without this the wait below would be satisfied at once by the answer from the first check.
    answer.reset();
    without->retrieveDiskDriveInfoWithCompletionBlock([&](bool ok, const std::optional<platform::Error>& error) { answer = { ok, error }; });
    waitFor([&] { return answer.has_value(); });
    EXPECT_FALSE(answer->first);
    ASSERT_TRUE(answer->second);
    // A printer without the manifest counts as a failure with an error of its own, not as a
    // successful answer that says "no disk".
    EXPECT_TRUE(answer->second->is(kMPTOVAProviderDomain, 1));
    EXPECT_EQ(answer->second->localizedDescription(), "Not supported");

    // The third case has no address at all. It differs from an unsupported printer by its code, 0
    // instead of 1.
    auto homeless = MPDiskDriveInfo::infoForDevice(MPDevice::initWithModelName(std::string("m"), std::string("n"), std::string("S3")));
    answer.reset();
    homeless->retrieveDiskDriveInfoWithCompletionBlock([&](bool ok, const std::optional<platform::Error>& error) { answer = { ok, error }; });
    // No waiting here: the answer must already be present when the call returns.
    ASSERT_TRUE(answer.has_value()) << "at once";
    EXPECT_FALSE(answer->first);
    EXPECT_TRUE(answer->second->is(kMPTOVAProviderDomain, 0));
}

} // namespace tova_holders_test
