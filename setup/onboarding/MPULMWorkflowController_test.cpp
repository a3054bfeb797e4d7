// The onboarding workflow's task host: its attribute table and its one
// table of device attributes.

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "setup/onboarding/MPULMWorkflowController.h"

namespace ulm_workflow_controller_test {

using platform::Value;

// The three masks are 0, 21 (1 | 4 | 16) and 10 (2 | 8). The last two share no bit and together
// cover all five, so each agreement flag and the registration flag is seen both on and off.
TEST(MPULMWorkflowController, AttributesFromTheChosenOptions)
{
    struct Case {
        unsigned options;
        Value agreements;
        bool registration;
    };
    const Case cases[] = {
        { 0, Value::dictionary({ { "deviceDataCollection", false }, { "appDataCollection", false }, { "webServices", false }, { "neatService", false } }), false },
        { 1 | 4 | 16, Value::dictionary({ { "deviceDataCollection", true }, { "appDataCollection", false }, { "webServices", true }, { "neatService", false } }), true },
        { 2 | 8, Value::dictionary({ { "deviceDataCollection", false }, { "appDataCollection", true }, { "webServices", false }, { "neatService", true } }), false },
    };
    for (const Case& c : cases) {
        MPULMWorkflowController host(c.options);
        // Whole dictionaries are compared, so a missing or extra key fails as surely as a wrong
        // flag. The mask is printed to tell which case broke.
        EXPECT_EQ(host.attributeForName("QRBAgreements"), c.agreements) << c.options;
        EXPECT_EQ(host.attributeForName("QRBFeatures"), Value::dictionary({ { "productRegistration", c.registration } }));
    }
    MPULMWorkflowController host(0);
    EXPECT_EQ(host.attributeForName("connectivity"), Value("Network"));
    EXPECT_EQ(host.attributeForName("ULMOSType"), Value("iOS"));
    EXPECT_EQ(host.attributeForName("ULMOSVersion"), Value(platform::Device::currentDevice()->systemVersion()));
    // The expected text is read from the running bundle, so a change of version leaves the test
    // valid.
    EXPECT_EQ(host.attributeForName("ULMClientVersion").stringValue(), platform::Bundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue());
    EXPECT_TRUE(host.attributeForName("ULMClientScreenWidth").isReal());
    EXPECT_GT(host.attributeForName("ULMClientScreenHeight").realValue(), 0);
    // Only the form is checked: 32 characters, all of them lowercase hex digits. find_first_not_of
    // gives npos when no other character occurs.
    for (const char* credential : { "ULMClientIdentifier", "ULMClientSecret" }) {
        std::string text = host.attributeForName(credential).stringValue();
        EXPECT_EQ(text.size(), 32u) << credential;
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << credential;
    }
    EXPECT_TRUE(host.attributeForName("QRBCustomServiceURL").isNull());
    EXPECT_TRUE(host.attributeForName("anything else").isNull());
}

// The URL passed with a name does not select a table: what is stored through one address is read,
// and removed, through the other.
TEST(MPULMWorkflowController, OneTableOfDeviceAttributes)
{
    MPULMWorkflowController host(0);
    auto first = *platform::URL::parse("http://192.0.2.10/");
    auto second = *platform::URL::parse("http://192.0.2.11/");
    host.setDeviceAttribute("Example Printer", "QRBDeviceModelName", first);
    EXPECT_EQ(host.deviceAttributeForName("QRBDeviceModelName", second), Value("Example Printer"));
    // A null value leaves the stored one in place; clearing an attribute takes
    // removeDeviceAttributeForName.
    host.setDeviceAttribute(Value(), "QRBDeviceModelName", first);
    EXPECT_EQ(host.deviceAttributeForName("QRBDeviceModelName", first), Value("Example Printer"));
    host.removeDeviceAttributeForName("QRBDeviceModelName", second);
    EXPECT_TRUE(host.deviceAttributeForName("QRBDeviceModelName", first).isNull());
}

} // namespace ulm_workflow_controller_test
