#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ArrivingPicture.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewTreeRecorder.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace view_tree_recorder_test {

// A live picture, as a camera preview draws it: frames come by
// themselves, and nothing else in the tree changes when one does.
class LivePictureView : public View, public ArrivingPicture {
public:
    void frameCame()
    {
        m_hasFrame = true;
        setNeedsDisplay();
    }
    [[nodiscard]] bool hasArrivedPicture() const override { return m_hasFrame; }
    void draw(GraphicsContext& context, const Rect&) override
    {
        if (!m_hasFrame)
            return;
        context.setFillColor(Color::redColor());
        context.fillRect(bounds());
    }

private:
    bool m_hasFrame { false };
};

std::string readText(const std::string& path)
{
    auto data = FileManager::contentsOfFile(path);
    return data.ok() ? stringFromData(data.value()) : std::string();
}

// The recorder writes a new tree and screenshot when the first frame of a
// live picture arrives, though no view was added, moved or retitled; the
// screenshot shows the frame. Another frame of the same picture writes
// nothing more.
TEST(ViewTreeRecorder, FirstFrameOfALivePictureIsPhotographed)
{
    platform::testing::TemporaryFolder folder;
    const std::string path = folder.file("tree.json");
    auto window = makeView<Window>(Rect { 0, 0, 200, 300 });
    window->setBackgroundColor(Color::black());
    auto live = makeView<LivePictureView>();
    live->setFrame({ 20, 40, 100, 100 });
    window->addSubview(live);
    auto still = makeView<ImageView>();
    still->setFrame({ 20, 160, 50, 50 });
    window->addSubview(still);
    window->makeKeyAndVisible();

    ViewTreeRecorder recorder(path);
    ASSERT_TRUE(recorder.record({ 0, 0 }, 1));
    EXPECT_NE(readText(path).find("\"generation\":1,"), std::string::npos);
    auto before = Image::fromFile(path + ".png");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->pixel(70, 90), 0xFF000000u) << "no frame yet: the window's black";
    EXPECT_FALSE(recorder.record({ 0, 0 }, 1)) << "nothing changed";

    live->frameCame();
    ASSERT_TRUE(recorder.record({ 0, 0 }, 1)) << "the first frame changes the recorded tree";
    const auto tree = readText(path);
    EXPECT_NE(tree.find("\"generation\":2,"), std::string::npos);
    EXPECT_NE(tree.find("LivePictureView"), std::string::npos);
    auto after = Image::fromFile(path + ".png");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->pixel(70, 90), 0xFFFF0000u) << "the screenshot shows the frame";

    live->frameCame();
    EXPECT_FALSE(recorder.record({ 0, 0 }, 1)) << "a later frame of a picture already shown";

    // A driver waits for the desktop window to take clicks before its first.
    ASSERT_TRUE(recorder.record({ 0, 0 }, 1, false)) << "the window no longer taking clicks is a change";
    EXPECT_NE(readText(path).find("\"takesClicks\":false"), std::string::npos);
    ASSERT_TRUE(recorder.record({ 0, 0 }, 1, true));
    EXPECT_NE(readText(path).find("\"takesClicks\":true"), std::string::npos);
    window->setHidden(true);
}

// Each kind of view the tree says has a picture: an image view by its
// image, a live picture by its first frame; a plain view says nothing.
TEST(ViewTreeRecorder, SaysWhichViewsHaveAPicture)
{
    auto window = makeView<Window>(Rect { 0, 0, 200, 300 });
    auto live = makeView<LivePictureView>();
    live->setFrame({ 0, 0, 10, 10 });
    live->setAccessibilityIdentifier("live");
    auto image = makeView<ImageView>();
    image->setFrame({ 0, 20, 10, 10 });
    image->setAccessibilityIdentifier("image");
    auto plain = makeView<View>();
    plain->setFrame({ 0, 40, 10, 10 });
    plain->setAccessibilityIdentifier("plain");
    window->addSubview(live);
    window->addSubview(image);
    window->addSubview(plain);
    window->makeKeyAndVisible();

    auto entry = [](const std::string& tree, const std::string& id) {
        const auto at = tree.find("\"id\":\"" + id + "\"");
        return at == std::string::npos ? std::string() : tree.substr(at, tree.find('}', at) - at);
    };
    struct Case {
        bool liveFrame;
        bool imageSet;
        const char* live;
        const char* image;
    };
    for (const Case& c : { Case { false, false, "\"hasImage\":false", "\"hasImage\":false" },
             Case { true, true, "\"hasImage\":true", "\"hasImage\":true" } }) {
        if (c.liveFrame)
            live->frameCame();
        if (c.imageSet)
            image->setImage(Image::blank(4, 4));
        const auto tree = ViewTreeRecorder::describe({ 0, 0 }, 1);
        EXPECT_NE(entry(tree, "live").find(c.live), std::string::npos) << entry(tree, "live");
        EXPECT_NE(entry(tree, "image").find(c.image), std::string::npos) << entry(tree, "image");
        EXPECT_EQ(entry(tree, "plain").find("hasImage"), std::string::npos) << entry(tree, "plain");
    }
    window->setHidden(true);
}

// A scroll view says while its content moves: a tap then only stops it.
TEST(ViewTreeRecorder, SaysWhileAListMoves)
{
    auto window = makeView<Window>(Rect { 0, 0, 200, 300 });
    auto list = makeView<ScrollView>();
    list->setFrame({ 0, 0, 200, 300 });
    list->setContentSize({ 200, 3000 });
    list->setAccessibilityIdentifier("list");
    window->addSubview(list);
    window->makeKeyAndVisible();
    auto entry = [](const std::string& tree) {
        const auto at = tree.find("\"id\":\"list\"");
        return at == std::string::npos ? std::string() : tree.substr(at, tree.find('}', at) - at);
    };

    EXPECT_EQ(entry(ViewTreeRecorder::describe({ 0, 0 }, 1)).find("moving"), std::string::npos) << "still at first";
    // Animated offsets need a host that runs deferred calls; none run here.
    std::vector<std::function<void()>> later;
    View::setDeferredCallScheduler([&](double, std::function<void()> call) { later.push_back(std::move(call)); });
    list->setContentOffset({ 0, 1000 }, true);
    View::setDeferredCallScheduler({});
    EXPECT_NE(entry(ViewTreeRecorder::describe({ 0, 0 }, 1)).find("\"moving\":true"), std::string::npos) << "moving to the offset";
    list->setContentOffset({ 0, 1000 }, false);
    EXPECT_EQ(entry(ViewTreeRecorder::describe({ 0, 0 }, 1)).find("moving"), std::string::npos) << "stopped where it was put";
    window->setHidden(true);
}

} // namespace view_tree_recorder_test
