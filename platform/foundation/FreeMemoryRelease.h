#pragma once
// Gives the allocator's free memory back to the system. glibc keeps the
// memory of freed buffers in its heaps for reuse; after the large buffers of
// a scan or a print (decoded pages, photos, raster bands) that is tens of
// megabytes the process would hold until it ends. Callers ask for it once
// a job has ended. The trim walks every heap, so it runs on a background
// queue; callable from any thread.

#include <malloc.h>

#include "platform/foundation/DispatchQueue.h"

namespace platform {

inline void releaseFreeMemoryLater()
{
    DispatchQueue::global(DispatchQueue::Priority::Background)->async([] { (void)::malloc_trim(0); });
}

} // namespace platform
