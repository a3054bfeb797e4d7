// The resources the application ships against what its code asks for.
// The lists of image names and localisation keys in use come from a scan
// of the sources that CTest runs first (the resource_names test), so a name
// added to the code without its picture or text fails here.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"

namespace app_resources_test {

namespace fs = std::filesystem;

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

fs::path resourcesFolder() { return environment("STEWARD_RESOURCES"); }

// name -> the first source file using it, from a "name<TAB>file" list.
std::map<std::string, std::string> readList(const std::string& file)
{
    std::map<std::string, std::string> names;
    std::ifstream in(fs::path(environment("STEWARD_RESOURCE_NAMES")) / file);
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos)
            names.emplace(line.substr(0, tab), line.substr(tab + 1));
    }
    return names;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool hasVisiblePixel(const platform::Image& image)
{
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x)
            if (image.pixel(x, y) >> 24)
                return true;
    return false;
}

class AppResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(resourcesFolder().empty()) << "STEWARD_RESOURCES is not set";
        ASSERT_FALSE(environment("STEWARD_RESOURCE_NAMES").empty()) << "run through CTest: the name lists come from the resource_names test";
        previousPath = platform::Image::resourcesPath();
        previousScale = platform::Image::artworkScale();
        platform::Image::setResourcesPathForTesting(resourcesFolder().string());
    }
    void TearDown() override
    {
        platform::Image::setResourcesPathForTesting(previousPath);
        platform::Image::setArtworkScale(previousScale);
    }
    std::string previousPath;
    double previousScale { 2 };
};

TEST_F(AppResources, EveryImageTheCodeNamesIsThereAtEveryScale)
{
    const auto names = readList("image-names.txt");
    // The scan finds the pictures of the home screen, the agreements and
    // the printer list at least; an empty list means the scan broke.
    ASSERT_GT(names.size(), 200u);
    for (const char* expected : { "Checkbox_On", "Ctrl_OnlyNavBarArrow_Back", "Dropdown_Arrow", "icon-help-normal", "Status_Green" })
        EXPECT_TRUE(names.count(expected)) << expected;
    for (double scale : { 1.0, 2.0, 3.0 }) {
        platform::Image::setArtworkScale(scale);
        for (const auto& [name, user] : names) {
            SCOPED_TRACE(name + " (used in " + user + ") at " + std::to_string(scale) + "x");
            auto image = platform::Image::named(name);
            ASSERT_TRUE(image) << "no picture for this name in resources/";
            EXPECT_GT(image->size().width, 0);
            EXPECT_GT(image->size().height, 0);
        }
    }
}

TEST_F(AppResources, EveryPictureDrawsSharpAndVisibleAtEveryScale)
{
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(resourcesFolder() / "Images")) {
        if (entry.path().extension() != ".svg")
            continue;
        ++count;
        const auto file = entry.path().string();
        const auto atOne = platform::Image::fromSVGFile(file, 1);
        ASSERT_TRUE(atOne) << file;
        for (double scale : { 1.0, 2.0, 3.0 }) {
            SCOPED_TRACE(file + " at " + std::to_string(scale) + "x");
            const auto image = platform::Image::fromSVGFile(file, scale);
            ASSERT_TRUE(image);
            // Drawn for the scale, not stretched: the pixel count grows with it.
            EXPECT_EQ(image->pixelWidth(), int(std::ceil(atOne->size().width * scale - 1e-6)));
            EXPECT_EQ(image->pixelHeight(), int(std::ceil(atOne->size().height * scale - 1e-6)));
            EXPECT_DOUBLE_EQ(image->size().width, atOne->size().width);
            EXPECT_TRUE(hasVisiblePixel(*image));
        }
    }
    EXPECT_GT(count, 0u);
}

// Pictures placed by fixed layouts: each must fit the room its screen
// leaves it, or it runs under its neighbour.
TEST_F(AppResources, PicturesFitTheRoomTheirLayoutGivesThem)
{
    struct Room {
        const char* name;
        double maxWidth;
        double maxHeight;
        const char* where;
    };
    const Room rooms[] = {
        // The progress dialog hangs its checkmark 25 points below the
        // panel's top and starts the message at 75.
        { "Saving_Checkmark_Big", 240, 50, "progress dialog: checkmark above the message" },
    };
    for (const auto& room : rooms) {
        SCOPED_TRACE(std::string(room.name) + ": " + room.where);
        const auto image = platform::Image::named(room.name);
        ASSERT_TRUE(image);
        EXPECT_LE(image->size().width, room.maxWidth);
        EXPECT_LE(image->size().height, room.maxHeight);
    }
}

TEST_F(AppResources, EveryKeyTheCodeUsesHasAnEnglishText)
{
    const auto keys = readList("string-keys.txt");
    ASSERT_GT(keys.size(), 300u);
    platform::Bundle bundle(resourcesFolder().string());
    const std::string missing = "\x01missing";
    for (const auto& [key, user] : keys)
        EXPECT_NE(bundle.localizedString(key, missing), missing) << key << " (used in " << user << ") has no entry in en.lproj/Localizable.strings";
    EXPECT_TRUE(bundle.tableErrors().empty());
}

TEST_F(AppResources, HelpPagesLinkOnlyToPagesAndStylesInTheirBundle)
{
    for (const char* name : { "Help.bundle", "iPadHelp.bundle" }) {
        const fs::path folder = resourcesFolder() / name;
        ASSERT_TRUE(fs::is_regular_file(folder / "HelpContent.xml")) << name;
        const std::string catalogue = readFile(folder / "HelpContent.xml");
        const std::regex relativePath("<RelativePath>([^<]+)</RelativePath>");
        std::size_t pages = 0;
        for (std::sregex_iterator it(catalogue.begin(), catalogue.end(), relativePath), end; it != end; ++it) {
            ++pages;
            const fs::path page = folder / (*it)[1].str();
            SCOPED_TRACE(page.string());
            ASSERT_TRUE(fs::is_regular_file(page));
            const std::string html = readFile(page);
            EXPECT_NE(html.find("<title>"), std::string::npos);
            const std::regex link("(?:href|src)=\"([^\"#:]+)\"");
            for (std::sregex_iterator l(html.begin(), html.end(), link), none; l != none; ++l)
                EXPECT_TRUE(fs::is_regular_file(folder / (*l)[1].str())) << "dead link " << (*l)[1].str();
        }
        EXPECT_GT(pages, 0u) << name;
    }
}

} // namespace app_resources_test
