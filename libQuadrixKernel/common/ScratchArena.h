#pragma once
// Working memory for the length of one kernel call. The C library gives
// every block of 128 KiB or more a fresh mapping of its own (see
// platform/foundation/AllocatorSettings.cpp), whose pages the system clears
// on their first write: a page's enhancement makes dozens of such buffers
// (reduced copies, gradients, labels, masks), and those first writes cost
// more than the work done in them. While a ScratchScope is open on a thread,
// the kernel's medium-sized buffers come instead from one arena mapping of
// that thread (huge pages advised), reused as they are released; closing
// the scope unmaps it, so nothing stays resident after the call.
//
// Thread: an arena belongs to the thread that opened the scope, and its
// buffers must be released on that thread before the scope closes (checked
// in Debug). Memory from the arena never leaves the call: buffers handed
// to callers (images returned, memory taken over) come from the heap.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quadrix {

class ScratchArena;

// Opens this thread's arena for the scope's length; nested scopes share
// the outermost one.
class ScratchScope {
public:
    ScratchScope();
    ~ScratchScope();
    ScratchScope(const ScratchScope&) = delete;
    ScratchScope& operator=(const ScratchScope&) = delete;

private:
    std::unique_ptr<ScratchArena> m_arena; // null when an outer scope holds one
};

namespace scratch {

// Memory for `bytes` from this thread's open arena when it suits (blocks of
// medium size, room left), else null: the caller then uses the heap.
[[nodiscard]] void* take(std::size_t bytes) noexcept;
// True for memory take() gave out, which must go back through give().
[[nodiscard]] bool owns(const void* memory) noexcept;
// Returns memory take() gave out.
void give(void* memory) noexcept;

// Heap memory for `bytes` where take() gives none (aligned to huge pages
// from 4 MiB on: platform::allocatePixelBuffer); the pair's release()
// returns it either way. Throws std::bad_alloc when there is none.
[[nodiscard]] void* allocate(std::size_t bytes);
void release(void* memory) noexcept;

// A deleter for arrays of trivial elements made with allocate().
struct Release {
    void operator()(void* memory) const noexcept { release(memory); }
};

template <class T>
using Array = std::unique_ptr<T[], Release>;

// An array of `count` elements, uninitialised (T must be trivial).
template <class T>
[[nodiscard]] Array<T> makeArray(std::size_t count)
{
    return Array<T>(static_cast<T*>(allocate(count * sizeof(T))));
}

// For std::vector: buffers from allocate() and release().
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept
    {
    }
    [[nodiscard]] T* allocate(std::size_t count) { return static_cast<T*>(scratch::allocate(count * sizeof(T))); }
    void deallocate(T* memory, std::size_t) noexcept { scratch::release(memory); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept
    {
        return true;
    }
};

template <class T>
using Vector = std::vector<T, Allocator<T>>;

} // namespace scratch

} // namespace quadrix
