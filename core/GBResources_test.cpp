/*
 * Checks the images the print screen looks up by name, and the alert shown when there is no
 * internet connection. The image test fills a temporary folder with tiny PNG files and points the
 * process-wide resources path at it, so the lookups depend on the test's own files; the old path
 * is put back at the end. The alert test inspects the returned object without showing it.
 */
#include "core/GBResources.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/MPReachability.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace {

void writePNG(const std::string& path)
{
    auto png = platform::Image::blank(4, 4)->pngData();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

TEST(PrintScreenImages, ButtonsStretchAndOthersStayPlain)
{
    platform::testing::TemporaryFolder folder;
    // Just these three files exist, so the lookups of a red button and a plus image further down
    // have nothing to find and must return null.
    for (const char* name : { "button-blue-normal", "Status_Green", "CancelJobIcon" })
        writePNG(folder.file(std::string(name) + ".png"));
    auto previous = platform::Image::resourcesPath();
    platform::Image::setResourcesPath(folder.path());

    auto button = GBResources::blueButtonImage();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->capInsets(), (platform::EdgeInsets { 5, 7, 5, 7 }));
    EXPECT_EQ(button->resizingMode(), platform::ImageResizingMode::Stretch);
    auto bubble = GBResources::greenBubbleImage();
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->capInsets(), platform::EdgeInsets {});
    EXPECT_TRUE(GBResources::cancelJobImage());
    EXPECT_FALSE(GBResources::redButtonImage()) << "a missing image is null";
    EXPECT_FALSE(GBResources::stepperPlusImage());

    platform::Image::setResourcesPath(previous);
}

TEST(Reachability, UnavailableInternetAlertNamesTheDevice)
{
    auto alert = MPReachability::unavailableInternetConnectionAlert();
    ASSERT_TRUE(alert);
    std::string model = platform::Device::currentDevice()->localizedModel();
    // The model name is read from the same device object at run time, so the check holds on
    // whatever machine runs the test.
    EXPECT_NE(alert->message().find(model), std::string::npos) << alert->message();
    EXPECT_FALSE(alert->title().empty());
    EXPECT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_FALSE(alert->delegate());
    EXPECT_FALSE(alert->isVisible());
}

} // namespace
