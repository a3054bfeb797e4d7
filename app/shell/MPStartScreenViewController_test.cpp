/*
 * Runs the start screen in a real window with a logo alone, with both pictures and with neither,
 * and checks which subviews appear and in what order. It then switches the device idiom to check
 * the supported orientations.
 */
#include <gtest/gtest.h>

#include "app/shell/MPStartScreenViewController.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Window.h"
#include "ui/UIColor+KELColors.h"

namespace start_screen_test {

TEST(StartScreen, LogoCentredOverTheOptionalBackground)
{
    struct Case {
        std::optional<std::string> logo;
        std::optional<std::string> background;
        // How many subviews the screen's view should hold: one for each name given.
        std::size_t subviews;
    };
    const Case cases[] = {
        { "Image_Files", std::nullopt, 1 },
        { "Image_Files", "Start_Background", 2 },
        { std::nullopt, std::nullopt, 0 },
    };
    for (const auto& c : cases) {
        auto screen = std::make_shared<MPStartScreenViewController>(c.logo, c.background);
        auto window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        // Forces the layout pass now, so the checks don't depend on a later one.
        window->layoutIfNeeded();
        const auto& subviews = screen->view()->subviews();
        ASSERT_EQ(subviews.size(), c.subviews);
        EXPECT_EQ(static_cast<bool>(screen->backgroundView()), c.background.has_value());
        if (c.background) {
            EXPECT_EQ(subviews.front(), screen->backgroundView()); // at the back
        }
        if (c.logo) {
            // The logo is last in the list and so drawn over the background; with no background it
            // is both first and last.
            EXPECT_EQ(subviews.back(), screen->logoImageView());
        }
        ASSERT_TRUE(screen->view()->backgroundColor());
        EXPECT_EQ(*screen->view()->backgroundColor(), UIColor_KELColors::lightGrayBackgroundColor());
        window->setHidden(true);
    }
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    EXPECT_EQ(MPStartScreenViewController().supportedInterfaceOrientations(), platform::OrientationMaskLandscape);
    // Clears the forced idiom, so the tablet setting doesn't leak into later tests; the screen
    // then answers with portrait.
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    EXPECT_EQ(MPStartScreenViewController().supportedInterfaceOrientations(), platform::OrientationMaskPortrait);
}

} // namespace start_screen_test
