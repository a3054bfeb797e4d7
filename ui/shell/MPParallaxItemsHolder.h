#pragma once
// A page that moves parts of itself with the paged scroll view's position
// (the application tour's pages). The paged scroll view controller passes it
// the scroll view's content offset; the page tells each of its items its
// place relative to the page: 0 in view, -1 a page before, +1 a page after.
// The tour's items and scene region belong to the application shell.
// Main thread only.

#include "platform/graphics/Geometry.h"

class MPParallaxItemsHolder {
public:
    virtual ~MPParallaxItemsHolder() = default;
    virtual void updateWithContentOffset(platform::Point contentOffset) = 0;
};
