/*
 * Checks the scan settings record against a fake scan service, so no device is needed. The cases
 * cover the stored text forms, the link between quality, source and resolution, the choice of a
 * preferred resolution, and what survives copying and archiving. Most start from the default
 * record and attach a scanner built by scannerWith, whose resolutions and sources steer the
 * expected numbers.
 */
#include "scanning/MPScanInfo.h"

#include <gtest/gtest.h>

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "scanning/MPScanPresets.h"
#include "scanning/MPScanner.h"
#include "scanning/testing/ScanTestDoubles.h"

namespace scan_info_test {

using scanning_testing::FakeScanService;

// The bed is fixed at 2550 by 3508, which the preferred resolution table relies on for its
// factors. Tests vary only the resolutions and the sources.
std::shared_ptr<MPScanner> scannerWith(std::initializer_list<double> dpis, std::vector<std::string> sources = { "Platen", "Adf" })
{
    auto service = FakeScanService::make("a", "SN1");
    service->resolutions = FakeScanService::resolutionsOf(dpis);
    service->sources = sources;
    service->minimumResolution = { 75, 75 };
    service->maxScanSize = { 2550, 3508 };
    return MPScanner::initWithScanService(service);
}

TEST(ScanInfo, DefaultsHaveNoResolutionUntilAScannerSetsOne)
{
    auto info = MPScanInfo::defaultScanInfo();
    EXPECT_EQ(info->fileFormat(), "Jpeg");
    EXPECT_EQ(info->colorSpace(), "Color");
    EXPECT_EQ(info->contentType(), "Photo");
    EXPECT_EQ(info->inputSourceType(), "Automatic");
    EXPECT_EQ(info->quality(), "Normal");
    EXPECT_FALSE(info->duplex());
    EXPECT_FALSE(info->isPreview());
    EXPECT_EQ(info->scanResolution(), platform::Size {});
    EXPECT_EQ(info->compressionFactor(), 0u);
    EXPECT_TRUE(info->tone().isNull());
}

TEST(ScanInfo, SizesArePlainTextAndNullValuesRemoveTheirKeys)
{
    auto info = std::make_shared<MPScanInfo>();
    info->setScanResolution({ 300, 600 });
    info->setStartPoint({ 10, 20.5 });
    EXPECT_EQ(info->attributes()["scanResolution"].stringValue(), "{300, 600}");
    EXPECT_EQ(info->attributes()["startPoint"].stringValue(), "{10, 20.5}");
    info->setFileFormat("Pdf");
    // Setting and then clearing shows that the key itself disappears, not just its value.
    info->setFileFormat(std::nullopt);
    info->setTone(platform::Value::dictionary({ { "kMPScanToneMapGammaKey", 1 } }));
    info->setTone({});
    EXPECT_FALSE(info->attributes().asDictionary()->contains("fileFormat"));
    EXPECT_FALSE(info->attributes().asDictionary()->contains("tone"));
}

// Without a scanner only the quality's name is stored. With one, each change of quality or source
// looks the resolution up again, and a source without presets resets it to zero.
TEST(ScanInfo, QualityAndSourceFollowThePresetsOnlyWithAScanner)
{
    auto info = MPScanInfo::defaultScanInfo();
    info->setQuality("Draft");
    EXPECT_EQ(info->scanResolution(), platform::Size {});

    info->setScanner(scannerWith({ 75, 150, 300, 600 }));
    info->setQuality("Draft");
    EXPECT_EQ(info->scanResolution(), (platform::Size { 0, 0 })) << "no presets for Automatic";
    // The quality is still Draft, so changing the source alone moves the resolution from zero to
    // 75.
    info->setInputSourceType("Platen");
    EXPECT_EQ(info->scanResolution(), (platform::Size { 75, 75 }));
    info->setQuality("Normal");
    EXPECT_EQ(info->scanResolution(), (platform::Size { 300, 300 }));
    info->setInputSourceType("Camera");
    EXPECT_EQ(info->scanResolution(), platform::Size {});
}

// When nothing is at or below 300, the lowest resolution is used, so 600 and 1200 give 600. A
// quality name without a preset gives zero.
TEST(ScanInfo, NormalQualityIsTheHighestUpTo300)
{
    struct Case {
        std::initializer_list<double> dpis;
        double expected;
    } cases[] = { { { 75, 150, 300, 600 }, 300 }, { { 75, 150 }, 150 }, { { 600, 1200 }, 600 } };
    for (const auto& c : cases) {
        MPScanPresets presets(scannerWith(c.dpis));
        EXPECT_EQ(presets.scanResolutionForQuality("Normal", "Platen").width, c.expected);
        EXPECT_EQ(presets.scanResolutionForQuality("Best", "Platen"), platform::Size {});
    }
}

// In the first row the width decides the factor: 2550 / 850 is 3, while 3508 / 1100 is about 3.19.
TEST(ScanInfo, PreferredResolutionTable)
{
    struct Case {
        platform::Size area;
        double expected;
    } cases[] = {
        { { 850, 1100 }, 600 },  // factor 3, target 900: 1200 is not strictly closer
        { { 2550, 3508 }, 300 }, // factor 1
        { { 0, 1100 }, 300 },    // no area
    };
    for (const auto& c : cases) {
        auto info = MPScanInfo::defaultScanInfo();
        info->setScanner(scannerWith({ 75, 150, 300, 600, 1200 }));
        // The base that the factor multiplies. Attaching the scanner does not derive a resolution,
        // so it has to be set here.
        info->setScanResolution({ 300, 300 });
        info->setScannedAreaSize(c.area);
        EXPECT_EQ(info->preferredScanResolution().width, c.expected) << c.area.width;
    }
}

// Without a scanner there are no names at all. The source's name appears only with the second
// scanner, which has two sources.
TEST(ScanInfo, SettingNamesDependOnTheScanner)
{
    auto info = MPScanInfo::defaultScanInfo();
    EXPECT_TRUE(info->localizedSettingNames().isNull());
    info->setScanner(scannerWith({ 300 }, { "Platen" }));
    auto names = info->localizedSettingNames();
    EXPECT_EQ(names["quality"].stringValue(), "cQuality");
    EXPECT_FALSE(names.asDictionary()->contains("inputSourceType"));
    info->setScanner(scannerWith({ 300 }));
    EXPECT_EQ(info->localizedSettingNames()["inputSourceType"].stringValue(), "cInputSource");
    EXPECT_EQ(info->settingSelectionTypes()["backgroundNoiseRemoval"].integerValue(), 2);
    EXPECT_EQ(info->localizedSettingValues()["inputSourceType"]["Adf"].stringValue(), "cDocumentFeeder");
}

TEST(ScanInfo, ACopyKeepsTheResolutionAndAlwaysCarriesTheNumbers)
{
    auto info = MPScanInfo::defaultScanInfo();
    info->setScanner(scannerWith({ 75, 150, 300, 600 }));
    info->setInputSourceType("Platen");
    // Set after the source, which would overwrite it. The value differs from the 300 preset for
    // Normal, so a copy that let its setters have the last word would fail here.
    info->setScanResolution({ 1200, 1200 });
    info->setPreview(true);
    info->setDuplex(true);
    auto copy = info->copyScanInfo();
    EXPECT_EQ(copy->scanResolution(), (platform::Size { 1200, 1200 }));
    EXPECT_TRUE(copy->isPreview());
    EXPECT_TRUE(copy->duplex());
    EXPECT_EQ(copy->scanner(), info->scanner());
    // The original never set these two; the copy's setters wrote them as zeros.
    EXPECT_TRUE(copy->attributes()["bitDepth"].isNumber());
    EXPECT_TRUE(copy->attributes()["noiseRemoval"].isNumber());
    // Changing the original afterwards leaves the copy alone.
    info->setColorSpace("Gray");
    EXPECT_EQ(copy->colorSpace(), "Color");
}

// Preview is a plain field outside the attribute dictionary, so it comes back as false although it
// was set before archiving.
TEST(ScanInfo, AnArchivedRecordKeepsItsAttributesButNotItsFlags)
{
    auto info = MPScanInfo::defaultScanInfo();
    info->setScanResolution({ 300, 300 });
    info->setAdfOptions(std::vector<std::string> { "Duplex" });
    info->setPreview(true);
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(info);
    ASSERT_TRUE(data);
    auto back = platform::KeyedUnarchiver::unarchiveObjectOfClass<MPScanInfo>(*data);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)->attributes(), info->attributes());
    EXPECT_FALSE((*back)->isPreview());
    EXPECT_FALSE((*back)->scanner());
}

} // namespace scan_info_test
