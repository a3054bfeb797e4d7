// The demo printer's virtual eSCL scanner through its resource table: a
// posted scan settings document starts a job whose one page is drawn at
// the posted region and resolution; the next request is not found.

#include <gtest/gtest.h>

#include "devices/virtual/MPDrawnScanPageVirtualResource.h"
#include "devices/virtual/MPVirtualResourcesManager.h"
#include "devices/virtual/MPVirtualScanPage.h"
#include "platform/graphics/Image.h"

namespace drawn_scan_page_test {

// What the manager hands to its completion callback, kept so that a test can look at it after the
// call.
struct Answer {
    std::shared_ptr<platform::HTTPURLResponse> response;
    std::optional<platform::Data> data;
    std::optional<platform::Error> error;
};

// Sends one request through the shared manager. The callback writes into a local by reference and
// the local is returned straight after, so this relies on the callback running before
// performResourceWithURLRequest() returns. An empty body is not set at all, which keeps a plain
// GET from being taken as settings.
Answer perform(const std::string& method, const std::string& path, const std::string& body = {})
{
    platform::URLRequest request(platform::URL::parse("http://virtual.example" + path));
    request.setHTTPMethod(method);
    if (!body.empty())
        request.setHTTPBody(platform::Data(body.begin(), body.end()));
    Answer answer;
    MPVirtualResourcesManager::defaultManager().performResourceWithURLRequest(request,
        [&](std::shared_ptr<platform::HTTPURLResponse> response, std::optional<platform::Data> data, std::optional<platform::Error> error) {
            answer = { std::move(response), std::move(data), std::move(error) };
        });
    return answer;
}

// Settings as the eSCL scan job posts them; a region of 0 × 0 is left out.
std::string settings(const char* colorMode, int width, int height, int dpi)
{
    // The width alone decides whether the region is written; the height is not looked at.
    std::string region = width > 0 ? "<pwg:ScanRegions><pwg:ScanRegion><pwg:Height>" + std::to_string(height) + "</pwg:Height><pwg:Width>"
            + std::to_string(width) + "</pwg:Width><pwg:XOffset>0</pwg:XOffset><pwg:YOffset>0</pwg:YOffset></pwg:ScanRegion></pwg:ScanRegions>"
                                   : std::string();
    return "<?xml version=\"1.0\"?><scan:ScanSettings xmlns:scan=\"http://scan.example/escl\" xmlns:pwg=\"http://scan.example/pwg\">"
           "<pwg:Version>2.63</pwg:Version>"
        + region + "<pwg:InputSource>Platen</pwg:InputSource><scan:ColorMode>" + colorMode + "</scan:ColorMode><scan:XResolution>"
        + std::to_string(dpi) + "</scan:XResolution><scan:YResolution>" + std::to_string(dpi) + "</scan:YResolution></scan:ScanSettings>";
}

// Whether any sampled pixel has a colour that is not a grey.
bool hasColour(const platform::Image& image)
{
    // Every seventh pixel in both directions is enough: a 2550 × 3300 page needs 365 × 472 samples
    // instead of over eight million.
    for (int y = 0; y < image.pixelHeight(); y += 7)
        for (int x = 0; x < image.pixelWidth(); x += 7) {
            std::uint32_t p = image.pixel(x, y);
            int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // The margin of 24 lets the small channel differences that JPEG coding leaves in a
            // grey page pass as grey.
            if (std::abs(r - g) > 24 || std::abs(g - b) > 24)
                return true;
        }
    return false;
}

TEST(DrawnScanPages, AJobAnswersOnePageOfTheAskedSizeAndThenNotFound)
{
    // Expected pixels are the region times dpi / 300, so A4 at 150 dpi gives 2480 × 150 / 300 =
    // 1240 by 1754. Letter at 75 dpi gives 637.5, rounded up to 638, by 825. The oversized region
    // at 100000 dpi comes out as 2550 × 3508, the whole glass at 300 dpi, and -5 dpi is likewise
    // drawn at 300, so 850 × 1100 keeps its numbers.
    struct Case {
        const char* colorMode;
        int width, height, dpi; // region in 1/300 inch
        int pixelWidth, pixelHeight;
        bool colour;
    } cases[] = {
        { "Grayscale8", 2480, 3508, 150, 1240, 1754, false }, // A4
        { "RGB24", 2550, 3300, 300, 2550, 3300, true }, // Letter
        { "RGB24", 0, 0, 75, 638, 825, true }, // no region: Letter
        { "RGB24", 99999, 99999, 100000, 2550, 3508, true }, // cut to the glass and the highest resolution
        { "BlackAndWhite1", 850, 1100, -5, 850, 1100, false }, // no usable resolution: the highest
    };
    // The manager is shared by the whole process, so the table is put back before the first job.
    MPVirtualResourcesManager::defaultManager().reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.colorMode) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        // Each round posts again to the same job address. The post must restart the page count, or
        // every round after the first would find its only page already used up.
        Answer created = perform("POST", "/eSCL/ScanJobs", settings(c.colorMode, c.width, c.height, c.dpi));
        ASSERT_FALSE(created.error);
        ASSERT_TRUE(created.response);
        EXPECT_EQ(created.response->valueForHTTPHeaderField("Location").value_or(""), "/eSCL/ScanJobs/1");

        Answer page = perform("GET", "/eSCL/ScanJobs/1/NextDocument");
        ASSERT_FALSE(page.error);
        EXPECT_EQ(page.response->valueForHTTPHeaderField("Content-Type").value_or(""), "image/jpeg");
        ASSERT_TRUE(page.data);
        auto image = platform::Image::fromData(*page.data);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.pixelWidth);
        EXPECT_EQ(image->pixelHeight(), c.pixelHeight);
        EXPECT_EQ(hasColour(*image), c.colour);

        // The same request as before, with no post between, so the counter is at its limit and no
        // page is drawn.
        Answer end = perform("GET", "/eSCL/ScanJobs/1/NextDocument");
        ASSERT_TRUE(end.error);
        EXPECT_EQ(end.error->code(), 404);
    }
    EXPECT_FALSE(perform("DELETE", "/eSCL/ScanJobs/1").error);
}

TEST(DrawnScanPages, SettingsThatDoNotReadLeaveThePreviousOnes)
{
    // Used directly, without the manager, so only setupWithData() can change the settings.
    MPDrawnScanPageVirtualResource resource("GET", "/pages");
    std::string good = settings("Grayscale8", 300, 600, 150);
    resource.setupWithData(platform::Data(good.begin(), good.end()));
    // Broken markup, a document with another root and no bytes at all. Grey and 150 dpi differ
    // from the member defaults, so settings put back to their defaults would show up as well as
    // overwritten ones.
    for (std::string bad : { std::string("<not xml"), std::string("<?xml version=\"1.1\"?><x/>"), std::string() })
        resource.setupWithData(platform::Data(bad.begin(), bad.end()));
    EXPECT_TRUE(resource.isGray());
    // The 300 × 600 region at 150 dpi is halved to 150 × 300 pixels.
    EXPECT_EQ(MPVirtualScanPage::pixelSize(resource.area(), resource.resolution()), (platform::Size { 150, 300 }));
}

} // namespace drawn_scan_page_test
