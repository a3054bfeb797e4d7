/*
 * Swaps the fonts of labels and text fields face by face, judging the current face only from words
 * in the font's name. The single setters go through apply and change one view at once, while the
 * appearance functions install a filter on both classes that runs moved on fonts. Both ways share
 * the test in applies and keep the point size. A separate helper lays out a label's text to find
 * the box of one character.
 */
#include "ui/UILabel+FontAdditions.h"

#include <limits>
#include <utility>

#include "core/values/NSString+MPExtension.h"
#include "platform/graphics/TextLayout.h"

namespace UILabel_FontAdditions {

namespace font_additions_detail {

enum class Face { Regular, Bold, Light, LightItalic };

bool has(const std::string& name, const char* part)
{
    return NSString_MPExtension::containsSubstring(name, part, NSString_MPExtension::kCaseInsensitiveSearch);
}

// Regular, Light and LightItalic exclude one another, but Bold looks for its own word only, so a
// name with both "Bold" and "Light" passes two tests. A name with "Italic" alone, such as
// "Helvetica-Italic", passes none and keeps its font.
bool applies(Face face, const std::string& name)
{
    switch (face) {
    case Face::Regular:
        return !has(name, "Bold") && !has(name, "Light") && !has(name, "Italic");
    case Face::Bold:
        return has(name, "Bold");
    case Face::Light:
        return has(name, "Light") && !has(name, "Italic");
    case Face::LightItalic:
        return has(name, "Light") && has(name, "Italic");
    }
    return false;
}

template <class T>
void apply(T& view, Face face, const std::string& fontName)
{
    const auto current = view.font();
    // The test reads the font the view has now, so after one setter has changed it, the next
    // setter judges the new name.
    if (applies(face, current.fontName()))
        view.setFont(platform::Font::named(fontName, current.pointSize()));
}

platform::Font moved(const platform::Font& font, const AppearanceFontNames& names)
{
    const auto current = font.fontName();
    // The first face that matches and has a name wins, so Bold takes precedence for names that
    // also contain "Light". The pairs hold pointers to avoid copying the strings.
    for (auto [face, name] : { std::pair { Face::Bold, &names.bold }, std::pair { Face::LightItalic, &names.lightItalic },
             std::pair { Face::Light, &names.light }, std::pair { Face::Regular, &names.regular } })
        if (!name->empty() && applies(face, current))
            return platform::Font::named(*name, font.pointSize());
    return font;
}

} // namespace font_additions_detail

void setAppearanceFontNames(const AppearanceFontNames& names)
{
    // The names are captured by value because the filter is still used after this call has
    // returned.
    auto filter = [names](const platform::Font& font) { return font_additions_detail::moved(font, names); };
    platform::Label::setAppearanceFontFilter(filter);
    platform::TextField::setAppearanceFontFilter(filter);
}

void resetAppearanceFontNames()
{
    // An empty function takes the filter away.
    platform::Label::setAppearanceFontFilter({});
    platform::TextField::setAppearanceFontFilter({});
}

using font_additions_detail::Face;

void setRegularFontName(platform::Label& l, const std::string& n) { font_additions_detail::apply(l, Face::Regular, n); }
void setBoldFontName(platform::Label& l, const std::string& n) { font_additions_detail::apply(l, Face::Bold, n); }
void setLightFontName(platform::Label& l, const std::string& n) { font_additions_detail::apply(l, Face::Light, n); }
void setLightItalicFontName(platform::Label& l, const std::string& n) { font_additions_detail::apply(l, Face::LightItalic, n); }
void setRegularFontName(platform::TextField& f, const std::string& n) { font_additions_detail::apply(f, Face::Regular, n); }
void setBoldFontName(platform::TextField& f, const std::string& n) { font_additions_detail::apply(f, Face::Bold, n); }
void setLightFontName(platform::TextField& f, const std::string& n) { font_additions_detail::apply(f, Face::Light, n); }
void setLightItalicFontName(platform::TextField& f, const std::string& n) { font_additions_detail::apply(f, Face::LightItalic, n); }

platform::Rect rectForCharacterAtIndex(const platform::Label& label, std::size_t index)
{
    platform::TextStyle style;
    style.font = label.font();
    style.numberOfLines = 0; // a container of unbounded height
    // Wrapping follows the frame's current width, so the label needs its final frame before this
    // is called.
    platform::TextLayout layout(label.attributedText(), style, label.frame().size.width);
    return layout.characterRect(index);
}

} // namespace UILabel_FontAdditions
