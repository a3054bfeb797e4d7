#pragma once
// A key pressed on the desktop keyboard, as the window host (or a test)
// hands it to the window: a named key or the text of a character key, and
// the modifiers held.

#include <string>

namespace platform {

enum class Key { Character, Backspace, Delete, Return, Escape, Tab, Left, Right, Up, Down, Home, End };

enum KeyModifier : unsigned {
    KeyModifierNone = 0,
    KeyModifierShift = 1 << 0,
    KeyModifierControl = 1 << 1,
    KeyModifierAlt = 1 << 2,
};

struct KeyPress {
    Key key { Key::Character };
    // The character's text (UTF-8) for Key::Character; with Control held,
    // the unshifted letter ("a" for Ctrl+A).
    std::string text;
    unsigned modifiers { KeyModifierNone };
};

} // namespace platform
