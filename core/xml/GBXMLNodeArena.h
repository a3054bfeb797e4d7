#pragma once
// The memory of one read document's nodes, carved from a few large blocks.
//
// A document read from data is tens of thousands of nodes for a megabyte;
// each made and freed on its own, they cost the C library's allocator
// about as much as reading them. The reader opens an arena for each
// document and makes its nodes there: a node's block is the next bytes of
// the arena's current chunk, and freeing one only counts it. The arena
// gives its chunks back once the reader has closed it and the last of its
// nodes is gone, on whichever thread that happens: a single node kept
// from a document keeps the whole document's chunks.
//
// Only the reader's thread makes nodes in an arena, and only while it is
// open (between open() and close()); nodes leave it from any thread. Under
// AddressSanitizer a freed node's bytes are poisoned, so use after free is
// still caught.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define GBXML_NODE_ARENA_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GBXML_NODE_ARENA_POISONS 1
#endif
#endif

class GBXMLNodeArena;

namespace gbxml_node_arena {
// Initial-exec: the library is loaded with the program, so the pointer
// sits in the thread's static block and is read without a call.
[[gnu::tls_model("initial-exec")]] extern thread_local GBXMLNodeArena* t_current;
} // namespace gbxml_node_arena

class GBXMLNodeArena {
public:
    // The first chunk's size follows the document's; none is larger than
    // kLargestChunk, and none smaller than kSmallestChunk.
    static constexpr std::size_t kSmallestChunk = 4 * 1024;
    static constexpr std::size_t kLargestChunk = 64 * 1024;

    // An open arena for a document of `documentBytes`.
    [[nodiscard]] static GBXMLNodeArena* open(std::size_t documentBytes);

    // Reader's thread, while open: `size` bytes aligned for any node.
    [[nodiscard]] void* allocate(std::size_t size)
    {
        size = roundedUp(size);
        if (static_cast<std::size_t>(m_end - m_cursor) < size) [[unlikely]]
            addChunk(size);
        void* block = m_cursor;
        m_cursor += size;
        ++m_made;
#ifdef GBXML_NODE_ARENA_POISONS
        unpoison(block, size);
#endif
        return block;
    }
    // Any thread: the block of one node made here.
    void deallocate([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) noexcept
    {
#ifdef GBXML_NODE_ARENA_POISONS
        poison(block, roundedUp(size));
#endif
        if (m_live.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    // Reader's thread, while open: `owner` lives until the arena is freed,
    // for what the nodes point into without owning it (their names). At
    // most kKeptOwners different owners.
    void keepUntilFreed(std::shared_ptr<const void> owner);
    static constexpr std::size_t kKeptOwners = 2;

    // Reader's thread: no more nodes are made here. The arena is freed now
    // if none of its nodes is left, else when the last goes.
    void close() noexcept;

    // Arenas not freed yet, in the whole process.
    [[nodiscard]] static std::size_t liveArenasForTesting();
    // Bytes of chunks this arena holds.
    [[nodiscard]] std::size_t chunkBytesForTesting() const { return m_chunkBytes; }

    // The arena the calling thread's reader makes nodes in, or null.
    [[nodiscard]] static GBXMLNodeArena* current() { return gbxml_node_arena::t_current; }

    // Makes nodes on this thread in `arena` while it lives.
    class Scope {
    public:
        explicit Scope(GBXMLNodeArena* arena);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        GBXMLNodeArena* m_previous;
    };

private:
    struct Chunk {
        Chunk* next;
        std::size_t bytes; // including this header
    };

    explicit GBXMLNodeArena(std::size_t firstChunkBytes);
    ~GBXMLNodeArena();
    GBXMLNodeArena(const GBXMLNodeArena&) = delete;
    GBXMLNodeArena& operator=(const GBXMLNodeArena&) = delete;

    void addChunk(std::size_t atLeast);
    static void poison(void* memory, std::size_t size);
    static void unpoison(void* memory, std::size_t size);

    // Every block starts where any node may.
    static constexpr std::size_t roundedUp(std::size_t size)
    {
        constexpr std::size_t alignment = alignof(std::max_align_t);
        return (size + alignment - 1) & ~(alignment - 1);
    }

    // The reader's hold on the arena while it is open, larger than any
    // number of nodes: nodes freed meanwhile cannot bring the count to 0.
    static constexpr std::int64_t kReaderHold = std::int64_t(1) << 62;

    // kReaderHold less the nodes freed while open; the nodes left after.
    std::atomic<std::int64_t> m_live { kReaderHold };
    std::int64_t m_made { 0 }; // reader's thread only
    Chunk* m_chunks { nullptr };
    char* m_cursor { nullptr };
    char* m_end { nullptr };
    std::size_t m_nextChunkBytes;
    std::size_t m_chunkBytes { 0 };
    std::shared_ptr<const void> m_keptOwners[kKeptOwners];
};

namespace gbxml_node_arena {

// For std::allocate_shared: a node and its counts in the arena.
template <class T>
struct Allocator {
    using value_type = T;
    explicit Allocator(GBXMLNodeArena* owner) noexcept : arena(owner) { }
    template <class U>
    Allocator(const Allocator<U>& other) noexcept : arena(other.arena) { }

    T* allocate(std::size_t n) { return static_cast<T*>(arena->allocate(n * sizeof(T))); }
    void deallocate(T* memory, std::size_t n) noexcept { arena->deallocate(memory, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>& other) const noexcept { return arena == other.arena; }

    GBXMLNodeArena* arena;
};

// For the children lists of elements: from the arena of the document
// being read on this thread, else from operator new. Each block starts
// with the arena it came from (null for none), so that it goes back to the
// right place from any thread, also when a list read from a document grows
// later.
template <class T>
struct ListAllocator {
    using value_type = T;
    static constexpr std::size_t kHeader = alignof(std::max_align_t);
    static_assert(alignof(T) <= kHeader && sizeof(GBXMLNodeArena*) <= kHeader);

    ListAllocator() = default;
    template <class U>
    ListAllocator(const ListAllocator<U>&) noexcept { }

    T* allocate(std::size_t n)
    {
        if (n > (std::size_t(-1) - kHeader) / sizeof(T))
            throw std::bad_array_new_length();
        std::size_t bytes = kHeader + n * sizeof(T);
        GBXMLNodeArena* arena = t_current;
        void* block = arena ? arena->allocate(bytes) : ::operator new(bytes);
        *static_cast<GBXMLNodeArena**>(block) = arena;
        return reinterpret_cast<T*>(static_cast<char*>(block) + kHeader);
    }
    void deallocate(T* memory, std::size_t n) noexcept
    {
        char* block = reinterpret_cast<char*>(memory) - kHeader;
        GBXMLNodeArena* arena = *reinterpret_cast<GBXMLNodeArena**>(block);
        if (arena)
            arena->deallocate(block, kHeader + n * sizeof(T));
        else
            ::operator delete(block);
    }
    template <class U>
    bool operator==(const ListAllocator<U>&) const noexcept { return true; }
};

} // namespace gbxml_node_arena
