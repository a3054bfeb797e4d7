#pragma once
// The paper background without the ink: masked copies of a page whose
// foreground (mask not 255) is filled from the background around it, by
// runs along rows and columns or by harmonic relaxation.

#include "libQuadrixKernel/common/Image.h"

namespace quadrix {

// An RGB background of an RGB image: the pixels under the mask, the rest
// filled. Null when the mask is missing or of another size.
std::unique_ptr<RGBImage> ExtractBackgroundRGB(const RGBImage* image, const GRAYImage* mask);

} // namespace quadrix
