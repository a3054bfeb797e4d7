#pragma once
// Test helper: compares a picture with a committed reference under
// platform/ui/testdata (mean channel difference under 2, fewer than 1 % of
// pixels off by more than 64, so font library versions may differ a
// little); STEWARD_UPDATE_REFERENCES=1 rewrites the reference instead.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/graphics/Image.h"

namespace platform::testing {

inline std::string referenceImagePath(const std::string& name)
{
    const char* root = std::getenv("STEWARD_SOURCE_DIR");
    return std::string(root ? root : ".") + "/platform/ui/testdata/" + name;
}

inline void expectMatchesReference(const Image& image, const std::string& name)
{
    std::string path = referenceImagePath(name);
    if (std::getenv("STEWARD_UPDATE_REFERENCES")) {
        Data png = image.pngData();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    auto reference = Image::fromFile(path);
    ASSERT_TRUE(reference) << "missing reference " << path;
    ASSERT_EQ(reference->pixelWidth(), image.pixelWidth());
    ASSERT_EQ(reference->pixelHeight(), image.pixelHeight());
    long total = 0, bad = 0;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            std::uint32_t a = image.pixel(x, y), b = reference->pixel(x, y);
            int worst = 0;
            for (int shift : { 0, 8, 16, 24 })
                worst = std::max(worst, std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)));
            total += worst;
            if (worst > 64)
                ++bad;
        }
    }
    double pixels = double(image.pixelWidth()) * image.pixelHeight();
    EXPECT_LT(total / pixels, 2.0) << name;
    EXPECT_LT(bad / pixels, 0.01) << name;
}

} // namespace platform::testing
