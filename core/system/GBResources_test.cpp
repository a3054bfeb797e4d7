/*
 * Runs the image and colour space functions against temporary folders, so that absent and damaged
 * resources can be produced at will. The image test changes the path platform::Image loads from;
 * the test for unusable profiles moves the main bundle by way of an environment variable. Both
 * settings belong to the whole process, so they are put back for the tests that follow.
 */
#include "core/system/GBResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace {

// The picture is a blank 4 by 4 one, since the tests look at presence, insets and resizing mode,
// not at pixels.
void writePNG(const std::string& path)
{
    auto png = platform::Image::blank(4, 4)->pngData();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

TEST(PrintScreenImages, ButtonsStretchAndOthersStayPlain)
{
    platform::testing::TemporaryFolder folder;
    // Only these three files exist, so the other names requested below must come back null.
    for (const char* name : { "button-blue-normal", "Status_Green", "CancelJobIcon" })
        writePNG(folder.file(std::string(name) + ".png"));
    auto previous = platform::Image::resourcesPath();
    platform::Image::setResourcesPathForTesting(folder.path());

    auto button = GBResources::blueButtonImage();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->capInsets(), (platform::EdgeInsets { 5, 7, 5, 7 }));
    EXPECT_EQ(button->resizingMode(), platform::ImageResizingMode::Stretch);
    auto bubble = GBResources::greenBubbleImage();
    ASSERT_TRUE(bubble);
    // Default insets show that the bubble did not pass through buttonImage().
    EXPECT_EQ(bubble->capInsets(), platform::EdgeInsets {});
    EXPECT_TRUE(GBResources::cancelJobImage());
    EXPECT_FALSE(GBResources::redButtonImage()) << "a missing image is null";
    EXPECT_FALSE(GBResources::stepperPlusImage());

    platform::Image::setResourcesPathForTesting(previous);
}

// Points the main bundle at another folder for one test.
class MainBundleFolder {
public:
    explicit MainBundleFolder(const std::string& path)
    {
        // The value is copied into a string before set() runs, because changing the environment
        // can invalidate the pointer getenv returned.
        if (const char* old = std::getenv("STEWARD_RESOURCES"))
            m_previous = old;
        platform::environment::set("STEWARD_RESOURCES", path.c_str());
        // The reset must follow the change of the variable, so that the next mainBundle() call
        // looks at the new folder.
        platform::Bundle::resetMainBundleForTesting();
    }
    ~MainBundleFolder()
    {
        // A variable that was not set is removed again rather than set to empty text, as the two
        // states differ.
        if (m_previous)
            platform::environment::set("STEWARD_RESOURCES", m_previous->c_str());
        else
            platform::environment::unset("STEWARD_RESOURCES");
        platform::Bundle::resetMainBundleForTesting();
    }

private:
    // Empty when the variable was not set before the test.
    std::optional<std::string> m_previous;
};

// The extension is part of this name, so the lookup below passes an empty one.
constexpr const char* kProfileName = "sRGB Color Space Profile.icc";

TEST(TargetColorSpace, TheShippedSRGBProfile)
{
    auto space = GBResources::newDefaultTargetColorSpace();
    ASSERT_TRUE(space);
    EXPECT_EQ(space->model(), platform::ColorSpaceModel::ICCBased);
    EXPECT_EQ(space->numberOfComponents(), 3);
    EXPECT_NE(space->name().find("sRGB"), std::string::npos) << space->name();
    ASSERT_TRUE(space->alternate());
    EXPECT_EQ(space->alternate()->model(), platform::ColorSpaceModel::DeviceRGB);
    EXPECT_NE(GBResources::newDefaultTargetColorSpace(), space) << "each call makes a new space";
}

TEST(TargetColorSpace, NoneWithoutAUsableProfile)
{
    // Read before the bundle is moved, while it still holds the real profile; half of these bytes
    // make the case cut short.
    auto shipped = platform::FileManager::contentsOfFile(platform::Bundle::mainBundle()->pathForResource(kProfileName, ""));
    ASSERT_TRUE(shipped);
    const struct {
        const char* what;
        std::optional<platform::Data> contents;
    } cases[] = {
        { "no such resource", std::nullopt },
        { "an empty file", platform::Data {} },
        { "not a profile", platform::dataFromString("this is not an ICC profile, only a few words of text") },
        { "a profile cut short", platform::Data(shipped->begin(), shipped->begin() + shipped->size() / 2) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::testing::TemporaryFolder folder;
        // With no contents the folder stays empty, which is a different case from a file of zero
        // bytes.
        if (c.contents)
            std::ofstream(folder.file(kProfileName), std::ios::binary)
                .write(reinterpret_cast<const char*>(c.contents->data()), static_cast<std::streamsize>(c.contents->size()));
        // Declared after the folder and so destroyed before it: the main bundle is back before its
        // temporary folder goes away.
        MainBundleFolder bundle(folder.path());
        EXPECT_FALSE(GBResources::newDefaultTargetColorSpace());
    }
    EXPECT_TRUE(GBResources::newDefaultTargetColorSpace()) << "the main bundle is back";
}

} // namespace
