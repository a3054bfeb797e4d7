#pragma once
// The coloured text button of navigation bars and toolbars: light brand font
// of 18 points, title colours from the theme by colour type. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"

class MPBarItemButton : public platform::Button {
    PLATFORM_CLASS(MPBarItemButton, platform::Button)
public:
    MPBarItemButton() = default;
    // initWithColor:title:target:action: — `action` runs on touch-up-inside.
    [[nodiscard]] static std::shared_ptr<MPBarItemButton> create(unsigned colorType, const std::string& title,
        std::function<void()> action);

    // Always sets the normal state's title, whatever state is passed, then sizes to fit.
    void setTitle(const std::string& title, unsigned state);
    unsigned titleColorType() const { return m_titleColorType; }
    void setTitleColorType(unsigned type);

private:
    unsigned m_titleColorType { 0 };
};
