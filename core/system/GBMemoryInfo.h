#pragma once
// Free memory of the machine and the resident size of this process, in
// bytes, as 32-bit counts: all 32 bits set when the figure cannot be read
// (or does not fit).
// Thread-safe: functions without shared state.

#include <cstdint>
#include <memory>

class GBMemoryInfo {
public:
    static std::shared_ptr<GBMemoryInfo> sharedMemoryInfo();

    std::uint32_t amountOfFreeMemory() const;
    std::uint32_t amountOfMemoryUsedByCurrentTask() const;
};
