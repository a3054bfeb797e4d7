#pragma once
// What the phone and tablet supplies screens share: the share button of the
// navigation bar and the purchase panel of the right type.
// Main thread only.

#include <functional>
#include <memory>

#include "platform/ui/BarButtonItem.h"

class MPSuppliesInfoViewController;

namespace MPSuppliesScreenParts {

// The theme's back item, and a share button that calls `action`; the
// button becomes the screen's action button.
void setupNavigation(MPSuppliesInfoViewController& screen, std::function<void()> action);
// A new purchase panel of the type the answers call for, with the screen
// as its delegate.
void makeMerrowViewController(MPSuppliesInfoViewController& screen);

} // namespace MPSuppliesScreenParts
