/*
 * Checks the scan records by decoding short XML texts and by looking for expected fragments in
 * what the encoders write. The two helpers do the conversion in each direction, and the tests
 * cover absent elements, number clamping, element order and values that are read but not written.
 * No printer or service is involved.
 */
#include "scanning/tova/MPTOVAScanResources.h"

#include <gtest/gtest.h>

#include "core/xml/MPXMLCoder.h"

namespace tova_scan_resources_test {

// Null means that the text gave no coder, or that the root gave no object of type T. Tests
// therefore assert the pointer before they read a field.
template <class T>
std::shared_ptr<T> decoded(const std::string& xml)
{
    auto coder = MPXMLCoder::initWithXMLData(platform::Data(xml.begin(), xml.end()));
    if (!coder)
        return nullptr;
    return std::dynamic_pointer_cast<T>((*coder)->deserializeRootObjectOfClass(T::staticClass()));
}

// A failed write becomes an empty string, so a search for an expected fragment then fails and
// shows up in the test.
std::string written(const MPXMLCoding& object, const char* root)
{
    auto data = MPXMLCoder().serializeRootObject(object, root);
    return data ? std::string(data->begin(), data->end()) : std::string();
}

TEST(TOVAScanResources, CapabilitiesWithoutAFeeder)
{
    // The document has a Platen but no Adf element, and gives the resolution as 75.0 to show that
    // a decimal form is read as the whole number 75.
    auto caps = decoded<MPTOVAScanCaps>("<ScanCaps><Platen><InputSourceCaps><MaxWidth>2550</MaxWidth><MinResolution>75.0</MinResolution>"
                                        "<SupportedResolutions><Resolution><XResolution>300</XResolution><YResolution>300</YResolution>"
                                        "<ColorTypes><ColorType>K1</ColorType></ColorTypes></Resolution></SupportedResolutions>"
                                        "</InputSourceCaps></Platen></ScanCaps>");
    ASSERT_TRUE(caps);
    // This null is what makes the service leave the feeder out of its input sources.
    EXPECT_FALSE(caps->adfInputSourceCaps);
    ASSERT_TRUE(caps->platenInputSourceCaps);
    EXPECT_EQ(caps->platenInputSourceCaps->minResolution, 75u);
    ASSERT_EQ(caps->platenInputSourceCaps->supportedResolutions.size(), 1u);
    EXPECT_EQ(caps->platenInputSourceCaps->supportedResolutions[0]->colorTypes, (std::vector<std::string> { "K1" }));
}

TEST(TOVAScanResources, CookedReadsTrueOrOne)
{
    // The last case has no Cooked element and must give false, the same as an explicit false.
    struct Case {
        std::string element;
        bool cooked;
    } cases[] = { { "<Cooked>1</Cooked>", true }, { "<Cooked>true</Cooked>", true }, { "<Cooked>false</Cooked>", false }, { "", false } };
    for (const auto& c : cases) {
        auto info = decoded<MPTOVAScanBufferInfo>("<BufferInfo>" + c.element + "</BufferInfo>");
        ASSERT_TRUE(info);
        // The element is added to the message because the loop would otherwise not show which case
        // failed.
        EXPECT_EQ(info->cooked, c.cooked) << c.element;
    }
}

TEST(TOVAScanResources, SettingsAreWrittenInOrderWithWholeNumbers)
{
    MPTOVAScanSettings settings;
    // The fraction must be cut off, not rounded: 300.7 has to appear as 300, where rounding would
    // give 301.
    settings.setScanResolution({ 300.7, 300.7 });
    settings.setFileFormat("Jpeg");
    settings.setColorSpace("Color");
    std::string text = written(settings, "ScanSettings");
    // One long fragment checks order and omission together. InputSource, GrayRendering,
    // ContentType and ToneMap were not set and must leave no gap, while unset numbers appear as 0.
    EXPECT_NE(text.find("<ScanSettings><XResolution>300</XResolution><YResolution>300</YResolution><XStart>0</XStart><YStart>0</YStart>"
                        "<Width>0</Width><Height>0</Height><Format>Jpeg</Format><CompressionQFactor>0</CompressionQFactor>"
                        "<ColorSpace>Color</ColorSpace><BitDepth>0</BitDepth><NoiseRemoval>0</NoiseRemoval>"
                        "<SharpeningLevel>0</SharpeningLevel></ScanSettings>"),
        std::string::npos)
        << text;
}

TEST(TOVAScanResources, FeederOptionsReadAreNotSentBack)
{
    auto settings = decoded<MPTOVAScanSettings>("<ScanSettings><XResolution>200</XResolution><InputSource>Adf</InputSource>"
                                                "<AdfOptions><AdfOption>Duplex</AdfOption></AdfOptions></ScanSettings>");
    ASSERT_TRUE(settings);
    // First shows that the option was really read, so that its absence from the written text below
    // means something.
    EXPECT_EQ(settings->adfOptions(), (std::vector<std::string> { "Duplex" }));
    EXPECT_EQ(settings->inputSourceType(), "Adf");
    EXPECT_EQ(written(*settings, "ScanSettings").find("AdfOption"), std::string::npos);
}

TEST(TOVAScanResources, AToneMapIsWrittenWithTheValuesItHas)
{
    MPTOVAScanSettings settings;
    auto tone = std::make_shared<MPTOVAScanToneMap>();
    // Brightness, highlite and shadow stay null. The expected fragment has Contrast directly after
    // Gamma, so an element written for brightness would break the match.
    tone->gamma = 1;
    tone->contrast = 1000;
    settings.setToneMap(tone);
    EXPECT_NE(written(settings, "ScanSettings").find("<ToneMap><Gamma>1</Gamma><Contrast>1000</Contrast></ToneMap>"), std::string::npos);
}

// Hostile records: negative and huge numbers, cut documents. They decode
// to clamped values or to nothing, never to a crash.
TEST(TOVAScanResources, HostileRecordsDoNotCrash)
{
    // The numbers take different paths. 1e400 lies beyond the range of double and ends as 0, while
    // the two long integers are finite and are clamped to the ends of the 32-bit range.
    auto job = decoded<MPTOVAScanJobInfo>("<Job><ScanJob><PreScanPage><PageNumber>-99999999999999</PageNumber>"
                                          "<BufferInfo><ImageWidth>-5</ImageWidth><BytesPerLine>1e400</BytesPerLine></BufferInfo>"
                                          "</PreScanPage><PostScanPage><TotalLines>99999999999999999999</TotalLines></PostScanPage></ScanJob></Job>");
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->preScanPage && job->preScanPage->bufferInfo);
    EXPECT_EQ(job->preScanPage->bufferInfo->bytesPerLine, 0u);
    EXPECT_EQ(job->preScanPage->pageNumber, -2147483648L);
    EXPECT_EQ(job->postScanPage->totalLines, 2147483647L);
    // The elements are never closed, so no job may come back, not even a partly filled one.
    EXPECT_FALSE(decoded<MPTOVAScanJobInfo>("<Job><ScanJob><PreScanPage>"));
    EXPECT_FALSE(decoded<MPTOVAScanStatus>(""));
    // A root without children is still a valid record: the object exists and its state is empty.
    auto status = decoded<MPTOVAScanStatus>("<?xml version=\"1.0\"?><ScanStatus/>");
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->scannerState);
}

} // namespace tova_scan_resources_test
