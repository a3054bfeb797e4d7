#pragma once
// What the selection screens hand the device screens; done once when the
// library loads, and again by tests that replaced a part of it.

namespace selection_screens_installation {

// The search problem view factory and the one-printer page's icon source.
bool install();

} // namespace selection_screens_installation
