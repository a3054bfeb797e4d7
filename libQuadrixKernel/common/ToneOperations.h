#pragma once
// Per-pixel background and tone operations of the enhancement: dividing a
// page by its background, the white-point curve, sharpening, mask erosion
// and the CIE L*a*b* conversion. Pure functions over images they are given.

#include <cstdint>

#include "libQuadrixKernel/common/Image.h"

namespace quadrix {

int NormalizeByBackgroundRGB(RGBImage* image, const RGBImage* background);
ImagePtr UnsharpMask(const Image* image, int windowSize, float amount);
void ErodeMask(GRAYImage* mask, int radius);
std::uint8_t* BrightnessContrastCurve(int brightness, int contrast, std::uint8_t table[256]);
void RGBToLab(float r, float g, float b, float& L, float& A, float& B);

} // namespace quadrix
