#pragma once
// A title with a down arrow that turns over on every tap: up once the extra
// section it opens is shown, down again when it is hidden. The flag flips
// before the action reaches its target, so the target reads the new state.
// Lives on the main thread, like every view.

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MPDisclosureButton : public platform::Button {
    PLATFORM_CLASS(MPDisclosureButton, platform::Button)

public:
    explicit MPDisclosureButton(platform::Rect frame = {});

    bool isDisclosed() const { return m_disclosed; }
    // Only stores the flag; the arrow is not turned.
    void setDisclosed(bool disclosed) { m_disclosed = disclosed; }
    const platform::Font& titleFont() { return titleLabel().font(); }
    void setTitleFont(const platform::Font& font) { titleLabel().setFont(font); }
    platform::Size disclosureIconSize() const { return m_disclosureIconSize; }
    void setDisclosureIconSize(platform::Size size) { m_disclosureIconSize = size; }

    void sendAction(const platform::ControlAction& action, const platform::Event* event) override;
    platform::Rect contentRectForBounds(const platform::Rect& bounds) const override { return bounds; }
    platform::Rect imageRectForContentRect(const platform::Rect& contentRect) const override;
    platform::Rect titleRectForContentRect(const platform::Rect& contentRect) const override;

private:
    void initialSetup();

    bool m_disclosed { false };
    platform::Size m_disclosureIconSize;
};
