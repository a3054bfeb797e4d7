/*
 * Checks reading and writing of the product configuration and reading of its capabilities
 * document. The reading tests pass XML, from the simulator's files or written inline, through
 * decode and compare the typed accessors. The writing test changes a decoded object, serializes it
 * and searches the resulting text. Files are found below STEWARD_SOURCE_DIR or, without that
 * variable, below the working directory, so one of the two must point at the source root.
 */
#include <gtest/gtest.h>

#include "core/xml/MPXMLCoder.h"
#include "platform/foundation/FileManager.h"
#include "tova/resources/MPTOVAProductConfigCap.h"
#include "tova/resources/MPTOVAProductConfigDyn.h"

namespace product_config_test {

// Gives null when no coder can be made from the text or the result is not a T. The class asked for
// decides what is built, not the root element's name: the tests below read settings from a root
// called S.
template <class T>
std::shared_ptr<T> decode(const std::string& xml)
{
    auto coder = MPXMLCoder::initWithXMLData(platform::dataFromString(xml));
    return coder ? std::dynamic_pointer_cast<T>((*coder)->deserializeRootObjectOfClass(T::staticClass())) : nullptr;
}

// A file that can't be read gives an empty string and no failure here, so callers assert on the
// decoded object.
std::string fixture(const std::string& name)
{
    // getenv returns null for an unset variable, and a std::string must not be built from null,
    // hence the "." in its place.
    const char* source = std::getenv("STEWARD_SOURCE_DIR");
    auto data = platform::FileManager::contentsOfFile(std::string(source ? source : ".") + "/resources/VirtualPrinter/DevMgmt/" + name);
    return data ? platform::stringFromData(*data) : std::string();
}

TEST(MPTOVAProductConfigDyn, ReadsTheSimulatorsDocument)
{
    auto config = decode<MPTOVAProductConfigDyn>(fixture("ProductConfigDyn.xml"));
    // ASSERT leaves the test at once, which keeps the lines below from following a null pointer.
    ASSERT_TRUE(config && config->productInformation() && config->productSettings());
    auto info = config->productInformation();
    EXPECT_EQ(info->serialNumber(), "Virtual_EXAMPLE0000001");
    EXPECT_EQ(info->makeAndModel(), "Steward Demo Printer 100 series");
    EXPECT_EQ(info->fwVersion(), "SIM-FW-1.0");
    EXPECT_FALSE(info->isPasswordStateSet());
    auto settings = config->productSettings();
    EXPECT_TRUE(settings->isDuplexerInstalled());
    EXPECT_EQ(settings->language(), "en");
    EXPECT_EQ(settings->region(), "unitedStates");
    EXPECT_EQ(settings->display(), "enabled");
    EXPECT_EQ(settings->oobePhase(), "completed");
    EXPECT_FALSE(settings->languageChanged() || settings->regionChanged());
}

TEST(MPTOVAProductConfigDyn, ReadingRules)
{
    // The namespaces "p" and "d" are made up and the decode keys carry no prefix, so this input
    // also pins down that elements are found by their local names.
    auto config = decode<MPTOVAProductConfigDyn>(R"(<p:ProductConfigDyn xmlns:p="p" xmlns:dd="d">
        <p:ProductInformation><dd:Version><dd:Date>2020-01-01</dd:Date></dd:Version>
        <dd:PasswordStatus>set</dd:PasswordStatus></p:ProductInformation>
        <p:ProductSettings><p:ControlPanelAccess>storedJobsOnly</p:ControlPanelAccess><dd:Duplex>Enabled</dd:Duplex></p:ProductSettings>
        </p:ProductConfigDyn>)");
    ASSERT_TRUE(config);
    // The version has no Revision, so the date is used.
    EXPECT_EQ(config->productInformation()->fwVersion(), "2020-01-01");
    EXPECT_TRUE(config->productInformation()->isPasswordStateSet());
    EXPECT_EQ(config->productSettings()->controlPanelAccess(), kMPTOVAControlPanelAccessStoredJobsOnly);
    // The document says "Enabled" with a capital, which is expected not to count as an installed
    // duplexer.
    EXPECT_FALSE(config->productSettings()->isDuplexerInstalled());

    // Four of the five listed names are tried here, the fifth being storedJobsOnly above; "bogus"
    // stands for text outside the list and must give open.
    for (auto [text, access] : std::vector<std::pair<std::string, MPTOVAControlPanelAccess>> {
             { "open", kMPTOVAControlPanelAccessOpen }, { "mostlyOpen", kMPTOVAControlPanelAccessMostlyOpen },
             { "mostlyRestricted", kMPTOVAControlPanelAccessMostlyRestricted },
             { "restricted", kMPTOVAControlPanelAccessRestricted }, { "bogus", kMPTOVAControlPanelAccessOpen } }) {
        auto settings = decode<MPTOVAProductSettings>("<S><ControlPanelAccess>" + text + "</ControlPanelAccess></S>");
        EXPECT_EQ(settings->controlPanelAccess(), access) << text;
    }
    auto bare = decode<MPTOVAProductSettings>("<S/>");
    EXPECT_EQ(bare->controlPanelAccess(), kMPTOVAControlPanelAccessOpen);
    EXPECT_FALSE(decode<MPTOVAProductInformationCap>("<I><PasswordStatus>notSet</PasswordStatus></I>")->isPasswordStateSet());
}

TEST(MPTOVAProductConfigDyn, WritesOnlyWhatChanged)
{
    auto config = decode<MPTOVAProductConfigDyn>(fixture("ProductConfigDyn.xml"));
    ASSERT_TRUE(config);
    config->productSettings()->setLanguage("en"); // the same: no change
    // The file's region is "unitedStates", so this is a real change and raises the region mark.
    config->productSettings()->setRegion("germany");
    MPXMLCoder coder;
    auto body = coder.serializeRootObject(*config, *config->name());
    ASSERT_TRUE(body);
    std::string text = platform::stringFromData(*body);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the body
    // begins with the XML declaration.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    // The whole start tag is compared as one string, so this fixes the order of the attributes as
    // well as their values.
    EXPECT_NE(text.find("<prdcfgdyn2:ProductConfigDyn xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "xmlns:dd=\"http://schemas.steward.example/schemas/imaging/con/dictionaries/1.0/\" "
                        "xmlns:prdcfgdyn2=\"http://schemas.steward.example/schemas/imaging/con/tova/productconfigdyn/2009/03/16\" "
                        "xmlns:prdcfgdyn=\"http://schemas.steward.example/schemas/imaging/con/tova/productconfigdyn/2007/11/05\" "
                        "xsi:schemaLocation=\"http://schemas.steward.example/schemas/imaging/con/tova/productconfigdyn/2009/03/16 ../schemas/tova2/ProductConfigDyn.xsd "
                        "http://schemas.steward.example/schemas/imaging/con/tova/productconfigdyn/2007/11/05 ../schemas/ProductConfigDyn.xsd "
                        "http://schemas.steward.example/schemas/imaging/con/dictionaries/1.0/ ../schemas/dd/DataDictionaryMasterTOVA.xsd\">"),
        std::string::npos)
        << text;
    // The closing tag directly after the region shows that the settings hold nothing else.
    EXPECT_NE(text.find("<prdcfgdyn2:ProductSettings><prdcfgdyn:CountryAndRegionName>germany</prdcfgdyn:CountryAndRegionName></prdcfgdyn2:ProductSettings>"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("ProductLanguage"), std::string::npos);

    // The region mark from the first write is still up, so the second body carries both settings,
    // language first.
    config->productSettings()->setLanguage("de");
    std::string both = platform::stringFromData(*MPXMLCoder().serializeRootObject(*config, *config->name()));
    EXPECT_NE(both.find("<prdcfgdyn2:ProductSettings><prdcfgdyn:ProductLanguage><dd:DeviceLanguage>de</dd:DeviceLanguage>"
                        "</prdcfgdyn:ProductLanguage><prdcfgdyn:CountryAndRegionName>germany"),
        std::string::npos)
        << both;
}

TEST(MPTOVAProductConfigCap, RegionListOnlyWhenWritable)
{
    auto writable = decode<MPTOVAProductConfigCap>(fixture("ProductConfigCap.xml"));
    ASSERT_TRUE(writable);
    EXPECT_EQ(writable->languageSupport().size(), 5u);
    EXPECT_TRUE(writable->isRegionWritable());
    ASSERT_TRUE(writable->countryAndRegionNameSupport());
    EXPECT_EQ(writable->countryAndRegionNameSupport()->front(), "unitedStates");

    // The document does contain a region list, but the readOnly access must keep it from being
    // reported.
    auto readOnly = decode<MPTOVAProductConfigCap>(R"(<C><ProductSettingsCap>
        <CountryAndRegionName access="readOnly"/>
        <CountryAndRegionNameSupport><CountryAndRegionName>x</CountryAndRegionName></CountryAndRegionNameSupport>
        </ProductSettingsCap></C>)");
    EXPECT_FALSE(readOnly->isRegionWritable());
    EXPECT_FALSE(readOnly->countryAndRegionNameSupport());
    // A missing access attribute counts as not writable.
    auto noAccess = decode<MPTOVAProductConfigCap>("<C><ProductSettingsCap><CountryAndRegionName/></ProductSettingsCap></C>");
    EXPECT_FALSE(noAccess->isRegionWritable());
}

} // namespace product_config_test
