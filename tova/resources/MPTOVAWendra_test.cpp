/*
 * Checks the Wendra resources by decoding small or simulated printer documents and by comparing
 * encoded output as whole strings. Because of that comparison, the order of attributes and
 * elements is part of what is tested. The cases concentrate on the edges: text without a known
 * value, absent elements, and numbers that have no text and so must vanish from the output.
 */
#include <gtest/gtest.h>

#include "tova/resources/MPTOVAWendraClaimStatus.h"
#include "tova/resources/MPTOVAWendraConfigDyn.h"
#include "tova/resources/MPTOVAWendraUsageDataCollectionSetting.h"
#include "tova/testing/TOVAResourceCoding.h"

using tovatest::decodeResource;
using tovatest::encodeResource;
using tovatest::schema;

namespace wendra_test {

// Builds the expected XML declaration and root start tag. The attributes stand in the order in
// which MPTOVAEncodeWendraAttributes writes them, and the ep namespace appears twice: as the
// prefix's value and as the first half of the schema location.
std::string wendraRoot(const std::string& root, const std::string& schemaFile)
{
    const std::string ep = schema("/schemas/imaging/con/wendra/2010/04/30");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root
        + " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:dd=\""
        + schema("/schemas/imaging/con/dictionaries/1.0/") + "\" xmlns:ep=\"" + ep + "\" xsi:schemaLocation=\"" + ep + " "
        + schemaFile + "\">";
}

} // namespace wendra_test

TEST(MPTOVAWendraConfigDyn, ReadsTheSimulatorsDocument)
{
    // The registration state becomes a number, while the connection and beacon states stay plain
    // text.
    auto config = decodeResource<MPTOVAWendraConfigDyn>(tovatest::demoPrinterDocument("/Wendra/WendraConfigDyn.xml"));
    ASSERT_TRUE(config);
    EXPECT_EQ(config->printerID(), "sim0000001@print.example.com");
    EXPECT_EQ(config->registrationState(), MPTOVAWendraRegistrationStateRegistered);
    EXPECT_EQ(config->XMPPConnectionState(), "connected");
    EXPECT_EQ(config->beaconState(), "enabled");
    ASSERT_TRUE(config->allowedServices());
    EXPECT_TRUE(config->allowedServices()->consumableSubscription());
    EXPECT_FALSE(config->allowedServices()->emailService());
    EXPECT_TRUE(config->allowedServices()->optIn()) << "absent means allowed";
}

TEST(MPTOVAWendraConfigDyn, RegistrationStatesAndAllowedServices)
{
    // Matching is case-sensitive: "Registered" gives 0 just as empty text does, so 0 means no
    // recognised state.
    for (auto [text, state] : std::vector<std::pair<const char*, int>> {
             { "error", 1 }, { "registered", 2 }, { "registering", 3 }, { "unregistered", 4 }, { "Registered", 0 }, { "", 0 } }) {
        auto config = decodeResource<MPTOVAWendraConfigDyn>(std::string("<W><RegistrationState>") + text + "</RegistrationState></W>");
        EXPECT_EQ(config->registrationState(), state) << text;
    }
    // The reverse lookup has text for 1 to 4; 0 and 5 lie just outside and must give nothing.
    EXPECT_EQ(MPTOVAWendraConfigDyn::descriptionWithRegistrationState(3), "registering");
    EXPECT_FALSE(MPTOVAWendraConfigDyn::descriptionWithRegistrationState(0));
    EXPECT_FALSE(MPTOVAWendraConfigDyn::descriptionWithRegistrationState(5));

    // An empty AllowedServices element still makes an object, with each service allowed. Without
    // the element there is no object at all, so callers have to check for null first.
    auto empty = decodeResource<MPTOVAWendraConfigDyn>("<W><AllowedServices/></W>");
    ASSERT_TRUE(empty->allowedServices());
    EXPECT_TRUE(empty->allowedServices()->consumableSubscription() && empty->allowedServices()->emailService()
        && empty->allowedServices()->optIn());
    EXPECT_FALSE(decodeResource<MPTOVAWendraConfigDyn>("<W/>")->allowedServices());
}

TEST(MPTOVAWendraConfigDyn, WritesTheRegistrationStateOnly)
{
    // Starts from a full document to show that the other fields read from it are not written back.
    auto config = decodeResource<MPTOVAWendraConfigDyn>(tovatest::demoPrinterDocument("/Wendra/WendraConfigDyn.xml"));
    config->setRegistrationState(MPTOVAWendraRegistrationStateRegistering);
    EXPECT_EQ(encodeResource(*config),
        wendra_test::wendraRoot("ep:WendraConfigDyn", "../../schemas/WendraConfigDyn.xsd")
            + "<ep:RegistrationState>registering</ep:RegistrationState></ep:WendraConfigDyn>");
    // 9 has no text, so the element disappears. The closing bracket in the search matches the
    // tag's end, whatever its prefix.
    config->setRegistrationState(9);
    EXPECT_EQ(encodeResource(*config).find("RegistrationState>"), std::string::npos);
}

TEST(MPTOVAWendraConfigDyn, DeprecatedVariantDiffersOnlyInItsManifest)
{
    MPTOVAWendraDeprecatedConfigDyn deprecated;
    MPTOVAWendraConfigDyn current;
    // The two variants are looked up through different manifests but share resource type and
    // element name. The subclass check lets code written for the current class accept the
    // deprecated one.
    EXPECT_EQ(deprecated.manifestResourceType(), "vqCnxWendraManifest");
    EXPECT_EQ(current.manifestResourceType(), "tova:vqWendraManifest");
    EXPECT_EQ(deprecated.resourceType(), current.resourceType());
    EXPECT_EQ(deprecated.name(), current.name());
    EXPECT_TRUE(MPTOVAWendraDeprecatedConfigDyn::staticClass().isSubclassOf(MPTOVAWendraConfigDyn::staticClass()));
}

TEST(MPTOVAWendraClaimStatus, ReadsAndWritesTheStatus)
{
    // Each row gives a body and the expected status and error numbers. "Claimed" with a capital
    // and the unlisted "Other" both fall to 0, as do missing elements.
    const struct {
        const char* body;
        unsigned status;
        unsigned error;
    } cases[] = {
        { "<Status>checkFailed</Status><Error>ProtocolError</Error>", 3, 2 },
        { "<Status>claimed</Status><Error>NetworkError</Error>", 4, 1 },
        { "<Status>unclaimed</Status><Error></Error>", 5, 0 },
        { "<Status>Claimed</Status><Error>Other</Error>", 0, 0 },
        { "", 0, 0 },
    };
    for (const auto& c : cases) {
        auto status = decodeResource<MPTOVAWendraClaimStatus>(std::string("<ClaimStatus>") + c.body + "</ClaimStatus>");
        ASSERT_TRUE(status);
        EXPECT_EQ(status->claimStatus(), c.status) << c.body;
        EXPECT_EQ(status->errorCode(), c.error) << c.body;
    }
    // 5 ("unclaimed") is the highest status in the table above, so 6 is refused with null instead
    // of making an object that could not be written.
    EXPECT_FALSE(MPTOVAWendraClaimStatus::initWithClaimStatus(6));
    auto check = MPTOVAWendraClaimStatus::initWithClaimStatus(2);
    ASSERT_TRUE(check);
    // The root has no "ep:" prefix here although its child does, and an error code of 0 writes no
    // Error element.
    EXPECT_EQ(encodeResource(*check),
        wendra_test::wendraRoot("ClaimStatus", "../../schemas/wendra/wendra.xsd") + "<ep:Status>check</ep:Status></ClaimStatus>");
}

TEST(MPTOVAWendraUsageDataCollectionSetting, ReadsTheSimulatorsDocument)
{
    auto setting = decodeResource<MPTOVAWendraUsageDataCollectionSetting>(
        tovatest::demoPrinterDocument("/Wendra/UsageDataCollectionSetting.xml"));
    ASSERT_TRUE(setting);
    // The numbers are table rows: consent 1 is "optedIn", source 4 is "mobileApp" and purpose 2 is
    // "homeBusiness".
    EXPECT_EQ(setting->adminSetting(), 0u);
    EXPECT_EQ(setting->userConsent(), 1u);
    EXPECT_EQ(setting->userConsentSource(), 4u);
    EXPECT_EQ(setting->collectedBy(), 0u);
    EXPECT_EQ(setting->devicePurpose(), 2u);
    EXPECT_EQ(setting->numberOfEmployeesMin(), platform::Value(1));
    EXPECT_EQ(setting->numberOfEmployeesMax(), platform::Value(9));
}

TEST(MPTOVAWendraUsageDataCollectionSetting, WritesEveryFieldWithDefaults)
{
    // Only the consent is set. The other enumerated fields go out as their first rows, and
    // NumberOfEmployees is missing because both bounds are still unset.
    MPTOVAWendraUsageDataCollectionSetting fresh;
    fresh.setUserConsent(2);
    EXPECT_EQ(encodeResource(fresh),
        wendra_test::wendraRoot("ep:UsageDataCollectionSetting", "../../schemas/wendra/wendra.xsd")
            + "<ep:AdminSetting>enabled</ep:AdminSetting><ep:UserConsent>optedOut</ep:UserConsent>"
              "<ep:UserConsentSource>printerUI</ep:UserConsentSource><ep:CollectedBy>cloud</ep:CollectedBy>"
              "<ep:UserLocation><ep:DevicePurpose>undefined</ep:DevicePurpose></ep:UserLocation>"
              "</ep:UsageDataCollectionSetting>");

    // Equal bounds are not a range: min must be strictly below max, so 10 and 10 write no
    // NumberOfEmployees.
    MPTOVAWendraUsageDataCollectionSetting equal;
    equal.setNumberOfEmployeesMin(10);
    equal.setNumberOfEmployeesMax(10);
    EXPECT_EQ(encodeResource(equal).find("NumberOfEmployees"), std::string::npos);

    MPTOVAWendraUsageDataCollectionSetting range;
    range.setDevicePurpose(3);
    range.setNumberOfEmployeesMin(10);
    range.setNumberOfEmployeesMax(50);
    range.setCollectedBy(7); // outside its table: left out
    std::string text = encodeResource(range);
    // Also fixes the nesting: the bounds use the "dd:" prefix inside an "ep:" element, with the
    // purpose before them.
    EXPECT_NE(text.find("<ep:UserLocation><ep:DevicePurpose>business</ep:DevicePurpose><ep:NumberOfEmployees>"
                        "<dd:Min>10</dd:Min><dd:Max>50</dd:Max></ep:NumberOfEmployees></ep:UserLocation>"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("CollectedBy"), std::string::npos);
    // One bound is not enough: the unset min fails the number check before any comparison with 5.
    EXPECT_FALSE(MPTOVAWendraUDCNumberOfEmplyees::initWithMinNumber(platform::Value(), platform::Value(5)));
}
