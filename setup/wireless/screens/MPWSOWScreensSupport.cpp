/*
 * Gives the set-up screens their shared texts, fonts, button looks, analytics calls and text
 * measurements. Texts, fonts and the theme builder come from selection_screens, so both groups of
 * screens follow one source. The tracking functions pass through a single preference check before
 * anything reaches the analytics environment.
 */
#include "setup/wireless/screens/MPWSOWScreensSupport.h"

#include "app/analytics/MPGANEnvironment.h"
#include "core/values/NSString+MPDrawingExtension.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "ui/UILabel+FontAdditions.h"

namespace wsow_screens {

std::string localized(std::string_view key)
{
    return selection_screens::localized(key);
}

std::string localizedWithModel(std::string_view key)
{
    return selection_screens::localizedWithModel(key);
}

bool isPadIdiom()
{
    return selection_screens::isPadIdiom();
}

platform::Font regularFont(double size)
{
    return selection_screens::regularFont(size);
}

platform::Font boldFont(double size)
{
    return selection_screens::boldFont(size);
}

platform::Font lightFont(double size)
{
    return selection_screens::lightFont(size);
}

void setupButton(platform::Button& button)
{
    // The set-up's buttons: white titles on the blue button artwork, which
    // the theme builder makes stretchable.
    button.setBackgroundImage(platform::Image::named("button-blue-normal"), platform::ControlStateNormal);
    button.setBackgroundImage(platform::Image::named("button-blue-pressed"), platform::ControlStateHighlighted);
    button.setBackgroundImage(platform::Image::named("button-blue-disabled"), platform::ControlStateDisabled);
    button.setTitleColor(platform::Color::whiteColor(), platform::ControlStateNormal);
    button.setTitleColor(platform::Color::white(0.9), platform::ControlStateDisabled);
    // Runs last, so that the builder works on the artwork and colours set above. With no builder
    // the button keeps them as they are.
    if (auto builder = selection_screens::defaultBuilder())
        builder->setupButton(button);
}

void setupNavigationBar(platform::NavigationBar& bar)
{
    if (auto builder = selection_screens::defaultBuilder())
        builder->setupNavigationBar(bar);
}

namespace wsow_screens_detail {
// Read again for each call, so a change of the preference takes effect with the next view or
// event.
bool analyticsEnabled()
{
    return platform::UserDefaults::standardUserDefaults()->boolForKey(kMPGANEnableKey);
}
} // namespace wsow_screens_detail

void trackScreenView(const std::string& screen)
{
    if (!wsow_screens_detail::analyticsEnabled())
        return;
    // The user identifier goes along under index 1, here and in trackEvent; keep the two the same.
    MPGANEnvironment::environment().trackScreenView(screen, { { 1, MPGANUniqueUserIdentifier() } });
}

void trackEvent(const std::string& category, const std::string& action, const std::optional<std::string>& label)
{
    if (!wsow_screens_detail::analyticsEnabled())
        return;
    (void)MPGANEnvironment::environment().trackEvent(category, action, label, 0, { { 1, MPGANUniqueUserIdentifier() } });
}

double buttonWidthForTitle(platform::Button& button)
{
    auto& label = button.titleLabel();
    // The 20 is room beyond the bare text: a title 150 wide asks for 170.
    return NSString_MPDrawingExtension::crossSystemSizeWithFont(label.text(), label.font()).width + 20;
}

} // namespace wsow_screens

namespace wsow_screens {

// Gives the right edge of the last character in the label's coordinates, or 0 for an empty text.
double lastCharacterMaxX(const platform::Label& label)
{
    const std::string& text = label.text();
    if (text.empty())
        return 0;
    std::size_t last = text.size() - 1;
    // Steps back over UTF-8 continuation bytes to the first byte of the last character. "Café" has
    // 5 bytes, so the index goes from 4 to 3. The test for 0 ends the loop on a text made only of
    // such bytes.
    while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80)
        --last;
    const platform::Rect box = UILabel_FontAdditions::rectForCharacterAtIndex(label, last);
    return box.origin.x + box.size.width;
}

std::shared_ptr<platform::Label> makeWrappingLabel(const platform::Font& font, const platform::Color& colour,
    platform::TextAlignment alignment)
{
    auto label = platform::makeView<platform::Label>();
    // Zero means no limit on the number of lines, so the caller's layout has to measure the
    // height.
    label->setNumberOfLines(0);
    label->setTextAlignment(alignment);
    label->setFont(font);
    label->setTextColor(colour);
    return label;
}

std::shared_ptr<platform::Button> makeTooltipButton()
{
    auto button = platform::Button::withType(platform::ButtonType::Custom);
    button->setImage(platform::Image::named("WSOW_Tooltip"), platform::ControlStateNormal);
    // A starting size; the network list sets its own frame of the same 30 by 30 during layout.
    button->setFrame({ { 0, 0 }, { 30, 30 } });
    // Keeps a second button from being pressed while this one is held.
    button->setExclusiveTouch(true);
    return button;
}

} // namespace wsow_screens
