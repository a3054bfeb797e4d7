#pragma once
// The time that animations and scrolling physics read, in seconds on a
// steady clock. Tests may replace the source to look at an animation at a
// chosen moment (a cross-fade half done) without waiting for it.
// Main thread only, like the views it serves.

#include <functional>

namespace platform {

class AnimationClock {
public:
    static double now();
    // An empty function restores the steady clock.
    static void setSourceForTesting(std::function<double()> source);
};

} // namespace platform
