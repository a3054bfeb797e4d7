#pragma once
// Ends the shared data-model scheduler and waits for its thread, so that
// the next test starts with fresh caches and processors. Used on the test's
// thread.

#include "tova/MPTOVARequestScheduler.h"

namespace tovatest {

inline void endDefaultRequestScheduler()
{
    auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
    MPTOVARequestScheduler::resetDefaultRequestScheduler();
    if (thread)
        thread->waitUntilFinished();
}

} // namespace tovatest
