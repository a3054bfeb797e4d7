#pragma once
// A data consumer that keeps every byte the kit writes, for tests.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ITRUXDataConsumer.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace trux::testing {

class CapturingConsumer : public ITRUXDataConsumer {
public:
    size_t ConsumeBytes(const unsigned char* bytes, size_t length) override
    {
        size_t take = length;
        if (maxPerCall && take > maxPerCall)
            take = maxPerCall;
        data.append(reinterpret_cast<const char*>(bytes), take);
        return take;
    }
    bool IsCancelling() override { return cancelling.load(); }

    std::string data;
    size_t maxPerCall = 0; // 0: take everything
    std::atomic<bool> cancelling { false };
};

} // namespace trux::testing
