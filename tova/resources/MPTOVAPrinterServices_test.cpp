// Consumable subscription, product usage, firmware update, internal print,
// calibration, media handling, disk claim state and event subscription
// resources: reading the demo printer's documents and writing request bodies.

#include <gtest/gtest.h>

#include "tova/MPTOVADiscoveryTree.h"
#include "tova/resources/MPTOVACalibration.h"
#include "tova/resources/MPTOVAConsumableSubscription.h"
#include "tova/resources/MPTOVADiskClaimState.h"
#include "tova/resources/MPTOVAEventSubscription.h"
#include "tova/resources/MPTOVAFirmwareUpdate.h"
#include "tova/resources/MPTOVAInternalPrint.h"
#include "tova/resources/MPTOVAMediaHandling.h"
#include "tova/resources/MPTOVAProductUsageDyn.h"
#include "tova/testing/TOVAResourceCoding.h"

using tovatest::decodeResource;
using tovatest::demoPrinterDocument;
using tovatest::encodeResource;
using tovatest::schema;

namespace printer_services_test {

// Starts each full body compared below; the root element follows it directly, with no line break
// between.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr const char* kXSI = "http://www.w3.org/2001/XMLSchema-instance";

} // namespace printer_services_test

// Reading and writing treat the offer status differently: the decoded value comes back in lower
// case, while a value given to the setter is written with its capitals intact, so a value that is
// read and set again need not match the printer's own spelling.
TEST(MPTOVAConsumableSubscription, OfferStatusIsReadLowerCasedAndWrittenAsSet)
{
    auto info = decodeResource<MPTOVAConsumableSubscription>(demoPrinterDocument("/ConsumableSubscription/Info.xml"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->subscriptionState(), "notSubscribed");
    auto config = decodeResource<MPTOVAConsumableSubscriptionUnSecureConfig>(
        demoPrinterDocument("/ConsumableSubscription/UnsecureConfig.xml"));
    // ASSERT rather than EXPECT, because the lines below dereference the result and a failed
    // decode has to end the test here.
    ASSERT_TRUE(config);
    EXPECT_EQ(config->tindleOfferStatus(), "offerpending");

    config->setTindleOfferStatus("OfferAccepted");
    const std::string cs = schema("/schemas/imaging/con/tova/consumablesubscription/2012/06/18");
    // The whole body is compared as one string, so the order of the namespace declarations and the
    // prefixes are fixed too, not just the content. The cs namespace appears twice: as a
    // declaration and as the first half of the schemaLocation pair.
    EXPECT_EQ(encodeResource(*config),
        std::string(printer_services_test::kDeclaration) + "<ConsumableSubscriptionUnsecureConfig xmlns:dd=\""
            + schema("/schemas/imaging/con/dictionaries/1.0/") + "\" xmlns:cs=\"" + cs + "\" xmlns:xsi=\""
            + printer_services_test::kXSI + "\" xsi:schemaLocation=\"" + cs
            + " ../../schemas/consumableSubscription/ConsumableSubscription.xsd\">"
              "<cs:TindleOfferStatus>OfferAccepted</cs:TindleOfferStatus></ConsumableSubscriptionUnsecureConfig>");
    // A status that was never set leaves its element out instead of writing an empty one.
    MPTOVAConsumableSubscriptionUnSecureConfig none;
    EXPECT_EQ(encodeResource(none).find("TindleOfferStatus"), std::string::npos);
}

TEST(MPTOVAProductUsageDyn, TrialImpressions)
{
    auto usage = decodeResource<MPTOVAProductUsageDyn>(demoPrinterDocument("/DevMgmt/ProductUsageDyn.xml"));
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->trialUnenrolledImpressions(), platform::Value(17));
    // A missing counter reads as a null Value, which callers can tell apart from a real count of
    // zero.
    auto without = decodeResource<MPTOVAProductUsageDyn>("<ProductUsageDyn><ScannerEngineSubunit/></ProductUsageDyn>");
    EXPECT_TRUE(without->trialUnenrolledImpressions().isNull());
}

TEST(MPTOVAFirmwareUpdate, ConfigurationFlags)
{
    auto config = decodeResource<MPTOVAFirmwareUpdateConfig>(demoPrinterDocument("/FirmwareUpdate/Settings/Config.xml"));
    ASSERT_TRUE(config);
    EXPECT_TRUE(config->automaticUpdate());
    EXPECT_FALSE(config->automaticCheck());
    // A flag whose element is absent reads as false and does not fail the decode, so a false
    // automaticCheck can mean either disabled or not mentioned.
    auto noCheck = decodeResource<MPTOVAFirmwareUpdateConfig>("<Config><AutomaticUpdate>enabled</AutomaticUpdate></Config>");
    EXPECT_TRUE(noCheck->automaticUpdate());
    EXPECT_FALSE(noCheck->automaticCheck());

    const std::string fw = schema("/schemas/imaging/con/tova/firmwareupdatedyn/2010/12/12");
    // The single constructor argument drives both elements: true writes enabled for
    // AutomaticUpdate and for AutomaticCheck, although the two are read as separate flags.
    EXPECT_EQ(encodeResource(MPTOVAFirmwareUpdateConfig(true)),
        std::string(printer_services_test::kDeclaration) + "<Config xmlns:xsi=\"" + printer_services_test::kXSI
            + "\" xmlns:fwudyn=\"" + fw + "\" xsi:schemaLocation=\"" + fw + " FirmwareUpdateDyn.xsd\">"
            + "<fwudyn:AutomaticUpdate>enabled</fwudyn:AutomaticUpdate><fwudyn:AutomaticCheck>enabled</fwudyn:AutomaticCheck></Config>");
    EXPECT_NE(encodeResource(MPTOVAFirmwareUpdateConfig(false)).find("<fwudyn:AutomaticCheck>disabled</fwudyn:AutomaticCheck>"),
        std::string::npos);
}

TEST(MPTOVAFirmwareUpdate, StateStatusesAndActions)
{
    auto state = decodeResource<MPTOVAFirmwareUpdateState>(demoPrinterDocument("/FirmwareUpdate/WebFWUpdate/State"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status(), MPTOVAFirmwareUpdateStatusIdle);
    EXPECT_EQ(state->type(), MPTOVAFirmwareUpdateTypeRecommended);
    // Status texts are matched with their exact case: installReady gives 12, but InstallReady
    // falls to 0, the same result as an empty element. The numbers are compared directly, so
    // renumbering the statuses breaks this table.
    for (auto [text, status] : std::vector<std::pair<const char*, int>> {
             { "installReady", 12 }, { "InstallReady", 0 }, { "checking", 9 }, { "notAvailable", 2 }, { "", 0 } }) {
        auto read = decodeResource<MPTOVAFirmwareUpdateState>(std::string("<S><Status>") + text + "</Status></S>");
        EXPECT_EQ(read->status(), status) << text;
    }
    // The lookup from number back to text has no entry for 0, the value unmatched text gets, nor
    // for 13, one past the highest status in the table above.
    EXPECT_FALSE(MPTOVAFirmwareUpdateState::descriptionWithStatus(0));
    EXPECT_FALSE(MPTOVAFirmwareUpdateState::descriptionWithStatus(13));
    EXPECT_EQ(MPTOVAFirmwareUpdateState::descriptionWithStatus(7), "available");

    const std::string fw = schema("/schemas/imaging/con/tova/firmwareupdatedyn/2010/12/12");
    // Here the schemaLocation attribute comes before the namespace declarations, the reverse of
    // the Config body above. The start tag is shared by the expected bodies below, which differ in
    // what follows it.
    const std::string head = std::string(printer_services_test::kDeclaration) + "<fwudyn:FirmwareUpdateState xsi:schemaLocation=\""
        + fw + " FirmwareUpdateDyn.xsd\" xmlns:fwudyn=\"" + fw + "\" xmlns:xsi=\"" + printer_services_test::kXSI + "\">";
    MPTOVAFirmwareUpdateState action;
    action.setUpdateAction(MPTOVAFirmwareUpdateActionCheck);
    EXPECT_EQ(encodeResource(action), head + "<fwudyn:UpdateAction>check</fwudyn:UpdateAction></fwudyn:FirmwareUpdateState>");
    // None still writes the UpdateAction element, but without text. The self-closed and the
    // open-and-close forms mean the same in XML, so either is accepted.
    action.setUpdateAction(MPTOVAFirmwareUpdateActionNone);
    std::string empty = encodeResource(action);
    EXPECT_TRUE(empty == head + "<fwudyn:UpdateAction/></fwudyn:FirmwareUpdateState>"
        || empty == head + "<fwudyn:UpdateAction></fwudyn:UpdateAction></fwudyn:FirmwareUpdateState>")
        << empty;
    // With 5 the element is left out altogether, unlike None, which writes it empty. Reusing the
    // same object also shows that a later set replaces the earlier action.
    action.setUpdateAction(5);
    EXPECT_EQ(encodeResource(action).find("UpdateAction"), std::string::npos);
}

TEST(MPTOVAFirmwareUpdate, ManifestSearchGoesOneLevelDeep)
{
    auto demo = decodeResource<MPTOVAFirmwareUpdateManifest>(demoPrinterDocument("/FirmwareUpdate/FirmwareUpdateManifest.xml"));
    ASSERT_TRUE(demo);
    // The node is found through the firmware manifest's own search, which also looks inside the
    // maps nested in its nodes.
    auto node = demo->resourceNodeWithType(std::string_view("FirmwareUpdateConfig"));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->resourceURL(), "/FirmwareUpdate/Settings/Config.xml");
    // The qualified name calls the base class version on the same object, so the two results
    // differ only by the search used. Finding nothing here proves that the node sits in a nested
    // map and not at the top.
    EXPECT_FALSE(demo->MPTOVAManifest::resourceNodeWithType(std::string_view("FirmwareUpdateConfig")))
        << "the generic manifest searches its own nodes only";

    // The outer map holds node a, whose map holds node b, whose map holds the FirmwareUpdateConfig
    // node. The search covers the outer nodes and the map inside a, so it meets b but does not go
    // on into b's map.
    auto deep = decodeResource<MPTOVAFirmwareUpdateManifest>(R"(<Manifest><ResourceMap><ResourceLink><ResourceURI>/F</ResourceURI></ResourceLink>
        <ResourceNode><ResourceLink><ResourceURI>a</ResourceURI></ResourceLink>
          <ResourceMap><ResourceLink><ResourceURI>a</ResourceURI></ResourceLink>
            <ResourceNode><ResourceLink><ResourceURI>b</ResourceURI></ResourceLink>
              <ResourceMap><ResourceLink><ResourceURI>b</ResourceURI></ResourceLink>
                <ResourceNode><ResourceLink><ResourceURI>Config.xml</ResourceURI></ResourceLink>
                  <ResourceType><t:T xmlns:t="t">FirmwareUpdateConfig</t:T></ResourceType></ResourceNode>
              </ResourceMap></ResourceNode>
          </ResourceMap></ResourceNode></ResourceMap></Manifest>)");
    ASSERT_TRUE(deep);
    EXPECT_FALSE(deep->resourceNodeWithType(std::string_view("FirmwareUpdateConfig"))) << "two levels deep is not searched";
}

TEST(MPTOVAInternalPrint, CapabilityPlacementAndRequest)
{
    auto tree = decodeResource<MPTOVADiscoveryTree>(demoPrinterDocument("/DevMgmt/DiscoveryTree.xml"));
    ASSERT_TRUE(tree);
    // The choice is returned as a pointer to a class object, so the test compares addresses with
    // staticClass(). The demo tree offers the capability both through a manifest and directly,
    // which makes this the case that settles precedence.
    EXPECT_EQ(MPTOVAInternalPrintCap::capabilityClassForDiscoveryTree(*tree), &MPTOVAManifestBasedInternalPrintCap::staticClass())
        << "the manifest wins when both are listed";
    auto treeOnly = decodeResource<MPTOVADiscoveryTree>(R"(<DiscoveryTree><SupportedTree><ResourceURI>/c.xml</ResourceURI>
        <ResourceType>tova:vqTovaInternalPrintCap</ResourceType></SupportedTree></DiscoveryTree>)");
    EXPECT_EQ(MPTOVAInternalPrintCap::capabilityClassForDiscoveryTree(*treeOnly),
        &MPTOVADiscoveryTreeBasedInternalPrintCap::staticClass());
    auto none = decodeResource<MPTOVADiscoveryTree>("<DiscoveryTree/>");
    // A tree that lists neither form gives a null class, which a caller has to check before
    // creating a capability from it.
    EXPECT_EQ(MPTOVAInternalPrintCap::capabilityClassForDiscoveryTree(*none), nullptr);

    auto cap = decodeResource<MPTOVAManifestBasedInternalPrintCap>(demoPrinterDocument("/InternalPrint/InternalPrintCap.xml"));
    ASSERT_TRUE(cap);
    EXPECT_EQ(cap->jobURL(), "/InternalPrint/Jobs");
    ASSERT_TRUE(cap->jobTypesSupport());
    // Vector equality checks the order as well as the content, so the job types must come out in
    // this sequence.
    EXPECT_EQ(cap->jobTypesSupport()->jobTypes(),
        (std::vector<std::string> { "configurationPage", "printQualityReport", "cleaningPage" }));
    // An empty capability document still decodes; the job URL and job types are simply absent, so
    // each needs its own check before use.
    auto bare = decodeResource<MPTOVAInternalPrintCap>("<InternalPrintCap/>");
    EXPECT_FALSE(bare->jobURL());
    EXPECT_FALSE(bare->jobTypesSupport());

    EXPECT_EQ(encodeResource(MPTOVAInternalPrintDyn(std::string("printQualityReport"))),
        std::string(printer_services_test::kDeclaration) + "<ipdyn:InternalPrintDyn xmlns:ipdyn=\""
            + schema("/schemas/imaging/con/tova/internalprintdyn/2008/03/21")
            + "\"><ipdyn:JobType>printQualityReport</ipdyn:JobType></ipdyn:InternalPrintDyn>");
}

TEST(MPTOVACalibration, StateIsTheRootText)
{
    auto state = decodeResource<MPTOVACalibrationState>(demoPrinterDocument("/Calibration/State.xml"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->calibrationState(), kMPTOVACalibrationStateCalibrationRequired);

    const std::string ns = schema("/schemas/imaging/con/cnx/markingagentcalibration/2009/04/08");
    // The start tag is left without its closing bracket so that the same text can be continued
    // with a state, closed at once, or followed by an end tag.
    const std::string head = std::string(printer_services_test::kDeclaration) + "<CalibrationState xmlns=\"" + ns
        + "\" xmlns:xsi=\"" + printer_services_test::kXSI + "\" xsi:schemaLocation=\"" + ns + " MarkingAgentCalibration_025.xsd\"";
    EXPECT_EQ(encodeResource(MPTOVACalibrationState(std::string("Printing"))), head + ">Printing</CalibrationState>");
    // A state built without text writes a bare root element, since the state is the root's own
    // text and has no child element to leave out.
    std::string empty = encodeResource(MPTOVACalibrationState());
    EXPECT_TRUE(empty == head + "/>" || empty == head + "></CalibrationState>") << empty;
    EXPECT_EQ(MPTOVACalibrationSession().name(), "CalibrationState");
}

TEST(MPTOVAMediaHandling, TraysAndSupportedMedia)
{
    auto handling = decodeResource<MPTOVAMediaHandlingDyn>(demoPrinterDocument("/DevMgmt/MediaHandlingDyn.xml"));
    // The && stops before inputTrays() when the decode failed. The size check that follows must
    // also end the test on failure, because at(1) needs a second tray.
    ASSERT_TRUE(handling && handling->inputTrays());
    ASSERT_EQ(handling->inputTrays()->size(), 2u);
    auto photo = handling->inputTrays()->at(1);
    EXPECT_EQ(photo->inputBin(), "PhotoTray");
    EXPECT_EQ(photo->trayState(), "engaged");
    EXPECT_EQ(photo->mediaSizeName(), "na_index-4x6_4x6in");
    // The width is compared as a number in the unit read beside it: 4 inches times 25.4 is 101.6
    // millimeters, which agrees with the 4x6 size name.
    EXPECT_EQ(photo->mediaSizeWidth(), platform::Value(101.6));
    EXPECT_EQ(photo->mediaSizeWidthUnit(), "millimeters");
    // Without any trays in the document the list itself is absent, not present and empty.
    EXPECT_FALSE(decodeResource<MPTOVAMediaHandlingDyn>("<MediaHandlingDyn/>")->inputTrays());
    // Width and unit are read independently: text that is not a number makes the width null, yet
    // the unit is still returned. A unit alone therefore does not prove that there is a width.
    auto odd = decodeResource<MPTOVAInputTray>("<InputTray><MediaSizeDimensions><Width>wide</Width><Unit>inches</Unit></MediaSizeDimensions></InputTray>");
    EXPECT_TRUE(odd->mediaSizeWidth().isNull());
    EXPECT_EQ(odd->mediaSizeWidthUnit(), "inches");

    auto cap = decodeResource<MPTOVAMediaCap>(demoPrinterDocument("/DevMgmt/MediaCap.xml"));
    ASSERT_TRUE(cap);
    EXPECT_EQ(cap->supportedMediaSizes().size(), 3u);
    EXPECT_EQ(cap->supportedMediaTypes(), (std::vector<std::string> { "stationery", "photographic-glossy" }));
}

TEST(MPTOVADiskClaimState, TextsAsRead)
{
    auto state = decodeResource<MPTOVADiskClaimState>(demoPrinterDocument("/DiskDrive/ClaimState.xml"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->deviceID(), "SIMDISK0001");
    // Both flags stay text with the printer's capitals, "true" in one and "True" in the other.
    // Unlike the offer status they are not lower-cased, so an exact comparison with "true" would
    // miss the second.
    EXPECT_EQ(state->claimStatus(), "true");
    EXPECT_EQ(state->scanToNC(), "True");
}

TEST(MPTOVAEventSubscription, SubscriptionBody)
{
    // Each factory returns nothing when a required part is missing: the address for a
    // subscription, at least one category for an event list, the port for a network interface, and
    // the address for the client access data.
    EXPECT_FALSE(MPTOVASubscription::TOVASubscriptionWithIPAddress(std::nullopt, 5000, { "status" }));
    EXPECT_FALSE(MPTOVAEventList::TOVAEventListWithCategories({}));
    EXPECT_FALSE(MPTOVANetworkInterface::TOVANetworkInterfaceWithPort(std::nullopt, std::string("192.0.2.7")));
    EXPECT_FALSE(MPTOVAClientAccessData::TOVAClientAccessDataWithPort(5000, std::nullopt));

    auto subscription = MPTOVASubscription::TOVASubscriptionWithIPAddress(std::string("192.0.2.7"), 5353, { "alerts", "jobs" });
    ASSERT_TRUE(subscription);
    // The test passes in just the address, port and categories; the retry duration of 24600, the
    // UDP protocol and the relative URL "/" are supplied by the classes. The categories keep the
    // order in which they were given.
    EXPECT_EQ(encodeResource(*subscription),
        std::string(printer_services_test::kDeclaration) + "<ev:Subscription xmlns:ev=\""
            + schema("/schemas/imaging/con/tova/events/2007/09/16") + "\" xmlns:dd=\""
            + schema("/schemas/imaging/con/dictionaries/1.0/")
            + "\"><dd:RetryDurationInSeconds>24600</dd:RetryDurationInSeconds><ev:EventList>"
              "<dd:UnqualifiedEventCategory>alerts</dd:UnqualifiedEventCategory>"
              "<dd:UnqualifiedEventCategory>jobs</dd:UnqualifiedEventCategory></ev:EventList>"
              "<ev:ClientAccessData><ev:ProtocolType>UDP</ev:ProtocolType><ev:NetworkInterface>"
              "<dd:ClientPort>5353</dd:ClientPort><dd:IPAddress>192.0.2.7</dd:IPAddress>"
              "<dd:ClientRelativeURL>/</dd:ClientRelativeURL></ev:NetworkInterface></ev:ClientAccessData></ev:Subscription>");
    // An empty category list does not stop the subscription, although the event list factory
    // returns nothing for it: the body is written without an EventList. A missing address, by
    // contrast, prevents the whole subscription.
    auto noCategories = MPTOVASubscription::TOVASubscriptionWithIPAddress(std::string("192.0.2.7"), 5353, {});
    ASSERT_TRUE(noCategories);
    EXPECT_EQ(encodeResource(*noCategories).find("EventList"), std::string::npos);
}
