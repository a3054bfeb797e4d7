#pragma once
// What the preview tests share: a letter-sized print info of our own
// (612 x 792 points, 18-point margins), an optional composition, a
// delegate that counts what it is told, assets over image files, the
// fixtures folder and the page rectangle a transform maps an image onto.
// Test thread (the main thread) only.

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "ContentProviders/DocumentsStorage/MPAsset.h"
#include "PrintKit/PrintService/Settings/GBContentComposition.h"
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "platform/graphics/Image.h"
#include "printui/preview/GBImagePreviewView.h"

namespace preview_testing {

inline std::shared_ptr<GBPrintInfo> letterPrintInfo(std::shared_ptr<GBContentComposition> composition = nullptr)
{
    auto info = std::make_shared<GBPrintInfo>();
    info->setPaperValidate(GBPaperDescriptionManager::defaultManager()->makePaperWithName("test-letter", { 612, 792 }, { 18, 18, 18, 18 }), false);
    if (composition)
        info->setContentComposition(composition);
    return info;
}

inline std::string fixture(const std::string& name)
{
    const char* root = std::getenv("STEWARD_SOURCE_DIR");
    return std::string(root ? root : ".") + "/printui/preview/testdata/" + name;
}

class CountingDelegate : public GBImagePreviewViewDelegate {
public:
    void imageLoadingWillStart(GBImagePreviewView&) override { ++willStart; }
    void imageLoadingDidComplete(GBImagePreviewView&) override { ++didComplete; }
    void imageEditingDidStart(GBImagePreviewView&) override { ++editingStarted; }
    void imageEditingDidFinish(GBImagePreviewView&) override { ++editingFinished; }
    void imageDidReturnToInitialSize(GBImagePreviewView&) override { ++returned; }
    int willStart { 0 }, didComplete { 0 }, editingStarted { 0 }, editingFinished { 0 }, returned { 0 };
};

// A photo read from a file when asked, on whatever thread asks; remembers
// whether that was the main thread.
class FileAsset : public MPAsset {
public:
    explicit FileAsset(std::string path) : m_path(std::move(path)) { }
    const std::string& identifier() const override { return m_path; }
    platform::ImageRef thumbnail() const override { return nullptr; }
    platform::ImageRef fullScreenImage() const override { return nullptr; }
    platform::ImageRef fullResolutionImage() const override
    {
        readOnThread = std::this_thread::get_id();
        return m_path.empty() ? nullptr : platform::Image::fromFile(m_path);
    }
    bool isPhoto() const override { return true; }
    void invalidate() override { setValidFlag(false); }
    mutable std::thread::id readOnThread;

private:
    std::string m_path;
};

// Where a transform puts the corners of a w x h rectangle: their bounding box.
inline platform::Rect landing(const platform::AffineTransform& t, platform::Size size)
{
    return t.apply(platform::Rect { { 0, 0 }, size });
}

} // namespace preview_testing
