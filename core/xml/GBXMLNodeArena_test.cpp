#include "core/xml/GBXMLNodeArena.h"
#include "core/xml/GBXMLNode.h"
#include "core/xml/GBXMLNodeDocument.h"
#include "core/xml/GBXMLNodeElement.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace xml_node_arena_test {

std::shared_ptr<GBXMLNodeDocument> parse(const std::string& text)
{
    auto result = GBXMLNode::XMLDocumentNodeWithData(platform::dataFromString(text));
    EXPECT_TRUE(result.ok()) << text.substr(0, 200);
    return result.ok() ? *result : nullptr;
}

// <list><item n="0">text 0</item>...</list>
std::string listOf(int items)
{
    std::string xml = "<list>";
    for (int i = 0; i < items; ++i)
        xml += "<item n=\"" + std::to_string(i) + "\">text " + std::to_string(i) + "</item>";
    return xml + "</list>";
}

TEST(GBXMLNodeArena, KeptOwnersLiveUntilTheArenaIsFreed)
{
    // With no block left at close, and with one freed after close on
    // another thread; the same owner given twice takes one place.
    for (bool blockOutlivesClose : { false, true }) {
        auto first = std::make_shared<int>(1);
        auto second = std::make_shared<int>(2);
        std::weak_ptr<int> watchFirst = first, watchSecond = second;
        GBXMLNodeArena* arena = GBXMLNodeArena::open(100);
        void* block = arena->allocate(64);
        arena->keepUntilFreed(first);
        arena->keepUntilFreed(std::move(first));
        arena->keepUntilFreed(std::move(second));
        if (!blockOutlivesClose)
            arena->deallocate(block, 64);
        arena->close();
        if (blockOutlivesClose) {
            EXPECT_FALSE(watchFirst.expired());
            EXPECT_FALSE(watchSecond.expired());
            std::thread([&] { arena->deallocate(block, 64); }).join();
        }
        EXPECT_TRUE(watchFirst.expired()) << blockOutlivesClose;
        EXPECT_TRUE(watchSecond.expired()) << blockOutlivesClose;
    }
}

TEST(GBXMLNodeArena, BlocksAreAlignedApartAndFreedWithTheLastOfThemOrAtClose)
{
    const std::size_t before = GBXMLNodeArena::liveArenasForTesting();
    struct Case {
        const char* what;
        bool freeAllBeforeClose;
    };
    for (const Case c : { Case { "freed before close", true }, Case { "freed after close", false } }) {
        GBXMLNodeArena* arena = GBXMLNodeArena::open(100);
        std::vector<std::pair<char*, std::size_t>> blocks;
        // Sizes of every remainder, past the first chunk and one larger
        // than the largest chunk.
        for (std::size_t size : { 1, 8, 15, 16, 17, 144, 176, 200, 3000, 5000 })
            for (int i = 0; i < 40; ++i)
                blocks.emplace_back(static_cast<char*>(arena->allocate(size)), size);
        blocks.emplace_back(static_cast<char*>(arena->allocate(GBXMLNodeArena::kLargestChunk + 1)),
            GBXMLNodeArena::kLargestChunk + 1);
        std::set<std::pair<char*, std::size_t>> sorted(blocks.begin(), blocks.end());
        char* previousEnd = nullptr;
        for (const auto& [block, size] : sorted) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u) << c.what;
            EXPECT_TRUE(previousEnd == nullptr || block >= previousEnd) << c.what << ": blocks overlap";
            previousEnd = block + size;
            block[0] = 'x'; // writable, first and last byte
            block[size - 1] = 'y';
        }
        EXPECT_GT(arena->chunkBytesForTesting(), GBXMLNodeArena::kLargestChunk) << c.what;
        EXPECT_EQ(GBXMLNodeArena::liveArenasForTesting(), before + 1) << c.what;

        std::size_t keep = c.freeAllBeforeClose ? 0 : 1;
        for (std::size_t i = keep; i < blocks.size(); ++i)
            arena->deallocate(blocks[i].first, blocks[i].second);
        EXPECT_EQ(GBXMLNodeArena::liveArenasForTesting(), before + 1) << c.what << ": freed while open";
        arena->close();
        if (keep) {
            EXPECT_EQ(GBXMLNodeArena::liveArenasForTesting(), before + 1) << c.what << ": freed with a block left";
            arena->deallocate(blocks[0].first, blocks[0].second);
        }
        EXPECT_EQ(GBXMLNodeArena::liveArenasForTesting(), before) << c.what;
    }
}

TEST(GBXMLNodeArena, TheNextArenaOnAThreadReusesTheLastOnesChunk)
{
    auto firstBlockOfAFreedArena = [](std::size_t documentBytes) {
        GBXMLNodeArena* arena = GBXMLNodeArena::open(documentBytes);
        void* block = arena->allocate(64);
        arena->deallocate(block, 64);
        arena->close();
        return block;
    };
    // Kept on this thread for the next arena that fits in it.
    void* small = firstBlockOfAFreedArena(100);
    EXPECT_EQ(firstBlockOfAFreedArena(100), small);
    // A larger one is made and kept instead; smaller ones then fit in it.
    void* large = firstBlockOfAFreedArena(GBXMLNodeArena::kLargestChunk);
    EXPECT_EQ(firstBlockOfAFreedArena(100), large);
    EXPECT_EQ(firstBlockOfAFreedArena(GBXMLNodeArena::kLargestChunk), large);
    // An arena freed on another thread leaves its chunk there (and that
    // thread frees it when it ends): this thread's spare stays its own.
    std::thread other([] {
        GBXMLNodeArena* arena = GBXMLNodeArena::open(100);
        arena->deallocate(arena->allocate(64), 64);
        arena->close();
    });
    other.join();
    EXPECT_EQ(firstBlockOfAFreedArena(100), large);
}

TEST(GBXMLNodeArena, ANodeKeptFromADocumentKeepsItsArenaUntilItGoes)
{
    const std::size_t before = GBXMLNodeArena::liveArenasForTesting();
    std::shared_ptr<GBXMLNode> kept;
    {
        auto document = parse(listOf(50));
        ASSERT_TRUE(document);
        EXPECT_EQ(GBXMLNodeArena::liveArenasForTesting(), before + 1);
        EXPECT_EQ(GBXMLNodeArena::current(), nullptr) << "the reader left its arena set";
        kept = document->rootElement()->children()[30];
    }
    EXPECT_EQ(GBXMLNodeArena::liveArenasForTesting(), before + 1);
    EXPECT_EQ(kept->text(), "text 30");
    EXPECT_EQ(std::static_pointer_cast<GBXMLNodeElement>(kept)->attributes().at("n"), "30");
    EXPECT_EQ(kept->parent(), nullptr) << "its element went with the document";
    kept.reset();
    EXPECT_EQ(GBXMLNodeArena::liveArenasForTesting(), before);
}

TEST(GBXMLNodeArena, DocumentsFreedOnOtherThreadsGiveTheirArenasBack)
{
    const std::size_t before = GBXMLNodeArena::liveArenasForTesting();
    constexpr int kDocuments = 8;
    std::vector<std::shared_ptr<GBXMLNodeDocument>> documents;
    for (int i = 0; i < kDocuments; ++i)
        documents.push_back(parse(listOf(200 + i)));
    EXPECT_EQ(GBXMLNodeArena::liveArenasForTesting(), before + kDocuments);
    // Half of each tree goes on one thread, the rest on another, at once.
    std::vector<std::shared_ptr<GBXMLNode>> halves;
    for (auto& document : documents) {
        auto root = document->rootElement();
        for (std::size_t i = 0; i < root->children().size(); i += 2)
            halves.push_back(root->children()[i]);
    }
    std::thread first([documents = std::move(documents)]() mutable { documents.clear(); });
    std::thread second([halves = std::move(halves)]() mutable { halves.clear(); });
    first.join();
    second.join();
    EXPECT_EQ(GBXMLNodeArena::liveArenasForTesting(), before);
}

TEST(GBXMLNodeArena, DocumentsOfEverySizeReadWholeAndLeaveNoArenaBehind)
{
    const std::size_t before = GBXMLNodeArena::liveArenasForTesting();
    // One node, a few, a first chunk outgrown, and many of the largest chunks.
    for (int items : { 0, 3, 400, 60'000 }) {
        auto document = parse(listOf(items));
        ASSERT_TRUE(document);
        auto root = document->rootElement();
        ASSERT_EQ(root->children().size(), static_cast<std::size_t>(items));
        for (int i = 0; i < items; i += items / 3 + 1) {
            auto item = std::static_pointer_cast<GBXMLNodeElement>(root->children()[static_cast<std::size_t>(i)]);
            EXPECT_EQ(item->text(), "text " + std::to_string(i)) << items;
            EXPECT_EQ(item->attributes().at("n"), std::to_string(i)) << items;
        }
        // Nodes added after reading are not the arena's: taken out again,
        // the added one lives on after the arena has gone with the
        // document's own nodes.
        root->addAttributeWithName("added", "yes");
        auto added = root->children().back();
        root->removeChildAtIndex(root->children().size() - 1);
        document.reset();
        root.reset();
        EXPECT_EQ(GBXMLNodeArena::liveArenasForTesting(), before) << items;
        EXPECT_EQ(added->text(), "yes");
    }
}

TEST(GBXMLNodeArena, ChildListsReadFromADocumentGrowAndShrinkAfterwards)
{
    const std::size_t before = GBXMLNodeArena::liveArenasForTesting();
    auto document = parse(listOf(30));
    ASSERT_TRUE(document);
    auto root = document->rootElement();
    // Each list read (in the arena) grows past its room on the heap, is
    // shrunk again, and goes with the document on another thread.
    for (const auto& child : root->children()) {
        auto item = std::static_pointer_cast<GBXMLNodeElement>(child);
        for (int i = 0; i < 20; ++i)
            item->addChild(GBXMLNode::XMLElementNodeWithName("added" + std::to_string(i)));
        item->removeChildAtIndex(0);
        ASSERT_EQ(item->children().size(), 21u); // its text and the 20 added
        EXPECT_EQ(item->children().back()->localName(), "added19");
    }
    root->removeChildAtIndex(5);
    EXPECT_EQ(root->children().size(), 29u);
    std::thread([document = std::move(document), root = std::move(root)]() mutable {
        root.reset();
        document.reset();
    }).join();
    EXPECT_EQ(GBXMLNodeArena::liveArenasForTesting(), before);
}

TEST(GBXMLNodeArena, RefusedDocumentsLeaveNoArenaBehind)
{
    const std::size_t before = GBXMLNodeArena::liveArenasForTesting();
    std::string deep;
    for (std::size_t i = 0; i <= GBXMLNodeDocument::kMaximumDepth; ++i)
        deep += "<d>";
    const std::string cases[] = {
        "<a><b>1</b><c>2</a>", // not well-formed after some nodes
        "<a><b>" + std::string(GBXMLNodeDocument::kMaximumTextLength + 1, 'x') + "</b></a>", // text past its limit
        "<a><" + std::string(GBXMLNodeDocument::kMaximumNameLength + 1, 'n') + "/></a>", // name past its limit
        deep, // nested past the limit
        "<a>\x01</a>", // a character XML cannot carry
    };
    for (const auto& xml : cases) {
        auto result = GBXMLNode::XMLDocumentNodeWithData(platform::dataFromString(xml));
        EXPECT_FALSE(result.ok()) << xml.substr(0, 40);
        EXPECT_EQ(GBXMLNodeArena::liveArenasForTesting(), before) << xml.substr(0, 40);
        EXPECT_EQ(GBXMLNodeArena::current(), nullptr);
    }
}

} // namespace xml_node_arena_test
