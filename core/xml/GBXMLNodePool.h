#pragma once
// Blocks for the nodes the XML reader makes, kept per thread for reuse.
//
// A document of a few kilobytes is a hundred nodes made and freed together,
// each block too large for the C library's small-block caches; freed in a
// row they go back to its general lists, and the next document's nodes are
// carved from them again, at several times the cost of the tree's own work.
// Here each thread keeps up to kKeptBlocks freed blocks of each node size
// and hands them out again. A node may be freed on another thread than the
// one that made it: the block then joins that thread's list. Blocks come
// from and go back to operator new and delete, so they may be freed
// anywhere; the lists are freed when their thread ends.
//
// Under AddressSanitizer every block goes straight to the allocator, so
// that use after free is still caught.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "core/xml/GBXMLNodeArena.h"

#if defined(__SANITIZE_ADDRESS__)
#define GBXML_NODE_POOL_ENABLED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GBXML_NODE_POOL_ENABLED 0
#endif
#endif
#ifndef GBXML_NODE_POOL_ENABLED
#define GBXML_NODE_POOL_ENABLED 1
#endif

namespace gbxml_node_pool {

inline constexpr std::size_t kKeptBlocks = 4096;

// The freed blocks of one size on the calling thread, in one trivially
// destructible record (one look-up of the thread's storage per block), so
// it can still be asked after the thread's other objects are gone; `ended`
// says the thread has let its blocks go.
template <std::size_t Size>
struct FreeBlocks {
    struct Block {
        Block* next;
    };
    static_assert(Size >= sizeof(Block));

    struct List {
        Block* head;
        std::size_t count;
        bool ended;
    };
    // Initial-exec: the library is loaded with the program, so the list sits
    // in the thread's static block and is reached without a call.
    [[gnu::tls_model("initial-exec")]] static thread_local List t_list;

    // Frees the list when the thread ends.
    struct Reaper {
        ~Reaper()
        {
            List& list = t_list;
            while (list.head) {
                Block* next = list.head->next;
                ::operator delete(list.head);
                list.head = next;
            }
            list.count = 0;
            list.ended = true;
        }
    };

    static void* take()
    {
        List& list = t_list;
        if (Block* block = list.head) {
            list.head = block->next;
            --list.count;
            return block;
        }
        return ::operator new(Size);
    }

    static void give(void* memory)
    {
        List& list = t_list;
        if (list.ended || list.count >= kKeptBlocks) {
            ::operator delete(memory);
            return;
        }
        if (!list.head) {
            // Registers the list's release at the thread's end.
            thread_local Reaper reaper;
            (void)reaper;
        }
        auto* block = static_cast<Block*>(memory);
        block->next = list.head;
        list.head = block;
        ++list.count;
    }
};

template <std::size_t Size>
[[gnu::tls_model("initial-exec")]] thread_local typename FreeBlocks<Size>::List FreeBlocks<Size>::t_list {};

// For std::allocate_shared: single objects from the thread's lists.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept { }

    T* allocate(std::size_t n)
    {
        if (!GBXML_NODE_POOL_ENABLED || n != 1)
            return static_cast<T*>(::operator new(n * sizeof(T)));
        return static_cast<T*>(FreeBlocks<sizeof(T)>::take());
    }
    void deallocate(T* memory, std::size_t n) noexcept
    {
        if (!GBXML_NODE_POOL_ENABLED || n != 1) {
            ::operator delete(memory);
            return;
        }
        FreeBlocks<sizeof(T)>::give(memory);
    }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept { return true; }
};

} // namespace gbxml_node_pool

// A node of the reader's trees: in the arena of the document being read
// on this thread, else in a block from the thread's lists.
template <class Node, class... Args>
std::shared_ptr<Node> GBXMLMakePooledNode(Args&&... args)
{
    if (GBXMLNodeArena* arena = GBXMLNodeArena::current())
        return std::allocate_shared<Node>(gbxml_node_arena::Allocator<Node>(arena), std::forward<Args>(args)...);
    return std::allocate_shared<Node>(gbxml_node_pool::Allocator<Node>(), std::forward<Args>(args)...);
}
