/*
 * Tests the eSCL documents by decoding small XML texts and by comparing the XML that settings
 * produce. Reading tests build their input from string helpers, pass it through decoded() and look
 * at the resulting fields. Writing tests create settings with initWithVersion, set the values and
 * inspect the text from written(). The remaining cases cover the word tables of the capabilities
 * matcher and malformed or extreme input. The tests share only constant text, so they can run in
 * any order.
 */
#include "scanning/escl/MPTOVAUScanDocuments.h"

#include <gtest/gtest.h>

#include "core/xml/MPXMLCoder.h"
#include "scanning/escl/MPTOVAUScanCapabilitiesMatcher.h"

namespace escl_documents_test {

// Null stands for each kind of failure: data the coder rejects, a document its class refuses, or
// an object of another class. Tests therefore need a single check on the result.
template <class T>
std::shared_ptr<T> decoded(const std::string& xml)
{
    auto coder = MPXMLCoder::initWithXMLData(platform::Data(xml.begin(), xml.end()));
    if (!coder)
        return nullptr;
    return std::dynamic_pointer_cast<T>((*coder)->deserializeRootObjectOfClass(T::staticClass()));
}

// An empty version leaves the element out altogether, which lets a test reach the missing-version
// case. The short urn names suffice because decoding goes by local element names.
std::string capabilities(const std::string& version, const std::string& body)
{
    return "<?xml version=\"1.0\"?><scan:ScannerCapabilities xmlns:scan=\"urn:x\" xmlns:pwg=\"urn:y\">"
        + (version.empty() ? std::string() : "<pwg:Version>" + version + "</pwg:Version>") + body + "</scan:ScannerCapabilities>";
}

// The attributes are inserted as they are, so callers supply the quotes; an empty string gives a
// profile with neither name nor ref.
std::string profile(const std::string& attributes, const std::string& inner)
{
    return "<scan:SettingProfile " + attributes + ">" + inner + "</scan:SettingProfile>";
}

// The smallest resolution sits in the middle, so min() has to look past the first entry, and a
// sorted result from resolutions() would be noticed.
const char* kDiscrete = "<scan:SupportedResolutions><scan:DiscreteResolutions>"
                        "<scan:DiscreteResolution><scan:XResolution>300</scan:XResolution><scan:YResolution>300</scan:YResolution></scan:DiscreteResolution>"
                        "<scan:DiscreteResolution><scan:XResolution>75</scan:XResolution><scan:YResolution>75</scan:YResolution></scan:DiscreteResolution>"
                        "<scan:DiscreteResolution><scan:XResolution>600</scan:XResolution><scan:YResolution>600</scan:YResolution></scan:DiscreteResolution>"
                        "</scan:DiscreteResolutions></scan:SupportedResolutions>";
// Neither bound is 300, so the added 300 × 300 entry can be told from the range's own ends.
const char* kRange = "<scan:SupportedResolutions><scan:ResolutionRange>"
                     "<scan:XResolutionRange><scan:Min>75</scan:Min><scan:Max>1200</scan:Max></scan:XResolutionRange>"
                     "<scan:YResolutionRange><scan:Min>75</scan:Min><scan:Max>1200</scan:Max></scan:YResolutionRange>"
                     "</scan:ResolutionRange></scan:SupportedResolutions>";

TEST(ESCLDocuments, CapabilitiesBelowVersionTwoAreRefused)
{
    // The empty version means no Version element, and "abc" is present but not a number. Both must
    // be refused just like 1.0.
    struct Case {
        std::string version;
        bool accepted;
    } cases[] = { { "2.0", true }, { "2.5", true }, { "2.63", true }, { "1.0", false }, { "", false }, { "abc", false } };
    for (const auto& c : cases)
        EXPECT_EQ(decoded<MPTOVAUScanCaps>(capabilities(c.version, "")) != nullptr, c.accepted) << c.version;
}

TEST(ESCLDocuments, ProfileReferencesTakeTheTopLevelProfile)
{
    // The platen holds two bare references: "p1" names the top-level profile further down, and
    // "nothing" has no counterpart.
    std::string xml = capabilities("2.0",
        "<scan:Platen><scan:PlatenInputCaps><scan:MaxWidth>2550</scan:MaxWidth><scan:MaxHeight>3508</scan:MaxHeight>"
        "<scan:SettingProfiles>"
            + profile("ref=\"p1\"", "") + profile("ref=\"nothing\"", "")
            + "</scan:SettingProfiles></scan:PlatenInputCaps></scan:Platen>"
              "<scan:SettingProfiles>"
            + profile("name=\"p1\"", "<scan:ColorModes><scan:ColorMode>RGB24</scan:ColorMode></scan:ColorModes>" + std::string(kDiscrete))
            + "</scan:SettingProfiles>");
    auto caps = decoded<MPTOVAUScanCaps>(xml);
    ASSERT_TRUE(caps);
    ASSERT_TRUE(caps->platenInputCaps);
    EXPECT_FALSE(caps->adfInputCaps);
    EXPECT_EQ(caps->platenInputCaps->maxSize, (platform::Size { 2550, 3508 }));
    // An assertion rather than an expectation, since the lines below index into the list. It also
    // shows that the unmatched reference was not dropped.
    ASSERT_EQ(caps->platenInputCaps->settingProfiles.size(), 2u);
    // The platen's own entry had no colour modes, so RGB24 can only have come from the top-level
    // profile.
    EXPECT_EQ(caps->platenInputCaps->settingProfiles[0]->colorModes, (std::vector<std::string> { "RGB24" }));
    EXPECT_TRUE(caps->platenInputCaps->settingProfiles[1]->colorModes.empty());
    EXPECT_FALSE(caps->platenInputCaps->settingProfiles[1]->supportedResolutions);
}

TEST(ESCLDocuments, DiscreteAndRangeResolutions)
{
    // The fragment uses the scan prefix without declaring it, so this also depends on decoding by
    // local name.
    auto discrete = decoded<MPTOVAUScanSupportedResolutions>(kDiscrete);
    ASSERT_TRUE(discrete);
    EXPECT_EQ(discrete->min(), (platform::Size { 75, 75 }));
    // The order is that of the document, not ascending.
    EXPECT_EQ(discrete->resolutions(), (std::vector<platform::Size> { { 300, 300 }, { 75, 75 }, { 600, 600 } }));
    auto range = decoded<MPTOVAUScanSupportedResolutions>(kRange);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->min(), (platform::Size { 75, 75 }));
    EXPECT_EQ(range->resolutions(), (std::vector<platform::Size> { { 75, 75 }, { 1200, 1200 }, { 300, 300 } }));
}

TEST(ESCLDocuments, StatusWithItsJobs)
{
    auto status = decoded<MPTOVAUScannerStatus>(
        "<scan:ScannerStatus xmlns:scan=\"urn:x\" xmlns:pwg=\"urn:y\"><pwg:State>Idle</pwg:State><scan:AdfState>ScannerAdfLoaded</scan:AdfState>"
        "<scan:Jobs><scan:JobInfo><pwg:JobUri>/eSCL/ScanJobs/1</pwg:JobUri><pwg:JobState>Processing</pwg:JobState></scan:JobInfo></scan:Jobs>"
        "</scan:ScannerStatus>");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->state, "Idle");
    EXPECT_EQ(status->adfState, "ScannerAdfLoaded");
    // Stops the test before the optional is dereferenced on the next line.
    ASSERT_TRUE(status->jobs);
    EXPECT_EQ((*status->jobs)[0]->jobURI, "/eSCL/ScanJobs/1");
    // An empty root still decodes to an object, because a status has no version check; its fields
    // simply have no value.
    auto empty = decoded<MPTOVAUScannerStatus>("<ScannerStatus/>");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->jobs);
    EXPECT_FALSE(empty->state);
}

// A document that could not be serialized becomes an empty string, which then fails the comparison
// or the searches for expected text.
std::string written(const MPTOVAUScanSettings& settings)
{
    auto data = settings.serializedDocument();
    return data ? std::string(data->begin(), data->end()) : std::string();
}

TEST(ESCLDocuments, SettingsAreWrittenInTheirFixedOrder)
{
    // Version 1.0 is too low and no version at all is refused as well, so neither gives an object.
    EXPECT_FALSE(MPTOVAUScanSettings::initWithVersion("1.0"));
    EXPECT_FALSE(MPTOVAUScanSettings::initWithVersion(std::nullopt));
    auto settings = MPTOVAUScanSettings::initWithVersion("2.0");
    ASSERT_TRUE(settings);
    settings->setFileFormat("Jpeg");
    settings->setColorSpace("Color");
    settings->setInputSourceType("Platen");
    // The fractions show the two ways numbers are written: the resolution 300.7 is cut to 300,
    // while the offset 12.5 below keeps its fraction.
    settings->setScanResolution({ 300.7, 300.7 });
    settings->setStartPoint({ 0, 12.5 });
    settings->setScannedAreaSize({ 2550, 3300 });
    // The eSCL schema on the printers' schema host, and the PWG semantic
    // model's published namespace.
    std::string ns = "http://schemas.steward.example/imaging/escl/2011/05/03";
    // The whole text is compared, so the order of attributes and elements counts as well as their
    // values. The settings left unset here, such as background noise removal, must not appear.
    std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><escl:ScanSettings xmlns:escl=\"" + ns
        + "\" xmlns:pwg=\"http://www.pwg.org/schemas/2010/12/sm\" xmlns:scan=\"" + ns
        + "\"><pwg:Version>2.0</pwg:Version><pwg:ScanRegions><pwg:ScanRegion><pwg:Height>3300</pwg:Height>"
          "<pwg:ContentRegionUnits>escl:ThreeHundredthsOfInches</pwg:ContentRegionUnits><pwg:Width>2550</pwg:Width>"
          "<pwg:XOffset>0</pwg:XOffset><pwg:YOffset>12.5</pwg:YOffset></pwg:ScanRegion></pwg:ScanRegions>"
          "<pwg:DocumentFormat>image/jpeg</pwg:DocumentFormat><pwg:InputSource>Platen</pwg:InputSource>"
          "<escl:XResolution>300</escl:XResolution><escl:YResolution>300</escl:YResolution><escl:ColorMode>RGB24</escl:ColorMode>"
          "</escl:ScanSettings>";
    std::string actual = written(*settings);
    // The writer may end the document with a line break.
    while (!actual.empty() && actual.back() == '\n')
        actual.pop_back();
    EXPECT_EQ(actual, expected);
}

TEST(ESCLDocuments, FeederAreaDetectionAndSwitches)
{
    // For the feeder MustHonor is the reverse of detect; the other sources must not carry it,
    // whichever way detect is set.
    struct Case {
        std::string source;
        bool detect;
        std::string mustHonor; // empty: no attribute
    } cases[] = { { "Adf", true, "false" }, { "Adf", false, "true" }, { "Platen", true, "" }, { "Automatic", false, "" } };
    for (const auto& c : cases) {
        auto settings = MPTOVAUScanSettings::initWithVersion("2.5");
        settings->setInputSourceType(c.source);
        settings->setDetectScanAreaAutomatically(c.detect);
        // Set to false on purpose: an explicit false must still be written, whereas the deskew
        // switch is left unset and must be absent.
        settings->setBackgroundNoiseRemoval(false);
        std::string text = written(*settings);
        EXPECT_EQ(text.find("pwg:MustHonor=\"" + c.mustHonor + "\"") != std::string::npos, !c.mustHonor.empty()) << c.source;
        // Looks for the bare name too, so an attribute with an unexpected value is caught when
        // none should be there.
        EXPECT_EQ(text.find("MustHonor") != std::string::npos, !c.mustHonor.empty()) << c.source;
        EXPECT_EQ(text.find("<scan:AutoCrop>true</scan:AutoCrop>") != std::string::npos, c.detect);
        // "Automatic" has no eSCL counterpart, so its element is missing, while the other sources
        // in the table have one.
        EXPECT_EQ(text.find("<pwg:InputSource>") != std::string::npos, c.source != "Automatic");
        EXPECT_NE(text.find("<scan:BackgroundNoiseRemoval>false</scan:BackgroundNoiseRemoval>"), std::string::npos);
        EXPECT_EQ(text.find("AutoDeskew"), std::string::npos);
    }
}

TEST(ESCLDocuments, ColourModesMapBothWays)
{
    const auto& matcher = MPTOVAUScanCapabilitiesMatcher::defaultMatcher();
    struct Case {
        const char* program;
        const char* eSCL;
    } cases[] = { { "Color", "RGB24" }, { "Gray", "Grayscale8" }, { "K", "BlackAndWhite1" } };
    for (const auto& c : cases) {
        EXPECT_EQ(matcher.TOVAColorModeFromValue(c.program), c.eSCL);
        // The extra "Unknown" must vanish from the result without disturbing the known value
        // beside it.
        EXPECT_EQ(matcher.colorModesFromTOVAValues({ c.eSCL, "Unknown" }), (std::vector<std::string> { c.program }));
    }
    EXPECT_FALSE(matcher.TOVAInputSourceTypeFromValue("Automatic"));
    EXPECT_EQ(matcher.TOVAInputSourceTypeFromValue("Adf"), "Feeder");
}

TEST(ESCLDocuments, ReadingSettingsTakesTheLastRegion)
{
    // The two regions differ in size and only the second has offsets, so taking the first one
    // would fail both checks below.
    auto settings = decoded<MPTOVAUScanSettings>(
        "<escl:ScanSettings xmlns:escl=\"urn:x\" xmlns:pwg=\"urn:y\"><pwg:Version>2.0</pwg:Version><pwg:ScanRegions>"
        "<pwg:ScanRegion><pwg:Height>1</pwg:Height><pwg:Width>2</pwg:Width></pwg:ScanRegion>"
        "<pwg:ScanRegion><pwg:Height>3300</pwg:Height><pwg:Width>2550</pwg:Width><pwg:XOffset>5</pwg:XOffset><pwg:YOffset>6</pwg:YOffset></pwg:ScanRegion>"
        "</pwg:ScanRegions><escl:ColorMode>Grayscale8</escl:ColorMode><scan:AutoCrop>true</scan:AutoCrop></escl:ScanSettings>");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->version(), "2.0");
    EXPECT_EQ(settings->scannedAreaSize(), (platform::Size { 2550, 3300 }));
    EXPECT_EQ(settings->startPoint(), (platform::Point { 5, 6 }));
    EXPECT_EQ(settings->colorSpace(), "Gray");
    EXPECT_TRUE(settings->detectScanAreaAutomatically());
}

// Hostile documents decode to nothing or to empty fields, never a crash.
TEST(ESCLDocuments, HostileCapabilitiesDoNotCrash)
{
    // In turn: elements left unclosed, the same content well formed with a negative width and a
    // huge region count, a reference facing a top-level profile without a name, a version of
    // twenty digits, and plain text.
    const std::string cases[] = {
        capabilities("2.0", "<scan:Platen><scan:PlatenInputCaps><scan:MaxWidth>-5</scan:MaxWidth><scan:MaxScanRegions>1e300</scan:MaxScanRegions>"),
        capabilities("2.0", "<scan:Platen><scan:PlatenInputCaps><scan:MaxWidth>-5</scan:MaxWidth><scan:MaxScanRegions>1e300</scan:MaxScanRegions>"
                            "</scan:PlatenInputCaps></scan:Platen>"),
        capabilities("2.0", "<scan:Adf><scan:AdfSimplexInputCaps><scan:SettingProfiles>" + profile("ref=\"x\"", "") + "</scan:SettingProfiles>"
                            "</scan:AdfSimplexInputCaps></scan:Adf><scan:SettingProfiles>" + profile("", "") + "</scan:SettingProfiles>"),
        "<?xml version=\"1.0\"?><ScannerCapabilities><Version>99999999999999999999</Version></ScannerCapabilities>",
        "not xml at all",
    };
    for (const auto& xml : cases) {
        auto caps = decoded<MPTOVAUScanCaps>(xml);
        // Some of these texts may decode to nothing, so the count is checked just where a platen
        // was read. There 1e300 must have been limited to the largest 32-bit value.
        if (caps && caps->platenInputCaps) {
            EXPECT_EQ(caps->platenInputCaps->maxScanRegions, 4294967295u);
        }
    }
}

} // namespace escl_documents_test
