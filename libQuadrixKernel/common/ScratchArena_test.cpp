// The kernel's per-call working memory: medium blocks from the thread's
// arena while a scope is open and reused as they are released; everything
// else, and everything outside a scope, from the heap.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>

#include "libQuadrixKernel/common/Image.h"
#include "libQuadrixKernel/common/ScratchArena.h"

namespace scratch_arena_test {

using namespace quadrix;

constexpr std::size_t kMedium = 256 * 1024;

TEST(KernelScratchArena, MediumBlocksComeFromTheOpenScopeAndAreReused)
{
    void* outside = scratch::allocate(kMedium);
    EXPECT_FALSE(scratch::owns(outside));
    {
        const ScratchScope scope;
        const struct {
            std::size_t bytes;
            bool fromArena;
        } sizes[] = { { 1024, false }, { 64 * 1024, true }, { kMedium, true }, { 3 * 1024 * 1024, true }, { 4 * 1024 * 1024, false } };
        for (const auto& size : sizes) {
            void* block = scratch::allocate(size.bytes);
            EXPECT_EQ(scratch::owns(block), size.fromArena) << size.bytes;
            std::memset(block, 0xA5, size.bytes); // all of it is usable
            scratch::release(block);
        }
        // Released blocks serve later ones of their size or less; a nested
        // scope shares the arena.
        void* first = scratch::allocate(kMedium);
        void* second = scratch::allocate(kMedium);
        EXPECT_NE(first, second);
        scratch::release(first);
        {
            const ScratchScope nested;
            void* again = scratch::allocate(kMedium / 2);
            EXPECT_EQ(again, first);
            scratch::release(again);
        }
        EXPECT_TRUE(scratch::owns(second));
        scratch::release(second);
        // Memory from the heap made before the scope goes back to the heap.
        scratch::release(outside);
        // Another thread has no arena of its own.
        bool otherFromArena = true;
        std::thread([&] {
            void* block = scratch::allocate(kMedium);
            otherFromArena = scratch::owns(block);
            scratch::release(block);
        }).join();
        EXPECT_FALSE(otherFromArena);
    }
    void* after = scratch::allocate(kMedium);
    EXPECT_FALSE(scratch::owns(after));
    scratch::release(after);
}

// Images made in a scope keep their pixels there; a buffer made to be
// handed over comes from the heap and can leave the call.
TEST(KernelScratchArena, ImageBuffers)
{
    platform::PixelMemory handedOver;
    {
        const ScratchScope scope;
        GRAYImage medium(512, 512);
        EXPECT_TRUE(scratch::owns(medium.data()));
        EXPECT_FALSE(medium.releaseBuffer()) << "scratch memory stays in the call";
        GRAYImage page(512, 512);
        page.allocateWithCapacity(512 * 512 * 4);
        EXPECT_FALSE(scratch::owns(page.data()));
        handedOver = page.releaseBuffer();
        EXPECT_TRUE(handedOver);
        EXPECT_FALSE(page.hasBuffer());
    }
    handedOver[512 * 512 * 4 - 1] = 1;
}

} // namespace scratch_arena_test
