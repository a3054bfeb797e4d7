/*
 * Reads text settings through a lookup function installed by the application, falling back to a
 * default given by the caller. The lookup is one process-wide object, and a mutex guards both
 * replacing and calling it.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNSettings.h"

#include <cstring>
#include <mutex>

namespace trux {

namespace {

std::mutex& lookupMutex()
{
    static std::mutex mutex;
    return mutex;
}

BNInfoDictionaryLookup& installedLookup()
{
    static BNInfoDictionaryLookup lookup;
    return lookup;
}

void copyTerminated(char* destination, size_t size, const char* text)
{
    // Needs size of at least 1, or size - 1 would wrap around. Size 4 turns "abcdef" into "abc".
    const size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(destination, text, length);
    destination[length] = '\0';
}

}  // namespace

void BNSetInfoDictionaryLookup(BNInfoDictionaryLookup lookup)
{
    std::lock_guard lock(lookupMutex());
    installedLookup() = std::move(lookup);
}

void BNReadSetting(const char* key, char* destination, size_t size, const char* fallback)
{
    if (!destination || size == 0)
        return;
    copyTerminated(destination, size, fallback ? fallback : "");
    if (!key)
        return;
    std::optional<std::string> value;
    {
        // The lookup runs while the lock is held, so it must not call back into either function
        // here.
        std::lock_guard lock(lookupMutex());
        if (installedLookup())
            value = installedLookup()(key);
    }
    if (value && !value->empty())
        copyTerminated(destination, size, value->c_str());
}

}  // namespace trux
