#include "capture/MPImageProcessingManager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/graphics/GraphicsContext.h"

namespace image_processing_manager_test {

using platform::ImageRef;
using platform::Value;

ImageRef picture(int w, int h)
{
    platform::ImageRenderer r({ double(w), double(h) });
    r.context().fillRect({ 0, 0, double(w), double(h) });
    return r.image();
}

struct Delivery {
    std::string kind;
    std::string operationID;
    int width;
    int height;
};

class Recorder : public MPImageProcessingManagerDelegate {
public:
    std::vector<Delivery> deliveries;
    void imageProcessingManagerDidFinishImageScaling(
        MPImageProcessingManager&, const ImageRef& image, const Value&, const std::string& operationID) override
    {
        deliveries.push_back({ "scaled", operationID, image ? image->pixelWidth() : -1, image ? image->pixelHeight() : -1 });
    }
    void imageProcessingManagerDidFinishImageCompositing(
        MPImageProcessingManager&, const ImageRef& image, const Value&, const std::string& operationID) override
    {
        deliveries.push_back({ "composed", operationID, image ? image->pixelWidth() : -1, image ? image->pixelHeight() : -1 });
    }
};

Value scaleBy(double factor) { return Value::dictionary({ { MPImageProcessingManager::kScaleFactorKey, factor } }); }

TEST(MPImageProcessingManager, WaitingJobsRunNewestFirst)
{
    auto manager = std::make_shared<MPImageProcessingManager>();
    auto recorder = std::make_shared<Recorder>();
    manager->scaleImage(picture(100, 50), scaleBy(0.5), recorder, "A");
    manager->scaleImage(picture(100, 50), scaleBy(0.2), recorder, "B");
    manager->compositeImage(picture(40, 80),
        Value::dictionary({ { MPImageProcessingManager::kCompositionSizeKey, MPImageProcessingManager::sizeValue({ 100, 200 }) },
            { MPImageProcessingManager::kFitInSizeKey, MPImageProcessingManager::sizeValue({ 300, 100 }) } }),
        recorder, "C");
    EXPECT_EQ(manager->entryCount(), 3u);
    EXPECT_TRUE(manager->containsOperationWithID("B"));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->deliveries.size() == 3; }));
    EXPECT_EQ(recorder->deliveries[0].operationID, "A");
    EXPECT_EQ(recorder->deliveries[0].width, 50);
    EXPECT_EQ(recorder->deliveries[1].operationID, "C");
    EXPECT_EQ(recorder->deliveries[1].kind, "composed");
    EXPECT_EQ(recorder->deliveries[1].width, 300);
    EXPECT_EQ(recorder->deliveries[1].height, 150);
    EXPECT_EQ(recorder->deliveries[2].operationID, "B");
    EXPECT_EQ(recorder->deliveries[2].height, 10);
    EXPECT_EQ(manager->entryCount(), 0u);
    EXPECT_FALSE(manager->containsOperationWithID("B"));
}

TEST(MPImageProcessingManager, DismissedSenderOfTheRunningJobGetsNothingAndTheQueueGoesOn)
{
    auto manager = std::make_shared<MPImageProcessingManager>();
    auto first = std::make_shared<Recorder>();
    auto second = std::make_shared<Recorder>();
    manager->scaleImage(picture(100, 50), scaleBy(0.5), first, "running");
    manager->scaleImage(picture(100, 50), scaleBy(0.5), first, "waiting");
    manager->scaleImage(picture(100, 50), scaleBy(0.5), second, "other");
    manager->dissmissSender(first);
    EXPECT_EQ(manager->entryCount(), 2u); // the running one stays
    EXPECT_FALSE(manager->containsOperationWithID("waiting"));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return second->deliveries.size() == 1 && manager->entryCount() == 0; }));
    EXPECT_TRUE(first->deliveries.empty());
}

TEST(MPImageProcessingManager, DismissedIdAndGoneSenders)
{
    auto manager = std::make_shared<MPImageProcessingManager>();
    auto recorder = std::make_shared<Recorder>();
    auto gone = std::make_shared<Recorder>();
    manager->scaleImage(picture(10, 10), scaleBy(2), recorder, "first");
    manager->scaleImage(picture(10, 10), scaleBy(2), recorder, "drop");
    manager->scaleImage(picture(10, 10), scaleBy(2), gone, "gone");
    manager->dissmissOperationWithID("drop");
    EXPECT_FALSE(manager->containsOperationWithID("drop"));
    gone.reset();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return manager->entryCount() == 0; }));
    ASSERT_EQ(recorder->deliveries.size(), 1u);
    EXPECT_EQ(recorder->deliveries[0].operationID, "first");
}

TEST(MPImageProcessingManager, MissingInputQueuesNothing)
{
    auto manager = std::make_shared<MPImageProcessingManager>();
    auto recorder = std::make_shared<Recorder>();
    manager->scaleImage(nullptr, scaleBy(0.5), recorder, "no image");
    manager->scaleImage(picture(10, 10), Value::dictionary(), recorder, "no factor");
    manager->scaleImage(picture(10, 10), Value::dictionary({ { "scaleFactor", "half" } }), recorder, "not a number");
    manager->compositeImage(picture(10, 10), Value::dictionary({ { MPImageProcessingManager::kCompositionSizeKey,
                                                 MPImageProcessingManager::sizeValue({ 1, 2 }) } }),
        recorder, "no fit-in size");
    EXPECT_EQ(manager->entryCount(), 0u);
}

class FreeMemoryScope {
public:
    explicit FreeMemoryScope(std::uint64_t bytes)
    {
        MPImageProcessingManager::setFreeMemoryProviderForTesting([bytes] { return bytes; });
    }
    ~FreeMemoryScope() { MPImageProcessingManager::setFreeMemoryProviderForTesting({}); }
    FreeMemoryScope(const FreeMemoryScope&) = delete;
    FreeMemoryScope& operator=(const FreeMemoryScope&) = delete;
};

TEST(MPImageProcessingManager, MemoryCheckTable)
{
    struct Case {
        const char* what;
        ImageRef image;
        std::uint64_t freeBytes;
        bool expected;
        int expectedCode;
    };
    const auto page = picture(1000, 1000);
    // 1000 x 1000 pixels at 0.01 pixels per point: 100,000 x 100,000 points,
    // 4e10 bytes, which a 32-bit count wraps round to 1,345,294,336.
    const auto huge = platform::Image::fromImage(*page, 0.01, platform::ImageOrientation::Up);
    const Case cases[] = {
        { "4,000,000 bytes needed, 4,000,000 free", page, 4'000'000, false, 1 },
        { "4,000,000 bytes needed, 4,000,001 free", page, 4'000'001, true, -1 },
        { "beyond 32 bits", huge, 2'000'000'000, false, 1 },
        { "no bitmap", std::make_shared<platform::Image>(nullptr), 1'000'000'000, false, 2 },
    };
    const auto manager = std::make_shared<MPImageProcessingManager>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FreeMemoryScope free(c.freeBytes);
        int code = -1;
        EXPECT_EQ(manager->canProcessImage(c.image, &code), c.expected);
        EXPECT_EQ(code, c.expectedCode);
    }
    int code = 7;
    EXPECT_FALSE(manager->canProcessImage(nullptr, &code));
    EXPECT_EQ(code, 7);
}

} // namespace image_processing_manager_test
