// Paper source information: condensing the media handling resource, and
// one retrieval from the printer simulator.

#include <gtest/gtest.h>

#include "devices/MPDevicePaperSourceInfo.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "tova/resources/MPTOVAMediaHandling.h"
#include "tova/testing/TOVAResourceCoding.h"

namespace paper_source_info_test {

// One input tray as the XML builder takes it. The bin and state must be set, and a width needs a
// unit beside it, because the builder joins these to a string without a null check.
struct Tray {
    const char* bin;
    const char* state;
    const char* sizeName; // null: none
    const char* width; // null: none
    const char* unit;
};

// Builds a media handling resource as XML and has it decoded, so the tests feed the holder a
// decoded record and not a hand-made one. An empty list gives a resource without input trays.
std::shared_ptr<MPTOVAMediaHandlingDyn> mediaHandling(std::initializer_list<Tray> trays)
{
    std::string xml = "<mhdyn:MediaHandlingDyn xmlns:dd=\"" + tovatest::schema("/schemas/imaging/con/dictionaries/1.0/")
        + "\" xmlns:mhdyn=\"" + tovatest::schema("/schemas/imaging/con/tova/mediahandlingdyn/2009/01/07") + "\">";
    for (const auto& tray : trays) {
        xml += std::string("<mhdyn:InputTray><dd:InputBin>") + tray.bin + "</dd:InputBin><mhdyn:TrayState>" + tray.state + "</mhdyn:TrayState>";
        if (tray.sizeName)
            xml += std::string("<dd:MediaSizeName>") + tray.sizeName + "</dd:MediaSizeName>";
        if (tray.width)
            xml += std::string("<mhdyn:MediaSizeDimensions><dd:Width>") + tray.width + "</dd:Width><dd:Unit>" + tray.unit
                + "</dd:Unit></mhdyn:MediaSizeDimensions>";
        xml += "</mhdyn:InputTray>";
    }
    xml += "</mhdyn:MediaHandlingDyn>";
    auto decoded = tovatest::decodeResource<MPTOVAMediaHandlingDyn>(xml);
    // EXPECT and not ASSERT: an ASSERT returns without a value, which a function with a result
    // does not allow.
    EXPECT_TRUE(decoded);
    return decoded;
}

class PaperSourceInfo : public testing::Test {
protected:
    void SetUp() override
    {
        // This device is made from names alone and has no address, so the holder has no provider
        // and nothing goes out to a printer.
        holder = MPDevicePaperSourceInfo::initWithDevice(MPDevice::initWithModelName("Example Draft", "Plotter", "SN1"));
        ASSERT_TRUE(holder);
    }
    // Runs on the one holder of the test, so a second call within a test also shows that nothing
    // of the previous result is left over.
    std::shared_ptr<MPPaperSourceInfo> process(std::initializer_list<Tray> trays)
    {
        holder->processMediaHandlingDyn(mediaHandling(trays));
        return holder->loadedPaperSourceInfo();
    }
    std::shared_ptr<MPDevicePaperSourceInfo> holder;
};

TEST_F(PaperSourceInfo, TrayTypesFromTheInputBin)
{
    // "RollTray1" contains both words and counts as a roll; "TopFeedTray" likewise is more than a
    // plain tray. "roll" stays unknown because case matters.
    const std::pair<const char*, unsigned> bins[] = {
        { "RollTray1", 3 }, { "TopFeedTray", 2 }, { "Tray2", 1 }, { "Manual", 4 }, { "roll", 4 },
    };
    for (const auto& [bin, type] : bins)
        EXPECT_EQ(MPDevicePaperSourceInfo::trayTypeWithInputBin(std::string(bin)), type) << bin;
}

TEST_F(PaperSourceInfo, NoActiveTrayIsATray)
{
    // The roll is empty and so not active: its type and its 914 mm are both passed over. The type
    // falls back to tray (1), and FLT_MAX stands for no width.
    auto info = process({ { "Roll1", "empty", nullptr, "914", "millimeters" } });
    EXPECT_EQ(info->trayType, 1u);
    EXPECT_FALSE(info->isLoadedPaperSizeAvailable());
    EXPECT_EQ(info->loadedPaperWidth, FLT_MAX);
    info = process({});
    EXPECT_EQ(info->trayType, 1u);
}

TEST_F(PaperSourceInfo, PickedSizesOfATray)
{
    // A size name without dimensions in it: 648 x 864 points is 9 x 12 inches at 72 points to the
    // inch.
    auto info = process({ { "Tray1", "ready", "ARCHITECTURE-A", nullptr, nullptr } });
    EXPECT_TRUE(info->isLoadedPaperSizeAvailable());
    EXPECT_EQ(info->pickedPaperSizeOnFrontPanel.width, 648.0f);
    EXPECT_EQ(info->pickedPaperSizeOnFrontPanel.height, 864.0f);
    // "engaged" makes a tray active just as "ready" does. The size comes from the name: 8.5 x 72 =
    // 612 and 11 x 72 = 792.
    info = process({ { "Tray1", "engaged", "na_letter_8.5x11in", nullptr, nullptr } });
    EXPECT_EQ(info->pickedPaperSizeOnFrontPanel.width, 612.0f);
    EXPECT_EQ(info->pickedPaperSizeOnFrontPanel.height, 792.0f);
}

TEST_F(PaperSourceInfo, RollWidthInMillimetres)
{
    // The empty first tray is skipped, and the ready roll behind it is the active one.
    auto info = process({ { "Tray1", "empty", nullptr, nullptr, nullptr }, { "Roll1", "ready", nullptr, "914.9", "millimeters" } });
    EXPECT_EQ(info->trayType, 3u);
    EXPECT_TRUE(info->isLoadedPaperSizeAvailable());
    EXPECT_NEAR(info->loadedPaperWidth, 2590.87f, 0.01f); // 914 mm: the fraction is dropped
    // "custom" gives no size, so none is available, yet the width is still taken for a tray: 914 /
    // 25.4 x 72 = 2590.87 points.
    info = process({ { "Tray1", "ready", "custom", "914", "millimeters" } });
    EXPECT_FALSE(info->isLoadedPaperSizeAvailable());
    EXPECT_NEAR(info->loadedPaperWidth, 2590.87f, 0.01f);
    // A width in inches is not taken, and the width is back at FLT_MAX although the call before
    // had set it.
    info = process({ { "Roll1", "ready", nullptr, "36", "inches" } });
    EXPECT_FALSE(info->isLoadedPaperSizeAvailable());
    EXPECT_EQ(info->loadedPaperWidth, FLT_MAX);
}

TEST_F(PaperSourceInfo, SelfDescribingSizeNames)
{
    float width = 0, height = 0;
    EXPECT_TRUE(MPDevicePaperSourceInfo::widthHeightOfPaperWithName("iso_a4_210x297mm", &width, &height));
    EXPECT_NEAR(width, 595.28f, 0.01f);
    EXPECT_NEAR(height, 841.89f, 0.01f);
    // Either output may be null when the caller wants just the verdict, and a capital X separates
    // the two numbers as well.
    EXPECT_TRUE(MPDevicePaperSourceInfo::widthHeightOfPaperWithName("na_index_4X6in", nullptr, nullptr));
    // Without a unit at the end the numbers have no scale, and a side of zero is no paper size, so
    // both names are refused.
    EXPECT_FALSE(MPDevicePaperSourceInfo::widthHeightOfPaperWithName("custom_24x36", &width, &height));
    EXPECT_FALSE(MPDevicePaperSourceInfo::widthHeightOfPaperWithName("custom_0x36in", &width, &height));
}

TEST_F(PaperSourceInfo, WithoutAddressTheRetrievalFailsAtOnce)
{
    struct Recorder : MPInfoDelegate {
        void infoDidFailWithError(MPInfo&, const std::optional<platform::Error>& error, const std::optional<std::string>& name) override
        {
            ++failures;
            hadError = error.has_value();
        }
        int failures { 0 };
        // Starts as true, so the final check passes only if the callback ran and brought no error
        // object.
        bool hadError { true };
    };
    auto recorder = std::make_shared<Recorder>();
    holder->addDelegate(recorder);
    holder->scheduleRetrievingAttributeWithName(std::string("other")); // ignored
    EXPECT_EQ(recorder->failures, 0);
    // The failure is reported within this call, without waiting for the timeout, and once for the
    // whole retrieval.
    holder->scheduleRetrievingAllAttributes();
    EXPECT_EQ(recorder->failures, 1);
    EXPECT_FALSE(recorder->hadError);
}

} // namespace paper_source_info_test
