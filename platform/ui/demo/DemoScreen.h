#pragma once
// A small screen built only from the toolkit: a navigation bar with an
// alert button, a header with a label and a button laid out by
// constraints, and a grouped table of two sections. Used by the demo
// program, the rendering reference test and the benchmarks.

#include <memory>

#include "platform/ui/NavigationController.h"

namespace platform::demo {

// The root of the demo: a navigation controller with the printers list.
std::shared_ptr<NavigationController> makeDemoRootController();
// Taps the alert button of a demo root made above (for tests and screenshots).
void showDemoAlert(NavigationController& root);

} // namespace platform::demo
