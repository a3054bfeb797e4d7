#pragma once
// The scan task's analytics events. Each goes out only while the user
// default "MPGANEnable" is on (read for every event), with the unique user
// identifier as custom dimension 1 and value 0.
// Callable from the main thread.

#include <string>

namespace MPScanTaskAnalytics {

void send(const std::string& category, const std::string& action, const std::string& label);
// "Perform scan": "Rotation", "Add Page" and "Back to adjust current page",
// each "used" when the preview recorded its key in the environment's scan
// dictionary, else "not used".
void sendPerformScanEvents();

} // namespace MPScanTaskAnalytics
