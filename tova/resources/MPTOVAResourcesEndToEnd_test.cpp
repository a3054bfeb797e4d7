// The resource classes against the printer simulator: located through the
// discovery tree and manifests, read, and written back with the bodies the
// printer then serves.

#include <gtest/gtest.h>

#include "tova/MPTOVADiscoveryTree.h"
#include "tova/MPTOVAErrors.h"
#include "tova/resources/MPTOVACalibration.h"
#include "tova/resources/MPTOVAConsumableConfigDyn.h"
#include "tova/resources/MPTOVAConsumableSubscription.h"
#include "tova/resources/MPTOVADiskClaimState.h"
#include "tova/resources/MPTOVAFirmwareUpdate.h"
#include "tova/resources/MPTOVAInternalPrint.h"
#include "tova/resources/MPTOVAJob.h"
#include "tova/resources/MPTOVAMediaHandling.h"
#include "tova/resources/MPTOVAProductUsageDyn.h"
#include "tova/resources/MPTOVAWendraClaimStatus.h"
#include "tova/resources/MPTOVAWendraConfigDyn.h"
#include "tova/testing/TOVASimulatorSession.h"

namespace resources_end_to_end_test {

using tovatest::TOVASimulatorSession;

// Gives each test a simulator session of its own, set up before and torn down after it. The
// helpers run one request and return its outcome, from which the tests take the object, the
// response or the error.
class TOVAResourcesEndToEnd : public testing::Test {
protected:
    void SetUp() override { session.setUp(); }
    void TearDown() override { session.tearDown(); }

    // Without bypass the object may come from the cache. Reads that are to prove a write pass
    // true, so that the answer comes from the printer.
    static TOVASimulatorSession::Outcome get(const platform::ClassObject& cls, bool bypass = false)
    {
        auto request = MPTOVARequest::requestToRetrieveObjectOfClass(cls);
        request->setShouldBypassObjectCache(bypass);
        return TOVASimulatorSession::run(request);
    }
    // The path is given by the caller and not looked up from the object's class, so tests resolve
    // it first or use a fixed one.
    static TOVASimulatorSession::Outcome put(std::shared_ptr<platform::Object> object, const std::string& path)
    {
        auto request = MPTOVARequest::requestToUpdateObject(std::move(object), path, nullptr);
        request->setShouldBypassObjectCache(true);
        return TOVASimulatorSession::run(request);
    }
    // The loop runs to the end without stopping at a match, so the latest request with this method
    // and path wins. With no match the result is empty, and a search for expected text then fails.
    static std::string lastBody(const std::string& method, const std::string& path)
    {
        std::string body;
        for (const auto& request : TOVASimulatorSession::printer().requests())
            if (request.method == method && request.path == path)
                body = request.body;
        return body;
    }

    TOVASimulatorSession session;
};

TEST_F(TOVAResourcesEndToEnd, EmailPrintingConfigurationIsReadAndItsRegistrationWritten)
{
    auto config = get(MPTOVAWendraConfigDyn::staticClass()).object<MPTOVAWendraConfigDyn>();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->printerID(), "sim0000001@print.example.com");

    auto deprecated = get(MPTOVAWendraDeprecatedConfigDyn::staticClass());
    ASSERT_TRUE(deprecated.error);
    EXPECT_TRUE(deprecated.error->is(kMPTOVAProviderDomain, kMPTOVAErrorResolving)) << "this printer lists only the current manifest";

    // The object just read is changed and sent back, so the later check of printerID can show
    // whether the write disturbed other values.
    config->setRegistrationState(MPTOVAWendraRegistrationStateRegistering);
    auto written = put(config, MPTOVAWendraConfigDyn::kFixedPath);
    EXPECT_FALSE(written.error);
    EXPECT_NE(lastBody("PUT", MPTOVAWendraConfigDyn::kFixedPath).find("<ep:RegistrationState>registering</ep:RegistrationState>"),
        std::string::npos);
    // The cache has to be bypassed here: if it handed back the object changed above, the new state
    // would be found even without a write.
    auto reread = get(MPTOVAWendraConfigDyn::staticClass(), true).object<MPTOVAWendraConfigDyn>();
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->registrationState(), MPTOVAWendraRegistrationStateRegistering);
    EXPECT_EQ(reread->printerID(), "sim0000001@print.example.com") << "nothing else was written";

    // Resolving gives only the path and no object; put needs it, as it does not look paths up
    // itself.
    auto claimPath = TOVASimulatorSession::run(MPTOVARequest::requestToResolvePathForObjectOfClass(MPTOVAWendraClaimStatus::staticClass()));
    ASSERT_TRUE(claimPath.response() && claimPath.response()->resolvedPath());
    EXPECT_FALSE(put(MPTOVAWendraClaimStatus::initWithClaimStatus(MPTOVAWendraClaimStateCheck), *claimPath.response()->resolvedPath()).error);
    auto claim = get(MPTOVAWendraClaimStatus::staticClass(), true).object<MPTOVAWendraClaimStatus>();
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->claimStatus(), MPTOVAWendraClaimStateCheck);
}

TEST_F(TOVAResourcesEndToEnd, FirmwareConfigurationFoundInANestedMapAndWritten)
{
    auto manifest = get(MPTOVAFirmwareUpdateManifest::staticClass()).object<MPTOVAFirmwareUpdateManifest>();
    ASSERT_TRUE(manifest);
    // The node is found by its resource type, and its URL then serves for the read, the write and
    // the second read.
    auto node = manifest->resourceNodeWithType(std::string_view("FirmwareUpdateConfig"));
    ASSERT_TRUE(node && node->resourceURL());
    const std::string path = *node->resourceURL();
    auto config = TOVASimulatorSession::run(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAFirmwareUpdateConfig::staticClass(), path))
                      .object<MPTOVAFirmwareUpdateConfig>();
    ASSERT_TRUE(config);
    // Updates start out on, so finding them off after the write shows that the write took effect.
    EXPECT_TRUE(config->automaticUpdate());

    EXPECT_FALSE(put(std::make_shared<MPTOVAFirmwareUpdateConfig>(false), path).error);
    // The get helper takes no path, so this request is built by hand and has the bypass set on it.
    auto again = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAFirmwareUpdateConfig::staticClass(), path);
    again->setShouldBypassObjectCache(true);
    auto reread = TOVASimulatorSession::run(again).object<MPTOVAFirmwareUpdateConfig>();
    ASSERT_TRUE(reread);
    EXPECT_FALSE(reread->automaticUpdate());
    // One false was given when the written configuration was made, yet both automatic settings are
    // expected to be off afterwards.
    EXPECT_FALSE(reread->automaticCheck());

    auto state = TOVASimulatorSession::run(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAFirmwareUpdateState::staticClass(),
        std::string(MPTOVAFirmwareUpdateState::kStatePath))).object<MPTOVAFirmwareUpdateState>();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status(), MPTOVAFirmwareUpdateStatusIdle);
    // The action goes out in a new object and to a path of its own, kStateActionPath, while the
    // state is read from kStatePath.
    auto action = std::make_shared<MPTOVAFirmwareUpdateState>();
    action->setUpdateAction(MPTOVAFirmwareUpdateActionCheck);
    EXPECT_FALSE(put(action, MPTOVAFirmwareUpdateState::kStateActionPath).error);
    EXPECT_NE(lastBody("PUT", MPTOVAFirmwareUpdateState::kStateActionPath).find("<fwudyn:UpdateAction>check</fwudyn:UpdateAction>"),
        std::string::npos);
}

TEST_F(TOVAResourcesEndToEnd, InternalPrintAndCalibrationPostTheirRequests)
{
    auto treeOutcome = TOVASimulatorSession::run(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiscoveryTree::staticClass()));
    // The discovery tree is taken from the outcome's values under its key, unlike the resources,
    // which come through object().
    auto tree = treeOutcome.values[kMPTOVADiscoveryTreeValueKey].as<MPTOVADiscoveryTree>();
    ASSERT_TRUE(tree);
    // Which capability class applies depends on what the tree lists, so it is chosen at run time.
    // For this simulator it must be the one based on a manifest, and the comparison is between
    // addresses of class objects.
    const auto* capClass = MPTOVAInternalPrintCap::capabilityClassForDiscoveryTree(*tree);
    ASSERT_EQ(capClass, &MPTOVAManifestBasedInternalPrintCap::staticClass());
    // Fetched as the chosen class but used through the base class, which is all that the job URL
    // needs.
    auto cap = get(*capClass).object<MPTOVAInternalPrintCap>();
    ASSERT_TRUE(cap && cap->jobURL());
    auto posted = TOVASimulatorSession::run(
        MPTOVARequest::requestToCreateObject(std::make_shared<MPTOVAInternalPrintDyn>(std::string("configurationPage")), *cap->jobURL()));
    ASSERT_TRUE(posted.response());
    // After a create, the resolved path names the new object and not the address posted to: a POST
    // to /InternalPrint/Jobs gives /InternalPrint/Jobs/1.
    EXPECT_EQ(posted.response()->resolvedPath(), "/InternalPrint/Jobs/1") << "the created job";
    EXPECT_NE(lastBody("POST", "/InternalPrint/Jobs").find("<ipdyn:JobType>configurationPage</ipdyn:JobType>"), std::string::npos);

    auto sessionPath = TOVASimulatorSession::run(MPTOVARequest::requestToResolvePathForObjectOfClass(MPTOVACalibrationSession::staticClass()));
    ASSERT_TRUE(sessionPath.response() && sessionPath.response()->resolvedPath());
    EXPECT_EQ(sessionPath.response()->resolvedPath(), "/Calibration/Session");
    // This local hides the fixture's member of the same name for the rest of the test; TearDown
    // still works on the member.
    auto session = TOVASimulatorSession::run(MPTOVARequest::requestToCreateObject(
        std::make_shared<MPTOVACalibrationState>(std::string(kMPTOVACalibrationStatePrinting)), "/Calibration/Session"));
    ASSERT_TRUE(session.response() && session.response()->resolvedPath());
    // The printer chooses the session's path, so the address for the next step is built from the
    // answer, with "/1" added.
    const std::string scanPath = *session.response()->resolvedPath() + "/1";
    EXPECT_FALSE(put(std::make_shared<MPTOVACalibrationState>(std::string(kMPTOVACalibrationStateScanning)), scanPath).error);
    // The search text begins at the end of the opening tag, so it matches whatever attributes that
    // tag carries.
    EXPECT_NE(lastBody("PUT", scanPath).find(">Scanning</CalibrationState>"), std::string::npos);
    // This state is located by its class and not by the session's path, and it is expected to ask
    // for calibration even after the scanning step was sent.
    auto state = get(MPTOVACalibrationState::staticClass()).object<MPTOVACalibrationState>();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->calibrationState(), kMPTOVACalibrationStateCalibrationRequired);
}

TEST_F(TOVAResourcesEndToEnd, SubscriptionOfferAndConsumableAnswerAreWritten)
{
    auto config = get(MPTOVAConsumableSubscriptionUnSecureConfig::staticClass()).object<MPTOVAConsumableSubscriptionUnSecureConfig>();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->tindleOfferStatus(), "offerpending");
    // Sent with capitals and expected back as "offerdeclined", so code that compares this status
    // should use the lower-case form.
    config->setTindleOfferStatus("OfferDeclined");
    EXPECT_FALSE(put(config, "/ConsumableSubscription/UnsecureConfig.xml").error);
    auto reread = get(MPTOVAConsumableSubscriptionUnSecureConfig::staticClass(), true).object<MPTOVAConsumableSubscriptionUnSecureConfig>();
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->tindleOfferStatus(), "offerdeclined");
    EXPECT_EQ(get(MPTOVAConsumableSubscription::staticClass()).object<MPTOVAConsumableSubscription>()->subscriptionState(),
        "notSubscribed");

    auto consumables = get(MPTOVAConsumableConfigDyn::staticClass()).object<MPTOVAConsumableConfigDyn>();
    ASSERT_TRUE(consumables);
    // at() throws when there are fewer than two consumables, which fails the test and does not
    // read past the end.
    auto black = consumables->consumableInfos().at(1);
    // The answer is a new entry holding just the label code, the state and the chosen action. The
    // entry that was read is not sent back, which is why no ProductNumber may appear in the body.
    auto entry = MPTOVAConsumableInfo::initWithLabelCode(black->labelCode());
    // The printer's own default is taken as the answer; for this cartridge the body must then say
    // "acknowledge".
    auto actions = MPTOVAConsumableStateAvailableActions::initWithSelectedAction(black->availableActions()->defaultAction());
    actions->setConsumableState(black->availableActions()->consumableState());
    entry->setAvailableActions(actions);
    EXPECT_FALSE(put(std::make_shared<MPTOVAConsumableConfigDyn>(std::vector { entry }), "/DevMgmt/ConsumableConfigDyn.xml").error);
    std::string body = lastBody("PUT", "/DevMgmt/ConsumableConfigDyn.xml");
    // The state comes before the action although it was set after it, so the order is that of the
    // encoder and not of the setter calls.
    EXPECT_NE(body.find("<dd:ConsumableLabelCode>K</dd:ConsumableLabelCode><dd:ConsumableStateAvailableActions>"
                        "<dd:ConsumableState>veryLow</dd:ConsumableState><dd:SelectedAction>acknowledge</dd:SelectedAction>"),
        std::string::npos)
        << body;
    EXPECT_EQ(body.find("ProductNumber"), std::string::npos);
}

TEST_F(TOVAResourcesEndToEnd, ReadOnlyResourcesAndJobCancellation)
{
    auto trays = get(MPTOVAMediaHandlingDyn::staticClass()).object<MPTOVAMediaHandlingDyn>();
    ASSERT_TRUE(trays && trays->inputTrays());
    EXPECT_EQ(trays->inputTrays()->front()->inputBin(), "Tray1");
    auto media = get(MPTOVAMediaCap::staticClass()).object<MPTOVAMediaCap>();
    ASSERT_TRUE(media);
    EXPECT_EQ(media->supportedMediaSizes().front(), "na_letter_8.5x11in");
    auto usage = get(MPTOVAProductUsageDyn::staticClass()).object<MPTOVAProductUsageDyn>();
    ASSERT_TRUE(usage);
    // Compared with a number held in a Value, so the null of an absent counter would fail too.
    EXPECT_EQ(usage->trialUnenrolledImpressions(), platform::Value(17));
    auto disk = get(MPTOVADiskClaimState::staticClass()).object<MPTOVADiskClaimState>();
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->deviceID(), "SIMDISK0001");

    // Cancelling is an ordinary update: a job record with only its state set is written to the
    // path of the job.
    auto cancel = std::make_shared<MPTOVAJobInfo>();
    cancel->setJobState("Canceled");
    EXPECT_FALSE(put(cancel, "/Jobs/JobList/1").error);
    EXPECT_NE(lastBody("PUT", "/Jobs/JobList/1").find("<j:JobState>Canceled</j:JobState>"), std::string::npos);
}

} // namespace resources_end_to_end_test
