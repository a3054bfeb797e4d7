#pragma once
// Stand-in pictures for tests: the application's artwork is a resource
// outside the program, so tests that need an image of a known size write a
// plain one under the name the component asks for into a private folder and
// point the image loader there. Main thread only.

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

namespace ui_testing {

class TestImages {
public:
    TestImages()
    {
        char pattern[] = "/tmp/ui-test-images-XXXXXX";
        if (const char* made = mkdtemp(pattern))
            m_folder = made;
        m_previous = platform::Image::resourcesPath();
        platform::Image::setResourcesPathForTesting(m_folder);
    }
    ~TestImages()
    {
        platform::Image::setResourcesPathForTesting(m_previous);
        for (const auto& file : m_files)
            std::remove(file.c_str());
        std::remove(m_folder.c_str());
    }
    TestImages(const TestImages&) = delete;
    TestImages& operator=(const TestImages&) = delete;

    // A filled rectangle of `width` x `height` points at scale 1 named `name`.
    void add(const std::string& name, double width, double height, platform::Color color = platform::Color(0.2, 0.4, 0.8, 1))
    {
        platform::ImageRenderer renderer({ width, height }, 1.0, false);
        renderer.context().setFillColor(color);
        renderer.context().fillRect({ 0, 0, width, height });
        const auto path = m_folder + "/" + name + ".png";
        if (!platform::FileManager::writeAtomically(path, renderer.image()->pngData()))
            m_files.push_back(path);
    }

private:
    std::string m_folder;
    std::string m_previous;
    std::vector<std::string> m_files;
};

} // namespace ui_testing
