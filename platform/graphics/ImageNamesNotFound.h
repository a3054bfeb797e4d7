#pragma once
// The names Image::named found no picture for, once each, in the order
// first asked: for tests that look for missing artwork.

#include <string>
#include <vector>

namespace platform {

std::vector<std::string> imageNamesNotFound();

} // namespace platform
