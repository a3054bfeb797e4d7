// The demo printer's image answers (cropping, scan pages by colour mode and
// posted scan settings) and the file answers chosen per request.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "devices/virtual/MPFileHandlerVirtualResource.h"
#include "devices/virtual/MPImageVirtualResource.h"
#include "devices/virtual/MPVirtualResourcesManager.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

namespace image_virtual_resource_test {

struct Answer {
    std::shared_ptr<platform::HTTPURLResponse> response;
    std::optional<platform::Data> data;
    std::optional<platform::Error> error;
};

// Sends one request through the shared manager and returns what the callback received, which works
// because the callback has run by the time the call returns. The body is optional rather than
// empty by default, so a test could also post a body of no bytes.
Answer perform(const std::string& method, const std::string& path, std::optional<std::string> body = std::nullopt)
{
    platform::URLRequest request(platform::URL::parse("http://virtual.example" + path));
    request.setHTTPMethod(method);
    if (body)
        request.setHTTPBody(platform::Data(body->begin(), body->end()));
    Answer answer;
    MPVirtualResourcesManager::defaultManager().performResourceWithURLRequest(request,
        [&](std::shared_ptr<platform::HTTPURLResponse> response, std::optional<platform::Data> data, std::optional<platform::Error> error) {
            answer = { std::move(response), std::move(data), std::move(error) };
        });
    return answer;
}

// Builds the scan settings a client would post. Without automatic cropping the AutoCrop element is
// left out, which the reader takes the same way as a value other than "true".
std::string settings(const char* colorMode, bool autoCrop, int x, int y, int width, int height)
{
    return std::string("<?xml version=\"1.0\"?><scan:ScanSettings xmlns:scan=\"http://scan.example/escl\" "
                       "xmlns:pwg=\"http://scan.example/pwg\"><pwg:ScanRegions><pwg:ScanRegion>")
        + "<pwg:Height>" + std::to_string(height) + "</pwg:Height><pwg:Width>" + std::to_string(width) + "</pwg:Width>"
        + "<pwg:XOffset>" + std::to_string(x) + "</pwg:XOffset><pwg:YOffset>" + std::to_string(y) + "</pwg:YOffset>"
        + "</pwg:ScanRegion></pwg:ScanRegions><scan:ColorMode>" + colorMode + "</scan:ColorMode>"
        + (autoCrop ? "<scan:AutoCrop>true</scan:AutoCrop>" : "") + "</scan:ScanSettings>";
}

// Gives each test an empty resource table and a folder for its image files. The table belongs to
// the whole process, so it is reset on both sides of a test: resources added here name files that
// are gone afterwards.
class ImageVirtualResources : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folder.
        root = std::filesystem::temp_directory_path() / ("image-virtual-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        MPVirtualResourcesManager::defaultManager().reset();
    }
    void TearDown() override
    {
        // Reset before the folder is removed, so that the table no longer holds resources whose
        // files are being deleted.
        MPVirtualResourcesManager::defaultManager().reset();
        std::filesystem::remove_all(root);
    }
    // A PNG page of that size, one colour.
    std::string page(const std::string& name, int width, int height, platform::Color color)
    {
        platform::ImageRenderer renderer({ double(width), double(height) }, 1, true);
        renderer.context().setFillColor(color);
        renderer.context().fillRect({ 0, 0, double(width), double(height) });
        platform::Data png = renderer.image()->pngData();
        auto path = root / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return path.string();
    }
    std::filesystem::path root;
};

TEST_F(ImageVirtualResources, ScanPagesFollowThePostedColourModeAndArea)
{
    // Each page has its own colour, so one pixel tells which file was served: blue for the first,
    // green for the second. The grey page is smaller, 20 × 10, to make the crop area run over its
    // edge later, and a second grey page is left out on purpose.
    page("pageColor-1.png", 40, 30, platform::Color::fromRGB255(0, 0, 255));
    page("pageColor-2.png", 40, 30, platform::Color::fromRGB255(0, 255, 0));
    page("pageGray-1.png", 20, 10, platform::Color::fromRGB255(128, 128, 128));
    // The names keep the placeholder; the posted colour mode decides which of the files above they
    // lead to.
    auto job = std::make_shared<MPTOVAUScanJobVirtualResource>("GET", "/Scan/Jobs/1/NextDocument",
        std::vector<std::string> { (root / "page%@-1.png").string(), (root / "page%@-2.png").string() });
    MPVirtualResourcesManager::defaultManager().addResource(job);
    // The scan job takes the settings posted to the jobs resource, which then resets it.
    auto jobs = std::make_shared<MPFileVirtualResource>("POST", "/Scan/Jobs", platform::Data());
    // The method and key of the link have to match those the job was created with, since that is
    // how the posted settings find it.
    jobs->setLinkedResources(platform::Value::array({ platform::Value::dictionary({ { "Method", "GET" }, { "Key", "/Scan/Jobs/1/NextDocument" } }) }));
    MPVirtualResourcesManager::defaultManager().addResource(jobs);

    // An 8 × 6 area at (10, 5) lies wholly inside the 40 × 30 page, so the cut keeps its full
    // size.
    ASSERT_FALSE(perform("POST", "/Scan/Jobs", settings("RGB24", false, 10, 5, 8, 6)).error);
    EXPECT_EQ(job->colorMode(), "Color");
    Answer first = perform("GET", "/Scan/Jobs/1/NextDocument");
    ASSERT_FALSE(first.error);
    ASSERT_TRUE(first.data);
    auto image = platform::Image::fromData(*first.data);
    ASSERT_TRUE(image) << "a JPEG";
    EXPECT_EQ(image->pixelWidth(), 8);
    EXPECT_EQ(image->pixelHeight(), 6);
    // Blue is the lowest byte of a pixel and green the next one. The pixel lies inside the 8 × 6
    // cut, and the margin of 8 allows for the loss in JPEG coding.
    EXPECT_NEAR(int(image->pixel(4, 3) & 0xff), 255, 8) << "the first page";
    EXPECT_FALSE(first.response->allHeaderFields().contains("Content-Length")) << "the stored file's length would be wrong";
    Answer second = perform("GET", "/Scan/Jobs/1/NextDocument");
    ASSERT_TRUE(second.data);
    image = platform::Image::fromData(*second.data);
    ASSERT_TRUE(image);
    EXPECT_NEAR(int(image->pixel(4, 3) >> 8 & 0xff), 255, 8) << "the second page";

    // Automatic detection keeps the earlier area; the post starts the pages again.
    ASSERT_FALSE(perform("POST", "/Scan/Jobs", settings("Grayscale8", true, 0, 0, 1, 1)).error);
    // The new colour mode is taken although the 1 × 1 region posted with it is not.
    EXPECT_EQ(job->colorMode(), "Gray");
    EXPECT_EQ(job->activeIndex(), 0u);
    image = platform::Image::fromData(perform("GET", "/Scan/Jobs/1/NextDocument").data.value_or(platform::Data()));
    ASSERT_TRUE(image);
    // The kept area covers columns 10 to 17 and rows 5 to 10. The grey page has 20 columns but
    // only rows 0 to 9, so the width stays 8 and the height drops from 6 to 5. Had the posted
    // region been used, the width would be 1.
    EXPECT_EQ(image->pixelWidth(), 8);
    EXPECT_EQ(image->pixelHeight(), 5) << "cut to the grey page's bounds";

    // No grey second page: not found.
    Answer missing = perform("GET", "/Scan/Jobs/1/NextDocument");
    // The path now ends in pageGray-2.png, which was never written. The scan job turns the
    // missing-file code 260 into the not-found error seen here.
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->code(), 404);

    // An area outside the page: an answer without body.
    ASSERT_FALSE(perform("POST", "/Scan/Jobs", settings("Grayscale8", false, 100, 100, 5, 5)).error);
    // The file itself is found, so there is no error, but (100, 100) lies beyond its 20 × 10
    // pixels and the cut yields nothing. Both no data and empty data are accepted.
    Answer outside = perform("GET", "/Scan/Jobs/1/NextDocument");
    EXPECT_FALSE(outside.error);
    EXPECT_TRUE(!outside.data || outside.data->empty());
}

TEST_F(ImageVirtualResources, AnImageWithoutCropAreaAnswersItsFilesInTurn)
{
    std::string a = page("a.png", 4, 4, platform::Color::fromRGB255(255, 0, 0));
    std::string b = page("b.png", 6, 6, platform::Color::fromRGB255(255, 0, 0));
    // No crop area is set, so the stored bytes are passed through without decoding: the answer
    // stays PNG and its size equals that of the file on disk.
    auto images = std::make_shared<MPImageVirtualResource>("GET", "/images/page.png", std::vector<std::string> { a, b });
    MPVirtualResourcesManager::defaultManager().addResource(images);
    Answer first = perform("GET", "/images/page.png");
    ASSERT_TRUE(first.data);
    EXPECT_EQ(first.data->size(), std::filesystem::file_size(a));
    EXPECT_EQ(first.response->allHeaderFields()["Content-Type"].stringValue(), "image/png");
    Answer second = perform("GET", "/images/page.png");
    ASSERT_TRUE(second.data);
    EXPECT_EQ(second.data->size(), std::filesystem::file_size(b));
}

// A data source that implements both optional operations: it picks the file by the query of the
// request and adds two header fields.
class PathSource : public MPFileHandlerVirtualResourceDataSource {
public:
    bool implementsResourceDataPath() const override { return true; }
    std::optional<std::string> resourceHandler(MPFileHandlerVirtualResource&, const platform::URLRequest& request) override
    {
        // Only the query "b" selects the second file; any other, or none, selects the first.
        return request.url()->query() == "b" ? b : a;
    }
    bool implementsHeaderFields() const override { return true; }
    platform::Value headerFieldsForRequest(const platform::URLRequest&) override
    {
        return platform::Value::dictionary({ { "Server", "Handler" }, { "X-Extra", "1" } });
    }
    std::string a, b;
};

TEST_F(ImageVirtualResources, FileHandlerAsksItsDataSourceAndFileSequenceWraps)
{
    auto source = std::make_shared<PathSource>();
    source->a = (root / "a.txt").string();
    source->b = (root / "b.txt").string();
    // The texts differ in length, 5 and 7 characters, so Content-Length also shows which file was
    // answered.
    std::ofstream(source->a) << "first";
    std::ofstream(source->b) << "second!";
    // Created without a path: the first file it can answer is the one its data source names.
    auto handler = std::make_shared<MPFileHandlerVirtualResource>("GET", "/files/doc.txt", std::optional<std::string> {});
    // The handler holds the source only weakly, so the local pointer has to outlive the requests
    // that need it.
    handler->setDataSource(source);
    // One handler is registered under two keys, with and without the query, so both requests share
    // its state.
    MPVirtualResourcesManager::defaultManager().addResource(handler, "GET", "/files/doc.txt?b");
    MPVirtualResourcesManager::defaultManager().addResource(handler, "GET", "/files/doc.txt");
    Answer b = perform("GET", "/files/doc.txt?b");
    ASSERT_TRUE(b.data);
    EXPECT_EQ(std::string(b.data->begin(), b.data->end()), "second!");
    EXPECT_EQ(b.response->allHeaderFields()["Server"].stringValue(), "Handler");
    EXPECT_EQ(b.response->allHeaderFields()["X-Extra"].stringValue(), "1");
    // Seven is the length of "second!": the path was chosen before the base worked out its header
    // fields, and the source's fields were added without displacing this one.
    EXPECT_EQ(b.response->allHeaderFields()["Content-Length"].stringValue(), "7");

    // With the source gone nothing sets the path any more, so the file of the previous request
    // stays. A request without a query would have had "first" from the source, but gets "second!".
    handler->setDataSource(nullptr);
    Answer unchanged = perform("GET", "/files/doc.txt");
    ASSERT_TRUE(unchanged.data) << "without a data source it answers like a file resource";
    EXPECT_EQ(std::string(unchanged.data->begin(), unchanged.data->end()), "second!");

    MPFileSequenceVirtualResource files("GET", "/x", { "one", "two" });
    EXPECT_EQ(files.url(), "one");
    EXPECT_EQ(files.url(), "two");
    // The third call shows the wrap: after "two" the index would be 2, which is outside the list,
    // so it went back to 0.
    EXPECT_EQ(files.url(), "one");
}

} // namespace image_virtual_resource_test
