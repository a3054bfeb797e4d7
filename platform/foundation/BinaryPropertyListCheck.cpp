/*
 * Checks property list data for structure and nesting before a parser has to deal with it. The
 * binary check validates the trailer first, because later reads rely on its sizes and counts, then
 * walks the objects depth first from the top one. The walk keeps its own stack and remembers
 * finished objects, so deep nesting does not use up the call stack and shared objects are walked
 * once but counted at each use. For XML, a plain text scan measures how deeply arrays and
 * dictionaries nest.
 */
#include "platform/foundation/BinaryPropertyListCheck.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::detail {

namespace {

constexpr std::size_t kHeaderLength = 8;
constexpr std::size_t kTrailerLength = 32;

struct Layout {
    const std::uint8_t* bytes { nullptr };
    std::uint64_t objectsEnd { 0 }; // start of the offset table
    std::uint64_t objectCount { 0 };
    std::uint64_t offsetTable { 0 };
    unsigned offsetSize { 0 };
    unsigned refSize { 0 };
};

// Takes at most 8 bytes, the width of the result: bytes 01 02 give 0x0102, or 258.
std::uint64_t readBigEndian(const std::uint8_t* p, unsigned size)
{
    std::uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i)
        value = value << 8 | p[i];
    return value;
}

// Children of one object: `count` references starting at `refs`; for a
// dictionary the first half are its keys. For a string, where its text is.
struct Node {
    std::uint64_t refs { 0 };
    std::uint64_t count { 0 };
    bool isDictionary { false };
    unsigned type { 0 };
    std::uint64_t text { 0 };
    std::uint64_t textLength { 0 };
};

// Checks the object at `index` and finds its references; false when its
// bytes run past the object area.
bool examine(const Layout& layout, std::uint64_t index, Node& node, std::string& why)
{
    // The caller must have checked index against objectCount; only then does this entry lie inside
    // the offset table.
    std::uint64_t offset = readBigEndian(layout.bytes + layout.offsetTable + index * layout.offsetSize, layout.offsetSize);
    if (offset < kHeaderLength || offset >= layout.objectsEnd) {
        why = "object offset out of range";
        return false;
    }
    // The high half is the type and the low half a size or length: 0x53 is a type 5 string of 3
    // bytes.
    const std::uint8_t marker = layout.bytes[offset];
    const unsigned type = marker >> 4;
    const unsigned info = marker & 0x0F;
    std::uint64_t position = offset + 1;
    std::uint64_t length = info;
    node = {};

    // Subtracts from the end instead of adding to position, so a huge size cannot wrap around and
    // appear to fit.
    auto fits = [&](std::uint64_t size) {
        return size <= layout.objectsEnd && position <= layout.objectsEnd - size;
    };
    // A low half of 15 means the length follows as an integer object: 5F 10 20 is a string of
    // 0x20, or 32, bytes. On success position stands at the first content byte.
    auto readLength = [&]() {
        if (info != 0x0F)
            return true;
        if (!fits(1))
            return false;
        std::uint8_t intMarker = layout.bytes[position];
        unsigned power = intMarker & 0x0F;
        if ((intMarker >> 4) != 0x1 || power > 3)
            return false;
        unsigned size = 1u << power;
        position += 1;
        if (!fits(size))
            return false;
        length = readBigEndian(layout.bytes + position, size);
        position += size;
        return true;
    };

    bool ok = true;
    switch (type) {
    case 0x0: ok = true; break; // null, booleans, fill
    case 0x1: ok = info <= 4 && fits(std::uint64_t(1) << info); break;
    case 0x2: ok = info >= 2 && info <= 3 && fits(std::uint64_t(1) << info); break;
    case 0x3: ok = info == 3 && fits(8); break;
    case 0x4:
    case 0x5:
    case 0x7: ok = readLength() && fits(length); node.text = position; node.textLength = length; break;
    case 0x6:
        // The length counts two-byte units, so it is tested against half the range before
        // doubling.
        ok = readLength() && length <= UINT64_MAX / 2 && fits(length * 2);
        node.text = position;
        node.textLength = length * 2;
        break;
    case 0x8: ok = fits(info + 1); break;
    case 0xA:
    case 0xC:
    case 0xD: {
        ok = readLength();
        // The doubling may wrap for a huge dictionary; the next test then rejects the object
        // before the product is used.
        std::uint64_t refs = type == 0xD ? length * 2 : length;
        if (ok && (type == 0xD && length > UINT64_MAX / 2))
            ok = false;
        if (ok && refs > UINT64_MAX / layout.refSize)
            ok = false;
        ok = ok && fits(refs * layout.refSize);
        node.refs = position;
        node.count = refs;
        // A dictionary of 3 pairs has 6 references: 0 to 2 are the keys, 3 to 5 the values.
        node.isDictionary = type == 0xD;
        break;
    }
    default: ok = false; break;
    }
    node.type = type;
    if (!ok)
        why = "object runs past the end of the object area or has an unknown type";
    return ok;
}

// Dictionary keys must be strings without NUL characters: the parser
// cannot represent anything else and stops the process on it.
bool keyIsSound(const Layout& layout, std::uint64_t index, std::string& why)
{
    Node key;
    if (!examine(layout, index, key, why))
        return false;
    // Set ahead of the tests, so it also holds text when the key is accepted; callers read it only
    // on false.
    why = "dictionary key is not a plain string";
    if (key.type == 0x5)
        return std::memchr(layout.bytes + key.text, 0, key.textLength) == nullptr;
    if (key.type == 0x6) {
        // Both bytes of a unit must be zero to make a NUL; the letter A is 00 41 and passes.
        for (std::uint64_t i = 0; i < key.textLength; i += 2) {
            if (layout.bytes[key.text + i] == 0 && layout.bytes[key.text + i + 1] == 0)
                return false;
        }
        return true;
    }
    return false;
}

// One container on the path being walked. nodes and height include the container itself, hence
// they start at 1, and grow as children finish.
struct Frame {
    std::uint64_t index;
    Node node;
    std::uint64_t next { 0 };
    std::uint64_t nodes { 1 };
    unsigned height { 1 };
};

} // namespace

// Returns an empty string when the list is accepted, otherwise the reason it is not.
std::string checkBinaryPropertyList(const std::uint8_t* bytes, std::size_t length, int maximumDepth,
    std::uint64_t maximumNodes)
{
    if (length < kHeaderLength + kTrailerLength || std::memcmp(bytes, "bplist00", 8) != 0)
        return "not a binary property list or too short";
    const std::uint8_t* trailer = bytes + length - kTrailerLength;
    Layout layout;
    layout.bytes = bytes;
    layout.offsetSize = trailer[6];
    layout.refSize = trailer[7];
    layout.objectCount = readBigEndian(trailer + 8, 8);
    const std::uint64_t top = readBigEndian(trailer + 16, 8);
    layout.offsetTable = readBigEndian(trailer + 24, 8);
    layout.objectsEnd = layout.offsetTable;

    if (layout.offsetSize < 1 || layout.offsetSize > 8 || layout.refSize < 1 || layout.refSize > 8)
        return "bad offset or reference size";
    const std::uint64_t tableArea = length - kTrailerLength;
    if (layout.offsetTable < kHeaderLength || layout.offsetTable > tableArea)
        return "offset table out of range";
    // Dividing avoids an overflow, and the bound also keeps the per-object vectors below in
    // proportion to the input's length.
    if (layout.objectCount == 0 || layout.objectCount > (tableArea - layout.offsetTable) / layout.offsetSize)
        return "object count does not fit the offset table";
    if (top >= layout.objectCount)
        return "top object out of range";

    // kOpen marks objects on the current path, so meeting one again is a cycle; meeting a kDone
    // one is ordinary sharing.
    enum : std::uint8_t { kNew, kOpen, kDone };
    std::vector<std::uint8_t> state(layout.objectCount, kNew);
    std::vector<std::uint64_t> nodes(layout.objectCount, 0);
    std::vector<unsigned> heights(layout.objectCount, 0);
    std::string why;

    std::vector<Frame> stack;
    Node rootNode;
    if (!examine(layout, top, rootNode, why))
        return why;
    stack.push_back(Frame { top, rootNode });
    state[top] = kOpen;

    // The parent must be on top of the stack, since the depth test adds the containers above it. A
    // finished child of 4 nodes and height 2, referenced twice, gives its parent 1 + 4 + 4 = 9
    // nodes and height 3. Counting every use catches small input that expands enormously through
    // sharing.
    auto addChild = [&](Frame& parent, std::uint64_t childNodes, unsigned childHeight) {
        parent.nodes += childNodes;
        parent.height = std::max(parent.height, childHeight + 1);
        if (parent.nodes > maximumNodes)
            return std::string("too many nodes");
        if (stack.size() - 1 + parent.height > static_cast<std::size_t>(maximumDepth))
            return std::string("nested too deeply");
        return std::string();
    };

    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.node.count) {
            // Copied because pop_back() destroys the frame that the reference names.
            Frame done = frame;
            stack.pop_back();
            state[done.index] = kDone;
            nodes[done.index] = done.nodes;
            heights[done.index] = done.height;
            if (!stack.empty()) {
                if (auto error = addChild(stack.back(), done.nodes, done.height); !error.empty())
                    return error;
            }
            continue;
        }
        std::uint64_t child = readBigEndian(bytes + frame.node.refs + frame.next * layout.refSize, layout.refSize);
        frame.next += 1;
        if (child >= layout.objectCount)
            return "reference out of range";
        // next has already moved on, so with 6 references the values 1 to 3 denote keys.
        if (frame.node.isDictionary && frame.next <= frame.node.count / 2 && !keyIsSound(layout, child, why))
            return why;
        if (state[child] == kOpen)
            return "reference cycle";
        if (state[child] == kDone) {
            if (auto error = addChild(frame, nodes[child], heights[child]); !error.empty())
                return error;
            continue;
        }
        Node node;
        if (!examine(layout, child, node, why))
            return why;
        // Empty containers end up here as well as plain values, and need no frame.
        if (node.count == 0) {
            state[child] = kDone;
            nodes[child] = 1;
            heights[child] = 1;
            if (auto error = addChild(frame, 1, 1); !error.empty())
                return error;
            continue;
        }
        if (stack.size() >= static_cast<std::size_t>(maximumDepth))
            return "nested too deeply";
        state[child] = kOpen;
        // May move the stack's storage, so frame must not be used after this.
        stack.push_back(Frame { child, node });
    }
    return {};
}

// Stops at the first depth beyond limit, so a result above limit means too deep, not the full
// depth. "<array><array></array></array>" gives 2.
int xmlPropertyListDepth(const char* text, std::size_t length, int limit)
{
    int depth = 0;
    int deepest = 0;
    auto startsWith = [&](std::size_t at, const char* word) {
        std::size_t n = std::strlen(word);
        // Also guarantees a character after the word, which must end the name: "<dictionary>" is
        // not taken for "dict".
        if (at + n >= length || std::memcmp(text + at, word, n) != 0)
            return false;
        char after = text[at + n];
        return after == '>' || after == ' ' || after == '\t' || after == '\n' || after == '\r' || after == '/';
    };
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != '<')
            continue;
        std::size_t at = i + 1;
        bool closing = at < length && text[at] == '/';
        if (closing)
            ++at;
        if (!startsWith(at, "array") && !startsWith(at, "dict"))
            continue;
        const void* end = std::memchr(text + at, '>', length - at);
        if (!end)
            break;
        bool selfClosing = static_cast<const char*>(end)[-1] == '/';
        // Held at zero so that stray closing tags cannot offset later opening ones.
        if (closing)
            depth = std::max(0, depth - 1);
        else if (!selfClosing)
            deepest = std::max(deepest, ++depth);
        if (deepest > limit)
            return deepest;
    }
    return deepest;
}

} // namespace platform::detail
