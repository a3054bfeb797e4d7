#include "libQuadrixKernel/common/ScratchArena.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/graphics/HugePages.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUADRIX_SCRATCH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUADRIX_SCRATCH_ASAN 1
#endif
#endif
#ifdef QUADRIX_SCRATCH_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace quadrix {

namespace scratch_arena {

// Blocks below this size come from the heap's own free lists anyway; blocks
// from 4 MiB get huge pages advised on their own (platform::adviseHugePages).
constexpr std::size_t kSmallest = 64 * 1024;
constexpr std::size_t kLargest = 4 * 1024 * 1024;
// Address space only: pages are made when first written.
constexpr std::size_t kReserve = 64 * 1024 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kAlignment = 64;
// Under AddressSanitizer the arena keeps what is not handed out poisoned,
// and a poisoned gap after every block, so overruns are caught as on the
// heap.
#ifdef QUADRIX_SCRATCH_ASAN
constexpr std::size_t kGap = 64;
inline void poison(void* p, std::size_t bytes) { ASAN_POISON_MEMORY_REGION(p, bytes); }
inline void unpoison(void* p, std::size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(p, bytes); }
#else
constexpr std::size_t kGap = 0;
inline void poison(void*, std::size_t) { }
inline void unpoison(void*, std::size_t) { }
#endif

} // namespace scratch_arena

// One mapping, handed out in address order; a released block is reused by
// a later one that fits, and the top shrinks as its last blocks go back.
class ScratchArena {
public:
    ScratchArena()
    {
        using namespace scratch_arena;
        void* mapping = ::mmap(nullptr, kReserve + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapping == MAP_FAILED)
            return;
        m_mapping = static_cast<std::uint8_t*>(mapping);
        const auto start = reinterpret_cast<std::uintptr_t>(m_mapping);
        m_base = reinterpret_cast<std::uint8_t*>((start + kHugePage - 1) & ~(kHugePage - 1));
#ifdef MADV_HUGEPAGE
        (void)::madvise(m_base, kReserve, MADV_HUGEPAGE);
#endif
        poison(m_base, kReserve);
    }

    ~ScratchArena()
    {
        for (const Block& b : m_blocks)
            if (b.live) {
#ifndef NDEBUG
                std::fprintf(stderr, "quadrix::ScratchScope closed with a buffer of %zu bytes still in use\n", b.size);
                std::abort();
#else
                return; // kept mapped rather than pulled from under its user
#endif
            }
        if (m_mapping) {
            scratch_arena::unpoison(m_base, scratch_arena::kReserve);
            ::munmap(m_mapping, scratch_arena::kReserve + scratch_arena::kHugePage);
        }
    }

    ScratchArena(const ScratchArena&) = delete;
    ScratchArena& operator=(const ScratchArena&) = delete;

    void* take(std::size_t bytes) noexcept
    {
        using namespace scratch_arena;
        if (!m_base || bytes < kSmallest || bytes >= kLargest)
            return nullptr;
        const std::size_t size = (bytes + kGap + kAlignment - 1) & ~(kAlignment - 1);
        for (Block& b : m_blocks)
            if (!b.live && b.size >= size) {
                b.live = true;
                unpoison(m_base + b.offset, bytes);
                return m_base + b.offset;
            }
        if (kReserve - m_top < size)
            return nullptr;
        try {
            m_blocks.push_back({ m_top, size, true });
        } catch (...) {
            return nullptr;
        }
        m_top += size;
        unpoison(m_base + m_blocks.back().offset, bytes);
        return m_base + m_blocks.back().offset;
    }

    bool owns(const void* memory) const noexcept
    {
        const auto* p = static_cast<const std::uint8_t*>(memory);
        return m_base && p >= m_base && p < m_base + scratch_arena::kReserve;
    }

    void give(void* memory) noexcept
    {
        const auto offset = static_cast<std::size_t>(static_cast<std::uint8_t*>(memory) - m_base);
        for (Block& b : m_blocks)
            if (b.offset == offset) {
                b.live = false;
                scratch_arena::poison(m_base + b.offset, b.size);
            }
        while (!m_blocks.empty() && !m_blocks.back().live) {
            m_top = m_blocks.back().offset;
            m_blocks.pop_back();
        }
    }

private:
    struct Block {
        std::size_t offset;
        std::size_t size;
        bool live;
    };

    std::uint8_t* m_mapping { nullptr };
    std::uint8_t* m_base { nullptr }; // m_mapping rounded up to a huge page
    std::size_t m_top { 0 };
    std::vector<Block> m_blocks;
};

namespace scratch_arena {

thread_local ScratchArena* t_current = nullptr;

} // namespace scratch_arena

ScratchScope::ScratchScope()
{
    if (scratch_arena::t_current)
        return;
    m_arena = std::make_unique<ScratchArena>();
    scratch_arena::t_current = m_arena.get();
}

ScratchScope::~ScratchScope()
{
    if (!m_arena)
        return;
    scratch_arena::t_current = nullptr;
    m_arena.reset();
}

namespace scratch {

void* take(std::size_t bytes) noexcept { return scratch_arena::t_current ? scratch_arena::t_current->take(bytes) : nullptr; }

bool owns(const void* memory) noexcept { return memory && scratch_arena::t_current && scratch_arena::t_current->owns(memory); }

void give(void* memory) noexcept { scratch_arena::t_current->give(memory); }

void* allocate(std::size_t bytes)
{
    if (void* memory = take(bytes))
        return memory;
    if (void* memory = platform::allocatePixelBuffer(bytes))
        return memory;
    throw std::bad_alloc();
}

void release(void* memory) noexcept
{
    if (!memory)
        return;
    if (owns(memory))
        give(memory);
    else
        std::free(memory);
}

} // namespace scratch

} // namespace quadrix
