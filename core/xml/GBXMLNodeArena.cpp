#include "core/xml/GBXMLNodeArena.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#ifdef GBXML_NODE_ARENA_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace gbxml_node_arena {

[[gnu::tls_model("initial-exec")]] thread_local GBXMLNodeArena* t_current = nullptr;

std::atomic<std::size_t> g_liveArenas { 0 };

void poisonBytes([[maybe_unused]] void* memory, [[maybe_unused]] std::size_t size)
{
#ifdef GBXML_NODE_ARENA_POISONS
    ASAN_POISON_MEMORY_REGION(memory, size);
#endif
}

void unpoisonBytes([[maybe_unused]] void* memory, [[maybe_unused]] std::size_t size)
{
#ifdef GBXML_NODE_ARENA_POISONS
    ASAN_UNPOISON_MEMORY_REGION(memory, size);
#endif
}

// A chunk given back to the allocator, readable again first.
void freeChunk(void* memory, std::size_t bytes)
{
    if (!memory)
        return;
    unpoisonBytes(memory, bytes);
    ::operator delete(memory);
}

// Nodes take up to about ten times the bytes of the text they are read from.
constexpr std::size_t kNodeBytesPerDocumentByte = 10;

// One chunk kept on each thread for the next document read there, so that
// a small document costs no allocation of its own: the largest chunk of
// the last arena freed on the thread. Trivially destructible, so it can
// still be asked after the thread's other objects are gone; `ended` says
// the thread has let it go.
struct Spare {
    void* memory;
    std::size_t bytes;
    bool ended;
};
[[gnu::tls_model("initial-exec")]] thread_local Spare t_spare {};

// Frees the spare chunk when the thread ends.
struct SpareReaper {
    ~SpareReaper()
    {
        freeChunk(t_spare.memory, t_spare.bytes);
        t_spare = { nullptr, 0, true };
    }
};

// Keeps the chunk at `memory` (poisoned) as the spare when it is larger
// than the one kept; the other goes.
void keepOrFree(void* memory, std::size_t bytes)
{
    Spare& spare = t_spare;
    if (spare.ended || bytes <= spare.bytes) {
        freeChunk(memory, bytes);
        return;
    }
    if (!spare.memory) {
        thread_local SpareReaper reaper; // registers the release at the thread's end
        (void)reaper;
    }
    freeChunk(spare.memory, spare.bytes);
    spare.memory = memory;
    spare.bytes = bytes;
}

// The spare chunk when it holds at least `bytes`, else null.
void* takeSpare(std::size_t bytes, std::size_t& spareBytes)
{
    Spare& spare = t_spare;
    if (!spare.memory || spare.bytes < bytes)
        return nullptr;
    void* memory = spare.memory;
    spareBytes = spare.bytes;
    spare.memory = nullptr;
    spare.bytes = 0;
    return memory;
}

} // namespace gbxml_node_arena

void GBXMLNodeArena::poison(void* memory, std::size_t size)
{
    gbxml_node_arena::poisonBytes(memory, size);
}

void GBXMLNodeArena::unpoison(void* memory, std::size_t size)
{
    gbxml_node_arena::unpoisonBytes(memory, size);
}

GBXMLNodeArena* GBXMLNodeArena::open(std::size_t documentBytes)
{
    std::size_t estimate = documentBytes > kLargestChunk ? kLargestChunk
                                                         : documentBytes * gbxml_node_arena::kNodeBytesPerDocumentByte;
    return new GBXMLNodeArena(std::clamp(estimate, kSmallestChunk, kLargestChunk));
}

GBXMLNodeArena::GBXMLNodeArena(std::size_t firstChunkBytes)
    : m_nextChunkBytes(firstChunkBytes)
{
    gbxml_node_arena::g_liveArenas.fetch_add(1, std::memory_order_relaxed);
}

GBXMLNodeArena::~GBXMLNodeArena()
{
    while (m_chunks) {
        Chunk* next = m_chunks->next;
        std::size_t bytes = m_chunks->bytes;
        poison(m_chunks, bytes);
        if (bytes <= kLargestChunk)
            gbxml_node_arena::keepOrFree(m_chunks, bytes);
        else
            gbxml_node_arena::freeChunk(m_chunks, bytes);
        m_chunks = next;
    }
    gbxml_node_arena::g_liveArenas.fetch_sub(1, std::memory_order_relaxed);
}

void GBXMLNodeArena::addChunk(std::size_t atLeast)
{
    constexpr std::size_t header = roundedUp(sizeof(Chunk));
    std::size_t bytes = std::max(m_nextChunkBytes, header + atLeast);
    std::size_t spareBytes = 0;
    Chunk* chunk = static_cast<Chunk*>(gbxml_node_arena::takeSpare(bytes, spareBytes));
    if (chunk) {
        unpoison(chunk, spareBytes);
        bytes = spareBytes;
    } else {
        chunk = static_cast<Chunk*>(::operator new(bytes));
    }
    chunk->next = m_chunks;
    chunk->bytes = bytes;
    m_chunks = chunk;
    m_chunkBytes += bytes;
    m_cursor = reinterpret_cast<char*>(chunk) + header;
    m_end = reinterpret_cast<char*>(chunk) + bytes;
    poison(m_cursor, static_cast<std::size_t>(m_end - m_cursor));
    // Each chunk twice the last, so a large document needs few of them.
    m_nextChunkBytes = std::min(m_nextChunkBytes * 2, kLargestChunk);
}

void GBXMLNodeArena::keepUntilFreed(std::shared_ptr<const void> owner)
{
    for (auto& kept : m_keptOwners) {
        if (kept == owner)
            return;
        if (!kept) {
            kept = std::move(owner);
            return;
        }
    }
    // A reader keeping more owners than there are places would let nodes
    // point into freed memory.
    std::abort();
}

void GBXMLNodeArena::close() noexcept
{
    // From "hold less the nodes freed" to "nodes made less those freed".
    std::int64_t release = kReaderHold - m_made;
    if (m_live.fetch_sub(release, std::memory_order_acq_rel) == release)
        delete this;
}

std::size_t GBXMLNodeArena::liveArenasForTesting()
{
    return gbxml_node_arena::g_liveArenas.load(std::memory_order_relaxed);
}

GBXMLNodeArena::Scope::Scope(GBXMLNodeArena* arena)
    : m_previous(gbxml_node_arena::t_current)
{
    gbxml_node_arena::t_current = arena;
}

GBXMLNodeArena::Scope::~Scope()
{
    gbxml_node_arena::t_current = m_previous;
}
