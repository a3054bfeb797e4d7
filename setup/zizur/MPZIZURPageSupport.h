#pragma once
// What the out-of-box set-up's owners and pages share: the maker's logo as
// a bar item, and a themed back item that calls the page's own back
// action (the plain themed back item only pops the stack, so the owner
// would never hear of it). Main thread only.

#include <functional>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ViewController.h"

namespace zizur_pages {

// A new bar item showing the image "VQ_logo".
[[nodiscard]] platform::BarButtonItemRef logoBarButtonItem();

// The theme's back item calling `action`, as the page's left item; none
// when the page is the root of its navigation stack.
void setupBackButtonItem(platform::ViewController& page, std::function<void()> action);

} // namespace zizur_pages
