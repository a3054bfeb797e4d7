#pragma once
// Text with attributes over byte ranges of its UTF-8 string: font, colour,
// underline and link. Ranges without a font or colour take the defaults of
// whoever draws the text.
// A value: copies may go to any thread; one instance is not changed on
// one thread while another uses it.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"

namespace platform {

struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> color;
    std::optional<Color> backgroundColor;
    bool underline { false };
    // A link target; the link label finds it under a tap.
    std::optional<std::string> link;
};

struct AttributeRun {
    std::size_t start { 0 }; // byte offset in the UTF-8 string
    std::size_t length { 0 };
    TextAttributes attributes;
};

class AttributedString {
public:
    AttributedString() = default;
    AttributedString(std::string text) : m_text(std::move(text)) { }
    AttributedString(std::string text, TextAttributes attributes);

    const std::string& string() const { return m_text; }
    std::size_t length() const { return m_text.size(); }
    const std::vector<AttributeRun>& runs() const { return m_runs; }
    bool empty() const { return m_text.empty(); }

    void append(const std::string& text, const TextAttributes& attributes = {});
    void append(const AttributedString& other);
    // Later runs win where they overlap earlier ones.
    void addAttributes(std::size_t start, std::size_t length, const TextAttributes& attributes);
    // The merged attributes at a byte offset.
    TextAttributes attributesAt(std::size_t offset) const;
    // Runs that carry a link, in order.
    std::vector<AttributeRun> links() const;

    bool operator==(const AttributedString& other) const { return m_text == other.m_text && m_runs.size() == other.m_runs.size(); }

private:
    std::string m_text;
    std::vector<AttributeRun> m_runs;
};

} // namespace platform
