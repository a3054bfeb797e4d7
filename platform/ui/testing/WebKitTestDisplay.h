#pragma once
// The display the web engine's tests run on: the private X server that the
// CTest fixture started (its display name in the file that
// STEWARD_TEST_DISPLAY_FILE names). Main thread only.

#include <string>

namespace platform::testing {

// Points DISPLAY at the fixture's server and brings the web engine up;
// false, with the reason, when there is no server or the engine cannot
// start on it. Tests fail then: they never skip.
[[nodiscard]] bool useWebKitTestDisplay(std::string& reason);

} // namespace platform::testing
