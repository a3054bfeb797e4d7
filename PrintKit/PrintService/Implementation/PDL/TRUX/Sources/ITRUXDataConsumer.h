#pragma once
#include <cstddef>

namespace trux {

// Where the kit's printer bytes go. Implemented by the application.
class ITRUXDataConsumer {
public:
    // Takes up to length bytes; answers how many were taken.
    virtual size_t ConsumeBytes(const unsigned char* bytes, size_t length) = 0;
    // True while the job is being cancelled; may be set from another thread.
    virtual bool IsCancelling() = 0;
    virtual ~ITRUXDataConsumer() = default;
};

} // namespace trux
