#pragma once
// Facts about the device the screens and requests ask for. They consult
// the current device.

#include <string>

namespace UIDevice_MPExtension {

// The tablet interface (idiom 1).
bool iPadInterface();
// "iPad" on the tablet interface; else "iPod" or "iPhone" when the model
// name holds that word; else "UnknownDeviceModelType".
std::string modelType();
// "<identifier for vendor>-<bundle identifier>", made once per process.
std::string uniqueApplicationIdentifier();

} // namespace UIDevice_MPExtension
