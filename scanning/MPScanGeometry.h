#pragma once
// The text form in which scan settings keep sizes and points:
// "{width, height}" and "{x, y}". Reading text that is not of that form
// gives zero.

#include <string>
#include <string_view>

#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

namespace MPScanGeometry {

std::string stringFromSize(platform::Size size);
std::string stringFromPoint(platform::Point point);
platform::Size sizeFromString(std::string_view text);
platform::Point pointFromString(std::string_view text);
// A value that is not a string reads as zero.
platform::Size sizeFromValue(const platform::Value& value);

} // namespace MPScanGeometry
